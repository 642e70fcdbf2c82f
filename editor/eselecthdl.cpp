#include "editor/eselecthdl.h"

#include <cstring>

#include "editor/mission_file.h"
#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vfs.h"

namespace {

constexpr const char* game_def_path = "/defs/game.def";
constexpr u32 def_flags = 0xa00;           // resource flags of a definition file
constexpr size_t text_size = 512;          // bytes of the replace question
constexpr i32 buttons_yes_no = 4;          // message box button set: Yes and No
constexpr u32 command_size = 128;          // bytes of "edit <quoted path>"
// "%s/%s.def": the folder, a slash, the name and the extension within a mission path.
constexpr size_t longest_name = mission_path_size - 1 - std::char_traits<char>::length(mission_folder) - 1 - 4;
static_assert(longest_name == 49);

bool name_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

eselecthdl_t::eselecthdl_t() = default;

bool eselecthdl_t::name_allowed(const char* text)
{
    size_t length = 0;
    for (const char* p = text ? text : ""; *p; ++p, ++length)
        if (!name_character(*p)) return false;
    return length <= longest_name;
}

ui_view_t* eselecthdl_t::view_of(u32 id) const
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

void eselecthdl_t::press(u32 id)
{
    auto* button = dynamic_cast<ui_button_t*>(view_of(id));
    if (!button) return;
    mute = true;
    button->press();
    mute = false;
}

const char* eselecthdl_t::typed_name() const
{
    const auto* line = dynamic_cast<const ui_inputline_t*>(view_of(eselect_name_view));
    return line ? line->get_text() : "";
}

void eselecthdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(eselect_ok_view);
    (void)set_close_id(eselect_cancel_view);
    auto* list = dynamic_cast<ui_list_t*>(view_of(eselect_areas_view));
    if (!list) return;
    list->clear();
    res_lock_t defs(game_def_path, def_flags);
    const auto* pool = defs.get<def_pool_t>();
    const def_obj_t* areas = pool ? pool->find("map_areas") : nullptr;
    for (i32 i = 0; areas && i < areas->count(); ++i) {
        const def_obj_t* area = areas->get(i);
        if (!area->get_bool("public", false)) continue;
        const char* shown = area->get_dvalue("name", "");
        ui_list_item_t item;
        item.pml = *shown ? shown : area->get_name();
        item.text = area->get_name();
        item.mask = ui_item_pml | ui_item_text;
        (void)list->insert_item(&item, list->item_count());
    }
    mute = true;
    (void)list->select_item(0, true);
    mute = false;
}

void eselecthdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    if (ui_view_t* ok = view_of(eselect_ok_view)) ok->activate(false);
    auto* line = dynamic_cast<ui_inputline_t*>(view_of(eselect_name_view));
    if (line) line->clear();
    // The keys go to the window, and first to the name: the player types at once.
    if (window) window->focus(line);
}

bool eselecthdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return base;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view->window == window) {
        press(eselect_cancel_view);
        return true;
    }
    if (code == ui_act_activate) {
        switch (view->id) {
        case eselect_ok_view: (void)new_mission(); return true;
        case eselect_cancel_view: (void)ui_whide(window_item); return true;
        case eselect_name_view:
            // Enter in an empty name does nothing; OK is inactive then too.
            if (*typed_name()) press(eselect_ok_view);
            return true;
        default: return base;
        }
    }
    if (view->id != eselect_name_view) return base;
    if (code == ui_act_validate && param) {
        param->text.accept = name_allowed(param->text.text);
        return true;
    }
    if (code == ui_act_text_changed) {
        if (ui_view_t* ok = view_of(eselect_ok_view)) ok->activate(*typed_name() != '\0');
        return true;
    }
    return base;
}

void eselecthdl_t::handler()
{
    basehdl_t::handler();
    if (!asking) return;
    const u32 answer = game_messagebox_result();
    if (answer == box_open) return;
    // Whatever the answer, the question is over: a later box of another screen is never taken
    // for it.
    asking = false;
    if (!(answer & box_first)) return;
    char path[mission_path_size];
    if (!mission_path(typed_name(), path, sizeof path)) return;
    if (host->vfs_unlink(path) != 0) error("Cannot delete mission file '%s'. [%s]", path, last_error_text());
    // The old file gone, the new one is written; still there, the question comes again.
    (void)new_mission();
}

bool eselecthdl_t::new_mission()
{
    const auto* list = dynamic_cast<const ui_list_t*>(view_of(eselect_areas_view));
    ui_list_item_t item;
    item.mask = ui_item_text;
    const char* area = "";
    if (list && list->selection >= 0 && list->get_item(static_cast<u32>(list->selection), &item)) area = item.text;
    return new_mission(area, typed_name());
}

bool eselecthdl_t::new_mission(const char* area, const char* name)
{
    char path[mission_path_size];
    if (!mission_path(name, path, sizeof path)) return false;
    vfs_stat_t info{};
    if (host->vfs_stat(path, &info) == 0) {
        // The translation is data: the checked formatter shows it as it stands when its
        // conversions do not fit the one path it is given.
        char text[text_size];
        (void)checked_format(text, sizeof text, "@@e_se_replacequestion@@", {path});
        game_messagebox("@@e_se_replacecaption@@", text, buttons_yes_no, 1, 0);
        asking = true;
        return false;
    }
    char command[command_size];
    if (!console_command_line("edit", path, command, sizeof command)) {
        host->error("[eselecthdl_t::new_mission] %s does not fit a command", path);
        return false;
    }
    if (!mission_write_new(path, area, name)) return false;
    host->cmd_execute(command);
    return true;
}
