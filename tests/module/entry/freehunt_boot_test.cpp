// The free hunt on the data the build ships: from the front end the player opens the set-up,
// raises the deer's density, chooses another start on the valley's map and starts the hunt with
// the host's mouse; the demo valley loads with the hunter at that start, after the population
// was asked for the deer; in the hunt Escape opens the HUD's menu and F5 the free hunt's score.
#include <string>

#include "ai/ai.h"
#include "module/module.h"
#include "platform/host/input.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

class freehunt_boot_t : public game_client_test_t {
protected:
    // Boots the shipped front end and opens the free hunt from the main menu by a click: the
    // screen's handler (its window in *screen), or null with the failure recorded.
    mfreehunthdl_t* open_free_hunt(ui_window_t** screen)
    {
        boot_shipped_front_end();
        EXPECT_NE(world(), nullptr);
        if (!window_shown("menu", "main")) {
            ADD_FAILURE() << "the main menu is not shown";
            return nullptr;
        }
        host_messages_reset();
        click_view("menu", "main", mmain_free_hunt_button);
        EXPECT_TRUE(window_shown("menu", "free_hunt"));
        *screen = ui_window_of(ui_wget("menu", "free_hunt"));
        return *screen ? dynamic_cast<mfreehunthdl_t*>((*screen)->get_handler()) : nullptr;
    }
};

// The free hunt offers only the areas whose starts leave room for a herd away from the hunter:
// the demo valley (5120 units across, less than the 8750 units a herd keeps from the hunter) is
// left to the missions, and the wide valley is the one offered.
TEST_F(freehunt_boot_t, the_offered_valley_is_set_up_and_started_by_the_host_input)
{
    ui_window_t* screen = nullptr;
    mfreehunthdl_t* hdl = open_free_hunt(&screen);
    ASSERT_NE(hdl, nullptr);
    // The valley, its starts, the deer at mid density in slot 0, a fresh hunter's gear.
    EXPECT_EQ(screen_rows(screen, freehunt_areas_view), (std::vector<std::string>{"wide_hunt"}));
    EXPECT_STREQ(hdl->area, "wide_hunt");
    ASSERT_GE(hdl->starts.get_count(), 3u);
    EXPECT_EQ(hdl->slot_density[0], 2);
    EXPECT_EQ(screen_value(screen, freehunt_density_view), "@@g_fh_pmid@@");
    EXPECT_NE(game_get_profile()->gear.find("30-06_bolt"), nullptr);
    EXPECT_NE(game_get_profile()->gear.find("rf_binocs"), nullptr);
    EXPECT_EQ(screen_value(screen, freehunt_time_label_view), "@@g_en_08@@@@g_en_am@@");

    click_view("menu", "free_hunt", freehunt_density_view);
    EXPECT_EQ(hdl->slot_density[0], 3);
    // The third start, as the player points at its place on the map.
    const auto* first = static_cast<const player_start_rec_t*>(hdl->starts.first());
    const auto* third = static_cast<const player_start_rec_t*>(hdl->starts.next(hdl->starts.next(first)));
    ASSERT_NE(first, third);
    constexpr i32 mouse_left = 262;
    ASSERT_TRUE(host_input_move_pointer(third->map_x, third->map_y));
    run_frames(1);
    ASSERT_TRUE(host_input_press(mouse_left, 1.0f));
    run_frames(1);
    ASSERT_TRUE(host_input_press(mouse_left, 0.0f));
    run_frames(1);
    EXPECT_EQ(game_get_profile()->get_object("free_hunt")->get_int("wide_hunt_last_start_position", -1), third->index);
    const vec3 chosen = third->position;

    click_view("menu", "free_hunt", freehunt_start_view);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 1);
    for (int i = 0; i < 600 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
    game_world_proc* hunt = world();
    ASSERT_NE(hunt, nullptr);
    ASSERT_NE(hunt->bridge, nullptr);
    EXPECT_TRUE(hunt->bridge->scene_ready);
    EXPECT_EQ(hunt->bridge->mode, bridge_mode_hunt);
    EXPECT_STREQ(hunt->bridge->area_name, "/maps/wide_hunt");
    // The hunter stands at the chosen start.
    c_item_t* avatar_item = hunt->bridge->get(slot_avatar);
    const auto* avatar = dynamic_cast<const object_e*>(entity_of(avatar_item));
    ASSERT_NE(avatar, nullptr);
    EXPECT_NEAR(avatar->position.x, chosen.x, 5.0f);
    EXPECT_NEAR(avatar->position.z, chosen.z, 5.0f);
    // In the hunt Escape opens and closes the HUD's menu, and F5 shows the free hunt's score.
    ghudhdl_t* hud = ghudhdl_of(hunt->bridge);
    ASSERT_NE(hud, nullptr);
    constexpr i32 escape = 1;      // the host's trigger codes of Escape and F5
    constexpr i32 f5 = 0x3F;
    const auto tap = [this](i32 key) {
        ASSERT_TRUE(host_input_press(key, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(key, 0.0f));
        run_frames(1);
    };
    // The level's opening flash takes the keys until it has faded; then the HUD has them.
    for (int i = 0; i < 300 && ui_focus_window() != hud->window; ++i) run_frames(1);
    ASSERT_EQ(ui_focus_window(), hud->window);
    tap(escape);
    EXPECT_TRUE(hud->menu_open);
    tap(escape);
    EXPECT_FALSE(hud->menu_open);
    tap(f5);
    EXPECT_TRUE(window_shown("game_dlg", "score"));
    EXPECT_EQ(screen_value(ui_window_of(ui_wget("game_dlg", "score")), 5), "@@g_sc_freetitle@@");

    // Every herd found its start away from the hunter: nothing went wrong.
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

// The wide valley holds herds: the player chooses it in the area list and a far corner on its map,
// raises the deer to the most and starts. Every start far enough from the hunter takes a herd, so
// the population places all the deer the density asks for, the level creates them, and no error
// is logged.
TEST_F(freehunt_boot_t, the_wide_valley_starts_a_hunt_with_the_requested_deer)
{
    ui_window_t* screen = nullptr;
    mfreehunthdl_t* hdl = open_free_hunt(&screen);
    ASSERT_NE(hdl, nullptr);
    ASSERT_STREQ(hdl->area, "wide_hunt");
    // A press and release of the left mouse button at a point of the screen, as the player clicks.
    const auto click_at = [this](f32 x, f32 y) {
        constexpr i32 mouse_left = 262;   // the host's trigger code of the left button
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 0.0f));
        run_frames(1);
    };

    // The list's row, as the player points at it.
    const auto* areas = dynamic_cast<const ui_list_t*>(screen->find_view(freehunt_areas_view));
    ASSERT_NE(areas, nullptr);
    click_at((areas->rect.left + areas->rect.right) / 2, areas->rect.top - areas->item_height * 0.5f);
    ASSERT_STREQ(hdl->area, "wide_hunt");
    EXPECT_EQ(screen_selected_row(screen, freehunt_areas_view), 0);
    ASSERT_GE(hdl->starts.get_count(), 4u);
    EXPECT_EQ(hdl->slot_density[0], 2);

    // The corner across the valley from the level's own start, picked on the map.
    const player_start_rec_t* corner = nullptr;
    for (const void* at = hdl->starts.first(); at; at = hdl->starts.next(at)) {
        const auto* start = static_cast<const player_start_rec_t*>(at);
        if (start->position.x > 9000.0f && start->position.z > 9000.0f) corner = start;
    }
    ASSERT_NE(corner, nullptr);
    click_at(corner->map_x, corner->map_y);
    EXPECT_EQ(game_get_profile()->get_object("free_hunt")->get_int("wide_hunt_last_start_position", -1), corner->index);
    const vec3 chosen = corner->position;

    click_view("menu", "free_hunt", freehunt_density_view);
    EXPECT_EQ(hdl->slot_density[0], 3);
    click_view("menu", "free_hunt", freehunt_start_view);
    // Twenty deer and a map twice as wide take longer to load than the demo valley's hunt.
    for (int i = 0; i < 600 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
    game_world_proc* hunt = world();
    ASSERT_NE(hunt, nullptr);
    ASSERT_NE(hunt->bridge, nullptr);
    ASSERT_TRUE(hunt->bridge->scene_ready);
    EXPECT_STREQ(hunt->bridge->area_name, "/maps/wide_hunt");
    const auto* avatar = dynamic_cast<const object_e*>(entity_of(hunt->bridge->get(slot_avatar)));
    ASSERT_NE(avatar, nullptr);
    EXPECT_NEAR(avatar->position.x, chosen.x, 5.0f);
    EXPECT_NEAR(avatar->position.z, chosen.z, 5.0f);

    // The high density's deer, all of them, in herds away from the hunter; the level created them.
    const ai_environment_t* population = ai_environment_of(hunt->bridge);
    ASSERT_NE(population, nullptr);
    EXPECT_EQ(population->animal_count, 20u);
    for (u32 i = 0; i < population->animal_count; ++i) {
        const auto* deer = dynamic_cast<const ai_deer_t*>(entity_of(population->animals[i]));
        ASSERT_NE(deer, nullptr) << i;
        const f32 dx = deer->position.x - chosen.x, dz = deer->position.z - chosen.z;
        EXPECT_GT(dx * dx + dz * dz, 8000.0f * 8000.0f) << i;
    }
    EXPECT_EQ(log_count_containing(msg_message, "20 animals created"), 1);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
