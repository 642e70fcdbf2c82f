#include "module/entry/common_proc.h"

#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

constexpr u32 documents_size = 1024;        // characters of the documents folder, terminator included
constexpr u32 home_size = 1280;             // the documents folder, the game's folder name and slashes
constexpr u32 init_path_size = 4096;        // a project folder path and "/init.cfg"
constexpr i32 home_priority = 9999;         // the home folder is searched before every data folder
constexpr i32 home_flags = 2;
constexpr i32 file_mode = 0666;             // octal, as the game passes it
constexpr u32 hw_caps_flags = 16;
constexpr const char* hw_caps_path = "/hw_caps.def";
constexpr u32 hw_cap_text_size = 64;        // a capability's text: 63 characters and a terminator
constexpr i32 window_kind_main = oswindow_kind_main;
constexpr i32 window_kind_parking = oswindow_kind_parking;

// Pixel-format requests in the order they are tried: colour bits (0: what the settings ask,
// 32 or 16), depth bits.
struct pixelformat_try_t {
    i32 color_bits;
    i32 depth_bits;
};
constexpr pixelformat_try_t pixelformat_tries[] = {{0, 24}, {16, 24}, {16, 16}};

// The user's documents folder: $XDG_DOCUMENTS_DIR, else $HOME/Documents; created when missing.
// False, with a warning of the process that says why, when neither is known, the path does not
// fit or the folder cannot be made.
bool documents_folder(vprocess_t* process, char* out, u32 size)
{
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    const char* home = std::getenv("HOME");
    i32 n = -1;
    if (xdg && *xdg) n = std::snprintf(out, size, "%s", xdg);
    else if (home && *home) n = std::snprintf(out, size, "%s/Documents", home);
    else {
        process->warning("no documents folder (neither XDG_DOCUMENTS_DIR nor HOME is set)");
        return false;
    }
    if (n <= 0 || static_cast<u32>(n) >= size) {
        process->warning("no documents folder (its path is longer than %u characters)", size - 1);
        return false;
    }
    v_dos2unix_path(out);
    while (n > 1 && out[n - 1] == '/') out[--n] = '\0';   // "docs/" would give "docs//name/"
    if (v_mkdir(out)) return true;
    process->warning("cannot use the documents folder %s (%s)", out, host->v_strerror(errno));
    return false;
}

// The pool of a "/hw_caps.def" item: the .def loader's items hold a pool; a plain file item
// (made when no loader claimed the path) holds the file's bytes, which are never read as a pool.
def_pool_t* caps_pool(const res_lock_t& lock)
{
    if (!lock.data || (lock.item->flags & ci_from_file) || lock.item->data_from_cache) return nullptr;
    return lock.get<def_pool_t>();
}

}  // namespace

common_proc::common_proc(i32 priority) : vprocess_t(priority)
{
    set_name("[common_proc]");
    if (!command_queue.init_mm(sizeof(queued_command_t), 1, &command_pool))
        error("[common_proc] cannot set up the command queue");
}

common_proc::~common_proc()
{
    command_queue.remove_all();
}

// ---- Home folder and start-up files ---------------------------------------------------------

void common_proc::set_home_dir(const char* folder_name)
{
    if (host->_cdl_param("-homeless", 1) > 0) return;

    char documents[documents_size];
    char home[home_size];
    i32 n = -1;
    if (documents_folder(this, documents, sizeof documents)) {
        n = std::snprintf(home, sizeof home, "%s/%s/", documents, folder_name ? folder_name : "");
    } else if (host->_cdl_param("-project", 1) > 0 && host->cdl_argc() >= 2) {
        // "-project" without a folder would make "/usr/" the home folder: it counts as absent.
        n = std::snprintf(home, sizeof home, "%s/usr/", host->cdl_argv(1));
    } else {
        error("no home directory: settings, profiles and scores cannot be saved");
        return;
    }
    if (n < 0 || static_cast<u32>(n) >= sizeof home) {
        error("[common_proc] home directory path too long (%d characters)", n);
        return;
    }

    message("home directory @ \"%s\"", home);
    if (!v_mkdir(home)) {
        // The reason first, then the line every failed home mount gives.
        error("cannot make the home directory %s (%s)", home, host->v_strerror(errno));
        error("home dir mount failed!!!");
        return;
    }
    const i32 mounted = host->_vfs_mount_device("/", home, home_priority, home_flags);
    if (mounted < 0) {
        error("home dir mount failed!!!");
        return;
    }
    if (host->vfs_set_fallback_device(mounted) < 0) error("fallback device mount failed: %s", last_error_text());
}

bool common_proc::read_init_cfg()
{
    char path[init_path_size];
    const bool project = host->_cdl_param("-project", 1) > 0 && host->cdl_argc() >= 2;
    if (project) {
        const i32 n = std::snprintf(path, sizeof path, "%s/init.cfg", host->cdl_argv(1));
        if (n < 0 || static_cast<u32>(n) >= sizeof path) {
            error("failed to read init.cfg: project folder path too long (%d characters)", n);
            return false;
        }
    }
    u32 length = 0;
    char* text = v_readfile(project ? path : "init.cfg", &length);
    if (!text) {
        if (project) error("failed to read %s", path);
        else error("failed to read init.cfg");
        return false;
    }
    if (length > INT32_MAX) {
        error("failed to read %s: too large", project ? path : "init.cfg");
        v_freefile(text);
        return false;
    }
    host->_cmd_execute_block(text, static_cast<i32>(length));
    v_freefile(text);
    return true;
}

bool common_proc::exec_autoexec()
{
    return exec_cfg("/autoexec.cfg", true);
}

bool common_proc::exec_config()
{
    vfs_stat_t info{};
    const bool there = host->vfs_stat("/config.cfg", &info) == 0 && !(info.mode & vfs_mode_dir);
    const bool run = exec_cfg("/config.cfg", false);
    config_unread = there && !run;
    return run;
}

bool common_proc::exec_cfg(const char* path, bool missing_is_error)
{
    const i32 file = host->_vfs_open(path, vfs_rdonly, file_mode);
    if (file < 0) {
        if (missing_is_error) error("failed to open %s (%s)", path, last_error_text());
        return false;
    }
    const i64 size = host->vfs_fstat(file);
    if (size < 0) {
        error("failed to stat %s (%s)", path, last_error_text());
        host->vfs_close(file);
        return false;
    }
    if (size == 0) {   // nothing to run; an allocation of 0 bytes may fail without meaning it
        host->vfs_close(file);
        return true;
    }
    char* buffer = size <= INT32_MAX ? static_cast<char*>(host->mem_sys_alloc(static_cast<size_t>(size))) : nullptr;
    if (!buffer) {
        error("failed to alloc buffer for %s", path);
        host->vfs_close(file);
        return false;
    }
    // A short read would run a cut command block: nothing runs instead.
    const i32 got = host->vfs_read(file, buffer, static_cast<i32>(size));
    const bool whole = got == static_cast<i32>(size);
    if (whole) host->_cmd_execute_block(buffer, got);
    else error("failed to read %s (%s)", path, last_error_text());
    host->mem_sys_free(buffer);
    host->vfs_close(file);
    return whole;
}

bool common_proc::queue_command()
{
    auto* record = static_cast<queued_command_t*>(command_queue.append());
    if (!record) {
        // A command lost without a word would leave the game waiting for it (a start's "menu").
        error("cannot queue the command %s (out of memory)", host->cmd_argc() > 0 ? host->cmd_argv(0) : "");
        return false;
    }
    i32 argc = host->cmd_argc();
    argc = argc < 0 ? 0 : (argc > queued_command_t::max_args ? queued_command_t::max_args : argc);
    record->argc = argc;
    for (i32 i = 0; i < argc; ++i) strncpy_term(record->argv[i], host->cmd_argv(i), queued_command_t::token_size);
    return true;
}

// ---- Video ----------------------------------------------------------------------------------

bool common_proc::video_open(const video_settings& wanted)
{
    settings = wanted;
    return video_start();
}

void common_proc::video_close()
{
    video_shutdown();
}

bool common_proc::video_resume(const video_settings& wanted)
{
    settings = wanted;
    return video_start();
}

void common_proc::video_suspend()
{
    video_shutdown();
}

void common_proc::drop_device()
{
    host->gfx_device_shutdown(device);
    device = nullptr;
    driver = nullptr;
}

bool common_proc::video_start()
{
    video_shutdown();   // an open video is closed first, so that nothing of it is left behind
    driver = nullptr;
    video_mode_tried = false;
    const i32 drivers = host->gfx_driver_count();
    for (i32 i = 0; i < drivers && !driver; ++i) {
        gfx_driver_t* candidate = host->gfx_driver_get(i);
        const char* name = candidate ? host->gfx_driver_name(candidate) : nullptr;
        if (name && strcasecmp(name, settings.driver) == 0) driver = candidate;
    }
    if (!driver) {
        host->error("[vid] There is no rendering driver '%s'", settings.driver);
        return false;
    }

    device = nullptr;
    const i32 devices = host->gfx_device_count(driver);
    for (i32 i = 0; i < devices && !device; ++i) {
        gfx_device_t* candidate = host->gfx_device_get(driver, i);
        if (candidate && strcasecmp(candidate->name, settings.device) == 0) device = candidate;
    }
    if (!device && devices > 0) device = host->gfx_device_get(driver, 0);
    if (!device) {
        host->error("[vid] There is no rendering device '%s'", settings.device);
        driver = nullptr;
        return false;
    }

    // A device that does not start cannot take a mode either.
    if (!host->gfx_device_init(device)) {
        host->error("[vid] Can not initialise rendering device '%s'", device->name);
        drop_device();
        return false;
    }

    {
        res_lock_t caps(hw_caps_path, hw_caps_flags);
        if (const def_pool_t* pool = caps_pool(caps)) apply_hw_caps(pool);
    }

    video_mode_tried = true;
    i32 index = -1;
    if (settings.fullscreen) {
        index = choose_mode();
        if (index < 0) {
            drop_device();
            return false;
        }
    }
    if (!set_mode(index)) {
        drop_device();
        return false;
    }

    gfx_pixelformat_t chosen{};
    bool have_format = false;
    for (const pixelformat_try_t& t : pixelformat_tries) {
        gfx_pixelformat_t request{};
        request.color_bits = t.color_bits ? t.color_bits : (settings.bits < 32 ? 16 : 32);
        request.depth_bits = t.depth_bits;
        request.flags = gfx_pf_game_flags;
        have_format = host->gfx_pixelformat_choose(device, &request, &chosen);
        if (have_format) break;
    }
    if (!have_format) {
        host->error("[vid] Unable to select pixelformat!");
        host->gfx_mode_shutdown(device);   // the mode stays set on the display otherwise
        drop_device();
        return false;
    }

    // Without a window or frame buffer every frame would draw into nothing: both are required.
    oswindow_t* window =
        host->oswindow_create(window_kind_main, nullptr, &chosen, settings.width, settings.height, settings.fullscreen);
    fbuffer = window ? host->gfx_fbuffer_create(device, window, &chosen) : nullptr;
    if (!fbuffer) {
        host->error(window ? "[vid] Can not create the frame buffer." : "[vid] Can not create the game window.");
        if (window) host->oswindow_destroy(window);
        host->gfx_mode_shutdown(device);
        drop_device();
        return false;
    }
    host->gfx_reset_state(fbuffer);
    host->oswindow_show(window);
    return true;
}

i32 common_proc::find_mode() const
{
    i32 found = -1;
    const i32 count = host->gfx_mode_count(device);
    for (i32 i = 0; i < count; ++i) {
        gfx_mode_t mode{};
        if (!host->gfx_mode_get(device, i, &mode)) continue;
        if (mode.width == settings.width && mode.height == settings.height && mode.bits == settings.bits) found = i;
    }
    return found;
}

i32 common_proc::choose_mode()
{
    i32 index = find_mode();
    if (index >= 0) return index;
    host->warning("[vid] Can not set the video mode to %dx%d %d bpp, trying to fall back to 640x480 16bpp",
                  settings.width, settings.height, settings.bits);
    settings.width = 640;
    settings.height = 480;
    settings.bits = 16;
    settings.refresh = 0;
    index = find_mode();
    if (index >= 0) return index;
    if (host->gfx_mode_count(device) <= 0) {
        host->error("[vid] Can not set any video mode.");
        return -1;
    }
    host->warning("[vid] Can not find suitable video mode, falling back to default one");
    return 0;
}

bool common_proc::set_mode(i32 index)
{
    if (host->gfx_mode_init(device, index, settings.refresh, settings.fullscreen)) return true;
    host->error("[vid] Trying default refresh rate.");
    settings.refresh = 0;
    if (host->gfx_mode_init(device, index, settings.refresh, settings.fullscreen)) return true;
    if (!settings.fullscreen) {
        host->error("[vid] Trying fullscreen video mode.");
        settings.fullscreen = true;
        if (host->gfx_mode_init(device, index, settings.refresh, settings.fullscreen)) return true;
    }
    host->error("[vid] Could not set requested video mode.");
    return false;
}

void common_proc::video_shutdown()
{
    if (!device) return;
    host->mm_hw_free_all(0, -1);
    if (fbuffer) {
        host->gfx_fbuffer_destroy(fbuffer);
        fbuffer = nullptr;
    }
    host->oswindow_destroy(nullptr);
    host->gfx_mode_shutdown(device);
    drop_device();
}

// ---- Activation -----------------------------------------------------------------------------

void common_proc::on_activate(bool now_active)
{
    if (!now_active) {
        // A second deactivation must not lose the parking window it made the first time.
        if (settings.fullscreen && !parking_window) {
            host->oswindow_hold_reactions(true);
            parking_window = host->oswindow_create(window_kind_parking, nullptr, nullptr, 1, 1, false);
            host->oswindow_hide(nullptr);
            video_suspend();
            host->oswindow_hold_reactions(false);
        }
    } else {
        if (parking_window) {
            if (!video_resume(settings)) error("[common_proc] cannot resume the video");
            host->oswindow_destroy(parking_window);
            parking_window = nullptr;
        }
        host->inp_set_active(1);
    }
    active = now_active;
    host->gfx_set_active(parking_window == nullptr);
    host->sys_pause(active ? 0 : 1);
}

// ---- Hardware capabilities ------------------------------------------------------------------

// Walks the pool's own objects: device names may hold '.', which a dotted path look-up would
// take for a separator.
def_obj_t* common_proc::find_device_object(const def_pool_t* pool) const
{
    if (!pool || !device) return nullptr;
    for (i32 i = 0; i < pool->count(); ++i) {
        def_obj_t* object = pool->get(i);
        if (object && strcasecmp(object->get_name(), device->name) == 0) return object;
    }
    return nullptr;
}

bool common_proc::apply_hw_caps(const def_pool_t* pool)
{
    const def_obj_t* object = find_device_object(pool);
    if (!object) return false;
    for (gfx_device_setting_t* cap = host->gfx_device_get_hw_state(device); cap; cap = cap->next) {
        const char* value = cap->name ? object->get_value(cap->name) : nullptr;
        if (value && cap->set_text && !cap->set_text(cap, value))
            warning("%s: %s of %s refused the value \"%s\"", hw_caps_path, cap->name, device->name, value);
    }
    return true;
}

bool common_proc::store_hw_caps()
{
    if (!device) return false;
    def_pool_t working;
    res_lock_t caps(hw_caps_path, hw_caps_flags);
    // The cached pool is rewritten in place, so a later look-up sees the new values too.
    def_pool_t* pool = caps_pool(caps);
    if (!pool) pool = &working;

    def_obj_t* object = find_device_object(pool);
    if (!object) {
        object = def_pool_t::new_object(device->name);
        if (!pool->add_object(object)) {
            delete object;
            return false;
        }
    }
    object->clear();
    char text[hw_cap_text_size];
    for (gfx_device_setting_t* cap = host->gfx_device_get_hw_state(device); cap; cap = cap->next) {
        if (cap->not_stored || !cap->name || !cap->get_text) continue;
        text[0] = '\0';
        cap->get_text(cap, text, sizeof text, 0);
        text[sizeof text - 1] = '\0';
        object->set_value(cap->name, text);
    }

    const i32 file = host->_vfs_open(hw_caps_path, vfs_wronly | vfs_creat | vfs_trunc, file_mode);
    if (file < 0) {
        error("cannot open %s [%s]", hw_caps_path, last_error_text());
        return false;
    }
    const bool written = pool->write_to(file, 0, -1);
    host->vfs_close(file);
    return written;
}
