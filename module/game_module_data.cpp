#include "module/game_module_data.h"

#include <cstdio>
#include <cstring>

#include "module/client_services.h"
#include "module/game_bridge.h"
#include "module/base/host_table.h"
#include "module/base/entity_debug.h"
#include "module/pprofile.h"
#include "module/base/shared_helpers.h"
#include "module/sprofile.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_proc.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "world/world.h"

namespace {

// The impulses whose binding proves the player's controls are there: forward, backward,
// weap_use and weap_fire.
constexpr i32 checked_impulses[] = {100, 101, 132, 130};

// Built-in key bindings: each key an object holding its impulse, or its command and privilege.
constexpr const char default_controls_text[] = R"(commands {
    grave { command = "console" privileged = 1 }
    f12 { command = "screenshot" privileged = 1 }
}
impulses {
    w { impulse = "forward" }
    uarrow { impulse = "forward" }
    s { impulse = "backward" }
    darrow { impulse = "backward" }
    a { impulse = "strafeleft" }
    d { impulse = "straferight" }
    lshift { impulse = "run" }
    rshift { impulse = "run" }
    caps { impulse = "run_toggle" }
    larrow { impulse = "left" }
    rarrow { impulse = "right" }
    pgup { impulse = "lookup" }
    pgdn { impulse = "lookdown" }
    f1 { impulse = "cam_stand" }
    f2 { impulse = "cam_crouch" }
    f3 { impulse = "cam_prone" }
    f { impulse = "weap_fire" }
    mouse1 { impulse = "weap_fire" }
    r { impulse = "weap_reload" }
    space { impulse = "weap_use" }
    g { impulse = "weap_cycle" }
    i { impulse = "weap_irons" }
    mouse3 { impulse = "weap_irons" }
    numplus { impulse = "scope_zoomin" }
    mousewheelup { impulse = "scope_zoomin" }
    numminus { impulse = "scope_zoomout" }
    mousewheeldown { impulse = "scope_zoomout" }
    comma { impulse = "sights_incelev" }
    period { impulse = "sights_decelev" }
    slash { impulse = "sights_rstelev" }
    x { impulse = "item_use" }
    z { impulse = "item_prev" }
    c { impulse = "item_next" }
    enter { impulse = "item_activate" }
    t { impulse = "photopose" }
    numenter { impulse = "cam_external" }
    num4 { impulse = "view_rotleft" }
    num6 { impulse = "view_rotright" }
    nummultiply { impulse = "view_zoomin" }
    numslash { impulse = "view_zoomout" }
    mouseup { impulse = "mlookdown" }
    mousedown { impulse = "mlookup" }
    mouseleft { impulse = "mleft" }
    mouseright { impulse = "mright" }
}
)";

// State of a modal box shared by every box of its kind: at most one is shown at a time.
struct modal_box_t {
    u32 result;          // box_* bits; 0 when nothing is left to collect
    c_item_t* window;    // the shown or answered box's window, listed in the bridge; borrowed
    bool freeze;         // the world was frozen when the box was shown
    bool remove_on_hide; // a one-button notice: its window goes as soon as it is hidden
};

u32 start_count = 0;
def_pool_t* context_pool = nullptr;       // owned: "__context" and "__dpool"
pprofile_t* profile = nullptr;            // owned: the current hunter
sprofile_t* score_profile = nullptr;      // owned: kept across releases until the module unloads
def_pool_t* default_controls = nullptr;   // owned
f32 probe = 0.0f;                         // probe size, world units
cd_geo_box_t* probe_box = nullptr;        // one reference of its own count
cd_bvtree_t* static_bvtree = nullptr;     // owned
c_item_t* splash = nullptr;               // borrowed from the UI registry
char splash_text[256] = {};               // what the splash's component 100 shows
constexpr u32 splash_text_view = 100;
modal_box_t message_box = {};
modal_box_t input_box = {};
char input_text[inputbox_text_size] = {};

// The built-in controls in a pool of their own; none (reported) when memory runs out. The text is
// ours, so a failed read is a failed allocation.
void start_default_controls()
{
    default_controls = host_new<def_pool_t>();
    bool no_memory = default_controls == nullptr;
    if (default_controls &&
        !default_controls->read_from(default_controls_text, static_cast<i32>(sizeof default_controls_text - 1),
                                     "default controls", &no_memory)) {
        host_delete(default_controls);
        default_controls = nullptr;
    }
    if (!default_controls && no_memory) host->error("[game_module_data] cannot allocate the default controls");
}

const char* last_profile_name()
{
    const cvar_t* variable = host->cvar_get ? host->cvar_get("g_last_profile") : nullptr;
    return variable ? cvar_t::get_value(variable) : profile_default_name;
}

// The current hunter: the profile named by g_last_profile, else a new one saved under it, with
// the built-in controls under its own bindings.
void start_profile()
{
    profile = host_new<pprofile_t>();
    if (!profile) {
        host->error("[game_module_data] cannot allocate the hunter profile (nothing is saved)");
        return;
    }
    (void)profile->open_at_start(last_profile_name());
    // The hunter's own bindings apply even when the built-in controls could not be read: they
    // are what the quit stores and saves again.
    profile->restore_bindings(default_controls);
}

// Sets g_last_profile to the file name as the console's "set" would, the name kept as one value:
// nothing in it is read as a separator or a further command. A line break ends any console
// command, so such a name is refused (reported) and the variable keeps its value. Without the
// variable (no game client registered it) there is nothing to remember the name in.
void remember_profile_name(const char* name)
{
    cvar_t* variable = host->cvar_get ? host->cvar_get("g_last_profile") : nullptr;
    if (!variable) return;
    if (std::strpbrk(name, "\r\n")) {
        host->error("[game_module_data] cannot remember the profile name \"%s\" (a line break)", name);
        return;
    }
    if (!cvar_t::set(variable, name)) host->error("[game_module_data] cannot remember the profile name \"%s\"", name);
}

// The name of the hunter's file, for the next start; a profile without a file names nothing to
// come back to, and the variable keeps the name that led to that file.
void remember_profile()
{
    if (profile && profile->file_name[0]) remember_profile_name(profile->file_name);
}

void stop_profile()
{
    if (!profile) return;
    // A store that cannot complete leaves the bindings the profile had, and those are saved: the
    // session's changes to them are lost (reported), never a binding the player had before.
    (void)profile->store_bindings();
    (void)profile->save();   // a failed save is reported by the profile
    remember_profile();
    host_delete(profile);
    profile = nullptr;
}

// The score profile is made once and loaded at every first start; it lives until the module goes.
void start_score_profile()
{
    if (!score_profile) score_profile = host_new<sprofile_t>();
    if (!score_profile) {
        host->error("[game_module_data] cannot allocate the score profile");
        return;
    }
    (void)score_profile->load();   // a missing or damaged file leaves it empty
}

// Marks a box shown: from here until its hiding every poll answers box_open.
void box_shown(modal_box_t* box, c_item_t* window, bool freeze, bool remove_on_hide)
{
    box->result = box_open;
    box->window = window;
    box->freeze = freeze;
    box->remove_on_hide = remove_on_hide;
    if (freeze) game_freeze_world(true);
}

// The box's window while the world's bridge still lists it: a world that ends takes its windows
// down first, the box's among them, and the box then lets go of it untouched.
c_item_t* box_listed_window(modal_box_t* box)
{
    game_bridge_t* bridge = game_get_bridge();
    if (box->window && !(bridge && bridge->windows.find(box->window))) box->window = nullptr;
    return box->window;
}

void box_hidden(modal_box_t* box, u32 answer, u32 no_answer)
{
    if (!(box->result & box_open)) return;
    box->result = answer & ~box_open;
    if (box->result == 0) box->result = no_answer;
    if (c_item_t* window = box_listed_window(box)) (void)ui_whide(window);
    if (box->freeze) game_freeze_world(false);
    box->freeze = false;
    if (box->remove_on_hide && box_listed_window(box)) {
        (void)game_get_bridge()->remove_window(box->window);
        box->window = nullptr;
    }
}

// 1 while shown; else the answer once, removing the box's window through the bridge.
u32 box_poll(modal_box_t* box)
{
    if (box->result & box_open) return box_open;
    if (box_listed_window(box)) {
        (void)game_get_bridge()->remove_window(box->window);
        box->window = nullptr;
    }
    const u32 answer = box->result;
    box->result = 0;
    return answer;
}

// Whether a box of this group and name is shown; an answered box's result is collected (and
// lost) so that a new box may replace it.
bool box_active(modal_box_t* box, game_bridge_t* bridge, const char* name)
{
    if (!bridge->find_window("modal", name)) return false;
    return (box_poll(box) & box_open) != 0;
}

// Inserts the modal window of a box kind ("messagebox", "inputbox") through the running bridge
// and shows it. Null, reported, without a running world or while a box of that kind is shown:
// a second box would replace the first one's window while its caller still polls it.
c_item_t* box_insert(modal_box_t* box, const char* name, const char* layout)
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge) {
        host->error("[game_%s] no running world to show the box in", name);
        return nullptr;
    }
    if (box_active(box, bridge, name)) {
        host->error("%s already active", name);
        return nullptr;
    }
    return bridge->insert_window("modal", name, 1, layout);
}

}  // namespace

u32 game_module_data_init()
{
    if (++start_count > 1) return start_count;
    context_pool = host_new<def_pool_t>();
    if (!context_pool) host->error("[game_module_data] cannot allocate the context pool");
    phys_set_callback(0, &entity_debug_name);
    phys_set_callback(1, &entity_name_is);
    start_default_controls();
    start_profile();
    start_score_profile();
    probe = probe_size;
    const vec3 size = {probe + 2.0f, probe + 2.0f, probe + 2.0f};
    probe_box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    if (!probe_box) host->error("[game_module_data] cannot allocate the probe box");
    static_bvtree = host_new<cd_bvtree_t>(512u, 128u);
    if (!static_bvtree) host->error("[game_module_data] cannot allocate the static tree");
    return start_count;
}

u32 game_module_data_release()
{
    if (start_count == 0) return 0;
    if (--start_count > 0) return start_count;
    host_delete(context_pool);
    context_pool = nullptr;
    stop_profile();
    host_delete(default_controls);
    default_controls = nullptr;
    splash = nullptr;
    if (probe_box) (void)probe_box->release(1);
    probe_box = nullptr;
    host_delete(static_bvtree);
    static_bvtree = nullptr;
    return 0;
}

bool game_check_default_controls(bool asked)
{
    bool complete = true;
    for (i32 number : checked_impulses) {
        const inp_impulse_t* impulse = host->_inp_get_impulse_code(number, 0);
        if (!impulse || !host->_inp_search_trigger_impulse(impulse, nullptr)) complete = false;
    }
    if (complete && !asked) return false;
    // A restore from nothing would unbind every key, and the quit would then save the hunter's
    // profile without a binding.
    if (!default_controls) {
        host->warning("[game_module_data] the default controls are not there; the bindings stay as they are");
        return false;
    }
    (void)host->_inp_restore_bindings(default_controls, nullptr, 0);
    return true;
}

void game_module_data_remember_profile()
{
    remember_profile();
}

void game_module_data_unload()
{
    host_delete(score_profile);
    score_profile = nullptr;
}

def_obj_t* game_get_context()
{
    if (!context_pool) return nullptr;
    return context_pool->find("__context", -1, true);
}

def_pool_t* game_get_dpool()
{
    if (!context_pool) return nullptr;
    return context_pool->find("__dpool", -1, true);
}

pprofile_t* game_get_profile() { return profile; }
sprofile_t* game_get_score_profile() { return score_profile; }
cd_geo_box_t* game_get_probe_box() { return probe_box; }
f32 game_get_probe_size() { return probe; }
cd_bvtree_t* game_get_static_bvtree() { return static_bvtree; }
const def_pool_t* game_get_default_controls() { return default_controls; }

game_bridge_t* game_get_bridge()
{
    return game_bridge_t::running();
}

void game_freeze_world(bool freeze)
{
    if (client_services_t* client = game_client_services()) client->freeze_world(freeze);
}

bool game_world_frozen()
{
    if (const client_services_t* client = game_client_services()) return client->world_frozen();
    const game_bridge_t* bridge = game_get_bridge();
    return !bridge || !bridge->world || bridge->world->asleep;
}

// The game client owns the render context and the rendering path; without it there is neither.
void* game_get_render_context()
{
    const client_services_t* client = game_client_services();
    return client ? client->render_context() : nullptr;
}

i32 game_get_render_path()
{
    const client_services_t* client = game_client_services();
    return client ? client->current_render_path() : 0;
}

bool game_render_path_valid(i32 path)
{
    return (path >= 1 && path <= 8) || path == 13 || path == 14;
}

void game_set_video_mode(const char* driver, const char* device, const char* mode, bool fullscreen)
{
    if (client_services_t* client = game_client_services())
        client->set_video_mode(driver ? driver : "", device ? device : "", mode ? mode : "", fullscreen);
}

void game_restore_video_mode()
{
    if (client_services_t* client = game_client_services()) client->restore_video_mode();
}

bool game_store_hw_caps()
{
    client_services_t* client = game_client_services();
    return client && client->store_hw_caps();
}

bool game_is_reserved_key(i32 code)
{
    return (code >= 1 && code <= 9) || code == 15 || (code >= 63 && code <= 69) || code == 87 || code == 88;
}

// The box's handler lays out caption, text and buttons before the box shows.
void game_messagebox(const char* caption, const char* text, i32 buttons, i32 show, u8 freeze)
{
    if (show != 1) return;
    c_item_t* window = box_insert(&message_box, "messagebox", "/ui/msgbox.esc");
    if (!window) return;
    client_services_t* client = game_client_services();
    if (client) (void)client->setup_messagebox(window, caption, text, buttons, freeze);
    box_shown(&message_box, window, freeze != 0, (buttons & 2) != 0);
    (void)ui_wshow(window, ui_show_modal);
}

u32 game_messagebox_result()
{
    return box_poll(&message_box);
}

void game_messagebox_hidden(u32 answer)
{
    box_hidden(&message_box, answer, box_closed);
}

// The box's handler fills caption and input line and takes the filter before the box shows.
void game_inputbox(const char* caption, const char* text, i32 show, u8 freeze, u32 filter)
{
    if (show != 1) return;
    c_item_t* window = box_insert(&input_box, "inputbox", "/ui/inpbox.esc");
    if (!window) return;
    client_services_t* client = game_client_services();
    if (client) (void)client->setup_inputbox(window, caption, text, freeze, filter);
    input_text[0] = '\0';
    box_shown(&input_box, window, freeze != 0, false);
    (void)ui_wshow(window, ui_show_modal);
}

u32 game_inputbox_result()
{
    return box_poll(&input_box);
}

const char* game_inputbox_text()
{
    return input_text;
}

void game_inputbox_hidden(u32 answer, const char* text)
{
    if (!(input_box.result & box_open)) return;
    strncpy_term(input_text, text, inputbox_text_size);
    box_hidden(&input_box, answer, box_second);
}

// One frame of the UI through the game client, so the splash shows before a long load.
static void draw_one_frame()
{
    if (client_services_t* client = game_client_services()) client->draw_ui_frame();
}

c_item_t* game_show_splash(bool loading)
{
    if (splash) return splash;
    splash = loading ? ui_winsert("splash", "load", 0, "/ui/sload.esc", true)
                     : ui_winsert("splash", "start", 0, "/ui/sstart.esc", true);
    if (!splash) return nullptr;
    ui_set_splash(splash);
    draw_one_frame();
    return splash;
}

void game_splash_text(const char* text, bool redraw)
{
    if (!splash) return;
    strncpy_term(splash_text, text, sizeof splash_text);
    const ui_window_t* window = ui_window_of(splash);
    ui_view_t* line = window && window->root ? window->root->find_component(splash_text_view, true) : nullptr;
    if (line && !line->set_value("value", splash_text)) (void)line->set_value("text", splash_text);
    if (redraw) draw_one_frame();
}

const char* game_get_splash_text()
{
    return splash_text;
}

void game_hide_splash()
{
    if (!splash) return;
    ui_set_splash(nullptr);
    (void)ui_wremove(splash);
    splash = nullptr;
    splash_text[0] = '\0';
}

void g_set_fov_command()
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge || host->cmd_argc() != 2) return;
    bridge->fov = v_atof(host->cmd_argv(1));
}

bool g_console_changed(cvar_t*, const char* value)
{
    const bool on = !(value && std::strcmp(value, "0") == 0);
    c_item_t* window = ui_wget("system_02", "console");
    if (on && !window) (void)ui_winsert("system_02", "console", 9, "/ui/system/console.esc", true);
    if (!on && window) (void)ui_wremove(window);
    return true;
}

// "0" hides the HUD's crosshair at once; the change itself is always accepted.
bool g_crosshair_changed(cvar_t*, const char* value)
{
    client_services_t* client = game_client_services();
    if (!value || value[0] != '0' || !client) return true;
    const game_bridge_t* bridge = game_get_bridge();
    c_item_t* hud = bridge ? bridge->find_window("game", "hud") : nullptr;
    if (hud) (void)client->hide_crosshair(hud);
    return true;
}
