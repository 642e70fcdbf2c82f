// Tree builder: node counts and block size, split rules (count halves, variance ties, failing
// callbacks, the box a callback is handed), the depth bound the walks rely on, and leaf bounds.
#include <gtest/gtest.h>

#include <vector>

#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_bvtree.h"

namespace {

class cd_bvtree_t_test : public cd_fixture_t {};

struct shape_t {
    int inner = 0;
    int leaves = 0;
    int depth = 0;
    std::vector<u32> ids;   // leaf ids, left to right
};

void walk(const cd_bvnode_t* n, int level, shape_t* s)
{
    if (level > s->depth) s->depth = level;
    if (n->is_leaf()) {
        ++s->leaves;
        const cd_bvleaf_t* l = cd_as_leaf(n);
        for (u32 i = 0; i < l->count; ++i) s->ids.push_back(l->ids[i]);
        return;
    }
    ++s->inner;
    walk(n->left, level + 1, s);
    walk(n->right, level + 1, s);
}

void add_point_item(cd_bvtree_t* b, u32 id, const vec3& c)
{
    cd_bvitem_t* it = b->add_leaf();
    ASSERT_NE(it, nullptr);
    it->id = id;
    it->centre = c;
    it->min = c - vec3(0.5f, 0.5f, 0.5f);
    it->max = c + vec3(0.5f, 0.5f, 0.5f);
}

TEST_F(cd_bvtree_t_test, no_items_give_no_tree)
{
    cd_bvtree_t b(512, 128);
    b.set_build(nullptr, 0.0f, 1, nullptr, nullptr, nullptr);
    u32 size = 99;
    void* block = &size;
    EXPECT_EQ(b.build(&size, &block), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block, nullptr);
}

TEST_F(cd_bvtree_t_test, leaf_limit_decides_leaf_and_inner_counts)
{
    // Items on a line x = 0, 10, 20, ...: the variance split halves them evenly.
    struct {
        int items;
        u16 limit;
        int leaves;
    } rows[] = {{1, 1, 1}, {2, 1, 2}, {7, 1, 7}, {16, 1, 16}, {16, 4, 4}, {16, 0, 16}, {5, 8, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.items << " items, limit " << r.limit);
        cd_bvtree_t b(4, 4);
        b.set_build(nullptr, 0.0f, r.limit, nullptr, nullptr, nullptr);
        for (int i = 0; i < r.items; ++i) add_point_item(&b, static_cast<u32>(i), vec3(10.0f * i, 0, 0));
        u32 size = 0;
        void* block = nullptr;
        const cd_bvnode_t* root = b.build(&size, &block);
        ASSERT_NE(root, nullptr);
        shape_t s;
        walk(root, 0, &s);
        EXPECT_EQ(s.leaves, r.leaves);
        EXPECT_EQ(s.inner, r.leaves - 1);
        EXPECT_EQ(s.ids.size(), static_cast<size_t>(r.items)) << "every item in exactly one leaf";
        if (r.limit <= 1) {
            EXPECT_EQ(size, (r.items - 1) * sizeof(cd_bvnode_t) + r.items * cd_leaf_bytes(1));
        }
        tw_mem_sys_free(block);
    }
}

TEST_F(cd_bvtree_t_test, items_sharing_one_centre_split_by_count_in_list_order)
{
    cd_bvtree_t b(8, 8);
    b.set_build(nullptr, 0.0f, 2, nullptr, nullptr, nullptr);
    for (u32 i = 0; i < 4; ++i) add_point_item(&b, 100 + i, vec3(3, 3, 3));
    u32 size = 0;
    void* block = nullptr;
    const cd_bvnode_t* root = b.build(&size, &block);
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->is_leaf());
    const cd_bvleaf_t* l = cd_as_leaf(root->left);
    ASSERT_EQ(l->count, 2);
    EXPECT_EQ(l->ids[0], 100u);
    EXPECT_EQ(l->ids[1], 101u);
    tw_mem_sys_free(block);
}

TEST_F(cd_bvtree_t_test, a_variance_tie_between_x_and_y_splits_along_y)
{
    // Centres (0,0), (2,2): the same spread on x and y, none on z... z is 0 for both, so the
    // winner between x and y (y on a tie) is kept against z (y's variance 1 > 0).
    cd_bvtree_t b(8, 8);
    b.set_build(nullptr, 0.0f, 1, nullptr, nullptr, nullptr);
    add_point_item(&b, 0, vec3(0, 0, 0));
    add_point_item(&b, 1, vec3(2, 2, 0));
    b.range = b.items;
    float value = 0;
    u32 axis = 9;
    const vec3 lo, hi;
    ASSERT_TRUE(cd_bvtree_variance_split(&value, &axis, 2, &lo, &hi, nullptr, &b));
    EXPECT_EQ(axis, 1u);
    EXPECT_FLOAT_EQ(value, 1.0f);
    // All three equal: z wins.
    add_point_item(&b, 2, vec3(1, 1, 1));
    b.items[0].centre = vec3(0, 0, 0);
    b.items[1].centre = vec3(2, 2, 2);
    b.items[2].centre = vec3(1, 1, 1);
    b.range = b.items;
    ASSERT_TRUE(cd_bvtree_variance_split(&value, &axis, 3, &lo, &hi, nullptr, &b));
    EXPECT_EQ(axis, 2u);
}

bool refusing_split(float*, u32*, u32, const vec3*, const vec3*, void*, cd_bvtree_t*)
{
    return false;
}

TEST_F(cd_bvtree_t_test, a_failing_split_callback_makes_the_range_a_leaf)
{
    cd_bvtree_t b(8, 8);
    b.set_build(nullptr, 0.0f, 1, nullptr, nullptr, refusing_split);
    for (u32 i = 0; i < 5; ++i) add_point_item(&b, i, vec3(10.0f * i, 0, 0));
    u32 size = 0;
    void* block = nullptr;
    const cd_bvnode_t* root = b.build(&size, &block);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->is_leaf());
    EXPECT_EQ(cd_as_leaf(root)->count, 5);
    tw_mem_sys_free(block);
}

// A split of the caller's own: halves the box it is handed on x, and counts the calls whose
// box is not the box of the range's items.
struct box_check_t {
    int calls = 0;
    int wrong = 0;
};

bool halving_split(float* value, u32* axis, u32 count, const vec3* lo, const vec3* hi, void* owner, cd_bvtree_t* tree)
{
    auto* check = static_cast<box_check_t*>(owner);
    vec3 l(cd_empty_min, cd_empty_min, cd_empty_min), h(cd_empty_max, cd_empty_max, cd_empty_max);
    for (u32 i = 0; i < count; ++i) {
        l = vec3::min(l, tree->range[i].min);
        h = vec3::max(h, tree->range[i].max);
    }
    ++check->calls;
    if (!(l == *lo) || !(h == *hi)) ++check->wrong;
    *axis = 0;
    *value = 0.5f * (lo->x + hi->x);
    return true;
}

TEST_F(cd_bvtree_t_test, a_split_callback_is_handed_the_box_of_its_range)
{
    // Boxes of scattered sizes around scattered centres, so that the box of a range is set by
    // different items on each axis and in each half.
    cd_bvtree_t b(64, 64);
    box_check_t check;
    b.set_build(&check, 0.0f, 1, nullptr, nullptr, halving_split);
    u32 s = 7;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    };
    for (u32 i = 0; i < 200; ++i) {
        cd_bvitem_t* it = b.add_leaf();
        ASSERT_NE(it, nullptr);
        it->id = i;
        it->centre = vec3(100.0f * next(), 100.0f * next(), 100.0f * next());
        it->min = it->centre - vec3(9.0f * next(), 9.0f * next(), 9.0f * next());
        it->max = it->centre + vec3(9.0f * next(), 9.0f * next(), 9.0f * next());
    }
    u32 size = 0;
    void* block = nullptr;
    const cd_bvnode_t* root = b.build(&size, &block);
    ASSERT_NE(root, nullptr);
    shape_t sh;
    walk(root, 0, &sh);
    EXPECT_EQ(sh.ids.size(), 200u);
    EXPECT_GT(check.calls, 100);
    EXPECT_EQ(check.wrong, 0) << "of " << check.calls << " calls";
    tw_mem_sys_free(block);
}

TEST_F(cd_bvtree_t_test, leaves_are_the_items_boxes_widened_by_one_on_all_five_axes)
{
    cd_bvtree_t b(8, 8);
    b.set_build(nullptr, 0.0f, 4, nullptr, nullptr, nullptr);
    cd_bvitem_t* it = b.add_leaf();
    it->id = 7;
    it->min = vec3(0, 0, 0);
    it->max = vec3(2, 4, 6);
    it->centre = vec3(1, 2, 3);
    u32 size = 0;
    void* block = nullptr;
    const cd_bvnode_t* root = b.build(&size, &block);
    ASSERT_NE(root, nullptr);
    // (x+z)/2 spans 0 .. 4, (x-z)/2 spans (0-6)/2 .. (2-0)/2 = -3 .. 1; all widened by 1.
    const float lo[5] = {-1, -1, -1, -1, -4};
    const float hi[5] = {3, 5, 7, 5, 2};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(root->min[i], lo[i]) << "axis " << i;
        EXPECT_FLOAT_EQ(root->max[i], hi[i]) << "axis " << i;
    }
    tw_mem_sys_free(block);
}

TEST_F(cd_bvtree_t_test, lopsided_items_still_give_a_tree_the_walks_can_hold)
{
    // Centres at 2^i: the mean sits among the largest few, so the variance split peels only a
    // few items off per level and, unchecked, would nest far deeper than the walks' stacks.
    cd_bvtree_t b(16, 16);
    b.set_build(nullptr, 0.0f, 1, nullptr, nullptr, nullptr);
    float x = 1.0f;
    for (u32 i = 0; i < 100; ++i, x *= 2.0f) add_point_item(&b, i, vec3(x, 0, 0));
    u32 size = 0;
    void* block = nullptr;
    const cd_bvnode_t* root = b.build(&size, &block);
    ASSERT_NE(root, nullptr);
    shape_t s;
    walk(root, 0, &s);
    EXPECT_EQ(s.leaves, 100);
    EXPECT_LE(s.depth, 64);
    EXPECT_LT(2 * s.depth + 2, cd_walk_limit) << "two linked trees fit a walk's stack";
    tw_mem_sys_free(block);
}

TEST_F(cd_bvtree_t_test, no_memory_for_the_block_gives_no_tree)
{
    cd_bvtree_t b(8, 8);
    b.set_build(nullptr, 0.0f, 1, nullptr, nullptr, nullptr);
    for (u32 i = 0; i < 3; ++i) add_point_item(&b, i, vec3(10.0f * i, 0, 0));
    host_memory_fail_nth(1);   // the output block: the build nodes fit behind the items
    u32 size = 5;
    void* block = &size;
    EXPECT_EQ(b.build(&size, &block), nullptr);
    host_memory_fail_nth(0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(block, nullptr);
}

}  // namespace
