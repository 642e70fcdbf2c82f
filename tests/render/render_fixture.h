// The fixture of the rendering tests: a clean host, the module's host table bound, and no render
// back end hooks left behind.
#pragma once

#include <cmath>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "tests/support/module_host.h"
#include "tolv/gfx_view.h"

class render_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        shader_gfx_set(nullptr);
        gfx_camera_reset();
        host_fixture_t::TearDown();
    }
};

// A camera's placement (camera frame to world): pitched about its own x by pitch, then turned
// about the world's y by yaw (degrees), standing at eye. Rows: right, up, back (it looks along
// -back), eye.
inline mat4 camera_placement(f32 yaw, f32 pitch, const vec3& eye)
{
    const f32 a = yaw * 0.017453292f, b = pitch * 0.017453292f;
    mat4 turn = mat4::identity(), tilt = mat4::identity();
    turn.m[0][0] = std::cos(a), turn.m[0][2] = -std::sin(a);
    turn.m[2][0] = std::sin(a), turn.m[2][2] = std::cos(a);
    tilt.m[1][1] = std::cos(b), tilt.m[1][2] = std::sin(b);
    tilt.m[2][1] = -std::sin(b), tilt.m[2][2] = std::cos(b);
    mat4 placement = tilt * turn;
    placement.m[3][0] = eye.x, placement.m[3][1] = eye.y, placement.m[3][2] = eye.z;
    return placement;
}

// Row r of a matrix's upper 3x3 block: a placement's right (0), up (1) or back (2) axis.
inline vec3 matrix_axis(const mat4& m, int r)
{
    return vec3{m.m[r][0], m.m[r][1], m.m[r][2]};
}

// Cameras to see a scene from, one fault each: moved, turned, and all at once with a pitch.
struct camera_case_t {
    const char* name;
    f32 yaw, pitch;   // degrees, as camera_placement takes them
    vec3 eye;
};
inline constexpr camera_case_t camera_cases[] = {
    {"at the origin", 0.0f, 0.0f, {0, 0, 0}},
    {"moved", 0.0f, 0.0f, {10, 2, -5}},
    {"turned", 90.0f, 0.0f, {0, 0, 0}},
    {"moved, turned and pitched", 130.0f, -25.0f, {-40, 7, 300}},
};

inline void expect_near3(const vec3& got, const vec3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// The program files the shader library maps on the recording device's path (3), as the data
// folder holds them: a test writes a stand-in for each so that the shaders set up.
inline std::vector<std::string> recording_path_programs()
{
    std::vector<std::string> out;
    const char* names[shader_files_max];
    char storage[shader_files_max][64];
    const shader_caps_t caps{4, true, true};   // what the recording device answers
    for (i32 i = 0; i < shader_count; ++i) {
        const i32 n = shader_files(i, 3, &caps, names, storage);
        for (i32 k = 0; k < n; ++k) out.emplace_back(names[k]);
    }
    return out;
}
