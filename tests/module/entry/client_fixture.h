// The game client and its module linked into a test and bound to the running host, with the
// client's registrations recorded: the fixture of the client's and the world's tests.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "module/entry/game_client.h"
#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "module/module.h"
#include "platform/host/input.h"
#include "testkit/testkit.h"
#include "tolv/engine.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

// What the client handed the host, in order.
inline std::vector<std::string> vars_registered;
inline std::vector<std::string> commands_registered;
inline std::vector<std::string> commands_unregistered;
inline std::vector<i32> impulses_registered;
inline i32 bindings_restored = 0;

inline bool record_var(cvar_t* record, i32 reserved)
{
    vars_registered.push_back(record ? record->name : "");
    return tw__cvar_register_variable(record, reserved);
}
inline bool record_command(cmd_t* command)
{
    commands_registered.push_back(command ? command->name : "");
    return tw_cmd_register_command(command);
}
inline bool record_unregister(cmd_t* command)
{
    commands_unregistered.push_back(command ? command->name : "");
    return tw_cmd_unregister_command(command);
}
inline bool record_restore(const def_pool_t* defaults, const def_pool_t* bindings, i32 flags)
{
    ++bindings_restored;
    return tw__inp_restore_bindings(defaults, bindings, flags);
}
inline bool record_impulses(const inp_impulse_def_t* table)
{
    for (const inp_impulse_def_t* row = table; row && row->name; ++row) impulses_registered.push_back(row->number);
    return tw_inp_init_input(table);
}

// The module linked into the test, bound to the running host with the registrations recorded.
class game_client_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        vars_registered.clear();
        commands_registered.clear();
        commands_unregistered.clear();
        impulses_registered.clear();
        bindings_restored = 0;
        world_physics_pending = 0.0;
    }

    void TearDown() override
    {
        host_fixture_t::TearDown();
        game_stage = {stage_none, 0};
    }

    // Binds, starts and runs stage 0 with the given command line.
    void boot(const std::vector<const char*>& command_line = {})
    {
        std::vector<const char*> argv = {"tarnwold"};
        argv.insert(argv.end(), command_line.begin(), command_line.end());
        host_set_command_line(static_cast<int>(argv.size()), argv.data());
        ops = game_get_dl_ops();
        ASSERT_TRUE(ops->bind(host_module()));
        table = *host;
        table._cvar_register_variable = &record_var;
        table.cmd_register_command = &record_command;
        table.cmd_unregister_command = &record_unregister;
        table.inp_init_input = &record_impulses;
        table._inp_restore_bindings = &record_restore;
        if (adjust_table) adjust_table(&table);
        module_set_host(&table);
        ASSERT_TRUE(ops->start());
        ASSERT_TRUE(ops->stage(0, 0, 0, 0));
        ASSERT_NE(game_client_ptr, nullptr);
    }

    // A second program start on the same home folder: a clean host, the same data.
    void reboot(const std::vector<const char*>& command_line = {})
    {
        host_reset_all();
        host_time_use_fixed(1.0f / 60.0f);
        ASSERT_TRUE(tolv_engine_bind(host_module()));
        tw_vfs_set_fallback_device(tw__vfs_mount_device("/", data_dir.c_str(), 0, 0));
        game_stage = {stage_none, 0};
        boot(command_line);
    }

    // Copies the data folder the build ships into the test's, so that the editor may save beside
    // it: empty, or the reason the copy failed.
    std::string copy_built_data()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(TW_BIN_DIR) / "data", ec))
            fs::copy(e.path(), fs::path(data_dir) / e.path().filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        return ec ? ec.message() : std::string();
    }

    // Runs frames with the host's next allocation set to fail: true when the failure is still
    // armed after them for the probe's own allocation, that is when no frame allocated.
    bool frames_allocate_nothing(i32 frames)
    {
        host_memory_fail_nth(1);
        run_frames(frames);
        void* probe = tw_mem_sys_alloc(16);
        const bool none = probe == nullptr;
        tw_mem_sys_free(probe);
        host_memory_fail_nth(0);
        return none;
    }

    game_world_proc* world() const { return game_client_ptr ? game_client_ptr->world : nullptr; }

    // Runs the console text that starts a level ("map ...", "start ...") and then frames until
    // play begins, at most 60: the world once it has, else null.
    game_world_proc* enter_level(const char* command)
    {
        exec(command);
        run_frames(1);
        for (int i = 0; i < 60 && world() && world()->bridge && !world()->bridge->scene_ready; ++i) run_frames(1);
        game_world_proc* w = world();
        return w && w->bridge && w->bridge->scene_ready ? w : nullptr;
    }

    // Boots on the data the build ships (its data folder mounted at "/") without bullet time,
    // clears the messages and enters the level the command starts (by default the demo valley,
    // "map demo_hunt"); the world, or null.
    game_world_proc* enter_shipped_demo(const char* command = "map demo_hunt")
    {
        if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) return nullptr;
        boot();
        run_frames(2);
        exec("set g_bullet_time 0");
        host_messages_reset();
        return enter_level(command);
    }

    // Boots and runs the two frames that bring up the front-end world ("menu", then its
    // "start"); the world, or null.
    game_world_proc* running()
    {
        boot();
        run_frames(2);
        return world();
    }

    // Boots as scripts/run.sh starts the program (the built data folder is the project) and runs
    // the frames that bring up the front end's main menu: "menu", its "start", the starter's five
    // loading frames, then the scene's fade in from black (0.3 s), over which the flash takes the
    // clicks.
    void boot_shipped_front_end()
    {
        ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
        boot({"-project", TW_BIN_DIR "/data"});
        run_frames(2 + 5 + 30);
    }

    // Whether the window of the group and name is shown.
    static bool window_shown(const char* group, const char* name)
    {
        const ui_window_t* window = ui_window_of(ui_wget(group, name));
        return window && window->visible;
    }

    // A press and release of the left mouse button on the middle of a window's view, each in a
    // frame of its own, as the player clicks it.
    void click_view(const char* group, const char* name, u32 view_id)
    {
        constexpr i32 mouse_left = 262;   // the host's trigger code of the left button
        const ui_window_t* window = ui_window_of(ui_wget(group, name));
        const ui_view_t* view = window ? window->find_view(view_id) : nullptr;
        ASSERT_NE(view, nullptr) << name << " " << view_id;
        const ui_rect_t r = view->rect;   // reference coordinates, y upward, as the pointer's
        ASSERT_TRUE(host_input_move_pointer((r.left + r.right) / 2, (r.top + r.bottom) / 2));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 1.0f));
        run_frames(1);
        ASSERT_TRUE(host_input_press(mouse_left, 0.0f));
        run_frames(1);
    }

    // Spawns the entity script into the running world and initialises it; the entity item (the
    // world's), or null.
    c_item_t* spawn_initialised(const char* script)
    {
        game_world_proc* w = world();
        c_item_t* item = w ? w->spawn(script) : nullptr;
        return item && w->init_eblock(item) ? item : nullptr;
    }

    dl_ops_t* ops = nullptr;
    host_api_t table{};
    std::function<void(host_api_t*)> adjust_table;   // changes the module's host table before a boot's start
};

