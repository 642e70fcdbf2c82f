// The weapons equipment screen: public weapons listed, the two slots with their scope texts and
// buttons, the second slot's availability (return code 7, the gear section), double clicks, the
// first slot emptied, the return-code table and the scope pop-up's choice.
#include "ui/menus/gear/meq_weaponshdl.h"

#include <string>
#include <vector>

#include "editor/editor.h"
#include "tests/ui/menus/gear/meq_fixture.h"

namespace {

using meq_test::screen_fixture_t;

const char* weapon_views =
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"10\" \"area\" : \"40 420 690 110\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"40 200 90 50\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"100\" \"area\" : \"480 960 690 560\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"110\" \"area\" : \"800 960 550 510\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"200\" \"area\" : \"480 960 470 340\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"210\" \"area\" : \"800 960 330 290\" } }\n";

class meq_weapons_screen_t : public screen_fixture_t<meq_weaponshdl_t> {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        meq_weaponshdl_t::return_code = 3;
        start("ui.handler.menu.eq_weapons", weapon_views, "eq_weapons");
    }
    void TearDown() override
    {
        meq_weaponshdl_t::return_code = 0;
        screen_fixture_t::TearDown();
    }
    std::string slot(u32 n) const { return screen_value(window, 100 + 100 * n); }
    bool scope_button(u32 n) const { return screen_active(window, 110 + 100 * n); }
};

TEST_F(meq_weapons_screen_t, lists_public_weapons_and_shows_empty_slots)
{
    show();
    EXPECT_EQ(rows(), (std::vector<std::string>{"rifle_a", "rifle_b", "bow"}));
    auto* list = dynamic_cast<ui_list_t*>(window->find_view(meq_list_view));
    ui_list_item_t item;
    item.mask = ui_item_pml;
    ASSERT_TRUE(list->get_item(2, &item));
    EXPECT_STREQ(item.pml, "bw.png|Bow| ");
    EXPECT_EQ(slot(0), " | | ");
    EXPECT_EQ(slot(1), " | | ");
    EXPECT_FALSE(scope_button(0));
    EXPECT_FALSE(scope_button(1));
    EXPECT_STREQ(screen->get_hint_text(nullptr, nullptr), "@@g_eq_dragweapon@@");
}

// The slot shows the weapon's icon and short name and its scope's short name; a scope that names
// no record, or none, shows a blank. Scope buttons open for scoped weapons unless the section
// closes scopes.
TEST_F(meq_weapons_screen_t, slots_show_the_scope_and_open_scope_buttons_for_scoped_weapons)
{
    struct case_t {
        const char* section;
        const char* first_scope;
        const char* first_text;
        bool first_button;   // rifle_a, scoped
    };
    const case_t cases[] = {
        {"", "scope_4x", "ra.png|Rifle A|4x", true},
        {"", "nosuch_scope", "ra.png|Rifle A| ", true},
        {"", "", "ra.png|Rifle A| ", true},
        {"secondary_slot = true\nscopes = \"+\"", "scope_4x", "ra.png|Rifle A|4x", true},
        {"secondary_slot = true\nscopes = \"-\"", "scope_4x", "ra.png|Rifle A|4x", false},
        {"secondary_slot = true", "", "ra.png|Rifle A| ", false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " / " + c.first_scope);
        hide();   // the pool changes while the screen is away, as it does in the game
        gear()->clear();
        set_section(c.section);
        (void)preselect("rifle_a", "scope", c.first_scope);
        (void)preselect("bow");
        show();
        EXPECT_EQ(slot(0), c.first_text);
        EXPECT_EQ(slot(1), "bw.png|Bow| ");
        EXPECT_EQ(scope_button(0), c.first_button);
        EXPECT_FALSE(scope_button(1));   // the bow takes no scope
    }
}

// With return code 7 (the HUD during a hunt), or a section without "secondary_slot", the second
// slot is not available: it says so, takes no drop, and a double click always fills the first.
TEST_F(meq_weapons_screen_t, the_second_slot_is_closed_by_code_7_or_the_section)
{
    struct case_t {
        int code;
        const char* section;
        bool second;
    };
    const case_t cases[] = {{3, "", true},
                            {7, "", false},
                            {3, "secondary_slot = true\nrifles = \"+\"\nbows = \"+\"", true},
                            {7, "secondary_slot = true\nrifles = \"+\"\nbows = \"+\"", false},
                            {1, "secondary_slot = false\nrifles = \"+\"\nbows = \"+\"", false},
                            {1, "rifles = \"+\"\nbows = \"+\"", false}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " / " + c.section);
        hide();   // the pool changes while the screen is away, as it does in the game
        gear()->clear();
        meq_weaponshdl_t::return_code = c.code;
        set_section(c.section);
        (void)preselect("rifle_a");
        (void)preselect("bow");
        show();
        EXPECT_EQ(screen->second_slot, c.second);
        EXPECT_EQ(screen_active(window, 200), c.second);
        EXPECT_FALSE(scope_button(1));
        EXPECT_EQ(slot(1), c.second ? "bw.png|Bow| " : " |@@e_gr_na@@| ");
        drag_row(1, 200);
        EXPECT_EQ(gear()->find("rifle_b") != nullptr, c.second);
        double_click_row(1);
        EXPECT_EQ(slot(0), c.second ? "ra.png|Rifle A| " : "rb.png|Rifle B| ");
    }
}

// A double click fills the second slot while the first is taken, unless the weapon is the first
// slot's; with the first slot empty it goes there.
TEST_F(meq_weapons_screen_t, a_double_click_fills_the_second_slot_unless_it_is_the_first_slots_weapon)
{
    show();
    double_click_row(0);
    EXPECT_EQ(pool(), std::vector<std::string>{"rifle_a@0"});
    double_click_row(0);
    EXPECT_EQ(pool(), std::vector<std::string>{"rifle_a@0"});
    double_click_row(2);
    EXPECT_EQ(pool(), (std::vector<std::string>{"rifle_a@0", "bow@1"}));
    double_click_row(1);   // replaces the second
    EXPECT_EQ(pool(), (std::vector<std::string>{"rifle_a@0", "rifle_b@1"}));
    // The second slot's weapon double-clicked again stays where it is.
    double_click_row(1);
    EXPECT_EQ(pool(), (std::vector<std::string>{"rifle_a@0", "rifle_b@1"}));
}

// Emptying the first slot moves the second weapon up; emptying the second leaves the first.
TEST_F(meq_weapons_screen_t, emptying_the_first_slot_moves_the_second_weapon_up)
{
    show();
    drag_row(0, 100);
    drag_row(2, 200);
    EXPECT_EQ(slot(1), "bw.png|Bow| ");
    ASSERT_TRUE(screen_activate(window, 100));
    EXPECT_EQ(pool(), std::vector<std::string>{"bow@0"});
    EXPECT_EQ(slot(0), "bw.png|Bow| ");
    EXPECT_EQ(slot(1), " | | ");
    drag_row(0, 200);
    ASSERT_TRUE(screen_activate(window, 200));
    EXPECT_EQ(pool(), std::vector<std::string>{"bow@0"});
    // The whole entry is the dragged icon, on the pointer's view 100.
    EXPECT_EQ(screen_value(ui_window_of(ui_pget(0)), 100), "ra.png|Rifle A| ");
}

// Weapons past the two slots, as a section preselecting three would leave them, stay in the pool
// with their "hinted_idx"; the slots renumber only what they show.
TEST_F(meq_weapons_screen_t, pool_objects_beyond_the_slots_keep_hinted_idx)
{
    (void)preselect("rifle_a", "hinted_idx", "5");
    (void)preselect("item0", "hinted_idx", "3");
    (void)preselect("rifle_b", "hinted_idx", "5");
    (void)preselect("bow", "hinted_idx", "5");
    show();
    EXPECT_EQ(pool(), (std::vector<std::string>{"rifle_a@0", "item0@3", "rifle_b@1", "bow@5"}));
    EXPECT_EQ(slot(1), "rb.png|Rifle B| ");
    ASSERT_TRUE(ui_whide(window->item));
    EXPECT_EQ(pool(), (std::vector<std::string>{"item0@3", "bow@5", "rifle_a@0", "rifle_b@1"}));
}

TEST_F(meq_weapons_screen_t, the_return_code_table_shows_its_windows)
{
    struct case_t {
        int code;
        const char* group;   // null: the screen stays
        const char* name;
    };
    const case_t cases[] = {{1, "menu", "free_hunt"},   {2, "menu", "challenges"}, {3, "menu", "user_missions"},
                            {4, "menu", "tournaments"}, {7, "game", "hud"},        {8, "menu", "minigames"},
                            {0, nullptr, nullptr},      {5, nullptr, nullptr}};
    for (const char* name : {"free_hunt", "challenges", "user_missions", "tournaments", "minigames"})
        ASSERT_NE(ui_winsert("menu", name, 0, "/ui/meq_pointer.esc", false), nullptr);
    ASSERT_NE(ui_winsert("game", "hud", 0, "/ui/meq_pointer.esc", false), nullptr);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.code);
        meq_weaponshdl_t::return_code = c.code;
        if (c.group) (void)ui_whide(ui_wget(c.group, c.name));
        show();
        EXPECT_TRUE(screen_activate(window, meq_back_view));
        EXPECT_EQ(window->visible, c.group == nullptr);
        if (c.group) { EXPECT_TRUE(ui_window_of(ui_wget(c.group, c.name))->visible); }
    }
}

// The scope button opens the pop-up ("edit_pop"/"weaponscope", modal); once it is hidden, its
// choice becomes the weapon's "scope" at the next frame and the pop-up goes. Closed untouched, the
// choice is empty: no scope.
class meq_weapons_scope_t : public meq_weapons_screen_t {
protected:
    void SetUp() override
    {
        meq_weapons_screen_t::SetUp();
        ASSERT_TRUE(entity_register(&pop_reg));
        write_file("/ui/eweaponscope.esc",
                   "entity \"ui.handler.edit.weaponscope_pop\" { }\n"
                   "entity \"ui.comp.common.list\" { evalues { \"id\" : \"10\" \"area\" : \"300 700 600 300\" } }\n"
                   "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"300 400 280 250\" } }\n");
    }
    void TearDown() override
    {
        ui_wremove_all();
        entity_unregister(&pop_reg);
        meq_weapons_screen_t::TearDown();
    }
    // Opens the pop-up from a slot's scope button, lets the "player" choose, hides it and runs the
    // frame that reads the choice.
    void choose(u32 slot, const char* choice)
    {
        ASSERT_TRUE(screen_activate(window, 110 + 100 * slot));
        c_item_t* pop = ui_wget("edit_pop", "weaponscope");
        ASSERT_NE(pop, nullptr);
        EXPECT_EQ(screen->scope_pop, pop);
        EXPECT_TRUE(ui_window_of(pop)->visible);
        EXPECT_EQ(ui_window_of(pop)->show_flags, ui_show_modal);
        eweaponscopehdl_t* chooser = eweaponscopehdl_t::of(pop);
        ASSERT_NE(chooser, nullptr);
        if (choice) (void)strncpy_term(chooser->chosen_scope, choice, sizeof chooser->chosen_scope);
        frames(1);   // still open: nothing written
        EXPECT_NE(screen->scope_pop, nullptr);
        ASSERT_TRUE(ui_whide(pop));
        frames(1);
        EXPECT_EQ(screen->scope_pop, nullptr);
        EXPECT_EQ(ui_wget("edit_pop", "weaponscope"), nullptr);
    }
    entity_reg_t pop_reg = tk_entity_reg<eweaponscopehdl_t>("ui.handler.edit.weaponscope_pop");
};

TEST_F(meq_weapons_scope_t, the_pop_ups_choice_becomes_the_scope)
{
    (void)preselect("rifle_a");
    (void)preselect("rifle_b", "scope", "scope_4x");
    show();
    choose(0, "scope_4x");
    EXPECT_STREQ(gear()->find("rifle_a")->get_value("scope"), "scope_4x");
    EXPECT_EQ(slot(0), "ra.png|Rifle A|4x");
    choose(1, nullptr);   // closed untouched: the pop-up starts on "no scope"
    EXPECT_STREQ(gear()->find("rifle_b")->get_value("scope"), "");
    EXPECT_EQ(slot(1), "rb.png|Rifle B| ");
    // No scope button for an empty slot: nothing opens.
    ASSERT_TRUE(screen_activate(window, 100));
    ASSERT_TRUE(screen_activate(window, 100));
    EXPECT_FALSE(screen->open_scope_pop(0));
    EXPECT_EQ(ui_wget("edit_pop", "weaponscope"), nullptr);
}

}  // namespace
