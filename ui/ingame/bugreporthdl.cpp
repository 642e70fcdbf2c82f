#include "ui/ingame/bugreporthdl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"
#include "ui/ingame/locked_entity.h"

namespace {

constexpr u16 key_escape = 1;
constexpr i32 report_flags = vfs_wronly | vfs_append | vfs_creat;   // appended, made when missing
constexpr i32 report_mode = 0666;
constexpr size_t report_name_size = 256;
constexpr size_t position_text_size = 512;
constexpr const char* marker_class = "helpers.box_helper";

bool write_all(i32 file, const char* text, size_t length)
{
    return length == 0 || host->vfs_write(file, text, static_cast<i32>(length)) == static_cast<i32>(length);
}

// One report's entity block in the text format of map sources, with the first length characters
// of the description; the length snprintf gives.
int block_text(char* out, size_t size, const vec3& at, const char* description, int length)
{
    return std::snprintf(out, size,
                         "entity error {\r\nclass:%s\r\neditpos:< %g %g %g >\r\nsize:< 500 500 500 >\r\n"
                         "name:error\r\ntext:%.*s\r\n}\r\n",
                         marker_class, static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.z),
                         length, description);
}

}  // namespace

bugreporthdl_t::bugreporthdl_t() = default;

void bugreporthdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    const game_bridge_t* bridge = game_get_bridge();
    if (!bridge || bridge->mode != bridge_mode_hunt) {
        if (window_item) (void)ui_whide(window_item);
        return;
    }
    game_freeze_world(true);
    saved_pointer = ui_pindex();
    (void)ui_pshow(0);
    {
        locked_entity_t<object_e> avatar(bridge, slot_avatar);
        position = avatar.entity ? avatar.entity->position : vec3(0.0f, 0.0f, 0.0f);
    }
    char text[position_text_size];
    std::snprintf(text, sizeof text, "Problem at position < %.1f %.1f %.1f >", position.x, position.y, position.z);
    ui_view_t* place = window ? window->find_view(bugreport_position_view) : nullptr;
    if (place) (void)place->set_value("value", text);
    if (auto* line = dynamic_cast<ui_inputline_t*>(window ? window->find_view(bugreport_text_view) : nullptr)) {
        line->set_text("", false);
        window->focus(line);
    }
}

void bugreporthdl_t::on_whide()
{
    basehdl_t::on_whide();
    const game_bridge_t* bridge = game_get_bridge();
    if (!bridge || bridge->mode != bridge_mode_hunt) return;
    (void)ui_pshow(saved_pointer);
    game_freeze_world(false);
}

bool bugreporthdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool answer = basehdl_t::handle(view, code, param);
    if (code == ui_act_key_up && param && param->key.key == key_escape && view && window && view == window->root) {
        if (auto* cancel = dynamic_cast<ui_button_t*>(window->find_view(bugreport_cancel_button))) cancel->press();
        else if (window_item) (void)ui_whide(window_item);
        return true;
    }
    const u32 id = view ? view->id : 0;
    if (code == ui_act_activate && (id == bugreport_ok_button || id == bugreport_text_view)) {
        const auto* line = dynamic_cast<const ui_inputline_t*>(window ? window->find_view(bugreport_text_view) : nullptr);
        (void)write_report(line ? line->get_text() : "");
        if (window_item) (void)ui_whide(window_item);
        return true;
    }
    if (code == ui_act_activate && id == bugreport_cancel_button) {
        if (window_item) (void)ui_whide(window_item);
        return true;
    }
    return id != 0 ? false : answer;
}

bool bugreporthdl_t::write_report(const char* text)
{
    const def_obj_t* context = game_get_context();
    const char* area = context ? context->get_dvalue("area", "") : "";
    char name[report_name_size];
    std::snprintf(name, sizeof name, "bugs-%s.vex", area);
    const i32 file = host->_vfs_open(name, report_flags, report_mode);
    if (file < 0) {
        error("BUGREPORT: cannot open '%s' file", name);
        return false;
    }
    bool ok = true;
    if (host->vfs_fstat(file) == 0) {
        char header[report_name_size + 32];
        const int n = std::snprintf(header, sizeof header, "MapSrc0.51\r\n# Map : %s\r\n", area);
        ok = n > 0 && write_all(file, header, std::strlen(header));
    }
    // The description is cut so that the block, closing brace included, fits its buffer: a
    // block without its brace would swallow the next report when the file is loaded.
    const char* description = text ? text : "";
    const int fixed = block_text(nullptr, 0, position, "", 0);
    const int room = static_cast<int>(bugreport_block_size) - 1 - fixed;
    const int length = static_cast<int>(std::min(std::strlen(description), static_cast<size_t>(room > 0 ? room : 0)));
    char block[bugreport_block_size];
    const int n = block_text(block, sizeof block, position, description, length);
    if (n > 0) ok = write_all(file, block, std::strlen(block)) && ok;
    if (host->vfs_close(file) != 0) ok = false;
    if (!ok) error("BUGREPORT: cannot write '%s' file", name);
    return ok;
}
