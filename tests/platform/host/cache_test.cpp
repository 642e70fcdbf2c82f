// The host's resource cache: items by path and their references, loaders, plain file items read
// through the virtual file system, type records and their hooks, children, the most-recently-used
// list and the purge by type. Every test ends with an empty cache.
#include <cstring>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

// Calls of the hooks below, in order ("free:<name>", "remove:<name>", "load:<name>").
std::vector<std::string> calls;

void count_free(c_item_t* item)
{
    calls.push_back(std::string("free:") + tw_ci_get_name(item));
    tw_citem_gen_mem_free(item);
}

void count_remove(c_item_t* item)
{
    calls.push_back(std::string("remove:") + tw_ci_get_name(item));
}

// A type with a free and a removal hook and nothing else; completed by ci_makeup_ops in SetUp.
ci_ops_t counted_ops;
ci_ops_t other_ops;

class cache_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        calls.clear();
        counted_ops = ci_ops_t{nullptr, nullptr, &count_free, nullptr, nullptr, nullptr, &count_remove, 7, -1};
        other_ops = counted_ops;
        tw_ci_makeup_ops(&counted_ops);
        tw_ci_makeup_ops(&other_ops);
    }

    void TearDown() override
    {
        EXPECT_EQ(live_names(), std::vector<std::string>{}) << "items left in the cache";
        host_fixture_t::TearDown();
    }

    static std::vector<std::string> live_names()
    {
        host_cache_view_t rows[64];
        const i32 n = host_cache_items(rows, 64);
        std::vector<std::string> names;
        for (i32 i = 0; i < n && i < 64; ++i) names.push_back(rows[i].name);
        return names;
    }

    static std::vector<c_item_t*> mru()
    {
        c_item_t* rows[64];
        const i32 n = host_cache_mru(rows, 64);
        return std::vector<c_item_t*>(rows, rows + (n < 64 ? n : 64));
    }

    // An anonymous item of counted_ops with a name for the call log.
    static c_item_t* counted_item(const char* name)
    {
        c_item_t* item = tw_mm_sys_get_new_anitem(&counted_ops, nullptr);
        tw_ci_set_name(item, name);
        return item;
    }
};

// A maker for folder items of the plain file type, named by the path the cache hands it.
c_item_t* folder_maker_for_spellings(void*, void*, const char* path)
{
    c_item_t* item = tw_mm_sys_get_new_item();
    tw_ci_set_name(item, path);
    return item;
}

TEST_F(cache_t, one_item_per_path_and_each_request_adds_a_reference)
{
    write_file("/a.txt", "abc");
    c_item_t* first = tw_mm_precache("/a.txt");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->refs, 1);
    EXPECT_EQ(first->flags & ci_resident, 0u);   // the load waits for the first lock
    EXPECT_EQ(tw_mm_precache("/a.txt"), first);
    EXPECT_EQ(tw_mm_map("/a.txt", 16), first);
    EXPECT_EQ(first->refs, 3);
    EXPECT_NE(first->flags & ci_resident, 0u);
    EXPECT_EQ(tw_mm_precache("/b.txt"), tw_mm_precache("/b.txt"));
    EXPECT_EQ(live_names(), (std::vector<std::string>{"/a.txt", "/b.txt"}));

    EXPECT_EQ(tw_ci_dec_refs(first), 2);
    EXPECT_EQ(tw_ci_dec_refs(first), 1);
    EXPECT_EQ(tw_ci_dec_refs(first), 0);
    EXPECT_EQ(live_names(), std::vector<std::string>{"/b.txt"});
    c_item_t* b = tw_mm_precache("/b.txt");
    EXPECT_EQ(b->refs, 3);
    for (int i = 0; i < 3; ++i) tw_ci_dec_refs(b);
    EXPECT_EQ(tw_ci_dec_refs(nullptr), 0);
    EXPECT_EQ(tw_mm_precache(""), nullptr);
    EXPECT_EQ(tw_mm_map(nullptr, 0), nullptr);
}

TEST_F(cache_t, every_spelling_of_a_path_maps_the_one_item)
{
    write_file("/a.txt", "abc");
    write_file("/map/vtree.bsp", "tree");
    std::vector<c_item_t*> held;   // every reference handed out, released at the end
    c_item_t* item = tw_mm_map("/a.txt", 0);
    ASSERT_NE(item, nullptr);
    held.push_back(item);
    for (const char* spelling : {"a.txt", "//a.txt", "/./a.txt", "\\a.txt", "/map/../a.txt"}) {
        SCOPED_TRACE(spelling);
        for (c_item_t* same : {tw_mm_map(spelling, 0), tw_mm_precache(spelling)}) {
            EXPECT_EQ(same, item);
            held.push_back(same);
        }
    }
    EXPECT_EQ(item->refs, 11);
    int owner = 0;
    held.push_back(tw_mm_map_fld("map//vtree.bsp", 0, &owner, &folder_maker_for_spellings));
    held.push_back(tw_mm_map_fld("/map/./vtree.bsp", 0, &owner, &folder_maker_for_spellings));
    EXPECT_NE(held[held.size() - 2], nullptr);
    EXPECT_EQ(held[held.size() - 2], held.back());
    EXPECT_EQ(live_names(), (std::vector<std::string>{"/a.txt", "/map/vtree.bsp"}));
    EXPECT_EQ(tw_mm_map("/../a.txt", 0), nullptr);   // no file can have it
    EXPECT_EQ(log_count(msg_warning, "[cache] cannot map /../a.txt (Permission denied)"), 1);
    for (c_item_t* i : held) tw_ci_dec_refs(i);
}

struct file_case_t {
    const char* name;
    std::string bytes;
};

const file_case_t file_cases[] = {
    {"text", "hello"},
    {"empty_file", ""},
    {"binary_with_zero_bytes", std::string("\0\x01\xff\0z", 5)},
};

TEST_F(cache_t, a_plain_file_item_holds_the_whole_file)
{
    for (const file_case_t& c : file_cases) {
        SCOPED_TRACE(c.name);
        write_file("/data/file.bin", c.bytes);
        c_item_t* item = tw_mm_map("/data/file.bin", 16);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->data, nullptr);
        EXPECT_EQ(std::string(static_cast<const char*>(item->data), item->size), c.bytes);
        EXPECT_EQ(item->flags & (ci_resident | ci_from_file | ci_in_mru), ci_resident | ci_from_file | ci_in_mru);
        EXPECT_EQ(item->locks, 0u);   // the load's own lock is gone
        EXPECT_EQ(item->map_flags, 16u);
        EXPECT_EQ(item->manager, host_cache_manager());
        tw_ci_dec_refs(item);
    }
}

TEST_F(cache_t, a_missing_file_maps_to_null_and_precaches_to_an_item_that_does_not_load)
{
    EXPECT_EQ(tw_mm_map("/nope.txt", 0), nullptr);
    EXPECT_EQ(live_names(), std::vector<std::string>{});
    EXPECT_EQ(log_count_containing(msg_warning, "[cache] cannot open /nope.txt ("), 1);

    c_item_t* item = tw_mm_precache("/nope.txt");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->ops->mem_load(item), 0);
    EXPECT_EQ(item->flags & ci_resident, 0u);
    EXPECT_EQ(item->data, nullptr);
    EXPECT_EQ(item->locks, 0u);
    // A later map of the same path fails too and leaves the precache reference alone.
    EXPECT_EQ(tw_mm_map("/nope.txt", 0), nullptr);
    EXPECT_EQ(item->refs, 1);
    tw_ci_dec_refs(item);
}

TEST_F(cache_t, a_failed_data_allocation_leaves_no_item)
{
    write_file("/x.txt", "12345");
    host_memory_fail_nth(3);   // the item, its name, then its data
    EXPECT_EQ(tw_mm_map("/x.txt", 0), nullptr);
    EXPECT_EQ(log_count(msg_error, "[cache] cannot allocate 5 bytes for /x.txt"), 1);
    EXPECT_EQ(live_names(), std::vector<std::string>{});
    host_memory_fail_nth(1);
    EXPECT_EQ(tw_mm_sys_get_new_item(), nullptr);
    EXPECT_EQ(log_count(msg_error, "[cache] cannot allocate a cache item"), 1);
}

// Loaders that log their calls; the second claims paths ending in ".two".
ci_ops_t two_ops;
std::vector<std::string> asked;

c_item_t* first_loader(void* user, ci_manager_t*, const char* path)
{
    asked.push_back(std::string(static_cast<const char*>(user)) + path);
    return nullptr;
}

c_item_t* two_loader(void* user, ci_manager_t* manager, const char* path)
{
    asked.push_back(std::string(static_cast<const char*>(user)) + path);
    const size_t n = std::strlen(path);
    if (n < 4 || std::strcmp(path + n - 4, ".two") != 0) return nullptr;
    c_item_t* item = tw_mm_sys_get_new_item();
    item->ops = &two_ops;
    item->user = reinterpret_cast<uintptr_t>(manager);
    tw_ci_set_name(item, path);
    return item;
}

TEST_F(cache_t, loaders_are_asked_in_registration_order_until_one_claims_the_path)
{
    asked.clear();
    tw_ci_makeup_ops(&two_ops);
    const i32 h1 = tw_mm_register_loader(nullptr, &first_loader, const_cast<char*>("1:"));
    const i32 h2 = tw_mm_register_loader(nullptr, &two_loader, const_cast<char*>("2:"));
    EXPECT_NE(h1, h2);

    c_item_t* a = tw_mm_precache("/a.two");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(asked, (std::vector<std::string>{"1:/a.two", "2:/a.two"}));
    EXPECT_EQ(a->ops, &two_ops);
    EXPECT_EQ(a->user, reinterpret_cast<uintptr_t>(host_cache_manager()));
    EXPECT_EQ(a->refs, 1);
    EXPECT_EQ(tw_mm_precache("/a.two"), a);   // found, not asked again
    EXPECT_EQ(asked.size(), 2u);

    c_item_t* plain = tw_mm_precache("/a.one");   // nobody claims it: a plain file item
    EXPECT_NE(plain->ops, &two_ops);

    tw_mm_unregister_loader(h2);
    c_item_t* b = tw_mm_precache("/b.two");
    EXPECT_NE(b->ops, &two_ops);
    EXPECT_EQ(asked.back(), "1:/b.two");
    tw_mm_unregister_loader(h2);
    EXPECT_EQ(log_count(msg_warning, "[cache] no loader with handle " + std::to_string(h2)), 1);
    tw_mm_unregister_loader(h1);

    for (c_item_t* item : {a, a, plain, b}) tw_ci_dec_refs(item);
}

TEST_F(cache_t, a_loader_registered_for_an_extension_sees_only_those_paths)
{
    asked.clear();
    const i32 h = tw_mm_register_loader("pba", &first_loader, const_cast<char*>(""));
    for (const char* path : {"/x.pba", "/x.pba.bak", "/x.PBA", "/pba", "/d.pba/x"}) tw_ci_dec_refs(tw_mm_precache(path));
    EXPECT_EQ(asked, std::vector<std::string>{"/x.pba"});
    tw_mm_unregister_loader(h);
}

TEST_F(cache_t, makeup_fills_only_empty_words)
{
    ci_ops_t ops{nullptr, nullptr, &count_free, nullptr, nullptr, nullptr, nullptr, 1, -1};
    tw_ci_makeup_ops(&ops);
    EXPECT_NE(ops.mem_load, nullptr);
    EXPECT_NE(ops.hw_load, nullptr);
    EXPECT_EQ(ops.mem_free, &count_free);
    EXPECT_NE(ops.mem_move, nullptr);
    EXPECT_NE(ops.hw_free, nullptr);
    EXPECT_NE(ops.spare, nullptr);
    EXPECT_NE(ops.remove, nullptr);
    EXPECT_EQ(ops.kind, 1);
    EXPECT_EQ(ops.order, -1);
    const ci_ops_t once = ops;
    tw_ci_makeup_ops(&ops);
    EXPECT_EQ(std::memcmp(&once, &ops, sizeof ops), 0);
}

TEST_F(cache_t, the_last_release_frees_the_memory_then_calls_the_removal_hook_once)
{
    c_item_t* item = counted_item("/t");
    u32 outside = 0;
    item->ext_locks = &outside;
    auto* data = static_cast<unsigned char*>(tw_ci_alloc_mem_fix(item, 8));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(data, data + 8), std::vector<unsigned char>(8, 0));
    EXPECT_EQ(item->locks, 1u);   // fixed until the loader drops it
    EXPECT_EQ(outside, 1u);
    EXPECT_NE(item->flags & ci_resident, 0u);
    item->locks = 0;
    EXPECT_EQ(tw_ci_inc_refs(item), 2);
    EXPECT_EQ(tw_ci_dec_refs(item), 1);
    EXPECT_EQ(calls, std::vector<std::string>{});
    EXPECT_EQ(tw_ci_dec_refs(item), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"free:/t", "remove:/t"}));
}

TEST_F(cache_t, an_item_that_never_loaded_is_removed_without_a_free)
{
    tw_ci_dec_refs(counted_item("/never"));
    EXPECT_EQ(calls, std::vector<std::string>{"remove:/never"});
}

TEST_F(cache_t, children_are_held_by_their_parent)
{
    c_item_t* parent = counted_item("/p");
    c_item_t* c1 = counted_item("/c1");
    c_item_t* c2 = counted_item("/c2");
    tw_ci_add_child(parent, c1);
    tw_ci_add_child(parent, c2);
    EXPECT_EQ(parent->first_child, c1);
    EXPECT_EQ(c1->next_sibling, c2);
    EXPECT_EQ(tw_ci_get_parent(c2), parent);
    EXPECT_NE(c1->flags & ci_held, 0u);

    tw_ci_remove_child(c1, c2);   // not its parent: refused
    EXPECT_EQ(log_count(msg_warning, "[cache] /c2 is not a child of /c1"), 1);
    EXPECT_EQ(tw_ci_get_parent(c2), parent);

    tw_ci_inc_refs(c1);   // someone else keeps c1
    tw_ci_remove_child(parent, c1);
    EXPECT_EQ(tw_ci_get_parent(c1), nullptr);
    EXPECT_EQ(c1->flags & ci_held, 0u);
    EXPECT_EQ(parent->first_child, c2);
    EXPECT_EQ(c1->refs, 1);
    EXPECT_EQ(calls, std::vector<std::string>{});

    tw_ci_dec_refs(parent);   // takes c2, which only the parent held
    EXPECT_EQ(calls, (std::vector<std::string>{"remove:/p", "remove:/c2"}));
    tw_ci_dec_refs(c1);
}

// A removal hook that detaches the children and the item from its own parent itself.
void detach_all(c_item_t* item)
{
    calls.push_back(std::string("remove:") + tw_ci_get_name(item));
    while (item->first_child) tw_ci_remove_child(item, item->first_child);
    if (item->parent) tw_ci_remove_child(item->parent, item);
}

TEST_F(cache_t, a_removal_hook_that_detaches_its_family_frees_each_item_once)
{
    ci_ops_t detaching{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &detach_all, 1, -1};
    tw_ci_makeup_ops(&detaching);
    c_item_t* root = counted_item("/root");
    c_item_t* middle = tw_mm_sys_get_new_anitem(&detaching, nullptr);
    tw_ci_set_name(middle, "/middle");
    tw_ci_add_child(root, middle);
    tw_ci_add_child(middle, counted_item("/leaf1"));
    tw_ci_add_child(middle, counted_item("/leaf2"));
    tw_ci_inc_refs(middle);
    tw_ci_dec_refs(middle);   // still held by root
    EXPECT_EQ(calls, std::vector<std::string>{});
    tw_ci_dec_refs(root);
    EXPECT_EQ(calls, (std::vector<std::string>{"remove:/root", "remove:/middle", "remove:/leaf1", "remove:/leaf2"}));
}

// The parent type of anonymous children: a child's data is the parent's data plus the child's
// stored offset, as light-map blocks are addressed.
i32 parent_load(c_item_t* item)
{
    if (!(item->flags & ci_anonymous)) return 0;
    item->data = static_cast<char*>(item->parent->data) + reinterpret_cast<uintptr_t>(item->data);
    return 1;
}

TEST_F(cache_t, an_anonymous_child_without_a_loader_is_loaded_by_its_parents_type)
{
    ci_ops_t parent_ops{&parent_load, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1, -1};
    ci_ops_t block_ops{};
    tw_ci_makeup_ops(&parent_ops);
    tw_ci_makeup_ops(&block_ops);
    c_item_t* parent = tw_mm_sys_get_new_anitem(&parent_ops, nullptr);
    char* block = static_cast<char*>(tw_ci_alloc_mem_fix(parent, 32));
    c_item_t* child = tw_mm_sys_get_new_anitem(&block_ops, nullptr);
    child->data = reinterpret_cast<void*>(uintptr_t{12});
    child->flags |= ci_anonymous | ci_from_file;
    tw_ci_add_child(parent, child);
    EXPECT_EQ(child->ops->mem_load(child), 1);
    EXPECT_EQ(child->data, block + 12);
    parent->locks = 0;
    tw_ci_dec_refs(parent);   // the child's data was never the cache's: only the block is freed
}

TEST_F(cache_t, the_recently_used_list_keeps_the_latest_first)
{
    for (const char* path : {"/a", "/b", "/c"}) write_file(path, path);
    c_item_t* a = tw_mm_map("/a", 0);
    c_item_t* b = tw_mm_map("/b", 0);
    c_item_t* c = tw_mm_map("/c", 0);
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{c, b, a}));   // each load hands its item back

    host_cache_next_frame();
    tw_ci_mlru_move_to_start(a);
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{a, c, b}));
    EXPECT_EQ(a->frame, host_cache_manager()->frame);
    EXPECT_NE(b->frame, host_cache_manager()->frame);

    tw_ci_mlru_remove(c);
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{a, b}));
    EXPECT_EQ(c->flags & ci_in_mru, 0u);
    tw_ci_mlru_add(c);
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{c, a, b}));

    tw_ci_dec_refs(a);   // a removed item leaves the list
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{c, b}));
    tw_citem_gen_mem_free(b);   // so does an item whose memory is freed
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{c}));
    EXPECT_EQ(b->flags & ci_resident, 0u);
    EXPECT_EQ(b->data, nullptr);
    tw_ci_dec_refs(b);
    tw_ci_dec_refs(c);
}

TEST_F(cache_t, the_frame_stamp_advances_and_wraps)
{
    ci_manager_t* m = host_cache_manager();
    m->frame = 0xffff;
    host_cache_next_frame();
    EXPECT_EQ(m->frame, 0);
}

TEST_F(cache_t, a_purge_frees_the_memory_of_unlocked_items_of_one_type)
{
    c_item_t* idle = counted_item("/idle");
    c_item_t* locked = counted_item("/locked");
    c_item_t* other = tw_mm_sys_get_new_anitem(&other_ops, nullptr);
    tw_ci_set_name(other, "/other");
    for (c_item_t* item : {idle, other}) {
        tw_ci_alloc_mem_fix(item, 4);
        item->locks = 0;
        tw_ci_mlru_add(item);
    }
    tw_ci_alloc_mem_fix(locked, 4);   // keeps its lock

    tw_mm_mem_free_unreferenced_ops(&counted_ops);
    EXPECT_EQ(calls, std::vector<std::string>{"free:/idle"});
    EXPECT_EQ(idle->flags & (ci_resident | ci_in_mru), 0u);
    EXPECT_EQ(idle->data, nullptr);
    EXPECT_NE(locked->data, nullptr);
    EXPECT_NE(other->data, nullptr);
    EXPECT_EQ(mru(), std::vector<c_item_t*>{other});

    tw_mm_remove_unreferenced_ops(&counted_ops);   // both are still referenced: kept, reported
    EXPECT_EQ(live_names(), (std::vector<std::string>{"/idle", "/locked", "/other"}));
    EXPECT_EQ(log_count(msg_warning, "[cache] /idle survives the purge of its type (1 references, 0 locks)"), 1);
    EXPECT_EQ(log_count(msg_warning, "[cache] /locked survives the purge of its type (1 references, 1 locks)"), 1);

    locked->locks = 0;
    for (c_item_t* item : {idle, locked, other}) tw_ci_dec_refs(item);
}

c_item_t* folder_maker(void* owner, void* reserved, const char* name)
{
    calls.push_back(std::string("make:") + name);
    EXPECT_EQ(reserved, nullptr);
    c_item_t* item = tw_mm_sys_get_new_item();
    tw_ci_set_name(item, name);
    item->ops = &counted_ops;
    item->user = reinterpret_cast<uintptr_t>(owner);
    return item;
}

TEST_F(cache_t, a_folder_item_is_made_once_by_the_maker_when_its_file_exists)
{
    write_file("/map/vtree.bsp", "tree");
    int owner = 0;
    c_item_t* item = tw_mm_map_fld("/map/vtree.bsp", 0, &owner, &folder_maker);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->user, reinterpret_cast<uintptr_t>(&owner));
    EXPECT_EQ(item->flags & ci_resident, 0u);
    EXPECT_EQ(tw_mm_map_fld("/map/vtree.bsp", 0, &owner, &folder_maker), item);
    EXPECT_EQ(tw_mm_precache("/map/vtree.bsp"), item);
    EXPECT_EQ(item->refs, 3);
    EXPECT_EQ(tw_mm_map_fld("/map/missing.bsp", 0, &owner, &folder_maker), nullptr);
    EXPECT_EQ(tw_mm_map_fld("/map", 0, &owner, &folder_maker), nullptr);   // a folder is no item
    EXPECT_EQ(calls, std::vector<std::string>{"make:/map/vtree.bsp"});
    for (int i = 0; i < 3; ++i) tw_ci_dec_refs(item);
    EXPECT_EQ(calls.back(), "remove:/map/vtree.bsp");
}

TEST_F(cache_t, renaming_an_item_moves_it_to_its_new_path)
{
    write_file("/old", "1");
    c_item_t* item = tw_mm_precache("/old");
    tw_ci_set_name(item, "/new");
    EXPECT_STREQ(tw_ci_get_name(item), "/new");
    EXPECT_EQ(tw_mm_precache("/new"), item);
    tw_ci_set_name(item, "next//./name");   // a path item keeps the normal form of its new path
    EXPECT_STREQ(tw_ci_get_name(item), "/next/name");
    EXPECT_EQ(tw_mm_precache("next/name"), item);
    tw_ci_set_name(item, "/new");
    c_item_t* fresh = tw_mm_precache("/old");
    EXPECT_NE(fresh, item);
    for (c_item_t* i : {item, item, item, fresh}) tw_ci_dec_refs(i);
    EXPECT_STREQ(tw_ci_get_name(nullptr), "");
}

TEST_F(cache_t, a_reset_drops_every_item_and_reports_those_still_referenced)
{
    tw_mm_precache("/leak.txt");
    host_cache_reset();
    EXPECT_EQ(log_count(msg_warning, "[cache] /leak.txt still holds 1 references at reset"), 1);
    EXPECT_EQ(live_names(), std::vector<std::string>{});
    EXPECT_EQ(calls, std::vector<std::string>{});   // no type hook runs at reset
}

}  // namespace
