// The HUD's menu, keys, item panel and play-time windows on the layout the build ships, over a
// running world whose hunter, level and bullet camera are the test's stand-ins: the menu's
// labels and the score key by game type, the freeze and sound tags of the menu, the pause key,
// the item list and its browsing, the bullet view, and the way back from the options and the
// weapons screen.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/base/object_e.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

constexpr u16 key_escape = 1;
constexpr u16 key_three = 4;
constexpr u16 key_space = 0x39;
constexpr u16 key_f5 = 0x3F;
constexpr u16 key_pause = 0x45;
// Marker views of the three score layouts, so that a test sees which one was opened.
constexpr u32 plain_score_marker = 901;
constexpr u32 free_score_marker = 902;
constexpr u32 tour_score_marker = 903;

// The hunter's hands, the level's restart and the bullet camera, as the HUD reaches them.
class ghud_menu_double_t : public object_e, public hud_hands_t, public hud_restart_t, public hud_bullet_cam_t {
public:
    std::vector<i32> selected;          // select_item rows
    std::vector<i32> slots;             // select_item_slot indices
    std::vector<std::string> weapons;   // change_weapon names
    std::vector<bool> suspensions;      // suspend_hands arguments
    i32 restarts = 0;
    i32 bullet_stops = 0;

    void select_item(i32 index) override { selected.push_back(index); }
    void select_item_slot(i32 index) override { slots.push_back(index); }
    void change_weapon(const char* def_name, i32) override { weapons.emplace_back(def_name ? def_name : "(null)"); }
    void suspend_hands(bool suspended) override { suspensions.push_back(suspended); }
    bool restart_last_mission() override
    {
        ++restarts;
        return true;
    }
    void stop_bullet_cam() override { ++bullet_stops; }
};

std::string ghud_menu_source(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string ghud_menu_window(const char* handler, u32 marker)
{
    return "entity \"" + std::string(handler) + "\" { }\n" +
           "entity \"ui.comp.common.text\" { evalues { \"id\" : \"" + std::to_string(marker) +
           "\" \"area\" : \"0 100 100 0\" } }\n";
}

class ghud_menu_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/scripts/helpers/game_support.esc", "entity \"ai.environment\" { name \"ai\" }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        const std::string hud_layout = ghud_menu_source("/ui/ghud.esc");
        ASSERT_NE(hud_layout.find("ui.handler.ingame.hud"), std::string::npos);
        write_file("/ui/ghud.esc", hud_layout);
        write_file("/ui/gscore.esc", ghud_menu_window("ui.handler.ingame.score", plain_score_marker));
        write_file("/ui/gfreescore.esc", ghud_menu_window("ui.handler.ingame.score", free_score_marker));
        write_file("/ui/gtourscore.esc", ghud_menu_window("ui.handler.ingame.score", tour_score_marker));
        write_file("/ui/gminiscore.esc", ghud_menu_window("ui.handler.ingame.mini_score", 904));
        write_file("/ui/gpause.esc", ghud_menu_window("ui.handler.ingame.pause", 905));
        // The options and weapons screens only stand in: the test shows the HUD again as they do.
        write_file("/ui/moptions.esc", ghud_menu_window("ui.handler.ingame.demo_hud", 906));
        write_file("/ui/meq_weapons.esc", ghud_menu_window("ui.handler.ingame.demo_hud", 907));
        write_file("/defs/ghud_bases.def", "eqitem_base { }\nweapon_base { }\nvehicle_base : eqitem_base { }\n");
        w = running();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->bridge, nullptr);
        double_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&stand_in));
        ASSERT_NE(double_item, nullptr);
        ASSERT_TRUE(w->bridge->register_slot(slot_avatar, double_item));
        ASSERT_TRUE(w->bridge->register_slot(slot_level_ctrl, double_item));
        profile = game_get_profile();
        ASSERT_NE(profile, nullptr);
        ASSERT_TRUE(profile->gear.add_extdefs("/defs/ghud_bases.def"));
        profile->gear.clear();
    }
    void TearDown() override
    {
        if (profile) profile->gear.clear();
        if (w && w->bridge && double_item) {
            (void)w->bridge->release_slot(slot_avatar, double_item);
            (void)w->bridge->release_slot(slot_level_ctrl, double_item);
            if (w->bridge->camera_override == double_item) {
                w->bridge->camera_override = nullptr;
                host->ci_dec_refs(double_item);
            }
        }
        if (double_item) host->ci_dec_refs(double_item);
        double_item = nullptr;
        profile = nullptr;
        hud = nullptr;
        window = nullptr;
        w = nullptr;
        game_client_test_t::TearDown();
    }

    // A fresh boot for the next case of a table.
    void restart()
    {
        TearDown();
        SetUp();
    }
    // The gear the hunter takes into the hunt, as the equipment screens leave it.
    void carry(const char* gear_text)
    {
        ASSERT_TRUE(profile->gear.read_from(gear_text, -1, "gear"));
    }
    // Sets the game type, opens the HUD of the hunt and lets play begin.
    ghudhdl_t* start_hud(i32 game_type)
    {
        def_obj_t* context = game_get_context();
        if (!context || !context->set_value("game_type", std::to_string(game_type).c_str())) return nullptr;
        w->bridge->mode = bridge_mode_hunt;
        w->bridge->scene_ready = true;
        if (!w->bridge->get_hud(true)) return nullptr;
        hud = ghudhdl_of(w->bridge);
        window = hud ? hud->window : nullptr;
        return hud;
    }
    bool key(u16 code)
    {
        ui_act_param_t param{};
        param.key.key = code;
        return screen_act(window, ghud_main_view, ui_act_key_up, &param);
    }
    bool shown(u32 view_id) const { return screen_shown(window, view_id); }
    static ui_window_t* dialog(const char* group, const char* name) { return ui_window_of(ui_wget(group, name)); }
    static bool visible(const char* group, const char* name)
    {
        const ui_window_t* d = dialog(group, name);
        return d && d->visible;
    }
    // Frames of the HUD's own handler, dt seconds each.
    void hud_frames(f32 dt, int n)
    {
        host_time_use_fixed(dt);
        for (int i = 0; i < n; ++i) {
            host_time_next_frame();
            hud->handler();
        }
    }
    i32 world_tag() const { return host->snd_get_tag(reinterpret_cast<intptr_t>(w->bridge->world)); }

    game_world_proc* w = nullptr;
    ghud_menu_double_t stand_in;
    c_item_t* double_item = nullptr;
    pprofile_t* profile = nullptr;
    ghudhdl_t* hud = nullptr;
    ui_window_t* window = nullptr;
};

// ---- Labels and the score key by game type ---------------------------------------------------------

struct ghud_type_case_t {
    i32 game_type;
    const char* restart;
    const char* resume;
    const char* leave;
    bool restart_active;
    bool restart_allowed;
    u32 score_marker;   // the layout F5 opens; 0: F5 opens none
};
const ghud_type_case_t ghud_type_cases[] = {
    {1, "@@gm_restartgame@@", "@@gm_return2game@@", "@@gm_exithunt@@", true, true, free_score_marker},
    {3, "@@gm_restartgame@@", "@@gm_return2game@@", "@@gm_exithunt@@", true, true, plain_score_marker},
    {4, "@@gm_restartgame@@", "@@gm_return2game@@", "@@gm_exithunt@@", true, true, tour_score_marker},
    {7, "@@gm_changeweapon@@", "@@gm_return2range@@", "@@gm_exitrange@@", true, false, 0},
    {8, "@@gm_restartgame@@", "@@gm_return2game@@", "@@gm_exitminigame@@", false, true, 0},
};

TEST_F(ghud_menu_t, the_menu_labels_and_the_score_key_follow_the_game_type)
{
    for (const ghud_type_case_t& c : ghud_type_cases) {
        SCOPED_TRACE(c.game_type);
        if (&c != ghud_type_cases) restart();
        ASSERT_NE(start_hud(c.game_type), nullptr);
        EXPECT_EQ(screen_value(window, ghud_restart_button), c.restart);
        EXPECT_EQ(screen_value(window, ghud_resume_button), c.resume);
        EXPECT_EQ(screen_value(window, ghud_exit_button), c.leave);
        EXPECT_EQ(screen_active(window, ghud_restart_button), c.restart_active);
        EXPECT_EQ(hud->restart_allowed, c.restart_allowed);
        EXPECT_EQ(shown(ghud_stats_view), c.game_type == 8);

        EXPECT_TRUE(key(key_f5));
        ui_window_t* score = dialog("game_dlg", "score");
        if (c.score_marker == 0) {
            EXPECT_EQ(score, nullptr);
            EXPECT_TRUE(shown(ghud_main_view));
        } else {
            ASSERT_NE(score, nullptr);
            EXPECT_TRUE(score->visible);
            EXPECT_EQ(score->show_flags, ui_show_modal);
            EXPECT_NE(score->find_view(c.score_marker), nullptr);
            EXPECT_FALSE(shown(ghud_main_view));
            EXPECT_FALSE(shown(ghud_score_hint_view));
            hud->close_score(score->item);
            EXPECT_FALSE(score->visible);
            EXPECT_TRUE(shown(ghud_main_view));
            EXPECT_TRUE(shown(ghud_score_hint_view));
        }
    }
}

// Button 110 leaves: a range runs "exit", a mini game opens the mini score, a hunt the score.
TEST_F(ghud_menu_t, the_exit_button_leaves_by_the_game_type)
{
    struct exit_case_t {
        i32 game_type;
        const char* command;   // queued, or null
        const char* window;    // of "game_dlg" shown, or null
    };
    const exit_case_t cases[] = {{7, "exit", nullptr}, {8, nullptr, "mini_score"}, {3, nullptr, "score"}};
    for (const exit_case_t& c : cases) {
        SCOPED_TRACE(c.game_type);
        if (&c != cases) restart();
        ASSERT_NE(start_hud(c.game_type), nullptr);
        EXPECT_TRUE(key(key_escape));
        screen_recorder_t recorder(&table);
        EXPECT_TRUE(screen_activate(window, ghud_exit_button));
        EXPECT_FALSE(hud->menu_open);
        EXPECT_EQ(recorder.commands, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
        if (c.window) { EXPECT_TRUE(visible("game_dlg", c.window)); }
        EXPECT_EQ(stand_in.restarts, 0);
    }
}

// ---- The menu --------------------------------------------------------------------------------------

TEST_F(ghud_menu_t, escape_toggles_the_menu_with_the_freeze_and_the_sound_tags_in_pairs)
{
    ASSERT_NE(start_hud(3), nullptr);
    carry("scent : eqitem_base { icon = \"i_s\" }\n");
    hud->fill_item_list();
    const i32 frozen = screen_recorder_t::freeze_count();
    screen_recorder_t recorder(&table);

    EXPECT_TRUE(key(key_escape));
    EXPECT_TRUE(hud->menu_open);
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen + 1);
    EXPECT_TRUE(shown(ghud_menu_view));
    EXPECT_TRUE(shown(ghud_item_panel_view));
    EXPECT_FALSE(shown(ghud_main_view));
    ASSERT_NE(hud->find_group(ghud_item_group), nullptr);
    EXPECT_EQ(hud->find_group(ghud_item_group)->state, 1);   // placed in at once

    EXPECT_TRUE(key(key_escape));
    EXPECT_FALSE(hud->menu_open);
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen);
    EXPECT_FALSE(shown(ghud_menu_view));
    EXPECT_TRUE(shown(ghud_main_view));
    EXPECT_EQ(hud->find_group(ghud_item_group)->state, 0);
    EXPECT_EQ(recorder.sound_tags, (std::vector<i32>{0, world_tag()}));

    // Back to the game (120) closes it as Escape does; before play begins no key counts.
    hud->set_menu(true);
    EXPECT_TRUE(screen_activate(window, ghud_resume_button));
    EXPECT_FALSE(hud->menu_open);
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen);
    w->bridge->scene_ready = false;
    EXPECT_FALSE(key(key_escape));
    EXPECT_FALSE(hud->menu_open);
}

TEST_F(ghud_menu_t, the_pause_key_opens_pause_only_with_the_menu_closed_and_number_keys_pick_items)
{
    ASSERT_NE(start_hud(3), nullptr);
    hud->set_menu(true);
    EXPECT_TRUE(key(key_pause));
    EXPECT_FALSE(visible("game_dlg", "pause"));
    hud->set_menu(false);
    const i32 frozen = screen_recorder_t::freeze_count();
    EXPECT_TRUE(key(key_pause));
    ASSERT_TRUE(visible("game_dlg", "pause"));
    EXPECT_EQ(dialog("game_dlg", "pause")->show_flags, ui_show_modal);
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen + 1);
    // The pause window takes the keys while it shows: the same key closes it.
    ui_act_param_t pause_key{};
    pause_key.key.key = key_pause;
    EXPECT_TRUE(screen_act(dialog("game_dlg", "pause"), 905, ui_act_key_up, &pause_key));
    EXPECT_FALSE(visible("game_dlg", "pause"));
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen);

    EXPECT_TRUE(key(key_three));
    EXPECT_EQ(stand_in.slots, std::vector<i32>{2});
}

TEST_F(ghud_menu_t, restart_asks_the_level_and_on_a_range_button_130_opens_the_weapons_screen)
{
    ASSERT_NE(start_hud(3), nullptr);
    EXPECT_TRUE(screen_activate(window, ghud_restart_button));
    EXPECT_EQ(stand_in.restarts, 1);
    EXPECT_EQ(dialog("menu", "eq_weapons"), nullptr);
}

// ---- Sub-windows -------------------------------------------------------------------------------------

// From the options the menu comes back open; from the weapons screen the first weapon of the
// gear is taken and play goes on. The world stays frozen while either screen is up.
TEST_F(ghud_menu_t, back_from_options_the_menu_reopens_and_from_weapons_the_weapon_is_taken)
{
    ASSERT_NE(start_hud(7), nullptr);
    carry("binocs : eqitem_base { }\nrifle : weapon_base { }\nbow : weapon_base { }\n");
    const i32 frozen = screen_recorder_t::freeze_count();

    EXPECT_TRUE(key(key_escape));
    EXPECT_TRUE(screen_activate(window, ghud_options_button));
    ASSERT_TRUE(visible("menu", "options"));
    EXPECT_FALSE(window->visible);
    EXPECT_FALSE(w->bridge->draw_enabled);
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen + 1);
    (void)ui_whide(ui_wget("menu", "options"));
    (void)ui_wshow(window->item, 0);
    EXPECT_TRUE(hud->menu_open);
    EXPECT_FALSE(hud->in_subwindow);
    EXPECT_TRUE(w->bridge->draw_enabled);
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen + 1);
    EXPECT_TRUE(stand_in.weapons.empty());

    meq_weaponshdl_t::return_code = 1;
    EXPECT_TRUE(screen_activate(window, ghud_restart_button));
    ASSERT_TRUE(visible("menu", "eq_weapons"));
    EXPECT_EQ(meq_weaponshdl_t::return_code, 7);
    EXPECT_TRUE(hud->weapon_pending);
    (void)ui_whide(ui_wget("menu", "eq_weapons"));
    (void)ui_wshow(window->item, 0);
    EXPECT_EQ(stand_in.weapons, std::vector<std::string>{"rifle"});
    EXPECT_FALSE(hud->menu_open);
    EXPECT_FALSE(hud->weapon_pending);
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen);

    // Without a weapon in the gear the hands are told so by name.
    profile->gear.clear();
    EXPECT_TRUE(key(key_escape));
    EXPECT_TRUE(screen_activate(window, ghud_restart_button));
    (void)ui_wshow(window->item, 0);
    EXPECT_EQ(stand_in.weapons.back(), "--none-selected--");
    EXPECT_EQ(screen_recorder_t::freeze_count(), frozen);
}

// The hands are suspended once while the menu is open, stay so behind the options screen and
// back in the menu, and are resumed when play comes back; a score window, from F5 as from the
// menu's "Leave the hunt", keeps them suspended until it closes.
TEST_F(ghud_menu_t, the_hands_are_suspended_while_the_menu_or_a_window_from_it_covers_the_view)
{
    ASSERT_NE(start_hud(3), nullptr);
    EXPECT_TRUE(key(key_escape));
    EXPECT_EQ(stand_in.suspensions, std::vector<bool>{true});
    EXPECT_TRUE(screen_activate(window, ghud_options_button));
    ASSERT_TRUE(visible("menu", "options"));
    (void)ui_whide(ui_wget("menu", "options"));
    (void)ui_wshow(window->item, 0);
    EXPECT_EQ(stand_in.suspensions, std::vector<bool>{true}) << "behind the options screen and back in the menu";
    EXPECT_TRUE(screen_activate(window, ghud_resume_button));
    EXPECT_EQ(stand_in.suspensions, (std::vector<bool>{true, false}));

    stand_in.suspensions.clear();
    EXPECT_TRUE(key(key_f5));
    ASSERT_TRUE(visible("game_dlg", "score"));
    EXPECT_EQ(stand_in.suspensions, std::vector<bool>{true});
    hud->close_score(ui_wget("game_dlg", "score"));
    EXPECT_EQ(stand_in.suspensions, (std::vector<bool>{true, false}));

    stand_in.suspensions.clear();
    EXPECT_TRUE(key(key_escape));
    EXPECT_TRUE(screen_activate(window, ghud_exit_button));
    ASSERT_TRUE(visible("game_dlg", "score"));
    EXPECT_EQ(stand_in.suspensions, std::vector<bool>{true}) << "the menu closes under the score window";
}

// ---- Item list and browsing ----------------------------------------------------------------------

TEST_F(ghud_menu_t, the_item_list_holds_the_hand_items_in_gear_order_padded_to_eight_inactive_rows)
{
    ASSERT_NE(start_hud(3), nullptr);
    carry("rifle : weapon_base { }\n"
          "map : eqitem_base { icon = \"i_map\" glow = \"g_map\" }\n"
          "atv : vehicle_base { icon = \"i_atv\" }\n"
          "call : eqitem_base { icon = \"i_call\" glow = \"g_call\" }\n");
    hud->fill_item_list();
    EXPECT_EQ(hud->item_count, 2u);
    const std::vector<std::string> rows = screen_rows(window, ghud_item_list_view);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "map");
    EXPECT_EQ(rows[1], "call");
    auto* list = dynamic_cast<ui_list_t*>(window->find_view(ghud_item_list_view));
    ASSERT_NE(list, nullptr);
    ui_list_item_t row;
    row.mask = ui_item_pml | ui_item_active;
    ASSERT_TRUE(list->get_item(1, &row));
    EXPECT_STREQ(row.pml, "i_call|g_call|2");
    EXPECT_TRUE(row.active);
    ASSERT_TRUE(list->get_item(7, &row));
    EXPECT_STREQ(row.pml, "| | ");
    EXPECT_FALSE(row.active);

    // Filled again, it is the same list, not a longer one.
    hud->fill_item_list();
    EXPECT_EQ(screen_rows(window, ghud_item_list_view).size(), 8u);
}

TEST_F(ghud_menu_t, without_items_neither_browsing_nor_the_menu_brings_the_panel)
{
    ASSERT_NE(start_hud(3), nullptr);
    carry("rifle : weapon_base { }\n");
    hud->fill_item_list();
    EXPECT_EQ(hud->item_count, 0u);
    hud->next_item();
    EXPECT_FALSE(hud->browse);
    EXPECT_EQ(hud->sliding, nullptr);
    hud->set_menu(true);
    EXPECT_EQ(hud->find_group(ghud_item_group)->state, 0);
    hud->set_menu(false);
}

// Two steps within 2 s keep the panel in; 2 s after the last one it slides out and the row
// browsed to goes into the hands. Steps wrap over the real rows only.
TEST_F(ghud_menu_t, browsing_wraps_over_real_rows_and_the_row_is_taken_once_the_panel_is_out)
{
    ASSERT_NE(start_hud(3), nullptr);
    carry("map : eqitem_base { short = \"Map\" }\ncall : eqitem_base { short = \"Call\" }\n"
          "scent : eqitem_base { short = \"Scent\" }\n");
    hud->fill_item_list();
    ASSERT_EQ(hud->item_count, 3u);
    auto* list = dynamic_cast<ui_list_t*>(window->find_view(ghud_item_list_view));
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->select_item(0, false));

    hud->prev_item();   // the first step only brings the panel in
    EXPECT_TRUE(hud->browse);
    EXPECT_TRUE(shown(ghud_item_panel_view));
    EXPECT_FALSE(screen_active(window, ghud_browse_dim_view));
    EXPECT_EQ(list->selection, 0);
    hud_frames(0.1f, 3);   // slid in
    EXPECT_EQ(hud->find_group(ghud_item_group)->state, 1);
    hud->prev_item();
    EXPECT_EQ(list->selection, 2);   // the last real row, not a filler
    EXPECT_EQ(screen_value(window, ghud_item_name_view), "Scent");
    hud_frames(0.1f, 15);
    hud->next_item();
    EXPECT_EQ(list->selection, 0);
    hud_frames(0.1f, 15);
    hud->next_item();
    EXPECT_EQ(list->selection, 1);
    hud_frames(0.1f, 19);   // 1.9 s after the last step: still in
    EXPECT_TRUE(hud->browse);
    EXPECT_EQ(hud->find_group(ghud_item_group)->state, 1);
    EXPECT_TRUE(stand_in.selected.empty());
    hud_frames(0.1f, 40);   // past 2 s it slides out
    EXPECT_FALSE(hud->browse);
    EXPECT_FALSE(shown(ghud_item_panel_view));
    EXPECT_EQ(hud->find_group(ghud_item_group)->state, 0);
    EXPECT_EQ(stand_in.selected, std::vector<i32>{1});
}

// ---- The bullet view ------------------------------------------------------------------------------

TEST_F(ghud_menu_t, the_bullet_view_swallows_actions_and_ends_only_as_bullet_time_allows)
{
    struct bullet_case_t {
        const char* name;
        bool bullet_time;
        i32 code;
        u16 key;
        f32 after;   // s since the view began
        bool ends;
    };
    const bullet_case_t cases[] = {
        {"escape_with_bullet_time", true, ui_act_key_up, key_escape, 0.0f, true},
        {"space_with_bullet_time", true, ui_act_key_up, key_space, 0.0f, true},
        {"another_key", true, ui_act_key_up, key_f5, 1.0f, false},
        {"escape_without_bullet_time", false, ui_act_key_up, key_escape, 1.0f, false},
        {"a_click_during_the_fade", true, ui_act_mouse_down, 0, 0.2f, false},
        {"a_click_after_the_fade", true, ui_act_mouse_down, 0, 0.3f, true},
        {"a_click_without_bullet_time", false, ui_act_mouse_down, 0, 0.3f, false},
    };
    ASSERT_NE(start_hud(3), nullptr);
    (void)host->ci_inc_refs(double_item);
    w->bridge->camera_override = double_item;
    for (const bullet_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(game_get_context()->set_value("bullet_time", c.bullet_time ? "true" : "false"));
        stand_in.bullet_stops = 0;
        hud->fade_panel(true);
        hud->bullet_view_time -= c.after;
        ui_act_param_t param{};
        param.key.key = c.key;
        EXPECT_TRUE(screen_act(window, ghud_main_view, c.code, &param));
        EXPECT_EQ(stand_in.bullet_stops, c.ends ? 1 : 0);
        EXPECT_FALSE(hud->menu_open);   // Escape is not the menu's while the bullet flies
        hud->fade_panel(false);
    }
}

}  // namespace
