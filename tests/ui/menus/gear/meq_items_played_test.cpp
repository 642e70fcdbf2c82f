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

// A row as the frame drew it: its text and the colours of its pictures and glyphs.
struct drawn_row_t {
    std::string text;
    std::vector<u32> pictures;   // AARRGGBB, the row's box first, then the item's picture
    std::vector<u32> glyphs;
};

drawn_row_t drawn(const ui_view_t* view)
{
    drawn_row_t out;
    const ui_rect_t& r = view->rect;
    const i32 layer = view->window ? view->window->layer : 0;
    for (i32 i = 0; i < host_gfx_ui_count(); ++i) {
        const ui_draw_item_t* item = host_gfx_ui_item(i);
        const f32 x = (item->quad.box.left + item->quad.box.right) / 2, y = (item->quad.box.top + item->quad.box.bottom) / 2;
        if (item->view_id != view->id || item->window_layer != layer || item->quad.hidden || x < r.left || x > r.right ||
            y < r.bottom || y > r.top)
            continue;
        if (item->quad.glyph < 0) out.pictures.push_back(item->quad.color);
        else if (item->quad.glyph > ' ') {
            out.text += static_cast<char>(item->quad.glyph);
            out.glyphs.push_back(item->quad.color);
        }
    }
    return out;
}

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
        if (!boot_to_main_menu() || !click("menu", "main", mmain_missions_button) || !wait_window("menu", "user_missions", 60))
            return nullptr;
        if (wait_window("modal", "editor_warning", 10) && !click("modal", "editor_warning", userwarn_close_view)) return nullptr;
        if (!click("menu", "user_missions", missions_items_view) || !wait_window("menu", "eq_items", 60)) return nullptr;
        run_frames(45);   // the screen comes in
        return shown("menu", "eq_items");
    }
    // The row of the list that shows the item, or null.
    static const ui_view_t* row_of(ui_window_t* screen, const char* item)
    {
        const auto* list = dynamic_cast<const ui_list_t*>(screen->find_view(meq_list_view));
        for (u32 slot = 0; list && slot < list->button_count; ++slot) {
            const ui_button_t* row = list->button_at(slot);
            if (row->shown && drawn(row).text == item) return row;
        }
        return nullptr;
    }
    // Presses the left button on one view, moves the hand across to another in four moves and
    // lets go there.
    void drag(const ui_view_t* from, const ui_view_t* to)
    {
        const f32 x0 = (from->rect.left + from->rect.right) / 2, y0 = (from->rect.top + from->rect.bottom) / 2;
        const f32 x1 = (to->rect.left + to->rect.right) / 2, y1 = (to->rect.top + to->rect.bottom) / 2;
        ASSERT_TRUE(host_input_move_pointer(x0, y0));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_first, 1.0f));
        run_frames(1);
        for (int i = 1; i <= 4; ++i) {
            ASSERT_TRUE(host_input_move_pointer(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4));
            run_frames(1);
        }
        ASSERT_TRUE(host_input_press(mouse_first, 0.0f));
        run_frames(2);
    }
};

TEST_F(meq_items_played_t, items_the_mission_does_not_allow_are_drawn_inactive_and_refuse_a_drag)
{
    ui_window_t* screen = open_items();
    ASSERT_NE(screen, nullptr);
    // The demo mission's gear allows the calls and nothing else.
    const ui_view_t* grunt = row_of(screen, "grunt");
    const ui_view_t* cover = row_of(screen, "cover");
    const ui_view_t* binoculars = row_of(screen, "binoculars");
    ASSERT_NE(grunt, nullptr);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(binoculars, nullptr);
    const drawn_row_t allowed = drawn(grunt);
    for (const ui_view_t* row : {cover, binoculars}) {
        const drawn_row_t refused = drawn(row);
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
