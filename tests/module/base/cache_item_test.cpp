// The cache-item rules as module code follows them against the running host: lock, unlock,
// acquire, reference release and the scoped lock res_lock_t.
#include "module/base/cache_item.h"

#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

// Host calls the rules make, counted on the way to the real host.
int moves = 0;
// Plain globals, because the host table holds bare function pointers that carry no state of their
// own; SetUp zeroes both counters for each test.
int adds = 0;

// Counts the call and still forwards it, so a test can check the number of calls and the order of
// the real list together.
void counting_move(c_item_t* item)
{
    ++moves;
    tw_ci_mlru_move_to_start(item);
}

void counting_add(c_item_t* item)
{
    ++adds;
    tw_ci_mlru_add(item);
}

class cache_item_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        // The binding comes first and the two entries are replaced in the bound table afterwards.
        // Only calls made through this table are counted; a test that calls tw_ci_mlru_add
        // directly leaves adds as it is.
        module_bind_host_table(&table).ci_mlru_move_to_start = &counting_move;
        table.ci_mlru_add = &counting_add;
        moves = adds = 0;
    }

    void TearDown() override
    {
        // Each test has to drop every reference it took, and this check needs the host still
        // running, so it comes before the unbinding.
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // The front of the list comes first. The host may report more items than the array holds, so
    // the count is cut to 16 before the rows are copied.
    static std::vector<c_item_t*> mru()
    {
        c_item_t* rows[16];
        const i32 n = host_cache_mru(rows, 16);
        return std::vector<c_item_t*>(rows, rows + (n < 16 ? n : 16));
    }

    // The module works through this table while a test runs, so it lives as long as the fixture
    // and is unbound in TearDown.
    host_api_t table;
};

using lock_fn = void* (*)(c_item_t*);
// Both lock calls share one signature, so the rules for a failed load run against each through a
// pointer.
struct lock_form_t {
    const char* name;
    lock_fn lock;
};
const lock_form_t lock_forms[] = {{"cache_item_lock", &cache_item_lock}, {"ci_acquire", &ci_acquire}};

TEST_F(cache_item_t, locking_an_item_that_fails_to_load_returns_no_data_and_changes_no_count)
{
    for (const lock_form_t& form : lock_forms) {
        SCOPED_TRACE(form.name);
        c_item_t* item = tw_mm_precache("/missing.txt");
        // Starting above zero makes a stray decrement show as clearly as a stray increment.
        u32 outside = 3;
        item->ext_locks = &outside;
        item->flags |= ci_in_mru;   // a stale listing must not be refreshed either
        item->frame = 1;
        EXPECT_EQ(form.lock(item), nullptr);
        EXPECT_EQ(item->locks, 0u);
        EXPECT_EQ(outside, 3u);
        EXPECT_EQ(item->flags & ci_resident, 0u);
        EXPECT_EQ(moves, 0);
        // The flag was set by hand without putting the item on the list, so it is taken back
        // before the release.
        item->flags &= ~ci_in_mru;
        tw_ci_dec_refs(item);
        EXPECT_EQ(form.lock(nullptr), nullptr);
    }
}

TEST_F(cache_item_t, the_first_lock_loads_the_item)
{
    write_file("/a.txt", "alpha");
    c_item_t* item = tw_mm_precache("/a.txt");
    const char* data = static_cast<const char*>(cache_item_lock(item));
    ASSERT_NE(data, nullptr);
    // The text is built with item->size, so the comparison checks the loaded length too, 5 bytes
    // here.
    EXPECT_EQ(std::string(data, item->size), "alpha");
    EXPECT_EQ(item->locks, 1u);
    cache_item_unlock(item);
    EXPECT_EQ(item->locks, 0u);
    tw_ci_dec_refs(item);
}

TEST_F(cache_item_t, an_item_locked_twice_in_one_frame_moves_to_the_front_once)
{
    write_file("/a.txt", "a");
    write_file("/b.txt", "b");
    c_item_t* a = tw_mm_map("/a.txt", 0);
    c_item_t* b = tw_mm_map("/b.txt", 0);
    // The item mapped last stands at the front.
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{b, a}));

    host_cache_next_frame();
    ASSERT_NE(cache_item_lock(a), nullptr);
    ASSERT_NE(cache_item_lock(a), nullptr);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{a, b}));
    host_cache_next_frame();
    ASSERT_NE(cache_item_lock(a), nullptr);
    // a was at the front already, so the second move shows that the refresh goes by frame and not
    // by position in the list.
    EXPECT_EQ(moves, 2);
    // The acquire form never refreshes.
    host_cache_next_frame();
    ASSERT_NE(ci_acquire(b), nullptr);
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(mru(), (std::vector<c_item_t*>{a, b}));

    // Three locks on a, two from the first frame and one from the next; b has the single one from
    // ci_acquire.
    for (int i = 0; i < 3; ++i) cache_item_unlock(a);
    cache_item_unlock(b);
    EXPECT_EQ(a->locks + b->locks, 0u);
    EXPECT_EQ(adds, 0);   // both stayed listed
    tw_ci_dec_refs(a);
    tw_ci_dec_refs(b);
}

TEST_F(cache_item_t, the_external_counter_follows_every_lock_and_unlock)
{
    char bytes[4] = {};
    c_item_t* item = tw_mm_sys_get_new_anitem(nullptr, bytes);
    // A held item is not handed to the list by its last unlock, so only the two counters change
    // here.
    item->flags |= ci_held;
    u32 outside = 10;
    item->ext_locks = &outside;
    ASSERT_EQ(cache_item_lock(item), bytes);
    ASSERT_EQ(ci_acquire(item), bytes);
    EXPECT_EQ(outside, 12u);
    EXPECT_EQ(item->locks, 2u);
    cache_item_unlock(item);
    cache_item_unlock(item);
    EXPECT_EQ(outside, 10u);
    EXPECT_EQ(item->locks, 0u);
    tw_ci_dec_refs(item);
}

struct hand_back_case_t {
    const char* name;
    u32 flags;          // bits added to a resident item
    uintptr_t owner;
    bool handed_back;   // ci_mlru_add called by the last unlock
};

// The first row is the one that hands back; each later row adds a single condition that prevents
// it.
const hand_back_case_t hand_back_cases[] = {
    {"unowned_and_free", 0, 0, true},
    {"held_outside_the_list", ci_held, 0, false},
    {"owned", 0, 7, false},
    {"already_listed", ci_in_mru, 0, false},
};

TEST_F(cache_item_t, the_last_unlock_hands_the_item_back_only_when_unowned_and_not_held)
{
    for (const hand_back_case_t& c : hand_back_cases) {
        SCOPED_TRACE(c.name);
        adds = 0;
        char bytes[4] = {};
        c_item_t* item = tw_mm_sys_get_new_anitem(nullptr, bytes);
        // Listed for real through the host, not just flagged, and past the counting entry, so adds
        // is still 0 when the unlocks begin.
        if (c.flags & ci_in_mru) tw_ci_mlru_add(item);
        item->flags |= c.flags;
        item->owner = c.owner;
        ASSERT_NE(cache_item_lock(item), nullptr);
        ASSERT_NE(cache_item_lock(item), nullptr);
        cache_item_unlock(item);
        EXPECT_EQ(adds, 0);   // one lock is left
        cache_item_unlock(item);
        EXPECT_EQ(adds, c.handed_back ? 1 : 0);
        // An item ends up listed either because the last unlock added it or because it was listed
        // from the start.
        EXPECT_EQ((item->flags & ci_in_mru) != 0, c.handed_back || (c.flags & ci_in_mru));
        tw_ci_dec_refs(item);
    }
}

TEST_F(cache_item_t, an_unlock_without_a_lock_is_refused)
{
    char bytes[4] = {};
    c_item_t* item = tw_mm_sys_get_new_anitem(nullptr, bytes);
    tw_ci_set_name(item, "/x");
    u32 outside = 0;
    item->ext_locks = &outside;
    // Both counters are unsigned and stand at 0, where a plain decrement would wrap to 4294967295.
    // The item is also unowned, not held and unlisted, so an unlock wrongly taken as the last one
    // would show in adds.
    cache_item_unlock(item);
    EXPECT_EQ(item->locks, 0u);
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(adds, 0);
    EXPECT_EQ(log_count(msg_error, "[cache_item] unlock of /x without a lock"), 1);
    tw_ci_dec_refs(item);
}

TEST_F(cache_item_t, item_ref_reset_drops_the_reference_and_clears_the_field)
{
    c_item_t* item = tw_mm_precache("/r.txt");
    // The second reference keeps the item alive past the first reset, so its count can still be
    // read: 2, then 1, and gone after the last reset.
    tw_ci_inc_refs(item);
    c_item_t* field = item;
    item_ref_reset(&field);
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(item->refs, 1);
    item_ref_reset(&field);   // empty: nothing happens
    EXPECT_EQ(item->refs, 1);
    field = item;
    item_ref_reset(&field);   // the last reference: the item is gone
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);
}

TEST_F(cache_item_t, res_lock_by_path_owns_the_mapped_reference)
{
    write_file("/defs/a.txt", "content");
    {
        // The inner block ends the lock's life before the cache is counted, since the destructor
        // does the unlock and the release.
        res_lock_t lock("/defs/a.txt", 16);
        ASSERT_NE(lock.get<char>(), nullptr);
        EXPECT_EQ(std::string(lock.get<char>(), lock.item->size), "content");
        EXPECT_TRUE(lock.owns_ref);
        EXPECT_EQ(lock.item->refs, 1);
        EXPECT_EQ(lock.item->locks, 1u);
        EXPECT_EQ(lock.item->map_flags, 16u);
    }
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);   // unlocked and released
    {
        res_lock_t missing("/defs/none.txt", 0xa00);
        EXPECT_EQ(missing.item, nullptr);
        EXPECT_EQ(missing.data, nullptr);
        EXPECT_FALSE(missing.owns_ref);
    }
}

TEST_F(cache_item_t, res_lock_by_item_borrows_the_reference)
{
    write_file("/b.txt", "b");
    c_item_t* item = tw_mm_precache("/b.txt");
    // Precaching gives an item even where no file exists, so this lock fails at loading, unlike
    // the path form above, which ends with no item at all.
    c_item_t* missing = tw_mm_precache("/none.txt");
    {
        res_lock_t lock(item);
        res_lock_t failed(missing);
        EXPECT_NE(lock.data, nullptr);
        EXPECT_FALSE(lock.owns_ref);
        EXPECT_EQ(item->locks, 1u);
        EXPECT_EQ(item->refs, 1);
        EXPECT_EQ(failed.data, nullptr);
    }
    EXPECT_EQ(item->locks, 0u);
    EXPECT_EQ(item->refs, 1);
    EXPECT_EQ(missing->locks, 0u);
    EXPECT_EQ(missing->refs, 1);
    // The borrowed references still belong to the test, which has to drop them itself.
    tw_ci_dec_refs(item);
    tw_ci_dec_refs(missing);
}

}  // namespace
