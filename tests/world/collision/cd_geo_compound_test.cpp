// Compound geom: refusals, its tree over the children, feature tags, forwarding of primitives
// and segments, and handing the children back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_compound.h"
#include "world/collision/cd_geo_sphere.h"

namespace {

// Each test hands boxes or a sphere to a compound through build_object and calls build_tree where
// it needs the joined tree, then checks the compound and its children through nodes, feature ids,
// bounds and hits. An accepted child is released along with the compound, so a test releases by
// hand only what was refused or has a second holder. A feature id holds the child's number,
// counted from 1, from bit 26 up, and the child's own triangle number below it.
class cd_geo_compound_t_test : public cd_fixture_t {
protected:
    // size is the full edge on all three axes. The offset goes in through the base transform, so
    // box_at(10, 2) spans x 9 to 11 and swings round the origin when its compound turns.
    static cd_geo_box_t* box_at(float x, float size)
    {
        const vec3 s(size, size, size);
        axial_t base;
        base.translate(vec3(x, 0, 0));
        return cd_geo_box_t::build(&s, &base, -1, -1);
    }
    // The text %p gives differs between platforms, so the expected log lines format their pointers
    // here instead of spelling them out.
    static std::string ptr_text(const void* p)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%p", p);
        return text;
    }
};

TEST_F(cd_geo_compound_t_test, refuses_a_third_child_a_repeat_and_a_compound)
{
    cd_geo_compound_t* c = new cd_geo_compound_t(2);
    cd_geo_box_t* a = box_at(0, 2);
    cd_geo_box_t* b = box_at(10, 2);
    cd_geo_box_t* extra = box_at(20, 2);
    cd_geo_compound_t* inner = new cd_geo_compound_t(1);
    ASSERT_TRUE(c->build_object(a));
    // One of the two slots is still free, so this refusal comes from the repeat and not from the
    // limit.
    EXPECT_FALSE(c->build_object(a));
    EXPECT_EQ(log_count(msg_message, "<cd_geo_compound_t> <cd_mesh_t> build_object " + ptr_text(a) + ": is already there"), 1);
    EXPECT_FALSE(c->build_object(inner)) << "compounds do not nest";
    ASSERT_TRUE(c->build_object(b));
    // Both slots are taken only now: the two refusals above used none, or adding b would have
    // failed.
    EXPECT_FALSE(c->build_object(extra));
    EXPECT_EQ(log_count(msg_message, "<cd_geo_compound_t> <cd_mesh_t> build_object " + ptr_text(extra) + ": limit (2) overflow"), 1);
    EXPECT_EQ(c->count, 2u);
    extra->release(1);
    inner->release(1);
    c->release(1);   // releases a and b with it
}

TEST_F(cd_geo_compound_t_test, tree_links_the_children_roots)
{
    cd_geo_compound_t* one = new cd_geo_compound_t(4);
    cd_geo_box_t* solo = box_at(0, 2);
    ASSERT_TRUE(one->build_object(solo));
    one->build_tree();
    void* ctx = nullptr;
    // With a single child no joining node is made; the compound hands out the child's own root
    // node.
    EXPECT_EQ(one->get_tree(&ctx), &solo->tree->node) << "one child: its root is the compound's";
    EXPECT_EQ(one->flags & 1, 1) << "a compound of boxes only";

    cd_geo_compound_t* two = new cd_geo_compound_t(4);
    cd_geo_box_t* left = box_at(0, 2);
    cd_geo_sphere_t* right = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    ASSERT_TRUE(two->build_object(left));
    ASSERT_TRUE(two->build_object(right));
    two->build_tree();
    const cd_bvnode_t* root = two->get_tree(&ctx);
    ASSERT_NE(root, nullptr);
    ASSERT_FALSE(root->is_leaf());
    // The children hang in the order they were added, the first on the left.
    EXPECT_EQ(root->left, &left->tree->node);
    EXPECT_EQ(root->right, &right->tree->node);
    EXPECT_EQ(two->flags & 1, 0) << "a sphere child clears the box flag";
    one->release(1);
    two->release(1);
}

TEST_F(cd_geo_compound_t_test, feature_ids_carry_the_child_number)
{
    cd_geo_compound_t* c = new cd_geo_compound_t(3);
    cd_geo_box_t* near = box_at(0, 2);     // x -1 .. 1
    cd_geo_box_t* far = box_at(10, 2);     // x 9 .. 11
    ASSERT_TRUE(c->build_object(near));
    ASSERT_TRUE(c->build_object(far));
    c->build_tree();
    // A box has twelve triangles, two to a face. Triangle 3 of the far box, for example, carries
    // (2 << 26) | 3 = 134217731.
    for (u32 i = 0; i < 12; ++i) {
        EXPECT_EQ(near->tree->ids[i], (1u << 26) | i);
        EXPECT_EQ(far->tree->ids[i], (2u << 26) | i);
    }
    // Placed at z = 5, a segment along x from the left meets the near box's -x face first;
    // one from the right meets the far box's +x face.
    const vec3 pos(0, 0, 5);
    // The segments below stay at z = 0 although the boxes now stand around z = 5; they still hit
    // because trace_nearest takes its segment in the compound's local space.
    c->set_position(&pos);
    struct {
        const char* name;
        vec3 start, delta;
        u32 child;
        u32 triangle_lo;   // the face's two triangles
        // Fraction of delta at the hit: from x = -5 to the face at -1 is 4 of 20, and from 15 to
        // the face at 11 is also 4 of 20, so 0.2 both times.
        float t;
    } rows[] = {
        {"from_the_left", {-5, 0, 0}, {20, 0, 0}, 1, 2, 0.2f},
        {"from_the_right", {15, 0, 0}, {-20, 0, 0}, 2, 0, 0.2f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        float t = 0;
        u32 f = 0;
        ASSERT_TRUE(c->trace_nearest(&r.start, &r.delta, 0, &t, &f));
        EXPECT_NEAR(t, r.t, 1e-5f);
        EXPECT_EQ(f >> 26, r.child);
        // The segment strikes the centre of a square face, which lies on the diagonal its two
        // triangles share, so either one may be named.
        EXPECT_TRUE((f & 0xFFFFFFu) == r.triangle_lo || (f & 0xFFFFFFu) == r.triangle_lo + 1) << (f & 0xFFFFFFu);
    }
    c->release(1);
}

TEST_F(cd_geo_compound_t_test, get_primitive_asks_the_tagged_child_and_keeps_the_callers_id)
{
    cd_geo_compound_t* c = new cd_geo_compound_t(2);
    cd_geo_box_t* first = box_at(0, 2);
    cd_geo_box_t* second = box_at(10, 2);
    ASSERT_TRUE(c->build_object(first));
    ASSERT_TRUE(c->build_object(second));
    c->build_tree();
    cd_prim_t rec;
    rec.feature = (2u << 26) | 5;
    rec.parts = cd_part_corners;
    ASSERT_NE(c->get_primitive(&rec, false), nullptr);
    EXPECT_EQ(rec.feature, (2u << 26) | 5);
    // The message counts children from 0: its child 1 is the second box, whose tag is 2.
    EXPECT_EQ(rec.corners[0], &second->corners[4]) << "triangle 5 of child 1 starts at its corner 4";
    // Asked through the child with via_parent, the compound answers (it expects its encoding).
    cd_prim_t via;
    // The call goes to the second box but the tag names the first, so a corner of the first box
    // proves that the tag chose the child.
    via.feature = (1u << 26) | 5;
    via.parts = cd_part_corners;
    ASSERT_NE(second->get_primitive(&via, true), nullptr);
    EXPECT_EQ(via.corners[0], &first->corners[4]);
    rec.feature = (3u << 26) | 5;
    EXPECT_EQ(c->get_primitive(&rec, false), nullptr) << "there is no third child";
    c->release(1);
}

TEST_F(cd_geo_compound_t_test, turning_the_compound_turns_and_refits_every_child)
{
    cd_geo_compound_t* c = new cd_geo_compound_t(2);
    ASSERT_TRUE(c->build_object(box_at(10, 2)));
    ASSERT_TRUE(c->build_object(box_at(-10, 2)));
    c->build_tree();
    // Centre 10, plus half an edge of 1, plus the leaf margin of 1.
    EXPECT_NEAR(c->get_bbox()->max[0], 12.0f, 1e-4f);
    quat_t q;
    q.set(vec3(0, 1, 0), 90.0f);   // +x turns to -z
    c->set_transform(&q);
    // Both boxes now lie along z, so x reaches only 1 + 1 = 2, while the box from x = 10 reaches z
    // = -10 - 2 = -12.
    EXPECT_NEAR(c->get_bbox()->max[0], 2.0f, 1e-4f);
    EXPECT_NEAR(c->get_bbox()->min[2], -12.0f, 1e-4f);
    c->release(1);
}

// Three boxes of edge 2 on the x axis, turned a quarter about y (+x goes to -z):
//   before:  [-10] [0] [+10]  along x      after:  [-10] [0] [+10]  along z, order reversed
// Each child's own bounds must come from its own corners, whichever child it is.
TEST_F(cd_geo_compound_t_test, each_child_refits_from_its_own_corners)
{
    cd_geo_compound_t* c = new cd_geo_compound_t(3);
    // The order of adding differs from the order along the axis, so a mix-up between child number
    // and place would show.
    const float at[3] = {0.0f, 10.0f, -10.0f};
    cd_geo_box_t* boxes[3];
    for (int i = 0; i < 3; ++i) {
        boxes[i] = box_at(at[i], 2);
        ASSERT_TRUE(c->build_object(boxes[i]));
    }
    c->build_tree();
    quat_t q;
    q.set(vec3(0, 1, 0), 90.0f);
    c->set_transform(&q);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // For the box added at x = 10, the centre lands on z = -10 and the bounds run from z = -12
        // to -8.
        const cd_bvnode_t* b = boxes[i]->get_bbox();
        // Edge 2 around z = -x, widened by the leaf margin of 1.
        EXPECT_NEAR(b->min[2], -at[i] - 2.0f, 1e-4f);
        EXPECT_NEAR(b->max[2], -at[i] + 2.0f, 1e-4f);
        EXPECT_NEAR(b->min[0], -2.0f, 1e-4f);
        EXPECT_NEAR(b->max[0], 2.0f, 1e-4f);
    }
    EXPECT_NEAR(c->get_bbox()->max[2], 12.0f, 1e-4f);
    c->release(1);
}

TEST_F(cd_geo_compound_t_test, clear_hands_a_shared_child_back_untagged)
{
    cd_geo_compound_t* c = new cd_geo_compound_t(2);
    cd_geo_box_t* kept = box_at(0, 2);
    // The extra reference keeps the box alive through clear, which drops one; the checks after it
    // still read the box.
    kept->refs = 2;   // a second holder
    ASSERT_TRUE(c->build_object(kept));
    c->build_tree();
    c->clear();
    EXPECT_EQ(kept->refs, 1u);
    EXPECT_EQ(kept->parent, nullptr);
    // Under the compound this id was (1 << 26) | 3; clear has to take the tag off again.
    EXPECT_EQ(kept->tree->ids[3], 3u);
    const vec3 s(-5, 0, 0), d(10, 0, 0);
    float t = 0;
    u32 f = 0;
    // The box must still answer traces from its own tree once it has no parent.
    EXPECT_TRUE(kept->trace_nearest(&s, &d, 0, &t, &f));
    // The compound is empty by now, so its release leaves the box alone, and the last reference to
    // the box is dropped separately.
    c->release(1);
    kept->release(1);
}

}  // namespace
