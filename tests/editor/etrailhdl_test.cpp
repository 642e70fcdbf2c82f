// The trail dialog: each change written into the trail at once and nothing after hiding; the
// bond list (free trails, this trail's own bond whatever its case, the anchor on top) and the
// bond chosen when the dialog shows; species and blood taken from the bond; the intensity's
// slider positions.
#include "editor/etrailhdl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

namespace {

// The classes that trail_layout names. SetUp and TearDown both walk this table, so a component of
// a new class in the layout needs an entry here before the window can be built.
const entity_reg_t trail_regs[] = {tk_entity_reg<etrailhdl_t>("ui.handler.edit.trail_prop"),
                                   tk_entity_reg<ui_group_e>("ui.comp.group"),
                                   tk_entity_reg<ui_common_dropdown_t>("ui.comp.common.dropdown"),
                                   tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                   tk_entity_reg<ui_common_inputline_t>("ui.comp.common.inputline"),
                                   tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
                                   tk_entity_reg<ui_common_button_t>("ui.comp.common.button")};

// The ids must match the view constants of etrailhdl_t, by which the tests find the views. Each
// list is nested in its drop-down, and the species drop-down, the blood check box and the slider
// sit in the group with id 60, which is shown for an anchor and hidden for a bonded trail.
constexpr const char* trail_layout =
    "entity \"ui.handler.edit.trail_prop\" { }\n"
    "entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"10\" \"area\" : \"0 200 700 680\" } }\n"
    "entity \"ui.comp.group\" { evalues { \"id\" : \"60\" \"area\" : \"0 300 600 300\" }\n"
    "    entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"30\" \"area\" : \"0 200 600 580\" }\n"
    "        entity \"ui.comp.common.list\" { evalues { \"id\" : \"31\" \"area\" : \"0 200 580 480\" } } }\n"
    "    entity \"ui.comp.common.button\" { evalues { \"id\" : \"40\" \"area\" : \"0 200 460 440\" \"button_type\" : \"check\" } }\n"
    "    entity \"ui.comp.common.slider\" { evalues { \"id\" : \"50\" \"area\" : \"0 200 420 400\" } } }\n"
    "entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"20\" \"area\" : \"0 200 660 640\" }\n"
    "    entity \"ui.comp.common.list\" { evalues { \"id\" : \"21\" \"area\" : \"0 200 640 400\" } } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 200 180\" } }\n";

// The order sets the species rows: deer 0, elk 1, hog 2. The tests look at the keys, so hog can do
// without a name.
constexpr const char* trail_game_def = "species { deer { name = \"Deer\" } elk { name = \"Elk\" } hog { } }\n";

class etrail_dialog_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        // Registration comes before open_window, which creates the components from the class names
        // in the layout.
        for (const entity_reg_t& r : trail_regs) ASSERT_TRUE(entity_register(&r));
        write_file("/defs/game.def", trail_game_def);
        w = open_window(trail_layout, "edit_dlg", "trail_props");
        ASSERT_NE(w, nullptr);
        (void)ui_whide(w->item);
        // The window has just been hidden, so the first show() binds a trail before the dialog
        // appears, as every later one does.
        dialog = dynamic_cast<etrailhdl_t*>(w->get_handler());
        ASSERT_NE(dialog, nullptr);
    }
    void TearDown() override
    {
        // The windows go first, while the classes of their components are still registered; the
        // rest is undone in the reverse order of SetUp.
        ui_wremove_all();
        for (const entity_reg_t& r : trail_regs) entity_unregister(&r);
        def_loader_unregister();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

public:
    // Reads the mission's trails and shows the dialog on one of them, as the main window does.
    def_obj_t* show(const char* trails, const char* name)
    {
        // The trails live in mission, so a pointer returned by an earlier show() must not be used
        // after this.
        mission.clear();
        if (!mission.read_from(trails, -1, "mission.def")) return nullptr;
        def_obj_t* trail = mission.find((std::string("trails.") + name).c_str());
        if (!trail) return nullptr;
        if (w->visible) (void)ui_whide(w->item);
        // Binding comes before showing, because showing is what fills the bond list and may write
        // a bond into the bound trail. The result is null if the text cannot be read, the trail is
        // not found or the window does not show.
        dialog->bind(trail, nullptr);
        return ui_wshow(w->item, ui_show_modal) ? trail : nullptr;
    }
    // Picks an item of a drop-down by its key, as the player does.
    void pick(u32 view_id, const char* key)
    {
        auto* dropdown = dynamic_cast<ui_dropdown_t*>(w->find_view(view_id));
        ASSERT_NE(dropdown, nullptr);
        ui_list_key_t wanted{key, false, ui_item_text};
        const i32 row = dropdown->get_list()->find_item(&wanted, 0);
        // A negative row means that the key is not offered. The pick then fails with the key in
        // the message, which also catches a trail wrongly left out of the bond list.
        ASSERT_GE(row, 0) << key;
        // The selection has to reach the handler, since the write into the trail follows from it.
        ASSERT_TRUE(dropdown->get_list()->select_item(row, true));
    }
    void press_blood()
    {
        auto* box = dynamic_cast<ui_button_t*>(w->find_view(etrailhdl_t::blood_view));
        ASSERT_NE(box, nullptr);
        // A press toggles the box, so the result depends on its state before: a test that wants
        // blood on must start with it off.
        box->press();
    }
    void slide(i32 position)
    {
        // The position travels in the action itself, so a test can send any value without dragging
        // the slider.
        ui_act_param_t param{};
        param.value = position;
        (void)screen_act(w, etrailhdl_t::intensity_view, ui_act_activate, &param);
    }
    bool blood_checked() const
    {
        const auto* box = dynamic_cast<const ui_button_t*>(w->find_view(etrailhdl_t::blood_view));
        return box && box->checked;
    }
    i32 slider_position() const
    {
        const auto* slider = dynamic_cast<const ui_slider_t*>(w->find_view(etrailhdl_t::intensity_view));
        // No real position is -1, so a missing slider fails the comparison.
        return slider ? slider->get_value() : -1;
    }
    static std::string key(const def_obj_t* trail, const char* name)
    {
        const char* value = trail->get_value(name);
        // A missing key becomes a visible marker: it stays distinct from an empty value, and no
        // std::string is built from a null pointer.
        return value ? value : "<missing>";
    }

    def_pool_t mission;
    ui_window_t* w = nullptr;
    etrailhdl_t* dialog = nullptr;
};

using rows_t = std::vector<std::string>;

// Three trails: "a" starts a bleeding deer trail and is bonded by "b"; "c" is an elk anchor
// without blood.
constexpr const char* three_trails =
    "trails {\n"
    "    a { bond = \"-\" species = \"deer\" blood = true blood_intensity = 0.5 referenced = true }\n"
    "    b { bond = \"a\" species = \"deer\" blood = true }\n"
    "    c { bond = \"-\" species = \"elk\" blood = false }\n"
    "}\n";

TEST_F(etrail_dialog_t, each_change_is_written_at_once_and_nothing_after_hiding)
{
    // Trail "c" is bonded by no other trail and starts as elk without blood, so picking hog and
    // pressing blood both change a stored value.
    def_obj_t* trail = show(three_trails, "c");
    ASSERT_NE(trail, nullptr);
    struct row_t {
        const char* what;
        // The action gets the fixture as a parameter, which lets the same rows run twice. Through
        // a pointer to the base class a test may reach public members only, which is why the
        // helpers and the window pointer are public.
        void (*act)(etrail_dialog_t*);
        const char* key;
        const char* value;
    };
    // The rows build on each other: blood goes on before the intensity is slid, as the slider is
    // inactive without blood, and the trail is bonded before it becomes an anchor again. The bond
    // is "b" because "a" is already referenced and so is not offered to "c".
    const row_t rows[] = {
        {"name committed",
         [](etrail_dialog_t* t) {
             ui_act_param_t param{};
             param.text = {"creek_2", true};
             (void)screen_act(t->w, etrailhdl_t::name_view, ui_act_text_changed, &param);
         },
         "name", "creek_2"},
        {"species picked", [](etrail_dialog_t* t) { t->pick(etrailhdl_t::species_view, "hog"); }, "species", "hog"},
        {"blood checked", [](etrail_dialog_t* t) { t->press_blood(); }, "blood", "true"},
        {"intensity slid", [](etrail_dialog_t* t) { t->slide(100); }, "blood_intensity", "1.0"},
        {"bonded", [](etrail_dialog_t* t) { t->pick(etrailhdl_t::bond_view, "b"); }, "bond", "b"},
        {"an anchor again", [](etrail_dialog_t* t) { t->pick(etrailhdl_t::bond_view, "-"); }, "bond", "-"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.what);
        r.act(this);
        EXPECT_EQ(key(trail, r.key), r.value);
    }
    EXPECT_TRUE(screen_activate(w, etrailhdl_t::close_view));
    EXPECT_FALSE(w->visible);
    const i32 keys = static_cast<i32>(trail->keys.size());
    std::string before;
    // The keys are joined in their stored order as name=value pairs, so a changed, renamed or
    // reordered key would alter the text, as would an added or removed one.
    for (const def_key_t& k : trail->keys) before += std::string(k.name.c_str()) + "=" + k.value.c_str() + ";";
    // The same actions now go to the hidden dialog, whose handler must ignore them although its
    // views still exist.
    for (const row_t& r : rows) r.act(this);
    std::string after;
    for (const def_key_t& k : trail->keys) after += std::string(k.name.c_str()) + "=" + k.value.c_str() + ";";
    EXPECT_EQ(static_cast<i32>(trail->keys.size()), keys);
    EXPECT_EQ(after, before);
}

TEST_F(etrail_dialog_t, a_lone_trail_becomes_an_anchor_when_shown)
{
    def_obj_t* trail = show("trails { only { position = (0, 0, 0) } }\n", "only");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(screen_rows(w, etrailhdl_t::bond_view), rows_t{"-"});
    // The trail had no bond key; with the anchor as the only row, showing the dialog stores "-".
    EXPECT_EQ(key(trail, "bond"), "-");
    EXPECT_TRUE(screen_shown(w, etrailhdl_t::anchor_panel));
}

// A trail that another bonds to is offered to that one only; the bond's name is matched without
// regard to case. A new trail is bonded at once to the last free trail and takes its settings.
TEST_F(etrail_dialog_t, the_bond_list_offers_free_trails_and_the_own_bond)
{
    struct case_t {
        const char* what;
        const char* trails;
        const char* shown;
        rows_t rows;
        i32 selected;
        const char* bond;
    };
    // Free means that no other trail bonds to it, not that it has no bond: "b" is bonded to "a"
    // and is still offered to "c". The shown trail is never in its own list. With no bond, or one
    // that matches nothing, the last row is taken and stored: "n" gets row 2, "b", while "gone"
    // becomes "a". A bond of "A" finds "a" and is stored in that spelling.
    const case_t cases[] = {
        {"a third trail does not see a bonded one", three_trails, "c", {"-", "b"}, 0, "-"},
        {"the bonder sees its bond", three_trails, "b", {"-", "a", "c"}, 1, "a"},
        {"the bond in another case",
         "trails { a { bond = \"-\" referenced = true } b { bond = \"A\" } }\n", "b", {"-", "a"}, 1, "a"},
        {"a new trail bonds to the last free one",
         "trails { a { bond = \"-\" species = \"elk\" blood = true } b { bond = \"-\" species = \"deer\" } n { } }\n", "n",
         {"-", "a", "b"}, 2, "b"},
        {"a bond that is gone leaves the last item",
         "trails { a { bond = \"-\" } b { bond = \"gone\" } }\n", "b", {"-", "a"}, 1, "a"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        def_obj_t* trail = show(c.trails, c.shown);
        ASSERT_NE(trail, nullptr);
        EXPECT_EQ(screen_rows(w, etrailhdl_t::bond_view), c.rows);
        EXPECT_EQ(screen_selected_row(w, etrailhdl_t::bond_view), c.selected);
        EXPECT_EQ(key(trail, "bond"), c.bond);
        // The anchor panel is visible exactly when the stored bond is "-".
        EXPECT_EQ(screen_shown(w, etrailhdl_t::anchor_panel), std::string(c.bond) == "-");
        ui_list_item_t anchor;
        // The mask tells get_item which field is wanted. The anchor row has "-" as its key but
        // shows a text macro.
        anchor.mask = ui_item_pml;
        ASSERT_TRUE(dynamic_cast<ui_dropdown_t*>(w->find_view(etrailhdl_t::bond_view))->get_list()->get_item(0, &anchor));
        EXPECT_STREQ(anchor.pml, "@@e_tr_anchor@@");
        if (std::string(c.shown) == "n") {
            // The new trail took what its bond has: no blood is blood false.
            EXPECT_EQ(key(trail, "species"), "deer");
            EXPECT_EQ(key(trail, "blood"), "false");
        }
        (void)ui_whide(w->item);
    }
}

TEST_F(etrail_dialog_t, bonding_to_a_bloodless_trail_clears_blood_and_the_slider)
{
    def_obj_t* trail = show("trails { a { bond = \"-\" species = \"elk\" } b { bond = \"-\" species = \"deer\" blood = true "
                            "blood_intensity = 0.8 } }\n",
                            "b");
    ASSERT_NE(trail, nullptr);
    // These two checks make sure that blood and the slider start switched on, so that finding them
    // off later proves a change.
    ASSERT_TRUE(blood_checked());
    ASSERT_TRUE(screen_active(w, etrailhdl_t::intensity_view));
    pick(etrailhdl_t::bond_view, "a");
    EXPECT_EQ(key(trail, "bond"), "a");
    // Trail "a" has no blood key at all; bonding writes an explicit "false" over the old "true"
    // instead of leaving it.
    EXPECT_EQ(key(trail, "blood"), "false");
    EXPECT_EQ(key(trail, "species"), "elk");
    EXPECT_FALSE(blood_checked());
    EXPECT_FALSE(screen_active(w, etrailhdl_t::intensity_view));
    EXPECT_FALSE(screen_shown(w, etrailhdl_t::anchor_panel));
    // Row 1 is elk: the species list follows the bond even while its panel is hidden.
    EXPECT_EQ(screen_selected_row(w, etrailhdl_t::species_view), 1);
    // Blood switched on again here makes the slider usable.
    press_blood();
    EXPECT_EQ(key(trail, "blood"), "true");
    EXPECT_TRUE(screen_active(w, etrailhdl_t::intensity_view));
}

// The intensity shows rounded to whole slider positions and is written back in hundredths.
TEST_F(etrail_dialog_t, intensity_0_375_shows_38_and_writes_0_38)
{
    def_obj_t* trail =
        show("trails { a { bond = \"-\" species = \"deer\" blood = true blood_intensity = 0.375 } }\n", "a");
    ASSERT_NE(trail, nullptr);
    // 0.375 times 100 is 37.5, which rounds up to 38.
    EXPECT_EQ(slider_position(), 38);
    EXPECT_EQ(key(trail, "blood_intensity"), "0.375");   // showing writes nothing
    // The slider already stands at 38, yet the action still writes: 38 / 100 replaces 0.375 with
    // 0.38.
    slide(38);
    EXPECT_EQ(key(trail, "blood_intensity"), "0.38");
    EXPECT_FLOAT_EQ(trail->get_real("blood_intensity"), 0.38f);
}

// A trail without species shows the first one, and only a pick stores it.
TEST_F(etrail_dialog_t, showing_an_anchor_writes_no_species)
{
    def_obj_t* trail = show("trails { a { bond = \"-\" } }\n", "a");
    ASSERT_NE(trail, nullptr);
    EXPECT_EQ(screen_rows(w, etrailhdl_t::species_view), (rows_t{"deer", "elk", "hog"}));
    // Row 0 is selected for display only, unlike the bond, which showing does store.
    EXPECT_EQ(screen_selected_row(w, etrailhdl_t::species_view), 0);
    EXPECT_EQ(key(trail, "species"), "<missing>");
    EXPECT_FALSE(screen_active(w, etrailhdl_t::intensity_view));
    // Deer is already the selected row, so picking it again must still count as a choice and be
    // stored.
    pick(etrailhdl_t::species_view, "deer");
    EXPECT_EQ(key(trail, "species"), "deer");
}

}  // namespace
