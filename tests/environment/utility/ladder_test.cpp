// The ladder's camera circle in the editor's 3D view: a level ring of radius "cam_offset" round
// the camera point, drawn as one closed strip of cam_offset x 2 pi x 0.06666667 segments (rounded,
// 1 to 128) into the open frame, and nothing while "cam_offset" is 0 or no frame is open.
#include <string>
#include <vector>

#include "environment/environment.h"
#include "tests/platform/engine/engine_guard.h"
#include "tests/support/gfx_target.h"
#include "tests/support/module_host.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"

namespace {

class ladder_circle_t : public testing::Test {
protected:
    void SetUp() override
    {
        module_bind_host_for_tests();
        gfx_camera_reset();
        fb = open_test_fbuffer();
        ASSERT_NE(fb, nullptr);
    }
    void TearDown() override
    {
        gfx_frame_end();
        gfx_camera_reset();
    }
    // The points of every strip drawn since the log was cleared, joints of the pieces counted once.
    static i32 strip_points()
    {
        i32 points = 0;
        for (const std::string& call : calls_starting("gfx_draw(")) {
            const size_t strip = call.find("line_strip");
            if (strip == std::string::npos) continue;
            const i32 n = std::stoi(call.substr(call.find(", ") + 2));
            points += points == 0 ? n : n - 1;
        }
        return points;
    }

    engine_guard_t guard;
    gfx_fbuffer_t* fb = nullptr;
};

TEST_F(ladder_circle_t, the_circle_has_its_segments_by_the_radius)
{
    struct row_t { const char* name; f32 offset; i32 points; };
    const row_t rows[] = {
        {"none_without_an_offset", 0.0f, 0},
        {"thirty_units_take_13_segments", 30.0f, 14},        // 30 x 0.41888 = 12.57
        {"a_tiny_offset_takes_one_segment", 0.5f, 2},        // 0.21 rounds to 0, raised to 1
        {"a_wide_offset_stops_at_128_segments", 2000.0f, 129},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        ladder_t ladder;
        ladder.position = vec3(100.0f, 50.0f, -20.0f);
        ladder.cam_offset = row.offset;
        host_gfx_clear_calls();
        gfx_frame_begin(fb);
        ladder.edit_draw_3d(0);
        gfx_frame_end();
        EXPECT_EQ(strip_points(), row.points);
    }
}

TEST_F(ladder_circle_t, the_ring_lies_level_round_the_camera_point_in_the_camera_colour)
{
    ladder_t ladder;
    ladder.position = vec3(100.0f, 50.0f, -20.0f);
    ladder.cam_translation = 0.0f;   // the camera point is the position
    ladder.cam_offset = 15.0f;       // 6.28 segments: 6
    host_gfx_clear_calls();
    gfx_frame_begin(fb);
    ladder.edit_draw_3d(0);
    const std::vector<std::string> draws = calls_starting("gfx_draw(");
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].rfind("gfx_draw(fb1, 7, 7, line_strip 0xffff00ff: 115.00 50.00 -20.00, ", 0), 0u) << draws[0];
    EXPECT_NE(draws[0].find(", 115.00 50.00 -20.00)"), std::string::npos) << "the ring is closed: " << draws[0];

    gfx_frame_end();
    host_gfx_clear_calls();
    ladder.edit_draw_3d(0);
    EXPECT_TRUE(calls_starting("gfx_draw(").empty()) << "no frame is open";
}

}  // namespace
