// The scope's zoom steps within its range and its delay, and the start of a range measurement,
// on a handler whose camera settings are in force.
#include "ui/ingame/gscopehdl.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// Range (2, 8, step 3): in goes 2, 5, 8 and stops; out goes 8, 5, 2.
TEST(gscopehdl_t, zoom_steps_within_the_range_and_at_most_once_per_delay)
{
    gscopehdl_t scope;
    scope.set_zoom_range(2.0f, 8.0f, 3.0f);
    EXPECT_EQ(scope.magnification, 2.0f);
    scope.applied = true;
    std::vector<f32> seen;
    for (bool in : {true, true, true, false, false, false}) {
        scope.zoom_delay = 0.0f;
        scope.zoom(in);
        seen.push_back(scope.magnification);
    }
    EXPECT_EQ(seen, (std::vector<f32>{5.0f, 8.0f, 8.0f, 5.0f, 2.0f, 2.0f}));

    scope.zoom_delay = 0.0f;
    scope.zoom(true);
    scope.zoom(true);   // within 0.07 s of the last step: dropped
    EXPECT_EQ(scope.magnification, 5.0f);
    EXPECT_FLOAT_EQ(scope.zoom_delay, 0.07f);

    scope.zoom_delay = 0.0f;
    scope.hidden = true;
    scope.zoom(true);
    EXPECT_EQ(scope.magnification, 5.0f);
    scope.hidden = false;
    scope.applied = false;
    scope.zoom(true);
    EXPECT_EQ(scope.magnification, 5.0f);
}

// Without a running world there is no camera to measure along; a measurement under way keeps
// its step.
TEST(gscopehdl_t, start_range_needs_a_camera_and_leaves_a_running_measurement_alone)
{
    gscopehdl_t scope;
    scope.start_range();
    EXPECT_EQ(scope.range_step, -1);
    scope.range_step = 3;
    scope.range_pos = vec3(1, 2, 3);
    scope.start_range();
    EXPECT_EQ(scope.range_step, 3);
    EXPECT_EQ(scope.range_pos, vec3(1, 2, 3));
}

}  // namespace
