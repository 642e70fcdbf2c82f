// The mini games screen in a booted client: the game a visit opens on, the result rows, the weapon
// the game is played with, clearing results, the bullet time switch and the start of a game.
#include "ui/menus/modes/mminigameshdl.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/menus/modes/mmissionshdl.h"

namespace {

// Reads a file of the source tree's data directory, so the tests run against the real layouts and
// definitions. The path is appended straight after "/data" and so needs its leading slash. A file
// that cannot be opened gives an empty string rather than an error here.
std::string minigames_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The archery range opens bows; the squirrel bash has no category and a weapon that does not
// exist; the mad hunt's map needs quoting; the eagle flak opens two categories.
const char* const minigames_def =
    "archeryrange { desc = \"Archery\" icon = \"A\" category00 = \"bows\" weapon = \"bow\" base_time = 60\n"
    "               shot_time = 2.5 map = \"range\" }\n"
    "squirrelbash { desc = \"Squirrels\" icon = \"S\" weapon = \"slingshot\" map = \"range\" }\n"
    "madhunt { desc = \"Mad\" icon = \"M\" category00 = \"rifles\" weapon = \"rifle\" base_time = 90 shot_time = 3\n"
    "          map = \"my area;quit\" }\n"
    "eagleflak { desc = \"Eagles\" icon = \"E\" category00 = \"rifles\" category01 = \"bows\" weapon = \"rifle\"\n"
    "            map = \"range\" }\n"
    "deerdrive { desc = \"Deer\" icon = \"D\" category00 = \"rifles\" weapon = \"rifle\" map = \"range\" }\n";

// The fields are rank, name, level, score, accuracy and weapon. A place without a result keeps its
// rank, so a test with two results replaces the first two entries of a copy and leaves ranks 3 to
// 5 as they are.
const std::vector<std::string> empty_rows = {"1.|...|...|...|...|...", "2.|...|...|...|...|...",
                                             "3.|...|...|...|...|...", "4.|...|...|...|...|...",
                                             "5.|...|...|...|...|..."};

// Orders records best score first, in the manner of a qsort comparison: for a with 900 and b with
// 500 the result is -400, which puts a in front. The subtraction relies on scores whose difference
// fits an int.
int minigames_by_score(const void* a, const void* b)
{
    return static_cast<const minigame_score_t*>(b)->score - static_cast<const minigame_score_t*>(a)->score;
}

// Tests call open() first; it fills window_item, window and hdl, which the other helpers and the
// tests then use without checking. That is why each test wraps open() in ASSERT_NE before it goes
// on.
class mminigameshdl_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* layout : {"/ui/mminigames.esc", "/ui/msgbox.esc"})
            write_file(layout, minigames_shipped(layout));
        write_file("/defs/equipment_bases.def", minigames_shipped("/defs/equipment_bases.def"));
        // The categories match those that minigames_def opens. No record is written for
        // "slingshot", which is what leaves the squirrel bash without a usable weapon. The files
        // are written ahead of the boot in open(), so a test can still add its own in between.
        write_file("/defs/equipment.def",
                   screen_equipment_def({{"rifle", "rifle_base", "category = \"rifles\"\nshort = \"Rifle\""},
                                         {"bow", "bow_base", "category = \"bows\"\nshort = \"Bow\""}}));
        write_file("/defs/minigames.def", minigames_def);
    }

    void TearDown() override
    {
        // The recorder was built on the fixture's table, so it is released before the base class
        // tears the client down.
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // Boots, lets the profile's "minigames" object hold the keys given, and opens the screen.
    ui_window_t* open(std::initializer_list<std::pair<const char*, const char*>> remembered = {})
    {
        boot();
        run_frames(2);
        def_obj_t* minigames = game_get_profile()->get_object("minigames");
        // The remembered keys have to be in the profile before the window is inserted, because the
        // screen picks its opening game while it is being shown.
        for (const auto& [key, value] : remembered) (void)minigames->set_value(key, value);
        // Created after the boot, so commands queued during start-up do not appear in the list the
        // tests compare.
        recorder = std::make_unique<screen_recorder_t>(&table);
        game_bridge_t* bridge = game_get_bridge();
        if (!bridge) return nullptr;
        window_item = bridge->insert_window("menu", "minigames", 0, "/ui/mminigames.esc");
        window = ui_window_of(window_item);
        // A layout that attaches another handler makes the cast null; open() then returns null and
        // the test stops at its first assertion.
        hdl = window ? dynamic_cast<mminigameshdl_t*>(window->get_handler()) : nullptr;
        return hdl ? window : nullptr;
    }
    void revisit()
    {
        (void)ui_whide(window_item);
        (void)ui_wshow(window_item, 0);
    }
    std::vector<std::string> result_rows() const
    {
        // The mask asks get_item for the markup text of a row. The loop ends at the first index
        // the list refuses, and a missing list gives no rows, which no expectation here accepts.
        std::vector<std::string> rows;
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(minigames_results_view, false));
        ui_list_item_t item;
        item.mask = ui_item_pml;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) rows.emplace_back(item.pml);
        return rows;
    }
    static void add_result(i32 game, const char* name, i32 score, i32 accuracy, i32 level, const char* weapon)
    {
        // The record starts zeroed and each copy stops one byte short of its field, so both texts
        // stay terminated. The function returns void because ASSERT_GE needs that; a failure ends
        // this helper but not the calling test.
        minigame_score_t record{};
        std::strncpy(record.name, name, sizeof record.name - 1);
        std::strncpy(record.weapon, weapon, sizeof record.weapon - 1);
        record.score = score;
        record.accuracy = accuracy;
        record.level = level;
        ASSERT_GE(game_get_score_profile()->add_score(game, &record, sizeof record, &minigames_by_score), 0);
    }

    std::unique_ptr<screen_recorder_t> recorder;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
    mminigameshdl_t* hdl = nullptr;
};

struct opening_case_t {
    const char* name;
    const char* last_game;   // null: the key is absent
    i32 game;
    const char* desc;
};
// Games are numbered from 0 in the order of minigames_def, so "3" is the eagle flak, its fourth
// entry. Numbers on either side of the range fall back to game 0.
const opening_case_t opening_cases[] = {
    {"a_new_profile_opens_on_the_archery_range", nullptr, 0, "Archery"},
    {"the_eagle_flak_remembered", "3", 3, "Eagles"},
    {"a_number_past_the_games_gives_archery", "9", 0, "Archery"},
    {"a_negative_number_gives_archery", "-1", 0, "Archery"},
};
class mminigameshdl_opening_t : public mminigameshdl_screen_t, public testing::WithParamInterface<opening_case_t> {};

TEST_P(mminigameshdl_opening_t, a_visit_opens_on_the_remembered_game)
{
    const opening_case_t& c = GetParam();
    if (c.last_game) {
        ASSERT_NE(open({{"last_game", c.last_game}}), nullptr);
    } else {
        ASSERT_NE(open(), nullptr);
    }
    EXPECT_EQ(hdl->selected_game, c.game);
    EXPECT_EQ(screen_value(window, minigames_desc_view), c.desc);
    // The number is written back as corrected: a profile that held "9" holds 0 after the visit.
    // The default of -1 makes a missing key fail, since no case expects it.
    EXPECT_EQ(game_get_profile()->get_object("minigames")->get_int("last_game", -1), c.game);
    // Without results the five rows are placeholders.
    EXPECT_EQ(result_rows(), empty_rows);
}
INSTANTIATE_TEST_SUITE_P(cases, mminigameshdl_opening_t, testing::ValuesIn(opening_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(mminigameshdl_screen_t, a_result_row_shows_rank_name_level_score_accuracy_and_weapon)
{
    ASSERT_NE(open(), nullptr);
    // The lower score goes in first, so the expected order comes from sorting and not from
    // insertion. Cy's result belongs to game 1 and must stay out of the rows of game 0.
    add_result(0, "Ann", 500, 75, 3, "Bow");
    add_result(0, "Bob", 900, 40, 6, "Recurve");
    add_result(1, "Cy", 100, 10, 1, "Sling");
    // The window was filled when it opened, before these results existed, so the rows have to be
    // rebuilt.
    hdl->show_game();
    std::vector<std::string> expected = empty_rows;
    expected[0] = "1.|Bob|6|900|40|Recurve";
    expected[1] = "2.|Ann|3|500|75|Bow";
    EXPECT_EQ(result_rows(), expected);
}

// Names come from the score file as fixed fields: a damaged record may leave them unterminated.
TEST(mminigameshdl_result_row_t, reads_names_to_63_characters_and_refuses_other_sizes)
{
    minigame_score_t record;
    // Filling every byte leaves neither text field with a terminator. Each is then cut to 63
    // characters, and the numbers set afterwards appear in row order: level 9, score 7, accuracy
    // 8.
    std::memset(&record, 'x', sizeof record);
    record.score = 7;
    record.accuracy = 8;
    record.level = 9;
    char row[minigames_text_size];
    minigame_result_row(2, &record, sizeof record, row, sizeof row);
    const std::string name(63, 'x');
    EXPECT_EQ(std::string(row), "2.|" + name + "|9|7|8|" + name);
    // A record one byte short is not read at all; the row falls back to the placeholder with the
    // rank it was given.
    minigame_result_row(4, &record, sizeof record - 1, row, sizeof row);
    EXPECT_STREQ(row, "4.|...|...|...|...|...");
}

struct gear_case_t {
    const char* name;
    u32 button;
    const char* last_weapon;   // this game's remembered weapon, null for none
    std::vector<std::string> gear;
    std::vector<std::pair<const char*, const char*>> section;   // the copied gear section's keys
    bool weapons_active;
};
// A remembered rifle wins over the default bow even though the game opens just the bows category.
// A remembered weapon that no longer exists does not fall back to the default: the gear stays
// empty while the weapons button stays active.
const gear_case_t gear_cases[] = {
    {"the_default_weapon_and_its_category", 10, nullptr, {"bow"}, {{"bows", "+"}}, true},
    {"the_remembered_weapon_before_the_default", 10, "rifle", {"rifle"}, {{"bows", "+"}}, true},
    {"a_vanished_remembered_weapon_leaves_the_gear_empty", 10, "gone_rifle", {}, {{"bows", "+"}}, true},
    {"two_categories", 31, nullptr, {"rifle"}, {{"rifles", "+"}, {"bows", "+"}}, true},
    {"no_category_fixes_the_weapon", 20, nullptr, {}, {}, false},
};
class mminigameshdl_gear_t : public mminigameshdl_screen_t, public testing::WithParamInterface<gear_case_t> {};

TEST_P(mminigameshdl_gear_t, a_game_puts_its_weapon_in_the_gear)
{
    const gear_case_t& c = GetParam();
    ASSERT_NE(open(), nullptr);
    (void)game_get_dpool()->find("gear", -1, true)->set_value("calls", "+");
    if (c.last_weapon) {
        // Translates the case's button into the index under which the weapon is remembered: 10 is
        // game 0, 20 is game 1 and the remaining button used, 31, is game 3.
        const i32 game = c.button == 10 ? 0 : c.button == 20 ? 1 : 3;
        (void)game_get_profile()->get_object("minigames")->set_value("last_weapon", c.last_weapon, game);
    }
    EXPECT_TRUE(screen_activate(window, c.button));
    std::vector<std::string> gear;
    const pprofile_t* profile = game_get_profile();
    for (i32 i = 0; i < profile->gear.count(); ++i) gear.emplace_back(profile->gear.get(i)->get_name());
    EXPECT_EQ(gear, c.gear);
    const def_obj_t* section = game_get_dpool()->find("gear");
    ASSERT_NE(section, nullptr);
    // The "calls" key planted before the button press must be gone. Comparing sizes catches such a
    // leftover, which the loop below, looking up just the expected keys, would miss.
    ASSERT_EQ(section->keys.size(), c.section.size());
    for (const auto& [key, value] : c.section) EXPECT_STREQ(section->get_dvalue(key, ""), value) << key;
    EXPECT_EQ(screen_active(window, minigames_weapons_view), c.weapons_active);
    EXPECT_EQ(screen_active(window, minigames_fixed_view), !c.weapons_active);
    // The notice of the game's own weapon is not there beside the weapons screen's button.
    EXPECT_EQ(screen_shown(window, minigames_fixed_view), !c.weapons_active);
}
INSTANTIATE_TEST_SUITE_P(cases, mminigameshdl_gear_t, testing::ValuesIn(gear_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(mminigameshdl_screen_t, an_empty_gear_shows_the_notice_and_starts_nothing)
{
    ASSERT_NE(open(), nullptr);
    // Button 20 is the squirrel bash, whose weapon has no record, so the gear stays empty.
    EXPECT_TRUE(screen_activate(window, 20));
    ASSERT_EQ(game_get_profile()->gear.count(), 0);
    EXPECT_TRUE(screen_activate(window, minigames_start_view));
    run_frames(1);
    ASSERT_TRUE(screen_box_open("messagebox"));
    ui_window_t* box = ui_window_of(ui_wget("modal", "messagebox"));
    EXPECT_EQ(screen_value(box, 10), "@@g_mg_noweaponcaption@@");
    EXPECT_EQ(screen_value(box, 11), "@@g_mg_noweapontext@@");
    EXPECT_TRUE(recorder->commands.empty());
    // Type 8 is what a successful start writes into the context, so its absence shows that the
    // refusal came before any change.
    EXPECT_NE(game_get_context()->get_int("game_type", 0), 8);
}

TEST_F(mminigameshdl_screen_t, start_sets_the_game_and_queues_its_map_as_one_word)
{
    ASSERT_NE(open(), nullptr);
    // Button 30 is the mad hunt, game 2, whose times of 90 and 3 reach the context as text.
    EXPECT_TRUE(screen_activate(window, 30));
    EXPECT_TRUE(screen_activate(window, minigames_start_view));
    const def_obj_t* context = game_get_context();
    EXPECT_EQ(context->get_int("game_type", 0), 8);
    EXPECT_TRUE(context->get_bool("preset", false));
    EXPECT_EQ(context->get_int("minigame_type", -1), 2);
    EXPECT_STREQ(context->get_dvalue("minigame_base_time", ""), "90");
    EXPECT_STREQ(context->get_dvalue("minigame_shot_time", ""), "3");
    EXPECT_EQ(game_get_dpool()->count(), 0);
    // The map name holds a space and a semicolon. Inside quotes it stays one argument; bare, the
    // semicolon would end the command and "quit" would be taken as the next one.
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"map \"my area;quit\""});
}

struct clear_case_t {
    const char* name;
    u32 answer;       // message box button: 1 Yes, 2 No
    bool cleared;
};
const clear_case_t clear_cases[] = {
    {"yes_clears_the_game", 1, true},
    {"no_keeps_the_rows", 2, false},
};
class mminigameshdl_clear_t : public mminigameshdl_screen_t, public testing::WithParamInterface<clear_case_t> {};

TEST_P(mminigameshdl_clear_t, answers_the_question)
{
    const clear_case_t& c = GetParam();
    ASSERT_NE(open(), nullptr);
    add_result(0, "Ann", 500, 75, 3, "Bow");
    add_result(1, "Cy", 100, 10, 1, "Sling");
    hdl->show_game();
    const std::vector<std::string> before = result_rows();
    // Guards the "No" case: if the rows were still placeholders, finding them unchanged afterwards
    // would prove nothing.
    ASSERT_NE(before, empty_rows);
    EXPECT_TRUE(screen_activate(window, minigames_clear_view));
    run_frames(1);
    ASSERT_TRUE(screen_box_open("messagebox"));
    // The flag is up while the question is open and must be down after either answer, so that a
    // later box is not taken for this one.
    EXPECT_TRUE(hdl->pending_clear);
    ASSERT_TRUE(screen_answer_box("messagebox", c.answer));
    run_frames(2);
    EXPECT_FALSE(hdl->pending_clear);
    EXPECT_EQ(result_rows(), c.cleared ? empty_rows : before);
    // Only the shown game's table is cleared.
    minigame_score_t record;
    EXPECT_TRUE(game_get_score_profile()->get_score(1, 0, &record, sizeof record));
}
INSTANTIATE_TEST_SUITE_P(cases, mminigameshdl_clear_t, testing::ValuesIn(clear_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(mminigameshdl_screen_t, the_bullet_time_box_writes_2_or_0_and_shows_the_setting)
{
    ASSERT_NE(open(), nullptr);
    auto* box = dynamic_cast<ui_button_t*>(window->root->find_component(minigames_bullet_time_view, false));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->checked);
    // Each press flips the setting, starting from the unchecked box: on writes "2", off writes
    // "0". The last round leaves "2" behind, which the revisit below relies on.
    for (const char* expected : {"2", "0", "2"}) {
        box->press();
        EXPECT_STREQ(cvar_t::get_value(host->cvar_get("g_mini_bullet_time")), expected);
    }
    (void)box->set_checked(false);
    // The box was unchecked by hand while the variable still holds "2", so a checked box after the
    // visit shows that the state is read from the variable.
    revisit();
    EXPECT_TRUE(box->checked);
}

// The weapon taken on the weapons screen becomes the game's weapon on the next visits.
TEST_F(mminigameshdl_screen_t, the_weapon_chosen_on_the_weapons_screen_is_remembered_for_the_game)
{
    // Pressing the weapons button opens this layout, so it has to exist before the press.
    write_file("/ui/meq_weapons.esc", minigames_shipped("/ui/meq_weapons.esc"));
    ASSERT_NE(open({{"last_game", "2"}}), nullptr);
    ui_act_param_t param{};
    param.mouse.buttons = ui_mouse_first;
    EXPECT_TRUE(screen_act(window, minigames_weapons_view, ui_act_mouse_up, &param));
    // Marks that the player left for the weapons screen. The next show uses it to take the gear's
    // weapon as the game's own, then lowers it.
    EXPECT_TRUE(hdl->returning);
    pprofile_t* profile = game_get_profile();
    // Stands in for the choice on the weapons screen by replacing the gear directly. The bow is
    // neither the mad hunt's default nor in its category, so finding it remembered cannot be a
    // coincidence.
    profile->gear.clear();
    def_obj_t* bow = def_pool_t::new_object("bow");
    ASSERT_TRUE(profile->gear.add_object(bow));
    revisit();
    EXPECT_FALSE(hdl->returning);
    EXPECT_STREQ(profile->get_object("minigames")->get_dvalue("last_weapon", "", 2), "bow");
    EXPECT_EQ(hdl->selected_game, 2);
}

}  // namespace
