// Box geom: bounds, primitives, segment traces at the faces, edges and corners, rotation, and
// the overlap tests against triangles and spheres.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_rot3.h"

namespace {

class cd_geo_box_t_test : public cd_fixture_t {};

TEST_F(cd_geo_box_t_test, bounds_of_a_2_4_6_box_are_half_sizes_widened_by_one)
{
    const vec3 size(2, 4, 6);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, 7, -1);
    ASSERT_NE(box, nullptr);
    const cd_bvnode_t* b = box->get_bbox();
    // Half sizes 1, 2, 3 widened by 1; diagonals: (x+z)/2 spans (-1-3)/2 .. (1+3)/2 = -2 .. 2,
    // (x-z)/2 likewise -2 .. 2, each widened by 1.
    const float lo[5] = {-2, -3, -4, -3, -3};
    const float hi[5] = {2, 3, 4, 3, 3};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(b->min[i], lo[i]) << "axis " << i;
        EXPECT_FLOAT_EQ(b->max[i], hi[i]) << "axis " << i;
    }
    EXPECT_EQ(box->flags & 1, 1);
    EXPECT_EQ(box->kind, 3);
    // Sphere around the bbox's centre reaching its corner (2, 3, 4), plus 1.
    EXPECT_NEAR(box->get_bsphere()->radius, std::sqrt(4.0f + 9.0f + 16.0f) + 1.0f, 1e-5f);
    box->release(1);
}

TEST_F(cd_geo_box_t_test, matter_minus_one_is_reported_as_none)
{
    const vec3 size(2, 2, 2);
    cd_geo_box_t* plain = cd_geo_box_t::build(&size, nullptr, -1, -1);
    cd_geo_box_t* marked = cd_geo_box_t::build(&size, nullptr, 0x12345, 99);
    ASSERT_TRUE(plain && marked);
    cd_prim_t rec;
    rec.feature = 4;
    rec.parts = cd_part_matter | cd_part_user | cd_part_plane;
    ASSERT_NE(plain->get_primitive(&rec, false), nullptr);
    EXPECT_EQ(rec.parts, cd_part_plane);
    EXPECT_EQ(rec.matter, 0xFFFFFFFFu);
    EXPECT_EQ(rec.plane, vec4(0, 1, 0, -1)) << "triangle 4 lies on the +y face y = 1";
    rec.parts = cd_part_matter | cd_part_user;
    ASSERT_NE(marked->get_primitive(&rec, false), nullptr);
    EXPECT_EQ(rec.parts, cd_part_matter | cd_part_user);
    EXPECT_EQ(rec.matter, 0x2345u) << "the low 16 bits of the matter";
    EXPECT_EQ(rec.user, 99u);
    plain->release(1);
    marked->release(1);
}

TEST_F(cd_geo_box_t_test, every_triangle_lies_on_its_face_plane_and_faces_outwards)
{
    const vec3 size(2, 4, 6);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    for (u32 id = 0; id < 12; ++id) {
        SCOPED_TRACE(id);
        cd_prim_t rec;
        rec.feature = id;
        rec.parts = cd_part_corners | cd_part_plane;
        ASSERT_NE(box->get_primitive(&rec, false), nullptr);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(plane_distance(rec.plane, *rec.corners[k]), 0.0f, 1e-6f);
        EXPECT_LT(plane_distance(rec.plane, vec3(0, 0, 0)), 0.0f) << "the centre lies behind every face";
    }
    cd_prim_t bad;
    bad.feature = 12;
    bad.parts = cd_part_corners;
    EXPECT_EQ(box->get_primitive(&bad, false), nullptr) << "feature 12 names no triangle";
    box->release(1);
}

struct box_segment_case_t {
    const char* name;
    vec3 start, delta;
    bool hit;
    float t;
};

// Box of size 2 at the origin, seen from above (y up out of the page):
//          z
//   -4 ... -1 [  0  ] 1 ... 4   x
const box_segment_case_t box_segment_cases[] = {
    {"enters_the_minus_x_face", {-4, 0, 0}, {8, 0, 0}, true, 0.375f},
    {"enters_the_plus_z_face", {0.2f, 0.3f, 4}, {0, 0, -8}, true, 0.375f},
    {"drops_onto_the_top", {0.5f, 3, -0.5f}, {0, -4, 0}, true, 0.5f},
    {"ends_exactly_on_the_face", {-4, 0, 0}, {3, 0, 0}, true, 1.0f},
    {"stops_short", {-4, 0, 0}, {2.9f, 0, 0}, false, 0},
    {"passes_above", {-4, 1.01f, 0}, {8, 0, 0}, false, 0},
    {"starts_inside_hits_the_far_face", {0, 0, 0}, {2, 0, 0}, true, 0.5f},
    {"zero_length_inside", {0, 0, 0}, {0, 0, 0}, false, 0},
};

class cd_geo_box_segment_t : public cd_fixture_t, public testing::WithParamInterface<box_segment_case_t> {};

TEST_P(cd_geo_box_segment_t, nearest_triangle_hit)
{
    const box_segment_case_t& c = GetParam();
    const vec3 size(2, 2, 2);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    float t = -1.0f;
    u32 feature = cd_no_feature;
    ASSERT_EQ(box->trace_nearest(&c.start, &c.delta, 0, &t, &feature), c.hit);
    if (c.hit) {
        EXPECT_NEAR(t, c.t, 1e-5f);
        EXPECT_LT(feature, 12u);
    }
    box->release(1);
}
INSTANTIATE_TEST_SUITE_P(cases, cd_geo_box_segment_t, testing::ValuesIn(box_segment_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The box walks its own leaf without the box tests of the general walk: for turned boxes and
// segments drawn at random (through the box, from inside it, near its edges and past it), the answer,
// fraction and triangle must be the general walk's to the last bit.
TEST_F(cd_geo_box_t_test, its_own_leaf_walk_answers_as_the_general_walk)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), side(0.5f, 40.0f), angle(0.0f, 360.0f);
    int hits = 0;
    for (int b = 0; b < 40; ++b) {
        const vec3 size(side(rng), side(rng), side(rng));
        cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
        ASSERT_NE(box, nullptr);
        quat_t q;
        q.set(vec3(unit(rng), unit(rng), unit(rng)), angle(rng));
        if (b % 4) box->set_transform(&q);
        const cd_bvnode_t* root = box->get_tree(nullptr);
        for (int i = 0; i < 200; ++i) {
            const float reach = i % 3 == 0 ? 0.4f : 2.0f;   // a third start inside the box
            const vec3 start = vec3(unit(rng) * size.x, unit(rng) * size.y, unit(rng) * size.z) * reach;
            const float spread = i % 5 == 0 ? 1.1f : 0.6f;   // a fifth aimed about its faces' edges
            const vec3 aim = vec3(unit(rng) * size.x, unit(rng) * size.y, unit(rng) * size.z) * spread;
            const vec3 delta = (aim - start) * (1.0f + 2.0f * (unit(rng) + 1.0f));
            const std::string what = "box " + std::to_string(b) + ", segment " + std::to_string(i);
            hits += own_walk_agrees(box, root, start, delta, what) ? 1 : 0;
        }
        box->release(1);
    }
    EXPECT_GT(hits, 6000) << "most segments are aimed at the box";
    EXPECT_LT(hits, 8000) << "some pass it";
}

// An unturned box reads the struck face from its slabs and asks only that face's triangles; where
// faces meet (edges, corners, the diagonal of a face), where the segment runs in a face plane,
// starts or ends on the surface, and for flat boxes and far starts, the answer, fraction and
// triangle must still be the general walk's to the last bit.
TEST_F(cd_geo_box_t_test, an_unturned_box_answers_as_the_general_walk_where_faces_meet)
{
    const vec3 sizes[] = {{2, 2, 2}, {0.5f, 30, 7}, {40, 0, 12}, {1e-3f, 1e-3f, 1e-3f}};
    struct aim_t {
        const char* name;
        vec3 at;   // a point on the box, in half sizes
    };
    const aim_t aims[] = {
        {"face centre", {1, 0, 0}},     {"edge", {1, 1, 0}},           {"corner", {-1, 1, -1}},
        {"face diagonal", {0.3f, 1, 0.3f}}, {"near an edge", {1, 0.9999f, 0.2f}}, {"inside", {0.2f, -0.3f, 0.1f}},
    };
    struct approach_t {
        const char* name;
        vec3 from;     // start, in half sizes (from the aim when along is set)
        float scale;   // delta as a multiple of aim - start
    };
    const approach_t approaches[] = {
        {"from outside, past", {-5, 3, 2}, 2.0f},  {"from outside, ending on it", {4, -6, 1}, 1.0f},
        {"from outside, short", {3, 2, -7}, 0.5f}, {"in a face plane", {-4, 1, 0}, 2.0f},
        {"from a face centre", {1, 0, 0}, 2.0f},   {"from the centre", {0, 0, 0}, 1.5f},
        {"from the surface out", {1, 0, 0}, -1.0f}, {"from far off", {-4000, 2500, 1800}, 1.0001f},
        {"grazing the top face", {-4, 1.0001f, 0.1f}, 2.0f}, {"skimming just above it", {-4, 1.000001f, 0}, 2.0f},
    };
    int hits = 0, cases = 0;
    for (const vec3& size : sizes) {
        cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
        ASSERT_NE(box, nullptr);
        const vec3 h = size * 0.5f;
        const cd_bvnode_t* root = box->get_tree(nullptr);
        for (const aim_t& aim : aims)
            for (const approach_t& a : approaches)
                for (int turn = 0; turn < 6; ++turn) {   // each case mirrored and its axes rotated
                    auto place = [&](const vec3& v) {
                        const vec3 m = turn % 2 ? vec3(-v.x, v.y, -v.z) : v;
                        const int r = turn / 2;
                        const vec3 p(m[r % 3], m[(r + 1) % 3], m[(r + 2) % 3]);
                        return vec3(p.x * h.x, p.y * h.y, p.z * h.z);
                    };
                    const vec3 target = place(aim.at), start = place(a.from);
                    const vec3 delta = (target - start) * a.scale;
                    float t_own = -1.0f, t_general = -1.0f;
                    u32 f_own = cd_no_feature, f_general = cd_no_feature;
                    const bool own = box->trace_nearest_below(root, &start, &delta, 0, &t_own, &f_own);
                    const bool general =
                        box->cd_geo_t::trace_nearest_below(root, &start, &delta, 0, &t_general, &f_general);
                    SCOPED_TRACE(testing::Message() << "size " << size.x << " " << size.y << " " << size.z << ", "
                                                    << aim.name << ", " << a.name << ", turn " << turn);
                    ASSERT_EQ(own, general);
                    EXPECT_EQ(t_own, t_general);
                    EXPECT_EQ(f_own, f_general);
                    hits += own ? 1 : 0;
                    ++cases;
                }
        box->release(1);
    }
    EXPECT_GT(hits, cases / 3) << "most cases strike the box";
    EXPECT_LT(hits, cases) << "some pass it";
}

// Random segments against unturned boxes, most through them, many from inside, a fifth aimed at
// their edges: the same bit-for-bit agreement with the general walk.
TEST_F(cd_geo_box_t_test, an_unturned_box_answers_as_the_general_walk_on_random_segments)
{
    std::mt19937 rng(37);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), side(0.5f, 60.0f);
    int hits = 0;
    for (int b = 0; b < 30; ++b) {
        const vec3 size(side(rng), side(rng), side(rng));
        cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
        ASSERT_NE(box, nullptr);
        const cd_bvnode_t* root = box->get_tree(nullptr);
        for (int i = 0; i < 300; ++i) {
            const float reach = i % 3 == 0 ? 0.45f : 3.0f;
            const vec3 start = vec3(unit(rng) * size.x, unit(rng) * size.y, unit(rng) * size.z) * reach;
            vec3 aim = vec3(unit(rng) * size.x, unit(rng) * size.y, unit(rng) * size.z) * 0.5f;
            if (i % 5 == 0) aim[i % 3] = std::copysign(0.5f * size[i % 3], aim[i % 3]);   // onto an edge
            if (i % 5 == 0) aim[(i + 1) % 3] = std::copysign(0.5f * size[(i + 1) % 3], aim[(i + 1) % 3]);
            const vec3 delta = (aim - start) * (0.5f + 1.5f * (unit(rng) + 1.0f));
            const std::string what = "box " + std::to_string(b) + ", segment " + std::to_string(i);
            hits += own_walk_agrees(box, root, start, delta, what) ? 1 : 0;
        }
        box->release(1);
    }
    EXPECT_GT(hits, 4500);
    EXPECT_LT(hits, 8500);
}

TEST_F(cd_geo_box_t_test, a_quarter_turn_about_y_swaps_the_x_and_z_extents)
{
    const vec3 size(2, 2, 6);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    quat_t q;
    q.set(vec3(0, 1, 0), 90.0f);
    box->set_transform(&q);
    EXPECT_EQ(box->has_rotation, 1);
    EXPECT_NEAR(box->get_bbox()->max[0], 4.0f, 1e-5f);
    EXPECT_NEAR(box->get_bbox()->max[2], 2.0f, 1e-5f);
    // A segment along x now meets the long side at x = -3.
    const vec3 start(-10, 0, 0), delta(20, 0, 0);
    float t = 0;
    u32 f = 0;
    ASSERT_TRUE(box->trace_nearest(&start, &delta, 0, &t, &f));
    EXPECT_NEAR(t, 0.35f, 1e-5f);

    const quat_t none = quat_t::zero();
    box->set_transform(&none);
    EXPECT_EQ(box->has_rotation, 0) << "a zero rotation without base leaves the corners axis-aligned";
    EXPECT_EQ(box->corners[6], vec3(1, 1, 3));
    box->release(1);
}

// A turn refits the box's leaf from its eight corners in one pass: the bounds on all five axes
// must be, bit for bit, those of the corners added one by one and widened by the leaf margin,
// whatever the turn. A point with a NaN leaves the bounds as they were, as one extension does.
TEST_F(cd_geo_box_t_test, a_turned_box_is_bounded_by_its_corners_on_all_five_axes)
{
    const vec3 size(3, 7, 11);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int turn = 0; turn < 64; ++turn) {
        quat_t q(u(rng), u(rng), u(rng), u(rng));
        if (turn == 0) q = quat_t(0.0f, 0.7071068f, 0.0f, 0.7071068f);   // a quarter turn: zeros on the axes
        box->set_transform(&q);
        cd_bvnode_t want;
        want.set_empty();
        for (const vec3& c : box->corners) want.extend(c);
        want.widen(cd_leaf_margin);
        const cd_bvnode_t* got = box->get_bbox();
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(std::memcmp(&got->min[i], &want.min[i], sizeof(float)), 0) << "turn " << turn << " axis " << i;
            EXPECT_EQ(std::memcmp(&got->max[i], &want.max[i], sizeof(float)), 0) << "turn " << turn << " axis " << i;
        }
    }
    box->release(1);

    cd_bvnode_t one, all;
    one.set_empty();
    all.set_empty();
    const vec3 points[3] = {vec3(1, 2, 3), vec3(std::nanf(""), -5, 0), vec3(-4, 0, 2)};
    for (const vec3& p : points) one.extend(p);
    all.extend(points, 3);
    EXPECT_EQ(std::memcmp(one.min, all.min, sizeof one.min), 0);
    EXPECT_EQ(std::memcmp(one.max, all.max, sizeof one.max), 0);
    EXPECT_EQ(all.min[1], -5.0f) << "the NaN point's own y still counts";
    all.extend(points, 0);
    EXPECT_EQ(std::memcmp(one.min, all.min, sizeof one.min), 0) << "no points change nothing";
}

// A turn about the centre builds corners, planes and matrices from the turned axes: bit for bit
// the plain sums of the rows of the turn (signed zeros of a quarter turn included).
TEST_F(cd_geo_box_t_test, a_turned_box_holds_the_plain_sums_of_its_turned_axes)
{
    const vec3 size(3, 7, 11);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int turn = 0; turn < 64; ++turn) {
        quat_t q(u(rng), u(rng), u(rng), u(rng));
        if (turn == 0) q = quat_t(0.0f, -0.7071068f, 0.0f, 0.7071068f);
        box->set_transform(&q);
        quat_t r = q;
        r.normalize();
        const cd_rot3_t m(r);
        const vec3 h = size * 0.5f, ax = m.row[0] * h.x, ay = m.row[1] * h.y, az = m.row[2] * h.z;
        const vec3 corners[8] = {-ax - ay - az, ax - ay - az, ax - ay + az, -ax - ay + az,
                                 -ax + ay - az, ax + ay - az, ax + ay + az, -ax + ay + az};
        const vec4 planes[6] = {{m.row[0].x, m.row[0].y, m.row[0].z, -h.x}, {-m.row[0].x, -m.row[0].y, -m.row[0].z, -h.x},
                                {m.row[1].x, m.row[1].y, m.row[1].z, -h.y}, {-m.row[1].x, -m.row[1].y, -m.row[1].z, -h.y},
                                {-m.row[2].x, -m.row[2].y, -m.row[2].z, -h.z}, {m.row[2].x, m.row[2].y, m.row[2].z, -h.z}};
        mat4 rot, inv;
        m.get_matrix_pair(&rot, &inv);
        SCOPED_TRACE(turn);
        EXPECT_EQ(std::memcmp(box->corners, corners, sizeof corners), 0);
        EXPECT_EQ(std::memcmp(box->planes, planes, sizeof planes), 0);
        EXPECT_EQ(std::memcmp(&box->local.m, &rot, sizeof rot), 0);
        EXPECT_EQ(std::memcmp(&box->local.inv, &inv, sizeof inv), 0);
        const cd_bvnode_t* b = box->get_bbox();
        const vec3 centre((b->min[0] + b->max[0]) * 0.5f, (b->min[1] + b->max[1]) * 0.5f, (b->min[2] + b->max[2]) * 0.5f);
        const float radius = (vec3(b->max[0], b->max[1], b->max[2]) - centre).length() + cd_sphere_margin;
        EXPECT_EQ(std::memcmp(&box->get_bsphere()->centre, &centre, sizeof centre), 0);
        EXPECT_EQ(std::memcmp(&box->get_bsphere()->radius, &radius, sizeof radius), 0);
    }
    box->release(1);
}

// A box turned about its centre is set up from its turned axes; a box with a base goes the
// long way, through the base and turn matrices. With an identity base both must agree on
// every corner, plane, bound and the sphere, and trace alike, for turns drawn at random.
TEST_F(cd_geo_box_t_test, a_turn_about_the_centre_agrees_with_the_turn_through_a_base)
{
    const vec3 size(3, 0.5f, 7);
    const axial_t identity;
    cd_geo_box_t* fast = cd_geo_box_t::build(&size, nullptr, -1, -1);
    cd_geo_box_t* slow = cd_geo_box_t::build(&size, &identity, -1, -1);
    ASSERT_NE(fast, nullptr);
    ASSERT_NE(slow, nullptr);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 200; ++i) {
        quat_t q(u(rng), u(rng), u(rng), u(rng));
        q.normalize();
        fast->set_transform(&q);
        slow->set_transform(&q);
        SCOPED_TRACE(i);
        ASSERT_EQ(fast->has_rotation, 1);
        for (int k = 0; k < 8; ++k)
            for (int a = 0; a < 3; ++a) ASSERT_NEAR(fast->corners[k][a], slow->corners[k][a], 1e-5f) << "corner " << k;
        for (int k = 0; k < 6; ++k) {
            const vec4& p = fast->planes[k];
            const vec4& r = slow->planes[k];
            ASSERT_NEAR(p.x, r.x, 1e-5f) << "plane " << k;
            ASSERT_NEAR(p.y, r.y, 1e-5f) << "plane " << k;
            ASSERT_NEAR(p.z, r.z, 1e-5f) << "plane " << k;
            ASSERT_NEAR(p.w, r.w, 1e-5f) << "plane " << k;
        }
        for (int a = 0; a < 5; ++a) {
            ASSERT_NEAR(fast->get_bbox()->min[a], slow->get_bbox()->min[a], 1e-5f) << "axis " << a;
            ASSERT_NEAR(fast->get_bbox()->max[a], slow->get_bbox()->max[a], 1e-5f) << "axis " << a;
        }
        ASSERT_NEAR(fast->get_bsphere()->radius, slow->get_bsphere()->radius, 1e-5f);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) ASSERT_NEAR(fast->local.inv.m[r][c], slow->local.inv.m[r][c], 1e-5f);
        const vec3 start(u(rng) * 10, u(rng) * 10, u(rng) * 10), delta = vec3(u(rng), u(rng), u(rng)) * 20.0f - start;
        float tf = 0, ts = 0;
        u32 ff = 0, fs = 0;
        const bool hf = fast->trace_nearest(&start, &delta, 0, &tf, &ff), hs = slow->trace_nearest(&start, &delta, 0, &ts, &fs);
        ASSERT_EQ(hf, hs);
        if (hf) {
            ASSERT_NEAR(tf, ts, 1e-4f);
        }
    }
    fast->release(1);
    slow->release(1);
}

TEST_F(cd_geo_box_t_test, sphere_overlap_includes_touching_a_face)
{
    const vec3 size(2, 2, 2);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    axial_t here;   // the box sits at the other shape's origin
    struct {
        const char* name;
        vec3 centre;
        float radius;
        bool overlap;
    } rows[] = {
        {"touches_the_plus_x_face", {3, 0, 0}, 2.0f, true},
        {"just_apart", {3.001f, 0, 0}, 2.0f, false},
        {"near_an_edge", {2, 2, 0}, 1.415f, true},
        {"beyond_a_corner", {2, 2, 2}, 1.7f, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        cd_prim_t s;
        s.kind = cd_prim_sphere;
        s.corners[0] = &r.centre;
        s.corners[1] = reinterpret_cast<const vec3*>(&r.radius);
        const cd_geo_t* g = nullptr;
        u32 f = 0;
        EXPECT_EQ(box->pri_collide(&here, &s, &g, &f), r.overlap);
        EXPECT_EQ(g, box);
        EXPECT_EQ(f, cd_no_feature);
    }
    box->release(1);
}

TEST_F(cd_geo_box_t_test, triangle_overlap_by_separating_axes)
{
    const vec3 size(2, 2, 2);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    struct {
        const char* name;
        vec3 a, b, c;
        bool overlap;
    } rows[] = {
        {"cuts_through", {-3, 0, -3}, {3, 0, -3}, {0, 0, 3}, true},
        {"lies_on_the_top_face", {-3, 1, -3}, {3, 1, -3}, {0, 1, 3}, true},
        {"floats_above", {-3, 1.01f, -3}, {3, 1.01f, -3}, {0, 1.01f, 3}, false},
        // Its x/y/z extents all meet the box, but its plane x + z = 2.5 passes beyond the
        // edge x = 1, z = 1 (where x + z is at most 2).
        {"stands_diagonally_beside_an_edge", {1.6f, -5, 0.9f}, {0.9f, 5, 1.6f}, {1.6f, 5, 0.9f}, false},
        // Plane x + y + z = 2.5 cuts the corner (1, 1, 1) off; its centroid lies inside.
        {"cuts_off_a_corner", {0.5f, 0.5f, 1.5f}, {1.5f, 0.5f, 0.5f}, {0.5f, 1.5f, 0.5f}, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        cd_prim_t tri;
        tri.kind = cd_prim_triangle;
        tri.corners[0] = &r.a;
        tri.corners[1] = &r.b;
        tri.corners[2] = &r.c;
        const cd_geo_t* g = nullptr;
        u32 f = 0;
        axial_t here;
        EXPECT_EQ(box->pri_collide(&here, &tri, &g, &f), r.overlap);
    }
    box->release(1);
}

TEST_F(cd_geo_box_t_test, other_primitive_kinds_are_refused_with_a_warning)
{
    const vec3 size(2, 2, 2);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    cd_prim_t odd;
    odd.kind = 7;
    axial_t here;
    const cd_geo_t* g = nullptr;
    u32 f = 0;
    EXPECT_FALSE(box->pri_collide(&here, &odd, &g, &f));
    EXPECT_EQ(log_count(msg_message, "<cd_geo_box_t> pri_collide NOT FULLY IMPLEMENTED!"), 1);
    box->release(1);
}

TEST_F(cd_geo_box_t_test, a_box_that_cannot_get_its_leaf_is_not_made)
{
    const vec3 size(2, 2, 2);
    host_memory_fail_nth(2);   // the geom itself comes first, its leaf second
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    host_memory_fail_nth(0);
    EXPECT_EQ(box, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "<cd_geo_box_t> \\r*** ERROR ***  cannot allocate"), 1);
}

}  // namespace
