// The area map as a player uses it on the data the build ships, through the host's input alone:
// the map chosen with its number key on the HUD's item list and taken up with the item key shows
// the map window, drawn with the area's picture over its panel and the hunter's own icon on it
// where he stands. The map reads as the compass does: walking north (-z, the way the HUD's compass
// shows 0) the icon climbs the picture, walking east (+x, 90) it goes right, and what the picture
// shows under it is what he stands at: the demo valley's hide, the wide valley's hilltop that the
// free hunt's start map chose for him.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/move_driver.h"
#include "testkit/screen_kit.h"
#include "tests/support/map_picture.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_frame.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

constexpr i32 key_one = 2;        // the number key 1; 2 to 8 follow it
constexpr i32 key_item_use = 45;  // X: uses the item in hand, and puts it away again
constexpr f32 icon_slack = 2.0f;  // reference units an icon may lie off its point
constexpr const char* hunter_icon = "/materials/ui/icon/m_hunter.mat";

class gmap_played_t : public mode_player_t {
protected:
    // The area's picture and world window as "/defs/game.def" gives them.
    bool area_map(std::string* picture, f32 lim[4]) const
    {
        const def_obj_t* context = game_get_context();
        const char* area = context ? context->get_dvalue("area", "") : "";
        res_lock_t game("/defs/game.def", 0xa00);
        const auto* pool = game.get<def_pool_t>();
        const def_obj_t* entry = pool ? pool->find((std::string("map_areas.") + area).c_str()) : nullptr;
        if (!entry || !entry->get_rect("map_lim", lim)) return false;
        *picture = entry->get_dvalue("map_shd_ui", "");
        return !picture->empty();
    }

    // The map as the player sees it once taken up: the picture's box (y up) and the hunter's icon's
    // middle, read from the frame's drawn quads.
    struct seen_map_t {
        ui_rect_t box;
        f32 x = 0.0f, y = 0.0f;
        bool pictured = false, hunter_shown = false;
    };
    bool look_at_map(const std::string& picture, seen_map_t* seen) const
    {
        const ui_window_t* map = shown("map", "game_map");
        const ui_draw_list_t* list = ui_frame_list();
        if (!map || !list) return false;
        for (u32 i = 0; i < list->count; ++i) {
            const ui_draw_item_t& item = list->items[i];
            if (item.window_layer != map->layer || !item.src || item.quad.hidden) continue;
            const ui_rect_t& q = item.quad.box;
            if (item.view_id == gmap_panel_view && picture == item.src) {
                seen->box = q;
                if (seen->box.bottom > seen->box.top) std::swap(seen->box.bottom, seen->box.top);
                seen->pictured = true;
            }
            if (std::string(item.src) == hunter_icon) {
                seen->x = (q.left + q.right) * 0.5f;
                seen->y = (q.top + q.bottom) * 0.5f;
                seen->hunter_shown = true;
            }
        }
        return seen->pictured && seen->hunter_shown;
    }

    // Quads of the map window the last frame drew on the screen (the reference screen's box),
    // hidden ones left out.
    static int map_items_on_screen()
    {
        const ui_window_t* map = ui_window_of(ui_wget("map", "game_map"));
        const ui_draw_list_t* list = ui_frame_list();
        if (!map || !list) return 0;
        int on_screen = 0;
        for (u32 i = 0; i < list->count; ++i) {
            const ui_draw_item_t& item = list->items[i];
            if (item.window_layer != map->layer || item.quad.hidden) continue;
            const ui_rect_t& q = item.quad.box;
            const f32 low = std::min(q.top, q.bottom), high = std::max(q.top, q.bottom);
            if (q.right > 0.0f && q.left < ui_ref_width && high > 0.0f && low < ui_ref_height) ++on_screen;
        }
        return on_screen;
    }

    // Chooses the map on the HUD's item list with its number key and takes it up with X; true
    // once its window shows.
    bool take_up_map()
    {
        const std::vector<std::string> rows = screen_rows(shown("game", "hud"), ghud_item_list_view);
        i32 map_row = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::string row = rows[i];
            for (char& c : row) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (row == "map") map_row = static_cast<i32>(i);
        }
        if (map_row < 0) return false;
        tap(key_one + map_row);
        run_frames(30);
        tap(key_item_use);
        if (!wait_window("map", "game_map", 180)) return false;
        run_frames(5);
        return true;
    }
    // Puts the map away with X; true once its window is gone.
    bool put_away_map()
    {
        tap(key_item_use);
        for (int i = 0; i < 180 && shown("map", "game_map"); ++i) run_frames(1);
        run_frames(30);
        return shown("map", "game_map") == nullptr;
    }
    // Takes up the map, reads it as drawn and puts it away.
    bool read_map(const std::string& picture, seen_map_t* seen)
    {
        if (!take_up_map()) return false;
        const bool read = look_at_map(picture, seen);
        return put_away_map() && read;
    }

    // The bearing the HUD's compass shows (degrees clockwise from north); -1 without the HUD.
    static f32 compass()
    {
        const ui_window_t* hud = shown("game", "hud");
        const auto* dial = hud ? dynamic_cast<const ui_arrow_t*>(hud->find_view(ghud_compass_view)) : nullptr;
        return dial ? dial->value : -1.0f;
    }
    // Turns with the mouse until the compass shows the bearing within a degree; false when it
    // does not within 120 turns.
    bool face_by_compass(f32 bearing)
    {
        for (int i = 0; i < 120; ++i) {
            const f32 shown_now = compass();
            if (shown_now < 0.0f) return false;
            f32 off = std::fmod(bearing - shown_now + 540.0f, 360.0f) - 180.0f;   // right positive
            if (std::fabs(off) <= 1.0f) return true;
            hunt.turn(-off, 0.0f);
            hunt.run(2);
        }
        return false;
    }
    // Holds W for the seconds.
    void walk(f32 seconds)
    {
        EXPECT_TRUE(host_input_press(17, 1.0f));   // W
        run_frames(static_cast<int>(seconds * 60.0f));
        EXPECT_TRUE(host_input_press(17, 0.0f));
        run_frames(20);
    }
    // Walks the way the compass shows for the seconds, the map read before and after: the
    // icon's move on the picture (right and up positive) and the hunter's over the ground.
    void walk_reading_the_map(const std::string& picture, f32 bearing, f32 seconds, f32 icon_move[2], vec3* ground_move)
    {
        seen_map_t before, after;
        ASSERT_TRUE(read_map(picture, &before)) << "the map before the walk";
        ASSERT_TRUE(face_by_compass(bearing)) << "the compass shows " << compass();
        const vec3 from = hunter()->position;
        walk(seconds);
        *ground_move = hunter()->position - from;
        ASSERT_TRUE(read_map(picture, &after)) << "the map after the walk";
        icon_move[0] = after.x - before.x;
        icon_move[1] = after.y - before.y;
    }
    // The icon moved up the picture (north) or right (east) by what the walk went across the
    // valley's width, and neither way across it.
    static void expect_moved(const f32 icon_move[2], f32 along, f32 across, f32 expected)
    {
        EXPECT_GT(along, 0.0f) << "the icon went (" << icon_move[0] << ", " << icon_move[1] << ")";
        EXPECT_NEAR(along, expected, 0.15f * expected + icon_slack) << "the icon's move on the picture";
        EXPECT_LT(std::fabs(across), 0.15f * expected + icon_slack) << "the icon's move across it";
    }
    // Walks north by the compass for the seconds, then east: the hunter goes towards -z, then +x,
    // and his icon up the map as drawn over the box, then right, by what he went over the
    // valley's width (world units across the box).
    void walk_north_then_east(const std::string& picture, const ui_rect_t& box, f32 valley_width, f32 seconds)
    {
        const f32 per_unit_x = (box.right - box.left) / valley_width, per_unit_y = (box.top - box.bottom) / valley_width;
        f32 icon[2];
        vec3 ground;
        walk_reading_the_map(picture, 0.0f, seconds, icon, &ground);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_LT(ground.z, -150.0f) << "walking north by the compass goes towards -z";
        expect_moved(icon, icon[1], icon[0], -ground.z * per_unit_y);
        walk_reading_the_map(picture, 90.0f, seconds, icon, &ground);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_GT(ground.x, 150.0f) << "walking east by the compass goes towards +x";
        expect_moved(icon, icon[0], icon[1], ground.x * per_unit_x);
    }
};

// The map taken up in a free hunt shows the area's picture with the hunter's icon where he
// stands. Escape opens the hunt's menu, which parks the map below the screen: while the menu is
// open (long past the icons' next updates) nothing of the map is drawn on the screen, and back in
// the hunt the picture and its icons come back in the same frame, where they were.
TEST_F(gmap_played_t, the_map_taken_up_in_a_free_hunt_shows_the_hunter_on_the_areas_picture_and_the_menu_hides_both)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_free_hunt_button));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    ASSERT_TRUE(click("menu", "free_hunt", freehunt_start_view));
    ASSERT_TRUE(wait_play(900));
    run_frames(30);
    ASSERT_TRUE(take_up_map()) << "the map taken up shows its window";

    std::string picture;
    f32 lim[4];
    ASSERT_TRUE(area_map(&picture, lim));
    const ui_window_t* map = shown("map", "game_map");
    const ui_view_t* panel = map->find_view(gmap_panel_view);
    ASSERT_NE(panel, nullptr);
    ui_rect_t box = panel->rect;   // y up
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    seen_map_t seen;
    ASSERT_TRUE(look_at_map(picture, &seen));
    EXPECT_TRUE(std::fabs(seen.box.left - box.left) < 1.0f && std::fabs(seen.box.right - box.right) < 1.0f &&
                std::fabs(seen.box.top - box.top) < 1.0f && std::fabs(seen.box.bottom - box.bottom) < 1.0f)
        << picture << " over view " << gmap_panel_view;
    // Where the hunter stands on the panel: x across the world window, z from its bottom edge up.
    const hunter_t* h = hunter();
    ASSERT_NE(h, nullptr);
    const f32 at_x = box.left + (h->position.x - lim[0]) / (lim[1] - lim[0]) * (box.right - box.left);
    const f32 at_y = box.bottom + (h->position.z - lim[2]) / (lim[3] - lim[2]) * (box.top - box.bottom);
    EXPECT_NEAR(seen.x, at_x, icon_slack);
    EXPECT_NEAR(seen.y, at_y, icon_slack);

    tap(key_escape);
    ASSERT_TRUE(wait_window("game", "hud", 10));
    run_frames(30);   // six updates of the moving icons
    EXPECT_EQ(map_items_on_screen(), 0) << "the map's picture or icons stay on the screen under the menu";
    ASSERT_TRUE(click("game", "hud", ghud_resume_button));
    // From the click on, each frame draws the picture and the hunter's icon together, or neither.
    seen_map_t back;
    for (int frame = 0; frame < 10 && !back.pictured; ++frame) {
        back = seen_map_t{};
        const bool both = look_at_map(picture, &back);
        EXPECT_EQ(back.pictured, back.hunter_shown) << "frame " << frame << " after the menu: " << (both ? "both" : "one");
        run_frames(1);
    }
    ASSERT_TRUE(back.pictured && back.hunter_shown) << "the map did not come back";
    EXPECT_NEAR(back.x, seen.x, icon_slack);
    EXPECT_NEAR(back.y, seen.y, icon_slack);
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

// The demo valley started from the console's "map", with all the gear: from the start at the
// valley's middle the hunter walks north by the compass, then east, taking up the map before and
// after each walk; then he walks to the hide the valley's level script stands north-west of him.
class gmap_demo_valley_t : public gmap_played_t {};

TEST_F(gmap_demo_valley_t, walking_north_the_icon_climbs_the_map_walking_east_it_goes_right_and_at_the_hide_it_covers_the_hide)
{
    ASSERT_TRUE(boot_to_main_menu());
    move_driver_t mover(&hunt);
    ASSERT_TRUE(mover.start_area("demo_hunt")) << mover.failure;
    std::string picture;
    f32 lim[4];
    ASSERT_TRUE(area_map(&picture, lim));
    map_picture_t drawn;
    ASSERT_TRUE(drawn.load(picture)) << drawn.why;
    seen_map_t seen;
    ASSERT_TRUE(read_map(picture, &seen));
    walk_north_then_east(picture, seen.box, lim[1] - lim[0], 4.0f);
    ASSERT_FALSE(HasFatalFailure());

    // At the hide, the icon lies on the hide the picture shows.
    vec3 hide;
    ASSERT_TRUE(map_demo_hide(&hide));
    (void)hunt.walk_to(hide, 60.0f, 900);
    EXPECT_LT(hunt_flat_distance(hunter()->position, hide), 160.0f) << "the hunter did not reach the hide";
    ASSERT_TRUE(read_map(picture, &seen));
    f32 u = 0.0f, v = 0.0f;
    map_picture_t::on_picture(seen.box, seen.x, seen.y, &u, &v);
    EXPECT_EQ(map_shows_name(drawn.around(u, v)), std::string("hide")) << "under the icon at (" << u << ", " << v << ")";
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

// The wide valley's free hunt: on the free hunt's start map the player clicks a hilltop by the
// valley's west edge, a little north of its middle; the start marker comes onto that hilltop, and
// the hunt starts him on it, near the place of the valley the click pointed at. Taken up, the map
// shows him on the hilltop; then he walks north by the compass and east, the icon going up and right.
class gmap_wide_valley_t : public gmap_played_t {};

TEST_F(gmap_wide_valley_t, the_start_map_starts_the_hunter_where_it_was_clicked_and_his_icon_goes_the_way_he_walks)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_free_hunt_button));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    run_frames(45);
    ui_window_t* screen = shown("menu", "free_hunt");
    ASSERT_NE(screen, nullptr);
    const ui_view_t* start_map = screen->find_view(freehunt_map_view);
    ASSERT_NE(start_map, nullptr);
    // The picture as drawn over the start map, and what it shows.
    std::string picture;
    ui_rect_t box;
    for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
        const ui_draw_item_t* item = host_gfx_ui_item(i);
        if (item->view_id == freehunt_map_view && item->src && !item->quad.hidden && item->window_layer == screen->layer) {
            picture = item->src;
            box = item->quad.box;
        }
    }
    ASSERT_FALSE(picture.empty()) << "the start map draws no picture";
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    map_picture_t drawn;
    ASSERT_TRUE(drawn.load(picture)) << drawn.why;
    const f32 click_u = 0.07f, click_v = 0.42f;
    ASSERT_EQ(map_shows_name(drawn.around(click_u, click_v)), std::string("dirt")) << "no hilltop where the player clicks";
    const f32 x = box.left + click_u * (box.right - box.left), y = box.top - click_v * (box.top - box.bottom);
    ASSERT_TRUE(host_input_move_pointer(x, y));
    run_frames(1);
    tap(mouse_first);
    run_frames(2);
    const ui_view_t* marker = screen->find_view(freehunt_marker_view);
    ASSERT_TRUE(marker && marker->shown);
    f32 mu = 0.0f, mv = 0.0f;
    map_picture_t::on_picture(box, (marker->rect.left + marker->rect.right) * 0.5f, (marker->rect.top + marker->rect.bottom) * 0.5f,
                              &mu, &mv);
    EXPECT_LT(std::hypot(mu - click_u, mv - click_v), 1.0f / 16.0f) << "the marker at (" << mu << ", " << mv << ")";
    EXPECT_EQ(map_shows_name(drawn.around(mu, mv)), std::string("dirt")) << "the marker is not on the hilltop";

    ASSERT_TRUE(click("menu", "free_hunt", freehunt_start_view));
    ASSERT_TRUE(wait_play(900));
    run_frames(30);
    f32 lim[4];
    ASSERT_TRUE(area_map(&picture, lim));
    const f32 wide = lim[1] - lim[0];
    // The valley's place the click pointed at, reading the map with north up: he starts at the
    // start nearest it, 1280 units from the next.
    const vec3 pointed(click_u * wide, 0.0f, click_v * wide);
    EXPECT_LT(hunt_flat_distance(hunter()->position, pointed), 640.0f)
        << "he starts at (" << hunter()->position.x << ", " << hunter()->position.z << ")";
    f32 ground_y = 0.0f;
    move_driver_t mover(&hunt);
    ASSERT_TRUE(mover.ground_under(hunter()->position + vec3(0.0f, 100.0f, 0.0f), &ground_y));
    EXPECT_GT(ground_y, 70.0f) << "he does not stand on a hilltop";

    seen_map_t seen;
    ASSERT_TRUE(read_map(picture, &seen));
    f32 u = 0.0f, v = 0.0f;
    map_picture_t::on_picture(seen.box, seen.x, seen.y, &u, &v);
    EXPECT_EQ(map_shows_name(drawn.around(u, v)), std::string("dirt")) << "under the icon at (" << u << ", " << v << ")";
    walk_north_then_east(picture, seen.box, wide, 5.0f);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

}  // namespace
