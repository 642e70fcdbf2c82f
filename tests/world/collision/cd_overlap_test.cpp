// Primitive tests shared by the shapes: segment/triangle, triangle/triangle, sphere/triangle,
// sphere/sphere and segment/sphere, at their boundaries and on degenerate input.
#include <gtest/gtest.h>

#include <string>

#include "world/collision/cd_overlap.h"

namespace {

// Checks each overlap primitive against small tables of hand-placed shapes whose answers can be
// worked out on paper. The segment/triangle rows feed a parameterized suite, so each row runs as a
// test of its own. The other tables are looped over inside a single test, which names the failing
// row through a scoped trace. The tests share no mutable state and may run in any order. A new
// boundary case is normally just a new row, provided it is placed relative to the fixed shape its
// test uses.
struct seg_tri_case_t {
    const char* name;
    vec3 a, b, c;          // triangle
    vec3 start, delta;     // segment
    bool hit;
    // Fraction of delta at the crossing, compared only when hit is true. Starting at y = 1 with
    // delta y = -2, the plane y = 0 is reached at 1 / 2 = 0.5.
    float t;
};

// Triangle in the plane y = 0, seen from above:
//     z
//     2  c(0,0,2)
//     |  |  .
//     0  a-----b(2,0,0)    x
const seg_tri_case_t seg_tri_cases[] = {
    {"straight_down_hits_half_way", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0.5f, 1, 0.5f}, {0, -2, 0}, true, 0.5f},
    {"from_below_hits_too", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0.5f, -1, 0.5f}, {0, 4, 0}, true, 0.25f},
    {"ends_exactly_on_the_face", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0.5f, 1, 0.5f}, {0, -1, 0}, true, 1.0f},
    {"starts_exactly_on_the_face", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0.5f, 0, 0.5f}, {0, -1, 0}, true, 0.0f},
    {"stops_short_of_the_face", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0.5f, 1, 0.5f}, {0, -0.99f, 0}, false, 0},
    {"passes_beside_the_hypotenuse", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {1.5f, 1, 1.5f}, {0, -2, 0}, false, 0},
    {"lies_in_the_plane_across_it", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {-1, 0, 0.5f}, {4, 0, 0}, false, 0},
    {"zero_length_on_the_face", {0, 0, 0}, {2, 0, 0}, {0, 0, 2}, {0.5f, 0, 0.5f}, {0, 0, 0}, false, 0},
    {"zero_area_triangle", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, -2, 0}, false, 0},
    {"triangle_of_one_point", {1, 0, 1}, {1, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, -2, 0}, false, 0},
};

class seg_triangle_test_t : public testing::TestWithParam<seg_tri_case_t> {};

TEST_P(seg_triangle_test_t, reports_hit_and_fraction)
{
    const seg_tri_case_t& c = GetParam();
    // Lies outside the 0 to 1 range of a fraction, so an untouched value can't pass for a result.
    float t = -7.0f;
    const bool hit = seg_triangle_test(&c.a, &c.b, &c.c, &c.start, &c.delta, &t);
    // Ends the test on a mismatch, because t means nothing when the hit flag is wrong.
    ASSERT_EQ(hit, c.hit);
    if (c.hit) {
        EXPECT_NEAR(t, c.t, 1e-6f);
    } else {
        EXPECT_EQ(t, -7.0f) << "a miss writes no fraction";
    }
}
// The row names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(cases, seg_triangle_test_t, testing::ValuesIn(seg_tri_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(cd_overlap_sphere_sphere, touching_spheres_do_not_overlap)
{
    const vec3 a(0, 0, 0), b(3, 0, 0);
    // The centres are 3 apart and the radii sum to 1 + 2 = 3, so exact contact counts as a miss;
    // 3.001 is enough to overlap.
    EXPECT_FALSE(sphere_sphere_overlap(&a, 1.0f, &b, 2.0f));
    EXPECT_TRUE(sphere_sphere_overlap(&a, 1.0f, &b, 2.001f));
}

struct reach_case_t {
    const char* name;
    // The second point is an absolute end, unlike the delta of the segment/triangle rows.
    vec3 start, end;
    bool reaches;
};

// Sphere of radius 1 at (5, 0, 0).
const reach_case_t reach_cases[] = {
    {"starts_inside", {5.5f, 0, 0}, {9, 0, 0}, true},
    {"passes_through", {0, 0, 0}, {10, 0, 0}, true},
    {"points_away", {3, 0, 0}, {0, 0, 0}, false},
    {"grazes_at_closest_approach", {0, 1, 0}, {10, 1, 0}, true},
    {"passes_above", {0, 1.01f, 0}, {10, 1.01f, 0}, false},
    {"ends_exactly_on_the_surface", {0, 0, 0}, {4, 0, 0}, false},
    {"zero_length_outside", {0, 0, 0}, {0, 0, 0}, false},
};

TEST(cd_overlap_segment_sphere, reaches_within_the_radius)
{
    // Must stay in step with the table: the grazing row passes (5, 1, 0), exactly 1 away, and
    // counts, while the row ending at (4, 0, 0), also 1 away, does not.
    const vec3 centre(5, 0, 0);
    for (const reach_case_t& c : reach_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(segment_reaches_sphere(&c.start, &c.end, &centre, 1.0f), c.reaches);
    }
}

struct tri_tri_case_t {
    const char* name;
    vec3 b0, b1, b2;   // against the triangle (0,0,0) (4,0,0) (0,0,4) in y = 0
    bool overlap;
};

const tri_tri_case_t tri_tri_cases[] = {
    {"pierces_the_middle", {1, -1, 1}, {1, 1, 1}, {1.5f, 1, 1}, true},
    {"floats_above", {1, 1, 1}, {2, 1, 1}, {1, 2, 1}, false},
    {"crosses_the_plane_outside", {5, -1, 5}, {5, 1, 5}, {6, 1, 5}, false},
    {"touches_with_a_corner", {1, 0, 1}, {1, 1, 1}, {2, 1, 1}, true},
    {"coplanar_overlapping", {1, 0, 1}, {5, 0, 1}, {1, 0, 5}, true},
    {"coplanar_inside", {0.5f, 0, 0.5f}, {1, 0, 0.5f}, {0.5f, 0, 1}, true},
    {"coplanar_apart", {5, 0, 5}, {6, 0, 5}, {5, 0, 6}, false},
    {"degenerate_needle_through", {1, -1, 1}, {1, 1, 1}, {1, 1, 1}, true},
};

TEST(cd_overlap_tri_tri, interval_and_coplanar_cases)
{
    const vec3 a0(0, 0, 0), a1(4, 0, 0), a2(0, 0, 4);
    for (const tri_tri_case_t& c : tri_tri_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tri_tri_overlap(&a0, &a1, &a2, &c.b0, &c.b1, &c.b2), c.overlap);
        // The answer must not depend on which triangle comes first; for the coplanar inside row
        // this swaps the containing and the contained triangle.
        EXPECT_EQ(tri_tri_overlap(&c.b0, &c.b1, &c.b2, &a0, &a1, &a2), c.overlap) << "order swapped";
    }
}

struct sphere_tri_case_t {
    const char* name;
    vec3 centre;
    float radius;
    bool overlap;
};

// Triangle (0,0,0) (4,0,0) (0,0,4) in y = 0.
const sphere_tri_case_t sphere_tri_cases[] = {
    {"over_the_face_within_reach", {1, 0.9f, 1}, 1.0f, true},
    {"over_the_face_out_of_reach", {1, 1.1f, 1}, 1.0f, false},
    {"beside_an_edge", {-0.5f, 0, 1}, 1.0f, true},
    {"beyond_a_corner", {-1, 0, -1}, 1.0f, false},
    {"below_the_face", {1, -0.5f, 1}, 1.0f, true},
};

TEST(cd_overlap_sphere_triangle, face_edges_and_corners)
{
    const vec3 a(0, 0, 0), b(4, 0, 0), c(0, 0, 4);
    for (const sphere_tri_case_t& s : sphere_tri_cases) {
        SCOPED_TRACE(s.name);
        // Beyond the corner, the nearest point is (0, 0, 0) at a distance of about 1.414, so
        // radius 1 falls short although each coordinate is only 1 off.
        EXPECT_EQ(sphere_triangle_overlap(&a, &b, &c, &s.centre, s.radius), s.overlap);
    }
}

TEST(cd_overlap_sphere_triangle, zero_area_triangle_is_judged_by_its_edges)
{
    // The corners are collinear, so their cross product is zero and gives no face normal. The
    // nearest edge point to the first centre is (1, 0, 0), 0.5 away; for the second it is 3 away.
    const vec3 a(0, 0, 0), b(2, 0, 0), c(4, 0, 0);
    const vec3 near(1, 0.5f, 0), far(1, 3, 0);
    EXPECT_TRUE(sphere_triangle_overlap(&a, &b, &c, &near, 1.0f));
    EXPECT_FALSE(sphere_triangle_overlap(&a, &b, &c, &far, 1.0f));
}

}  // namespace
