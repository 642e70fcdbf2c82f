// Clipping helpers: the crossing point of a segment and polygons clipped against axis planes.
#include <gtest/gtest.h>

#include <cmath>

#include "world/collision/cd_clip.h"

namespace {

TEST(cd_clip, crossing_point_is_the_same_from_either_end)
{
    const vec3 a(0, 0, 0), b(3, 7, 10);
    const vec3 p = cd_clip_segment_plane(&a, &b, 2, 5.0f);
    EXPECT_EQ(p, vec3(1.5f, 3.5f, 5.0f));
    EXPECT_EQ(cd_clip_segment_plane(&b, &a, 2, 5.0f), p);
    const vec3 c(1, 2, 3), d(4, 2, 9);
    EXPECT_EQ(cd_clip_segment_plane(&c, &d, 1, 2.0f), c) << "level on the axis: the lower end";
}

TEST(cd_clip, polygons_keep_the_chosen_side)
{
    // Square 0 .. 4 on x and z in y = 0.
    struct {
        const char* name;
        u32 axis;
        float value;
        u32 side;
        u32 count;
        bool clipped;
        float area;   // of what remains (x/z), 0 for nothing
    } rows[] = {
        {"cut_in_half_keep_above", 0, 2.0f, 0, 4, true, 8.0f},
        {"cut_in_half_keep_below", 0, 2.0f, 1, 4, true, 8.0f},
        {"plane_on_an_edge_keeps_all", 0, 0.0f, 0, 4, false, 16.0f},
        {"plane_on_an_edge_other_side", 0, 0.0f, 1, 0, true, 0.0f},
        {"strip_cut_off", 2, 3.0f, 1, 4, true, 12.0f},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        vec3 pts[8] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
        bool clipped = false;
        const u32 n = cd_clip_polygon_axis(r.axis, r.value, r.side, 4, pts, 8, &clipped);
        EXPECT_EQ(n, r.count);
        EXPECT_EQ(clipped, r.clipped);
        float area = 0;
        for (u32 i = 0; i < n; ++i) {
            const vec3& p = pts[i];
            const vec3& q = pts[(i + 1) % n];
            area += p.x * q.z - q.x * p.z;
        }
        EXPECT_FLOAT_EQ(std::fabs(area) * 0.5f, r.area);
    }
}

TEST(cd_clip, a_result_beyond_the_room_is_refused)
{
    // Cutting the tip off a triangle leaves four points; room for three only.
    vec3 pts[3] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
    EXPECT_EQ(cd_clip_polygon_axis(0, 2.0f, 1, 3, pts, 3, nullptr), 0u);
    EXPECT_EQ(pts[1], vec3(4, 0, 0)) << "a refused clip leaves the points as they were";
    vec3 tri[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(cd_clip_polygon_axis(1, 0.0f, 0, 2, tri, 8, nullptr), 0u) << "two points are no polygon";
}

}  // namespace
