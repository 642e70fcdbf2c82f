#include "module/entry/game_client.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "actors/actors.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/entry/game_module.h"
#include "module/entry/hunt_digest.h"
#include "module/entry/screenshot.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tolv/console.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/gfx_view.h"
#include "tolv/material.h"
#include "tolv/render_queue.h"
#include "tolv/texobj.h"
#include "tolv/tobj_file.h"
#include "tolv/ui_frame.h"
#include "tolv/vtext.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* code_revision = "5639";
constexpr const char* game_title = "Tarnwold 3";     // the window title and the home folder's name
constexpr i32 window_icon = 100;
constexpr i32 dir_mode = 0777;
constexpr const char* game_support_script = "/scripts/helpers/game_support.esc";
constexpr const char* pointer_script = "/ui/pointers/main.esc";
constexpr const char* edit_avatar_script = "/scripts/profiles/edit.esc";
constexpr u32 command_text_size = 512;               // a command the frame builds
constexpr u32 command_line_size = 256;               // "map <area>" from the command line
constexpr f32 sound_distance_factor = 50.0f;         // world units per metre
constexpr f32 sound_min_distance = 1000.0f;          // world units
constexpr f32 sound_max_distance = 10000.0f;
constexpr i32 game_type_editor_mission = 5;
constexpr i32 game_type_menu = 9;
constexpr i32 decal_bucket = 10;                      // the bucket of the decals that stay
constexpr i32 decal_bucket_limit = 999;               // placements it keeps
// Every block's bucket unless it names another: the world's marks cast anew each frame (the
// blob shadows of the hunter, the vehicles and each animal in view, the quad bike's tracks) and
// let go at the frame's end, besides the placers' marks that stay. With no room a frame would
// keep only the mark cast last, so a herd in view would show one shadow.
constexpr i32 frame_mark_bucket = 0;
constexpr i32 frame_mark_limit = 256;                 // placements a frame keeps

// ---- Console variables -----------------------------------------------------------------------

cvar_t make_cvar(const char* name, i32 type, const char* value, cvar_changed_fn changed)
{
    cvar_t v{};
    strncpy_term(v.name, name, sizeof v.name);
    strncpy_term(v.default_value, value, sizeof v.default_value);
    v.type = type;
    v.changed = changed;
    v.flags = cvar_archive;
    return v;
}

// The "r_" variables, registered before the video opens, then the "g_" variables.
cvar_t render_vars[] = {
    make_cvar("r_driver", cvar_text, "gl", nullptr),
    make_cvar("r_device", cvar_text, "", nullptr),
    make_cvar("r_mode", cvar_text, "1024x768x32x0", nullptr),
    make_cvar("r_fullscreen", cvar_integer, "1", nullptr),
    make_cvar("r_path", cvar_integer, "3", nullptr),
    make_cvar("r_gamma", cvar_real, "1.2", nullptr),
};
cvar_t game_vars[] = {
    make_cvar("g_minicon", cvar_integer, "0", nullptr),
    make_cvar("g_console", cvar_integer, "0", &g_console_changed),
    make_cvar("g_fps", cvar_integer, "0", nullptr),
    make_cvar("g_gore", cvar_integer, "1", nullptr),
    make_cvar("g_crosshair", cvar_integer, "1", &g_crosshair_changed),
    make_cvar("g_colbox", cvar_integer, "0", nullptr),
    make_cvar("g_ai_debug", cvar_integer, "0", nullptr),
    make_cvar("g_flyspeed", cvar_real, "700.0", nullptr),
    make_cvar("g_ui_map", cvar_integer, "1", nullptr),
    make_cvar("g_particles", cvar_integer, "1", nullptr),
    make_cvar("g_bullet_time", cvar_integer, "1", nullptr),
    make_cvar("g_mini_bullet_time", cvar_integer, "0", nullptr),
    make_cvar("g_shadows", cvar_integer, "3", nullptr),
    make_cvar("g_zclip", cvar_real, "0.5", nullptr),
    make_cvar("g_tree_lodswitch", cvar_real, "0.99", nullptr),
    make_cvar("g_grass_density", cvar_integer, "2", nullptr),
    make_cvar("g_scenic_music", cvar_integer, "1", nullptr),
    make_cvar("g_last_profile", cvar_text, "unnamed", nullptr),
    make_cvar("g_quality", cvar_integer, "-1", nullptr),
};
static_assert(sizeof render_vars / sizeof render_vars[0] + sizeof game_vars / sizeof game_vars[0] ==
              client_cvar_count);

const char* var_text(const char* name)
{
    const cvar_t* v = host->cvar_get(name);
    return v ? cvar_t::get_value(v) : "";
}

bool var_is_zero(const char* name)
{
    return var_text(name)[0] == '0';
}

// ---- Console commands ------------------------------------------------------------------------

void game_flow_command()
{
    if (game_client_ptr) (void)game_client_ptr->queue_command();
}

// The environment of the running level, locked for the caller, or null.
env_processor_t* lock_environment(c_item_t** item)
{
    const game_bridge_t* bridge = game_get_bridge();
    *item = bridge ? bridge->get(slot_environment) : nullptr;
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(*item));
    auto* env = entity ? dynamic_cast<env_processor_t*>(entity) : nullptr;
    if (entity && !env) cache_item_unlock(*item);
    return env;
}

// The environment's clock runs 5 hours ahead of its setting, so it is set to h - 5 for the game
// clock to show h.
void g_set_time_command()
{
    if (host->cmd_argc() != 2) {
        host->message("usage: g_set_time <hour 0..24>");
        return;
    }
    const f32 hour = v_atof(host->cmd_argv(1));
    if (!(hour >= 0.0f && hour < 24.0f)) {
        host->message("g_set_time: %s is not an hour of the day", host->cmd_argv(1));
        return;
    }
    c_item_t* item = nullptr;
    if (env_processor_t* env = lock_environment(&item)) {
        env->set_time_of_day(hour - 5.0f);
        cache_item_unlock(item);
    }
}

// Opens the sun colour editor of the running level's environment.
void g_sun_command()
{
    c_item_t* item = nullptr;
    if (env_processor_t* env = lock_environment(&item)) {
        env->edit_sun_colors();
        cache_item_unlock(item);
    }
}

void console_command()
{
    if (!var_is_zero("g_console")) host->cmd_execute("ui t console:system_02");
}

cmd_t commands[] = {
    {"quit", &game_flow_command, {}},          {"map", &game_flow_command, {}},
    {"exit", &game_flow_command, {}},          {"menu", &game_flow_command, {}},
    {"edit", &game_flow_command, {}},          {"start", &game_flow_command, {}},
    {"restart", &game_flow_command, {}},       {"cheat_animals", &game_flow_command, {}},
    {"gimme_tierz", &game_flow_command, {}},   {"g_set_time", &g_set_time_command, {}},
    {"g_set_fov", &g_set_fov_command, {}},     {"g_sun", &g_sun_command, {}},
    {"console", &console_command, {}},         {"screenshot", &screenshot_command, {}},
    {"g_digest", &hunt_digest_command, {}},
};
static_assert(sizeof commands / sizeof commands[0] == client_command_count);

// What "quit" unregisters, in this order.
constexpr const char* quit_unregisters[] = {"quit", "map", "menu", "exit", "edit", "start", "g_set_time"};

cmd_t* command_named(const char* name)
{
    for (cmd_t& c : commands)
        if (std::strcmp(c.name, name) == 0) return &c;
    return nullptr;
}

// ---- Input impulses --------------------------------------------------------------------------

const inp_impulse_def_t impulses[] = {
    {100, "forward"},        {101, "backward"},       {102, "left"},            {103, "right"},
    {104, "run"},            {105, "strafeleft"},     {106, "straferight"},     {107, "lookup"},
    {108, "lookdown"},       {109, "run_toggle"},     {110, "mleft"},           {111, "mright"},
    {112, "mlookup"},        {113, "mlookdown"},      {120, "cam_stand"},       {121, "cam_crouch"},
    {122, "cam_prone"},      {124, "cam_external"},   {130, "weap_fire"},       {131, "weap_reload"},
    {132, "weap_use"},       {133, "weap_cycle"},     {134, "weap_irons"},      {135, "scope_zoomin"},
    {136, "scope_zoomout"},  {137, "sights_incelev"}, {138, "sights_decelev"},  {139, "sights_rstelev"},
    {140, "item_use"},       {141, "item_prev"},      {142, "item_next"},       {143, "item_activate"},
    {150, "view_rotleft"},   {151, "view_rotright"},  {154, "view_zoomin"},     {155, "view_zoomout"},
    {156, "photopose"},      {158, "FIXME-HELP"},     {160, "FIXME-BUGREPORT"}, {161, "FIXME-TELEPORT"},
    {0, nullptr},
};
static_assert(sizeof impulses / sizeof impulses[0] == client_impulse_count + 1);

// The interface sounds of the screens: sounds of no process, heard alike everywhere (no flag).
intptr_t ui_sound_create(const char* path)
{
    return host->_snd_new(path, 0, snd_no_owner);
}
void ui_sound_play(intptr_t sound)
{
    (void)host->snd_play(sound);
}
void ui_sound_destroy(intptr_t sound)
{
    host->snd_delete(sound);
}
constexpr ui_sound_ops_t ui_sound_ops = {&ui_sound_create, &ui_sound_play, &ui_sound_destroy};

// The pointer's components 100 and 200 stay hidden.
void insert_pointer()
{
    c_item_t* pointer = ui_pinsert(0, pointer_script);
    if (!pointer) return;
    const ui_window_t* window = ui_window_of(pointer);
    for (u32 component : {100u, 200u}) {
        ui_view_t* view = window && window->root ? window->root->find_component(component, true) : nullptr;
        if (view) view->show(false);
    }
    (void)ui_pshow(0);
}

// The reflection cube's texture: a 128-pixel cube, as the renderer's descriptor words give it.
constexpr u32 reflection_descriptor[texobj_words] = {0, 1, 2, 2, 2, 0, 128, 128, 128, 0, 0, 0, 0,
                                                                 0, 0, 0, 0, 0, 0, 0, 5, 2, 1, 1, 2};

// The UI's measure of an image: the texels of its material's first texture, as the texture object
// file gives them; false for a material without a texture or one that cannot be read (reported
// by the readers). The arrows and frames measure their images when they are set, never per frame.
bool material_texels(const char* path, i32* width, i32* height)
{
    def_pool_t* pool = def_pool_load(path);
    material_t material{};
    const bool read = pool && material_read(pool, path, &material);
    delete pool;
    tobj_file_t texture{};
    if (!read || !material.texture_names[0][0] || !tobj_file_load(material.texture_names[0], &texture)) return false;
    *width = static_cast<i32>(texture.descriptor[tobj_word_width]);
    *height = static_cast<i32>(texture.descriptor[tobj_word_height]);
    return *width > 0 && *height > 0;
}

}  // namespace

// ---- Construction and start-up ------------------------------------------------------------------

game_client::game_client() : common_proc(client_priority)
{
    set_name("tarnwold");
    game_client_ptr = this;
    (void)game_register_client(this);   // refused (reported) while an older client lives
    gfx_view_reset();
    gfx_camera_reset();
}

game_client::~game_client()
{
    if (game_client_ptr == this) {
        game_client_ptr = nullptr;
    }
    game_unregister_client(this);
}

void game_client::set_home_dir(const char* folder_name)
{
    common_proc::set_home_dir(folder_name);
    for (const char* dir : {"/missions", "/saves", "/tournaments", "/screenshots"}) (void)host->_vfs_mkdir(dir, dir_mode);
}

void game_client::start()
{
    message("game code revision %s", code_revision);
    set_home_dir(game_title);
    (void)read_init_cfg();
    (void)exec_config();
    (void)exec_autoexec();

    (void)host->oswindow_init(game_title, "game", window_icon);
    (void)host->snd_init_devices();
    (void)host->gfx_init_devices();
    (void)host->inp_init_devices();
    (void)ui_init();
    ui_set_material_size_fn(&material_texels);
    basehdl_set_sound_ops(&ui_sound_ops);
    (void)eblock_cache_init(-1);
    eblock_cache_set_limit(decal_bucket, decal_bucket_limit);
    eblock_cache_set_limit(frame_mark_bucket, frame_mark_limit);
    (void)perlin_table_acquire();   // the weapons' aim sway; without it the noise is computed directly

    for (cvar_t& v : render_vars) (void)host->_cvar_register_variable(&v, 0);
    open_start_video();

    host->oswindow_activate_main_window();
    (void)host->inp_init_input(impulses);
    for (cmd_t& c : commands) (void)host->cmd_register_command(&c);
    for (cvar_t& v : game_vars) (void)host->_cvar_register_variable(&v, 0);

    game_load_local_text();
    host->snd_distance_factor(sound_distance_factor);
    host->snd_def_mm_distances(sound_min_distance, sound_max_distance);
    (void)game_module_data_init();

    insert_pointer();

    (void)game_check_default_controls(host->_cdl_param("-default_controls", 1) > 0);

    char text[command_line_size];
    if (host->_cdl_param("-map", 1) > 0 && host->cdl_argc() >= 2 &&
        console_command_line("map", host->cdl_argv(1), text, sizeof text)) {
        host->cmd_execute(text);
        return;
    }
    if (host->_cdl_param("-edit", 1) > 0 && host->cdl_argc() >= 2 &&
        console_command_line("edit", host->cdl_argv(1), text, sizeof text)) {
        host->cmd_execute(text);
        return;
    }
    (void)game_show_splash(false);
    host->cmd_execute("menu");
}

void game_client::system(i32 new_state)
{
    if (new_state == process_state_shutdown && !ended) client_shutdown();
    common_proc::system(new_state);
}

// The host may end every process without a "quit": the world is then ended here, so the
// client's lock on it goes with the client.
void game_client::client_shutdown()
{
    command_queue.remove_all();
    end_world();
    // The stored settings name the hunter's file as the profile's release leaves it.
    game_module_data_remember_profile();
    if (config_unread)
        error("[game_client] /config.cfg was not read at the start: it is kept as it is, and this run's settings are not stored");
    else if (host->process_store_cfg("/config.cfg"))
        host->message("[game_client] configuration stored in /config.cfg");
    perlin_table_release();
    (void)eblock_cache_release();
    video_close();
    host->gfx_shutdown_devices();
    host->snd_device_shutdown();
    (void)game_module_data_release();
    game_hide_splash();
    ui_shutdown();
    ui_set_material_size_fn(nullptr);
    host->oswindow_shutdown();
}

// ---- Video ------------------------------------------------------------------------------------

// A mode that cannot open would leave every later start without a picture: the start falls back
// to r_mode's default, says so, and r_mode takes the mode that opened, so that the one that
// cannot open is not stored. A missing driver or a device that does not start is no fault of the
// mode: its message stands alone, no other mode is tried and the start goes on without a picture.
// When the default does not open either the cause lies elsewhere and r_mode stays as it is.
void game_client::open_start_video()
{
    const char* mode = var_text("r_mode");
    video_settings wanted{};
    wanted.set(var_text("r_driver"), var_text("r_device"), mode, !var_is_zero("r_fullscreen"));
    if (video_open(wanted) || !video_mode_tried) return;
    cvar_t* variable = host->cvar_get("r_mode");
    const char* fallback = variable ? variable->default_value : "";
    if (!variable || std::strcmp(mode, fallback) == 0) {
        host->error("[vid] the video mode %s cannot be opened; nothing is drawn", mode);
        return;
    }
    host->warning("[vid] the video mode %s cannot be opened; falling back to %s", mode, fallback);
    char failed[sizeof video_settings::driver];   // the variable's text goes when it is set
    strncpy_term(failed, mode, sizeof failed);
    wanted.set(var_text("r_driver"), var_text("r_device"), fallback, !var_is_zero("r_fullscreen"));
    if (!video_open(wanted)) {
        host->error("[vid] the video mode %s cannot be opened either; nothing is drawn", fallback);
        return;
    }
    if (!cvar_t::set(variable, fallback)) host->error("[vid] r_mode keeps %s, which cannot be opened", failed);
}

i32 game_client::wanted_path() const
{
    i32 path = v_atoi(var_text("r_path"));
    if (!game_render_path_valid(path)) path = 3;
    if (host->gfx_is_path_available(device, path)) return path;
    return host->gfx_is_path_available(device, 3) ? 3 : 1;
}

void game_client::create_reflection()
{
    // The texture object describes the cube; the drawable keeps what it needs of it.
    c_item_t* texture = r_texobj_create("/procedural/reflection.tobj", reflection_descriptor);
    reflection = texture ? host->gfx_drawable_create(device, 1, texture) : nullptr;
    if (!reflection) error("[game_client] Reflection cube creation failed.");
    if (world) world->reflection_dirty = true;
    if (texture) host->ci_dec_refs(texture);
}

bool game_client::video_open(const video_settings& wanted)
{
    if (!common_proc::video_open(wanted)) return false;
    ui_set_screen_size(static_cast<f32>(settings.width), static_cast<f32>(settings.height));
    create_reflection();
    render_path = wanted_path();
    (void)gfx_init_shaders(render_path, fbuffer);
    (void)host->gfx_set_gamma(device, v_atof(var_text("r_gamma")));
    host->message("[vid] %s on %s: %dx%d %d bpp %s, rendering path %d", host->gfx_driver_name(driver), device->name,
                  settings.width, settings.height, settings.bits, settings.fullscreen ? "fullscreen" : "windowed",
                  render_path);
    return true;
}

bool game_client::video_resume(const video_settings& wanted)
{
    if (!video_open(wanted)) return false;
    return host->inp_thaw_input();
}

void game_client::video_close()
{
    (void)gfx_shutdown_shaders(render_path, fbuffer);
    if (reflection) {
        host->gfx_drawable_destroy(reflection);
        reflection = nullptr;
    }
    video_shutdown();
}

void game_client::video_suspend()
{
    host->inp_freeze_input();
    video_close();
}

void game_client::request_video_mode(const char* driver, const char* dev, const char* mode, bool fullscreen)
{
    video_change_pending = true;
    pending_settings.set(driver, dev, mode, fullscreen);
}

void game_client::revert_video_mode()
{
    video_change_pending = true;
    pending_settings = saved_settings;
}

void game_client::draw_ui(gfx_fbuffer_t* context)
{
    host->gfx_cache_push();
    host->gfx_matrix_identity(context, gfx_matrix_view);
    host->gfx_matrix_identity(context, gfx_matrix_world);
    (void)ui_process(context);
    host->gfx_cache_pop();
}

// A whole frame of its own around the UI, so the splash reaches the screen between two frames of
// the handler (a command or a load runs after the handler's frame is swapped). Inside the
// handler's frame it draws nothing: that frame draws the UI itself.
void game_client::draw_ui_frame()
{
    if (!device || !fbuffer || frame_open) return;
    host->gfx_begin_frame(device);
    host->gfx_begin_update(fbuffer, render_path);
    draw_ui(fbuffer);
    host->gfx_end_update(fbuffer);
    host->gfx_end_frame(device);
    host->gfx_swapbuffers(fbuffer);
}

bool game_client::setup_messagebox(c_item_t* window, const char* caption, const char* text, i32 buttons, u8 freeze)
{
    return msgboxhdl_setup_window(window, caption, text, buttons, freeze);
}

bool game_client::setup_inputbox(c_item_t* window, const char* caption, const char* text, u8 freeze, u32 filter)
{
    return inpboxhdl_setup_window(window, caption, text, freeze, filter);
}

bool game_client::hide_crosshair(c_item_t* hud_window)
{
    return ghudhdl_hide_crosshair_of(hud_window);
}

// ---- The world --------------------------------------------------------------------------------

void game_client::freeze_world(bool freeze)
{
    if (world) world->freeze(freeze);
}

bool game_client::world_frozen() const
{
    return !world || world->freeze_count > 0;
}

game_bridge_t* game_client::world_bridge() const
{
    return world ? world->bridge : nullptr;
}

void game_client::end_world()
{
    if (!world) return;
    game_world_proc* w = world;
    world = nullptr;
    // Its own clock and physics say how much play the world saw (headless: frames x frame time).
    message("game world %d: end after %.3f s and %d physics steps", w->serial,
            static_cast<double>(w->world_timer()->get_time()), w->physics_steps);
    w->end_world();
    (void)host->process_remove(w);
    w->unlock();
}

bool game_client::create_world(const char* command, const char* argument)
{
    void* memory = host->mem_sys_alloc(sizeof(game_world_proc));
    if (!memory) {
        error("[game_client] cannot allocate a game world");
        return false;
    }
    world = new (memory) game_world_proc();
    (void)host->process_add(world, 0);
    phys_set_default_filter(&world->phys, &cd_probe_filter);
    world->lock();
    if (argument[0]) message("game world %d: %s %s", world->serial, command, argument);
    else message("game world %d: %s", world->serial, command);
    (void)game_show_splash(true);
    return true;
}

void game_client::run_game_support()
{
    c_item_t* item = world ? world->spawn(game_support_script) : nullptr;
    if (!item || !world->init_eblock(item)) error("%s cannot be spawned/initiated", game_support_script);
}

// ---- The frame --------------------------------------------------------------------------------

void game_client::handler()
{
    if (host->gfx_is_active()) {
        if (!var_is_zero("g_fps") && world) {
            const f32 delta = host->sys_get_lastdelta();
            const f32 fps = delta > 0.0f ? 1.0f / delta : 0.0f;
            const u32 triangles = host->gfx_query(fbuffer, gfx_stat_triangles);
            const u32 materials = host->gfx_query(fbuffer, gfx_stat_materials);
            host->gfx_reset_stats();
            verbose("%-5.1f ms / %-5.1f fps tc:%u / TPS: %-5.1f M / mc:%u", static_cast<double>(delta) * 1000.0,
                    static_cast<double>(fps), triangles, static_cast<double>(triangles) * fps * 0.000001, materials);
        }
        if (device) {
            frame_open = true;
            host->gfx_begin_frame(device);
            if (world) world->render_reflection(reflection, render_path);
            host->gfx_begin_update(fbuffer, render_path);
            host->gfx_depth_mask(fbuffer, true);
            host->gfx_color_mask(fbuffer, true, true, true, true);
            host->gfx_clear_color(fbuffer, 0, 0, 0, 0);
            host->gfx_clear(fbuffer, 1, 1, 1, 0);
            if (world) world->render_scene(fbuffer);
            draw_ui(fbuffer);
            host->gfx_end_update(fbuffer);
            host->gfx_end_frame(device);
            host->gfx_try_capture(fbuffer);
            host->gfx_swapbuffers(fbuffer);
            frame_open = false;
            host->gfx_cache_sweep();
        }
        if (const void* first = command_queue.first()) {
            const queued_command_t command = *static_cast<const queued_command_t*>(first);
            command_queue.remove_first();
            execute(command);
        }
    }
    video_state();
}

void game_client::video_state()
{
    const i32 path = device ? wanted_path() : render_path;
    const bool path_changed = device && path != render_path;
    const bool app_active = host->oswindow_is_application_active();
    if (active && video_change_pending) {
        saved_settings = settings;
        video_suspend();
        if (!video_resume(pending_settings)) {
            error("failed to switch video modes");
            if (!video_resume(saved_settings)) error("failed to switch back to previous video mode");
        }
        ui_recache();
        video_change_pending = false;
    } else if (active && path_changed) {
        (void)gfx_shutdown_shaders(render_path, fbuffer);
        (void)gfx_init_shaders(path, fbuffer);
        render_path = path;
        ui_recache();
        if (world) world->reflection_dirty = true;
    } else if (app_active != active) {
        on_activate(app_active);
        if (world && world->bridge && world->bridge->mode == bridge_mode_hunt) world->freeze(!app_active);
    }
}

// ---- Command records ------------------------------------------------------------------------------

void game_client::execute(const queued_command_t& c)
{
    const char* name = c.argv[0];
    if (c.argc < 1) return;
    def_obj_t* context = game_get_context();
    if (strcasecmp(name, "quit") == 0) {
        (void)ui_premove(0);
        end_world();
        for (const char* n : quit_unregisters) (void)host->cmd_unregister_command(command_named(n));
        host->process_terminate_all();
    } else if (strcasecmp(name, "map") == 0) {
        command_map(c);
    } else if (strcasecmp(name, "exit") == 0) {
        command_exit();
    } else if (strcasecmp(name, "menu") == 0) {
        command_menu(c);
    } else if (strcasecmp(name, "edit") == 0) {
        if (c.argc < 2) return;
        end_world();
        if (!create_world("edit", c.argv[1])) return;
        if (context) (void)context->set_value("edit_params", c.argv[1]);
        (void)world->spawn_avatar(edit_avatar_script);
    } else if (strcasecmp(name, "start") == 0) {
        end_world();
        if (!create_world("start", c.argc >= 2 ? c.argv[1] : "")) return;
        if (context) (void)context->set_value("start_params", c.argc >= 2 ? c.argv[1] : "");
        run_game_support();
    } else if (strcasecmp(name, "restart") == 0) {
        command_restart();
    } else if (strcasecmp(name, "cheat_animals") == 0) {
        const i32 type = context ? context->get_int("game_type", 0) : 0;
        game_bridge_t* bridge = world_bridge();
        if (bridge && (type == 1 || type == 3 || type == 4 || type == 5)) {
            bridge->flags |= bridge_flag_show_animals;
            // Cheat voice: the avatar's hunter says its cheat line here (hunter_t::say(2)) once
            // the hunter speaks.
        }
    } else if (strcasecmp(name, "gimme_tierz") == 0) {
        if (pprofile_t* profile = game_get_profile()) (void)profile->award_all_tiers();
    }
}

void game_client::command_map(const queued_command_t& c)
{
    if (c.argc < 2) return;
    end_world();
    if (!create_world("map", c.argv[1])) return;
    def_obj_t* context = game_get_context();
    const bool preset = context && context->get_bool("preset", false);
    if (context) {
        if (!preset) (void)context->set_value("game_type", "1");
        (void)context->remove("start_params");
    }
    if (def_pool_t* dpool = game_get_dpool()) {
        dpool->clear();
        (void)dpool->find("goals", -1, true);
        if (def_obj_t* general = dpool->find("general", -1, true)) {
            (void)general->set_value("area", c.argv[1]);
            (void)general->set_value("time", "-1");
        }
    }
    if (!preset) (void)take_every_gear();
    if (context) (void)context->set_value("preset", "0");
    run_game_support();
}

// The level controller puts its last mission back and executes "start"; a world without a
// controller, or a controller that loaded nothing, has nothing to restart.
void game_client::command_restart()
{
    game_bridge_t* bridge = world_bridge();
    c_item_t* item = bridge ? bridge->get(slot_level_ctrl) : nullptr;
    auto* entity = static_cast<entity_base_t*>(cache_item_lock(item));
    if (!entity) return;
    if (auto* level = dynamic_cast<level_ctrl_t*>(entity)) (void)level->restart_last_mission();
    cache_item_unlock(item);
}

void game_client::command_exit()
{
    end_world();
    def_obj_t* context = game_get_context();
    if (context && context->get_int("game_type", 0) == game_type_editor_mission) {
        char old_type[32];
        std::snprintf(old_type, sizeof old_type, "%d", game_type_editor_mission);
        (void)context->set_value("game_type_old", old_type);
        (void)context->set_value("game_type", "0");
        // The mission's file name is one word, whatever blanks or ';' it holds.
        char text[command_text_size];
        if (!console_command_line("edit", context->get_dvalue("edit_params", ""), text, sizeof text)) {
            error("[game_client] cannot return to the editor: mission name unusable");
            return;
        }
        host->cmd_execute(text);
        return;
    }
    host->cmd_execute("menu");
}

void game_client::command_menu(const queued_command_t& c)
{
    def_obj_t* context = game_get_context();
    if (context) {
        char old_type[32];
        std::snprintf(old_type, sizeof old_type, "%d", context->get_int("game_type", 0));
        (void)context->set_value("game_type_old", old_type);
        std::snprintf(old_type, sizeof old_type, "%d", game_type_menu);
        (void)context->set_value("game_type", old_type);
        (void)context->set_value("ui_params", c.argc >= 2 ? c.argv[1] : "");
    }
    char text[command_text_size];
    std::snprintf(text, sizeof text, var_is_zero("g_ui_map") ? "%s /scripts/helpers/ui_nomap.def"
                                                              : "%s /scripts/helpers/ui_map.def",
                  "start");
    host->cmd_execute(text);
}
