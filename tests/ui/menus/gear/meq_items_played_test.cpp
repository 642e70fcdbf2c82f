// The items screen as a player meets it on the shipped data, through the host's input alone and
// read from the frame as drawn: the demo mission allows only its calls, so its other items are
// drawn inactive, say so under the pointer, and a drag of one is refused.
#include <algorithm>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/ui_draw.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

// Brightness of a colour as drawn over black: its channels' sum times its alpha.
u32 strength(u32 argb)
{
    return ((argb >> 16 & 0xff) + (argb >> 8 & 0xff) + (argb & 0xff)) * (argb >> 24) / 255;
}

class meq_items_played_t : public mode_player_t {
protected:
    // The demo mission's items screen, from the main menu through the missions screen.
    ui_window_t* open_items()
    {
        if (!boot_to_main_menu() || !open_from_main(mmain_missions_button, "user_missions")) return nullptr;
        if (wait_window("modal", "editor_warning", 10) && !click("modal", "editor_warning", userwarn_close_view)) return nullptr;
        if (!click("menu", "user_missions", missions_items_view) || !wait_window("menu", "eq_items", 60)) return nullptr;
        run_frames(45);   // the screen comes in
        return shown("menu", "eq_items");
    }
    // The row of the list that shows the item, or null.
    static const ui_view_t* row_of(ui_window_t* screen, const char* item) { return mode_player_t::row_of(screen, meq_list_view, item); }
};

TEST_F(meq_items_played_t, items_the_mission_does_not_allow_are_drawn_inactive_and_refuse_a_drag)
{
    ui_window_t* screen = open_items();
    ASSERT_NE(screen, nullptr);
    // The demo mission's gear allows the calls and nothing else.
    const ui_view_t* grunt = row_of(screen, "Gruntcall");
    const ui_view_t* cover = row_of(screen, "Coverscent");
    const ui_view_t* binoculars = row_of(screen, "Binoculars");
    ASSERT_NE(grunt, nullptr);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(binoculars, nullptr);
    const drawn_view_t allowed = drawn(grunt);
    for (const ui_view_t* row : {cover, binoculars}) {
        const drawn_view_t refused = drawn(row);
        SCOPED_TRACE(refused.text);
        ASSERT_GE(refused.pictures.size(), 2u);
        ASSERT_GE(allowed.pictures.size(), 2u);
        ASSERT_FALSE(refused.glyphs.empty());
        EXPECT_NE(refused.pictures[0], allowed.pictures[0]) << "the same box as an item the mission allows";
        EXPECT_LT(strength(refused.pictures[1]), strength(allowed.pictures[1])) << "the item's picture not faded";
        EXPECT_LT(strength(refused.glyphs[0]), strength(allowed.glyphs[0])) << "the item's name not greyed";
    }

    // Under the pointer the row says why; dragged onto the first slot it is refused.
    const ui_view_t* first_slot = screen->find_view(meq_items_first_slot_view);
    ASSERT_NE(first_slot, nullptr);
    ASSERT_TRUE(host_input_move_pointer((cover->rect.left + cover->rect.right) / 2, (cover->rect.top + cover->rect.bottom) / 2));
    run_frames(2);
    char hint[512] = {};
    (void)host_gfx_ui_text(basehdl_hint_view, hint, sizeof hint);
    EXPECT_EQ(std::string(hint), "This hunt does not allow this item: it cannot be taken along.");
    drag(cover, first_slot);
    run_frames(2);
    EXPECT_EQ(screen_value(screen, meq_items_first_slot_view), " | ");
    // An allowed one goes in.
    drag(grunt, first_slot);
    run_frames(2);
    EXPECT_NE(screen_value(screen, meq_items_first_slot_view), " | ");
    const pprofile_t* profile = game_get_profile();
    ASSERT_NE(profile, nullptr);
    std::vector<std::string> gear;
    for (i32 i = 0; i < profile->gear.count(); ++i) gear.emplace_back(profile->gear.get(i)->get_name());
    EXPECT_EQ(std::find(gear.begin(), gear.end(), "cover_scent"), gear.end());
    EXPECT_NE(std::find(gear.begin(), gear.end(), "grunt_call"), gear.end());
}

}  // namespace
