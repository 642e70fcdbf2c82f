// The area map as a player uses it in a free hunt started from its screen on the data the build
// ships, through the host's input alone: the map chosen with its number key on the HUD's item
// list and taken up with the item key shows the map window, drawn with the area's picture over
// its panel and the hunter's own icon on it where he stands.
#include <cmath>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_frame.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

constexpr i32 key_one = 2;        // the number key 1; 2 to 8 follow it
constexpr i32 key_item_use = 45;  // X: uses the item in hand
constexpr f32 icon_slack = 2.0f;  // reference units an icon may lie off its point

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
};

TEST_F(gmap_played_t, the_map_taken_up_in_a_free_hunt_shows_the_areas_picture_with_the_hunter_on_it)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_free_hunt_button));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    ASSERT_TRUE(click("menu", "free_hunt", freehunt_start_view));
    ASSERT_TRUE(wait_play(900));
    run_frames(30);

    // The map's row of the HUD's item list, as the list shows it: its number key picks it.
    const std::vector<std::string> rows = screen_rows(shown("game", "hud"), ghud_item_list_view);
    i32 map_row = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == "map") map_row = static_cast<i32>(i);
    ASSERT_GE(map_row, 0) << "the free hunt's gear holds the map";
    tap(key_one + map_row);
    run_frames(30);
    tap(key_item_use);
    ASSERT_TRUE(wait_window("map", "game_map", 180)) << "the map taken up shows its window";
    run_frames(5);

    std::string picture;
    f32 lim[4];
    ASSERT_TRUE(area_map(&picture, lim));
    const ui_window_t* map = shown("map", "game_map");
    const ui_view_t* panel = map->find_view(gmap_panel_view);
    ASSERT_NE(panel, nullptr);
    ui_rect_t box = panel->rect;   // y up
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    const ui_draw_list_t* list = ui_frame_list();
    ASSERT_NE(list, nullptr);
    bool pictured = false, hunter_shown = false;
    const hunter_t* h = hunter();
    ASSERT_NE(h, nullptr);
    // Where the hunter stands on the panel: x across the world window, z up it.
    const f32 at_x = box.left + (h->position.x - lim[0]) / (lim[1] - lim[0]) * (box.right - box.left);
    const f32 at_y = box.bottom + (h->position.z - lim[2]) / (lim[3] - lim[2]) * (box.top - box.bottom);
    for (u32 i = 0; i < list->count; ++i) {
        const ui_draw_item_t& item = list->items[i];
        if (item.window_layer != map->layer || !item.src || item.quad.hidden) continue;
        const ui_rect_t& q = item.quad.box;
        if (item.view_id == gmap_panel_view && picture == item.src)
            pictured = std::fabs(q.left - box.left) < 1.0f && std::fabs(q.right - box.right) < 1.0f &&
                       std::fabs(q.top - box.top) < 1.0f && std::fabs(q.bottom - box.bottom) < 1.0f;
        if (std::string(item.src) == "/materials/ui/icon/m_hunter.mat")
            hunter_shown = std::fabs((q.left + q.right) * 0.5f - at_x) < icon_slack &&
                           std::fabs((q.top + q.bottom) * 0.5f - at_y) < icon_slack;
    }
    EXPECT_TRUE(pictured) << picture << " over view " << gmap_panel_view;
    EXPECT_TRUE(hunter_shown) << "the hunter's icon at (" << at_x << ", " << at_y << ")";
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

}  // namespace
