// The two browsing screens on the data the build ships, opened from the main menu by the
// player's clicks: the weapon catalogue shows its first weapon and the map database the demo
// valley's page with its pictures, and Back leads home from both, with no error on the way.
#include <string>

#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

class browsers_boot_t : public game_client_test_t {
protected:
    static std::string value_of(const char* name, u32 view_id, const char* value = "value")
    {
        const ui_window_t* window = ui_window_of(ui_wget("menu", name));
        const ui_view_t* view = window ? window->find_view(view_id) : nullptr;
        char text[512] = {};
        if (view) (void)view->get_value(value, text, sizeof text);
        return text;
    }
    // Back on the main menu, the scene behind it starts again behind its loading bar.
    void back_home(const char* screen)
    {
        click_view("menu", screen, mbrowser_back_view);
        EXPECT_TRUE(window_shown("menu", "main"));
        EXPECT_FALSE(window_shown("menu", screen));
        run_frames(5 + 30);
    }
};

TEST_F(browsers_boot_t, the_catalogue_and_the_map_database_open_from_the_main_menu_and_lead_back)
{
    boot_shipped_front_end();
    ASSERT_NE(world(), nullptr);
    ASSERT_TRUE(window_shown("menu", "main"));

    click_view("menu", "main", mmain_weapon_button);
    ASSERT_TRUE(window_shown("menu", "weapon"));
    EXPECT_EQ(value_of("weapon", mweapon_long_view), "@@weapon_30-06_bolt@@");
    EXPECT_EQ(value_of("weapon", mweapon_desc_view), "@@weapon_30-06_bolt_desc@@");
    back_home("weapon");

    click_view("menu", "main", mmain_mapdb_button);
    ASSERT_TRUE(window_shown("menu", "mapdb"));
    EXPECT_EQ(value_of("mapdb", mmapdb_name_view), "Demo valley");
    EXPECT_EQ(value_of("mapdb", mmapdb_first_picture + 3, "text"),
              "<img src=/materials/ui/maps/demo_hunt_3.mat width=240 height=200>");
    click_view("menu", "mapdb", mmapdb_next_view);   // the wide valley, then round to the first
    EXPECT_EQ(value_of("mapdb", mmapdb_name_view), "Wide valley");
    click_view("menu", "mapdb", mmapdb_next_view);
    EXPECT_EQ(value_of("mapdb", mmapdb_name_view), "Demo valley");
    back_home("mapdb");

    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
