#include "ui/menus/manimaldbhdl.h"

#include <cstdio>
#include <cstring>

#include "actors/actors.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_frame.h"

namespace {

constexpr const char* game_defs_file = "/defs/game.def";
constexpr u32 def_flags = 0xa00;            // resource flags of a definition file
constexpr i32 ui_sound_tag = 0;
constexpr u8 drag_orbit_button = 0x1;       // bit 0: the camera turns round the animal
constexpr u8 drag_zoom_button = 0x4;        // bit 2: the camera comes nearer or goes away

// The scene's camera starter, locked for one scope; starter is null when the bridge's UI starter
// is missing or is not the animal database's.
class manimaldb_starter_lock_t {
public:
    c_item_t* item = nullptr;                  // borrowed from the bridge's slot
    animaldb_starter_t* starter = nullptr;     // borrowed from item while locked

    manimaldb_starter_lock_t()
    {
        game_bridge_t* bridge = game_get_bridge();
        item = bridge ? bridge->get(slot_ui_starter) : nullptr;
        void* data = item ? cache_item_lock(item) : nullptr;
        if (!data) {
            item = nullptr;
            return;
        }
        starter = dynamic_cast<animaldb_starter_t*>(static_cast<entity_base_t*>(data));
    }
    ~manimaldb_starter_lock_t()
    {
        if (item) cache_item_unlock(item);
    }
    manimaldb_starter_lock_t(const manimaldb_starter_lock_t&) = delete;
    manimaldb_starter_lock_t& operator=(const manimaldb_starter_lock_t&) = delete;
};

}  // namespace

manimaldbhdl_t::manimaldbhdl_t()
{
    hint[0] = '\0';
}

ui_view_t* manimaldbhdl_t::find(u32 view_id) const
{
    ui_view_t* view = window && window->root ? window->root->find_component(view_id, false) : nullptr;
    if (view) return view;
    ui_view_t* holder = window && window->root ? window->root->find_component(manimaldb_portal_view, false) : nullptr;
    auto* portal = dynamic_cast<ui_portal_t*>(holder);
    const ui_window_t* child = portal ? portal->get_child() : nullptr;
    return child && child->root ? child->root->find_component(view_id, false) : nullptr;
}

void manimaldbhdl_t::set_text(u32 view_id, const char* text) const
{
    ui_view_t* view = find(view_id);
    if (!view) return;
    if (!view->set_value("value", text)) (void)view->set_value("text", text);
}

void manimaldbhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(manimaldb_exit_view);
    defs_item = host->mm_map(game_defs_file, def_flags);
    void* data = defs_item ? cache_item_lock(defs_item) : nullptr;
    defs = static_cast<def_pool_t*>(data);
    if (!defs) {
        item_ref_reset(&defs_item);
        host->error("[manimaldbhdl_t] cannot load %s", game_defs_file);
    }
    fill_species();
    species = -1;
    shown_kind = 1;
    dragging = 0;
    if (ui_view_t* style = find(manimaldb_style_view)) (void)style->set_value("value", "20");
}

void manimaldbhdl_t::on_wdestroy()
{
    if (defs_item) {
        cache_item_unlock(defs_item);
        item_ref_reset(&defs_item);
    }
    defs = nullptr;
    basehdl_t::on_wdestroy();
}

void manimaldbhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    host->inp_handle_impulses(false);
    host->_snd_enable_tag(ui_sound_tag, true);
    (void)host->snd_set_current_tag(ui_sound_tag);
}

// A drag still running when the window goes ends with it, so that neither the pointer nor the
// camera stays in the drag's state.
void manimaldbhdl_t::on_whide()
{
    basehdl_t::on_whide();
    if (dragging) end_drag();
    host->inp_handle_impulses(true);
}

// One item per species, in definition order: the three slot images as mark-up, the name and the
// scene file as text, the "index" as data. A species without a scene is listed inactive.
void manimaldbhdl_t::fill_species()
{
    auto* list = dynamic_cast<ui_list_t*>(find(manimaldb_list_view));
    if (!list) return;
    list->clear();
    const def_obj_t* all = defs ? defs->find("species", -1) : nullptr;
    for (i32 i = 0; all && i < all->count(); ++i) {
        const def_obj_t* s = all->get(i);
        char pml[manimaldb_item_size];
        char text[manimaldb_item_size];
        const char* name = s->get_dvalue("name", "");
        const char* empty = s->get_dvalue("slot_empty", "");
        const char* full = s->get_dvalue("slot_full", "");
        const char* glow = s->get_dvalue("slot_glow", "");
        // A species without slot pictures is listed by its name, so that its item is not blank.
        if (!empty[0] && !full[0] && !glow[0]) empty = full = glow = name;
        std::snprintf(pml, sizeof pml, "%s|%s|%s", empty, full, glow);
        const char* scene = s->get_dvalue("animal_db", "");
        std::snprintf(text, sizeof text, "%s|%s", name, scene);
        ui_list_item_t item;
        item.pml = pml;
        item.text = text;
        item.data = static_cast<u32>(s->get_int("index", -1));
        item.active = scene[0] != '\0';
        item.mask = ui_item_pml | ui_item_text | ui_item_data | ui_item_active;
        (void)list->insert_item(&item, list->item_count());
    }
}

void manimaldbhdl_t::handler()
{
    basehdl_t::handler();
    if (species == -1) identify();
}

// The scene's animal tells which species is shown: its list item is selected without a
// notification (which would start its scene again), the kind buttons follow the kinds the scene
// holds, and the shown kind is asked for.
void manimaldbhdl_t::identify()
{
    manimaldb_starter_lock_t lock;
    if (!lock.starter) return;
    species = lock.starter->get_shown_animal();
    if (auto* list = dynamic_cast<ui_list_t*>(find(manimaldb_list_view))) {
        char data[16];
        std::snprintf(data, sizeof data, "%u", static_cast<u32>(species));
        const ui_list_key_t key{data, false, ui_item_data};
        const i32 row = species == -1 ? -1 : list->find_item(&key, 0);
        (void)list->select_item(row, false);
    }
    bool kinds[3] = {false, false, false};
    lock.starter->get_animal_kinds(&kinds[0], &kinds[1], &kinds[2]);
    const u32 buttons[3] = {manimaldb_kind1_view, manimaldb_kind2_view, manimaldb_kind3_view};
    for (i32 k = 0; k < 3; ++k)
        if (ui_view_t* button = find(buttons[k])) button->activate(kinds[k]);
    show_species_texts();
    mute = true;
    if (auto* first = dynamic_cast<ui_button_t*>(find(manimaldb_kind1_view))) (void)first->set_checked(true);
    mute = false;
    lock.starter->show_animal(shown_kind);
}

void manimaldbhdl_t::show_species_texts()
{
    const def_obj_t* all = defs ? defs->find("species", -1) : nullptr;
    const def_obj_t* found = nullptr;
    for (i32 i = 0; all && i < all->count() && !found && species != -1; ++i)
        if (all->get(i)->get_int("index", -1) == species) found = all->get(i);
    if (!found) {
        for (u32 view : {manimaldb_name_view, manimaldb_desc0_view, manimaldb_desc1_view}) set_text(view, " ");
        return;
    }
    set_text(manimaldb_name_view, found->get_dvalue("name", ""));
    set_text(manimaldb_desc0_view, found->get_dvalue("desc0", ""));
    set_text(manimaldb_desc1_view, found->get_dvalue("desc1", ""));
    if (auto* portal = dynamic_cast<ui_portal_t*>(find(manimaldb_portal_view))) portal->request_layout();
}

const char* manimaldbhdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    if (!view || view->id != manimaldb_list_view || !param || !param->item.text) return nullptr;
    const char* text = param->item.text;
    const char* bar = std::strchr(text, '|');
    const size_t length = bar ? static_cast<size_t>(bar - text) : std::strlen(text);
    const size_t kept = length < sizeof hint - 1 ? length : sizeof hint - 1;
    std::memcpy(hint, text, kept);
    hint[kept] = '\0';
    return hint;
}

// The scene file comes from the game's definitions and goes into the command as one quoted word,
// so that a blank or ';' in it cannot add a command of its own.
void manimaldbhdl_t::start_scene(const char* item_text)
{
    const char* bar = item_text ? std::strchr(item_text, '|') : nullptr;
    const char* scene = bar ? bar + 1 : "";
    if (!scene[0]) {
        host->warning("[manimaldbhdl_t] no scene to start for %s", item_text ? item_text : "");
        return;
    }
    char line[manimaldb_command_size];
    if (!console_command_line("start", scene, line, sizeof line)) {
        host->error("[manimaldbhdl_t] cannot start the scene %s", scene);
        return;
    }
    if (def_obj_t* context = game_get_context()) (void)context->set_int("game_type", manimaldb_game_type);
    host->cmd_execute(line);
}

void manimaldbhdl_t::end_drag()
{
    host->inp_handle_impulses(false);
    dragging = 0;
    {
        manimaldb_starter_lock_t lock;
        if (lock.starter) lock.starter->mouse_mode = 0;
    }
    if (window) window->capture_events(find(manimaldb_scene_view), false, false);
    (void)ui_pshow(0);
}

bool manimaldbhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (!view || !window) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view == window->root) {
        if (auto* exit = dynamic_cast<ui_button_t*>(find(manimaldb_exit_view))) exit->press();
        else host->cmd_execute("exit");
        return true;
    }
    switch (code) {
    case ui_act_activate: {
        i32 kind = 0;
        if (view->id == manimaldb_kind1_view) kind = 1;
        else if (view->id == manimaldb_kind2_view) kind = 2;
        else if (view->id == manimaldb_kind3_view) kind = 3;
        if (kind != 0) {
            if (kind != shown_kind) {
                shown_kind = kind;
                manimaldb_starter_lock_t lock;
                if (lock.starter) lock.starter->show_animal(kind);
            }
            return true;
        }
        if (view->id == manimaldb_exit_view) {
            host->cmd_execute("exit");
            return true;
        }
        break;
    }
    case ui_act_item_enter:
    case ui_act_item_leave:
        return false;
    case ui_act_item_selected:
        if (view->id == manimaldb_list_view && param && static_cast<i32>(param->item.data) != species)
            start_scene(param->item.text);
        return false;
    case ui_act_mouse_down: {
        const u8 buttons = param ? param->mouse.buttons : 0;
        if (view->id != manimaldb_scene_view || dragging || !(buttons & (drag_orbit_button | drag_zoom_button))) break;
        dragging = 1;
        (void)ui_pshow(-1);
        window->capture_events(view, true, false);
        {
            manimaldb_starter_lock_t lock;
            if (lock.starter)
                lock.starter->mouse_mode = (buttons & drag_zoom_button) ? starter_mouse_zoom : starter_mouse_orbit;
        }
        host->inp_handle_impulses(true);
        return true;
    }
    case ui_act_mouse_up:
        if (!dragging) break;
        end_drag();
        return true;
    default:
        break;
    }
    return view->id == 0 ? handled : false;
}
