// libFuzzer target of the editor's two animal dialogs: the bytes are read as the "animals"
// section of a mission (records with any keys, mates naming anything, scripts of any shape).
// Every record is shown in the animal dialog, then in the script editor on the shipped layouts,
// whose rows are walked, made own and given each offered action. Whatever the records hold, the
// dialogs end every mate walk, an own row's data lies in the record's own script, an inherited
// row's in another record's, a row's label is "--" or an action label, the dialog leaves the
// record a "script", and a made command carries the chosen action.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/editor.h"
#include "fuzz/map_fuzz.h"
#include "module/module.h"
#include "testkit/entity_class.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr i32 most_animals = 6;   // records shown per input, so that a run stays short

const entity_reg_t dialog_classes[] = {
    tk_entity_reg<eanimalhdl_t>("ui.handler.edit.animal_prop"),
    tk_entity_reg<escripthdl_t>("ui.handler.edit.animal_script"),
    tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame"),
    tk_entity_reg<ui_common_slider_t>("ui.comp.common.slider"),
    tk_entity_reg<ui_common_dropdown_t>("ui.comp.common.dropdown"),
    tk_entity_reg<ui_common_inputline_t>("ui.comp.common.inputline"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

void check(bool holds)
{
    if (!holds) __builtin_trap();
}

void setup()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    map_fuzz_bind();
    for (const entity_reg_t& record : dialog_classes) (void)entity_register(&record);
    if (esc_register_loader() == 0) __builtin_trap();
    check(tw__vfs_mount_device("/ui", TW_BIN_DIR "/data/ui", 0, 0) >= 0);
    check(tw__vfs_mount_device("/defs", TW_BIN_DIR "/data/defs", 0, 0) >= 0);
    (void)game_module_data_init();
}

c_item_t* window_of(const char* name, const char* layout)
{
    c_item_t* item = ui_wget("edit_dlg", name);
    if (!item) item = ui_winsert("edit_dlg", name, 1, layout, false);
    return ui_window_of(item) ? item : nullptr;
}

// Whether the object lies below the record (its own script's data).
bool below(const def_pool_t* object, const def_obj_t* record)
{
    for (const def_pool_t* p = object; p; p = p->parent)
        if (p == record) return true;
    return false;
}

bool is_row_label(const std::string& label)
{
    return label == "--" || (label.rfind("@@aa_", 0) == 0 && label.size() > 7 && label.substr(label.size() - 2) == "@@");
}

void check_rows(escripthdl_t* editor, const def_obj_t* record)
{
    for (i32 r = 0; r < escripthdl_t::row_count; ++r) {
        editor->locate(r);
        if (!editor->located) continue;
        check(below(editor->located, record) == (editor->own != 0));
    }
    editor->refresh_rows();
    for (i32 r = 0; r < escripthdl_t::command_rows; ++r) {
        const ui_view_t* row = editor->window->root->find_component(escripthdl_t::row_view + static_cast<u32>(r), false);
        char label[ui_value_size] = {};
        check(row && row->get_value("value", label, sizeof label) >= 0 && is_row_label(label));
    }
}

void press(ui_window_t* window, u32 id)
{
    if (auto* button = dynamic_cast<ui_button_t*>(window->root->find_component(id, false))) button->press();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    def_pool_t mission;
    def_obj_t* animals = mission.find("animals", -1, true);
    check(animals != nullptr);
    if (!animals->read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "animals.def")) {
        fuzz_forget_messages();
        return 0;
    }
    fuzz_accept();
    (void)mission.read_from("script_points { sp00 { name = \"Meadow\" } }", -1, "points.def");
    c_item_t* animal_item = window_of("animal_props", "/ui/eanimal.esc");
    c_item_t* script_item = window_of("animal_script", "/ui/escript.esc");
    check(animal_item && script_item);
    auto* animal_dialog = dynamic_cast<eanimalhdl_t*>(ui_window_of(animal_item)->get_handler());
    auto* editor = dynamic_cast<escripthdl_t*>(ui_window_of(script_item)->get_handler());
    check(animal_dialog && editor);
    ui_window_t* script_window = ui_window_of(script_item);

    for (i32 i = 0; i < animals->count() && i < most_animals; ++i) {
        def_obj_t* record = animals->get(i);
        animal_dialog->bind(record, nullptr);
        (void)ui_wshow(animal_item, 0);
        check(record->find("script") != nullptr);
        (void)ui_whide(animal_item);

        editor->bind(record, nullptr);
        (void)ui_wshow(script_item, 0);
        check_rows(editor, record);
        for (const i32 r : {0, 7, 18, 19}) {
            press(script_window, escripthdl_t::row_view + static_cast<u32>(r));
            check(editor->current_row == r);
            editor->locate(r);
            if (!editor->own) press(script_window, escripthdl_t::own_view + static_cast<u32>(r));
            editor->locate(r);
            check(editor->located && editor->own && below(editor->located, record));
            if (r == escripthdl_t::exit_row) continue;
            auto* actions = dynamic_cast<ui_dropdown_t*>(script_window->root->find_component(escripthdl_t::action_view, false));
            ui_list_t* list = actions ? actions->get_list() : nullptr;
            check(list != nullptr);
            for (u32 a = 0; a < list->item_count(); ++a) {
                (void)list->select_item(static_cast<i32>(a), true);
                ui_list_item_t item;
                item.mask = ui_item_text;
                check(list->get_item(a, &item));
                editor->locate(r);
                check(editor->located && strcasecmp(editor->located->get_dvalue("action", ""), item.text) == 0);
            }
        }
        check_rows(editor, record);
        (void)ui_whide(script_item);
    }
    fuzz_forget_messages();
    return 0;
}
