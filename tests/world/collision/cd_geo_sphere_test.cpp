// Sphere geom: bounds, the segment test at its boundaries (pre-test and quadratic), and its
// primitive record.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_geo_sphere.h"

namespace {

class cd_geo_sphere_t_test : public cd_fixture_t {};

TEST_F(cd_geo_sphere_t_test, radius_5_without_base_has_bounds_6_on_every_axis)
{
    cd_geo_sphere_t* s = new cd_geo_sphere_t(5.0f, nullptr, -1, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->centre, vec3(0, 0, 0));
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(s->get_bbox()->min[i], -6.0f);
        EXPECT_FLOAT_EQ(s->get_bbox()->max[i], 6.0f);
    }
    EXPECT_FLOAT_EQ(s->get_bsphere()->radius, 6.0f);
    s->release(1);
}

TEST_F(cd_geo_sphere_t_test, a_base_matrix_moves_the_centre_and_a_turn_swings_it)
{
    mat4 base = mat4::identity();
    base.m[3][0] = 10.0f;   // centre at (10, 0, 0)
    cd_geo_sphere_t* s = new cd_geo_sphere_t(1.0f, &base, 3, -1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->centre, vec3(10, 0, 0));
    // Diagonal axes shift by (10 + 0) / 2 and (10 - 0) / 2.
    EXPECT_FLOAT_EQ(s->get_bbox()->min[3], 5.0f - 2.0f);
    EXPECT_FLOAT_EQ(s->get_bbox()->max[4], 5.0f + 2.0f);
    quat_t q;
    q.set(vec3(0, 1, 0), 90.0f);   // +x turns to -z
    s->set_transform(&q);
    EXPECT_NEAR(s->centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(s->centre.z, -10.0f, 1e-4f);
    s->release(1);
}

struct sphere_segment_case_t {
    const char* name;
    vec3 start, delta;
    bool hit;
    float t;
};

// Sphere of radius 1 at the origin.   x: -4 ...... -1 (  0  ) 1 ...... 4
const sphere_segment_case_t sphere_segment_cases[] = {
    {"crosses_at_the_near_side", {-4, 0, 0}, {8, 0, 0}, true, 0.375f},
    {"starts_inside_hits_at_exit", {0, 0, 0}, {4, 0, 0}, true, 0.25f},
    {"stops_short", {-4, 0, 0}, {2, 0, 0}, false, 0.0f},
    {"points_away", {-4, 0, 0}, {-4, 0, 0}, false, 0.0f},
    {"passes_above", {-4, 2, 0}, {8, 0, 0}, false, 0.0f},
    {"grazes_the_top", {-4, 1, 0}, {8, 0, 0}, true, 0.5f},
    // Ends on the surface at (-1, 0, 0) while its closest approach to the centre lies beyond
    // its end: the end test is strict.
    {"ends_exactly_on_the_surface", {-4, 0, 0}, {3, 0, 0}, false, 0.0f},
    // A point has no exit; a box answers the same.
    {"zero_length_inside", {0.5f, 0, 0}, {0, 0, 0}, false, 0.0f},
    {"zero_length_outside", {2, 0, 0}, {0, 0, 0}, false, 0.0f},
    // Both ends inside: the exit lies beyond the end, so no surface is met.
    {"inside_throughout", {-0.5f, 0, 0}, {0.5f, 0, 0}, false, 0.0f},
    {"starts_inside_ends_on_the_exit", {-0.5f, 0, 0}, {1.5f, 0, 0}, true, 1.0f},
};

class cd_geo_sphere_segment_t : public cd_fixture_t, public testing::WithParamInterface<sphere_segment_case_t> {};

TEST_P(cd_geo_sphere_segment_t, reports_hit_and_fraction)
{
    const sphere_segment_case_t& c = GetParam();
    cd_geo_sphere_t* s = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    ASSERT_NE(s, nullptr);
    float t = -1.0f;
    const i32 r = s->collide_segment(&c.start, &c.delta, 0, &t, 0);
    ASSERT_EQ(r > 0, c.hit);
    if (c.hit) {
        EXPECT_NEAR(t, c.t, 1e-3f);
        EXPECT_GE(t, 0.0f);
        EXPECT_LE(t, 1.0f);
    }
    s->release(1);
}
INSTANTIATE_TEST_SUITE_P(cases, cd_geo_sphere_segment_t, testing::ValuesIn(sphere_segment_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Long segments against small spheres, answered in double precision from outside the code: the
// hit point must stay within float resolution of the exact one however far away the start is.
TEST_F(cd_geo_sphere_t_test, far_hits_keep_float_precision)
{
    struct far_case_t {
        const char* name;
        float radius;
        vec3 centre, start, end;
    };
    const far_case_t cases[] = {
        {"head_on_at_1660", 2.0f, {1660, 0, 0}, {0, 0, 0}, {1700, 0, 0}},
        {"head_on_at_2000", 5.0f, {2000, 20, 0}, {0, 20, 0}, {2100, 20, 0}},
        {"oblique_at_2000", 1.5f, {1200, 30, -1600}, {0, 0, 0}, {1500, 37.5f, -2000}},
        {"near_graze_at_2000", 3.0f, {0, 2.5f, 2000}, {0, 0, 0}, {0, 0, 2400}},
        {"from_inside_far_side", 3000.0f, {0, 0, 0}, {10, 0, 0}, {4000, 0, 0}},
        {"short_radius_at_5000", 0.5f, {3000, 100, 4000}, {0, 0, 0}, {3600, 120, 4800}},
    };
    for (const far_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        mat4 base = mat4::identity();
        base.m[3][0] = c.centre.x;
        base.m[3][1] = c.centre.y;
        base.m[3][2] = c.centre.z;
        cd_geo_sphere_t* s = new cd_geo_sphere_t(c.radius, &base, -1, -1);
        ASSERT_NE(s, nullptr);
        const vec3 delta = c.end - c.start;
        // Exact answer: the first root of |start + t d - centre| = r in [0, 1] (the exit when
        // the start lies inside).
        double m[3], d[3];
        for (int k = 0; k < 3; ++k) {
            m[k] = static_cast<double>(c.start[k]) - static_cast<double>(s->centre[k]);
            d[k] = static_cast<double>(delta[k]);
        }
        const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double b = m[0] * d[0] + m[1] * d[1] + m[2] * d[2];
        const double cc = m[0] * m[0] + m[1] * m[1] + m[2] * m[2] - double(c.radius) * c.radius;
        const double disc = b * b - a * cc;
        ASSERT_GT(disc, 0.0);
        const double t0 = (-b - std::sqrt(disc)) / a, t1 = (-b + std::sqrt(disc)) / a;
        const double exact = t0 > 0.0 ? t0 : t1;
        float t = -1.0f;
        ASSERT_GT(s->collide_segment(&c.start, &delta, 0, &t, 0), 0);
        const double miss = std::fabs(static_cast<double>(t) - exact) * std::sqrt(a);   // world units
        EXPECT_LT(miss, 0.01) << "t " << t << " exact " << exact;
        s->release(1);
    }
}

// The sphere answers a walk below its own leaf with its surface test alone: through it, from
// inside, grazing it and just past it, with and without a base, the answer, fraction and
// feature must be the general walk's to the last bit.
TEST_F(cd_geo_sphere_t_test, its_own_leaf_walk_answers_as_the_general_walk)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f), size(0.2f, 40.0f);
    int hits = 0;
    for (int b = 0; b < 20; ++b) {
        const float r = size(rng);
        mat4 base = mat4::identity();
        base.m[3][0] = unit(rng) * 50.0f;
        base.m[3][2] = unit(rng) * 50.0f;
        cd_geo_sphere_t* s = new cd_geo_sphere_t(r, b % 2 ? &base : nullptr, -1, -1);
        ASSERT_NE(s, nullptr);
        const cd_bvnode_t* root = s->get_tree(nullptr);
        for (int i = 0; i < 300; ++i) {
            const float reach = i % 4 == 0 ? 0.5f : 4.0f;   // a quarter start inside
            const vec3 start = s->centre + vec3(unit(rng), unit(rng), unit(rng)) * (r * reach);
            vec3 side(unit(rng), unit(rng), unit(rng));
            if (side.normalize() == 0.0f) continue;
            // Aimed at the centre pushed out by up to 1.05 radii: through it, grazing and past.
            const vec3 aim = s->centre + side * (r * 1.05f * (unit(rng) + 1.0f) * 0.5f);
            const vec3 delta = (aim - start) * (0.5f + 1.5f * (unit(rng) + 1.0f));
            const std::string what = "sphere " + std::to_string(b) + ", segment " + std::to_string(i);
            hits += own_walk_agrees(s, root, start, delta, what) ? 1 : 0;
        }
        s->release(1);
    }
    EXPECT_GT(hits, 3000);
    EXPECT_LT(hits, 5800);
}

TEST_F(cd_geo_sphere_t_test, primitive_is_centre_and_radius_without_a_plane)
{
    cd_geo_sphere_t* s = new cd_geo_sphere_t(2.5f, nullptr, 9, -1);
    ASSERT_NE(s, nullptr);
    cd_prim_t rec;
    rec.feature = 0;
    rec.parts = cd_part_corners | cd_part_plane | cd_part_matter | cd_part_user | cd_part_bounds;
    ASSERT_NE(s->get_primitive(&rec, false), nullptr);
    EXPECT_EQ(rec.kind, cd_prim_sphere);
    EXPECT_EQ(rec.corner_count, 2);
    EXPECT_EQ(*rec.corners[0], vec3(0, 0, 0));
    EXPECT_FLOAT_EQ(rec.sphere_radius(), 2.5f);
    EXPECT_EQ(rec.parts, cd_part_corners | cd_part_matter | cd_part_bounds);
    EXPECT_EQ(rec.plane, vec4(0, 1, 0, 0));
    EXPECT_EQ(rec.matter, 9u);
    EXPECT_FLOAT_EQ(rec.bounds.max[1], 3.5f);
    s->release(1);
}

}  // namespace
