// The goals dialog in the booted editor, on its shipped layout: each change written into "goals"
// at once and nothing after hiding, the slot lists with a species the game lacks dropped, the
// rival bonuses, the time bonus's question (cancel, a limit beyond 59:59) and the warning
// distance's (0 removes it, beyond 4000, negative, a translation that is no format for a number).
#include "editor/egoalhdl.h"

#include <string>
#include <vector>

#include "tests/editor/eprop_screen.h"

namespace {

constexpr u32 egoal_button = 420;                      // the main window's button of the dialog
constexpr u32 egoal_slot_lists[3] = {11, 21, 31};      // the lists inside the slot drop-downs

using rows_t = std::vector<std::string>;

std::string egoal_mission(const std::string& goals)
{
    return "general { area = \"valley\" time = 7 wind_dir = (0.0, 0.0, -1.0) author = \"x\" }\n"
           "goals { " + goals + " }\n";
}

class egoalhdl_screen_t : public eprop_screen_t {
protected:
    ui_window_t* open_dialog() { return open_section(egoal_button, "goal"); }
    // Presses a bonus button as the player does.
    static bool press(ui_window_t* dialog, i32 row) { return screen_activate(dialog, egoal_bonus_view + static_cast<u32>(row)); }
    // Answers the open input box with the text: OK (button 1) or Cancel (2), then runs the frame
    // in which the dialog collects the answer.
    void answer(const char* text, u32 button)
    {
        const ui_window_t* box = ui_window_of(ui_wget("modal", "inputbox"));
        ASSERT_NE(box, nullptr);
        auto* line = dynamic_cast<ui_inputline_t*>(box->root->find_component(11, false));
        ASSERT_NE(line, nullptr);
        line->set_text(text, false);
        ASSERT_TRUE(screen_answer_box("inputbox", button));
        run_frames(1);
    }
    static bool light_on(ui_window_t* dialog, i32 row)
    {
        return screen_value(dialog, egoal_bonus_view + static_cast<u32>(row)).find("light_on.mat") != std::string::npos;
    }
};

const eprop_change_t egoal_changes[] = {
    {"slot0_species", egoal_slot_lists[0], ui_act_item_selected, 0, "hare", "slot0", "hare"},
    {"slot1_any", egoal_slot_lists[1], ui_act_item_selected, 0, "*", "slot1", "*"},
    {"slot2_not_used", egoal_slot_lists[2], ui_act_item_selected, 0, "", "slot2", ""},
    {"sniper", egoal_bonus_view + goal_row_sniper, ui_act_activate, 1, nullptr, "bonus_sniper", "true"},
    {"sharpshooter", egoal_bonus_view + goal_row_sharpshooter, ui_act_activate, 1, nullptr, "bonus_sharpshooter", "true"},
    {"vitalspine", egoal_bonus_view + goal_row_vitalspine, ui_act_activate, 1, nullptr, "bonus_vitalspine", "true"},
    {"vitalspine_off", egoal_bonus_view + goal_row_vitalspine, ui_act_activate, 1, nullptr, "bonus_vitalspine", "false"},
};

TEST_F(egoalhdl_screen_t, each_change_is_written_at_once_and_nothing_after_hiding)
{
    open(egoal_mission("slot0 = \"deer\""));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    check_changes(dialog, section("goals"), egoal_changes);
}

// The lists offer "not used", "any species" and the game's species; a slot naming a species the
// game no longer has becomes "not used" as the dialog opens.
TEST_F(egoalhdl_screen_t, slots_show_the_game_s_species_and_drop_one_it_lacks)
{
    open(egoal_mission("slot0 = \"elk\" slot1 = \"hare\" slot2 = \"*\" bonus_stealth = true warn_distance = 250"));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    const def_obj_t* goals = section("goals");
    const char* stored[3] = {"", "hare", "*"};
    const i32 selected[3] = {0, 3, 1};
    for (u32 k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(screen_rows(dialog, egoal_slot_views[k]), (rows_t{"", "*", "deer", "hare"}));
        EXPECT_EQ(screen_selected_row(dialog, egoal_slot_lists[k]), selected[k]);
        EXPECT_EQ(eprop_key(goals, k == 0 ? "slot0" : (k == 1 ? "slot1" : "slot2")), stored[k]);
    }
    EXPECT_TRUE(light_on(dialog, goal_row_stealth));
    EXPECT_FALSE(light_on(dialog, goal_row_sniper));
    EXPECT_EQ(view_of(dialog, egoal_bonus_view + goal_row_stealth)->tooltip, std::string("@@bn_stealth@@"));
    // The look "bonus" draws the icon as a picture, the light beside it, from the next frame.
    run_frames(1);
    const std::string drawn = screen_value(dialog, egoal_bonus_view + goal_row_stealth, "n_pml");
    EXPECT_NE(drawn.find("<img src=/materials/ui/icon/b_stealth.mat width=40 height=40>"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("<img src=/materials/ui/light_on.mat>"), std::string::npos) << drawn;
    EXPECT_EQ(screen_value(dialog, egoal_warning_view), "Warn at 250 yd");
}

// Switching a bonus on switches its rival off: sniper and stealth, and of the vital bonuses the
// first other one on in the order hit, head, heart, spine, lungs.
TEST_F(egoalhdl_screen_t, a_bonus_switched_on_switches_its_rival_off)
{
    open(egoal_mission("bonus_sniper = true bonus_vitalhead = true bonus_vitallungs = true"));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    const def_obj_t* goals = section("goals");

    EXPECT_TRUE(press(dialog, goal_row_stealth));
    EXPECT_EQ(eprop_key(goals, "bonus_stealth"), "true");
    EXPECT_EQ(eprop_key(goals, "bonus_sniper"), "false");
    EXPECT_FALSE(light_on(dialog, goal_row_sniper));

    EXPECT_TRUE(press(dialog, goal_row_vitalheart));
    EXPECT_EQ(eprop_key(goals, "bonus_vitalheart"), "true");
    EXPECT_EQ(eprop_key(goals, "bonus_vitalhead"), "false");
    EXPECT_EQ(eprop_key(goals, "bonus_vitallungs"), "true");   // only the first one on goes

    EXPECT_TRUE(press(dialog, goal_row_sharpshooter));        // no rival
    EXPECT_EQ(eprop_key(goals, "bonus_sharpshooter"), "true");
    EXPECT_EQ(eprop_key(goals, "bonus_stealth"), "true");
    EXPECT_EQ(eprop_key(goals, "bonus_vitalheart"), "true");
}

TEST_F(egoalhdl_screen_t, the_time_bonus_asks_for_its_limit_at_once)
{
    open(egoal_mission("bonus_timelimit_param = 900"));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    const def_obj_t* goals = section("goals");
    EXPECT_NE(screen_value(dialog, egoal_bonus_view + goal_row_timelimit).find("15:00"), std::string::npos);

    // Cancelled, the bonus goes off again.
    EXPECT_TRUE(press(dialog, goal_row_timelimit));
    EXPECT_EQ(eprop_key(goals, "bonus_timelimit"), "true");
    EXPECT_TRUE(screen_box_open("inputbox"));
    answer("120", 2);
    EXPECT_FALSE(screen_box_open("inputbox"));
    EXPECT_EQ(eprop_key(goals, "bonus_timelimit"), "false");
    EXPECT_EQ(eprop_key(goals, "bonus_timelimit_param"), "900");
    EXPECT_FALSE(light_on(dialog, goal_row_timelimit));

    // A limit beyond 59:59 is cut there.
    EXPECT_TRUE(press(dialog, goal_row_timelimit));
    answer("5000", 1);
    EXPECT_EQ(eprop_key(goals, "bonus_timelimit"), "true");
    EXPECT_EQ(eprop_key(goals, "bonus_timelimit_param"), "3599");
    EXPECT_TRUE(light_on(dialog, goal_row_timelimit));
    EXPECT_NE(screen_value(dialog, egoal_bonus_view + goal_row_timelimit).find("59:59"), std::string::npos);

    // Switched off, nothing is asked.
    EXPECT_TRUE(press(dialog, goal_row_timelimit));
    EXPECT_FALSE(screen_box_open("inputbox"));
    EXPECT_EQ(eprop_key(goals, "bonus_timelimit"), "false");
}

TEST_F(egoalhdl_screen_t, the_warning_distance_is_asked_and_kept_within_its_bounds)
{
    open(egoal_mission("warn_distance = 300"));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    const def_obj_t* goals = section("goals");
    struct row_t {
        const char* typed;
        u32 button;          // 1 OK, 2 Cancel
        const char* stored;
        const char* shown;
    };
    const row_t rows[] = {{"9000", 1, "4000", "Warn at 4000 yd"},
                          {"0", 1, "<none>", "@@e_go_warndist_off@@"},
                          {"150", 2, "<none>", "@@e_go_warndist_off@@"},
                          {"-20", 1, "-20", "@@e_go_warndist_off@@"},
                          {"99999999999", 1, "4000", "Warn at 4000 yd"},
                          {"75", 1, "75", "Warn at 75 yd"}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.typed);
        EXPECT_TRUE(screen_activate(dialog, egoal_warning_view));
        EXPECT_TRUE(screen_box_open("inputbox"));
        answer(r.typed, r.button);
        EXPECT_EQ(eprop_key(goals, "warn_distance"), r.stored);
        EXPECT_EQ(screen_value(dialog, egoal_warning_view), r.shown);
    }
}

// The warning button's text is a translation: one whose conversions do not fit the one number
// it is given is shown as it stands, never handed to printf.
TEST_F(egoalhdl_screen_t, a_warning_translation_that_is_no_number_format_shows_as_it_stands)
{
    write_file("/scripts/local.def", screen_local_def({{"e_go_warndist", "Warn %s at %d %s"}}));
    open(egoal_mission("warn_distance = 300"));
    ui_window_t* dialog = open_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(screen_value(dialog, egoal_warning_view), "Warn %s at %d %s");
}

}  // namespace
