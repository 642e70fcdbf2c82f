// The animal dialog on its shipped layout, opened by the editor's main window on a small mission
// and game definitions: the mate list, the type cascade with its antler controls and sides, the
// body and antler sliders, base factors made whole on show and rewritten by a preset, the fact
// and fade pop-up, the name's check and the hand-over to the script editor and back.
#include "editor/eanimalhdl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/animal_vocabulary.h"
#include "editor/efactfadehdl.h"
#include "editor/emainhdl.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

// A script editor as the animal dialog sees it: bound by the hand-over, handing back on hiding.
class eanimal_test_script_t : public eprophdl_t {
public:
    void on_whide() override
    {
        // The opener is copied before the base class handles the hiding, so the hand-back below
        // does not depend on what that leaves in the owner member.
        c_item_t* opener = owner;
        eprophdl_t::on_whide();
        // False when no animal dialog is waiting behind a script editor, so hiding then brings
        // nothing back.
        returned = eanimalhdl_t::return_from_script(opener);
    }
    bool returned = false;   // the last hiding brought the animal dialog back
};

// The test's script editor is registered under the name of the script editor's entity, so the
// animal dialog opens it by its usual path.
const entity_reg_t eanimal_regs[] = {tk_entity_reg<emainhdl_t>("ui.handler.edit.main"),
                                     tk_entity_reg<eanimalhdl_t>("ui.handler.edit.animal_prop"),
                                     tk_entity_reg<efactfadehdl_t>("ui.handler.edit.fact2fade_prop"),
                                     tk_entity_reg<eanimal_test_script_t>("ui.handler.edit.animal_script"),
                                     tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
                                     tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
                                     tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
                                     tk_entity_reg<ui_common_dropdown_t>("ui.comp.common.dropdown"),
                                     tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                     tk_entity_reg<ui_common_inputline_t>("ui.comp.common.inputline"),
                                     tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame")};

// One species with a type of main beams and presets, one whose antler parts hold no beams and
// one without antler parts; "carcass" is no type.
constexpr const char* eanimal_game_def =
    "species_type { }\n"
    "species {\n"
    "  deer {\n"
    "    name = \"Deer\"\n"
    "    buck : species_type {\n"
    "      name = \"Buck\"\n"
    "      navigation_category = \"Mountain\"\n"
    "      antler_parts { score_type = \"measured\" beams { part00 { name = \"Eight\" } part01 { name = \"Six\" } } }\n"
    "      ai_presets {\n"
    "        default { fact_hunter_perception = 0.7 }\n"
    "        wary { fact_hunter_perception = 0.9 fact_hunter = 2.0 val_stress = 1.4 }\n"
    "      }\n"
    "    }\n"
    "    spike : species_type {\n"
    "      antler_parts { score_type = \"measured\" normal_tynes { long { } } }\n"
    "      ai_presets { default { } }\n"
    "    }\n"
    "    doe : species_type { ai_presets { default { } } }\n"
    "    carcass { fadeout_time = 600.0 }\n"
    "  }\n"
    "  crow { name = \"Crow\" }\n"
    "}\n";

// The animal dialog needs only a window with this handler; the test hides it directly, so one
// button is enough.
constexpr const char* eanimal_script_layout =
    "entity \"ui.handler.edit.animal_script\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 80\" } }\n";

// Reads a layout from the source tree, so the tests run on the views that ship. A file that cannot
// be opened gives an empty string, which SetUp turns into a failure.
std::string eanimal_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR "/data") + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Holds an editor main window, the mission it edits and the animal dialog opened last. Tests open
// the dialog through the main window, so its bookkeeping of the open dialog is exercised too.
class eanimalhdl_dialog_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        for (const entity_reg_t& r : eanimal_regs) ASSERT_TRUE(entity_register(&r));
        // The shipped layouts are copied to the paths in the test's own file system where the
        // dialogs look for them.
        for (const char* layout : {"/ui/eanimal.esc", "/ui/efactfade.esc"}) {
            const std::string text = eanimal_shipped(layout);
            ASSERT_FALSE(text.empty()) << layout;
            write_file(layout, text);
        }
        // Must be at the path the dialog opens for its script editor, or the hand-over would find
        // no window to show.
        write_file("/ui/escript.esc", eanimal_script_layout);
        write_file("/defs/game.def", eanimal_game_def);
        bridge = std::make_unique<screen_bridge_t>(3);
        ASSERT_NE(bridge->bridge, nullptr);
        // The main window has to exist before any animal dialog, which is opened through its
        // handler and handed back to it.
        main_window = open_window("entity \"ui.handler.edit.main\" { }\n"
                                  "entity \"ui.comp.common.text\" { evalues { \"id\" : \"5\" \"area\" : \"0 100 700 600\" } }\n",
                                  "edit", "menu");
        ASSERT_NE(main_window, nullptr);
        main = dynamic_cast<emainhdl_t*>(main_window->get_handler());
        ASSERT_NE(main, nullptr);
        // Only animal01 has a mate, and that one has a lower index. Animals 02 and 03 are bucks
        // without antler sides, so the tests can watch the sides being made.
        ASSERT_TRUE(mission.read_from("animals {\n"
                                      "  animal00 { name = \"Stag\" species = \"deer\" type = \"buck\" }\n"
                                      "  animal01 { species = \"deer\" type = \"doe\" mate = \"animal00\" }\n"
                                      "  animal02 { species = \"deer\" type = \"buck\" }\n"
                                      "  animal03 { species = \"deer\" type = \"buck\" }\n"
                                      "}\n",
                                      -1, "mission.def"));
        // The main window only borrows the mission; the fixture owns it, and TearDown takes the
        // pointer back first.
        main->mission = &mission;
        // Drops what the setup logged, so that a count of messages covers the test's own actions.
        host_messages_reset();
    }
    void TearDown() override
    {
        // Cleared while the handler still exists, since removing the windows below ends it.
        main->mission = nullptr;
        ui_wremove_all();
        // The bridge goes after the windows, which were opened while it was in place.
        bridge.reset();
        for (const entity_reg_t& r : eanimal_regs) entity_unregister(&r);
        def_loader_unregister();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }

    def_obj_t* record(const char* name) { return mission.find((std::string("animals.") + name).c_str()); }
    // The dialog opened by the main window on the record, as a click on the animal opens it.
    ui_window_t* open(const char* name)
    {
        // The main window may reuse an open dialog, so the handler is looked up again from the
        // item it returns. If that is not an animal dialog, the result is null and so is the
        // member.
        c_item_t* item = main->open_props(record(name), 0);
        dialog = eanimalhdl_t::of(item);
        return dialog ? ui_window_of(item) : nullptr;
    }
    // Null when the view is missing or is not a slider.
    static ui_slider_t* slider(ui_window_t* w, u32 view) { return dynamic_cast<ui_slider_t*>(w->find_view(view)); }
    // Moves the knob as the user would: the true makes the handler hear of the new position, and
    // it then writes the record. A missing slider fails the check here but does not end the
    // calling test.
    static void move(ui_window_t* w, u32 view, i32 position)
    {
        ui_slider_t* s = slider(w, view);
        ASSERT_NE(s, nullptr);
        (void)s->set_value(position, true);
    }
    // The user's choice of an item by its key.
    void choose(u32 view, const char* key) { EXPECT_TRUE(dialog->select_list_text(view, key)) << view << " " << key; }

    std::unique_ptr<screen_bridge_t> bridge;
    // The window and the two handlers below are not owned here and are gone once TearDown has
    // removed the windows.
    ui_window_t* main_window = nullptr;
    emainhdl_t* main = nullptr;
    eanimalhdl_t* dialog = nullptr;
    def_pool_t mission;
};

using rows_t = std::vector<std::string>;

TEST_F(eanimalhdl_dialog_t, mates_are_the_animals_of_lower_index)
{
    ui_window_t* w = open("animal00");
    ASSERT_NE(w, nullptr);
    // The row with the empty key stands for no mate. The first animal has none before it, so this
    // is its whole list.
    EXPECT_EQ(screen_rows(w, eanimalhdl_t::mate_view), (rows_t{""}));
    ui_list_item_t first;
    first.mask = ui_item_pml;
    auto* mates = dynamic_cast<ui_dropdown_t*>(w->find_view(eanimalhdl_t::mate_view));
    ASSERT_NE(mates, nullptr);
    ASSERT_TRUE(mates->get_list()->get_item(0, &first));
    EXPECT_STREQ(first.pml, "@@e_an_nomate@@");

    w = open("animal02");
    ASSERT_NE(w, nullptr);
    // Neither the animal itself nor animal03, which comes after it, may appear.
    EXPECT_EQ(screen_rows(w, eanimalhdl_t::mate_view), (rows_t{"", "animal00", "animal01"}));
    choose(eanimalhdl_t::mate_view, "animal01");
    EXPECT_STREQ(record("animal02")->get_value("mate"), "animal01");

    // A kept mate is selected; one of a higher index (a hand-edited file) is let go.
    w = open("animal01");
    // Row 0 is "no mate", so animal00 stands in row 1.
    EXPECT_EQ(screen_selected_row(w, eanimalhdl_t::mate_view), 1);
    EXPECT_STREQ(record("animal01")->get_value("mate"), "animal00");
    ASSERT_TRUE(record("animal00")->set_value("mate", "animal03"));
    w = open("animal00");
    EXPECT_EQ(screen_selected_row(w, eanimalhdl_t::mate_view), 0);
    // The key is emptied, not removed: the refused mate "animal03" must not stay in the record
    // behind a list that shows none.
    EXPECT_STREQ(record("animal00")->get_value("mate"), "");

    // An object name without a number has no place in the order, so the answer is no whichever
    // side it stands on.
    def_obj_t odd("animal");
    EXPECT_FALSE(eanimalhdl_t::is_earlier_animal(record("animal00"), &odd));
    EXPECT_FALSE(eanimalhdl_t::is_earlier_animal(&odd, record("animal03")));
}

TEST_F(eanimalhdl_dialog_t, the_type_decides_the_antler_controls_and_sides)
{
    struct type_case_t {
        const char* type;
        bool beams;      // part lists and antler scales active, both sides kept
        bool measured;   // typicality and atypicality active
        bool mountain;
    };
    // The buck lists beams. The spike has a score type but only tynes, so it is measured without a
    // choice of beams. The doe has no antler parts at all. Only the buck's navigation category is
    // "Mountain".
    const type_case_t cases[] = {{"buck", true, true, true}, {"spike", false, true, false}, {"doe", false, false, false}};
    for (const type_case_t& c : cases) {
        SCOPED_TRACE(c.type);
        def_obj_t* animal = record("animal03");
        ASSERT_TRUE(animal->set_value("type", c.type));
        // The last argument makes the object when it is missing, so every type starts with both
        // sides present and the test can see which ones are dropped.
        def_obj_t* left = animal->find("left_antler", -1, true);
        ASSERT_NE(left, nullptr);
        // The second beam, not the default first one, so that a selection kept from the record
        // differs from a fresh one.
        ASSERT_TRUE(left->set_int("main_beam_index", 1));
        ASSERT_NE(animal->find("right_antler", -1, true), nullptr);

        ui_window_t* w = open("animal03");
        ASSERT_NE(w, nullptr);
        // The carcass is left out because it is not derived from species_type; the list keeps the
        // order of the definitions.
        EXPECT_EQ(screen_rows(w, eanimalhdl_t::type_view), (rows_t{"buck", "spike", "doe"}));
        for (u32 view : {eanimalhdl_t::left_part_view, eanimalhdl_t::right_part_view, eanimalhdl_t::left_scale_view,
                         eanimalhdl_t::right_scale_view})
            EXPECT_EQ(screen_active(w, view), c.beams) << view;
        EXPECT_EQ(screen_active(w, eanimalhdl_t::typicality_view), c.measured);
        EXPECT_EQ(screen_active(w, eanimalhdl_t::atypicality_view), c.measured);
        // Showing a type without beams removes the sides left over from an earlier type; showing
        // one with beams must not touch them.
        EXPECT_EQ(animal->find("left_antler") != nullptr, c.beams);
        EXPECT_EQ(animal->find("right_antler") != nullptr, c.beams);
        // The default is true on purpose: for the spike and the doe a missing key would read as
        // true and fail, so false must really be stored.
        EXPECT_EQ(animal->get_bool("mountain_animal", true), c.mountain);
        if (c.beams) {
            EXPECT_EQ(screen_rows(w, eanimalhdl_t::left_part_view), (rows_t{"part00", "part01"}));
            EXPECT_EQ(screen_selected_row(w, eanimalhdl_t::left_part_view), 1);
            EXPECT_EQ(animal->find("left_antler")->get_int("main_beam_index"), 1);
        }
        (void)ui_whide(main->open_dialog);
    }
}

TEST_F(eanimalhdl_dialog_t, a_chosen_main_beam_makes_a_missing_side)
{
    // Showing selects a first beam for each part list, and that already makes both sides; no
    // choice is needed before the loop below.
    ui_window_t* w = open("animal02");   // a buck without antler descriptions
    ASSERT_NE(w, nullptr);
    def_obj_t* animal = record("animal02");
    for (const char* key : {"left_antler", "right_antler"}) {
        SCOPED_TRACE(key);
        const def_obj_t* side = animal->find(key);
        ASSERT_NE(side, nullptr);
        // With -1 as the default, a side without a seed fails the lower bound. The upper bound is
        // exclusive.
        const i32 seed = side->get_int("seed", -1);
        EXPECT_GE(seed, 0);
        EXPECT_LT(seed, 60000);
        EXPECT_FLOAT_EQ(side->get_real("typicality"), 1.0f);
        EXPECT_FLOAT_EQ(side->get_real("atypicality"), 1.0f);
        // The nines make sure that the zero rotation comes from the record and not from the
        // array's own start values.
        f32 scale[3] = {}, rotation[3] = {9, 9, 9};
        ASSERT_TRUE(side->get_point("scale", scale));
        ASSERT_TRUE(side->get_point("rotation", rotation));
        EXPECT_EQ(std::vector<f32>(scale, scale + 3), (std::vector<f32>{1, 1, 1}));
        EXPECT_EQ(std::vector<f32>(rotation, rotation + 3), (std::vector<f32>{0, 0, 0}));
        EXPECT_EQ(side->get_int("main_beam_index", -1), 0);
    }
    // Remembered so that the later choice on the right can be shown to leave the left side alone:
    // same beam, same seed.
    const i32 left_seed = animal->find("left_antler")->get_int("seed");
    choose(eanimalhdl_t::right_part_view, "part01");
    EXPECT_EQ(animal->find("right_antler")->get_int("main_beam_index"), 1);
    EXPECT_EQ(animal->find("left_antler")->get_int("main_beam_index"), 0);
    EXPECT_EQ(animal->find("left_antler")->get_int("seed"), left_seed);   // an existing side keeps its seed
}

TEST_F(eanimalhdl_dialog_t, body_and_antler_sliders_write_their_keys)
{
    ui_window_t* w = open("animal02");
    ASSERT_NE(w, nullptr);
    def_obj_t* animal = record("animal02");
    // The sides exist by now because the first opening made them. They are changed behind the
    // dialog's back, so it is opened again to read them.
    for (const char* key : {"left_antler", "right_antler"}) ASSERT_TRUE(animal->find(key)->set_real("typicality", 0.2f));
    w = open("animal02");   // shown again with the stored typicality

    // Typicality 0.2 is 30 per cent, below the slider's range: the knob stays at its first step
    // and the next move writes at least that step.
    EXPECT_EQ(screen_value(w, 130), "30 %");
    // These two sliders count 150 per cent as a stored 1.0, so 0.2 shows as 30 and a position of
    // 75 stores 0.5.
    EXPECT_EQ(screen_value(w, 150), "150 %");   // atypicality 1.0 of a new side
    // Sends the knob's present position, the smallest change a user can make. The lower bound of
    // 0.333 is a position of about 50 on the scale of 150. Both sides are written by the one
    // slider.
    move(w, eanimalhdl_t::typicality_view, slider(w, eanimalhdl_t::typicality_view)->get_value());
    for (const char* key : {"left_antler", "right_antler"})
        EXPECT_GE(animal->find(key)->get_real("typicality"), 0.333f) << key;
    move(w, eanimalhdl_t::atypicality_view, 75);
    EXPECT_FLOAT_EQ(animal->find("right_antler")->get_real("atypicality"), 0.5f);
    EXPECT_EQ(screen_value(w, 150), "75 %");

    // The antler scale is plain per cent and equal in all three directions: 85 stores 0.85 three
    // times. Each side has its own slider, so the right one stays at 1.
    move(w, eanimalhdl_t::left_scale_view, 85);
    f32 scale[3] = {};
    ASSERT_TRUE(animal->find("left_antler")->get_point("scale", scale));
    for (f32 c : scale) EXPECT_FLOAT_EQ(c, 0.85f);
    ASSERT_TRUE(animal->find("right_antler")->get_point("scale", scale));
    EXPECT_FLOAT_EQ(scale[0], 1.0f);
    EXPECT_EQ(screen_value(w, 90), "85 %");

    // The body's three components each a little apart, within 3 per cent of the slider.
    move(w, eanimalhdl_t::scale_view, 100);
    ASSERT_TRUE(animal->get_point("scale", scale));
    for (f32 c : scale) {
        EXPECT_GE(c, 0.97f);
        EXPECT_LE(c, 1.03f);
    }
    EXPECT_EQ(screen_value(w, 50), "100 %");
    w = open("animal02");
    // Opened again, the slider is set from the first component alone. Had 100 been stored as
    // 0.984, it would now stand at 98, not at 100.
    EXPECT_EQ(slider(w, eanimalhdl_t::scale_view)->get_value(), static_cast<i32>(std::lround(scale[0] * 100.0f)));

    ui_act_param_t checked{};
    checked.checked = 1;
    EXPECT_TRUE(screen_act(w, eanimalhdl_t::bonus_view, ui_act_activate, &checked));
    EXPECT_TRUE(animal->get_bool("bonus_tag"));
}

TEST_F(eanimalhdl_dialog_t, showing_writes_every_base_factor_once)
{
    def_obj_t* animal = record("animal00");
    // Two values of the animal's own are set before showing, one inside its range and one above
    // it, to see which source wins for each row.
    ASSERT_TRUE(animal->set_real("val_hunger", 0.9f));
    ASSERT_TRUE(animal->set_real("fact_prey_perception", 1.5f));
    ui_window_t* w = open("animal00");
    ASSERT_NE(w, nullptr);
    // Every row of the table must be present afterwards, also those that neither the animal nor
    // its preset names.
    for (u32 k = 0; k < animal_factor_count; ++k) EXPECT_NE(animal->get_value(animal_factor_table[k].key), nullptr) << k;
    struct written_t {
        const char* key;
        f32 value;
    };
    // The animal's own value comes first, then the preset's, then the table's default. This animal
    // names no preset, so "default" supplies the 0.7. The own value of 1.5 is cut to 1.0, the
    // row's maximum.
    const written_t written[] = {
        {"fact_hunter_perception", 0.7f},   // the default preset's
        {"val_hunger", 0.9f},               // the animal's own
        {"fact_prey_perception", 1.0f},     // its own, held to the range
        {"fact_hunter", 1.6f},              // the table's
        {"fade_hunter", 0.0f},
        {"val_stress", 0.85f},
    };
    for (const written_t& c : written) EXPECT_NEAR(animal->get_real(c.key), c.value, 1e-5f) << c.key;
    // Showing also gives an animal without a script an empty place for one.
    EXPECT_NE(animal->find("script"), nullptr);
    // A perception runs from 0 to 1 over 0 to 100, so the 0.7 above puts the knob at 70.
    EXPECT_EQ(slider(w, 600)->get_value(), 70);
    EXPECT_EQ(slider(w, 622)->get_value(), 90);
    // A reaction button shows the factor and the fade with two decimals. The hunter's fade is 0 by
    // default and the enemy's 0.60, which tells the two rows apart.
    EXPECT_EQ(screen_value(w, 601), "+1.60/-0.00");
    EXPECT_EQ(screen_value(w, 604), "+1.60/-0.60");

    move(w, 621, 30);   // the call's perception is a slider of its own
    EXPECT_FLOAT_EQ(animal->get_real("fact_call_perception"), 0.3f);
}

// The attack probability is the animal's own, on a slider of its own below the stress (view
// 628): it shows the animal's value, else 85 (the buck's presets do not name it); a move writes
// the animal's value.
TEST_F(eanimalhdl_dialog_t, the_attack_probability_is_a_slider_of_the_animals_own_value)
{
    def_obj_t* animal = record("animal00");
    ASSERT_TRUE(animal->set_real("val_attack_probability", 0.3f));
    ui_window_t* w = open("animal00");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(slider(w, 628), nullptr);
    EXPECT_EQ(slider(w, 628)->get_value(), 30);
    move(w, 628, 10);
    EXPECT_FLOAT_EQ(animal->get_real("val_attack_probability"), 0.1f);
    w = open("animal02");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(slider(w, 628)->get_value(), 85);
    // The default is not only shown: opening the dialog has stored it in the record.
    EXPECT_FLOAT_EQ(record("animal02")->get_real("val_attack_probability"), 0.85f);
}

TEST_F(eanimalhdl_dialog_t, a_preset_rewrites_every_row_but_not_while_the_dialog_shows)
{
    def_obj_t* animal = record("animal00");
    // The preset is put into the record before the dialog opens, so its row is selected by the
    // dialog itself and not by a user.
    ASSERT_TRUE(animal->set_value("aipreset", "wary"));
    ASSERT_TRUE(animal->set_real("val_hunger", 0.9f));
    ui_window_t* w = open("animal00");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(screen_rows(w, eanimalhdl_t::preset_view), (rows_t{"default", "wary"}));
    EXPECT_EQ(screen_selected_row(w, eanimalhdl_t::preset_view), 1);
    // The preset "wary" does not name the hunger, so applying it would have put the table's
    // default in place of this 0.9.
    EXPECT_FLOAT_EQ(animal->get_real("val_hunger"), 0.9f);   // showing applies no preset

    // "wary" is already selected, so another preset is chosen first to make the second choice a
    // real change.
    choose(eanimalhdl_t::preset_view, "default");
    choose(eanimalhdl_t::preset_view, "wary");
    EXPECT_STREQ(animal->get_value("aipreset"), "wary");
    for (u32 k = 0; k < animal_factor_count; ++k) {
        const factor_def_t& row = animal_factor_table[k];
        const std::string key = row.key;
        // Three rows come from the preset. All others fall back to the table, including the
        // hunger, whose own 0.9 is lost: a chosen preset overrides the animal's values, while
        // showing keeps them.
        const f32 expected = key == "fact_hunter_perception" ? 0.9f
                             : key == "fact_hunter"          ? 2.0f
                             : key == "val_stress"           ? 1.0f   // the preset's 1.4, held to the range
                                                             : position_to_value(row, row.def);
        EXPECT_NEAR(animal->get_real(row.key), expected, 1e-5f) << key;
    }
    EXPECT_EQ(slider(w, 600)->get_value(), 90);
    EXPECT_EQ(screen_value(w, 601), "+2.00/-0.00");

    // A preset the definitions lack is reported and changes nothing.
    ui_act_param_t missing{};
    // The list has no such row, so the selection is sent to the dialog by hand. An error that
    // names the full path is expected.
    missing.item = {"", "bold", 0, 2};
    EXPECT_TRUE(screen_act(w, eanimalhdl_t::preset_view, ui_act_item_selected, &missing));
    EXPECT_EQ(log_count_containing(msg_error, "cannot find species.deer.buck.ai_presets.bold"), 1);
    EXPECT_FLOAT_EQ(animal->get_real("fact_hunter"), 2.0f);
}

TEST_F(eanimalhdl_dialog_t, a_reaction_button_opens_the_fact_and_fade_pop_up_on_the_animal)
{
    ui_window_t* w = open("animal00");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(screen_activate(w, 604));   // the enemy's reaction
    ASSERT_NE(dialog->factor_popup, nullptr);
    efactfadehdl_t* pop = efactfadehdl_t::of(dialog->factor_popup);
    ASSERT_NE(pop, nullptr);
    // The pop-up is a window of its own, opened beside the dialog and bound to the same animal
    // record.
    const ui_window_t* pop_window = ui_window_of(dialog->factor_popup);
    EXPECT_TRUE(pop_window->visible);
    EXPECT_STREQ(pop_window->group, "edit_dlg_02");
    EXPECT_STREQ(pop_window->name, "animal_fact/fade");
    EXPECT_EQ(pop->bound, record("animal00"));
    EXPECT_EQ(pop->row, 3u);

    (void)dynamic_cast<ui_slider_t*>(pop_window->find_view(efactfadehdl_t::fact_slider_view))->set_value(100, true);
    // A reaction factor runs from 0 to 2 over 0 to 200, so position 100 stores 1.0. It lands in
    // the enemy's key, which confirms the row the button passed on.
    EXPECT_FLOAT_EQ(record("animal00")->get_real("fact_enemy"), 1.0f);
    EXPECT_TRUE(screen_activate(const_cast<ui_window_t*>(pop_window), efactfadehdl_t::close_view));
    // The dialog is checked after a frame has run; by then it has let go of the closed pop-up and
    // its button shows the new factor with the fade unchanged.
    frames(1);
    EXPECT_EQ(dialog->factor_popup, nullptr);
    EXPECT_EQ(screen_value(w, 604), "+1.00/-0.60");
}

TEST_F(eanimalhdl_dialog_t, the_name_takes_letters_digits_and_underscores)
{
    ui_window_t* w = open("animal01");   // no name: its object name
    ASSERT_NE(w, nullptr);
    // Showing stores the object name as the name here, unlike the ambient dialogs, which leave a
    // missing name missing.
    EXPECT_STREQ(record("animal01")->get_value("name"), "animal01");
    EXPECT_STREQ(dynamic_cast<ui_inputline_t*>(w->find_view(eanimalhdl_t::name_view))->get_text(), "animal01");
    struct name_case_t {
        const char* text;
        bool accepted;
    };
    // These texts are only proposed, which asks whether the line would take them. The record
    // changes with the committed text below.
    for (const name_case_t& c : {name_case_t{"Old_Stag2", true}, name_case_t{"", true}, name_case_t{"big stag", false},
                                 name_case_t{"stag!", false}, name_case_t{"hirsch-1", false}})
        EXPECT_EQ(screen_propose_text(w, eanimalhdl_t::name_view, c.text), c.accepted) << c.text;
    ui_act_param_t committed{};
    committed.text = {"Old_Stag2", true};
    EXPECT_TRUE(screen_act(w, eanimalhdl_t::name_view, ui_act_text_changed, &committed));
    EXPECT_STREQ(record("animal01")->get_value("name"), "Old_Stag2");
}

TEST_F(eanimalhdl_dialog_t, the_script_editor_takes_the_dialogs_place_and_hands_it_back)
{
    ui_window_t* w = open("animal02");
    ASSERT_NE(w, nullptr);
    // Kept to check at the end that the very same dialog comes back and not a new one.
    c_item_t* animal_item = main->open_dialog;
    // The scene is not drawn while a dialog is open. This must hold through the whole hand-over
    // and end only with the last closing.
    EXPECT_FALSE(bridge->bridge->draw_enabled);
    EXPECT_TRUE(screen_activate(w, eanimalhdl_t::script_view));

    c_item_t* script_item = bridge->bridge->find_window("edit_dlg", "animal_script");
    ASSERT_NE(script_item, nullptr);
    auto* script = dynamic_cast<eanimal_test_script_t*>(ui_window_of(script_item)->get_handler());
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(ui_window_of(script_item)->visible);
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(script->bound, record("animal02"));
    // The script editor gets the main window's handler as its owner, not the animal dialog's. That
    // is what it passes back on hiding to find the dialog waiting behind it.
    EXPECT_EQ(script->owner, main_window->handler);
    EXPECT_EQ(main->open_dialog, script_item);
    EXPECT_EQ(dialog->bound, record("animal02"));   // kept for the way back
    // Gives the main window a frame in which it could take the hidden animal dialog for a closed
    // one. The tool panel must stay away, because the script editor now counts as the open dialog.
    frames(1);
    EXPECT_FALSE(screen_shown(main_window, emain_tool_panel_view));   // the editor still has a dialog open

    // Changes made meanwhile are not undone by the way back.
    ASSERT_TRUE(record("animal02")->set_real("val_hunger", 0.33f));
    // Hiding runs the test editor's on_whide, which makes the hand-back; nothing else is called to
    // bring the dialog back.
    ASSERT_TRUE(ui_whide(script_item));
    EXPECT_TRUE(script->returned);
    EXPECT_TRUE(w->visible);
    // The mark is cleared on the way back, so a second return finds nothing to reopen.
    EXPECT_EQ(dialog->script_open, 0);
    EXPECT_EQ(main->open_dialog, animal_item);
    EXPECT_FALSE(bridge->bridge->draw_enabled);
    // The way back shows the dialog without resetting the factors, so a value written in between
    // stays.
    EXPECT_FLOAT_EQ(record("animal02")->get_real("val_hunger"), 0.33f);

    // Closing the dialog now closes it for the editor; the script editor no longer brings it back.
    ui_act_param_t escape{};
    escape.key = {ui_key_escape, 0, 0};
    EXPECT_TRUE(screen_act(w, eanimalhdl_t::name_view, ui_act_key_up, &escape));
    EXPECT_FALSE(w->visible);
    EXPECT_TRUE(bridge->bridge->draw_enabled);
    // This time no script editor is waiting, so the hiding is a real closing: the record is
    // released and drawing starts again.
    EXPECT_EQ(dialog->bound, nullptr);
    // The main window notices the closing in its frame; only then does it drop the dialog and show
    // its tools.
    frames(1);
    EXPECT_EQ(main->open_dialog, nullptr);
    EXPECT_TRUE(screen_shown(main_window, emain_tool_panel_view));
    // With no hand-over pending the call must refuse, or a late return would open a dialog without
    // a record.
    EXPECT_FALSE(eanimalhdl_t::return_from_script(main_window->handler));
    EXPECT_FALSE(w->visible);
}

TEST_F(eanimalhdl_dialog_t, a_species_the_definitions_lack_is_reported_and_the_dialog_stays_usable)
{
    ASSERT_TRUE(record("animal03")->set_value("species", "elk"));
    ui_window_t* w = open("animal03");
    ASSERT_NE(w, nullptr);
    // The unknown "elk" is replaced in the record too, so that what is stored agrees with what the
    // list shows.
    EXPECT_STREQ(record("animal03")->get_value("species"), "deer");   // the list's first species stands
    choose(eanimalhdl_t::species_view, "crow");
    // The crow has no types. Choosing it must not look for presets under the "buck" left from the
    // species before.
    EXPECT_EQ(log_count_containing(msg_error, "cannot find species.crow.buck.ai_presets"), 0);
    ui_act_param_t unknown{};
    // Sent by hand, since the list offers only species that exist.
    unknown.item = {"", "elk", 0, 5};
    EXPECT_TRUE(screen_act(w, eanimalhdl_t::species_view, ui_act_item_selected, &unknown));
    // One message in all: the earlier showing with the stored "elk" adds none.
    EXPECT_EQ(log_count_containing(msg_error, "cannot find species.elk"), 1);
    EXPECT_TRUE(screen_activate(w, eanimalhdl_t::close_view));
    EXPECT_FALSE(w->visible);
}

}  // namespace
