// What a new player tries in his first minutes, played on the shipped data through the host's
// input alone: typing his name letter by letter, with Shift and Backspace, stepping through the
// hunter models, and a click in the archery range and in the rifle games as they open.
#include <string>
#include <vector>

#include "rules/rules.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/ui_draw.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

class played_by_hand_t : public mode_player_t {
protected:
    // Types the text's letters (a to z), each key down for one frame and up the next, as fast
    // fingers do.
    void type_letters(const std::string& text)
    {
        // Trigger codes of the letters a to z (docs/formats/input.md).
        static constexpr i32 letter_codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        for (const char c : text) {
            ASSERT_TRUE(c >= 'a' && c <= 'z') << c;
            tap(letter_codes[c - 'a']);
        }
    }
    level_ctrl_t* level() const { return slot<level_ctrl_t>(slot_level_ctrl); }
    // The rounds the HUD's weapon line shows in the last frame drawn: its ammunition glyphs
    // ("I" for a rifle's round) drawn whole.
    static u32 hud_rounds()
    {
        u32 rounds = 0;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            if (item->view_id == ghud_ammo_view && item->quad.glyph == 'I' && !(item->quad.flags & pml_cut_edges)) ++rounds;
        }
        return rounds;
    }
    // OK on the new hunter screen, and back on the hunter screen the profile's current hunter;
    // null when the screens or the hunter did not come.
    const def_obj_t* confirm_new_hunter()
    {
        if (!click("menu", "new_hunter", mnewhunter_ok_view) || !wait_window("menu", "hunter", 60)) return nullptr;
        run_frames(5);
        pprofile_t* profile = game_get_profile();
        return profile ? profile->get_hunter() : nullptr;
    }
};

// Twelve letters typed on the new hunter screen name the hunter with all twelve, and OK makes
// him the current hunter by that name.
TEST_F(played_by_hand_t, a_name_typed_on_the_new_hunter_screen_keeps_every_letter)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_hunter_button));
    ASSERT_TRUE(click("menu", "hunter", mhunter_new_view));
    ASSERT_TRUE(wait_window("menu", "new_hunter", 60));
    run_frames(45);   // the dialog comes in
    const std::string name = "tarnwoldhunt";
    type_letters(name);
    ui_window_t* dialog = shown("menu", "new_hunter");
    ASSERT_NE(dialog, nullptr);
    auto* line = dynamic_cast<ui_inputline_t*>(dialog->root->find_component(mnewhunter_name_view, false));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line->get_text()), name);
    const def_obj_t* hunter = confirm_new_hunter();
    ASSERT_NE(hunter, nullptr);
    EXPECT_STREQ(hunter->get_dvalue("name", ""), name.c_str());
}

// A name with capitals, a space, a digit and an underscore, typed with Shift and mended with
// Backspace at the line's end, reads on the new hunter screen as typed; "Next hunter" and
// "Previous hunter" step the preview through the models, round both ends, and OK makes the
// hunter of the name and the model shown.
TEST_F(played_by_hand_t, a_typed_name_keeps_its_capitals_and_signs_and_the_models_step_round)
{
    // Trigger codes (docs/formats/input.md).
    constexpr i32 shift = 42, backspace = 14, minus = 12, digit_2 = 3, space = 57;
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_hunter_button));
    ASSERT_TRUE(click("menu", "hunter", mhunter_new_view));
    ASSERT_TRUE(wait_window("menu", "new_hunter", 60));
    run_frames(45);   // the dialog comes in
    const auto shifted = [this](i32 code) {
        ASSERT_TRUE(host_input_press(shift, 1.0f));
        run_frames(1);
        tap(code);
        ASSERT_TRUE(host_input_press(shift, 0.0f));
        run_frames(1);
    };
    shifted(30);   // A
    type_letters("nna");
    tap(space);
    shifted(48);   // B
    type_letters("ergx");
    tap(backspace);
    tap(digit_2);
    shifted(minus);
    type_letters("o");
    ui_window_t* dialog = shown("menu", "new_hunter");
    ASSERT_NE(dialog, nullptr);
    auto* line = dynamic_cast<ui_inputline_t*>(dialog->root->find_component(mnewhunter_name_view, false));
    auto* preview = dynamic_cast<ui_hunter_t*>(dialog->root->find_component(mnewhunter_preview_view, false));
    ASSERT_NE(line, nullptr);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(std::string(line->get_text()), "Anna Berg2_o");

    // "/defs/player.def" has two models: the preview shows the first, then steps round.
    EXPECT_EQ(preview->model_index, 0);
    const struct { u32 button; i32 model; } steps[] = {
        {mnewhunter_next_view, 1}, {mnewhunter_next_view, 0}, {mnewhunter_previous_view, 1}};
    for (const auto& step : steps) {
        ASSERT_TRUE(click("menu", "new_hunter", step.button));
        run_frames(2);
        EXPECT_EQ(preview->model_index, step.model);
    }
    const def_obj_t* hunter = confirm_new_hunter();
    ASSERT_NE(hunter, nullptr);
    EXPECT_STREQ(hunter->get_dvalue("name", ""), "Anna Berg2_o");
    EXPECT_EQ(hunter->get_int("model", -1), 1);
}

// In a hunt with the rifle's scope up, Escape opens the HUD's menu and its "Leave the hunt"
// brings the score window: the scope's cross hairs go while the menu is open (they lie above the
// HUD) and come back when the player returns to the hunt.
TEST_F(played_by_hand_t, the_hunt_is_left_from_the_menu_with_the_scope_up)
{
    constexpr i32 mouse_middle = 264;   // MOUSE3: the sights
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_missions_button));
    ASSERT_TRUE(wait_window("menu", "user_missions", 60));
    if (wait_window("modal", "editor_warning", 10)) ASSERT_TRUE(click("modal", "editor_warning", userwarn_close_view));
    ASSERT_TRUE(click("menu", "user_missions", missions_start_view));
    ASSERT_TRUE(wait_play(600));
    ASSERT_TRUE(raise_weapon());
    tap(mouse_middle);
    ASSERT_TRUE(wait_window("weapon", "scope", 120)) << hunt_driver_t::shown_windows();
    run_frames(10);
    // The cross hairs meet at the middle of the screen, where the shot goes.
    const auto cross_hairs_on_screen = [] {
        const ui_window_t* scope = shown("weapon", "scope");
        const auto* root = scope ? dynamic_cast<const ui_group_t*>(scope->root) : nullptr;
        for (u32 i = 0; root && i < root->child_count; ++i)
            if (root->children[i]->is_visible() && root->children[i]->area.contains(ui_ref_width / 2, ui_ref_height / 2))
                return true;
        return false;
    };
    EXPECT_TRUE(cross_hairs_on_screen());

    // The menu, and back to the hunt: the cross hairs go and come back.
    tap(key_escape);
    ASSERT_TRUE(wait_window("game", "hud", 10));
    run_frames(5);
    EXPECT_FALSE(cross_hairs_on_screen()) << "the menu is open under the scope";
    ASSERT_TRUE(click("game", "hud", ghud_resume_button));
    run_frames(5);
    EXPECT_TRUE(cross_hairs_on_screen()) << "back in the hunt";

    // The menu again, and "Leave the hunt".
    tap(key_escape);
    run_frames(5);
    ASSERT_TRUE(click("game", "hud", ghud_exit_button));
    EXPECT_TRUE(wait_window("game_dlg", "score", 60)) << hunt_driver_t::shown_windows();
    EXPECT_TRUE(error_lines().empty());
}

// The archery range opens with the bow raised and an arrow nocked: the first click, with no key
// pressed before it, looses the arrow, which strikes the target and scores.
TEST_F(played_by_hand_t, the_first_click_in_the_archery_range_looses_an_arrow_that_scores)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_minigames_button));
    ASSERT_TRUE(click("menu", "minigames", 10));   // the archery range's button
    ASSERT_TRUE(click("menu", "minigames", minigames_start_view));
    ASSERT_TRUE(wait_play(600));
    auto* game = dynamic_cast<mini_game_t*>(slot<test_range_t>(slot_test_range));
    ASSERT_NE(game, nullptr);
    equipment_t* bow = hunter()->get_weapon();
    ASSERT_NE(bow, nullptr);
    for (int i = 0; i < 180 && bow->get_hand_state() != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(bow->get_hand_state(), hand_raised) << "the range opens with the bow raised";

    const auto gold = [&](vec3* at) { return archery_gold(at); };
    vec3 mark;
    for (int i = 0; i < 600 && !gold(&mark); ++i) run_frames(1);
    ASSERT_TRUE(aim_at(gold, 3.0f));
    ASSERT_NE(level(), nullptr);
    const i32 shots_before = level()->shots;
    fire();
    run_frames(120);
    EXPECT_EQ(level()->shots, shots_before + 1) << "the click loosed no arrow";
    EXPECT_GT(level()->hits, 0.0f);
    EXPECT_NE(level()->score, 0);
}

// The rifle games open with the .303's magazine full, shown on the HUD: the first click, with no
// key pressed before it, fires a round instead of reloading.
struct rifle_game_case_t { const char* name; u32 button; };
class played_by_hand_rifle_t : public played_by_hand_t, public testing::WithParamInterface<rifle_game_case_t> {};

TEST_P(played_by_hand_rifle_t, the_first_click_in_a_rifle_game_fires_a_round_of_a_full_magazine)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_minigames_button));
    ASSERT_TRUE(click("menu", "minigames", GetParam().button));
    ASSERT_TRUE(click("menu", "minigames", minigames_start_view));
    ASSERT_TRUE(wait_play(600));
    equipment_t* rifle = hunter()->get_weapon();
    ASSERT_NE(rifle, nullptr);
    for (int i = 0; i < 180 && rifle->get_hand_state() != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(rifle->get_hand_state(), hand_raised) << "the game opens with the rifle raised";
    EXPECT_EQ(hud_rounds(), 5u) << "the HUD shows the .303's magazine of 5";
    ASSERT_NE(level(), nullptr);
    const i32 shots_before = level()->shots;
    fire();
    run_frames(120);
    EXPECT_EQ(level()->shots, shots_before + 1) << "the click fired no round";
    EXPECT_EQ(hud_rounds(), 4u);
}
INSTANTIATE_TEST_SUITE_P(shipped, played_by_hand_rifle_t,
                         testing::Values(rifle_game_case_t{"squirrelbash", 20}, rifle_game_case_t{"eagleflak", 31}),
                         [](const testing::TestParamInfo<rifle_game_case_t>& info) { return std::string(info.param.name); });

}  // namespace
