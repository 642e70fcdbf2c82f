// The tournaments screen in a booted client: the listing of "/tournaments" with the best scores,
// the deadline and species slots of a selection, starting an authored or a generated tournament
// (the seeded start and population, the refusals that hide the splash again), deleting, and the
// score file handed to the desktop's text editor through the host's temporary file.
#include "ui/menus/modes/mtournamentshdl.h"
#include "ui/menus/modes/mmissionshdl.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/gfx_devices.h"
#include "testkit/screen_kit.h"
#include "testkit/testkit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"

namespace {

std::string tournaments_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two areas: "valley" with two player starts 20000 units apart (each far enough from the other
// for a herd), "open" without a world script. "deer" has what the population needs to make
// animals: 2, 3 or 4 of them at low, mid and high density.
const char* const tournaments_game_def =
    "map_areas {\n"
    "  valley { name = \"Valley\" path = \"/maps/valley\" weather { fog { name = \"Fog\" } } }\n"
    "  open { name = \"Open\" path = \"/maps/open\" weather { sun { name = \"Sun\" } } }\n"
    "}\n"
    "species {\n"
    "  deer { name = \"Deer\" slot_full = \"df.mat\"\n"
    "    freehunt_counts = \"2,3,4\" maximal_herd_size = 100\n"
    "    hunger_pattern = \"0:0.5\" thirst_pattern = \"0:0.5\" rest_pattern = \"0:0.5\" sex_pattern = \"0:0.5\"\n"
    "    buck { gender = 1 } doe { gender = 2 } }\n"
    "  elk { name = \"Elk\" slot_full = \"ef.mat\" }\n"
    "  boar { name = \"Boar\" slot_full = \"bf.mat\" }\n"
    "  hare { name = \"Hare\" slot_full = \"hf.mat\" }\n"
    "}\n";

const char* const tournaments_valley_world =
    "entity \"world.map\" { }\n"
    "entity \"player_start\" { evalues { \"position\" : \"500 10 500\" } }\n"
    "entity \"player_start\" { evalues { \"position\" : \"500 10 -19500\" } }\n";

// A tournament of the valley: general with the keys given, goals, gear, and the rest given.
std::string tournament_text(const std::string& general, const std::string& rest = "")
{
    return "general { area = \"valley\" time = 3 " + general + " }\ngoals { slot0 = \"deer\" }\ngear { }\n" + rest;
}

class mtournamentshdl_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* layout : {"/ui/mtournaments.esc", "/ui/msgbox.esc", "/ui/mmain.esc", "/ui/sload.esc", "/defs/ui/btn.def"})
            write_file(layout, tournaments_shipped(layout));
        write_file("/defs/equipment_bases.def", tournaments_shipped("/defs/equipment_bases.def"));
        write_file("/defs/game.def", tournaments_game_def);
        write_file("/maps/valley/world.esc", tournaments_valley_world);
        write_file("/defs/equipment.def", screen_equipment_def({{"rifle", "rifle_base", "short = \"Rifle\""}}));
        write_file("/scripts/local.def", screen_local_def({{"g_tn_deadline", "%d|%d|%d"},
                                                           {"g_tn_deadline_day", "%d-%02d-%02d"},
                                                           {"g_tn_deletequestion", "Delete %s?"},
                                                           {"g_to_scoretournament", "%s: %d"}}));
    }

    void TearDown() override
    {
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // Writes the files (path, text) and boots; with_ai adds the AI environment to the world.
    bool boot_with(const std::vector<std::pair<std::string, std::string>>& files, bool with_ai = false)
    {
        for (const auto& [path, text] : files) write_file(path, text);
        boot();
        run_frames(2);
        if (with_ai) {
            write_file("/scripts/ai_env.esc", "entity \"ai.environment\" { name \"ai_environment\" }\n");
            if (!spawn_initialised("/scripts/ai_env.esc")) return false;
        }
        return game_get_bridge() != nullptr;
    }
    // Opens the screen through the bridge, as the main menu does.
    ui_window_t* open_screen()
    {
        recorder = std::make_unique<screen_recorder_t>(&table);
        window_item = game_get_bridge()->insert_window("menu", "tournaments", 0, "/ui/mtournaments.esc");
        window = ui_window_of(window_item);
        hdl = window ? dynamic_cast<mtournamentshdl_t*>(window->get_handler()) : nullptr;
        return hdl ? window : nullptr;
    }
    ui_window_t* open(const std::vector<std::pair<std::string, std::string>>& files, bool with_ai = false)
    {
        return boot_with(files, with_ai) ? open_screen() : nullptr;
    }
    // Hides and shows the screen again: a fresh visit, which lists the folder anew.
    void revisit()
    {
        (void)ui_whide(window_item);
        (void)ui_wshow(window_item, 0);
    }
    // Replaces the folder's one tournament with a new file (a new name: the cache keeps files it
    // mapped), with a score of 70 saved for it when scored, and visits the screen again, which
    // selects it.
    void only_tournament(const std::string& text, bool scored = false)
    {
        static int made = 0;
        const std::string path = "/tournaments/only" + std::to_string(++made) + ".def";
        std::filesystem::create_directories(data_dir + "/tournaments");
        for (const auto& entry : std::filesystem::directory_iterator(data_dir + "/tournaments"))
            std::filesystem::remove(entry.path());
        write_file(path, text);
        if (scored) { ASSERT_TRUE(mtournamentshdl_t::save_score(path.c_str(), 70, nullptr)); }
        if (!window) (void)open_screen();
        else revisit();
    }
    void select(i32 row)
    {
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(tournaments_list_view, false));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->select_item(row, true));
    }
    std::vector<std::string> pml_rows(u32 view_id) const
    {
        std::vector<std::string> rows;
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(view_id, false));
        ui_list_item_t item;
        item.mask = ui_item_pml;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) rows.emplace_back(item.pml);
        return rows;
    }
    // An object of "__dpool" as definition text ("" when absent).
    static std::string dpool_text(const char* object)
    {
        const def_obj_t* found = game_get_dpool()->find(object);
        if (!found) return "";
        std::vector<char> text(static_cast<size_t>(found->write_to_mem(nullptr, 0)) + 1);
        (void)found->write_to_mem(text.data(), static_cast<i32>(text.size()));
        return text.data();
    }

    std::unique_ptr<screen_recorder_t> recorder;
    c_item_t* window_item = nullptr;
    ui_window_t* window = nullptr;
    mtournamentshdl_t* hdl = nullptr;
};

// ---- Listing ----------------------------------------------------------------------------------

TEST_F(mtournamentshdl_screen_t, lists_tournament_files_by_name_with_their_best_scores)
{
    ASSERT_TRUE(boot_with({{"/tournaments/b.def", tournament_text("name = \"b\" tournament_id = 1")},
                           {"/tournaments/A.DEF", tournament_text("name = \"A\" tournament_id = 2")},
                           {"/tournaments/unnamed.def", tournament_text("tournament_id = 3")},
                           {"/tournaments/notes.txt", tournament_text("name = \"notes\"")},
                           {"/tournaments/x.def/inner.def", tournament_text("name = \"inner\"")},
                           {"/tournaments/broken.def", "gear { }\n"},
                           {"/tournaments/.def", tournament_text("name = \"dot\"")}}));
    ASSERT_TRUE(mtournamentshdl_t::save_score("/tournaments/b.def", 55, nullptr));
    ASSERT_NE(open_screen(), nullptr);
    EXPECT_EQ(screen_rows(window, tournaments_list_view),
              (std::vector<std::string>{"/tournaments/unnamed.def", "/tournaments/A.DEF", "/tournaments/b.def"}));
    EXPECT_EQ(pml_rows(tournaments_list_view), (std::vector<std::string>{"@@g_mu_unnamed@@|0", "A|0", "b|55"}));
    EXPECT_EQ(log_count_containing(msg_error, "Invalid tournament file /tournaments/broken.def"), 1);
    EXPECT_EQ(screen_selected_row(window, tournaments_list_view), 0);
    EXPECT_STREQ(hdl->selected_path, "/tournaments/unnamed.def");
    // An upper-case ".DEF" is a tournament all the same: it is summarised when selected.
    select(1);
    EXPECT_STREQ(hdl->selected_path, "/tournaments/A.DEF");
    EXPECT_EQ(log_count_containing(msg_error, "corrupted"), 0);
}

TEST_F(mtournamentshdl_screen_t, an_empty_folder_presses_back_with_the_notice)
{
    ASSERT_NE(open({}), nullptr);
    EXPECT_FALSE(window->visible);
    const ui_window_t* main = ui_window_of(ui_wget("menu", "main"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->visible);
    EXPECT_TRUE(screen_box_open("messagebox"));
    EXPECT_STREQ(hdl->selected_path, "");
}

// ---- Selection: deadline and species slots ----------------------------------------------------

struct deadline_case_t {
    const char* name;
    const char* deadline;   // seconds after now, or "none" for no key
    bool scored;            // a score file is there to show
    const char* shown;
    bool scores_active;
};

const deadline_case_t deadline_cases[] = {
    {"one_second_ahead_shows_zeros", "1", true, "0|0|0", true},
    {"a_day_an_hour_a_minute_and_a_second_ahead", "90061", true, "1|1|1", true},
    {"the_last_minute_of_its_last_week", "604799", true, "6|23|59", true},
    {"open_but_with_no_score_to_show", "90061", false, "1|1|1", false},
    {"at_now_the_tournament_is_over", "0", true, "@@g_tn_expired@@", false},
    {"without_a_deadline_it_is_over", "none", true, "@@g_tn_expired@@", false},
};

// "Show scores" is active before the deadline while the tournament has a score file to show.
TEST_F(mtournamentshdl_screen_t, the_deadline_counts_down_and_closes_the_score_view)
{
    ASSERT_TRUE(boot_with({}));
    for (const deadline_case_t& c : deadline_cases) {
        SCOPED_TRACE(c.name);
        // A selection that straddles a change of second is run again.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::time_t now = std::time(nullptr);
            const std::string key = std::string(c.deadline) == "none"
                                        ? ""
                                        : "deadline = " + std::to_string(static_cast<long long>(now) + std::stoll(c.deadline));
            only_tournament(tournament_text("name = \"t\" tournament_id = 1 " + key), c.scored);
            ASSERT_NE(hdl, nullptr);
            if (std::time(nullptr) == now) break;
        }
        EXPECT_EQ(screen_value(window, tournaments_deadline_view), c.shown);
        EXPECT_EQ(screen_active(window, tournaments_scores_view), c.scores_active);
    }
}

// A deadline a week or more away is told by its day, as the shipped tournaments' (the first of
// January 2036, UTC) is, and not as thousands of days, hours and minutes.
TEST_F(mtournamentshdl_screen_t, a_deadline_beyond_a_week_shows_its_day)
{
    ASSERT_TRUE(boot_with({}));
    only_tournament(tournament_text("name = \"t\" tournament_id = 1 deadline = 2082758400"), true);
    ASSERT_NE(hdl, nullptr);
    EXPECT_EQ(screen_value(window, tournaments_deadline_view), "2036-01-01");
    EXPECT_TRUE(screen_active(window, tournaments_scores_view));
}

TEST_F(mtournamentshdl_screen_t, six_slots_take_the_first_known_species_with_a_density)
{
    // Eleven entries: an unknown type and a density of 0 take no slot; the seventh known one is
    // past the six slots. A density of 7 counts as high, one of -3 or not a number as 0 (no
    // slot), each reported with the file, the entry and the value.
    const std::string entries =
        "tournament {\n"
        "  a { type = \"deer\" density = 7 }\n  minus { type = \"elk\" density = -3 }\n"
        "  odd { type = \"elk\" density = nan }\n  b { type = \"unicorn\" density = 2 }\n"
        "  c { type = \"elk\" density = 0 }\n  d { type = \"elk\" density = 1 }\n"
        "  e { type = \"boar\" density = 2 }\n  f { type = \"hare\" density = 3 }\n"
        "  g { type = \"deer\" density = 1 }\n  h { type = \"boar\" density = 1 }\n"
        "  i { type = \"hare\" density = 2 }\n"
        "}\n";
    ASSERT_NE(open({{"/tournaments/a.def", tournament_text("name = \"a\" tournament_id = 1", entries)},
                    {"/tournaments/b.def", tournament_text("name = \"b\" tournament_id = 2")}}),
              nullptr);
    for (const char* warned : {"/tournaments/a.def: tournament.a.density = 7 is out of range; 3 is used",
                               "/tournaments/a.def: tournament.minus.density = -3 is out of range; 0 is used",
                               "/tournaments/a.def: tournament.odd.density = nan is out of range; 0 is used"})
        EXPECT_EQ(log_count_containing(msg_warning, warned), 1) << warned;
    const std::vector<std::string> species = {"deer", "elk", "boar", "hare", "deer", "boar"};
    const std::vector<i32> density = {3, 1, 2, 3, 1, 1};
    const std::vector<std::string> labels = {"@@g_fh_phigh@@", "@@g_fh_plow@@", "@@g_fh_pmid@@",
                                             "@@g_fh_phigh@@", "@@g_fh_plow@@", "@@g_fh_plow@@"};
    const std::vector<std::string> icons = {"df.mat|Deer", "ef.mat|Elk", "bf.mat|Boar", "hf.mat|Hare", "df.mat|Deer", "bf.mat|Boar"};
    for (u32 k = 0; k < tournament_slot_count; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(hdl->slot_species[k], species[k]);
        EXPECT_EQ(hdl->slot_density[k], density[k]);
        EXPECT_EQ(screen_value(window, tournaments_density_view + k * tournaments_slot_step), labels[k]);
        EXPECT_EQ(screen_value(window, tournaments_species_view + k * tournaments_slot_step), icons[k]);
    }
    // A tournament without entries empties every slot.
    select(1);
    for (u32 k = 0; k < tournament_slot_count; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(hdl->slot_density[k], 0);
        EXPECT_STREQ(hdl->slot_species[k], "");
        EXPECT_EQ(screen_value(window, tournaments_density_view + k * tournaments_slot_step), "@@g_fh_pnone@@");
        EXPECT_EQ(screen_value(window, tournaments_species_view + k * tournaments_slot_step), tournaments_empty_slot);
    }
}

// The deadline and the delete question are translations used as formats: one that asks for other
// values than the screen gives is shown as it stands, and nothing is read past the values.
TEST_F(mtournamentshdl_screen_t, translations_asking_for_other_values_are_shown_as_they_stand)
{
    write_file("/scripts/local.def", screen_local_def({{"g_tn_deadline", "%s left, %s"}, {"g_tn_deletequestion", "Delete %d %s?"}}));
    const std::string open_until = "deadline = " + std::to_string(static_cast<long long>(std::time(nullptr)) + 86400);
    ASSERT_NE(open({{"/tournaments/a.def", tournament_text("name = \"a\" tournament_id = 1 " + open_until)}}), nullptr);
    EXPECT_EQ(screen_value(window, tournaments_deadline_view), "%s left, %s");
    EXPECT_FALSE(screen_active(window, tournaments_scores_view));   // no score to show yet
    EXPECT_TRUE(screen_activate(window, tournaments_delete_view));
    run_frames(1);
    ASSERT_TRUE(screen_box_open("messagebox"));
    constexpr u32 box_text_view = 11;
    EXPECT_EQ(screen_value(ui_window_of(ui_wget("modal", "messagebox")), box_text_view), "Delete %d %s?");
    ASSERT_TRUE(screen_answer_box("messagebox", 2));
    run_frames(2);
    EXPECT_TRUE(file_exists("/tournaments/a.def"));
}

// ---- Start ------------------------------------------------------------------------------------

TEST_F(mtournamentshdl_screen_t, an_authored_tournament_starts_its_file_as_one_quoted_word)
{
    const char* path = "/tournaments/my cup;quit.def";
    ASSERT_TRUE(boot_with({{path, tournament_text("name = \"cup\" tournament_id = 1", "trails { a { bond = \"-\" } }\n")}}));
    def_obj_t* trophies = game_get_profile()->get_object("temp_trophies");
    ASSERT_NE(trophies, nullptr);
    ASSERT_NE(trophies->find("old", -1, true), nullptr);
    ASSERT_NE(game_get_dpool()->find("left_over", -1, true), nullptr);
    ASSERT_NE(open_screen(), nullptr);
    recorder->commands.clear();
    EXPECT_TRUE(screen_activate(window, tournaments_start_view));
    EXPECT_EQ(recorder->commands, std::vector<std::string>{"start \"/tournaments/my cup;quit.def\""});
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 4);
    EXPECT_STREQ(game_get_context()->get_dvalue("tournament", ""), path);
    EXPECT_EQ(trophies->count(), 0);
    EXPECT_EQ(game_get_dpool()->find("left_over"), nullptr);
}

// The same random_seed draws the same start and the same animals; random_seed 0 draws a new seed
// on every start. The deer's density 7 asks for the high count, four.
TEST_F(mtournamentshdl_screen_t, a_seeded_tournament_draws_the_same_start_and_animals_every_time)
{
    const std::string deer = "tournament { a { type = \"deer\" density = 7 } }\n";
    ASSERT_NE(open({{"/tournaments/a.def", tournament_text("name = \"a\" tournament_id = 1 random_seed = 1234", deer)},
                    {"/tournaments/b.def", tournament_text("name = \"b\" tournament_id = 2 random_seed = 0", deer)}},
                   true),
              nullptr);
    struct drawn_t { std::string start, animals; };
    const auto start = [this]() {
        EXPECT_TRUE(screen_activate(window, tournaments_start_view));
        return drawn_t{dpool_text("start_positions"), dpool_text("animals")};
    };
    recorder->commands.clear();
    const drawn_t first = start(), second = start();
    EXPECT_EQ(recorder->commands, (std::vector<std::string>{"start", "start"}));
    EXPECT_NE(first.start.find("start_position"), std::string::npos);
    EXPECT_EQ(first.start, second.start);
    EXPECT_EQ(first.animals, second.animals);
    ASSERT_EQ(game_get_dpool()->find("animals")->count(), 4);
    EXPECT_STREQ(game_get_dpool()->find("general")->get_dvalue("name", ""), "a");

    select(1);
    const drawn_t third = start(), fourth = start();
    EXPECT_EQ(game_get_dpool()->find("animals")->count(), 4);
    EXPECT_NE(third.animals, fourth.animals);
    EXPECT_EQ(log_count_containing(msg_error, "tournament"), 0);
}

// The tournament's hour is the file's number, of any size: the generated start draws its animals
// for it as for any other hour.
TEST_F(mtournamentshdl_screen_t, a_generated_start_takes_an_hour_of_any_size)
{
    const std::string deer = "tournament { a { type = \"deer\" density = 7 } }\n";
    std::string late = tournament_text("name = \"late\" tournament_id = 1 random_seed = 1234", deer);
    std::string early = tournament_text("name = \"early\" tournament_id = 2 random_seed = 1234", deer);
    late.replace(late.find("time = 3"), 8, "time = 2147483647");
    early.replace(early.find("time = 3"), 8, "time = -2147483648");
    ASSERT_NE(open({{"/tournaments/a.def", late}, {"/tournaments/b.def", early}}, true), nullptr);
    for (i32 row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        select(row);
        recorder->commands.clear();
        EXPECT_TRUE(screen_activate(window, tournaments_start_view));
        EXPECT_EQ(recorder->commands, std::vector<std::string>{"start"});
        EXPECT_EQ(game_get_dpool()->find("animals")->count(), 4);
    }
}

struct refused_start_case_t {
    const char* name;
    const char* area;
    const char* message;
};

const refused_start_case_t refused_start_cases[] = {
    {"an_area_without_player_starts", "open", "error getting tournament start positions in /maps/open/world.esc"},
    {"an_area_the_game_does_not_know", "nowhere", "error getting tournament map area map_areas.nowhere"},
    // Read as a path the name would find the valley's weathers, an area without a map.
    {"an_area_name_the_level_refuses", "valley.weather", "error getting tournament map area map_areas.valley.weather"},
};

// A refused start queues nothing and takes the loading splash down again.
TEST_F(mtournamentshdl_screen_t, a_refused_generated_start_hides_the_splash)
{
    ASSERT_TRUE(boot_with({}));
    for (const refused_start_case_t& c : refused_start_cases) {
        SCOPED_TRACE(c.name);
        only_tournament("general { area = \"" + std::string(c.area) + "\" name = \"t\" tournament_id = 1 }\ngoals { }\ngear { }\n");
        ASSERT_NE(hdl, nullptr);
        host_messages_reset();
        recorder->commands.clear();
        EXPECT_FALSE(screen_activate(window, tournaments_start_view));
        EXPECT_EQ(log_count_containing(msg_error, c.message), 1);
        EXPECT_TRUE(recorder->commands.empty());
        EXPECT_EQ(ui_wget("splash", "load"), nullptr);
    }
}

// The summary reads the tournament's hour and area as the hunt reads them: an hour that is no
// number shows the last row, where the hunt begins it, and an area name the hunt refuses is "not
// found", though read as a path it would find one of the valley's weathers.
TEST_F(mtournamentshdl_screen_t, a_damaged_hour_and_an_unusable_area_show_as_the_hunt_reads_them)
{
    write_file("/scripts/local.def", screen_local_def({{"g_mu_summary", "%s at %s in %s"}}));
    ASSERT_NE(open({{"/tournaments/a.def", "general { area = \"valley.weather.fog\" time = nan name = \"a\" "
                                           "tournament_id = 1 }\ngoals { }\ngear { }\n"}}),
              nullptr);
    EXPECT_EQ(screen_selected_row(window, tournaments_list_view), 0);
    EXPECT_EQ(screen_value(window, summary_line_view), "not found at @@g_en_21@@@@g_en_pm@@ in not found");
}

// ---- Delete -----------------------------------------------------------------------------------

struct tournament_delete_case_t {
    const char* name;
    i32 tournaments;   // written as t1.def .. tN.def
    i32 selected;      // row selected before the question
    u32 answer;        // message box button: 1 Yes, 2 No
    i32 rows_after;
    i32 selected_after;
};

const tournament_delete_case_t tournament_delete_cases[] = {
    {"yes_on_the_third_of_five_selects_the_second", 5, 2, 1, 4, 1},
    {"yes_on_the_first_selects_the_new_first", 3, 0, 1, 2, 0},
    {"no_keeps_the_file", 3, 2, 2, 3, 2},
};

class mtournamentshdl_delete_t : public mtournamentshdl_screen_t,
                                 public testing::WithParamInterface<tournament_delete_case_t> {};

TEST_P(mtournamentshdl_delete_t, answers_the_question)
{
    const tournament_delete_case_t& c = GetParam();
    std::vector<std::pair<std::string, std::string>> files;
    for (i32 i = 1; i <= c.tournaments; ++i)
        files.emplace_back("/tournaments/t" + std::to_string(i) + ".def",
                           tournament_text("name = \"t" + std::to_string(i) + "\" tournament_id = " + std::to_string(i)));
    ASSERT_NE(open(files), nullptr);
    select(c.selected);
    const std::string path = "/tournaments/t" + std::to_string(c.selected + 1) + ".def";
    EXPECT_TRUE(screen_activate(window, tournaments_delete_view));
    run_frames(1);
    ASSERT_TRUE(screen_box_open("messagebox"));
    EXPECT_TRUE(hdl->pending_delete);
    ASSERT_TRUE(screen_answer_box("messagebox", c.answer));
    run_frames(2);
    EXPECT_FALSE(hdl->pending_delete);
    EXPECT_EQ(file_exists(path), c.answer != 1);
    EXPECT_EQ(static_cast<i32>(screen_rows(window, tournaments_list_view).size()), c.rows_after);
    EXPECT_EQ(screen_selected_row(window, tournaments_list_view), c.selected_after);
}
INSTANTIATE_TEST_SUITE_P(cases, mtournamentshdl_delete_t, testing::ValuesIn(tournament_delete_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Deleting the only tournament leaves an empty folder: back is pressed and the notice shown.
TEST_F(mtournamentshdl_screen_t, deleting_the_only_tournament_goes_back_with_the_notice)
{
    ASSERT_NE(open({{"/tournaments/only.def", tournament_text("name = \"only\" tournament_id = 1")}}), nullptr);
    EXPECT_TRUE(screen_activate(window, tournaments_delete_view));
    run_frames(1);
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(2);
    EXPECT_FALSE(file_exists("/tournaments/only.def"));
    EXPECT_FALSE(window->visible);
    EXPECT_TRUE(screen_box_open("messagebox"));
}

// ---- Show scores ------------------------------------------------------------------------------

// A file as the game's VFS reads it (the client writes into the home folder, not the data).
std::string vfs_text(const char* path)
{
    const i32 file = tw__vfs_open(path, 0, 0666);
    if (file < 0) return "";
    std::string text(static_cast<size_t>(tw_vfs_fstat(file)), '\0');
    const bool read = tw_vfs_read(file, text.data(), static_cast<i32>(text.size())) == static_cast<i32>(text.size());
    (void)tw_vfs_close(file);
    return read ? text : "";
}

std::string os_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(mtournamentshdl_screen_t, show_scores_hands_the_host_a_copy_of_the_score_file)
{
    const std::string open_until = "deadline = " + std::to_string(static_cast<long long>(std::time(nullptr)) + 86400);
    ASSERT_TRUE(boot_with({{"/tournaments/a.def", tournament_text("name = \"a\" tournament_id = 1 " + open_until)},
                           {"/tournaments/b.def", tournament_text("name = \"b\" tournament_id = 2 " + open_until)}}));
    ASSERT_TRUE(mtournamentshdl_t::save_score("/tournaments/a.def", 70, nullptr));
    ASSERT_NE(open_screen(), nullptr);
    const std::string temp = hdl->temp_file;
    ASSERT_FALSE(temp.empty());
    EXPECT_TRUE(std::filesystem::exists(temp));

    host_gfx_clear_calls();
    EXPECT_TRUE(screen_activate(window, tournaments_scores_view));
    ASSERT_EQ(host_gfx_find_call("oswindow_open_text(", 0), 0);
    EXPECT_EQ(std::string(host_gfx_call(0)), "oswindow_open_text(0, " + temp + ")");
    EXPECT_EQ(os_file(temp), vfs_text("/tournaments/a.pts"));
    EXPECT_NE(os_file(temp).find("#a: 70\r\n"), std::string::npos);
    // Without a score file nothing is shown.
    select(1);
    host_gfx_clear_calls();
    EXPECT_TRUE(screen_activate(window, tournaments_scores_view));
    EXPECT_EQ(host_gfx_find_call("oswindow_open_text(", 0), -1);

    // Hiding removes the file; the next visit makes a new one when the scores are shown.
    (void)ui_whide(window_item);
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_STREQ(hdl->temp_file, "");
    (void)ui_wshow(window_item, 0);
    host_gfx_clear_calls();
    EXPECT_TRUE(screen_activate(window, tournaments_scores_view));
    ASSERT_EQ(host_gfx_find_call("oswindow_open_text(", 0), 0);
    EXPECT_EQ(os_file(hdl->temp_file), vfs_text("/tournaments/a.pts"));
    const std::string second = hdl->temp_file;
    (void)game_get_bridge()->remove_window(window_item);
    EXPECT_FALSE(std::filesystem::exists(second));
}

TEST_F(mtournamentshdl_screen_t, escape_presses_back)
{
    ASSERT_NE(open({{"/tournaments/a.def", tournament_text("name = \"a\" tournament_id = 1")}}), nullptr);
    ui_act_param_t param{};
    param.key = {ui_key_escape, 0, 0};
    EXPECT_TRUE(screen_act(window, tournaments_list_view, ui_act_key_up, &param));
    const ui_window_t* main = ui_window_of(ui_wget("menu", "main"));
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->visible);
    EXPECT_FALSE(window->visible);
}

}  // namespace
