// The editor's overview map on the demo valley, in the editor booted with "-edit" on a copy of the
// demo mission and played through the host's arrow keys: the map shows the valley with north up,
// as the area view does, so its camera marker climbs the picture as the camera scrolls north
// (-z, the up arrow) and goes right as it scrolls east (+x, the right arrow), and with the camera
// over the valley's hide the marker lies on the hide the picture shows. The wind arrow at the
// map's middle points the way the mission's wind goes over that picture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "actors/starters/edit_starter.h"
#include "editor/emainhdl.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/input.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/map_picture.h"
#include "tolv/def_obj.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"

namespace {

constexpr i32 key_up = 200;      // the arrows' trigger codes: 128 + the extended scan code
constexpr i32 key_left = 203;
constexpr i32 key_right = 205;
constexpr i32 key_down = 208;
constexpr u32 picture_view = 20;   // the overview map's picture
constexpr u32 marker_view = 30;    // the camera's marker on it
constexpr f32 valley = 5120.0f;    // the demo valley's width and depth, world units

class emainhdl_overview_map_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        ASSERT_EQ(copy_built_data(), "");
        write_file("/missions/demo_copy.def", read_file("/missions/demo_stag.def"));
        boot({"-project", data_dir.c_str(), "-edit", "/missions/demo_copy.def"});
        run_frames(5);
        window = ui_window_of(ui_wget("edit", "menu"));
        hdl = window ? dynamic_cast<emainhdl_t*>(window->get_handler()) : nullptr;
        ASSERT_TRUE(hdl && hdl->world_built);
        ASSERT_NE(emainhdl_t::camera(), nullptr);
        run_frames(5);
    }

    // The overview map as drawn in the last frame: its picture's material and box (y up) and the
    // marker's middle.
    struct seen_t {
        std::string picture;
        ui_rect_t box;
        f32 x = 0.0f, y = 0.0f;
        bool marked = false;
    };
    seen_t look() const
    {
        seen_t seen;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            if (item->window_layer != window->layer || item->quad.hidden) continue;
            const ui_rect_t& q = item->quad.box;
            if (item->view_id == picture_view && item->src) {
                seen.picture = item->src;
                seen.box = q;
                if (seen.box.bottom > seen.box.top) std::swap(seen.box.bottom, seen.box.top);
            }
            if (item->view_id == marker_view && item->quad.glyph == '+') {
                seen.x = (q.left + q.right) * 0.5f;
                seen.y = (q.top + q.bottom) * 0.5f;
                seen.marked = true;
            }
        }
        return seen;
    }
    // Holds an arrow for the frames, then lets it go.
    void scroll(i32 key, int frames)
    {
        ASSERT_TRUE(host_input_press(key, 1.0f));
        run_frames(frames);
        ASSERT_TRUE(host_input_press(key, 0.0f));
        run_frames(3);
    }

    ui_window_t* window = nullptr;
    emainhdl_t* hdl = nullptr;
};

TEST_F(emainhdl_overview_map_t, the_marker_climbs_scrolling_north_goes_right_scrolling_east_and_lies_on_the_hide_over_it)
{
    const seen_t first = look();
    ASSERT_TRUE(first.marked && !first.picture.empty());
    map_picture_t drawn;
    ASSERT_TRUE(drawn.load(first.picture)) << drawn.why;
    const f32 per_unit = (first.box.right - first.box.left) / valley;
    edit_starter_t* cam = emainhdl_t::camera();

    struct way_t {
        const char* name;
        i32 key;
        f32 right, up;   // how the marker goes on the picture, and the camera over the ground:
        f32 x, z;        //   right and up, x and z, each -1, 0 or 1
    };
    const way_t ways[] = {{"north", key_up, 0, 1, 0, -1}, {"east", key_right, 1, 0, 1, 0},
                          {"south", key_down, 0, -1, 0, 1}, {"west", key_left, -1, 0, -1, 0}};
    f32 per_frame = 0.0f;   // units a frame of scrolling moves the camera
    for (const way_t& w : ways) {
        SCOPED_TRACE(w.name);
        const seen_t before = look();
        const vec3 from = cam->position;
        scroll(w.key, 6);
        const seen_t after = look();
        const vec3 moved = cam->position - from;
        const f32 ground = w.x * moved.x + w.z * moved.z;
        per_frame = std::max(per_frame, ground / 6.0f);
        EXPECT_GT(ground, 100.0f) << "the camera scrolled (" << moved.x << ", " << moved.z << ")";
        const f32 along = w.right * (after.x - before.x) + w.up * (after.y - before.y);
        const f32 across = std::fabs(w.up * (after.x - before.x) + w.right * (after.y - before.y));
        EXPECT_NEAR(along, ground * per_unit, 0.1f * ground * per_unit + 0.5f) << "the marker's move on the map";
        EXPECT_LT(across, 0.5f) << "the marker's move across the way";
    }

    // Over the hide, scrolling by the arrows as the area view shows it, the marker lies on it.
    vec3 hide;
    ASSERT_TRUE(map_demo_hide(&hide));
    ASSERT_GT(per_frame, 0.0f);
    for (int i = 0; i < 4; ++i) {
        const f32 dx = hide.x - cam->position.x, dz = hide.z - cam->position.z;
        const int across = static_cast<int>(std::round(std::fabs(dx) / per_frame));
        const int down = static_cast<int>(std::round(std::fabs(dz) / per_frame));
        if (across > 0) scroll(dx > 0.0f ? key_right : key_left, across);
        if (down > 0) scroll(dz > 0.0f ? key_down : key_up, down);
    }
    ASSERT_LT(std::hypot(hide.x - cam->position.x, hide.z - cam->position.z), per_frame)
        << "the camera at (" << cam->position.x << ", " << cam->position.z << ")";
    const seen_t over = look();
    f32 u = 0.0f, v = 0.0f;
    map_picture_t::on_picture(over.box, over.x, over.y, &u, &v);
    EXPECT_EQ(map_shows_name(drawn.around(u, v)), std::string("hide"))
        << "the camera at (" << cam->position.x << ", " << cam->position.z << "), the marker at (" << u << ", " << v << ")";
}

// The mission's wind, which blows towards north when it gives none, points up the map from its
// middle, as the compass's north lies on the picture.
TEST_F(emainhdl_overview_map_t, the_wind_arrow_points_up_the_map_for_a_wind_towards_north)
{
    ASSERT_LT(hdl->wind.z, -0.99f) << "the demo mission's wind blows towards north";
    const f32 x = (hdl->wind_marker.left + hdl->wind_marker.right) * 0.5f;
    const f32 y = (hdl->wind_marker.top + hdl->wind_marker.bottom) * 0.5f;
    EXPECT_NEAR(x, hdl->map_centre_x, 0.01f);
    EXPECT_GT(y, hdl->map_centre_y + 40.0f) << "the wind marker lies below the map's middle";
}

}  // namespace
