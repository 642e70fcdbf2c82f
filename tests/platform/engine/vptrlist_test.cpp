#include "tolv/vptrlist.h"

#include <algorithm>
#include <cstdint>
#include <list>
#include <random>
#include <vector>

#include "engine_guard.h"

namespace {

std::vector<void*> contents(const vptrlist_t& list)
{
    std::vector<void*> out;
    for (vptrlist_node_t* n = list.first(); n; n = n->next) out.push_back(n->data);
    std::vector<void*> back;
    for (vptrlist_node_t* n = list.last(); n; n = n->prev) back.insert(back.begin(), n->data);
    EXPECT_EQ(out, back) << "links disagree";
    return out;
}

void* ptr(int i) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(i) * 16); }

}  // namespace

// Random operations against std::list as the oracle, over few distinct pointers so that
// duplicates occur; fixed seed.
TEST(vptrlist_t, keeps_the_order_of_a_std_list_under_random_operations)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    ASSERT_TRUE(pool.set_pars(12, 4));         // the 32-bit node size; set_pool makes it fit
    vptrlist_t list(&pool);
    std::list<void*> model;
    std::mt19937 rng(11);
    for (int step = 0; step < 2000; ++step) {
        const int op = static_cast<int>(rng() % 6);
        void* p = ptr(1 + static_cast<int>(rng() % 12));
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
        switch (op) {
        case 0: case 1: ASSERT_TRUE(list.insert(p)); model.push_back(p); break;
        case 2: ASSERT_TRUE(list.insert_first(p)); model.push_front(p); break;
        case 3: {  // in front of the first listing of another pointer, as ordered lists insert
            void* before = ptr(1 + static_cast<int>(rng() % 12));
            ASSERT_TRUE(list.insert_before(list.find(before), p));
            model.insert(std::find(model.begin(), model.end(), before), p);
            break;
        }
        case 4: {
            auto it = std::find(model.begin(), model.end(), p);
            EXPECT_EQ(list.remove_data(p), it != model.end());
            if (it != model.end()) model.erase(it);
            break;
        }
        case 5:
            if (vptrlist_node_t* n = list.last()) {
                list.remove(n);
                model.pop_back();
            }
            break;
        }
        ASSERT_EQ(list.get_count(), model.size());
    }
    EXPECT_EQ(contents(list), std::vector<void*>(model.begin(), model.end()));
    list.remove_all();
    EXPECT_EQ(pool.live_records(), 0u);
}

TEST(vptrlist_t, lists_sharing_a_pool_give_their_nodes_back)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    vptrlist_t draw(&pool);
    vptrlist_t pre_draw(&pool);
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(draw.insert(ptr(i)));
        ASSERT_TRUE(pre_draw.insert(ptr(i)));
    }
    EXPECT_EQ(pool.live_records(), 10u);
    const u32 blocks = pool.blocks_allocated();
    ASSERT_TRUE(draw.remove_data(ptr(3)));
    ASSERT_TRUE(pre_draw.insert(ptr(6)));      // takes the node draw gave back
    EXPECT_EQ(pool.blocks_allocated(), blocks);
    EXPECT_EQ(contents(draw), (std::vector<void*>{ptr(1), ptr(2), ptr(4), ptr(5)}));
    EXPECT_EQ(contents(pre_draw), (std::vector<void*>{ptr(1), ptr(2), ptr(3), ptr(4), ptr(5), ptr(6)}));
    draw.remove_all();
    EXPECT_EQ(pool.live_records(), 6u);
}

TEST(vptrlist_t, refusals_leave_the_list_unchanged)
{
    engine_guard_t guard;
    vptrlist_t orphan;
    EXPECT_FALSE(orphan.insert(ptr(1)));
    EXPECT_EQ(log_count(msg_error, "[vptrlist_t] no pool: set_pool first"), 1);

    bmem_manager_t pool;
    vptrlist_t list(&pool);
    ASSERT_TRUE(list.insert(ptr(1)));
    for (int i = 2; i <= 4; ++i) ASSERT_TRUE(list.insert(ptr(i)));   // the first block holds 4 nodes
    host_memory_fail_nth(1);                   // the fifth needs a new block
    EXPECT_FALSE(list.insert(ptr(5)));
    EXPECT_EQ(contents(list), (std::vector<void*>{ptr(1), ptr(2), ptr(3), ptr(4)}));
    EXPECT_FALSE(list.remove_data(ptr(9)));

    bmem_manager_t other;
    EXPECT_FALSE(list.set_pool(&other));
    EXPECT_EQ(log_count(msg_error, "[vptrlist_t] cannot change the pool of a list of 4 entries"), 1);
}
