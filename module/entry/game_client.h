// The game's main process. Stage 0 creates it; at start it mounts the home folder, runs the
// start-up files, opens the window, the devices and the video, registers the console variables,
// commands and input impulses, loads the module's data and acts on the command line. Every
// frame it renders and runs at most one queued game-flow command, which creates, replaces and
// ends the game world. At shutdown it stores the configuration and releases the devices.
#pragma once

#include "module/entry/common_proc.h"
#include "module/module.h"

class game_world_proc;
class game_bridge_t;

constexpr i32 client_cvar_count = 25;
constexpr i32 client_command_count = 15;
constexpr i32 client_impulse_count = 40;

class game_client : public common_proc, public client_services_t {
public:
    static constexpr i32 client_priority = -100;

    gfx_drawable_t* reflection = nullptr;   // owned (host handle): the reflection cube, or null
    bool video_change_pending = false;
    video_settings pending_settings{};      // the mode to switch to at the end of the frame
    video_settings saved_settings{};        // the mode before the last switch
    game_world_proc* world = nullptr;       // locked while set; null when no world runs
    bool frame_open = false;                // the handler's frame is being drawn: no frame nests in it

    game_client();
    ~game_client() override;

    // The start-up sequence, run once by stage 0 right after process_add.
    void start();
    // The frame: render, one queued command, the video state.
    void handler() override;
    // State 1 shuts the client down, then the base runs.
    void system(i32 new_state) override;

    void set_home_dir(const char* folder_name) override;   // make_dirs
    [[nodiscard]] bool video_open(const video_settings& wanted) override;
    void video_close() override;
    [[nodiscard]] bool video_resume(const video_settings& wanted) override;
    void video_suspend() override;

    void freeze_world(bool freeze) override;
    bool world_frozen() const override;
    void* render_context() const override { return fbuffer; }
    i32 current_render_path() const override { return render_path; }
    void draw_ui_frame() override;
    bool setup_messagebox(c_item_t* window, const char* caption, const char* text, i32 buttons, u8 freeze) override;
    bool setup_inputbox(c_item_t* window, const char* caption, const char* text, u8 freeze, u32 filter) override;
    bool hide_crosshair(c_item_t* hud_window) override;
    game_bridge_t* world_bridge() const;
    void request_video_mode(const char* driver, const char* device, const char* mode, bool fullscreen);
    void revert_video_mode();
    void set_video_mode(const char* driver, const char* device, const char* mode, bool fullscreen) override
    {
        request_video_mode(driver, device, mode, fullscreen);
    }
    void restore_video_mode() override { revert_video_mode(); }
    bool store_hw_caps() override { return common_proc::store_hw_caps(); }
    // The UI's quads into the context, inside a frame that is open.
    void draw_ui(gfx_fbuffer_t* context);
    // The rendering path the variables ask for, as the device allows it.
    i32 wanted_path() const;

    // Executes one command record (the frame runs the oldest one).
    void execute(const queued_command_t& command);

private:
    void client_shutdown();
    // The start's video: the mode of the "r_" variables, else r_mode's default.
    void open_start_video();
    void create_reflection();
    void end_world();
    bool create_world(const char* command, const char* argument);   // named in the log
    void run_game_support();
    void video_state();
    void command_map(const queued_command_t& command);
    void command_exit();
    void command_restart();
    void command_menu(const queued_command_t& command);
};
