// The items equipment screen: entries and their active rule under a gear section, drags onto the
// eight slots (clone, move, replace), double clicks, slot presses, the return-code table and the
// slot order kept in the gear pool when the screen hides.
#include "ui/menus/gear/meq_itemshdl.h"

#include <string>
#include <vector>

#include "tests/ui/menus/gear/meq_fixture.h"

namespace {

using meq_test::screen_fixture_t;

std::string item_views()
{
    std::string views = "entity \"ui.comp.common.list\" { evalues { \"id\" : \"10\" \"area\" : \"40 420 690 110\" } }\n"
                        "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"40 200 90 50\" } }\n";
    for (int slot = 0; slot < 8; ++slot) {
        const int left = slot % 2 == 0 ? 480 : 710;
        const int top = 690 - 120 * (slot / 2);
        views += "entity \"ui.comp.common.button\" { evalues { \"id\" : \"" + std::to_string(100 + slot) +
                 "\" \"area\" : \"" + std::to_string(left) + " " + std::to_string(left + 210) + " " +
                 std::to_string(top) + " " + std::to_string(top - 100) + "\" } }\n";
    }
    return views;
}

class meq_items_screen_t : public screen_fixture_t<meq_itemshdl_t> {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        meq_itemshdl_t::return_code = 0;
        start("ui.handler.menu.eq_items", item_views(), "eq_items");
    }
    void TearDown() override
    {
        meq_itemshdl_t::return_code = 0;
        screen_fixture_t::TearDown();
    }
    std::string slot(u32 n) const { return screen_value(window, 100 + n); }
};

TEST_F(meq_items_screen_t, lists_every_item_and_shows_empty_slots)
{
    show();
    EXPECT_EQ(rows(),
              (std::vector<std::string>{"item0", "item1", "item2", "item3", "item4", "item5", "item6", "item7", "item8"}));
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(slot(n), " | ") << n;
    EXPECT_STREQ(screen->get_hint_text(nullptr, nullptr), "@@g_eq_dragitem@@");
}

// Without a section everything is offered; with one, a '+' category offers all of its records and
// a '*' category only the records whose own key begins with '+' or '*'.
TEST_F(meq_items_screen_t, the_gear_section_decides_which_entries_are_active)
{
    struct case_t {
        const char* section;   // "" for none
        std::vector<bool> active;
    };
    const case_t cases[] = {
        {"", {true, true, true, true, true, true, true, true, true}},
        {"calls = \"+\"", {true, true, true, true, true, false, false, false, false}},
        {"calls = \"*\"\n\"calls(item1)\" = \"+\"\n\"calls(item2)\" = \"*\"\n\"calls(item3)\" = \"-\"\n"
         "\"tools(item4)\" = \"+\"\ntools = \"-\"",
         {false, true, true, false, false, false, false, false, false}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.section);
        set_section(c.section);
        show();
        auto* list = dynamic_cast<ui_list_t*>(window->find_view(meq_list_view));
        ASSERT_NE(list, nullptr);
        for (u32 i = 0; i < list->item_count(); ++i) {
            ui_list_item_t item;
            item.mask = ui_item_active | ui_item_pml;
            ASSERT_TRUE(list->get_item(i, &item));
            EXPECT_EQ(item.active, c.active[i]) << i;
            EXPECT_EQ(std::string(item.pml), "i" + std::to_string(i) + ".png|Item " + std::to_string(i));
        }
    }
}

TEST_F(meq_items_screen_t, a_drag_onto_slot_3_clones_the_record_there)
{
    show();
    drag_row(2, 103);
    ASSERT_EQ(pool(), std::vector<std::string>{"item2@3"});
    const def_obj_t* clone = gear()->find("item2");
    EXPECT_STREQ(clone->get_value("glow"), "g2.png");
    EXPECT_TRUE(clone->based_on("eqitem_base"));
    EXPECT_EQ(slot(3), "i2.png|g2.png");
    EXPECT_EQ(slot(0), " | ");
    // The pointer showed the item's icon twice while it moved; the drop's frame hid it again.
    EXPECT_EQ(screen_value(ui_window_of(ui_pget(0)), 200), "i2.png|i2.png");
    EXPECT_FALSE(pointer_view(200)->shown);
    EXPECT_EQ(screen->drag_state, meq_drag_idle);
    EXPECT_FALSE(screen->drop);
}

TEST_F(meq_items_screen_t, dropping_an_item_held_in_another_slot_moves_it)
{
    show();
    drag_row(4, 101);
    drag_row(0, 102);
    drag_row(4, 105);
    EXPECT_EQ(pool(), (std::vector<std::string>{"item0@2", "item4@5"}));
    EXPECT_EQ(slot(1), " | ");
    EXPECT_EQ(slot(5), "i4.png|g4.png");
    // Onto a taken slot: the slot's item leaves the pool.
    drag_row(6, 102);
    EXPECT_EQ(pool(), (std::vector<std::string>{"item4@5", "item6@2"}));
}

TEST_F(meq_items_screen_t, a_hold_without_a_move_or_a_drop_beside_the_slots_puts_nothing)
{
    show();
    f32 x = 0.0f, y = 0.0f;
    centre(104, &x, &y);
    mouse(ui_ev_mouse_move, 60.0f, meq_test::list_top - 16.0f, 0);
    mouse(ui_ev_mouse_down, 60.0f, meq_test::list_top - 16.0f);
    mouse(ui_ev_mouse_up, x, y);   // no move in between: the hold ends without a drop
    frames(1);
    drag(60.0f, meq_test::list_top - 16.0f, 300.0f, 60.0f);   // released over no slot
    frames(1);
    EXPECT_TRUE(pool().empty());
    EXPECT_EQ(screen->drag_state, meq_drag_idle);
}

TEST_F(meq_items_screen_t, double_clicks_fill_the_first_empty_slot_then_replace_the_last)
{
    show();
    for (int row = 0; row < 8; ++row) double_click_row(row);
    for (u32 n = 0; n < 8; ++n) EXPECT_EQ(slot(n), "i" + std::to_string(n) + ".png|g" + std::to_string(n) + ".png");
    double_click_row(3);   // already in a slot: nothing
    EXPECT_EQ(gear()->count(), 8);
    double_click_row(8);
    EXPECT_EQ(slot(7), "i8.png|g8.png");
    EXPECT_EQ(gear()->find("item7"), nullptr);
    EXPECT_EQ(gear()->count(), 8);
    // An emptied slot is the next one filled.
    screen_activate(window, 102);
    EXPECT_EQ(gear()->find("item2"), nullptr);
    EXPECT_EQ(slot(2), " | ");
    double_click_row(7);
    EXPECT_EQ(slot(2), "i7.png|g7.png");
}

TEST_F(meq_items_screen_t, inactive_entries_are_neither_dragged_nor_double_clicked)
{
    set_section("calls = \"+\"");
    show();
    double_click_row(6);
    drag_row(7, 100);
    EXPECT_TRUE(pool().empty());
    double_click_row(1);
    EXPECT_EQ(pool(), std::vector<std::string>{"item1@0"});
}

// Showing renumbers the pool's items into the slots; objects past the eighth keep their place and
// their "hinted_idx" and are not shown. Weapons in the pool are left alone.
TEST_F(meq_items_screen_t, pool_objects_beyond_the_slots_keep_their_hinted_idx)
{
    for (int i = 0; i < 9; ++i) (void)preselect(("item" + std::to_string(i)).c_str(), "hinted_idx", "12");
    (void)preselect("rifle_a", "hinted_idx", "4");
    show();
    EXPECT_EQ(pool(), (std::vector<std::string>{"item0@0", "item1@1", "item2@2", "item3@3", "item4@4", "item5@5",
                                                "item6@6", "item7@7", "item8@12", "rifle_a@4"}));
    EXPECT_EQ(slot(7), "i7.png|g7.png");
}

// On hiding, the slots' objects move to the end of the pool in slot order.
TEST_F(meq_items_screen_t, hiding_orders_the_pool_by_slot)
{
    (void)preselect("rifle_a");
    show();
    drag_row(5, 106);
    drag_row(1, 100);
    drag_row(3, 103);
    EXPECT_EQ(pool(), (std::vector<std::string>{"rifle_a@-1", "item5@6", "item1@0", "item3@3"}));
    ASSERT_TRUE(ui_whide(window->item));
    EXPECT_EQ(pool(), (std::vector<std::string>{"rifle_a@-1", "item1@0", "item3@3", "item5@6"}));
}

// The back button shows the window of the return code; other codes keep the screen. Escape on
// the window presses the back button.
TEST_F(meq_items_screen_t, the_return_code_table_shows_its_windows)
{
    struct case_t {
        int code;
        const char* group;   // null: the screen stays
        const char* name;
    };
    const case_t cases[] = {{1, "menu", "free_hunt"}, {2, "menu", "challenges"}, {3, "menu", "user_missions"},
                            {4, "menu", "tournaments"}, {7, nullptr, nullptr},   {8, nullptr, nullptr},
                            {0, nullptr, nullptr}};
    for (const char* name : {"free_hunt", "challenges", "user_missions", "tournaments", "minigames"})
        ASSERT_NE(ui_winsert("menu", name, 0, "/ui/meq_pointer.esc", false), nullptr);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.code);
        meq_itemshdl_t::return_code = c.code;
        show();
        for (bool escape : {false, true}) {
            if (escape) {
                show();
                tap(ui_key_escape);
            } else {
                EXPECT_TRUE(screen_activate(window, meq_back_view));
            }
            EXPECT_EQ(window->visible, c.group == nullptr);
            if (c.group) { EXPECT_TRUE(ui_window_of(ui_wget(c.group, c.name))->visible); }
        }
        const meq_return_t to = meq_itemshdl_t::return_window_of(c.code);
        EXPECT_EQ(to.group == nullptr, c.group == nullptr);
    }
}

}  // namespace
