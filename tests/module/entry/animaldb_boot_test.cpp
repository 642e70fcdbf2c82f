// The animal database on the data the build ships: the main menu's button starts the deer's
// scene, whose camera starter opens the database screen, and the screen names the deer and
// offers its three kinds.
#include <string>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

using animaldb_boot_t = game_client_test_t;

TEST_F(animaldb_boot_t, the_main_menu_starts_the_deer_scene_and_its_screen_names_the_deer)
{
    boot_shipped_front_end();
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(window_shown("menu", "main"));
    host_messages_reset();

    click_view("menu", "main", mmain_animaldb_button);
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), manimaldb_game_type);
    manimaldbhdl_t* screen = nullptr;
    ui_window_t* window = nullptr;
    for (int i = 0; i < 60 && !(screen && screen->species != -1); ++i) {
        run_frames(1);
        window = ui_window_of(ui_wget("animaldb", "main"));
        screen = window ? dynamic_cast<manimaldbhdl_t*>(window->get_handler()) : nullptr;
    }
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->species, 1);
    EXPECT_EQ(log_count_containing(msg_message, ": start /scripts/animal_db/whitetail.def"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "spawning map script /maps/animal_db/world.esc"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "3 animals created"), 1);
    EXPECT_EQ(screen_value(window, manimaldb_name_view), "White-tailed deer");
    for (u32 kind : {manimaldb_kind1_view, manimaldb_kind2_view, manimaldb_kind3_view})
        EXPECT_TRUE(screen_active(window, kind)) << kind;
    EXPECT_EQ(screen_selected_row(window, manimaldb_list_view), 0);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
