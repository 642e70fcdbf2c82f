// The animal database on its shipped layout in a world with the database's camera starter and
// listed animals the test places: which species the scene shows and which kinds it has, the scene
// a species starts (its path quoted), the kind buttons, the drags over the scene and the way out.
#include "tests/support/gcc_bounds_warnings.h"
#include "ui/menus/manimaldbhdl.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/actors/starters/starter_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

// Three species: the deer (index 4) whose scene runs, an elk whose scene path has a blank and a
// ';' (a command of its own if it were not quoted), and a hare without a scene.
const char* const animaldb_game_def =
    "species {\n"
    "    deer { name = \"Deer\" index = 4 animal_db = \"/scripts/animal_db/deer.def\"\n"
    "           desc0 = \"Grazes at dusk.\" desc1 = \"Sheds its antlers in winter.\" }\n"
    "    elk { name = \"Elk\" index = 7 animal_db = \"/scripts/animal db/elk;quit.def\" }\n"
    "    hare { name = \"Hare\" index = 9 }\n"
    "}\n";

std::string animaldb_shipped(const char* path)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class manimaldbhdl_scene_t : public starter_fixture_t {
protected:
    void SetUp() override
    {
        starter_fixture_t::SetUp();
        if (HasFatalFailure()) return;
        for (const char* path : {"/ui/manimaldb.esc", "/ui/manimaldb_desc.esc"})
            write_file(path, animaldb_shipped(path));
        write_file("/defs/game.def", animaldb_game_def);
        write_file("/ui/adb_pointer.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        ASSERT_NE(ui_pinsert(0, "/ui/adb_pointer.esc"), nullptr);
        // A buck and a fawn of the deer, kinds 1 and 3; none of kind 2.
        buck.kind = 1;
        buck.key = 4;
        fawn.kind = 3;
        fawn.key = 4;
        fawn.position = vec3(400, 0, 0);
        buck_item = list_animal(&buck);
        fawn_item = list_animal(&fawn);
        ASSERT_NE(buck_item, nullptr);
        ASSERT_NE(fawn_item, nullptr);
        starter = spawn<animaldb_starter_t>("/scripts/animaldb.esc", "entity \"actors.animaldb_starter\" { }\n");
        ASSERT_NE(starter, nullptr);
        run_frames(20);   // the start-up sweep, with the world frozen
        window = ui_window_of(w->bridge->find_window("animaldb", "main"));
        ASSERT_NE(window, nullptr);
        screen = dynamic_cast<manimaldbhdl_t*>(window->get_handler());
        ASSERT_NE(screen, nullptr);
        recorder = std::make_unique<screen_recorder_t>(&table);
    }
    void TearDown() override
    {
        recorder.reset();
        (void)ui_premove(0);
        starter_fixture_t::TearDown();
    }

    ui_window_t* desc_window() const
    {
        auto* portal = dynamic_cast<ui_portal_t*>(window->root->find_component(manimaldb_portal_view, false));
        return portal ? portal->get_child() : nullptr;
    }
    ui_list_t* species_list() const
    {
        return dynamic_cast<ui_list_t*>(window->root->find_component(manimaldb_list_view, false));
    }

    listed_animal_t buck, fawn;   // outlive the world
    c_item_t* buck_item = nullptr;
    c_item_t* fawn_item = nullptr;
    animaldb_starter_t* starter = nullptr;
    ui_window_t* window = nullptr;
    manimaldbhdl_t* screen = nullptr;
    std::unique_ptr<screen_recorder_t> recorder;
};

// The scene's first animal names the species: its row is selected without starting its scene
// again, its texts are shown, the kind the scene lacks has its button disabled, and the
// starter is asked for kind 1.
TEST_F(manimaldbhdl_scene_t, the_scene_animal_identifies_the_species_and_its_kinds)
{
    EXPECT_EQ(screen->species, 4);
    EXPECT_EQ(screen_rows(window, manimaldb_list_view),
              (std::vector<std::string>{"Deer|/scripts/animal_db/deer.def", "Elk|/scripts/animal db/elk;quit.def",
                                        "Hare|"}));
    EXPECT_EQ(screen_selected_row(window, manimaldb_list_view), 0);
    EXPECT_TRUE(screen_active(window, manimaldb_kind1_view));
    EXPECT_FALSE(screen_active(window, manimaldb_kind2_view));
    EXPECT_TRUE(screen_active(window, manimaldb_kind3_view));
    EXPECT_EQ(screen_value(window, manimaldb_name_view), "Deer");
    EXPECT_EQ(screen_value(window, manimaldb_desc0_view), "Grazes at dusk.");
    EXPECT_EQ(screen_value(desc_window(), manimaldb_desc1_view), "Sheds its antlers in winter.");
    EXPECT_EQ(starter->shown, buck_item);
    EXPECT_EQ(recorder->commands, std::vector<std::string>{});

    // Kind 3 is asked for once; pressing it again changes nothing.
    EXPECT_TRUE(screen_activate(window, manimaldb_kind3_view));
    EXPECT_EQ(starter->next, fawn_item);
    EXPECT_EQ(screen->shown_kind, 3);
    run_frames(12);
    ASSERT_EQ(starter->shown, fawn_item);
    EXPECT_TRUE(screen_activate(window, manimaldb_kind3_view));
    EXPECT_EQ(starter->next, nullptr);
}

// Rows of the list chosen by the player: the species shown starts nothing; another starts its
// scene as one quoted word with the database's game type; one without a scene (listed
// inactive) starts nothing.
TEST_F(manimaldbhdl_scene_t, another_species_starts_its_quoted_scene_the_shown_one_nothing)
{
    struct choice_case_t { const char* name; i32 row; const char* command; };
    const choice_case_t cases[] = {
        {"the_shown_species", 0, nullptr},
        {"a_species_without_scene", 2, nullptr},
        {"another_species", 1, "start \"/scripts/animal db/elk;quit.def\""},
    };
    for (const choice_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        recorder->commands.clear();
        (void)game_get_context()->set_int("game_type", 9);
        ASSERT_TRUE(species_list()->select_item(c.row, true));
        EXPECT_EQ(recorder->commands, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
        EXPECT_EQ(game_get_context()->get_int("game_type", 0), c.command ? manimaldb_game_type : 9);
    }
}

// A drag over the scene hides the pointer, captures the input and lets the impulses through to
// the camera: the left button turns it (mode 2), the right one zooms (mode 1) and wins over the
// left; the middle one does nothing. The release gives everything back.
TEST_F(manimaldbhdl_scene_t, a_drag_over_the_scene_turns_or_zooms_the_camera_until_released)
{
    ui_view_t* scene = window->root->find_component(manimaldb_scene_view, false);
    ASSERT_NE(scene, nullptr);
    struct drag_case_t { const char* name; u8 buttons; u8 mode; };
    const drag_case_t cases[] = {
        {"left_turns", ui_mouse_first, starter_mouse_orbit},
        {"right_zooms", ui_mouse_second, starter_mouse_zoom},
        {"both_zoom", ui_mouse_first | ui_mouse_second, starter_mouse_zoom},
        {"middle_ignored", ui_mouse_third, 0},
    };
    for (const drag_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ui_act_param_t down{};
        down.mouse.buttons = c.buttons;
        EXPECT_EQ(screen->handle(scene, ui_act_mouse_down, &down), c.mode != 0);
        EXPECT_EQ(starter->mouse_mode, c.mode);
        EXPECT_EQ(ui_pindex(), c.mode ? -1 : 0);
        EXPECT_EQ(window->capture_view, c.mode ? scene : nullptr);
        ui_act_param_t up{};
        up.mouse.buttons = c.buttons;
        (void)screen->handle(scene, ui_act_mouse_up, &up);
        EXPECT_EQ(starter->mouse_mode, 0);
        EXPECT_EQ(ui_pindex(), 0);
        EXPECT_EQ(window->capture_view, nullptr);
        EXPECT_EQ(screen->dragging, 0);
    }
}

TEST_F(manimaldbhdl_scene_t, exit_and_escape_end_the_scene)
{
    EXPECT_TRUE(screen_activate(window, manimaldb_exit_view));
    ui_act_param_t escape{};
    escape.key.key = ui_key_escape;
    EXPECT_TRUE(screen->handle(window->root, ui_act_key_up, &escape));
    EXPECT_EQ(recorder->commands, (std::vector<std::string>{"exit", "exit"}));
}

}  // namespace
