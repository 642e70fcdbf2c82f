// Segments that start or lie inside a solid: the sphere and the box answer alike. A segment
// meets a surface only where it crosses one, so a start inside hits at the exit and a segment
// wholly inside hits nothing.
#include <gtest/gtest.h>

#include <string>

#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_sphere.h"

namespace {

struct inside_case_t {
    const char* name;
    vec3 start, delta;
    bool hit;
    float t;
};

// Sphere of radius 1 and box of size 2, both at the origin: along the x axis their surfaces
// lie at x = -1 and x = 1, so every row has one answer for both.
//   x: -4 ...... -1 [ -0.5  0  0.5 ] 1 ...... 4
const inside_case_t inside_cases[] = {
    {"wholly_inside", {-0.5f, 0, 0}, {1, 0, 0}, false, 0},
    {"wholly_inside_along_y", {0, -0.5f, 0}, {0, 0.9f, 0}, false, 0},
    {"point_inside", {0.5f, 0, 0}, {0, 0, 0}, false, 0},
    {"starts_inside_leaves", {0, 0, 0}, {4, 0, 0}, true, 0.25f},
    {"starts_inside_ends_on_the_surface", {-0.5f, 0, 0}, {1.5f, 0, 0}, true, 1.0f},
    {"starts_outside_ends_inside", {-4, 0, 0}, {4, 0, 0}, true, 0.75f},
    {"passes_through", {-4, 0, 0}, {8, 0, 0}, true, 0.375f},
};

class cd_geo_inside_segment_t : public cd_fixture_t, public testing::WithParamInterface<inside_case_t> {};

TEST_P(cd_geo_inside_segment_t, sphere_and_box_agree)
{
    const inside_case_t& c = GetParam();
    const vec3 size(2, 2, 2);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    cd_geo_sphere_t* sphere = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(sphere, nullptr);
    const cd_geo_t* shapes[] = {sphere, box};
    const u32 primitives[] = {1, 12};
    for (int k = 0; k < 2; ++k) {
        const cd_geo_t* g = shapes[k];
        SCOPED_TRACE(g->type_name);
        float t = -1.0f;
        u32 feature = cd_no_feature;
        ASSERT_EQ(g->trace_nearest(&c.start, &c.delta, 0, &t, &feature), c.hit);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-5f);
        }
        // The primitive test itself answers the same.
        float tp = -1.0f;
        bool any = false;
        for (u32 f = 0; f < primitives[k]; ++f)
            if (g->collide_segment(&c.start, &c.delta, f, &tp, 0) > 0) any = true;
        EXPECT_EQ(any, c.hit);
    }
    box->release(1);
    sphere->release(1);
}
INSTANTIATE_TEST_SUITE_P(cases, cd_geo_inside_segment_t, testing::ValuesIn(inside_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
