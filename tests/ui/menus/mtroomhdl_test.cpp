// The trophy room in a booted client: the display texts of a trophy record and its antler table,
// then the screen on its shipped layout, opened by the room's camera starter in a world with two
// stands: walking the trophies, deleting in the global room, copying a hunt's trophy once, the
// animal posed on its stand with the camera round it, and a missing animal script reported.
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/menus/mtroomhdl.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/testdeer.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "tools/ogg_writer.h"

namespace {

std::string mtroom_shipped(const char* path)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A bagged buck of the test species: one measured side, the other missing.
const char* const mtroom_buck =
    "species = \"testdeer\" type = \"male\" species_name = \"Whitetail\" type_name = \"buck\"\n"
    "kill_time = 3725 kill_time_human = \"07/04/2026\" shoot_by = \"Ann\" kill_zone = \"heart\"\n"
    "weight = 154.3 score = 123.456 shoot_distance = 1000 num_all_shots = 5 num_all_hits = 3\n"
    "num_this_hits = 2 tip_spread = 12.5 inner_spread = 8 caption = \"First buck\"\n"
    "left_antler { score_type = \"measured\" typical_tynes_count = 2 typical_tyne_length00 = 3.25\n"
    "  typical_tyne_length01 = 4.5 atypical_tynes_count = 1 atypical_tyne_length00 = 1.5\n"
    "  beam_length = 20 all_total = 70.5 simple_score = 99 }\n";

// A doe of the test species without antlers.
const char* const mtroom_doe =
    "species = \"testdeer\" type = \"female\" species_name = \"Whitetail\" type_name = \"doe\" kill_time = 59\n";

// The room's level: two stands, then the camera starter, which opens the screen.
const char* const mtroom_room =
    "entity \"player_start\" { evalues { \"position\" : \"100 10 200\" \"rotation\" : \"0 90 0\" } }\n"
    "entity \"player_start\" { evalues { \"position\" : \"300 10 200\" \"rotation\" : \"0 -90 0\" } }\n"
    "entity \"actors.trophy_starter\" { }\n";

class mtroom_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const testkit_file_t& f : testdeer_files()) write_file(f.path, f.bytes);
        for (const char* path : {"/ui/mtroom.esc", "/ui/mtroom_table.esc", "/ui/msgbox.esc", "/scripts/animals/ai_trophy.esc"})
            write_file(path, mtroom_shipped(path));
        write_file("/music/track2.ogg", ogg_of_silence(ogg_rate / 2));
        write_file("/scripts/local.def", screen_local_def({{"g_tr_weight", "%.1f lbs"}, {"g_tr_dist", "%.1f yd"}}));
        write_file("/scripts/room.esc", mtroom_room);
        boot();
        run_frames(2);
        recorder = std::make_unique<screen_recorder_t>(&table);
    }
    void TearDown() override
    {
        recorder.reset();
        game_client_test_t::TearDown();
    }

    // A trophy record read from definition text, added to the profile object named.
    static def_obj_t* add_trophy(const char* pool, const char* text, const char* name = "trophy")
    {
        def_obj_t* trophies = game_get_profile()->get_object(pool);
        def_pool_t read;
        EXPECT_TRUE(read.read_from((std::string("t { ") + text + " }").c_str(), -1, "trophy"));
        def_obj_t* trophy = def_pool_t::new_object(name);
        EXPECT_TRUE(trophy->clone(read.get(0)));
        EXPECT_TRUE(trophies->add_object(trophy));
        return trophy;
    }
    // Opens the room as the main menu (game type 9: the global room) or a hunt does, and runs the
    // frame that shows the first trophy.
    ui_window_t* open(bool global)
    {
        (void)game_get_context()->set_int("game_type", global ? 9 : 1);
        if (!spawn_initialised("/scripts/room.esc")) return nullptr;
        window = ui_window_of(ui_wget("troom", "main"));
        hdl = window ? dynamic_cast<mtroomhdl_t*>(window->get_handler()) : nullptr;
        if (!hdl) return nullptr;
        run_frames(1);
        return window;
    }
    // The room's camera, locked while the test reads it.
    trophy_starter_t* camera() const
    {
        c_item_t* item = game_get_bridge()->scene_camera;
        return item ? dynamic_cast<trophy_starter_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    ai_trophy_animal_t* animal() const
    {
        return hdl && hdl->animal ? dynamic_cast<ai_trophy_animal_t*>(static_cast<entity_base_t*>(hdl->animal->data))
                                  : nullptr;
    }

    std::unique_ptr<screen_recorder_t> recorder;
    ui_window_t* window = nullptr;
    mtroomhdl_t* hdl = nullptr;
};

// ---- Display texts -----------------------------------------------------------------------------

TEST_F(mtroom_screen_t, the_display_texts_of_a_buck_with_one_measured_side)
{
    def_obj_t* buck = add_trophy("temp_trophies", mtroom_buck);
    def_pool_t scratch;
    def_obj_t* display = def_pool_t::new_object("temp");
    ASSERT_TRUE(scratch.add_object(display));
    mtroomhdl_t::fill_trophy_display(buck, display);
    struct text_case_t { const char* key; const char* text; };
    for (const text_case_t& c : {text_case_t{"species", "Whitetail (buck)"}, {"hunt_time", "01:02:05"},
                                 {"taken_on", "07/04/2026"}, {"shot_by", "Ann"}, {"kill_zone", "heart"},
                                 {"animal_weight", "154.3 lbs"}, {"trophy_score", "123.46"},
                                 {"shot_distance", "21.9 yd"}, {"total_shots_taken", "5"}, {"total_hunt_hits", "3"},
                                 {"this_animal_hits", "2"}, {"tip_spread", "12.50\""}, {"inner_spread", "8.00\""}}) {
        EXPECT_STREQ(display->get_dvalue(c.key, "(missing)"), c.text) << c.key;
    }
    const def_obj_t* left = display->find("left_antler");
    ASSERT_NE(left, nullptr);
    EXPECT_STREQ(left->get_dvalue("typical_tyne_length", "", 0), "A:  3.25\"");
    EXPECT_STREQ(left->get_dvalue("typical_tyne_length", "", 1), "B:  4.50\"");
    EXPECT_STREQ(left->get_dvalue("atypical_tyne_length", "", 0), "00:  1.50\"");
    EXPECT_STREQ(left->get_dvalue("beam_length", ""), "20.00\"");
    EXPECT_STREQ(left->get_dvalue("all_total", ""), "70.50\"");
    EXPECT_STREQ(left->get_dvalue("simple_score", ""), "0");
    EXPECT_EQ(display->find("right_antler"), nullptr);
    // The record itself is left as it was.
    EXPECT_STREQ(buck->find("left_antler")->get_dvalue("beam_length", ""), "20");

    char table[mtroom_table_size];
    ASSERT_TRUE(mtroomhdl_t::antler_table(display, table, sizeof table));
    EXPECT_STREQ(table,
                 "@@mm_antler_tip_spread@@:<align hstyle=right>12.50\"</align><br>"
                 "@@mm_antler_inner_spread@@:<align hstyle=right>8.00\"</align><br offset=15>"
                 "@@mm_typical_tynes@@: 2/0<br offset=5>"
                 "A:  3.25\"<hbr><offset hshift=100>-<br>"
                 "B:  4.50\"<hbr><offset hshift=100>-<br>"
                 "<offset vshift=15>@@mm_atypical_tynes@@: 1/0<br offset=5>"
                 "00:  1.50\"<hbr><offset hshift=100>-<br>");
}

TEST_F(mtroom_screen_t, hunt_times_and_unmeasured_antlers)
{
    struct time_case_t { i32 seconds; const char* text; };
    for (const time_case_t& c : {time_case_t{0, "00:00:00"}, {59, "00:00:59"}, {3600, "01:00:00"},
                                 {86399, "23:59:59"}, {360000, "100:00:00"}}) {
        def_obj_t record("t");
        ASSERT_TRUE(record.set_int("kill_time", c.seconds));
        def_obj_t display("temp");
        mtroomhdl_t::fill_trophy_display(&record, &display);
        EXPECT_STREQ(display.get_dvalue("hunt_time", ""), c.text) << c.seconds;
    }
    def_obj_t* simple = add_trophy("temp_trophies",
                                   "left_antler { score_type = \"simple\" simple_score = 88.456 }"
                                   " right_antler { score_type = \"Measured\" simple_score = 1 }");
    def_obj_t display("temp");
    mtroomhdl_t::fill_trophy_display(simple, &display);
    EXPECT_STREQ(display.find("left_antler")->get_dvalue("simple_score", ""), "88.46");
    EXPECT_STREQ(display.find("right_antler")->get_dvalue("simple_score", ""), "1.00");   // not exactly "measured"
    EXPECT_EQ(display.find_key("tip_spread"), nullptr);
    char table[mtroom_table_size] = "untouched";
    EXPECT_FALSE(mtroomhdl_t::antler_table(&display, table, sizeof table));
    EXPECT_STREQ(table, "untouched");
}

// ---- The screen --------------------------------------------------------------------------------

TEST_F(mtroom_screen_t, one_trophy_cannot_be_walked_and_two_walk_round)
{
    add_trophy("temp_trophies", mtroom_buck);
    ASSERT_NE(open(false), nullptr);
    EXPECT_FALSE(screen_active(window, mtroom_next_view));
    EXPECT_FALSE(screen_active(window, mtroom_previous_view));
    EXPECT_EQ(hdl->current, 0);
    EXPECT_EQ(screen_value(window, mtroom_time_view), "01:02:05");
    EXPECT_EQ(screen_value(window, mtroom_caption_view), "First buck");
    EXPECT_EQ(screen_value(window, mtroom_left_score_view), "@@mm_tabled@@");
    EXPECT_TRUE(screen_shown(window, mtroom_table_group_view));
    EXPECT_TRUE(screen_shown(window, mtroom_hunt_view));
    EXPECT_FALSE(screen_shown(window, mtroom_global_view));

    // Two trophies (hiding emptied the hunt's): shown again, the room is walked as a ring.
    (void)ui_whide(window->item);
    EXPECT_EQ(game_get_profile()->get_object("temp_trophies")->count(), 0);
    add_trophy("temp_trophies", mtroom_buck);
    add_trophy("temp_trophies", mtroom_doe);
    (void)ui_wshow(window->item, 0);
    run_frames(1);
    EXPECT_TRUE(screen_active(window, mtroom_next_view));
    EXPECT_TRUE(screen_active(window, mtroom_previous_view));
    ASSERT_EQ(hdl->current, 0);
    EXPECT_TRUE(screen_activate(window, mtroom_previous_view));
    EXPECT_EQ(hdl->current, 1);
    EXPECT_EQ(screen_value(window, mtroom_time_view), "00:00:59");
    EXPECT_EQ(screen_value(window, mtroom_left_score_view), "@@mm_tr_scorena@@");
    EXPECT_FALSE(screen_shown(window, mtroom_table_group_view));
    EXPECT_TRUE(screen_activate(window, mtroom_next_view));
    EXPECT_EQ(hdl->current, 0);
}

TEST_F(mtroom_screen_t, deleting_moves_to_the_next_trophy_and_the_last_one_presses_exit)
{
    add_trophy("trophies", mtroom_buck, "trophy00");
    add_trophy("trophies", mtroom_doe, "trophy01");
    ASSERT_NE(open(true), nullptr);
    EXPECT_TRUE(screen_shown(window, mtroom_global_view));
    EXPECT_FALSE(screen_shown(window, mtroom_hunt_view));
    ASSERT_TRUE(screen_activate(window, mtroom_delete_view));
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(1);
    const def_obj_t* trophies = game_get_profile()->get_object("trophies");
    ASSERT_EQ(trophies->count(), 1);
    EXPECT_STREQ(trophies->get(0)->get_name(), "trophy01");
    EXPECT_EQ(hdl->current, 0);
    EXPECT_EQ(screen_value(window, mtroom_time_view), "00:00:59");
    EXPECT_FALSE(screen_active(window, mtroom_next_view));
    EXPECT_TRUE(recorder->commands.empty());

    ASSERT_TRUE(screen_activate(window, mtroom_delete_view));
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(1);
    // The exit ran in that frame: the room's world, and the screen with it, are gone, and the
    // front end comes back.
    EXPECT_EQ(trophies->count(), 0);
    ASSERT_FALSE(recorder->commands.empty());
    EXPECT_EQ(recorder->commands[0], "exit");
    EXPECT_EQ(ui_wget("troom", "main"), nullptr);
}

TEST_F(mtroom_screen_t, a_hunts_trophy_is_copied_once_and_the_rest_goes_with_the_room)
{
    // The global room's first trophy was deleted: one trophy, numbered 1.
    add_trophy("trophies", mtroom_doe, "trophy01");
    add_trophy("temp_trophies", mtroom_buck);
    add_trophy("temp_trophies", mtroom_doe);
    ASSERT_NE(open(false), nullptr);
    EXPECT_TRUE(screen_active(window, mtroom_copy_view));
    ASSERT_TRUE(screen_activate(window, mtroom_copy_view));
    EXPECT_FALSE(screen_active(window, mtroom_copy_view));
    ASSERT_TRUE(screen_activate(window, mtroom_copy_view));
    def_obj_t* trophies = game_get_profile()->get_object("trophies");
    ASSERT_EQ(trophies->count(), 2);
    EXPECT_STREQ(trophies->get(1)->get_name(), "trophy02");   // the next number, never one taken
    EXPECT_STREQ(trophies->get(1)->get_dvalue("caption", ""), "First buck");
    // Walking away and back finds it copied still; the other one can be copied.
    ASSERT_TRUE(screen_activate(window, mtroom_next_view));
    EXPECT_TRUE(screen_active(window, mtroom_copy_view));
    ASSERT_TRUE(screen_activate(window, mtroom_next_view));
    EXPECT_FALSE(screen_active(window, mtroom_copy_view));

    (void)ui_whide(window->item);
    EXPECT_EQ(game_get_profile()->get_object("temp_trophies")->count(), 0);
    EXPECT_EQ(game_get_profile()->get_object("trophies")->count(), 2);
}

// The copy button blinks from white to red and back every two seconds, growing as it reddens:
// on the clock of 1/60 s a frame, half way (60 frames) it is red at 1.2 times its size. The
// global room has nothing to copy: its button keeps the layout's text.
TEST_F(mtroom_screen_t, the_copy_button_blinks_in_the_hunts_room_only)
{
    add_trophy("temp_trophies", mtroom_buck);
    ASSERT_NE(open(false), nullptr);
    run_frames(59);
    EXPECT_EQ(screen_value(window, mtroom_copy_view), "@@mm_add2global@@|FF3030FF|1.2");
    (void)ui_whide(window->item);
    ASSERT_TRUE(game_get_bridge()->remove_window(window->item));
    add_trophy("trophies", mtroom_buck, "trophy00");
    ASSERT_NE(open(true), nullptr);
    run_frames(59);
    EXPECT_EQ(screen_value(window, mtroom_copy_view), "@@mm_add2global@@");
}

// A trophy stands on the first stand, an African one on the second; the camera orbits the stand
// at least 1.5 times the animal's reach away, never nearer than 350 at first and at most 500.
TEST_F(mtroom_screen_t, the_trophy_stands_on_its_stand_with_the_camera_round_it)
{
    add_trophy("temp_trophies", mtroom_buck);
    add_trophy("temp_trophies", (std::string(mtroom_doe) + " african = true").c_str());
    ASSERT_NE(open(false), nullptr);
    for (const f32 stand_x : {100.0f, 300.0f}) {
        SCOPED_TRACE(stand_x);
        ai_trophy_animal_t* posed = animal();
        trophy_starter_t* view = camera();
        ASSERT_NE(posed, nullptr);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(posed->trophy_flags & trophy_shown);
        EXPECT_EQ(posed->position.x, stand_x);
        EXPECT_EQ(view->focus.x, stand_x);
        ASSERT_GT(posed->sphere_radius, 0.0f);
        const f32 reach = 1.5f * (posed->sphere_centre.length() + posed->sphere_radius);
        EXPECT_FLOAT_EQ(view->distance_min, reach);
        EXPECT_EQ(view->distance_max, 500.0f);
        EXPECT_FLOAT_EQ(view->distance, reach > 350.0f ? reach : 350.0f);
        ASSERT_TRUE(screen_activate(window, mtroom_next_view));
    }
}

TEST_F(mtroom_screen_t, a_drag_on_the_species_turns_or_moves_the_camera_until_released)
{
    add_trophy("temp_trophies", mtroom_buck);
    ASSERT_NE(open(false), nullptr);
    struct drag_case_t { u8 buttons; u8 mode; };
    for (const drag_case_t& c : {drag_case_t{ui_mouse_first, 2}, {ui_mouse_second, 1},
                                 {ui_mouse_first | ui_mouse_second, 2}}) {
        SCOPED_TRACE(c.buttons);
        ui_act_param_t param{};
        param.mouse.buttons = c.buttons;
        EXPECT_TRUE(screen_act(window, mtroom_species_view, ui_act_mouse_down, &param));
        EXPECT_TRUE(hdl->rotating);
        EXPECT_EQ(camera()->mouse_mode, c.mode);
        EXPECT_NE(window->capture_view, nullptr);
        EXPECT_TRUE(screen_act(window, mtroom_species_view, ui_act_mouse_up, &param));
        EXPECT_FALSE(hdl->rotating);
        EXPECT_EQ(camera()->mouse_mode, 0);
        EXPECT_EQ(window->capture_view, nullptr);
    }
    ui_act_param_t middle{};
    middle.mouse.buttons = ui_mouse_third;
    EXPECT_FALSE(screen_act(window, mtroom_species_view, ui_act_mouse_down, &middle));
    EXPECT_FALSE(hdl->rotating);
}

TEST_F(mtroom_screen_t, an_animal_that_cannot_be_cloned_is_reported_and_tried_again)
{
    write_file("/scripts/animals/ai_trophy.esc", "entity \"no.such.class\" { }\n");
    add_trophy("temp_trophies", mtroom_buck);
    ASSERT_NE(open(false), nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "cannot clone /init/scripts/animals/ai_trophy.esc"), 1);
    EXPECT_EQ(hdl->current, -1);
    EXPECT_EQ(screen_value(window, mtroom_time_view), " ");
    run_frames(1);
    EXPECT_EQ(log_count_containing(msg_error, "cannot clone /init/scripts/animals/ai_trophy.esc"), 2);
}

}  // namespace

namespace {

// The shipped files: the main menu's trophy room with one buck of the shipped deer, started as
// the main menu starts it.
class mtroom_shipped_t : public game_client_test_t {};

TEST_F(mtroom_shipped_t, the_main_menus_room_poses_a_buck_on_its_first_stand)
{
    boot_shipped_front_end();
    def_obj_t* trophies = game_get_profile()->get_object("trophies");
    def_pool_t read;
    ASSERT_TRUE(read.read_from("trophy00 { species = \"deer\" type = \"buck\" species_name = \"Deer\" type_name = \"buck\""
                               " kill_time = 3725 pose = 0 }",
                               -1, "trophy"));
    def_obj_t* trophy = def_pool_t::new_object("trophy", 0);
    ASSERT_TRUE(trophy->clone(read.get(0)));
    ASSERT_TRUE(trophies->add_object(trophy));
    ASSERT_EQ(game_get_context()->get_int("game_type", 0), 9);
    host_messages_reset();
    exec("start /scripts/helpers/trophy_room.def");
    run_frames(3);
    ui_window_t* window = ui_window_of(ui_wget("troom", "main"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible);
    auto* room = dynamic_cast<mtroomhdl_t*>(window->get_handler());
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->global_room);
    EXPECT_EQ(room->current, 0);
    EXPECT_EQ(screen_value(window, mtroom_time_view), "01:02:05");
    ASSERT_NE(room->animal, nullptr);
    const auto* buck = dynamic_cast<ai_trophy_animal_t*>(static_cast<entity_base_t*>(room->animal->data));
    ASSERT_NE(buck, nullptr);
    EXPECT_TRUE(buck->trophy_flags & trophy_shown);
    EXPECT_EQ(buck->position.x, 300.0f);   // the first of the room's two stands
    EXPECT_EQ(buck->position.z, 400.0f);
    EXPECT_EQ(game_get_bridge()->player_starts.get_count(), 2u);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
