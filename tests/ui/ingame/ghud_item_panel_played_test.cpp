// The HUD's item panel as a player browses it in a free hunt started from its screen on the data
// the build ships, through the host's input alone and read from the frame as drawn: the items
// dragged onto the items screen's slots, the binoculars among them, come into the hunt, and the
// item key C slides the panel onto the screen with every item carried, in the slots' order; a
// step to the next row shows that row's item in the item line at the bottom left. The item line
// names an item as the items screen's list does, while browsing and in hand alike, each item
// taken in hand by its number key.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "tests/ui/menus/modes/mode_player.h"
#include "tolv/ui_frame.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

constexpr i32 key_item_next = 46;   // C: the next item of the HUD's item panel
constexpr const char* box_picture = "/materials/2d/uidefault.mat";   // the looks' boxes

// A picture the last frame drew: its material and where it lies (y up).
struct picture_t {
    std::string src;
    ui_rect_t box;
};

// The pictures of the last frame drawn in a window's layer whose middles lie inside the
// rectangle and on the 1024 x 768 reference screen, boxes left out, top to bottom.
std::vector<picture_t> pictures_in(const ui_window_t* window, const ui_rect_t& r)
{
    std::vector<picture_t> out;
    const ui_draw_list_t* list = ui_frame_list();
    for (u32 i = 0; list && i < list->count; ++i) {
        const ui_draw_item_t& item = list->items[i];
        if (item.window_layer != window->layer || !item.src || item.quad.hidden || std::string(item.src) == box_picture)
            continue;
        const f32 x = (item.quad.box.left + item.quad.box.right) / 2, y = (item.quad.box.top + item.quad.box.bottom) / 2;
        if (x < std::min(r.left, r.right) || x > std::max(r.left, r.right) || y < std::min(r.top, r.bottom) ||
            y > std::max(r.top, r.bottom) || x < 0.0f || x > 1024.0f || y < 0.0f || y > 768.0f)
            continue;
        out.push_back({item.src, item.quad.box});
    }
    std::stable_sort(out.begin(), out.end(), [](const picture_t& a, const picture_t& b) { return a.box.top > b.box.top; });
    return out;
}

std::vector<std::string> sources(const std::vector<picture_t>& pictures)
{
    std::vector<std::string> out;
    for (const picture_t& p : pictures) out.push_back(p.src);
    return out;
}

class ghud_item_panel_played_t : public mode_player_t {};

TEST_F(ghud_item_panel_played_t, browsing_brings_the_panel_with_every_item_carried_and_the_item_line_names_it_as_the_list_does)
{
    ASSERT_TRUE(boot_to_main_menu());
    ui_window_t* setup = open_from_main(mmain_free_hunt_button, "free_hunt");
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(click("menu", "free_hunt", freehunt_items_view));
    ASSERT_TRUE(wait_window("menu", "eq_items", 60));
    run_frames(45);
    ui_window_t* items = shown("menu", "eq_items");
    ASSERT_NE(items, nullptr);
    // The binoculars onto the first empty slot, then on to the next one, and the grunt call onto
    // the slot the binoculars left.
    const ui_view_t* binoculars = row_of(items, meq_list_view, "Binoculars");
    const ui_view_t* grunt = row_of(items, meq_list_view, "Gruntcall");
    ASSERT_NE(binoculars, nullptr);
    ASSERT_NE(grunt, nullptr);
    ASSERT_EQ(screen_value(items, meq_items_first_slot_view + 3), " | ");
    ASSERT_EQ(screen_value(items, meq_items_first_slot_view + 4), " | ");
    drag(binoculars, items->find_view(meq_items_first_slot_view + 3));
    drag(binoculars, items->find_view(meq_items_first_slot_view + 4));
    drag(grunt, items->find_view(meq_items_first_slot_view + 3));
    run_frames(2);
    // What the slots show is what the hunter carries, in that order.
    std::vector<std::string> carried;
    for (u32 slot = 0; slot < meq_items_slots; ++slot) {
        const ui_view_t* view = items->find_view(meq_items_first_slot_view + slot);
        ASSERT_NE(view, nullptr);
        for (const std::string& src : sources(pictures_in(items, view->rect))) carried.push_back(src);
    }
    ASSERT_EQ(carried.size(), 5u);
    ASSERT_NE(std::find(carried.begin(), carried.end(), "/materials/ui/icon/binoculars.mat"), carried.end());
    // The names the list gives, every page of it: each a name, with its capital.
    const std::vector<std::string> listed = list_texts(items, meq_list_view);
    ASSERT_GE(listed.size(), carried.size());
    for (const std::string& name : listed) EXPECT_FALSE(std::islower(static_cast<unsigned char>(name[0]))) << name;
    const auto named_as_listed = [&](const std::string& name) {
        return std::find(listed.begin(), listed.end(), name) != listed.end();
    };
    ASSERT_TRUE(click("menu", "eq_items", meq_back_view));
    ASSERT_TRUE(wait_window("menu", "free_hunt", 60));
    ASSERT_TRUE(click("menu", "free_hunt", freehunt_start_view));
    ASSERT_TRUE(wait_play(900));
    run_frames(30);

    const ui_window_t* hud = shown("game", "hud");
    ASSERT_NE(hud, nullptr);
    const ui_view_t* panel = hud->find_view(ghud_item_list_view);
    const ui_view_t* line = hud->find_view(ghud_item_icon_view);
    const ui_view_t* name = hud->find_view(ghud_item_name_view);
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(sources(pictures_in(hud, line->rect)), std::vector<std::string>{carried[0]}) << "the first item in hand";
    EXPECT_TRUE(named_as_listed(drawn(name).text)) << "in hand: " << drawn(name).text;

    // C brings the panel in, on the screen, with a row for each item carried.
    tap(key_item_next);
    run_frames(20);
    EXPECT_EQ(sources(pictures_in(hud, panel->rect)), carried) << "the panel's rows, top to bottom";
    EXPECT_GE(panel->rect.left, 0.0f) << "the panel stands on the screen";

    // The next step browses to the second row: the item line shows its picture and its slot.
    tap(key_item_next);
    run_frames(2);
    EXPECT_EQ(sources(pictures_in(hud, line->rect)), std::vector<std::string>{carried[1]}) << "the row browsed to";
    EXPECT_NE(drawn(line).text.find("[2]"), std::string::npos) << drawn(line).text;
    // Round every row and back to the second: each browsed to is named as the list names it.
    const std::string browsed = drawn(name).text;
    EXPECT_TRUE(named_as_listed(browsed)) << "browsing: " << browsed;
    for (size_t step = 0; step < carried.size(); ++step) {
        tap(key_item_next);
        run_frames(2);
        EXPECT_TRUE(named_as_listed(drawn(name).text)) << "browsing: " << drawn(name).text;
    }
    EXPECT_EQ(drawn(name).text, browsed) << "the second row again";

    // Two seconds later the panel slides out and the hands take the row browsed to.
    run_frames(180);
    EXPECT_TRUE(pictures_in(hud, panel->rect).empty() || panel->rect.right <= 0.0f) << "the panel went out";
    EXPECT_EQ(sources(pictures_in(hud, line->rect)), std::vector<std::string>{carried[1]}) << "the item taken";
    EXPECT_EQ(drawn(name).text, browsed) << "in hand, the name it had while browsing";
    // Each other item taken in hand by its number key: named as the list names it.
    for (size_t slot = 0; slot < carried.size(); ++slot) {
        if (slot == 1) continue;   // in hand already: its key would use it
        SCOPED_TRACE(carried[slot]);
        tap(static_cast<i32>(2 + slot));   // keys 1 to 8 are codes 2 to 9
        for (int i = 0; i < 60 && sources(pictures_in(hud, line->rect)) != std::vector<std::string>{carried[slot]}; ++i)
            run_frames(1);
        EXPECT_EQ(sources(pictures_in(hud, line->rect)), std::vector<std::string>{carried[slot]}) << "taken by its key";
        EXPECT_TRUE(named_as_listed(drawn(name).text)) << "in hand: " << drawn(name).text;
    }
    EXPECT_EQ(error_lines(), std::vector<std::string>{});
}

}  // namespace
