// The ambient animal and container dialogs: each change written into the record at once and
// nothing after hiding, the name's characters, the shown record (its object name for a missing
// name, the first kind for a missing type, neither written), and the ambient dialog without
// "ambient_animals".
#include "editor/eambienthdl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/econtainerhdl.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

namespace {

// Drives both dialogs through real windows, lists and input lines, and judges them by what ends up
// in the mission's records. The fixture registers these entities, writes the definition files and
// parses a mission. A test then makes a window, which stays hidden, binds a record to its handler,
// shows it, and acts on its views. The fixture keeps the mission and the handler of the window
// made last, so make must come before show. A test that needs other definitions rewrites the file
// before make. The container dialog is reached through eambienthdl_t too, with the same view
// constants.
const entity_reg_t ambient_regs[] = {tk_entity_reg<eambienthdl_t>("ui.handler.edit.ambient_prop"),
                                     tk_entity_reg<econtainerhdl_t>("ui.handler.edit.container_prop"),
                                     tk_entity_reg<ui_common_dropdown_t>("ui.comp.common.dropdown"),
                                     tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
                                     tk_entity_reg<ui_common_inputline_t>("ui.comp.common.inputline"),
                                     tk_entity_reg<ui_common_button_t>("ui.comp.common.button")};

// The views the two dialogs know; the kind list is a drop-down whose list has its own id.
std::string ambient_layout(const char* handler)
{
    // Only the handler's name varies, so one set of view constants serves both dialogs. The list
    // stands inside the drop-down's braces and so becomes its child, which is where get_list looks
    // for it.
    return std::string("entity \"") + handler + "\" { }\n" +
           "entity \"ui.comp.common.inputline\" { evalues { \"id\" : \"10\" \"area\" : \"0 200 500 480\" } }\n"
           "entity \"ui.comp.common.dropdown\" { evalues { \"id\" : \"30\" \"area\" : \"0 200 460 440\" }\n"
           "    entity \"ui.comp.common.list\" { evalues { \"id\" : \"31\" \"area\" : \"0 200 440 300\" } } }\n"
           "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 200 180\" } }\n";
}

// The crow has a name and the hare has none, so the list must show "Crow" from the key and "hare"
// from the object name. Their order gives the rows: crow 0, hare 1.
constexpr const char* ambient_game_def =
    "ambient_animals {\n"
    "    crow { name = \"Crow\" model = \"/m/crow.psx\" }\n"
    "    hare { model = \"/m/hare.psx\" }\n"
    "}\n";

// The container kinds stand at the top level of their file, while the ambient animals sit in a
// section of game.def. The high seat comes first, so it is the kind a container without a type
// shows.
constexpr const char* ambient_containers_def =
    "high_seat { name = \"High seat\" script = \"/s/high_seat.esc\" }\n"
    "crate { script = \"/s/crate.esc\" }\n";

// Record 00 of each section is filled and record 01 is empty. The first animal's type is the
// second kind, hare, so selecting it by its stored type cannot be confused with falling back to
// row 0.
constexpr const char* ambient_mission =
    "ambient_animals { ambient_animal00 { name = \"first\" type = \"hare\" } ambient_animal01 { } }\n"
    "containers { container00 { name = \"seat\" type = \"high_seat\" } container01 { } }\n";

// Holds the parsed mission whose records the dialogs edit in place, and the handler of the latest
// window. Each test gets a fresh fixture, so a change to a record does not reach the next test.
class eambient_dialogs_t : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        for (const entity_reg_t& r : ambient_regs) ASSERT_TRUE(entity_register(&r));
        // The definitions must be in place before a dialog is made: the kind lists are already
        // filled when make returns, before any record is bound.
        write_file("/defs/game.def", ambient_game_def);
        write_file("/defs/containers.def", ambient_containers_def);
        ASSERT_TRUE(mission.read_from(ambient_mission, -1, "mission.def"));
    }
    void TearDown() override
    {
        // Undoes SetUp in the reverse order. The windows go first, while the entities their
        // handlers were made from are still registered.
        ui_wremove_all();
        for (const entity_reg_t& r : ambient_regs) entity_unregister(&r);
        def_loader_unregister();
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    // The dialog's window, made hidden as the main window finds it; null when it cannot be made.
    ui_window_t* make(const char* handler, const char* name)
    {
        ui_window_t* w = open_window(ambient_layout(handler), "edit_dlg", name);
        if (!w) return nullptr;
        (void)ui_whide(w->item);
        // The cast must hold for the container dialog as well, since its tests demand a window
        // from make. The member is overwritten by each call, so show acts on the latest window
        // only.
        dialog = dynamic_cast<eambienthdl_t*>(w->get_handler());
        return dialog ? w : nullptr;
    }
    // Binds the dialog to a record and shows it, as the main window opens it.
    void show(ui_window_t* w, def_obj_t* record)
    {
        // The record is bound first because showing fills the name line and the kind selection
        // from it.
        dialog->bind(record, nullptr);
        ASSERT_TRUE(ui_wshow(w->item, ui_show_modal));
    }

    def_pool_t mission;
    // Belongs to its window, not to the fixture, and may be used until TearDown removes the
    // windows.
    eambienthdl_t* dialog = nullptr;
};

// Picks a kind as the player does: the drop-down's list selects it.
void ambient_pick(ui_window_t* w, const char* key)
{
    auto* types = dynamic_cast<ui_dropdown_t*>(w->find_view(eambienthdl_t::type_view));
    // A failed ASSERT leaves only this helper, not the test that called it; the test still goes on
    // to its next check.
    ASSERT_NE(types, nullptr);
    ui_list_t* list = types->get_list();
    // The search goes by the stored key, such as "high_seat", not by the shown text "High seat".
    ui_list_key_t wanted{key, false, ui_item_text};
    const i32 row = list->find_item(&wanted, 0);
    ASSERT_GE(row, 0) << key;
    // With true the handler hears of the selection, as the tests need: they read the record's type
    // straight afterwards.
    ASSERT_TRUE(list->select_item(row, true));
}

void ambient_commit(ui_window_t* w, const char* text)
{
    ui_act_param_t param{};
    param.text = {text, true};
    (void)screen_act(w, eambienthdl_t::name_view, ui_act_text_changed, &param);
}

std::string ambient_key(const def_obj_t* record, const char* key)
{
    // A missing key must read differently from an empty one, because committing an empty name
    // stores "" and does not remove the key.
    const char* value = record->get_value(key);
    return value ? value : "<missing>";
}

// One table per dialog: the change and the key it writes at once; then, hidden, the same changes
// write nothing.
TEST_F(eambient_dialogs_t, each_change_is_written_at_once_and_nothing_after_hiding)
{
    // A row makes one change: either the name or the pick is set and the other is null.
    struct row_t {
        const char* what;
        const char* name;   // committed name, or null
        const char* pick;   // picked kind, or null
        const char* key;
        const char* value;
    };
    struct dialog_case_t {
        const char* handler;
        const char* window;
        const char* record;
        std::vector<row_t> rows;
    };
    // Each row writes something other than what the record held, for example "hare" becomes "crow"
    // and "seat" becomes "tower". A change that was not written would therefore show.
    const dialog_case_t cases[] = {
        {"ui.handler.edit.ambient_prop", "ambient_props", "ambient_animals.ambient_animal00",
         {{"name committed", "crows_2", nullptr, "name", "crows_2"},
          {"empty name", "", nullptr, "name", ""},
          {"kind picked", nullptr, "crow", "type", "crow"}}},
        {"ui.handler.edit.container_prop", "container_props", "containers.container00",
         {{"name committed", "tower", nullptr, "name", "tower"}, {"kind picked", nullptr, "crate", "type", "crate"}}},
    };
    for (const dialog_case_t& c : cases) {
        SCOPED_TRACE(c.handler);
        ui_window_t* w = make(c.handler, c.window);
        ASSERT_NE(w, nullptr);
        def_obj_t* record = mission.find(c.record);
        ASSERT_NE(record, nullptr);
        show(w, record);
        // The rows work on one record in turn, so the ambient record ends with an empty name and
        // the type "crow".
        for (const row_t& r : c.rows) {
            SCOPED_TRACE(r.what);
            if (r.name) ambient_commit(w, r.name);
            if (r.pick) ambient_pick(w, r.pick);
            EXPECT_EQ(ambient_key(record, r.key), r.value);
        }
        EXPECT_TRUE(screen_activate(w, eambienthdl_t::close_view));
        EXPECT_FALSE(w->visible);
        EXPECT_EQ(dialog->bound, nullptr);
        // For the ambient record this is "/crow", for the container "tower/crate".
        const std::string before = ambient_key(record, "name") + "/" + ambient_key(record, "type");
        ambient_commit(w, "late");
        // The first kind of the container dialog is the high seat while the record holds the
        // crate, so a late write of the type would be seen there. The name "late" would be seen in
        // both.
        ambient_pick(w, screen_rows(w, eambienthdl_t::type_view).front().c_str());
        EXPECT_EQ(ambient_key(record, "name") + "/" + ambient_key(record, "type"), before);
    }
}

TEST_F(eambient_dialogs_t, names_take_letters_digits_and_underscores_only)
{
    ui_window_t* w = make("ui.handler.edit.ambient_prop", "ambient_props");
    ASSERT_NE(w, nullptr);
    show(w, mission.find("ambient_animals.ambient_animal00"));
    struct row_t {
        const char* text;
        bool accepted;
    };
    // The last text holds an a with an umlaut as two UTF-8 bytes, neither an ASCII letter. The
    // empty text is accepted, so a user can clear the line while typing.
    const row_t rows[] = {{"Crow_07", true}, {"", true}, {"two words", false}, {"crow-1", false},
                          {"quote\"", false}, {"kr\xc3\xa4he", false}};
    for (const row_t& r : rows) EXPECT_EQ(screen_propose_text(w, eambienthdl_t::name_view, r.text), r.accepted) << r.text;
}

// The kinds of each dialog, shown by their "name" (the object name without one), keyed by the
// object name; a record's kind is selected when shown.
TEST_F(eambient_dialogs_t, lists_the_kinds_and_selects_the_records_own)
{
    struct case_t {
        const char* handler;
        const char* window;
        const char* record;
        std::vector<std::string> keys;
        std::vector<std::string> shown;
        i32 selected;
    };
    // The selected row follows from the stored type: "hare" is the second key, so 1; "high_seat"
    // is the first, so 0.
    const case_t cases[] = {
        {"ui.handler.edit.ambient_prop", "ambient_props", "ambient_animals.ambient_animal00", {"crow", "hare"}, {"Crow", "hare"}, 1},
        {"ui.handler.edit.container_prop", "container_props", "containers.container00", {"high_seat", "crate"},
         {"High seat", "crate"}, 0},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.handler);
        ui_window_t* w = make(c.handler, c.window);
        ASSERT_NE(w, nullptr);
        // Checked before show, so the kinds must come from the definitions alone, without a
        // record.
        EXPECT_EQ(screen_rows(w, eambienthdl_t::type_view), c.keys);
        const ui_list_t* list = dynamic_cast<ui_dropdown_t*>(w->find_view(eambienthdl_t::type_view))->get_list();
        for (u32 i = 0; i < c.shown.size(); ++i) {
            ui_list_item_t item;
            // The mask tells get_item which part of the item is wanted, here the shown text.
            item.mask = ui_item_pml;
            ASSERT_TRUE(list->get_item(i, &item));
            EXPECT_EQ(std::string(item.pml), c.shown[i]);
        }
        show(w, mission.find(c.record));
        EXPECT_EQ(screen_selected_row(w, eambienthdl_t::type_view), c.selected);
    }
}

// A record without name or type shows its object name and the first kind, and keeps neither
// until the user changes them.
TEST_F(eambient_dialogs_t, a_bare_record_shows_defaults_and_writes_nothing)
{
    for (const char* path : {"ambient_animals.ambient_animal01", "containers.container01"}) {
        SCOPED_TRACE(path);
        const bool ambient = std::string(path).starts_with("ambient");
        ui_window_t* w = ambient ? make("ui.handler.edit.ambient_prop", "ambient_props")
                                 : make("ui.handler.edit.container_prop", "container_props");
        ASSERT_NE(w, nullptr);
        def_obj_t* record = mission.find(path);
        show(w, record);
        const auto* line = dynamic_cast<ui_inputline_t*>(w->find_view(eambienthdl_t::name_view));
        ASSERT_NE(line, nullptr);
        EXPECT_STREQ(line->get_text(), record->get_name());
        EXPECT_EQ(screen_selected_row(w, eambienthdl_t::type_view), 0);
        // The name and the kind on screen are only defaults; an empty key list proves that showing
        // stored neither.
        EXPECT_TRUE(record->keys.empty());
    }
}

TEST_F(eambient_dialogs_t, without_ambient_animals_the_kind_list_is_empty_and_inactive)
{
    // Replaces the fixture's definitions before the dialog is made, because that is when the kinds
    // are read.
    write_file("/defs/game.def", "species { deer { } }\n");
    ui_window_t* w = make("ui.handler.edit.ambient_prop", "ambient_props");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(screen_rows(w, eambienthdl_t::type_view).empty());
    EXPECT_FALSE(screen_active(w, eambienthdl_t::type_view));
    EXPECT_EQ(log_count_containing(msg_error, "cannot find ambient_animals object"), 1);
    def_obj_t* record = mission.find("ambient_animals.ambient_animal00");
    show(w, record);
    // The stored type must survive although the list has no row for it; otherwise opening the
    // dialog would lose data.
    EXPECT_EQ(ambient_key(record, "type"), "hare");
}

TEST_F(eambient_dialogs_t, escape_closes_the_dialog)
{
    ui_window_t* w = make("ui.handler.edit.container_prop", "container_props");
    ASSERT_NE(w, nullptr);
    show(w, mission.find("containers.container00"));
    ui_act_param_t escape{};
    // The key goes to the name line, where the focus would be while typing, and must end the
    // binding just as the close button does.
    escape.key = {ui_key_escape, 0, 0};
    EXPECT_TRUE(screen_act(w, eambienthdl_t::name_view, ui_act_key_up, &escape));
    EXPECT_FALSE(w->visible);
    EXPECT_EQ(dialog->bound, nullptr);
}

}  // namespace
