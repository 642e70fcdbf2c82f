#include "editor/emainhdl.h"

#include <cstdio>
#include <strings.h>

#include "editor/mission_file.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_window.h"

namespace {

constexpr u32 node_block = 16;                    // object nodes a block of the pool
constexpr u32 def_flags = 0xa00;                  // resource flags of a definition file
constexpr const char* game_def_path = "/defs/game.def";
constexpr const char* container_def_path = "/defs/containers.def";
constexpr const char* animal_template_path = "/scripts/animals/ai_editor.esc";
constexpr const char* editor_profile_object = "editor";   // the profile's object of the editor's camera
constexpr u32 command_size = 160;                 // "menu" and its quoted word, terminator included
constexpr u32 camera_levels = 4;
constexpr i32 default_camera_level = 1;           // a stored level outside 0 .. 3 counts as this
constexpr u32 password_filter = 1;                // the input box takes any text
constexpr const f32 facing[3] = {0.0f, 0.0f, -1.0f};   // the wind of a mission without one

// The tool state each tool button (100 to 180, ten apart) sets.
constexpr u32 emain_tools[] = {
    edit_tool_select,    edit_tool_delete,    edit_tool_animal,    edit_tool_script_point,     edit_tool_start_position,
    edit_tool_trail,     edit_tool_container, edit_tool_checkpoint, edit_tool_ambient_animal,
};
constexpr u32 tool_count = sizeof emain_tools / sizeof emain_tools[0];

// A key that presses a button when it goes down (scan codes of the host's input).
struct key_press_t {
    u16 key;
    u32 view;
};
constexpr key_press_t key_presses[] = {
    {0x01, emain_select_view},       {0x1F, emain_select_view}, {0x20, 110}, {0x1E, 120}, {0x14, 130}, {0x19, 140},
    {0x13, 150}, {0x30, 160}, {0x2E, 170}, {0x31, 180}, {0x11, emain_panel_button_view},
    {0x02, emain_camera_view},       {0x03, emain_camera_view + 10}, {0x04, emain_camera_view + 20},
    {0x05, emain_camera_view + 30},
};

// A key that scrolls the camera while it is down: the axes it sets and their values; its release
// sets the same axes back to 0.
struct key_scroll_t {
    u16 key;
    bool sets_x, sets_z;
    f32 x, z;
};
constexpr key_scroll_t key_scrolls[] = {
    {0xCB, true, false, -1.0f, 0.0f}, {0x4B, true, false, -1.0f, 0.0f},   // left, keypad 4
    {0xCD, true, false, 1.0f, 0.0f},  {0x4D, true, false, 1.0f, 0.0f},    // right, keypad 6
    {0xC8, false, true, 0.0f, -1.0f}, {0x48, false, true, 0.0f, -1.0f},   // up, keypad 8
    {0xD0, false, true, 0.0f, 1.0f},  {0x50, false, true, 0.0f, 1.0f},    // down, keypad 2
    {0x47, true, true, -1.0f, -1.0f}, {0x49, true, true, 1.0f, -1.0f},    // keypad 7, 9
    {0x4F, true, true, -1.0f, 1.0f},  {0x51, true, true, 1.0f, 1.0f},     // keypad 1, 3
};

// The path of the edited mission, or null (reported under the caller's name) when none is set.
const char* edited_path(const char* caller)
{
    const def_obj_t* context = game_get_context();
    const char* path = context ? context->get_value("edit_params") : nullptr;
    if (!path || !*path) {
        host->error("[%s] no mission is being edited", caller);
        return nullptr;
    }
    return path;
}

def_obj_t* editor_profile()
{
    pprofile_t* profile = game_get_profile();
    return profile ? profile->get_object(editor_profile_object) : nullptr;
}

i32 context_int(const char* key, i32 fallback)
{
    const def_obj_t* context = game_get_context();
    return context ? context->get_int(key, fallback) : fallback;
}

void set_game_type(i32 type)
{
    if (def_obj_t* context = game_get_context()) (void)context->set_int("game_type", type);
}

}  // namespace

emainhdl_t::emainhdl_t()
{
    // A list without its pool refuses every append, which the object half reports.
    (void)objects.init_mm(sizeof(edit_node_t), node_block, &node_pool);
}

emainhdl_t::~emainhdl_t()
{
    release_objects();
    close_mission();
}

bool emainhdl_t::add_sections(def_pool_t* pool)
{
    return mission_add_sections(pool);
}

bool emainhdl_t::open_mission()
{
    if (mission) return true;
    const char* path = edited_path("emainhdl_t::open_mission");
    if (!path) return false;
    c_item_t* item = host->mm_map(path, def_flags);
    void* data = item ? cache_item_lock(item) : nullptr;
    if (!data) {
        if (item) host->ci_dec_refs(item);
        host->error("[emainhdl_t::open_mission] cannot read mission %s", path);
        return false;
    }
    mission_item = item;
    mission = static_cast<def_pool_t*>(data);
    // A mission that lacks sections gets them silently; one that cannot is reported by the pool.
    (void)add_sections(mission);
    // Its numbers are held in range as the level holds them, each one held reported: the world is
    // built from what the hunt would use, and the save writes that.
    (void)mission_check_values(this, mission, path);
    return true;
}

void emainhdl_t::close_mission()
{
    if (!mission_item) return;
    if (mission) cache_item_unlock(mission_item);
    mission = nullptr;
    item_ref_reset(&mission_item);
}

def_obj_t* emainhdl_t::new_record(i32 kind, const f32* position)
{
    if (!mission) {
        host->error("[emainhdl_t::new_record] no mission is open");
        return nullptr;
    }
    return mission_new_record(mission, kind, position);
}

bool emainhdl_t::area_name_usable(const def_pool_t* pool)
{
    const def_obj_t* general = pool ? pool->find("general") : nullptr;
    const char* area = general ? general->get_value("area") : nullptr;
    if (!area || mission_area_name_ok(area)) return true;
    const def_obj_t* context = game_get_context();
    const char* path = context ? context->get_value("edit_params") : nullptr;
    error("%s: general.area = \"%s\" is an unusable area name", path ? path : "the mission", area);
    return false;
}

bool emainhdl_t::save()
{
    const char* path = edited_path("emainhdl_t::save");
    if (!path) return false;
    // A number out of range is never written back: what is saved is held as the level holds it.
    // A mission on an area the level refuses is never written at all: the file stays as it is.
    if (mission) {
        if (!area_name_usable(mission)) return false;
        (void)mission_check_values(this, mission, path);
        return mission_save(path, mission);
    }
    res_lock_t file(path, def_flags);
    if (!file.data) {
        host->error("[emainhdl_t::save] cannot read mission %s", path);
        return false;
    }
    if (!area_name_usable(file.get<def_pool_t>())) return false;
    (void)mission_check_values(this, file.get<def_pool_t>(), path);
    return mission_save(path, file.get<def_pool_t>());
}

bool emainhdl_t::leave() const
{
    const char* path = edited_path("emainhdl_t::leave");
    if (!path) return false;
    // "mission" and the path make one word of the command, whatever the path holds.
    char word[command_size];
    char command[command_size];
    if (std::snprintf(word, sizeof word, "mission%s", path) >= static_cast<i32>(sizeof word) ||
        !console_command_line("menu", word, command, sizeof command)) {
        host->error("[emainhdl_t::leave] %s does not fit a command", path);
        return false;
    }
    host->cmd_execute(command);
    return true;
}

bool emainhdl_t::try_mission()
{
    const edit_starter_t* cam = camera();
    def_obj_t* stored = editor_profile();
    if (cam && stored) {
        const f32 place[3] = {cam->position.x, cam->position.y, cam->position.z};
        (void)stored->set_point("last_cpos", place);
        (void)stored->set_int("last_clev", static_cast<i32>(cam->zoom));
    }
    // The test hunt starts the file: an edit that could not be saved stays in the editor.
    if (!save()) return false;
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge) return false;
    returning = true;
    bridge->draw_enabled = false;
    (void)ui_whide(window_item);
    c_item_t* missions = bridge->find_window("menu", "user_missions");
    if (!missions) missions = bridge->insert_window("menu", "user_missions", 0, "/ui/mmissions.esc");
    if (missions) (void)ui_wshow(missions, 0);
    return true;
}

void emainhdl_t::mark_referenced_trails()
{
    def_obj_t* trails = mission ? mission->find("trails") : nullptr;
    if (!trails) return;
    for (i32 i = 0; i < trails->count(); ++i) (void)trails->get(i)->set_bool("referenced", false);
    for (i32 i = 0; i < trails->count(); ++i) {
        const char* bond = trails->get(i)->get_dvalue("bond", "-");
        if (!*bond || strcasecmp(bond, "-") == 0) continue;
        for (i32 j = 0; j < trails->count(); ++j)
            if (strcasecmp(trails->get(j)->get_name(), bond) == 0) (void)trails->get(j)->set_bool("referenced", true);
    }
}

edit_starter_t* emainhdl_t::camera()
{
    const game_bridge_t* bridge = game_get_bridge();
    c_item_t* item = bridge ? bridge->scene_camera : nullptr;
    return item ? dynamic_cast<edit_starter_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

ui_view_t* emainhdl_t::view_of(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void emainhdl_t::press(u32 view_id)
{
    auto* button = dynamic_cast<ui_button_t*>(view_of(view_id));
    if (!button) return;
    const bool was_mute = mute;
    mute = true;
    button->press();
    mute = was_mute;
}

// ---- Window life ------------------------------------------------------------------------------

void emainhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    pending_delete = nullptr;
    returning = false;
    opened = false;
    item_ref_reset(&open_dialog);
    open_kind = -1;
    if (ui_view_t* marker = view_of(emain_marker_view)) marker->activate(true);
    item_ref_reset(&animal_template);
    const game_bridge_t* bridge = game_get_bridge();
    game_world_t* world = bridge ? bridge->owning_world() : nullptr;
    c_item_t* animal = world ? world->clone_block(animal_template_path) : nullptr;
    if (animal) {
        host->ci_inc_refs(animal);
        animal_template = animal;
    } else {
        error("cannot clone/init %s", animal_template_path);
    }
    item_ref_reset(&game_defs);
    item_ref_reset(&container_defs);
    game_defs = host->mm_precache(game_def_path);
    container_defs = host->mm_precache(container_def_path);
}

void emainhdl_t::on_wdestroy()
{
    release_objects();
    item_ref_reset(&open_dialog);
    item_ref_reset(&animal_template);
    item_ref_reset(&game_defs);
    item_ref_reset(&container_defs);
    close_mission();
    basehdl_t::on_wdestroy();
}

void emainhdl_t::on_wshow()
{
    ui_handler_t::on_wshow();
    game_bridge_t* bridge = game_get_bridge();
    if (returning) {
        // Back from the missions menu without a test hunt: the world is as it was left.
        set_game_type(emain_game_type);
        returning = false;
        if (bridge) bridge->draw_enabled = true;
        return;
    }
    if (opened) return;
    if (!open_mission()) return;
    opened = true;
    if (ui_view_t* panel = view_of(emain_panel_view)) panel->show(false);

    // The overview map's centre, from its rectangle in the window's own coordinates.
    if (const ui_view_t* map = view_of(emain_map_view)) {
        const ui_rect_t& r = map->rect;
        map_centre_x = r.left + (r.right > r.left ? r.right - r.left : r.left - r.right) * 0.5f;
        map_centre_y = r.bottom + (r.top > r.bottom ? r.top - r.bottom : r.bottom - r.top) * 0.5f;
    }
    const def_obj_t* general = mission->find("general");
    f32 wind_dir[3] = {facing[0], facing[1], facing[2]};
    if (!general || !general->get_point("wind_dir", wind_dir)) {
        wind_dir[0] = facing[0];
        wind_dir[1] = facing[1];
        wind_dir[2] = facing[2];
    }
    set_wind(vec3(wind_dir[0], wind_dir[1], wind_dir[2]), false);

    const bool back_from_test = context_int("game_type_old", -1) == emain_test_game_type;
    const char* password = general ? general->get_dvalue("password", "") : "";
    if (*password && !back_from_test) {
        tool = edit_tool_password;
        ask_password();
    } else {
        tool = edit_tool_select;
        (void)build_world();
    }
    if (back_from_test) {
        const def_obj_t* stored = editor_profile();
        i32 level = stored ? stored->get_int("last_clev", default_camera_level) : default_camera_level;
        if (level < 0 || level >= static_cast<i32>(camera_levels)) level = default_camera_level;
        press(emain_camera_view + 10 * static_cast<u32>(level));
        f32 place[3];
        edit_starter_t* cam = camera();
        if (cam && stored && stored->get_point("last_cpos", place)) {
            cam->position = vec3(place[0], place[1], place[2]);
            cam->place_camera();
        }
    }
    set_game_type(emain_game_type);
}

void emainhdl_t::on_whide()
{
    ui_handler_t::on_whide();
    // Hidden for a test hunt the world stays as it is: the menus may come back to it.
    if (!returning) release_objects();
}

intptr_t emainhdl_t::mem_move(intptr_t delta)
{
    // The object list keeps the one address inside the entity: its pool.
    objects.relocate_pool(&node_pool);
    return basehdl_t::mem_move(delta);
}

// ---- Actions ----------------------------------------------------------------------------------

bool emainhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return base;
    if ((code == ui_act_key_down || code == ui_act_key_up) && param && view->window == window)
        return handle_key(code == ui_act_key_down, param->key.key) || base;
    if (code == ui_act_activate && handle_button(view)) return true;
    return handle_objects(view, code, param) || base;
}

bool emainhdl_t::handle_key(bool down, u16 key)
{
    if (!down && key == ui_key_escape) {
        press(emain_list_button_view);
        return true;
    }
    if (down)
        for (const key_press_t& row : key_presses)
            if (row.key == key) {
                press(row.view);
                return true;
            }
    for (const key_scroll_t& row : key_scrolls) {
        if (row.key != key) continue;
        edit_starter_t* cam = camera();
        if (!cam) return true;
        if (row.sets_x) cam->pan_x = down ? row.x : 0.0f;
        if (row.sets_z) cam->pan_z = down ? row.z : 0.0f;
        return true;
    }
    return false;
}

bool emainhdl_t::handle_button(ui_view_t* view)
{
    const u32 id = view->id;
    if (id >= emain_select_view && id < emain_select_view + 10 * tool_count && id % 10 == 0) {
        tool = emain_tools[(id - emain_select_view) / 10];
        return true;
    }
    if (id >= emain_camera_view && id < emain_camera_view + 10 * camera_levels && id % 10 == 0) {
        const u32 level = (id - emain_camera_view) / 10;
        if (edit_starter_t* cam = camera()) cam->set_zoom(level);
        if (def_obj_t* stored = editor_profile()) (void)stored->set_int("last_cam", static_cast<i32>(level));
        return true;
    }
    const auto* button = dynamic_cast<const ui_button_t*>(view);
    switch (id) {
    case emain_panel_button_view:
        if (ui_view_t* panel = view_of(emain_panel_view)) panel->show(button && button->checked);
        return true;
    case emain_list_button_view:
        if (ui_view_t* panel = view_of(emain_list_panel_view)) panel->show(button && button->checked);
        refresh_object_list(true);
        return true;
    case emain_save_view: (void)save(); return true;
    case emain_try_view: (void)try_mission(); return true;
    case emain_leave_view: (void)leave(); return true;
    case emain_general_view:
    case emain_general_view + 10:
    case emain_general_view + 20: (void)open_section(id); return true;
    default: return false;
    }
}

// ---- Per frame --------------------------------------------------------------------------------

void emainhdl_t::handler()
{
    basehdl_t::handler();
    if (tool == edit_tool_password) poll_password();
    if (tool == edit_tool_delete && pending_delete) poll_delete();
    if (open_dialog) {
        const ui_window_t* dialog = ui_window_of(open_dialog);
        if (!dialog || !dialog->visible) dialog_closed();
    }
}

void emainhdl_t::ask_password()
{
    game_inputbox("@@e_ma_passwordcaption@@", "", 1, 0, password_filter);
}

void emainhdl_t::poll_password()
{
    const u32 answer = game_inputbox_result();
    if (answer == box_first) {
        // The password is compared here only: it is never logged or shown.
        const def_obj_t* general = mission ? mission->find("general") : nullptr;
        const char* password = general ? general->get_dvalue("password", "") : "";
        if (strcasecmp(game_inputbox_text(), password) == 0) {
            tool = edit_tool_select;
            (void)build_world();
        } else {
            ask_password();
        }
    } else if (answer == box_second) {
        (void)leave();
    }
}

void emainhdl_t::poll_delete()
{
    const u32 answer = game_messagebox_result();
    if (answer == box_open) return;
    edit_node_t* node = pending_delete;
    pending_delete = nullptr;
    if (answer & box_first) delete_object(node);
}

void emainhdl_t::dialog_closed()
{
    item_ref_reset(&open_dialog);
    refresh_object_list(true);
    update_containers();
    draw_labels();
    if (open_kind == mission_kind_trail) mark_referenced_trails();
    open_kind = -1;
    if (tool != edit_tool_select) press(emain_select_view);
    if (ui_view_t* panel = view_of(emain_tool_panel_view)) panel->show(true);
}
