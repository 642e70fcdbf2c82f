// The options tabs as a player meets them on the shipped data, through the host's input alone
// and read from the frame as drawn: the graphics tab's video modes under the pointer and scrolled
// by their scroll bar's knob, and the sound tab's volume sliders.
#include <string>
#include <vector>

#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/ui_draw.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

class options_played_t : public mode_player_t {
protected:
    // The main menu's Options, and the tab window of that name once it shows; null when not.
    ui_window_t* open_tab(const char* tab, u32 tab_button)
    {
        // The machine offers two window sizes more than the host's: one more than the list has rows,
        // the smallest below 800 x 600.
        gfx_device_t* device = host_gfx_find_device("gl", "headless");
        if (!device || !host_gfx_add_mode(device, 640, 480, 32, 60) || !host_gfx_add_mode(device, 1280, 1024, 32, 60)) return nullptr;
        if (!boot_to_main_menu() || !open_from_main(mmain_options_button, "options")) return nullptr;
        if (tab_button && !click("menu", "options", tab_button)) return nullptr;
        return wait_window("menu_tab", tab, 60) ? shown("menu_tab", tab) : nullptr;
    }
    // Moves the pointer to a point and runs two frames.
    void point_at(f32 x, f32 y)
    {
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(2);
    }
};

// The checked video mode stands out from the others on a box that reads over the scene behind;
// under the pointer it shows its columns as its look lays them out, not its raw value
// ("800x600| | "); scrolled by its knob, the list keeps the checked row's look, apart from the
// unchecked rows and under the pointer in its new place as before the scroll.
TEST_F(options_played_t, the_video_modes_show_the_checked_row_under_the_pointer_and_through_a_scroll)
{
    ui_window_t* tab = open_tab("graphics", 0);
    ASSERT_NE(tab, nullptr);
    auto* modes = dynamic_cast<ui_list_t*>(tab->find_view(mgraphics_mode_view));
    ASSERT_NE(modes, nullptr);
    run_frames(45);
    // The size in use, 800 x 600, is the second: a scroll by a row keeps it in view.
    const i32 checked = modes->selection;
    ASSERT_EQ(checked, 1);
    const u32 row_id = ui_list_button_base + static_cast<u32>(checked);
    const ui_view_t* row = tab->find_view(row_id);
    ASSERT_NE(row, nullptr);
    const drawn_view_t before = drawn(row);
    ASSERT_FALSE(before.text.empty());
    ASSERT_FALSE(before.pictures.empty());
    // The list lies over the scene, now grass, now mountains: the checked row's box reads over
    // either only when it is mostly opaque (a faint tint vanishes where the colours meet it).
    EXPECT_GE(before.pictures[0] >> 24, 0xc0u) << std::hex << before.pictures[0];
    const ui_view_t* other = tab->find_view(ui_list_button_base + static_cast<u32>(checked) + 1);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(drawn(other).pictures.at(0), before.pictures[0]);

    point_at((row->area.left + row->area.right) / 2, (row->area.top + row->area.bottom) / 2);
    const drawn_view_t hovered = drawn(row);
    EXPECT_EQ(hovered.text.find('|'), std::string::npos) << hovered.text;
    EXPECT_EQ(hovered.text, before.text);
    run_frames(30);   // a player's pause over the row

    // The knob dragged down its bar in ten moves of the mouse, as far as the list goes: a row.
    const auto* bar = dynamic_cast<const ui_slider_t*>(tab->find_view(mgraphics_mode_view + 1));
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->is_active()) << "the list has no more modes than rows: " << modes->item_count() << " in " << modes->rows;
    const ui_rect_t knob = bar->knob_at(bar->position);
    const f32 x = (knob.left + knob.right) / 2;
    f32 y = (knob.top + knob.bottom) / 2;
    point_at(x, y);
    ASSERT_TRUE(host_input_press(mouse_first, 1.0f));
    run_frames(1);
    const i32 first = modes->first_visible;
    for (int step = 0; step < 10; ++step) {
        y -= 11.0f;
        ASSERT_TRUE(host_input_move_pointer(x, y));
        run_frames(1);
    }
    ASSERT_TRUE(host_input_press(mouse_first, 0.0f));
    run_frames(25);
    ASSERT_NE(modes->first_visible, first);
    // The checked row, now the list's first, drawn in the checked look.
    const ui_view_t* top = nullptr;
    for (u32 slot = 0; slot < modes->button_count; ++slot)
        if (modes->button_at(slot)->shown && modes->button_at(slot)->id == row_id) top = modes->button_at(slot);
    ASSERT_NE(top, nullptr) << "the checked row scrolled out of view";
    const drawn_view_t scrolled = drawn(top);
    EXPECT_EQ(scrolled.text, before.text);
    ASSERT_FALSE(scrolled.pictures.empty());
    EXPECT_EQ(scrolled.pictures[0], before.pictures[0]) << "the checked row lost its look";
    EXPECT_GE(scrolled.pictures[0] >> 24, 0xc0u) << "the checked row's box no longer reads over the scene: " << std::hex
                                                 << scrolled.pictures[0];
    EXPECT_EQ(modes->selection, checked);
    // Below it an unchecked row: the checked one still stands out from it.
    for (u32 slot = 0; slot < modes->button_count; ++slot) {
        const ui_button_t* b = modes->button_at(slot);
        if (!b->shown || b->id != row_id + 1) continue;
        const drawn_view_t plain = drawn(b);
        ASSERT_FALSE(plain.pictures.empty());
        EXPECT_NE(plain.pictures[0], scrolled.pictures[0]) << "the checked row looks as an unchecked one after the scroll";
    }
    // Under the pointer in its new place it shows its columns, not its raw value, on a box that
    // reads over the scene.
    point_at((top->area.left + top->area.right) / 2, (top->area.top + top->area.bottom) / 2);
    const drawn_view_t pointed = drawn(top);
    EXPECT_EQ(pointed.text, before.text) << "the scrolled checked row under the pointer";
    ASSERT_FALSE(pointed.pictures.empty());
    EXPECT_GE(pointed.pictures[0] >> 24, 0xc0u) << std::hex << pointed.pictures[0];
}

// The music and effects volumes show their knobs on their tracks, as the gamma slider of the
// graphics tab does.
TEST_F(options_played_t, the_volume_sliders_show_their_knobs)
{
    ui_window_t* tab = open_tab("sound", moptions_tab_view + moptions_sound_tab);
    ASSERT_NE(tab, nullptr);
    run_frames(10);
    for (u32 id : {msound_music_view, msound_sfx_view}) {
        SCOPED_TRACE(id);
        const auto* slider = dynamic_cast<const ui_slider_t*>(tab->find_view(id));
        ASSERT_NE(slider, nullptr);
        const drawn_view_t seen = drawn(slider);
        ASSERT_EQ(seen.pictures.size(), 2u) << "the track and its knob";
        EXPECT_TRUE(slider->is_active());
        EXPECT_GE(seen.pictures[1] >> 24, 0xc0u) << std::hex << seen.pictures[1];
    }
}

}  // namespace
