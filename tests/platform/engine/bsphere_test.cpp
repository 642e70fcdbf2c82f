// Growing a bounding sphere over further spheres.
#include "tolv/bsphere.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Start: centre (0, 0, 0), radius 1; then one sphere is added.
struct grow_case_t {
    const char* name;
    vec3 at;
    f32 radius;
    vec3 centre;      // expected, worked out by hand
    f32 grown;
};
// Along the axis joining the centres, the result spans both outer ends. For apart_spans_both these
// are -1 and 5, giving centre 2 and radius 3; for the point at z = -3 they are -3 and 1, giving
// centre -1 and radius 2. A sphere inside the other, such as one reaching only to 0.75, changes
// nothing.
const grow_case_t grow_cases[] = {
    {"inside_changes_nothing", {0.5f, 0, 0}, 0.25f, {0, 0, 0}, 1.0f},
    {"apart_spans_both", {4, 0, 0}, 1.0f, {2, 0, 0}, 3.0f},
    {"larger_around_it_replaces_it", {1, 0, 0}, 5.0f, {1, 0, 0}, 5.0f},
    {"same_centre_larger", {0, 0, 0}, 2.0f, {0, 0, 0}, 2.0f},
    {"point_on_the_z_axis", {0, 0, -3}, 0.0f, {0, 0, -1}, 2.0f},
};
class bsphere_grow_t : public testing::TestWithParam<grow_case_t> {};

TEST_P(bsphere_grow_t, holds_both_spheres_at_least_size)
{
    const grow_case_t& c = GetParam();
    bsphere_t s;
    s.set(vec3(0, 0, 0), 1.0f);
    s.resize(c.at, c.radius);
    EXPECT_NEAR(s.centre.x, c.centre.x, 1e-5f);
    EXPECT_NEAR(s.centre.y, c.centre.y, 1e-5f);
    EXPECT_NEAR(s.centre.z, c.centre.z, 1e-5f);
    EXPECT_NEAR(s.radius, c.grown, 1e-5f);
}
INSTANTIATE_TEST_SUITE_P(cases, bsphere_grow_t, testing::ValuesIn(grow_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
