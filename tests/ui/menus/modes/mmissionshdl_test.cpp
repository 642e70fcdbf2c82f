// The missions screen in a booted client: the listing of "/missions", the summary and gear
// summary that four other screens share, starting, editing and deleting the selected mission,
// the reselection from the context and the editor warning of a fresh profile.
#include "ui/menus/modes/mmissionshdl.h"
#include "ui/menus/modes/muserwarnhdl.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/eselecthdl.h"
#include "platform/host/gfx_devices.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"

namespace {

// Reads a real layout or definition from the source tree's data directory. An unreadable file
// comes back as an empty string.
std::string shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The game definitions the summaries read: one area with two weathers, one species.
const char* const missions_game_def =
    "map_areas {\n"
    "  valley { name = \"Valley\" weather { fog { name = \"Fog\" } rain { name = \"Rain\" } } }\n"
    "  bare { name = \"Bare\" }\n"
    "}\n"
    "species { deer { name = \"Red deer\" slot_full = \"<img src=deer_full.mat>\" } }\n";

// A mission of the valley with a gear section and the given name (empty: no "name" key).
std::string mission_text(const std::string& name)
{
    // The hour 3 stands for 8 am, since the hour table starts at 5 am. The "gear" section is empty
    // but has to be there, because selecting a mission without one is refused; "general" must be
    // there for the file to be listed.
    return "general { area = \"valley\" time = 3" + (name.empty() ? std::string() : " name = \"" + name + "\"") +
           " }\ngoals { slot0 = \"deer\" }\ngear { }\n";
}

// Tests open the screen through open(), which fills window_item, window and hdl, and then drive it
// by view ids or by calling the handler's static summary functions on window_item. The other
// helpers use these members unchecked, so open() must have succeeded first.
class mmissionshdl_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* layout : {"/ui/mmissions.esc", "/ui/msgbox.esc", "/ui/muserwarn.esc"})
            write_file(layout, shipped(layout));
        write_file("/defs/equipment_bases.def", shipped("/defs/equipment_bases.def"));
        write_file("/defs/game.def", missions_game_def);
        // "scope_4x" has no base and serves just for its short name, which the gear summary looks
        // up for a weapon carrying that scope.
        write_file("/defs/equipment.def",
                   screen_equipment_def({{"rifle", "rifle_base", "zero_range = 100\nicon = \"r.mat\"\nshort = \"Rifle\""},
                                         {"scope_4x", nullptr, "short = \"4x\""},
                                         {"calls", "eqitem_base", "icon = \"c.mat\"\nglow = \"cg.mat\""}}));
        write_file("/defs/player.def",
                   screen_player_def({{"hunters", nullptr, "camo_types { camo01 { icon = \"<img src=camo1.mat>\" } }"}}));
        // These formats carry plain words around their placeholders, so the tests can see which
        // value lands in which position. A test that needs other translations overwrites the file
        // before open() boots the client.
        write_file("/scripts/local.def", screen_local_def({{"g_mu_summary", "%s at %s in %s"},
                                                           {"g_um_tag4", "Hunt a %s"},
                                                           {"g_mu_deletequestion", "Delete %s?"}}));
    }

    void TearDown() override
    {
        // Released ahead of the base class, because the recorder was built on the fixture's table.
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // Boots, writes the missions named (path, text) and opens the screen through the bridge.
    ui_window_t* open(const std::vector<std::pair<std::string, std::string>>& missions, bool warned = true)
    {
        // The missions are on disk before the window is inserted, because the screen lists the
        // folder when it is shown. A file added later appears after revisit().
        for (const auto& [path, text] : missions) write_file(path, text);
        boot();
        run_frames(2);
        // A profile without this flag gets the editor warning as a modal box over the screen. It
        // is set before the window is inserted to keep the box out of tests about other things.
        if (warned) {
            def_obj_t* editor = game_get_profile()->get_object("editor");
            (void)editor->set_bool("warning", true);
        }
        // Made after the boot, so the recorded commands start with those of the screen under test.
        recorder = std::make_unique<screen_recorder_t>(&table);
        game_bridge_t* bridge = game_get_bridge();
        if (!bridge) return nullptr;
        window_item = bridge->insert_window("menu", "user_missions", 0, "/ui/mmissions.esc");
        window = ui_window_of(window_item);
        // Null when the layout did not create this handler, in which case open() reports failure
        // to the test.
        hdl = window ? dynamic_cast<mmissionshdl_t*>(window->get_handler()) : nullptr;
        return hdl ? window : nullptr;
    }
    // Hides and shows the screen again: a fresh visit.
    void revisit()
    {
        (void)ui_whide(window_item);
        (void)ui_wshow(window_item, 0);
    }
    // The assertions here end this helper and not the calling test, so a row that cannot be
    // selected shows up as a failure followed by checks on the old selection.
    void select(i32 row)
    {
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(missions_list_view, false));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->select_item(row, true));
    }
    // Gives the markup the player sees in each row, whereas screen_rows gives the text stored with
    // it. For the mission list that is the difference between the name "Alpha" and the path
    // "/missions/A.DEF".
    std::vector<std::string> pml_rows(u32 view_id) const
    {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(view_id, false));
        ui_list_item_t item;
        item.mask = ui_item_pml;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) rows.emplace_back(item.pml);
        return rows;
    }

    std::unique_ptr<screen_recorder_t> recorder;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
    mmissionshdl_t* hdl = nullptr;
};

// ---- Listing ----------------------------------------------------------------------------------

TEST_F(mmissionshdl_screen_t, lists_definition_files_by_name_and_leaves_out_the_rest)
{
    // Two of the six files belong in the list. The others fall out for different reasons: a wrong
    // extension, a file inside a folder that is itself called x.def, a missing "general" section,
    // and a name that is nothing but the extension. "A.DEF" shows that the extension is matched
    // without regard to case.
    ASSERT_NE(open({{"/missions/b.def", mission_text("beta")},
                    {"/missions/A.DEF", mission_text("Alpha")},
                    {"/missions/notes.txt", mission_text("notes")},
                    {"/missions/x.def/inner.def", mission_text("inner")},
                    {"/missions/broken.def", "goals { }\ngear { }\n"},
                    {"/missions/.def", mission_text("dot")}}),
              nullptr);
    EXPECT_EQ(screen_rows(window, missions_list_view), (std::vector<std::string>{"/missions/A.DEF", "/missions/b.def"}));
    EXPECT_EQ(pml_rows(missions_list_view), (std::vector<std::string>{"Alpha", "beta"}));
    // The file without "general" has a proper name, so it is reported and not just skipped.
    EXPECT_EQ(log_count_containing(msg_error, "Invalid mission file /missions/broken.def"), 1);
    for (u32 id : {missions_start_view, missions_edit_view, missions_delete_view}) EXPECT_TRUE(screen_active(window, id)) << id;
    // The first item is selected on a fresh visit, and its path shown.
    EXPECT_EQ(screen_selected_row(window, missions_list_view), 0);
    EXPECT_STREQ(hdl->selected_path, "/missions/A.DEF");
    EXPECT_EQ(screen_value(window, missions_path_view), "/missions/A.DEF");
}

TEST_F(mmissionshdl_screen_t, an_unnamed_mission_sorts_first)
{
    ASSERT_NE(open({{"/missions/a.def", mission_text("alpha")}, {"/missions/z.def", mission_text("")}}), nullptr);
    EXPECT_EQ(screen_rows(window, missions_list_view), (std::vector<std::string>{"/missions/z.def", "/missions/a.def"}));
    EXPECT_EQ(pml_rows(missions_list_view), (std::vector<std::string>{"@@g_mu_unnamed@@", "alpha"}));
}

// A mission made with the editor's chooser is listed by the name typed for it, so that its maker
// finds it among the others.
TEST_F(mmissionshdl_screen_t, a_mission_made_in_the_editor_is_listed_by_its_typed_name)
{
    write_file("/defs/basedefs.def", shipped("/defs/basedefs.def"));
    ASSERT_NE(open({{"/missions/a.def", mission_text("alpha")}}), nullptr);
    eselecthdl_t chooser;
    // Writes a new file into the mission folder while the list is already filled, hence the
    // revisit before the rows are read.
    ASSERT_TRUE(chooser.new_mission("valley", "my_valley"));
    revisit();
    EXPECT_EQ(screen_rows(window, missions_list_view), (std::vector<std::string>{"/missions/a.def", "/missions/my_valley.def"}));
    EXPECT_EQ(pml_rows(missions_list_view), (std::vector<std::string>{"alpha", "my_valley"}));
}

TEST_F(mmissionshdl_screen_t, an_empty_folder_deactivates_start_edit_and_delete_and_selects_nothing)
{
    ASSERT_NE(open({{"/missions/readme.txt", "nothing here"}}), nullptr);
    EXPECT_TRUE(screen_rows(window, missions_list_view).empty());
    for (u32 id : {missions_start_view, missions_edit_view, missions_delete_view}) EXPECT_FALSE(screen_active(window, id)) << id;
    EXPECT_EQ(screen_selected_row(window, missions_list_view), -1);
    EXPECT_STREQ(hdl->selected_path, "");
    // The activation itself reports true even with the button inactive; what counts is that no
    // command follows.
    EXPECT_TRUE(screen_activate(window, missions_start_view));
    EXPECT_TRUE(recorder->commands.empty());
}

// ---- Summary ----------------------------------------------------------------------------------

struct summary_case_t {
    const char* name;
    const char* mission;                   // the mission's text
    const char* line;                      // view 200; null: not checked
    std::vector<std::string> species;      // list 240, the rows' texts
    std::vector<std::string> bonuses;      // list 230, the rows' texts
};

// The hour is a row number in a table of 17 rows, from 5 am at 0 to 9 pm at 16: 6 gives 11 am and
// 7 gives 12 pm. Values outside, 17 or -1, show row 16. A mission without a weather shows the
// area's first one, fog, and a weather cannot be found without its area, so "moon" loses both. A
// species that is not defined gets no row. Bonuses follow the screen's own order, not the
// mission's, and one set to false is left out.
const summary_case_t summary_cases[] = {
    {"time_16_is_the_last_row", "general { area = \"valley\" time = 16 weather = \"rain\" } goals { }",
     "Valley at @@g_en_21@@@@g_en_pm@@ in Rain", {}, {}},
    {"time_17_shows_the_last_row", "general { area = \"valley\" time = 17 } goals { }",
     "Valley at @@g_en_21@@@@g_en_pm@@ in Fog", {}, {}},
    {"a_negative_time_shows_the_last_row", "general { area = \"valley\" time = -1 } goals { }",
     "Valley at @@g_en_21@@@@g_en_pm@@ in Fog", {}, {}},
    {"time_0_is_five_in_the_morning", "general { area = \"valley\" time = 0 } goals { }",
     "Valley at @@g_en_05@@@@g_en_am@@ in Fog", {}, {}},
    {"an_unknown_area_and_weather_are_not_found", "general { area = \"moon\" time = 7 weather = \"fog\" } goals { }",
     "not found at @@g_en_12@@@@g_en_pm@@ in not found", {}, {}},
    {"an_area_without_weathers", "general { area = \"bare\" time = 6 } goals { }",
     "Bare at @@g_en_11@@@@g_en_am@@ in not found", {}, {}},
    {"species_slots_joker_known_and_unknown",
     "general { area = \"valley\" } goals { slot0 = \"deer\" slot1 = \"*\" slot2 = \"unicorn\" }", nullptr,
     {"Hunt a Red deer", "@@g_um_tagany@@"}, {}},
    {"an_empty_checkpoints_section_shows_the_checkpoint_row",
     "general { area = \"valley\" } goals { } checkpoints { }", nullptr, {}, {"@@bn_checkpoint@@"}},
    {"tagged_animals_show_the_animal_row_once",
     "general { area = \"valley\" } goals { } animals { a { bonus_tag = true } b { bonus_tag = true } c { } }", nullptr,
     {}, {"@@bn_animal@@"}},
    {"bonuses_in_table_order_then_checkpoints_then_animals",
     "general { area = \"valley\" } goals { bonus_vitalspine = true bonus_stealth = true bonus_sniper = false }"
     " animals { a { bonus_tag = true } } checkpoints { one { } }",
     nullptr, {}, {"@@bn_stealth@@", "@@bn_vitalspine@@", "@@bn_checkpoint@@", "@@bn_animal@@"}},
};

class mmissionshdl_summary_t : public mmissionshdl_screen_t,
                               public testing::WithParamInterface<summary_case_t> {};

TEST_P(mmissionshdl_summary_t, fills_the_summary_views)
{
    const summary_case_t& c = GetParam();
    // No mission file is needed: the summary is a static function that fills the views of the
    // given window from the two pools, which is how other screens can share it.
    ASSERT_NE(open({}), nullptr);
    def_pool_t defs, mission;
    ASSERT_TRUE(defs.read_from(missions_game_def, -1, "game.def"));
    ASSERT_TRUE(mission.read_from(c.mission, -1, "m.def"));
    mmissionshdl_t::show_summary(window_item, &defs, &mission);
    if (c.line) { EXPECT_EQ(screen_value(window, summary_line_view), c.line); }
    EXPECT_EQ(screen_rows(window, summary_species_view), c.species);
    EXPECT_EQ(screen_rows(window, summary_bonus_view), c.bonuses);
    EXPECT_EQ(screen_value(window, summary_briefing_view), "@@e_gr_na@@");
}
INSTANTIATE_TEST_SUITE_P(cases, mmissionshdl_summary_t, testing::ValuesIn(summary_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The screen reads a mission's hour and area as the hunt reads them: an hour that is no number or
// lies outside the table (compared unsigned) shows the last row, 9 pm, where the hunt begins it;
// an area name the hunt refuses is "not found", as a missing one, even where the name read as a
// path finds another object of the game definitions (the area's weathers, one weather). Each
// mission is selected in the list as the player selects it, and its line read as the screen
// draws it.
TEST_F(mmissionshdl_screen_t, a_damaged_hour_shows_the_last_row_and_an_unusable_area_is_not_found)
{
    // Replaces the translations from SetUp with real words for the hours, so the drawn line can be
    // compared as well. It must be written before open() boots the client.
    write_file("/scripts/local.def", screen_local_def({{"g_mu_summary", "%s at %s in %s"},
                                                       {"g_en_08", "8"},
                                                       {"g_en_21", "9"},
                                                       {"g_en_am", " am"},
                                                       {"g_en_pm", " pm"}}));
    struct shown_case_t {
        const char* general;   // the keys of "general" beside its name
        const char* line;      // view 200's value
        const char* drawn;     // its glyphs as drawn
    };
    // The view's value keeps the translation marks, which are replaced when the line is drawn;
    // each case therefore carries both forms.
    const char* const nine_pm = "Valley at @@g_en_21@@@@g_en_pm@@ in Fog";
    // Row 3 is 8 am, so the hour is still shown properly when the area is refused; just the area
    // and its weather are lost.
    const char* const nowhere = "not found at @@g_en_08@@@@g_en_am@@ in not found";
    const shown_case_t cases[] = {
        {"area = \"valley\" time = nan", nine_pm, "Valley at 9 pm in Fog"},
        {"area = \"valley\" time = inf", nine_pm, "Valley at 9 pm in Fog"},
        {"area = \"valley\" time = \"dusk\"", nine_pm, "Valley at 9 pm in Fog"},
        {"area = \"valley\" time = 17", nine_pm, "Valley at 9 pm in Fog"},
        {"area = \"valley\" time = -1", nine_pm, "Valley at 9 pm in Fog"},
        {"area = \"valley\" time = 3", "Valley at @@g_en_08@@@@g_en_am@@ in Fog", "Valley at 8 am in Fog"},
        {"area = \"valley.weather\" time = 3", nowhere, "not found at 8 am in not found"},
        {"area = \"valley.weather.rain\" time = 3", nowhere, "not found at 8 am in not found"},
        {"area = \"\" time = 3", nowhere, "not found at 8 am in not found"},
    };
    std::vector<std::pair<std::string, std::string>> missions;
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Names run from "a" upwards with the index, and the list sorts by name, so row i is case
        // i in the loop below.
        const std::string name(1, static_cast<char>('a' + i));
        missions.emplace_back("/missions/" + name + ".def",
                              "general { name = \"" + name + "\" " + cases[i].general + " }\ngoals { }\ngear { }\n");
    }
    ASSERT_NE(open(missions), nullptr);
    // A damaged hour or area does not keep a mission out of the list; it affects the summary
    // alone.
    ASSERT_EQ(screen_rows(window, missions_list_view).size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].general);
        select(static_cast<i32>(i));
        EXPECT_EQ(std::string(hdl->selected_path), missions[i].first);
        EXPECT_EQ(screen_value(window, summary_line_view), cases[i].line);
        // The glyphs exist after a frame has been drawn, so the text is read back once the frame
        // has run.
        run_frames(1);
        char drawn[256] = {};
        (void)host_gfx_ui_text(summary_line_view, drawn, sizeof drawn);
        EXPECT_EQ(std::string(drawn), cases[i].drawn);
    }
}

// The sniper row shows the zero ranges of the carried weapons, the time limit its minutes.
TEST_F(mmissionshdl_screen_t, bonus_parameters_show_zero_ranges_and_the_time_limit)
{
    ASSERT_NE(open({}), nullptr);
    def_pool_t records, mission;
    // "r0" is a weapon without a zero range, and "knife" has a range but is no weapon, so its 50
    // must never appear.
    ASSERT_TRUE(records.read_from("weapon_base { } eqitem_base { }\n"
                                  "r100 : weapon_base { zero_range = 100 } r200 : weapon_base { zero_range = 200 }\n"
                                  "r300 : weapon_base { zero_range = 300 } r0 : weapon_base { }\n"
                                  "knife : eqitem_base { zero_range = 50 }",
                                  -1, "e.def"));
    ASSERT_TRUE(mission.read_from("general { } goals { bonus_sniper = true bonus_timelimit = true "
                                  "bonus_timelimit_param = 125 }",
                                  -1, "m.def"));
    struct range_case_t { std::vector<const char*> gear; const char* sniper; };
    // With three weapons the row shows the first and the last range and drops the middle one. A
    // last weapon without a range leaves the first one standing alone, while a first weapon
    // without a range blanks the row even though a 300 follows. Without weapons it is blank as
    // well.
    const range_case_t cases[] = {
        {{"r200"}, "<align hstyle=center vstyle=center>200<br>@@g_ui_yds@@</align>"},
        {{"knife", "r100", "r300"}, "<align hstyle=center vstyle=center>100/300<br>@@g_ui_yds@@</align>"},
        {{"r100", "r200", "r300"}, "<align hstyle=center vstyle=center>100/300<br>@@g_ui_yds@@</align>"},
        {{"r100", "r0"}, "<align hstyle=center vstyle=center>100<br>@@g_ui_yds@@</align>"},
        {{"r0", "r300"}, " "},
        {{}, " "},
    };
    pprofile_t* profile = game_get_profile();
    for (const range_case_t& c : cases) {
        SCOPED_TRACE(c.sniper + std::to_string(c.gear.size()));
        profile->gear.clear();
        for (const char* name : c.gear) {
            // The gear receives clones, so the objects in the local pool are not handed to the
            // profile, which outlives this test's pools.
            def_obj_t* clone = def_pool_t::new_object(name);
            ASSERT_TRUE(clone->clone(records.find(name)));
            ASSERT_TRUE(profile->gear.add_object(clone));
        }
        // No game definitions are passed; the bonus rows do not depend on them.
        mmissionshdl_t::show_summary(window_item, nullptr, &mission);
        // The limit is given in seconds and shown as minutes and seconds: 125 is 2 times 60 plus
        // 5, hence 02:05. The sniper row stays in place, with a blank text, when there is no range
        // to show.
        EXPECT_EQ(pml_rows(summary_bonus_view),
                  (std::vector<std::string>{std::string("/materials/ui/icon/b_sniper.mat|") + c.sniper,
                                            "/materials/ui/icon/b_timelimit.mat|<align hstyle=center "
                                            "vstyle=center>02:05</align>"}));
    }
    // The mission's "general" section is empty but present, and that must not be reported as
    // missing.
    EXPECT_EQ(log_count(msg_error, "missing 'general' section in mission def"), 0);
}

TEST_F(mmissionshdl_screen_t, missing_sections_are_reported_and_the_rest_is_shown)
{
    ASSERT_NE(open({}), nullptr);
    def_pool_t before, mission;
    ASSERT_TRUE(before.read_from("general { } goals { slot1 = \"*\" bonus_stealth = true }", -1, "b.def"));
    ASSERT_TRUE(mission.read_from("checkpoints { }", -1, "m.def"));
    // Fills the lists first, so that rows left over from this mission would be noticed after the
    // second one is shown.
    mmissionshdl_t::show_summary(window_item, nullptr, &before);
    ASSERT_EQ(screen_rows(window, summary_bonus_view).size(), 1u);
    // Resets the log so the counts below belong to the second summary alone.
    host_messages_reset();
    mmissionshdl_t::show_summary(window_item, nullptr, &mission);
    EXPECT_EQ(log_count(msg_error, "missing 'general' section in mission def"), 1);
    EXPECT_EQ(log_count(msg_error, "missing 'goals' section in mission def"), 1);
    // The stealth row is gone and the checkpoint row is there: a missing section empties its own
    // part without stopping the rest.
    EXPECT_EQ(screen_rows(window, summary_bonus_view), std::vector<std::string>{"@@bn_checkpoint@@"});
    EXPECT_TRUE(screen_rows(window, summary_species_view).empty());
    mmissionshdl_t::clear_summary(window_item);
    // A cleared line holds a single space, not an empty text.
    EXPECT_EQ(screen_value(window, summary_line_view), " ");
    EXPECT_TRUE(screen_rows(window, summary_bonus_view).empty());
}

// Translations are formats of the values the screen hands them, checked before use: a
// translation that asks for other values is shown as it stands.
TEST_F(mmissionshdl_screen_t, a_translation_asking_for_other_values_is_shown_as_it_stands)
{
    // The summary line has three texts to offer, but this format asks for a number and a place to
    // write to; the species row has one text and is asked for three. Formatting with them would
    // read or write memory that was never passed, so the strings must come out unformatted.
    write_file("/scripts/local.def", screen_local_def({{"g_mu_summary", "%d%n %s"}, {"g_um_tag4", "%s %s %s"}}));
    ASSERT_NE(open({}), nullptr);
    def_pool_t defs, mission;
    ASSERT_TRUE(defs.read_from(missions_game_def, -1, "game.def"));
    ASSERT_TRUE(mission.read_from("general { area = \"valley\" } goals { slot0 = \"deer\" }", -1, "m.def"));
    mmissionshdl_t::show_summary(window_item, &defs, &mission);
    EXPECT_EQ(screen_value(window, summary_line_view), "%d%n %s");
    EXPECT_EQ(screen_rows(window, summary_species_view), std::vector<std::string>{"%s %s %s"});
}

TEST_F(mmissionshdl_screen_t, the_gear_summary_pads_its_lists_and_shows_the_camouflage)
{
    ASSERT_NE(open({{"/missions/a.def", "general { name = \"a\" } goals { }\n"
                                        "gear { weapons = \"*\" \"weapons(rifle)\" = \"*scope_4x\" items = \"*\" "
                                        "\"items(calls)\" = \"*\" }\n"}}),
              nullptr);
    // Camouflage number 1 selects the entry "camo01" of the player definitions written in SetUp,
    // whose icon is checked further down.
    pprofile_t* profile = game_get_profile();
    (void)profile->get_hunter()->set_int("camo", 1);
    profile->gear.clear();
    def_pool_t records;
    ASSERT_TRUE(records.read_from("weapon_base { } eqitem_base { }\n"
                                  "rifle : weapon_base { icon = \"r.mat\" short = \"Rifle\" scope = \"scope_4x\" }\n"
                                  "bow : weapon_base { icon = \"b.mat\" short = \"Bow\" scope = \"no_such\" }\n"
                                  "calls : eqitem_base { icon = \"c.mat\" glow = \"cg.mat\" }",
                                  -1, "e.def"));
    // The item sits between the two weapons to show that the gear is split by kind and that the
    // weapons keep their order.
    for (const char* name : {"rifle", "calls", "bow"}) {
        def_obj_t* clone = def_pool_t::new_object(name);
        ASSERT_TRUE(clone->clone(records.find(name)));
        ASSERT_TRUE(profile->gear.add_object(clone));
    }
    mmissionshdl_t::show_gear_summary(window_item);
    // A weapon row is icon, short name and the scope's short name. "4x" comes from the equipment
    // definitions, and a scope that has no record there gives a blank.
    EXPECT_EQ(pml_rows(summary_weapons_view), (std::vector<std::string>{"r.mat|Rifle|4x", "b.mat|Bow| "}));
    // The stored text pairs the weapon with its scope's name; an unknown scope leaves the second
    // half empty.
    EXPECT_EQ(screen_rows(window, summary_weapons_view), (std::vector<std::string>{"rifle|scope_4x", "bow|"}));
    const std::vector<std::string> items = pml_rows(summary_items_view);
    ASSERT_EQ(items.size(), summary_item_rows);
    EXPECT_EQ(items[0], "c.mat|cg.mat");
    // Unused places are filled with blank rows, so the list has the same length whatever is
    // carried.
    for (u32 i = 1; i < summary_item_rows; ++i) EXPECT_EQ(items[i], " | ") << i;
    EXPECT_EQ(screen_value(window, summary_camo_view), "<img src=camo1.mat>");

    profile->gear.clear();
    mmissionshdl_t::show_gear_summary(window_item);
    // With an empty gear the weapon list still has its two rows, both blank.
    EXPECT_EQ(pml_rows(summary_weapons_view), (std::vector<std::string>{" | | ", " | | "}));
}

TEST_F(mmissionshdl_screen_t, hovering_a_bonus_or_species_row_hints_its_text)
{
    ASSERT_NE(open({}), nullptr);
    ui_act_param_t param{};
    // The hovered row's text arrives in the parameter, and for these two lists the hint is that
    // text unchanged.
    param.item = {"pml", "@@bn_stealth@@", 0, 0};
    for (u32 id : {summary_bonus_view, summary_species_view}) {
        const ui_view_t* view = window->root->find_component(id, false);
        EXPECT_STREQ(mmissionshdl_t::summary_hint(view, &param), "@@bn_stealth@@");
    }
    // The other lists give null, which means no hint.
    EXPECT_EQ(mmissionshdl_t::summary_hint(window->root->find_component(summary_weapons_view, false), &param), nullptr);
}

// ---- Selection, start, edit -------------------------------------------------------------------

TEST_F(mmissionshdl_screen_t, selecting_copies_the_gear_and_preselects_it)
{
    ASSERT_NE(open({{"/missions/a.def", "general { name = \"a\" area = \"valley\" } goals { }\n"
                                        "gear { rifles = \"*\" \"rifles(rifle)\" = \"*scope_4x\" }\n"},
                    {"/missions/b.def", "general { name = \"b\" } goals { }\n"}}),
              nullptr);
    // Opening the screen selects the first mission, which is what copied its gear section into the
    // shared pool; no explicit selection is needed here.
    const def_obj_t* gear = game_get_dpool()->find("gear");
    ASSERT_NE(gear, nullptr);
    EXPECT_STREQ(gear->get_dvalue("rifles", ""), "*");
    // The mission has no "time" key, so the hour falls to row 0, 5 am, and its missing weather to
    // the first one, fog.
    EXPECT_EQ(screen_value(window, summary_line_view), "Valley at @@g_en_05@@@@g_en_am@@ in Fog");
    // A mission without gear is refused: the summaries keep the last one's, the path moves on.
    host_messages_reset();
    select(1);
    EXPECT_EQ(log_count_containing(msg_error, "Missing gear section in /missions/b.def"), 1);
    // The path moves on before the mission is checked, so after a refusal path and summary belong
    // to different missions. Code that reads the summary must not assume they match.
    EXPECT_STREQ(hdl->selected_path, "/missions/b.def");
    EXPECT_EQ(screen_value(window, summary_line_view), "Valley at @@g_en_05@@@@g_en_am@@ in Fog");
}

TEST_F(mmissionshdl_screen_t, start_and_edit_queue_the_path_as_one_word)
{
    // The file name holds a space and a semicolon, either of which would split an unquoted
    // command.
    ASSERT_NE(open({{"/missions/my mission;quit.def", mission_text("m")}}), nullptr);
    struct start_case_t { i32 mode; i32 game_type; };
    // The same button sets a different game type depending on the bridge's mode: 3 from the scene
    // and 5 from the editor. The command stays the same.
    for (const start_case_t& c : {start_case_t{bridge_mode_scene, 3}, start_case_t{bridge_mode_editor, 5}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(screen_set_bridge_mode(c.mode));
        recorder->commands.clear();
        EXPECT_TRUE(screen_activate(window, missions_start_view));
        EXPECT_EQ(game_get_context()->get_int("game_type", 0), c.game_type);
        EXPECT_EQ(recorder->commands, std::vector<std::string>{"start \"/missions/my mission;quit.def\""});
    }
    recorder->commands.clear();
    // The bridge is still in editor mode from the last round of the loop above.
    EXPECT_TRUE(screen_activate(window, missions_edit_view));
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"edit \"/missions/my mission;quit.def\""});
}

TEST_F(mmissionshdl_screen_t, a_fresh_visit_reselects_the_mission_the_context_names)
{
    ASSERT_NE(open({{"/missions/a.def", mission_text("a")}, {"/missions/b.def", mission_text("b")},
                    {"/missions/c.def", mission_text("c")}}),
              nullptr);
    struct reselect_case_t { i32 mode; const char* key; const char* value; i32 row; };
    // In scene mode the mission is named by "ui_params", as the word "mission" directly followed
    // by the path, both compared without regard to case. In editor mode "edit_params" holds the
    // bare path. A file that is not listed, another leading word or the hunt mode selects row 0.
    // Cases expecting 0 follow ones that selected row 1 or 2, so a selection left from the
    // previous visit would fail.
    const reselect_case_t cases[] = {
        {bridge_mode_scene, "ui_params", "MISSION/missions/B.def", 1},
        {bridge_mode_scene, "ui_params", "mission/missions/none.def", 0},
        {bridge_mode_scene, "ui_params", "tournament/missions/c.def", 0},
        {bridge_mode_editor, "edit_params", "/missions/c.def", 2},
        {bridge_mode_hunt, "ui_params", "mission/missions/c.def", 0},
    };
    for (const reselect_case_t& c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(screen_set_bridge_mode(c.mode));
        // Clears the key of the previous case, which could otherwise decide this one.
        game_get_context()->clear();
        (void)game_get_context()->set_value(c.key, c.value);
        revisit();
        EXPECT_EQ(screen_selected_row(window, missions_list_view), c.row);
    }
}

// ---- Delete -----------------------------------------------------------------------------------

struct delete_case_t {
    const char* name;
    i32 missions;     // written as m1.def .. mN.def
    i32 selected;     // row selected before the question
    u32 answer;       // message box button: 1 Yes, 2 No
    i32 rows_after;
    i32 selected_after;
};

// After a deletion the selection moves to the row above: removing row 2 of five selects row 1. The
// first row has none above it, so row 0 stays selected with the next mission in it, and an emptied
// list has no selection, -1.
const delete_case_t delete_cases[] = {
    {"yes_on_the_only_mission_empties_the_list", 1, 0, 1, 0, -1},
    {"yes_on_the_third_of_five_selects_the_second", 5, 2, 1, 4, 1},
    {"yes_on_the_first_selects_the_new_first", 3, 0, 1, 2, 0},
    {"no_keeps_the_file", 3, 2, 2, 3, 2},
};

class mmissionshdl_delete_t : public mmissionshdl_screen_t, public testing::WithParamInterface<delete_case_t> {};

TEST_P(mmissionshdl_delete_t, answers_the_question)
{
    const delete_case_t& c = GetParam();
    std::vector<std::pair<std::string, std::string>> missions;
    for (i32 i = 1; i <= c.missions; ++i)
        missions.emplace_back("/missions/m" + std::to_string(i) + ".def", mission_text("m" + std::to_string(i)));
    ASSERT_NE(open(missions), nullptr);
    select(c.selected);
    // Rows count from 0 and the files from 1, so row 2 is m3.def. The names have a single digit,
    // which keeps their sorted order the same as their numbers.
    const std::string path = "/missions/m" + std::to_string(c.selected + 1) + ".def";
    EXPECT_TRUE(screen_activate(window, missions_delete_view));
    // The question opens as a message box, which is looked for after a frame has run.
    run_frames(1);
    ASSERT_TRUE(screen_box_open("messagebox"));
    EXPECT_TRUE(hdl->pending_delete);
    // Asking must not touch the file; it goes after the answer "Yes".
    EXPECT_TRUE(file_exists(path));
    ASSERT_TRUE(screen_answer_box("messagebox", c.answer));
    run_frames(2);
    // The flag is lowered by either answer, so a box opened later is not taken for the delete
    // question.
    EXPECT_FALSE(hdl->pending_delete);
    EXPECT_EQ(file_exists(path), c.answer != 1);
    EXPECT_EQ(static_cast<i32>(screen_rows(window, missions_list_view).size()), c.rows_after);
    EXPECT_EQ(screen_selected_row(window, missions_list_view), c.selected_after);
}
INSTANTIATE_TEST_SUITE_P(cases, mmissionshdl_delete_t, testing::ValuesIn(delete_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Editor warning, back ---------------------------------------------------------------------

TEST_F(mmissionshdl_screen_t, the_editor_warning_shows_once_per_profile)
{
    // Passing false leaves the profile without the warning flag, as a fresh one is.
    ASSERT_NE(open({{"/missions/a.def", mission_text("a")}}, false), nullptr);
    const ui_window_t* warning = ui_window_of(ui_wget("modal", "editor_warning"));
    ASSERT_NE(warning, nullptr);
    EXPECT_TRUE(warning->visible);
    EXPECT_EQ(warning->show_flags, ui_show_modal);
    // The flag is set when the warning is shown, not when it is closed, so it is already true
    // while the box is still up.
    EXPECT_TRUE(game_get_profile()->get_object("editor")->get_bool("warning", false));
    EXPECT_NE(game_get_bridge()->find_window("modal", "editor_warning"), nullptr);
    EXPECT_TRUE(screen_activate(ui_window_of(ui_wget("modal", "editor_warning")), userwarn_close_view));
    // Closing hides the window without destroying it, which is why the pointer can still be read
    // here and after the revisit.
    EXPECT_FALSE(warning->visible);
    revisit();
    EXPECT_FALSE(warning->visible);
}

TEST_F(mmissionshdl_screen_t, escape_presses_back)
{
    // Back opens the main menu, so its layout has to exist before the key is sent.
    write_file("/ui/mmain.esc", shipped("/ui/mmain.esc"));
    ASSERT_NE(open({{"/missions/a.def", mission_text("a")}}), nullptr);
    ui_act_param_t param{};
    param.key = {ui_key_escape, 0, 0};
    // The key goes to the mission list rather than to the back button, so this also shows that
    // escape works while the list receives the input. The screen reacts to the release of the key.
    EXPECT_TRUE(screen_act(window, missions_list_view, ui_act_key_up, &param));
    const ui_window_t* main = ui_window_of(ui_wget("menu", "main"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->visible);
    EXPECT_FALSE(window->visible);
}

}  // namespace
