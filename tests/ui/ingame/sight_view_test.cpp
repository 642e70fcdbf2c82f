// The sight overlays' camera formulas, worked out by hand: the field of view of a magnification,
// the magnification of a field of view and the look scale that goes with it.
#include "ui/ingame/sight_view.h"

#include <gtest/gtest.h>

namespace {

// fov(z) = 2 atan(tan(32.5 degrees) / z); scale = 1 / 1.3^z.
struct zoom_case_t {
    const char* name;
    f32 zoom;
    f32 fov;     // degrees
    f32 scale;   // look scale from a base of 1
};
const zoom_case_t zoom_cases[] = {
    {"no_magnification", 1.0f, 65.0f, 0.7692308f},
    {"twice", 2.0f, 35.337009f, 0.5917160f},
    {"four_times", 4.0f, 18.098709f, 0.3501278f},
    {"eight_times", 8.0f, 9.106143f, 0.1225895f},
};

TEST(sight_view, a_magnification_narrows_the_view_and_lowers_the_look_scale)
{
    for (const zoom_case_t& c : zoom_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(sight_fov(c.zoom), c.fov, 1e-3f);
        EXPECT_NEAR(sight_look_scale(1.0f, c.zoom), c.scale, 1e-5f);
        EXPECT_NEAR(sight_magnification(c.fov), c.zoom, 1e-3f);
    }
    EXPECT_NEAR(sight_look_scale(2.5f, 2.0f), 2.5f * 0.5917160f, 1e-5f);
}

// The iron sights: fov = 45 + 20 (1 - t); the scale is base / 1.3^(tan 32.5 / tan(fov / 2)).
struct aim_case_t {
    const char* name;
    f32 fov;
    f32 magnification;
    f32 scale;
};
const aim_case_t aim_cases[] = {
    {"no_aim", 65.0f, 1.0f, 0.7692308f},
    {"half_aim", 55.0f, 1.2238006f, 0.7253641f},
    {"full_aim", 45.0f, 1.5380237f, 0.6679630f},
};

TEST(sight_view, the_iron_sights_scale_by_their_magnification_against_65_degrees)
{
    for (const aim_case_t& c : aim_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(sight_magnification(c.fov), c.magnification, 1e-5f);
        EXPECT_NEAR(sight_look_scale(1.0f, sight_magnification(c.fov)), c.scale, 1e-5f);
    }
}

}  // namespace
