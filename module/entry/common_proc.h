// The start-up process base of the game client: the home folder, the start-up command files,
// the video output with its fallbacks, the rendering device's stored capabilities, the
// application's activation and the queue of console commands the client executes in its frame.
#pragma once

#include "module/entry/video_settings.h"
#include "tolv/bmem_manager.h"
#include "tolv/gfx_types.h"
#include "tolv/vdatalist.h"
#include "tolv/vprocess.h"

class def_pool_t;
class def_obj_t;

// A console command waiting in the queue: its words, cut to the record's room.
struct queued_command_t {
    static constexpr i32 max_args = 6;      // words kept; later words are dropped
    static constexpr u32 token_size = 64;   // characters of a word, terminator included

    i32 argc;                               // words kept [0, max_args]
    char argv[max_args][token_size];        // argv[0] is the command's name
};
static_assert(sizeof(queued_command_t) == 388, "the queue's records are 388 bytes");

class common_proc : public vprocess_t {
public:
    gfx_driver_t* driver = nullptr;          // rendering driver in use; borrowed from the host; null when closed
    gfx_device_t* device = nullptr;          // rendering device in use; borrowed from the host; null when closed
    gfx_fbuffer_t* fbuffer = nullptr;        // frame buffer of the game window; owned (host handle); null when closed
    video_settings settings{};               // the current video settings
    i32 render_path = 0;                     // rendering path in use; the game client sets it
    bool active = true;                      // whether the application is active
    oswindow_t* parking_window = nullptr;    // owned (host handle); exists while a fullscreen game is inactive
    bool config_unread = false;              // "/config.cfg" is there but was not run (no memory, a failed
                                             //   read): storing the settings over it would lose them
    bool video_mode_tried = false;           // the last video_start found its driver and device and tried
                                             //   the mode: only then can its failure lie with the mode
    bmem_manager_t command_pool;             // backs the command queue; declared first so it outlives it
    vdatalist_t command_queue;               // queued_command_t records, oldest first

    explicit common_proc(i32 priority);
    ~common_proc() override;

    // Mounts "<documents>/<folder_name>/" (or "<project>/usr/") as the writable root "/" and
    // makes it the fallback device; nothing with "-homeless" or without either folder.
    virtual void set_home_dir(const char* folder_name);
    // Copy the settings and open the video; false when it cannot be opened (already reported).
    [[nodiscard]] virtual bool video_open(const video_settings& wanted);
    virtual void video_close();
    [[nodiscard]] virtual bool video_resume(const video_settings& wanted);
    virtual void video_suspend();
    // The application became active or inactive: parks a fullscreen game in a hidden window
    // while inactive and brings its video back when active again.
    virtual void on_activate(bool now_active);
    // Sets the device's capabilities from its object in a "/hw_caps.def" pool; false when the
    // pool has no object for the device.
    virtual bool apply_hw_caps(const def_pool_t* pool);
    // Writes the device's stored capabilities into "/hw_caps.def", keeping other devices'
    // objects; false when there is no device or the file cannot be written (reported).
    virtual bool store_hw_caps();

    // The start-up command files: "init.cfg" (of the "-project" folder, when given) and
    // "/autoexec.cfg"; each is executed as one command block. False when it was not executed.
    bool read_init_cfg();
    bool exec_autoexec();
    // The settings the last run stored in "/config.cfg" (the home folder's), run as one command
    // block before "/autoexec.cfg"; a first run has none, which is no error. False when it was
    // not executed; config_unread tells when a file was there all the same.
    bool exec_config();
    // Appends the command the console is running (cmd_argc, cmd_argv) to the queue; false, reported,
    // when the queue has no memory for it.
    bool queue_command();

    // Video start-up from the current settings and its steps.
    [[nodiscard]] bool video_start();
    i32 find_mode() const;             // index of the last mode of the settings' size and bits, or -1
    i32 choose_mode();                 // find_mode with the fallbacks; -1 when the device has no mode
    [[nodiscard]] bool set_mode(i32 index);
    void video_shutdown();

private:
    // Runs a command file of the file system as one block; a missing file is reported only when
    // missing_is_error. False when it was not executed.
    bool exec_cfg(const char* path, bool missing_is_error);
    void drop_device();                // shuts the device down and forgets driver and device
    def_obj_t* find_device_object(const def_pool_t* pool) const;   // the device's object, or null
};
