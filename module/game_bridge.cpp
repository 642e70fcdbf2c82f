/*
 * Keeps what one level shares: counted slots, entity lists and windows, and the state of a colour
 * flash. create builds a bridge in host memory and its constructor links it to the newest live
 * one, which is how running finds its answer; destroy unlinks it and gives the counted references
 * back. Registering or adding an item takes one reference, dropped by release_slot, by a window
 * removal or by the destructor. flash_color sets a phase and its rates, and update_flash moves the
 * phase on and rewrites the flash window's mark-up.
 */
#include "module/game_bridge.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "module/base/cache_item.h"
#include "module/game_module_data.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/bmem_manager.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/entity_proc.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "tolv/vfs.h"

namespace {

constexpr const char* bugreport_layout = "/ui/system/bugreport.esc";
constexpr i32 bugreport_layer = 10;   // above the HUD and the play-time dialogs

bmem_manager_t list_pool;           // nodes of every bridge's lists; set up by the first bridge
game_bridge_t* running_bridge = nullptr;   // the newest live bridge; the end of the older/newer chain

// Names in the refusal messages, by slot.
const char* const slot_names[game_slot_count] = {
    "avatar", "map_script", "hud", "plant server", "environment", "ai_environment", "test_range",
    "level_ctrl", "water", "psm_server", "bits_server", "grass", "antler_server", "shootables_manager",
    "ui_starter",
};

// The order here and in other_music must be that of the bridge's music handles, since the
// constructor fills them index by index: sighted, hunter, animal.
const char* const zambia_music[3] = {
    "/music/scenic/zambia/target_sighted.ogg",
    "/music/scenic/zambia/animal_keys_hunter.ogg",
    "/music/scenic/zambia/animal_keys_animal.ogg",
};
const char* const other_music[3] = {
    "/music/scenic/other/target_sighted.ogg",
    "/music/scenic/other/animal_keys_hunter.ogg",
    "/music/scenic/other/animal_keys_animal.ogg",
};

// For lists whose nodes hold one reference each. The first node is asked for again on each turn
// because the one just handled is gone, and its item is read before the node is removed.
void drop_list(vptrlist_t* list)
{
    while (vptrlist_node_t* node = list->first()) {
        host->ci_dec_refs(static_cast<c_item_t*>(node->data));
        list->remove(node);
    }
}

}  // namespace

game_bridge_t* game_bridge_t::create(entity_proc_t* world)
{
    void* memory = host->mem_sys_alloc(sizeof(game_bridge_t));
    if (!memory) {
        host->error("[game_bridge_t] no memory for the bridge");
        return nullptr;
    }
    return new (memory) game_bridge_t(world);
}

void game_bridge_t::destroy(game_bridge_t* bridge)
{
    if (!bridge) return;
    // The object was built by placement new in a block of the host's allocator, so the destructor
    // is called by hand and the block goes back to that allocator; delete would not match it.
    bridge->~game_bridge_t();
    host->mem_sys_free(bridge);
}

game_bridge_t* game_bridge_t::running()
{
    return running_bridge;
}

game_bridge_t::game_bridge_t(entity_proc_t* owner) : world(owner)
{
    // A list without a pool refuses every insert, which the add functions report.
    (void)ai_polygons.set_pool(&list_pool);
    (void)ai_areas.set_pool(&list_pool);
    (void)player_starts.set_pool(&list_pool);
    (void)edit_containers.set_pool(&list_pool);
    (void)windows.set_pool(&list_pool);
    (void)obstacles.set_pool(&list_pool);
    if (world) world->lock();
    const def_obj_t* context = game_get_context();
    const char* area = context ? context->get_value("area") : nullptr;
    // A missing context or a missing area falls to the other cues, as does any area but zambia.
    const char* const* cues = area && strcasecmp(area, "zambia") == 0 ? zambia_music : other_music;
    for (int i = 0; i < 3; ++i) music[i] = host->_snd_new(cues[i], 0, reinterpret_cast<intptr_t>(world));
    // With A alive, a new B gets older = A, A gets newer = B, and running_bridge moves to B.
    older = running_bridge;
    if (older) older->newer = this;
    running_bridge = this;
}

game_bridge_t::~game_bridge_t()
{
    // Unlinks from any place in the chain. With A older than B, ending B makes A the running
    // bridge again; ending A first only clears B's older, and B stays running. This happens before
    // the windows close, so running() already leaves this bridge out while they do.
    if (older) older->newer = newer;
    if (newer) newer->older = older;
    if (running_bridge == this) running_bridge = older;
    older = nullptr;
    newer = nullptr;
    // The world's end empties the window list; a bridge destroyed without it still gives its
    // windows back.
    remove_all_windows();
    if (world) world->unlock();
    world = nullptr;
    for (c_item_t*& slot : slots) item_ref_reset(&slot);
    item_ref_reset(&camera_override);
    item_ref_reset(&scene_camera);
    drop_list(&ai_polygons);
    drop_list(&ai_areas);
    drop_list(&player_starts);
    drop_list(&edit_containers);
    obstacles.remove_all();   // entries are their entities'; only the nodes go
    for (intptr_t& sound : music) {
        if (sound) host->snd_delete(sound);
        sound = 0;
    }
}

c_item_t* game_bridge_t::find_window(const char* group, const char* name) const
{
    for (const vptrlist_node_t* node = windows.first(); node; node = node->next) {
        c_item_t* item = static_cast<c_item_t*>(node->data);
        const ui_window_t* window = ui_window_of(item);
        // An item that yields no window is passed over even when group and name are both null.
        if (!window) continue;
        if (group && strcasecmp(window->group, group) != 0) continue;
        if (name && strcasecmp(window->name, name) != 0) continue;
        return item;
    }
    return nullptr;
}

bool game_bridge_t::register_slot(game_slot_t slot, c_item_t* item)
{
    if (slot < 0 || slot >= game_slot_count || !item) return false;
    // The same item registered a second time is refused too, so a slot accounts for one reference
    // at most.
    if (slots[slot]) {
        host->error("[game_bridge_t] %s already registered", slot_names[slot]);
        return false;
    }
    slots[slot] = item;
    host->ci_inc_refs(item);   // dropped when the bridge is destroyed
    return true;
}

bool game_bridge_t::release_slot(game_slot_t slot, c_item_t* item)
{
    // The comparison with item lets an entity whose registration was refused call this without
    // emptying the slot of the one that holds it.
    if (slot < 0 || slot >= game_slot_count || !item || slots[slot] != item) return false;
    slots[slot] = nullptr;
    host->ci_dec_refs(item);   // the reference register_slot took
    return true;
}

bool game_bridge_t::add_to(vptrlist_t* list, c_item_t* item)
{
    if (!item) return false;
    // The reference is taken only after the insert has succeeded, so a refused item keeps its
    // count and needs no undoing.
    if (!list->insert(item)) return false;   // reported by the list
    host->ci_inc_refs(item);
    return true;
}

bool game_bridge_t::add_ai_polygon(c_item_t* item) { return add_to(&ai_polygons, item); }
bool game_bridge_t::add_ai_area(c_item_t* item) { return add_to(&ai_areas, item); }
bool game_bridge_t::add_player_start(c_item_t* item) { return add_to(&player_starts, item); }
bool game_bridge_t::add_edit_container(c_item_t* item) { return add_to(&edit_containers, item); }

c_item_t* game_bridge_t::insert_window(const char* group, const char* name, i32 layer, const char* path,
                                        u32 show_flags)
{
    c_item_t* window = ui_winsert(group, name, layer, path, false);
    if (!window) return nullptr;
    (void)ui_wshow(window, show_flags);
    return list_window(window);
}

c_item_t* game_bridge_t::insert_hidden_window(const char* group, const char* name, i32 layer, const char* path)
{
    c_item_t* window = ui_winsert(group, name, layer, path, false);
    return window ? list_window(window) : nullptr;
}

c_item_t* game_bridge_t::list_window(c_item_t* window)
{
    // A window missing from the list would be out of reach of remove_window and
    // remove_all_windows, so it is removed at once.
    if (!windows.insert(window)) {
        (void)ui_wremove(window);
        return nullptr;
    }
    host->ci_inc_refs(window);
    return window;
}

void game_bridge_t::forget_window(c_item_t* window)
{
    // flasher is borrowed from the window list, so it is cleared before the list's reference is
    // dropped; the next ready_flash then makes a new window.
    if (window == flasher) flasher = nullptr;
}

bool game_bridge_t::remove_window(c_item_t* window)
{
    vptrlist_node_t* node = window ? windows.find(window) : nullptr;
    if (!node) {
        host->error("[game_bridge_t] removing window not inserted using bridge");
        return false;
    }
    windows.remove(node);
    forget_window(window);
    host->ci_dec_refs(window);   // the registry's reference keeps it until ui_wremove
    (void)ui_wremove(window);
    return true;
}

void game_bridge_t::remove_all_windows()
{
    closing_windows = true;
    while (vptrlist_node_t* node = windows.first()) {
        c_item_t* window = static_cast<c_item_t*>(node->data);
        // The node leaves the list before the window is taken down, so a remove_window for the
        // same window made meanwhile finds nothing and drops no second reference.
        windows.remove(node);
        forget_window(window);
        host->ci_dec_refs(window);
        (void)ui_wremove(window);
    }
    closing_windows = false;
}

c_item_t* game_bridge_t::get_hud(bool create)
{
    if (create && !slots[slot_hud]) {
        c_item_t* window = insert_window("game", "hud", 4, "/ui/ghud.esc");
        const ui_window_t* w = ui_window_of(window);
        if (w && w->handler) {
            // The slot holds the window's handler, not the window, with a reference of its own;
            // the window stays in the bridge's list.
            slots[slot_hud] = w->handler;
            host->ci_inc_refs(w->handler);
            // Testers open the bug report over the hunt with the host's "ui s bugreport:game". A
            // build without its layout has none; the host's "ui s" then names the missing window.
            vfs_stat_t layout{};
            // Tried only in the call that makes the HUD, so mode must already be bridge_mode_hunt
            // by then.
            if (mode == bridge_mode_hunt && !find_window("game", "bugreport") &&
                host->vfs_stat(bugreport_layout, &layout) == 0)
                (void)insert_hidden_window("game", "bugreport", bugreport_layer, bugreport_layout);
        }
    }
    return slots[slot_hud];
}

// The mark-up goes into the flash window's text view, which draws it over the whole screen.
void game_bridge_t::set_flash_text(u32 colour)
{
    // With all eight hex digits the text is 78 characters long, so it fits the 128 bytes of
    // flash_text.
    std::snprintf(flash_text, sizeof flash_text,
                  "<img src=/materials/ui/white.mat xscale=stretch yscale=stretch color=%x>", colour);
    if (ui_view_t* view = flash_view()) (void)view->set_value("value", flash_text);
}

ui_view_t* game_bridge_t::flash_view() const
{
    const ui_window_t* window = flasher ? ui_window_of(flasher) : nullptr;
    return window ? window->find_view(bridge_flash_view) : nullptr;
}

bool game_bridge_t::ready_flash()
{
    if (flasher) return true;
    flasher = insert_hidden_window("bridge", "flasher", 20, "/ui/gflash.esc");
    if (!flasher) host->error("cannot spawn color flasher window");
    return flasher != nullptr;
}

// The flash window's component 1 shows flash_text once the layout's components exist.
void game_bridge_t::flash_color(u32 colour, f32 in, f32 out)
{
    // The flash only tints the screen: the window that has the keys keeps them, or Escape and the
    // play keys would be lost for as long as a hurt flash or the fade at a level's start lasts.
    ui_window_t* keys = ui_focus_window();
    if (!ready_flash()) return;
    if (ui_view_t* view = flash_view()) view->show(true);
    flash_colour = colour;
    // The sign of the phase picks the stage. A fade-in of 0.5 s starts at -1 with a rate of 2 per
    // second and so reaches 0 after half a second; without a fade-in the phase starts at 1, fully
    // shown.
    if (in > 0.0f) {
        flash_phase = -1.0f;
        flash_in_rate = 1.0f / in;
    } else {
        flash_phase = 1.0f;
        flash_in_rate = -1.0f;
    }
    flash_out_rate = out > 0.0f ? 1.0f / out : -1.0f;
    if (in <= 0.0f) set_flash_text(out > 0.0f ? (colour | 0xff000000u) : colour);
    (void)ui_wshow(flasher, 0);
    if (keys && keys != ui_window_of(flasher)) keys->focus();
}

void game_bridge_t::update_flash(f32 dt)
{
    if (flash_phase == 0.0f) return;
    const f32 alpha = static_cast<f32>(flash_colour >> 24);
    u32 shown = flash_colour;
    // Scales the colour's own alpha and keeps its other 24 bits. For 0x80ffffff, halfway through a
    // fade, strength is 0.5 and alpha 128 becomes 64, giving 0x40ffffff.
    auto with_alpha = [&](f32 strength) {
        const u32 a = static_cast<u32>(std::lround(alpha * strength)) & 0xffu;
        return (flash_colour & 0x00ffffffu) | (a << 24);
    };
    if (flash_phase > 0.0f) {
        // No fade-out: the full colour is written one last time and the phase goes to idle, so
        // later calls return at once while the window stays shown.
        if (flash_out_rate <= 0.0f) {
            flash_phase = 0.0f;
        } else {
            flash_phase -= dt * flash_out_rate;
            if (flash_phase <= 0.0f) {
                flash_phase = 0.0f;
                if (flasher) (void)ui_whide(flasher);
                return;
            }
            shown = with_alpha(flash_phase);
        }
    } else {
        flash_phase += dt * flash_in_rate;
        // Phase + 1 runs from 0 to 1 as the colour comes in. On reaching 0 the phase jumps to 1,
        // so this frame shows the full colour and the fade-out begins with the next call; time
        // left over from dt is not carried on.
        if (flash_phase < 0.0f) shown = with_alpha(flash_phase + 1.0f);
        else flash_phase = 1.0f;
    }
    set_flash_text(shown);
}
