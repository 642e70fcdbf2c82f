// What a new player tries in his first minutes, played on the shipped data through the host's
// input alone: typing his name letter by letter, with Shift and Backspace, stepping through the
// hunter models, and a click in the archery range and in the rifle games as they open.
#include <algorithm>
#include <cstring>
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
        for (const char c : text) {
            ASSERT_TRUE(c >= 'a' && c <= 'z') << c;
            tap(letter_code(c));
        }
    }
    // Types one key with Shift held, as a capital or the sign above the key.
    void shifted(i32 code)
    {
        constexpr i32 shift = 42;
        ASSERT_TRUE(host_input_press(shift, 1.0f));
        run_frames(1);
        tap(code);
        ASSERT_TRUE(host_input_press(shift, 0.0f));
        run_frames(1);
    }
    // Types letters, small and capital, and underscores, the capitals and underscores with Shift.
    void type_name(const std::string& text)
    {
        constexpr i32 minus = 12;
        for (const char c : text) {
            if (c == '_') shifted(minus);
            else if (c >= 'A' && c <= 'Z') shifted(letter_code(static_cast<char>(c - 'A' + 'a')));
            else type_letters(std::string(1, c));
        }
    }
    // Trigger codes of the letters a to z (docs/formats/input.md).
    static i32 letter_code(char c)
    {
        static constexpr i32 letter_codes[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return letter_codes[c - 'a'];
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
    // Boots to the main menu and opens the new hunter screen from the hunter screen's New, as a
    // player does; false when a screen does not come.
    bool open_new_hunter()
    {
        if (!boot_to_main_menu() || !click("menu", "main", mmain_hunter_button) || !click("menu", "hunter", mhunter_new_view) ||
            !wait_window("menu", "new_hunter", 60))
            return false;
        run_frames(45);   // the dialog comes in
        return true;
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
    // The glyphs a view of the window drew in the last frame, in order, blanks and hidden ones
    // left out; each is checked to lie on one line, inside the view and off the rectangle it
    // must keep clear of.
    static std::string one_line_glyphs(const ui_window_t* window, u32 view_id, const ui_rect_t& clear_of)
    {
        const ui_view_t* view = window->find_view(view_id);
        EXPECT_NE(view, nullptr);
        if (!view) return "";
        const ui_rect_t& r = view->rect;
        std::string text;
        i32 line = -1;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            if (item->view_id != view_id || item->window_layer != window->layer || item->quad.hidden ||
                item->quad.glyph <= ' ')
                continue;
            const ui_rect_t& g = item->quad.box;
            text += static_cast<char>(item->quad.glyph);
            if (line < 0) line = item->quad.line;
            EXPECT_EQ(item->quad.line, line) << "view " << view_id << " runs onto a second line: " << text;
            EXPECT_TRUE(g.left >= r.left - 1 && g.right <= r.right + 1 && g.bottom >= r.bottom - 1 && g.top <= r.top + 1)
                << "a glyph of view " << view_id << " passes it at (" << g.left << ", " << g.top << ")";
            EXPECT_FALSE(g.right > clear_of.left && g.left < clear_of.right && g.top > clear_of.bottom &&
                         g.bottom < clear_of.top)
                << "view " << view_id << " runs over its neighbour at (" << g.left << ", " << g.top << ")";
        }
        return text;
    }
};

// The keys and words a new player meets on the new hunter screen, the main menu and the bullet
// camera, a suite of their own beside the first minutes' (each suite is one CTest entry).
class played_by_hand_keys_t : public played_by_hand_t {};

// Twelve letters typed on the new hunter screen name the hunter with all twelve, and OK makes
// him the current hunter by that name.
TEST_F(played_by_hand_t, a_name_typed_on_the_new_hunter_screen_keeps_every_letter)
{
    ASSERT_TRUE(open_new_hunter());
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
    constexpr i32 backspace = 14, minus = 12, digit_2 = 3, space = 57;
    ASSERT_TRUE(open_new_hunter());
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

// Escape on the new hunter screen, while the name line has the keys and a name is typed, presses
// Cancel: the hunter screen comes back and no hunter is made.
TEST_F(played_by_hand_keys_t, escape_on_the_new_hunter_screen_cancels_it)
{
    ASSERT_TRUE(open_new_hunter());
    pprofile_t* profile = game_get_profile();
    ASSERT_NE(profile, nullptr);
    const def_obj_t* before = profile->get_hunter();
    const std::string name_before = before ? before->get_dvalue("name", "") : "";
    type_letters("escaped");
    tap(key_escape);
    EXPECT_TRUE(wait_window("menu", "hunter", 60)) << hunt_driver_t::shown_windows();
    run_frames(5);
    EXPECT_EQ(shown("menu", "new_hunter"), nullptr);
    const def_obj_t* after = profile->get_hunter();
    EXPECT_EQ(after ? after->get_dvalue("name", "") : "", name_before) << "Escape made the hunter";
}

// The glyphs a view drew in the last frame, in order, hidden ones left out.
std::string drawn_glyphs(u32 view_id, i32 window_layer)
{
    std::string text;
    for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
        const ui_draw_item_t* item = host_gfx_ui_item(i);
        if (item->view_id == view_id && item->window_layer == window_layer && !item->quad.hidden && item->quad.glyph > 0)
            text += static_cast<char>(item->quad.glyph);
    }
    return text;
}

// "Maximilian_Alexander_Hohenberg_von_Tarnwold_Jr" typed on the new hunter screen, capitals and
// underscores with Shift: the line takes letters while they fit and none after the first that
// does not, so the hunter is saved (the profile file read back) by the name the line showed, the
// typed name's beginning; on the hunter screen that name heads the statistics on one line of its
// view, cut with "..." where it is too long for it, clear of the "Hunts" row below it.
TEST_F(played_by_hand_keys_t, a_name_longer_than_its_line_is_saved_as_shown_and_heads_the_hunter_screen_within_its_view)
{
    const std::string typed = "Maximilian_Alexander_Hohenberg_von_Tarnwold_Jr";
    ASSERT_TRUE(open_new_hunter());
    type_name(typed);
    run_frames(2);
    ui_window_t* dialog = shown("menu", "new_hunter");
    ASSERT_NE(dialog, nullptr);
    // The line's glyphs, the cursor's "_" after them while it blinks on.
    std::string line_shows = drawn_glyphs(mnewhunter_name_view, dialog->layer);
    ASSERT_GT(line_shows.size(), 20u) << line_shows;
    ASSERT_LT(line_shows.size(), typed.size()) << "the whole name fits the line: no test of a long one";
    const def_obj_t* hunter = confirm_new_hunter();
    ASSERT_NE(hunter, nullptr);
    pprofile_t saved;
    ASSERT_TRUE(saved.set_file_name(game_get_profile()->file_name, false));
    ASSERT_TRUE(saved.load()) << game_get_profile()->file_name;
    const std::string name = saved.get_hunter()->get_dvalue("name", "");
    EXPECT_TRUE(line_shows == name || line_shows == name + "_") << "shown \"" << line_shows << "\", saved \"" << name << "\"";
    EXPECT_EQ(typed.compare(0, name.size(), name), 0) << "saved \"" << name << "\" is not what was typed";

    run_frames(45);
    ui_window_t* screen = shown("menu", "hunter");
    ASSERT_NE(screen, nullptr);
    const ui_view_t* heading = screen->find_view(mhunter_name_view);
    const ui_view_t* hunts = screen->find_view(mhunter_hunts_view);
    ASSERT_TRUE(heading && hunts);
    // The "Hunts" row across the heading's width.
    const ui_rect_t hunts_row{heading->rect.left, heading->rect.right, hunts->rect.top, hunts->rect.bottom};
    std::string heading_shows = one_line_glyphs(screen, mhunter_name_view, hunts_row);
    EXPECT_GT(heading_shows.size(), 10u);
    // The heading is the name's beginning, and "..." where it is cut.
    if (heading_shows.size() > 3 && heading_shows.compare(heading_shows.size() - 3, 3, "...") == 0)
        heading_shows.resize(heading_shows.size() - 3);
    EXPECT_EQ(name.compare(0, heading_shows.size(), heading_shows), 0) << "the heading shows \"" << heading_shows << "\"";
}

// A long name, as long as the name line shows, stays on one line of its view on the main menu,
// cut with "..." at the view's end, and keeps clear of the version line below it.
TEST_F(played_by_hand_keys_t, a_long_hunter_name_keeps_to_its_line_on_the_main_menu)
{
    constexpr i32 space = 57;
    ASSERT_TRUE(open_new_hunter());
    const char* const words[] = {"anna", "berg", "of", "the", "northern", "tarnwold", "valley", "hunting", "lodge"};
    for (const char* word : words) {
        type_letters(word);
        tap(space);
    }
    const def_obj_t* hunter = confirm_new_hunter();
    ASSERT_NE(hunter, nullptr);
    const std::string name = hunter->get_dvalue("name", "");
    ASSERT_GT(name.size(), 30u) << name;
    tap(key_escape);   // the hunter screen's Back
    ASSERT_TRUE(wait_window("menu", "main", 60));
    run_frames(45);
    ui_window_t* menu = shown("menu", "main");
    ASSERT_NE(menu, nullptr);
    const ui_view_t* version = menu->find_view(mmain_version_view);
    ASSERT_NE(version, nullptr);
    const std::string text = one_line_glyphs(menu, mmain_name_view, version->rect);
    ASSERT_GT(text.size(), 5u);
    // The shown text is the name's beginning, its blanks left out, and "...".
    std::string letters;
    for (char c : name)
        if (c != ' ') letters += c;
    ASSERT_GE(text.size(), 4u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    EXPECT_EQ(letters.compare(0, text.size() - 3, text, 0, text.size() - 3), 0) << text;
}

// With the mini games' bullet time chosen, the archery range's first arrow starts the bullet
// camera, and its tip, once on a new profile, names the keys that end it: F, the fire key it does
// not name, leaves the camera on; Escape, which it names, ends it, and so would Space.
TEST_F(played_by_hand_keys_t, the_bullet_cameras_tip_names_the_keys_that_end_it)
{
    constexpr i32 key_f = 33;
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_minigames_button));
    ASSERT_TRUE(click("menu", "minigames", 10));   // the archery range
    ASSERT_TRUE(click("menu", "minigames", minigames_bullet_time_view));
    ASSERT_TRUE(click("menu", "minigames", minigames_start_view));
    ASSERT_TRUE(wait_play(600));
    equipment_t* bow = hunter()->get_weapon();
    ASSERT_NE(bow, nullptr);
    for (int i = 0; i < 180 && bow->get_hand_state() != hand_raised; ++i) run_frames(1);
    ASSERT_EQ(bow->get_hand_state(), hand_raised);
    fire();
    const auto camera_on = [this] {
        const ghudhdl_t* hud = bridge() ? ghudhdl_of(bridge()) : nullptr;
        return hud && hud->bullet_view;
    };
    for (int i = 0; i < 30 && !camera_on(); ++i) run_frames(1);
    ASSERT_TRUE(camera_on()) << "the shot started no bullet camera";
    run_frames(2);
    char tip[512] = {};
    (void)host_gfx_ui_text(ghud_message_view, tip, sizeof tip);
    const std::string shown = tip;
    ASSERT_NE(shown.find("Bullet camera"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Escape"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Space"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("fire"), std::string::npos) << shown;
    tap(key_f);
    EXPECT_TRUE(camera_on()) << "F, which the tip does not name, ended the camera";
    tap(key_escape);
    run_frames(1);
    EXPECT_FALSE(camera_on()) << "Escape, which the tip names, left the camera on";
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
    if (wait_window("modal", "editor_warning", 10)) { ASSERT_TRUE(click("modal", "editor_warning", userwarn_close_view)); }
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

// The words of the front end's screens as a new player reads them, each drawn in the frame: what
// the missions screen's first notice advises, the items' names, the challenges' tiers, the
// tournaments' species column and its scores button.
class new_player_words_t : public played_by_hand_t {};

// The first visit's notice over the missions screen tells how to hunt a mission (choose it and
// press Start) before it speaks of the editor.
TEST_F(new_player_words_t, the_missions_first_notice_tells_how_to_hunt_one)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_missions_button));
    ASSERT_TRUE(wait_window("modal", "editor_warning", 60));
    run_frames(45);
    const ui_window_t* notice = shown("modal", "editor_warning");
    ASSERT_NE(notice, nullptr);
    const ui_view_t* text = notice->find_view(11);
    ASSERT_NE(text, nullptr);
    const std::string shown_text = drawn(text).text;
    const size_t start = shown_text.find("Start");
    EXPECT_NE(start, std::string::npos) << shown_text;
    EXPECT_LT(start, shown_text.find("editor")) << shown_text;
}

// The items screen names the map, the quad bike and the range-finding binoculars as the HUD does
// when they are in hand, not by their short forms.
TEST_F(new_player_words_t, the_items_screen_names_the_items_as_the_hud_does)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_TRUE(click("menu", "main", mmain_missions_button));
    ASSERT_TRUE(wait_window("menu", "user_missions", 60));
    if (wait_window("modal", "editor_warning", 10)) { ASSERT_TRUE(click("modal", "editor_warning", userwarn_close_view)); }
    ASSERT_TRUE(click("menu", "user_missions", missions_items_view));
    ASSERT_TRUE(wait_window("menu", "eq_items", 60));
    run_frames(45);
    const ui_window_t* screen = shown("menu", "eq_items");
    ASSERT_NE(screen, nullptr);
    // The list shows a page of rows; the names are read down every page the scroll bar turns to.
    const std::vector<std::string> names = list_texts(screen, meq_list_view);
    ASSERT_FALSE(names.empty());
    for (const char* hud_name : {"Map", "Quadbike", "Range-findingbinoculars"})
        EXPECT_NE(std::find(names.begin(), names.end(), hud_name), names.end()) << hud_name;
    for (const char* short_form : {"map", "atv", "rfbinocs"})
        EXPECT_EQ(std::find(names.begin(), names.end(), short_form), names.end()) << short_form;
}

// The challenges' tiers read "Tier 1", "Tier 2" ..., not a bare number.
TEST_F(new_player_words_t, the_challenges_tiers_say_they_are_tiers)
{
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_NE(open_from_main(mmain_challenges_button, "challenges"), nullptr);
    const std::vector<std::string> tiers = row_texts(shown("menu", "challenges"), challenges_tier_list_view);
    ASSERT_GE(tiers.size(), 2u);
    for (size_t i = 0; i < tiers.size(); ++i) EXPECT_EQ(tiers[i], "Tier" + std::to_string(i + 1));
}

// The tournaments screen heads its species column, and its "Show scores" is drawn inactive while
// the tournament has no score to show (a new player's).
TEST_F(new_player_words_t, the_tournaments_species_have_a_heading_and_no_score_shows_no_scores_button)
{
    ASSERT_TRUE(boot_to_main_menu());
    const ui_window_t* screen = open_from_main(mmain_tournaments_button, "tournaments");
    ASSERT_NE(screen, nullptr);
    const ui_view_t* first_slot = screen->find_view(511);
    ASSERT_NE(first_slot, nullptr);
    // A text drawn just above the first slot, over its column.
    std::string heading;
    for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
        const ui_draw_item_t* item = host_gfx_ui_item(i);
        const ui_rect_t& g = item->quad.box;
        if (item->quad.hidden || item->quad.glyph <= ' ' || g.bottom < first_slot->rect.top - 1 ||
            g.bottom > first_slot->rect.top + 30 || g.left < first_slot->rect.left - 1 || g.right > first_slot->rect.right + 1)
            continue;
        heading += static_cast<char>(item->quad.glyph);
    }
    EXPECT_EQ(heading, "Species");
    const auto* scores = dynamic_cast<const ui_button_t*>(screen->find_view(tournaments_scores_view));
    ASSERT_NE(scores, nullptr);
    EXPECT_FALSE(scores->is_active());
    EXPECT_EQ(scores->shown_state, ui_state_inactive) << "drawn in a state other than the inactive one";
    // Drawn so: its words dimmer than those of Start beside it.
    const auto strength = [](u32 argb) { return ((argb >> 16 & 0xff) + (argb >> 8 & 0xff) + (argb & 0xff)) * (argb >> 24) / 255; };
    const drawn_view_t start = drawn(screen->find_view(tournaments_start_view));
    const drawn_view_t shown_scores = drawn(scores);
    ASSERT_FALSE(start.glyphs.empty());
    ASSERT_FALSE(shown_scores.glyphs.empty());
    EXPECT_LT(strength(shown_scores.glyphs[0]), strength(start.glyphs[0])) << "Show scores reads as pressable as Start";
}

// Each mini game's button shows a picture of its own, not a plain square, beside a description
// that names the shooting range its level is played on.
TEST_F(new_player_words_t, each_mini_game_shows_a_picture_of_its_own_and_names_its_range)
{
    ASSERT_TRUE(boot_to_main_menu());
    const ui_window_t* screen = open_from_main(mmain_minigames_button, "minigames");
    ASSERT_NE(screen, nullptr);
    const ui_view_t* icon = screen->find_view(minigames_icon_view);
    const ui_view_t* desc = screen->find_view(minigames_desc_view);
    ASSERT_TRUE(icon && desc);
    std::vector<std::string> pictures;
    for (u32 button : {10u, 20u, 30u, 31u, 32u}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(click("menu", "minigames", button));
        run_frames(3);
        std::vector<std::string> drawn_pictures;
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            const f32 x = (item->quad.box.left + item->quad.box.right) / 2, y = (item->quad.box.top + item->quad.box.bottom) / 2;
            if (item->view_id == minigames_icon_view && item->src && !item->quad.hidden && icon->rect.contains(x, y) &&
                std::strcmp(item->src, "/materials/2d/uidefault.mat") != 0)   // the view's box
                drawn_pictures.push_back(item->src);
        }
        ASSERT_EQ(drawn_pictures.size(), 1u);
        EXPECT_EQ(drawn_pictures[0].find("/materials/ui/white"), std::string::npos) << drawn_pictures[0] << " is a plain square";
        EXPECT_EQ(std::find(pictures.begin(), pictures.end(), drawn_pictures[0]), pictures.end()) << drawn_pictures[0];
        pictures.push_back(drawn_pictures[0]);
        const std::string words = drawn(desc).text;
        EXPECT_NE(words.find("shootingrange"), std::string::npos) << words;
        for (const char* elsewhere : {"valley", "stumps", "stand."}) EXPECT_EQ(words.find(elsewhere), std::string::npos) << words;
    }
}

// The help's "Hunting" page says what X does while the item panel is out, and a free hunt plays
// as it says: Z and C choose the map on the panel, X takes it in hand (the panel goes back, the
// map is held and not yet up), and X again holds it up.
TEST_F(new_player_words_t, the_helps_x_takes_the_chosen_item_in_hand_and_x_again_uses_it)
{
    constexpr i32 key_c = 46, key_x = 45;
    ASSERT_TRUE(boot_to_main_menu());
    ASSERT_NE(open_from_main(mmain_help_button, "help"), nullptr);
    ASSERT_TRUE(click("menu", "help", mhelp_first_page_view + 1));
    run_frames(5);
    char page[4096] = {};
    (void)host_gfx_ui_text(mhelp_text_view, page, sizeof page);
    const std::string help = page;
    EXPECT_NE(help.find("[X] takes the chosen one in hand, and [X] again uses it"), std::string::npos) << help;
    tap(key_escape);
    ASSERT_TRUE(wait_window("menu", "main", 60));

    ASSERT_TRUE(click("menu", "main", mmain_free_hunt_button));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    ASSERT_TRUE(click("menu", "free_hunt", freehunt_start_view));
    ASSERT_TRUE(wait_play(900));
    run_frames(30);
    // C until the panel, slid out, names the map.
    char name[256] = {};
    for (int i = 0; i < 9; ++i) {
        tap(key_c);
        run_frames(3);
        (void)host_gfx_ui_text(ghud_item_name_view, name, sizeof name);
        if (std::string(name) == "Map") break;
    }
    ASSERT_EQ(std::string(name), "Map") << "the panel never named the map";
    const auto map_up = [] { return shown("map", "game_map") != nullptr; };
    const auto held_map = [] {
        for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
            const ui_draw_item_t* item = host_gfx_ui_item(i);
            if (item->view_id == ghud_item_icon_view && item->src && std::strcmp(item->src, "/materials/ui/icon/map.mat") == 0)
                return true;
        }
        return false;
    };
    tap(key_x);
    for (int i = 0; i < 90 && !held_map(); ++i) run_frames(1);
    EXPECT_TRUE(held_map()) << "the first X did not take the map in hand";
    run_frames(60);
    EXPECT_FALSE(map_up()) << "the first X already held the map up";
    tap(key_x);
    for (int i = 0; i < 120 && !map_up(); ++i) run_frames(1);
    EXPECT_TRUE(map_up()) << "X again did not hold the map up";
}

// Names pasted on the new hunter screen with Ctrl+V, one after the other, each from the
// clipboard: the hunter is saved (the profile file read back) by the name the line shows, the
// pasted text's beginning where it is too long for the line, and whole where it fits.
class played_by_hand_paste_t : public played_by_hand_t {};

TEST_F(played_by_hand_paste_t, a_pasted_name_is_saved_as_the_line_shows_it)
{
    constexpr i32 control = 29, key_v = 47;   // LCTRL, V
    struct paste_row_t {
        const char* name;
        const char* pasted;
        bool cut;   // the line shows less than the whole text
    };
    const paste_row_t rows[] = {
        {"too_long_for_the_line", "Maximilian Alexander Hohenberg von Tarnwold Jr", true},
        {"fits_the_line", "Anna Berg", false},
    };
    ASSERT_TRUE(open_new_hunter());
    for (const paste_row_t& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != rows) {
            ASSERT_TRUE(click("menu", "hunter", mhunter_new_view));
            ASSERT_TRUE(wait_window("menu", "new_hunter", 60));
            run_frames(45);
        }
        ui_clipboard_set(row.pasted);
        ASSERT_TRUE(host_input_press(control, 1.0f));
        run_frames(1);
        tap(key_v);
        ASSERT_TRUE(host_input_press(control, 0.0f));
        run_frames(2);
        ui_window_t* dialog = shown("menu", "new_hunter");
        ASSERT_NE(dialog, nullptr);
        // The line's glyphs, the cursor's "_" among them while it blinks on.
        std::string line_shows = drawn_glyphs(mnewhunter_name_view, dialog->layer);
        line_shows.erase(std::remove(line_shows.begin(), line_shows.end(), '_'), line_shows.end());
        ASSERT_GT(line_shows.size(), 5u) << line_shows;
        EXPECT_EQ(line_shows.size() < std::strlen(row.pasted), row.cut) << "shown \"" << line_shows << "\"";
        const def_obj_t* hunter = confirm_new_hunter();
        ASSERT_NE(hunter, nullptr) << "OK made no hunter";
        pprofile_t saved;
        ASSERT_TRUE(saved.set_file_name(game_get_profile()->file_name, false));
        ASSERT_TRUE(saved.load()) << game_get_profile()->file_name;
        const std::string name = saved.get_hunter()->get_dvalue("name", "");
        EXPECT_EQ(name, line_shows) << "saved other than shown";
        EXPECT_EQ(std::string(row.pasted).compare(0, name.size(), name), 0) << "saved \"" << name << "\" was not pasted";
        run_frames(45);
    }
}

}  // namespace
