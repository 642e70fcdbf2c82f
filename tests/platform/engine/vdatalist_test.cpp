#include "tolv/vdatalist.h"

#include <cstring>
#include <list>
#include <random>
#include <vector>

#include "engine_guard.h"

namespace {

// The console command record the game queues: argc, then six tokens of 64 characters.
struct command_rec_t {
    i32 argc;
    char tokens[6][64];
};
static_assert(sizeof(command_rec_t) == 388);

// Walks the list both ways and compares the stamps (first int of each record) with the model.
void expect_order(const vdatalist_t& list, const std::list<int>& model)
{
    std::vector<int> forward, backward;
    for (void* r = list.first(); r; r = list.next(r)) forward.push_back(*static_cast<int*>(r));
    for (void* r = list.last(); r; r = list.prev(r)) backward.insert(backward.begin(), *static_cast<int*>(r));
    const std::vector<int> expected(model.begin(), model.end());
    EXPECT_EQ(forward, expected);
    EXPECT_EQ(backward, expected);
    EXPECT_EQ(list.get_count(), model.size());
}

// The record at a position of the list.
void* record_at(const vdatalist_t& list, size_t index)
{
    void* r = list.first();
    while (index-- > 0) r = list.next(r);
    return r;
}

}  // namespace

TEST(vdatalist_t, command_queue_runs_first_in_first_out)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    vdatalist_t queue;
    ASSERT_TRUE(queue.init_mm(sizeof(command_rec_t), 1, &pool));
    const char* names[] = {"map", "menu", "quit"};
    for (const char* name : names) {
        auto* rec = static_cast<command_rec_t*>(queue.append());
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->argc, 0);               // new records are zeroed
        rec->argc = 1;
        std::strncpy(rec->tokens[0], name, 63);
    }
    for (const char* name : names) {
        auto* rec = static_cast<command_rec_t*>(queue.first());
        ASSERT_NE(rec, nullptr);
        EXPECT_STREQ(rec->tokens[0], name);
        std::memset(rec->tokens[5], 'x', 64);  // the whole record is ours to write
        queue.remove_first();
    }
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(pool.live_records(), 0u);
    EXPECT_EQ(pool.blocks_allocated(), 3u);    // one record a block; kept for reuse
}

// Random operations against std::list as the oracle; fixed seed.
TEST(vdatalist_t, keeps_the_order_of_a_std_list_under_random_operations)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    vdatalist_t list;
    vdatalist_t other;                         // detached records go through this one
    ASSERT_TRUE(list.init_mm(20, 3, &pool));
    ASSERT_TRUE(other.init_mm(20, 3, &pool));
    std::list<int> model;
    std::mt19937 rng(7);
    int stamp = 0;
    for (int step = 0; step < 2000; ++step) {
        const size_t n = model.size();
        const int op = static_cast<int>(rng() % 8);
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
        if (op <= 2 || n == 0) {
            void* r = op == 0 ? list.prepend() : list.append();
            ASSERT_NE(r, nullptr);
            *static_cast<int*>(r) = ++stamp;
            if (op == 0) model.push_front(stamp); else model.push_back(stamp);
            continue;
        }
        const size_t at = rng() % n;
        auto it = std::next(model.begin(), static_cast<long>(at));
        void* r = record_at(list, at);
        switch (op) {
        case 3: {
            void* fresh = list.insert_before(r);
            ASSERT_NE(fresh, nullptr);
            *static_cast<int*>(fresh) = ++stamp;
            model.insert(it, stamp);
            break;
        }
        case 4: list.remove(r); model.erase(it); break;
        case 5: list.remove_first(); model.pop_front(); break;
        case 6: list.move_first(r); model.splice(model.begin(), model, it); break;
        case 7:  // out to another list and back to the tail
            list.detach(r);
            other.attach_last(r);
            other.detach(r);
            list.attach_last(r);
            model.splice(model.end(), model, it);
            break;
        }
        if (step % 50 == 0) expect_order(list, model);
    }
    expect_order(list, model);
    list.remove_last();
    model.pop_back();
    expect_order(list, model);
    list.remove_all();
    EXPECT_EQ(pool.live_records(), 0u);
}

TEST(vdatalist_t, reused_record_comes_back_zeroed)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    vdatalist_t list;
    ASSERT_TRUE(list.init_mm(64, 1, &pool));
    void* r = list.append();
    ASSERT_NE(r, nullptr);
    std::memset(r, 0xab, 64);
    list.remove(r);
    auto* again = static_cast<unsigned char*>(list.append());
    ASSERT_EQ(again, r);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(again[i], 0) << "byte " << i;
}

// A record appended cleared has its first bytes zeroed, the rest as the pool held it; a count
// beyond the record clears the record and no byte after it.
TEST(vdatalist_t, a_record_appended_cleared_has_only_its_head_zeroed)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    vdatalist_t list;
    ASSERT_TRUE(list.init_mm(64, 2, &pool));
    for (const u32 cleared : {16u, 64u, 1000u}) {
        SCOPED_TRACE(cleared);
        void* r = list.append();
        ASSERT_NE(r, nullptr);
        std::memset(r, 0xab, 64);
        list.remove(r);
        auto* again = static_cast<unsigned char*>(list.append_cleared(cleared));
        ASSERT_EQ(again, r);
        for (u32 i = 0; i < 64; ++i) ASSERT_EQ(again[i], i < cleared ? 0 : 0xab) << "byte " << i;
        // The next record of the block is untouched by the clearing.
        auto* next = static_cast<unsigned char*>(list.append());
        ASSERT_NE(next, nullptr);
        std::memset(next, 0xcd, 64);
        list.remove(again);
        again = static_cast<unsigned char*>(list.append_cleared(cleared));
        for (u32 i = 0; i < 64; ++i) ASSERT_EQ(next[i], 0xcd) << "byte " << i;
        list.remove_all();
    }
}

TEST(vdatalist_t, destruction_gives_records_back_to_a_shared_pool)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    ASSERT_TRUE(pool.set_pars(64, 2));         // set up by its owner, shared by two lists
    vdatalist_t keep;
    ASSERT_TRUE(keep.init_mm(28, 2, &pool));
    ASSERT_NE(keep.append(), nullptr);
    {
        vdatalist_t temporary;
        ASSERT_TRUE(temporary.init_mm(28, 2, &pool));
        for (int i = 0; i < 5; ++i) ASSERT_NE(temporary.append(), nullptr);
        EXPECT_EQ(pool.live_records(), 6u);
    }
    EXPECT_EQ(pool.live_records(), 1u);
    EXPECT_EQ(keep.get_count(), 1u);
}

TEST(vdatalist_t, refusals_leave_the_list_unchanged)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    vdatalist_t list;
    EXPECT_EQ(list.append(), nullptr);
    EXPECT_EQ(log_count(msg_error, "[vdatalist_t] no pool: init_mm first"), 1);

    ASSERT_TRUE(list.init_mm(100, 4, &pool));
    host_memory_fail_nth(1);
    EXPECT_EQ(list.append(), nullptr);
    EXPECT_EQ(list.get_count(), 0u);
    EXPECT_EQ(list.first(), nullptr);

    ASSERT_NE(list.append(), nullptr);
    EXPECT_FALSE(list.init_mm(100, 4, &pool));
    EXPECT_EQ(log_count(msg_error, "[vdatalist_t] init_mm on a list of 1 records"), 1);
    EXPECT_EQ(list.get_count(), 1u);

    // A pool whose blocks are already cut into smaller records cannot serve this list.
    bmem_manager_t small;
    ASSERT_TRUE(small.set_pars(16, 4));
    void* held = small.alloc();
    vdatalist_t refused;
    EXPECT_FALSE(refused.init_mm(100, 4, &small));
    EXPECT_EQ(refused.append(), nullptr);
    small.free(held);
}
