// The editor booted with "-edit" on a small mission, with the shipped layouts of the main window,
// the boxes and the property dialogs: the fixture of the dialogs' tests. A dialog is opened as
// the main window opens it (its mission buttons, open_props), and driven with the actions the
// toolkit delivers; the mission pool in memory is what the tests read back.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "editor/emainhdl.h"
#include "module/module.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

inline std::string eprop_shipped(const char* path)
{
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    TW_GCC_BOUNDS_WARNINGS_ON
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A key's value as the mission file holds it, "<none>" when the key is missing.
inline std::string eprop_key(const def_obj_t* object, const char* key)
{
    const char* value = object ? object->get_value(key) : nullptr;
    return value ? value : "<none>";
}

// The whole text of a pool (the mission), to see that nothing of it changed.
inline std::string eprop_text(const def_pool_t* pool)
{
    if (!pool) return "<none>";
    const i32 n = pool->write_to_mem(nullptr, 0);
    std::string s(static_cast<size_t>(n) + 1, '\0');
    (void)pool->write_to_mem(s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

// One change the player makes in a dialog: the action the toolkit hands the handler (a text
// typed, a slider moved or a box checked, an item chosen) and the key and value it writes.
struct eprop_change_t {
    const char* name;   // the row's name in the test's output
    u32 view;           // the view the action comes from (a drop-down's list for a choice)
    i32 code;           // ui_act_text_changed, ui_act_activate or ui_act_item_selected
    i32 number;         // activate: the slider's value or the box's checked state
    const char* text;   // text_changed: the line's text; item_selected: the item's text
    const char* key;    // the key written
    const char* value;  // its value as the file holds it
};

class eprop_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* path : {"/ui/emain.esc", "/ui/inpbox.esc", "/ui/msgbox.esc", "/defs/basedefs.def",
                                 "/scripts/helpers/edit_support.esc", "/ui/egeneral.esc", "/ui/egoal.esc", "/ui/echpoint.esc",
                                 "/ui/escriptpoint.esc", "/ui/eplayerstart.esc", "/defs/ui/btn.def"})
            write_file(path, eprop_shipped(path));
        write_file("/scripts/profiles/edit.esc",
                   "entity \"actors.edit_starter\" { evalues { \"position\" : \"1000 0 1000\" } }\n");
        write_file("/defs/game.def",
                   "map_areas { valley { name = \"@@t_valley@@\" public = true\n"
                   "    weather { clear { name = \"@@t_clear@@\" } rain { name = \"@@t_rain@@\" } fog { name = \"@@t_fog@@\" } } }\n"
                   "  dry { name = \"Dry\" } }\n"
                   "species { deer { name = \"@@t_deer@@\" } hare { name = \"@@t_hare@@\" } }\n");
        write_file("/scripts/local.def", screen_local_def({{"t_hunter", "Ann Oakley"}, {"e_go_warndist", "Warn at %d yd"}}));
    }

    // Boots the client on "-edit" with the mission's text and runs the frames that open the
    // editor's window.
    void open(const std::string& mission)
    {
        write_file("/missions/m.def", mission);
        boot({"-edit", "/missions/m.def"});
        run_frames(3);
        main_window = ui_window_of(ui_wget("edit", "menu"));
        ASSERT_NE(main_window, nullptr);
        main = dynamic_cast<emainhdl_t*>(main_window->get_handler());
        ASSERT_NE(main, nullptr);
        ASSERT_NE(main->mission, nullptr);
    }

    // The dialog of a mission button (410 general, 420 goals), opened by a press.
    ui_window_t* open_section(u32 button, const char* window_name)
    {
        if (!screen_activate(main_window, button)) return nullptr;
        return ui_window_of(game_get_bridge()->find_window("edit_dlg", window_name));
    }
    // The dialog of a placed object's record, opened as the main window opens it.
    ui_window_t* open_record(def_obj_t* record, i32 kind) { return ui_window_of(main->open_props(record, kind)); }

    def_obj_t* section(const char* name) const { return main->mission->find(name); }

    // Hands the dialog the change's action.
    static bool apply(ui_window_t* dialog, const eprop_change_t& c)
    {
        ui_act_param_t param{};
        if (c.code == ui_act_text_changed) param.text = {c.text, true};
        else if (c.code == ui_act_item_selected) param.item = {"", c.text, 0, 0};
        else if (c.number >= 0 && c.number <= 1) {
            param.value = c.number;   // a box's checked state is the byte the slider's value begins with
            param.checked = static_cast<u8>(c.number);
        } else {
            param.value = c.number;
        }
        return screen_act(dialog, c.view, c.code, &param);
    }

    // Applies every change in turn and checks what each wrote at once; then hides the dialog and
    // applies them again, other texts and values, to see that nothing more is written.
    template <size_t n>
    void check_changes(ui_window_t* dialog, def_obj_t* object, const eprop_change_t (&changes)[n])
    {
        for (const eprop_change_t& c : changes) {
            SCOPED_TRACE(c.name);
            EXPECT_TRUE(apply(dialog, c));
            EXPECT_EQ(eprop_key(object, c.key), c.value);
        }
        const std::string before = eprop_text(main->mission);
        ASSERT_TRUE(ui_whide(dialog->item));
        for (eprop_change_t c : changes) {
            SCOPED_TRACE(c.name);
            c.text = "late";
            c.number = c.number == 1 ? 0 : (c.number == 0 ? 1 : 3);
            (void)apply(dialog, c);
        }
        EXPECT_EQ(eprop_text(main->mission), before);
    }

    // What the dialog's views show: an input line's text, a slider's value (-1 without one), a
    // check box's state.
    static ui_view_t* view_of(const ui_window_t* dialog, u32 id)
    {
        return dialog && dialog->root ? dialog->root->find_component(id, false) : nullptr;
    }
    static std::string line_text(const ui_window_t* dialog, u32 id)
    {
        const auto* line = dynamic_cast<const ui_inputline_t*>(view_of(dialog, id));
        return line ? line->get_text() : "<no line>";
    }
    static i32 slider_at(const ui_window_t* dialog, u32 id)
    {
        const auto* slider = dynamic_cast<const ui_slider_t*>(view_of(dialog, id));
        return slider ? slider->get_value() : -1;
    }
    static bool checked(const ui_window_t* dialog, u32 id)
    {
        const auto* button = dynamic_cast<const ui_button_t*>(view_of(dialog, id));
        return button && button->checked;
    }
    // Escape let go over the dialog's view.
    static bool escape(ui_window_t* dialog, u32 id)
    {
        ui_act_param_t param{};
        param.key = {ui_key_escape, 0, 0};
        return screen_act(dialog, id, ui_act_key_up, &param);
    }

    // Whether the input line lets the text stand, as the player types it.
    static bool accepts(ui_window_t* dialog, u32 view, const char* text) { return screen_propose_text(dialog, view, text); }

    ui_window_t* main_window = nullptr;
    emainhdl_t* main = nullptr;
};
