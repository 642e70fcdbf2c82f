// The console's "viewpos": the camera of the last frame that drew a world, as the window's last
// view matrix of a frame outside a UI view's 3D pass; the sky's rotation-only load before the
// scene's camera does not count, nor does a frame that is not finished.
#include <gtest/gtest.h>

#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "tests/support/gfx_target.h"
#include "tolv/vmath.h"

namespace {

class viewpos_t : public testing::Test {
protected:
    void SetUp() override
    {
        host_reset_all();
        fbuffer = open_test_fbuffer();
        ASSERT_NE(fbuffer, nullptr);
        device = host_gfx_find_device("gl", "headless");
    }
    void TearDown() override { host_reset_all(); }

    // A frame that loads the sky's rotation and then the camera at the place and angles.
    void draw_world(const vec3& at, const vec3& angles, bool finish = true)
    {
        mat4 m;
        matrix_set_rotate(angles, &m);
        tw_gfx_begin_frame(device);
        tw_gfx_matrix_load(fbuffer, gfx_matrix_view, &m.m[0][0]);   // the sky: no translation
        m.m[3][0] = at.x;
        m.m[3][1] = at.y;
        m.m[3][2] = at.z;
        tw_gfx_matrix_load(fbuffer, gfx_matrix_view, &m.m[0][0]);
        if (finish) tw_gfx_end_frame(device);
    }

    gfx_fbuffer_t* fbuffer = nullptr;
    gfx_device_t* device = nullptr;
};

TEST_F(viewpos_t, prints_the_last_drawn_frames_camera_place_and_angles)
{
    tw_cmd_execute("viewpos");
    EXPECT_EQ(log_count(msg_warning, "[console] viewpos: no frame has drawn a world yet"), 1);

    draw_world({2560.0f, 147.0f, -2560.5f}, {-10.0f, 45.0f, 0.0f});
    tw_cmd_execute("viewpos");
    EXPECT_EQ(log_count(msg_message, "viewpos 2560.0 147.0 -2560.5 -10.0 45.0 0.0"), 1);

    // A frame that draws no world keeps the last camera; an unfinished one is not yet drawn.
    tw_gfx_begin_frame(device);
    tw_gfx_end_frame(device);
    draw_world({1.0f, 2.0f, 3.0f}, {0.0f, -90.0f, 0.0f}, false);
    tw_cmd_execute("viewpos");
    EXPECT_EQ(log_count(msg_message, "viewpos 2560.0 147.0 -2560.5 -10.0 45.0 0.0"), 2);
    tw_gfx_end_frame(device);
    tw_cmd_execute("viewpos");
    EXPECT_EQ(log_count(msg_message, "viewpos 1.0 2.0 3.0 0.0 -90.0 0.0"), 1);
}

}  // namespace
