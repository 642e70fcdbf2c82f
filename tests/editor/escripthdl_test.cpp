// The animal script editor in a booted client, on its shipped layout, bound to animals of a small
// mission: own, inherited and unset rows, own data made at once and removed only on Yes, the
// "set" boxes of factor, need and exit rows, the time fields and the navigation drop-down, the
// action list sorted by translated label with "harass" storing "sex", the parameter lists by
// action, mate chains that loop, and the hand-back to the animal dialog.
#include "editor/escripthdl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/eanimalhdl.h"
#include "editor/efactfadehdl.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

using rows_t = std::vector<std::string>;

std::string escript_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// English labels of the offered actions, so that the list's order is the translated one.
const std::pair<const char*, const char*> escript_texts[] = {
    {"aa_move", "Move"},
    {"aa_feed", "Feed"},
    {"aa_drink", "Drink"},
    {"aa_appetite", "Appetite"},
    {"aa_scrape", "Scrape"},
    {"aa_rest", "Rest"},
    {"aa_searchmate", "Search mate"},
    {"aa_fleehunter", "Flee from hunter"},
    {"aa_flee", "Flee"},
    {"aa_attackhunter", "Attack hunter"},
    {"aa_pursueanimal", "Pursue animal"},
    {"aa_sex", "Harass"},
    {"aa_seriousinjury", "Serious injury"},
    {"aa_playbehavior", "Play behavior"},
    {"aa_restartscript", "Restart script"},
    {"aa_foodappetite", "Food appetite"},
    {"aa_sexualappetite", "Sexual appetite"},
};

std::string escript_local_def()
{
    std::string text = "translate {\n";
    for (const auto& [key, value] : escript_texts) text += std::string("    ") + key + " = \"" + value + "\"\n";
    return text + "}\n";
}

// The mission the editor works on: a01 mated to a00, which has command 2 and both exit objects;
// b02 mated to a01, which has no script; the script points in file order.
constexpr const char* escript_mission =
    "animals {\n"
    "  a00 { name = \"Old stag\" script {\n"
    "      cmd02 { action = \"flee\" param = \"a01\" factors { } conditions { } }\n"
    "      exit_conditions { time = 30 } exit_factors { status_stress = 0.2 } } }\n"
    "  a01 { name = \"\" mate = \"A00\" fact_enemy = 1.2 script {\n"
    "      exit_conditions { hit = 1 } } }\n"
    "  b02 { mate = \"a01\" }\n"
    "  lone03 { script { } }\n"
    "}\n"
    "script_points {\n"
    "  sp00 { name = \"Meadow\" }\n"
    "  sp01 { name = \"\" }\n"
    "}\n";

class escripthdl_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* path : {"/ui/escript.esc", "/ui/msgbox.esc"}) write_file(path, escript_shipped(path));
        write_file("/ui/eanimal.esc", "entity \"ui.handler.edit.animal_prop\" { }\n");
        write_file("/scripts/local.def", escript_local_def());
        boot();
        run_frames(2);
        bridge = game_get_bridge();
        ASSERT_NE(bridge, nullptr);
        ASSERT_TRUE(mission.read_from(escript_mission, -1, "mission.def"));
    }

    // The editor bound to the animal record, shown as the animal dialog shows it.
    void open(const char* animal)
    {
        record = mission.find((std::string("animals.") + animal).c_str());
        ASSERT_NE(record, nullptr);
        item = bridge->find_window("edit_dlg", "animal_script");
        if (!item) item = bridge->insert_window("edit_dlg", "animal_script", 1, "/ui/escript.esc", 0);
        window = ui_window_of(item);
        ASSERT_NE(window, nullptr);
        hdl = dynamic_cast<escripthdl_t*>(window->get_handler());
        ASSERT_NE(hdl, nullptr);
        (void)ui_whide(item);
        hdl->bind(record, nullptr);
        ASSERT_TRUE(ui_wshow(item, 0));
    }
    ui_button_t* button(u32 id) const { return dynamic_cast<ui_button_t*>(window->find_view(id)); }
    // A press of the button as the player's click.
    void press(u32 id) const
    {
        ui_button_t* b = button(id);
        ASSERT_NE(b, nullptr) << id;
        b->press();
    }
    bool checked(u32 id) const { return button(id) && button(id)->checked; }
    std::string caption(u32 id) const { return screen_value(window, id); }
    ui_list_t* list(u32 dropdown_id) const
    {
        auto* d = dynamic_cast<ui_dropdown_t*>(window->find_view(dropdown_id));
        return d ? d->get_list() : nullptr;
    }
    // The player's choice of the item with the key in a drop-down.
    void choose(u32 dropdown_id, const char* key) const
    {
        ui_list_t* l = list(dropdown_id);
        ASSERT_NE(l, nullptr);
        ui_list_key_t k{key, false, ui_item_text};
        const i32 at = l->find_item(&k, 0);
        ASSERT_GE(at, 0) << key;
        ASSERT_TRUE(l->select_item(at, true));
    }
    std::string selected(u32 dropdown_id) const
    {
        const ui_list_t* l = list(dropdown_id);
        const i32 at = l ? l->selection : -1;
        return at >= 0 ? screen_rows(window, dropdown_id)[static_cast<size_t>(at)] : "<none>";
    }
    const def_obj_t* command(const char* animal, i32 index) const
    {
        return mission.find((std::string("animals.") + animal + ".script.cmd").c_str(), index);
    }

    game_bridge_t* bridge = nullptr;
    def_pool_t mission;
    def_obj_t* record = nullptr;
    c_item_t* item = nullptr;
    ui_window_t* window = nullptr;
    escripthdl_t* hdl = nullptr;
};

// ---- Rows ---------------------------------------------------------------------------------------

TEST_F(escripthdl_screen_t, an_animal_without_mate_or_script_shows_every_row_unset)
{
    open("lone03");
    for (u32 r = 0; r < 19; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(caption(escripthdl_t::row_view + r), "--");
        EXPECT_EQ(caption(escripthdl_t::own_view + r), "@@em_unset@@");
        EXPECT_FALSE(checked(escripthdl_t::own_view + r));
    }
    EXPECT_EQ(caption(escripthdl_t::own_view + 19), "@@em_unset@@");
    EXPECT_FALSE(checked(escripthdl_t::own_view + 19));
    // The first command is chosen, and it has nothing to show.
    EXPECT_EQ(hdl->current_row, 0);
    EXPECT_TRUE(checked(escripthdl_t::row_view));
    EXPECT_TRUE(screen_shown(window, escripthdl_t::empty_view));
    EXPECT_FALSE(screen_shown(window, escripthdl_t::panel_view));
    EXPECT_EQ(caption(escripthdl_t::title_view), "@@em_command_properties@@");
    press(escripthdl_t::row_view + 19);
    EXPECT_EQ(hdl->current_row, 19);
    EXPECT_EQ(caption(escripthdl_t::title_view), "@@em_exit_properties@@");
    EXPECT_FALSE(screen_shown(window, escripthdl_t::command_panel_view));
    EXPECT_EQ(hdl->located, nullptr);
}

// Inherited rows come from the nearest animal along the mate chain that has them; exit settings
// need both objects, and a mate without a script passes the walk on.
TEST_F(escripthdl_screen_t, rows_are_inherited_along_the_mate_chain)
{
    open("b02");
    EXPECT_EQ(caption(escripthdl_t::row_view + 2), "@@aa_flee@@");
    EXPECT_EQ(caption(escripthdl_t::own_view + 2), "@@em_inherited@@");
    EXPECT_FALSE(checked(escripthdl_t::own_view + 2));
    EXPECT_EQ(caption(escripthdl_t::row_view + 1), "--");
    hdl->locate(2);
    EXPECT_EQ(hdl->located, command("a00", 2));
    EXPECT_EQ(hdl->own, 0);
    // a01 has exit conditions without exit factors: the exit row is a00's.
    hdl->locate(19);
    EXPECT_EQ(hdl->located, mission.find("animals.a00.script"));
    EXPECT_EQ(hdl->conditions, mission.find("animals.a00.script.exit_conditions"));
    EXPECT_EQ(caption(escripthdl_t::own_view + 19), "@@em_inherited@@");

    press(escripthdl_t::row_view + 2);
    EXPECT_TRUE(screen_shown(window, escripthdl_t::inherited_view));
    EXPECT_TRUE(screen_shown(window, escripthdl_t::panel_view));
    EXPECT_EQ(selected(escripthdl_t::action_view), "flee");
    EXPECT_EQ(selected(escripthdl_t::param_view), "a01");
}

// Showing a row changes nothing: a01's inherited row 2 is a00's flee from a01, whose parameter
// the list of a01 leaves out (an animal does not flee from itself); the list shows its first
// animal, the mate's command keeps its own.
TEST_F(escripthdl_screen_t, showing_an_inherited_row_leaves_the_mates_command_as_it_is)
{
    open("a01");
    press(escripthdl_t::row_view + 2);
    EXPECT_EQ(hdl->own, 0);
    EXPECT_EQ(selected(escripthdl_t::action_view), "flee");
    EXPECT_STREQ(command("a00", 2)->get_value("action"), "flee");
    EXPECT_STREQ(command("a00", 2)->get_value("param"), "a01");
    EXPECT_EQ(command("a01", 2), nullptr);
}

// A hand-edited file can mate animals in a ring, and an index past 99 reads as its last two
// digits: the walk ends when it meets a record again.
TEST_F(escripthdl_screen_t, a_ring_of_mates_ends_the_walk)
{
    def_obj_t* animals = mission.find("animals");
    ASSERT_TRUE(animals->read_from("x100 { mate = \"y101\" } y101 { mate = \"x100\" } self04 { mate = \"SELF04\" }", -1,
                                   "ring.def"));
    for (const char* name : {"x100", "self04"}) {
        SCOPED_TRACE(name);
        open(name);
        for (const i32 r : {0, 2, 19}) {
            hdl->locate(r);
            EXPECT_EQ(hdl->located, nullptr);
        }
        EXPECT_EQ(caption(escripthdl_t::own_view + 19), "@@em_unset@@");
    }
}

// ---- Own data ---------------------------------------------------------------------------------

TEST_F(escripthdl_screen_t, checking_an_inherited_row_gives_the_animal_its_own_command_at_once)
{
    open("a01");
    press(escripthdl_t::row_view + 2);
    press(escripthdl_t::own_view + 2);
    const def_obj_t* own = command("a01", 2);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own->find("factors"), nullptr);
    EXPECT_NE(own->find("conditions"), nullptr);
    EXPECT_EQ(own->find("factors")->keys.size(), 0u);
    // The new command shows the list's first action and that action's first parameter.
    EXPECT_STREQ(own->get_value("action"), "appetite");
    EXPECT_STREQ(own->get_value("param"), "food appetite");
    EXPECT_EQ(caption(escripthdl_t::row_view + 2), "@@aa_appetite@@");
    EXPECT_EQ(caption(escripthdl_t::own_view + 2), "@@em_unset@@");
    EXPECT_TRUE(checked(escripthdl_t::own_view + 2));
    EXPECT_EQ(hdl->own, 1);
    EXPECT_FALSE(screen_shown(window, escripthdl_t::inherited_view));
    // The mate's command is as it was.
    EXPECT_STREQ(command("a00", 2)->get_value("action"), "flee");
}

// The animal reads its commands in file order and refuses a number below one it has read: a new
// command goes before the higher ones.
TEST_F(escripthdl_screen_t, own_commands_stay_in_number_order)
{
    open("lone03");
    for (const u32 r : {5u, 1u, 3u}) {
        press(escripthdl_t::row_view + r);
        press(escripthdl_t::own_view + r);
    }
    const def_obj_t* script = mission.find("animals.lone03.script");
    ASSERT_EQ(script->count(), 3);
    EXPECT_STREQ(script->get(0)->get_name(), "cmd01");
    EXPECT_STREQ(script->get(1)->get_name(), "cmd03");
    EXPECT_STREQ(script->get(2)->get_name(), "cmd05");
}

TEST_F(escripthdl_screen_t, own_data_goes_only_on_yes)
{
    open("a00");
    press(escripthdl_t::row_view + 2);
    ASSERT_TRUE(checked(escripthdl_t::own_view + 2));

    // Clearing the box asks; the box stays checked and No keeps the command.
    press(escripthdl_t::own_view + 2);
    EXPECT_TRUE(checked(escripthdl_t::own_view + 2));
    ASSERT_TRUE(screen_box_open("messagebox"));
    ASSERT_TRUE(screen_answer_box("messagebox", 2));
    run_frames(2);
    EXPECT_NE(command("a00", 2), nullptr);
    EXPECT_TRUE(checked(escripthdl_t::own_view + 2));

    // A box of another screen answered Yes is not taken for this editor's question.
    game_messagebox("other", "other", 4, 1, 0);
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(2);
    EXPECT_NE(command("a00", 2), nullptr);

    press(escripthdl_t::own_view + 2);
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(2);
    EXPECT_EQ(command("a00", 2), nullptr);
    EXPECT_FALSE(checked(escripthdl_t::own_view + 2));
    EXPECT_EQ(caption(escripthdl_t::row_view + 2), "--");
    EXPECT_TRUE(screen_shown(window, escripthdl_t::empty_view));

    // The exit row's own data is both objects.
    press(escripthdl_t::row_view + 19);
    press(escripthdl_t::own_view + 19);
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(2);
    const def_obj_t* script = mission.find("animals.a00.script");
    EXPECT_EQ(script->find("exit_conditions"), nullptr);
    EXPECT_EQ(script->find("exit_factors"), nullptr);
}

// A box of another row only chooses its row and keeps its state.
TEST_F(escripthdl_screen_t, the_box_of_another_row_only_chooses_that_row)
{
    open("a01");
    press(escripthdl_t::own_view + 2);
    EXPECT_EQ(hdl->current_row, 2);
    EXPECT_TRUE(checked(escripthdl_t::row_view + 2));
    EXPECT_FALSE(checked(escripthdl_t::own_view + 2));
    EXPECT_EQ(command("a01", 2), nullptr);
}

// ---- Factor, need and exit rows ---------------------------------------------------------------

TEST_F(escripthdl_screen_t, set_boxes_add_and_remove_their_keys)
{
    ASSERT_TRUE(mission.find("animals.lone03")->set_real("fact_enemy_perception", 0.7f));
    ASSERT_TRUE(mission.find("animals.lone03")->set_real("fact_enemy", 1.5f));
    open("lone03");
    press(escripthdl_t::own_view);
    def_obj_t* factors = mission.find("animals.lone03.script.cmd00.factors");
    def_obj_t* conditions = mission.find("animals.lone03.script.cmd00.conditions");
    ASSERT_NE(factors, nullptr);
    ASSERT_NE(conditions, nullptr);
    struct case_t {
        u32 box;
        const def_obj_t* holder;
        std::vector<std::pair<const char*, f32>> keys;   // written when checked: the animal's own, else the default
    };
    const case_t cases[] = {
        {303, factors, {{"fact_enemy_perception", 0.7f}, {"fact_enemy", 1.5f}, {"fade_enemy", 0.6f}}},
        {300, factors, {{"fact_hunter_perception", 0.5f}, {"fact_hunter", 1.6f}, {"fade_hunter", 0.0f}}},
        {321, factors, {{"fact_call_perception", 0.5f}}},
        {322, conditions, {{"val_hunger", 0.2f}}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_FALSE(checked(c.box));
        EXPECT_FALSE(screen_active(window, c.box + 300));
        press(c.box);
        for (const auto& [key, value] : c.keys) EXPECT_FLOAT_EQ(c.holder->get_real(key, -1.0f), value) << key;
        EXPECT_TRUE(checked(c.box));
        EXPECT_TRUE(screen_active(window, c.box + 300));
        press(c.box);
        for (const auto& [key, value] : c.keys) EXPECT_EQ(c.holder->get_value(key), nullptr) << key;
        EXPECT_FALSE(screen_active(window, c.box + 300));
    }
    // Clearing one group leaves the others.
    press(303);
    press(321);
    press(321);
    EXPECT_NE(factors->get_value("fade_enemy"), nullptr);
    EXPECT_EQ(factors->get_value("fact_call_perception"), nullptr);
}

TEST_F(escripthdl_screen_t, controls_write_their_rows)
{
    open("a00");
    press(escripthdl_t::row_view + 2);
    press(300);
    auto* slider = dynamic_cast<ui_slider_t*>(window->find_view(600));
    ASSERT_NE(slider, nullptr);
    (void)slider->set_value(80, true);
    EXPECT_FLOAT_EQ(command("a00", 2)->find("factors")->get_real("fact_hunter_perception"), 0.8f);
    EXPECT_EQ(caption(601), "+1.60/-0.00");

    press(escripthdl_t::row_view + 19);
    const def_obj_t* exit_conditions = mission.find("animals.a00.script.exit_conditions");
    // The stored 30 shows in the time field; digits only, "0" taken.
    EXPECT_TRUE(checked(351));
    EXPECT_EQ(std::string(dynamic_cast<ui_inputline_t*>(window->find_view(651))->get_text()), "30");
    EXPECT_FALSE(screen_propose_text(window, 651, "12a"));
    EXPECT_TRUE(screen_propose_text(window, 651, "0"));
    ui_act_param_t commit{};
    commit.text = {"0", true};
    (void)screen_act(window, 651, ui_act_text_changed, &commit);
    EXPECT_EQ(exit_conditions->get_int("time", -1), 0);

    // Navigation: set, the third item stores 3; a stored 2 shows the second item.
    press(356);
    EXPECT_EQ(exit_conditions->get_int("navigation", -1), 1);
    choose(656, "3");
    EXPECT_EQ(exit_conditions->get_int("navigation", -1), 3);
    ASSERT_TRUE(mission.find("animals.a00.script.exit_conditions")->set_int("navigation", 2));
    press(escripthdl_t::row_view);
    press(escripthdl_t::row_view + 19);
    EXPECT_EQ(list(656)->selection, 1);

    // Hit is a check box stored as an int.
    press(354);
    press(654);
    EXPECT_STREQ(exit_conditions->get_value("hit"), "1");
    press(654);
    EXPECT_STREQ(exit_conditions->get_value("hit"), "0");
}

// A command's conditions take the exit table's keys too: the first row's navigation shows when
// the editor opens.
TEST_F(escripthdl_screen_t, the_first_row_shows_its_navigation_when_the_editor_opens)
{
    def_obj_t* cmd = mission.find("animals.lone03.script")->find("cmd", 0, true);
    ASSERT_NE(cmd, nullptr);
    ASSERT_TRUE(cmd->set_value("action", "rest"));
    ASSERT_TRUE(cmd->find("conditions", -1, true)->set_int("navigation", 3));
    open("lone03");
    EXPECT_TRUE(checked(356));
    EXPECT_EQ(list(656)->selection, 2);
    EXPECT_EQ(cmd->find("conditions")->get_int("navigation"), 3);
}

// The factor/fade button opens the pop-up on the command's own factors at the stimulus's group;
// what the pop-up writes shows on the button once it is closed.
TEST_F(escripthdl_screen_t, the_pair_button_opens_the_fact_and_fade_pop_up_on_the_command)
{
    write_file("/ui/efactfade.esc", escript_shipped("/ui/efactfade.esc"));
    open("a00");
    press(escripthdl_t::row_view + 2);
    press(303);
    ASSERT_TRUE(screen_active(window, 604));
    press(604);
    ASSERT_NE(hdl->factor_popup, nullptr);
    auto* popup = efactfadehdl_t::of(hdl->factor_popup);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(ui_window_of(hdl->factor_popup)->visible);
    EXPECT_EQ(popup->bound, command("a00", 2)->find("factors"));
    EXPECT_EQ(popup->row, 3u);

    ASSERT_TRUE(popup->bound->set_real("fact_enemy", 0.5f));
    ASSERT_TRUE(ui_whide(hdl->factor_popup));
    run_frames(1);
    EXPECT_EQ(hdl->factor_popup, nullptr);
    EXPECT_EQ(caption(604), "+0.50/-0.60");
}

// ---- Actions and parameters -------------------------------------------------------------------

TEST_F(escripthdl_screen_t, actions_are_listed_by_translated_label_and_harass_stores_sex)
{
    open("a00");
    EXPECT_EQ(screen_rows(window, escripthdl_t::action_view),
              (rows_t{"appetite", "attack hunter", "drink", "feed", "flee", "flee from hunter", "sex", "move",
                      "play behavior", "pursue animal", "rest", "restart script", "scrape", "search mate",
                      "serious injury"}));
    press(escripthdl_t::row_view + 2);
    choose(escripthdl_t::action_view, "sex");
    EXPECT_STREQ(command("a00", 2)->get_value("action"), "sex");
    EXPECT_EQ(caption(escripthdl_t::row_view + 2), "@@aa_sex@@");

    // Stored actions the list does not offer show their own label, or "undefined".
    def_obj_t* cmd = mission.find("animals.a00.script.cmd", 2);
    for (const auto& [stored, label] : {std::pair{"WANDER", "@@aa_wander@@"}, std::pair{"dance", "@@aa_undefined@@"},
                                        std::pair{"", "@@aa_undefined@@"}}) {
        ASSERT_TRUE(cmd->set_value("action", stored));
        hdl->refresh_rows();
        EXPECT_EQ(caption(escripthdl_t::row_view + 2), label) << stored;
    }
}

TEST_F(escripthdl_screen_t, parameters_follow_the_action)
{
    open("a01");
    press(escripthdl_t::row_view + 2);
    press(escripthdl_t::own_view + 2);
    struct case_t {
        const char* action;
        rows_t params;
    };
    const case_t cases[] = {
        {"move", {"sp00", "sp01"}},
        {"scrape", {"sp00", "sp01"}},
        {"sex", {"a00", "b02", "lone03"}},   // every other animal, a01 itself left out
        {"appetite", {"food appetite", "sexual appetite"}},
        {"feed", {""}},
        {"play behavior", {""}},             // no editor animal in this world: no behaviours
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.action);
        choose(escripthdl_t::action_view, c.action);
        EXPECT_EQ(screen_rows(window, escripthdl_t::param_view), c.params);
        EXPECT_STREQ(command("a01", 2)->get_value("param"), c.params[0].c_str());
    }
    // Shown by name, the record name when the name is empty.
    choose(escripthdl_t::action_view, "move");
    ui_list_item_t item;
    item.mask = ui_item_pml;
    ASSERT_TRUE(list(escripthdl_t::param_view)->get_item(1, &item));
    EXPECT_STREQ(item.pml, "sp01");
    choose(escripthdl_t::param_view, "sp01");
    EXPECT_STREQ(command("a01", 2)->get_value("param"), "sp01");
    choose(escripthdl_t::action_view, "feed");
    ASSERT_TRUE(list(escripthdl_t::param_view)->get_item(0, &item));
    EXPECT_STREQ(item.pml, "@@e_gr_na@@");
}

// ---- Hand-back --------------------------------------------------------------------------------

TEST_F(escripthdl_screen_t, the_animal_dialog_hands_over_and_comes_back_on_close)
{
    record = mission.find("animals.a00");
    c_item_t* animal_item = bridge->insert_window("edit_dlg", "animal_props", 1, "/ui/eanimal.esc", 0);
    auto* animal_dialog = eanimalhdl_t::of(animal_item);
    ASSERT_NE(animal_dialog, nullptr);
    (void)ui_whide(animal_item);
    animal_dialog->bind(record, nullptr);
    ASSERT_TRUE(ui_wshow(animal_item, 0));
    ASSERT_TRUE(animal_dialog->open_script_editor());
    window = ui_window_of(ui_wget("edit_dlg", "animal_script"));
    ASSERT_NE(window, nullptr);
    hdl = dynamic_cast<escripthdl_t*>(window->get_handler());
    ASSERT_NE(hdl, nullptr);
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(ui_window_of(animal_item)->visible);
    EXPECT_EQ(hdl->bound, record);
    EXPECT_EQ(caption(escripthdl_t::row_view + 2), "@@aa_flee@@");
    EXPECT_FALSE(bridge->draw_enabled);

    // Escape is the close button: the animal dialog shows again, the editor unbound.
    ui_act_param_t escape{};
    escape.key = {ui_key_escape, 0, 0};
    (void)screen_act(window, escripthdl_t::close_view, ui_act_key_up, &escape);
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(ui_window_of(animal_item)->visible);
    EXPECT_EQ(animal_dialog->bound, record);
    EXPECT_EQ(hdl->bound, nullptr);
}

}  // namespace
