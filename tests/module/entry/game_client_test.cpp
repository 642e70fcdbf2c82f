// The game client driven by the host frame by frame: its start-up registrations and their order,
// the game-flow commands that create, replace and end worlds, "quit", freezing, activation, the
// command line and the profiles met at start-up.
#include "tests/module/entry/client_fixture.h"

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "module/base/entity_debug.h"
#include "module/base/host_table.h"
#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "module/game_world_proc.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/engine.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "world/physics/phys_scratch.h"

namespace {

TEST_F(game_client_test_t, stage_0_registers_variables_commands_and_impulses_in_order)
{
    boot();
    const std::vector<std::string> vars = {
        "r_driver", "r_device", "r_mode", "r_fullscreen", "r_path", "r_gamma", "g_minicon", "g_console", "g_fps",
        "g_gore", "g_crosshair", "g_colbox", "g_ai_debug", "g_flyspeed", "g_ui_map", "g_particles", "g_bullet_time",
        "g_mini_bullet_time", "g_shadows", "g_zclip", "g_tree_lodswitch", "g_grass_density", "g_scenic_music",
        "g_last_profile", "g_quality"};
    // The world's start-up variables come before these (module start), the module's data
    // registers its own after them.
    const auto first = std::find(vars_registered.begin(), vars_registered.end(), "r_driver");
    ASSERT_GE(vars_registered.end() - first, static_cast<std::ptrdiff_t>(vars.size()));
    EXPECT_EQ(std::vector<std::string>(first, first + 25), vars);
    const std::vector<std::string> commands = {"quit", "map", "exit", "menu", "edit", "start", "restart",
                                               "cheat_animals", "gimme_tierz", "g_set_time", "g_set_fov", "g_sun",
                                               "console", "screenshot", "g_digest"};
    EXPECT_EQ(commands_registered, commands);
    const std::vector<i32> impulses = {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113,
                                       120, 121, 122, 124, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139,
                                       140, 141, 142, 143, 150, 151, 154, 155, 156, 158, 160, 161};
    EXPECT_EQ(impulses_registered, impulses);

    // Defaults as a player meets them.
    struct default_t { const char* name; const char* value; };
    for (const default_t& d : {default_t{"r_mode", "1024x768x32x0"}, default_t{"r_gamma", "1.2"},
                               default_t{"g_flyspeed", "700.0"}, default_t{"g_last_profile", "unnamed"},
                               default_t{"g_quality", "-1"}}) {
        SCOPED_TRACE(d.name);
        EXPECT_STREQ(cvar_t::get_value(tw_cvar_get(d.name)), d.value);
    }
    // The video opened on the headless device with the path the variables ask for.
    EXPECT_NE(game_client_ptr->fbuffer, nullptr);
    EXPECT_EQ(game_client_ptr->render_path, 3);
    EXPECT_EQ(log_count(msg_message, "tarnwold: game code revision 5639"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "tarnwold: home directory @ \"" + documents_dir + "/Tarnwold 3/\""), 1);
    EXPECT_TRUE(std::filesystem::exists(documents_dir + "/Tarnwold 3/saves"));
    // The module's data gave the physics its debug names.
    EXPECT_EQ(phys_debug_name, &entity_debug_name);
    EXPECT_EQ(phys_debug_pick, &entity_name_is);
}

TEST_F(game_client_test_t, screenshot_writes_the_recorded_frame_as_the_next_png)
{
    boot();
    run_frames(2);
    exec("screenshot");
    run_frames(1);
    const std::string path = documents_dir + "/Tarnwold 3/screenshots/tarnwold_00000.png";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file.good()) << path;
    unsigned char head[24] = {};
    file.read(reinterpret_cast<char*>(head), sizeof head);
    EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
    // IHDR: width and height, big-endian, of the 1024 x 768 window the defaults ask for.
    EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], 1024);
    EXPECT_EQ((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23], 768);
    EXPECT_EQ(log_count(msg_message, "screen shot: /screenshots/tarnwold_00000.png"), 1);
}

TEST_F(game_client_test_t, menu_starts_the_front_end_world_a_frame_later_and_start_replaces_it)
{
    boot();
    EXPECT_EQ(world(), nullptr);
    run_frames(1);   // "menu" runs and queues "start"
    EXPECT_EQ(world(), nullptr);
    def_obj_t* context = game_get_context();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->get_int("game_type", 0), 9);
    run_frames(1);   // "start" creates the world
    game_world_proc* first = world();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(context->get_dvalue("start_params", "?"), "/scripts/helpers/ui_map.def");
    ASSERT_NE(first->bridge, nullptr);
    EXPECT_EQ(first->bridge->near_clip, 10.0f);
    EXPECT_EQ(first->bridge->far_clip, 10000.0f);
    EXPECT_EQ(first->bridge->fov, 90.0f);
    EXPECT_EQ(first->bridge->time_speed, 1.0f);
    EXPECT_EQ((process_names()), (std::vector<std::string>{"game_world", "tarnwold", "game_dlguard"}));

    exec("start /missions/a.def");
    run_frames(1);
    ASSERT_NE(world(), nullptr);
    EXPECT_NE(world(), first);
    EXPECT_STREQ(context->get_dvalue("start_params", "?"), "/missions/a.def");
    EXPECT_EQ((process_names()), (std::vector<std::string>{"game_world", "tarnwold", "game_dlguard"}));

    // "menu" keeps the old world for one frame: it only queues "start".
    game_world_proc* before_menu = world();
    exec("menu");
    run_frames(1);
    EXPECT_EQ(world(), before_menu);
    run_frames(1);
    EXPECT_NE(world(), before_menu);
}

TEST_F(game_client_test_t, two_commands_of_one_frame_run_in_two_frames_in_order)
{
    boot();
    run_frames(2);
    exec("set g_ui_map 0");
    exec("menu extra");
    exec("map area_one");
    def_obj_t* context = game_get_context();
    run_frames(1);
    EXPECT_STREQ(context->get_dvalue("ui_params", "?"), "extra");
    run_frames(1);   // "map" runs before the "start" that "menu" queued
    const def_obj_t* general = game_get_dpool()->find("general", -1);
    ASSERT_NE(general, nullptr);
    EXPECT_STREQ(general->get_dvalue("area", ""), "area_one");
    EXPECT_EQ(context->get_int("game_type", 0), 1);
    run_frames(1);
    EXPECT_STREQ(context->get_dvalue("start_params", "?"), "/scripts/helpers/ui_nomap.def");
}

TEST_F(game_client_test_t, quit_unregisters_seven_commands_in_order_and_ends_every_process)
{
    boot();
    run_frames(3);
    ASSERT_NE(world(), nullptr);
    exec("quit");
    run_frames(1);
    const std::vector<std::string> order = {"quit", "map", "menu", "exit", "edit", "start", "g_set_time"};
    EXPECT_EQ(commands_unregistered, order);
    EXPECT_EQ(host_process_count(), 0);
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);
    EXPECT_EQ(ui_window_count(), 0);
    EXPECT_EQ(host_gfx_live_fbuffers(), 0);
    EXPECT_EQ(host_gfx_live_drawables(), 0);
    EXPECT_FALSE(host_sound_devices_open());
    EXPECT_EQ(host_sound_count(), 0);
}

TEST_F(game_client_test_t, exit_returns_to_the_editor_with_the_whole_mission_name)
{
    boot();
    run_frames(2);
    def_obj_t* context = game_get_context();
    ASSERT_TRUE(context->set_value("game_type", "5"));
    // A name with a blank and a ';' is one file name, never a second console command.
    ASSERT_TRUE(context->set_value("edit_params", "my mission; quit"));
    exec("exit");
    run_frames(1);   // "exit" ends the world and queues "edit"
    EXPECT_EQ(world(), nullptr);
    EXPECT_EQ(context->get_int("game_type", -1), 0);
    EXPECT_EQ(context->get_int("game_type_old", -1), 5);
    run_frames(1);   // "edit" with the file
    EXPECT_NE(world(), nullptr);
    EXPECT_STREQ(context->get_dvalue("edit_params", ""), "my mission; quit");
    run_frames(2);
    EXPECT_EQ(host_process_count(), 3);
}

TEST_F(game_client_test_t, the_command_line_map_takes_the_map_path)
{
    boot({"-map", "my area"});
    run_frames(1);
    ASSERT_NE(world(), nullptr);
    const def_obj_t* general = game_get_dpool()->find("general", -1);
    ASSERT_NE(general, nullptr);
    EXPECT_STREQ(general->get_dvalue("area", ""), "my area");
    EXPECT_EQ(game_get_context()->get_int("game_type", 0), 1);
}

TEST_F(game_client_test_t, without_a_rendering_device_the_client_goes_on_and_draws_nothing)
{
    host_gfx_clear_model();
    boot();
    EXPECT_EQ(log_count(msg_error, "[vid] There is no rendering driver 'gl'"), 1);
    EXPECT_EQ(game_client_ptr->device, nullptr);
    host_gfx_clear_calls();
    run_frames(2);
    EXPECT_NE(world(), nullptr);   // the commands still run
    EXPECT_EQ(host_gfx_find_call("gfx_begin_frame", 0), -1);
}

TEST_F(game_client_test_t, queued_commands_wait_while_the_graphics_are_inactive)
{
    boot();
    tw_gfx_set_active(false);
    run_frames(3);
    EXPECT_EQ(world(), nullptr);
    EXPECT_EQ(game_client_ptr->command_queue.get_count(), 1u);
    tw_gfx_set_active(true);
    run_frames(2);
    EXPECT_NE(world(), nullptr);
}

TEST_F(game_client_test_t, cheat_animals_shows_the_animals_only_in_hunts)
{
    struct row_t { const char* game_type; bool shown; };
    const row_t rows[] = {{"1", true}, {"2", false}, {"3", true}, {"4", true}, {"5", true}, {"8", false}, {"9", false}};
    boot();
    run_frames(2);
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.game_type);
        game_world_proc* w = world();
        ASSERT_NE(w, nullptr);
        w->bridge->flags = 0;
        ASSERT_TRUE(game_get_context()->set_value("game_type", r.game_type));
        exec("cheat_animals");
        run_frames(1);
        EXPECT_EQ((w->bridge->flags & bridge_flag_show_animals) != 0, r.shown);
    }
}

TEST_F(game_client_test_t, edit_starts_a_world_with_the_editor_avatar)
{
    write_file("/scripts/profiles/edit.esc", "entity \"actors.edit_starter\" { }\n");
    boot({"-edit", "/missions/m1.def"});
    run_frames(1);
    game_world_proc* w = world();
    ASSERT_NE(w, nullptr);
    EXPECT_STREQ(game_get_context()->get_dvalue("edit_params", ""), "/missions/m1.def");
    EXPECT_NE(w->bridge->get(slot_avatar), nullptr);
    EXPECT_EQ(w->avatar_block, w->bridge->get(slot_avatar));
}

TEST_F(game_client_test_t, freezing_nests_and_the_last_thaw_wakes_the_world)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    game_freeze_world(true);
    game_freeze_world(true);
    game_freeze_world(false);
    EXPECT_TRUE(w->asleep);
    EXPECT_TRUE(game_world_frozen());
    game_freeze_world(false);
    EXPECT_FALSE(w->asleep);
    EXPECT_FALSE(game_world_frozen());
}

TEST_F(game_client_test_t, a_message_box_that_freezes_puts_the_world_to_sleep_until_answered)
{
    write_file("/ui/msgbox.esc", "entity \"ui.handler.generic.messagebox\" { }\n");
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    game_messagebox("caption", "text", 2, 1, 1);
    EXPECT_TRUE(w->asleep);
    run_frames(3);
    EXPECT_EQ(w->physics_steps, 0);
    game_messagebox_hidden(box_single);
    EXPECT_FALSE(w->asleep);
    EXPECT_EQ(game_messagebox_result(), box_single);
}

TEST_F(game_client_test_t, an_inactive_application_freezes_a_hunt_and_thaws_it_when_active)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    w->bridge->mode = bridge_mode_hunt;
    host_oswindow_set_application_active(false);
    run_frames(1);
    EXPECT_TRUE(w->asleep);
    EXPECT_FALSE(game_client_ptr->active);
    host_oswindow_set_application_active(true);
    run_frames(1);
    EXPECT_FALSE(w->asleep);
    EXPECT_TRUE(game_client_ptr->active);
}

TEST_F(game_client_test_t, a_frame_draws_in_the_documented_order)
{
    boot();
    run_frames(2);
    host_gfx_clear_calls();
    run_frames(1);
    std::vector<std::string> names;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) {
        std::string call = host_gfx_call(i);
        names.push_back(call.substr(0, call.find('(')));
    }
    const std::vector<std::string> want = {"gfx_begin_frame", "gfx_begin_update", "gfx_depth_mask", "gfx_color_mask",
                                           "gfx_clear_color", "gfx_clear", "gfx_cache_push", "gfx_matrix_identity",
                                           "gfx_matrix_identity", "draw_ui", "gfx_cache_pop", "gfx_end_update",
                                           "gfx_end_frame",
                                           "gfx_try_capture", "gfx_swapbuffers", "gfx_cache_sweep",
                                           "gfx_is_path_available"};   // the video state's path check
    EXPECT_EQ(names, want);
}

// The frame where "start" runs shows the loading splash while the world loads: each splash draw is
// a frame of its own, begin_frame, begin_update, the UI, end_update, end_frame, swapbuffers, as the
// handler's frame before it is.
TEST_F(game_client_test_t, every_splash_draw_of_a_start_is_a_whole_frame)
{
    write_file("/ui/sload.esc",
               "entity \"ui.comp.common.text\" { evalues { \"id\" : \"100\" \"area\" : \"0 600 100 0\" } }\n");
    boot();
    run_frames(1);   // "menu" queues "start"
    host_gfx_clear_calls();
    run_frames(1);   // "start" creates the world and loads it under the splash
    ASSERT_NE(world(), nullptr);
    const std::vector<std::string> frame = {"gfx_begin_frame", "gfx_begin_update", "draw_ui", "gfx_end_update",
                                            "gfx_end_frame", "gfx_swapbuffers"};
    std::vector<std::string> names;   // the frame calls, in order
    for (i32 i = 0; i < host_gfx_call_count(); ++i) {
        std::string call = host_gfx_call(i);
        call = call.substr(0, call.find('('));
        if (std::find(frame.begin(), frame.end(), call) != frame.end()) names.push_back(call);
    }
    ASSERT_GE(names.size(), 2 * frame.size()) << "the handler's frame and at least one splash frame";
    ASSERT_EQ(names.size() % frame.size(), 0u) << testing::PrintToString(names);
    for (size_t at = 0; at < names.size(); at += frame.size()) {
        SCOPED_TRACE(at / frame.size());
        EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(at),
                                           names.begin() + static_cast<std::ptrdiff_t>(at + frame.size())),
                  frame);
    }
}

// The profile's set-up restores its bindings over the defaults; the client restores the defaults
// again only when one of four key impulses is still unbound or the command line asks for it.
TEST_F(game_client_test_t, default_controls_come_back_only_when_asked_or_needed)
{
    boot();
    const i32 unbound = bindings_restored;
    EXPECT_GE(unbound, 1);
    EXPECT_NE(tw__inp_search_trigger_impulse(tw__inp_get_impulse_code(100, 0), nullptr), nullptr);
    exec("quit");
    run_frames(2);
    // Every impulse now bound by the defaults: the player's bindings stay.
    bindings_restored = 0;
    game_stage = {stage_none, 0};
    boot();
    EXPECT_EQ(bindings_restored, unbound);
    exec("quit");
    run_frames(2);
    bindings_restored = 0;
    game_stage = {stage_none, 0};
    boot({"-default_controls"});
    EXPECT_EQ(bindings_restored, unbound + 1);
}

// The host allocation to fail, counted from the start's sound distances, which come right before
// the module's data; 0 fails none.
i32 fail_after_sound_distances = 0;
void arm_after_sound_distances(f32 min_distance, f32 max_distance)
{
    tw_snd_def_mm_distances(min_distance, max_distance);
    host_memory_fail_nth(fail_after_sound_distances);
}

// The triggers bound to an impulse, by name, in bind order.
std::vector<std::string> keys_of(const char* impulse)
{
    std::vector<std::string> keys;
    const inp_impulse_t* record = tw__inp_get_impulse_name(impulse);
    for (const inp_trigger_t* t = tw__inp_search_trigger_impulse(record, nullptr); t;
         t = tw__inp_search_trigger_impulse(record, t))
        keys.emplace_back(t->name);
    return keys;
}

// A start whose built-in controls cannot be read (their allocation fails) keeps the hunter's own
// bindings: the session has them, and the quit saves them for the next start.
TEST_F(game_client_test_t, a_start_without_the_default_controls_keeps_the_hunters_bindings)
{
    // W and S swapped, F and R swapped, K runs, J uses: each the impulse's one key.
    struct own_t { const char* key; const char* impulse; };
    const own_t own[] = {{"S", "forward"},   {"W", "backward"},   {"K", "run"},
                         {"R", "weap_fire"}, {"F", "weap_reload"}, {"J", "weap_use"}};
    const auto expect_own = [&] {
        for (const own_t& o : own) EXPECT_EQ(keys_of(o.impulse), std::vector<std::string>{o.key}) << o.impulse;
        const inp_trigger_t* console = tw__inp_search_trigger_command("console", nullptr);
        EXPECT_STREQ(console ? console->name : "", "GRAVE");
    };
    boot();
    for (const own_t& o : own) {
        (void)tw__inp_unbind_impulse(tw__inp_get_impulse_name(o.impulse));
        ASSERT_TRUE(tw__inp_bind_impulse(tw__inp_get_trigger_name(o.key), tw__inp_get_impulse_name(o.impulse)));
    }
    exec("quit");
    run_frames(2);
    adjust_table = [](host_api_t* t) { t->snd_def_mm_distances = &arm_after_sound_distances; };
    bool met = false;
    for (fail_after_sound_distances = 1; fail_after_sound_distances <= 8 && !met; ++fail_after_sound_distances) {
        reboot();
        host_memory_fail_nth(0);
        met = log_count(msg_error, "[game_module_data] cannot allocate the default controls") == 1;
        if (met) {
            EXPECT_EQ(game_get_default_controls(), nullptr);
            expect_own();
        }
        exec("quit");
        run_frames(2);
    }
    ASSERT_TRUE(met) << "no allocation of the module's data made the default controls fail";
    fail_after_sound_distances = 0;
    reboot();
    expect_own();
    exec("quit");
    run_frames(2);
}

// The host's allocations at the start's sound distances, and the count of them up to the start's
// check of the controls: those of the module's data and of the pointer inserted after it.
i64 allocations_at_sound_distances = -1;   // -1 once the count is taken
i64 module_data_allocations = 0;
void count_and_arm_after_sound_distances(f32 min_distance, f32 max_distance)
{
    arm_after_sound_distances(min_distance, max_distance);
    allocations_at_sound_distances = host_memory_allocations();
}
const inp_impulse_t* count_to_controls_check(i32 number, i32 reserved)
{
    if (allocations_at_sound_distances >= 0) {
        module_data_allocations = host_memory_allocations() - allocations_at_sound_distances;
        allocations_at_sound_distances = -1;
    }
    return tw__inp_get_impulse_code(number, reserved);
}

// Every file under a folder, by its path below it, with its bytes.
std::map<std::string, std::string> files_below(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        files[std::filesystem::relative(entry.path(), folder).string()] =
            std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return files;
}

// A hunter whose bindings differ from the built-in ones, with his own settings and a score: with
// each allocation of the module data's start failing in turn (the built-in controls, his
// profile's opening, the scores, the rest), then a quit, every file of the home folder is as he
// left it, and a normal start finds his bindings, settings and score.
TEST_F(game_client_test_t, a_start_without_memory_loses_no_binding_setting_or_score)
{
    struct own_t { const char* key; const char* impulse; };
    const own_t own[] = {{"S", "forward"},   {"W", "backward"},   {"K", "run"},
                         {"R", "weap_fire"}, {"F", "weap_reload"}, {"J", "weap_use"}};
    struct setting_t { const char* name; const char* value; };
    const setting_t settings[] = {{"m_sensitivity", "2.5"}, {"m_invert", "1"}, {"s_music_volume", "0.3"},
                                  {"g_gore", "3"}};
    const std::string record(140, 'x');
    boot();
    for (const own_t& o : own) {
        (void)tw__inp_unbind_impulse(tw__inp_get_impulse_name(o.impulse));
        ASSERT_TRUE(tw__inp_bind_impulse(tw__inp_get_trigger_name(o.key), tw__inp_get_impulse_name(o.impulse)));
    }
    for (const setting_t& s : settings) exec(std::string("set ") + s.name + " " + s.value);
    ASSERT_EQ(game_get_score_profile()->add_score(3, record.data(), 140, [](const void*, const void*) { return 0; }), 0);
    exec("quit");
    run_frames(2);
    const std::string home = documents_dir + "/Tarnwold 3";
    const std::map<std::string, std::string> left = files_below(home);
    ASSERT_EQ(left.count("config.cfg"), 1u);
    ASSERT_EQ(left.count("saves/scores.def"), 1u);

    adjust_table = [](host_api_t* t) {
        t->snd_def_mm_distances = &count_and_arm_after_sound_distances;
        t->_inp_get_impulse_code = &count_to_controls_check;
    };
    fail_after_sound_distances = 0;
    reboot();
    const i64 count = module_data_allocations;
    exec("quit");
    run_frames(2);
    ASSERT_GT(count, 0);
    i64 without_controls = 0;   // starts that lost the built-in controls
    i64 profile_unread = 0;     // starts that could not open the hunter's file
    i64 lost = 0;               // starts after which a file of the home folder was not as he left it
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        fail_after_sound_distances = static_cast<i32>(n);
        reboot();
        host_memory_fail_nth(0);
        without_controls += log_count(msg_error, "[game_module_data] cannot allocate the default controls");
        profile_unread += log_count_containing(msg_warning, "is not opened (out of memory)");
        exec("quit");
        run_frames(2);
        const bool kept = files_below(home) == left;
        EXPECT_TRUE(kept);
        lost += !kept;
        if (HasFailure()) break;
    }
    EXPECT_GT(without_controls, 0);
    EXPECT_GT(profile_unread, 0);
    std::printf("start sweep: %lld allocations of the module data's start failed in turn (%lld without the "
                "default controls, %lld without the hunter's file); starts that lost a binding, setting or "
                "score: %lld\n",
                static_cast<long long>(count), static_cast<long long>(without_controls),
                static_cast<long long>(profile_unread), static_cast<long long>(lost));

    fail_after_sound_distances = 0;
    adjust_table = nullptr;
    reboot();
    for (const own_t& o : own) EXPECT_EQ(keys_of(o.impulse), std::vector<std::string>{o.key}) << o.impulse;
    for (const setting_t& s : settings) EXPECT_STREQ(cvar_t::get_value(tw_cvar_get(s.name)), s.value) << s.name;
    char back[140] = {};
    EXPECT_TRUE(game_get_score_profile()->get_score(3, 0, back, sizeof back));
    EXPECT_EQ(back[139], 'x');
    exec("quit");
    run_frames(2);
}

// The window's close as the host's event pump meets it: inside the frame's buffer swap, which
// then runs "quit" (when armed, once).
bool window_closing = false;
void swap_then_close(gfx_fbuffer_t* fbuffer)
{
    tw_gfx_swapbuffers(fbuffer);
    if (!window_closing) return;
    window_closing = false;
    tw_cmd_execute("quit");
}

// The three ways a player's run ends: the console's "quit" between frames, the window's close
// inside a frame, and the host's frame limit, which ends every process without a "quit".
enum class quit_way_t { command, window_close, frame_limit };
struct quit_way_case_t { const char* name; quit_way_t way; };
const quit_way_case_t quit_ways[] = {
    {"the_quit_command", quit_way_t::command},
    {"the_windows_close", quit_way_t::window_close},
    {"the_hosts_frame_limit", quit_way_t::frame_limit},
};

void quit_by(quit_way_t way, const std::function<void(int)>& run)
{
    switch (way) {
    case quit_way_t::command: tw_cmd_execute("quit"); run(2); break;
    case quit_way_t::window_close: window_closing = true; run(3); window_closing = false; break;
    case quit_way_t::frame_limit: tw_process_terminate_all(); break;
    }
}

// The same hunter, with each allocation of the quit failing in turn (the bindings stored into
// his profile, its save, the scores' save, the configuration's store, the rest of the shutdown),
// for each way to quit: every file of the home folder stays as he left it.
TEST_F(game_client_test_t, a_quit_without_memory_loses_no_binding_setting_or_score)
{
    boot();
    for (const auto& [key, impulse] : {std::pair{"S", "forward"}, std::pair{"W", "backward"}, std::pair{"K", "run"}}) {
        (void)tw__inp_unbind_impulse(tw__inp_get_impulse_name(impulse));
        ASSERT_TRUE(tw__inp_bind_impulse(tw__inp_get_trigger_name(key), tw__inp_get_impulse_name(impulse)));
    }
    exec("set m_sensitivity 2.5; set g_gore 3");
    const std::string record(140, 'x');
    ASSERT_EQ(game_get_score_profile()->add_score(3, record.data(), 140, [](const void*, const void*) { return 0; }), 0);
    exec("quit");
    run_frames(2);
    const std::string home = documents_dir + "/Tarnwold 3";
    const std::map<std::string, std::string> left = files_below(home);
    ASSERT_EQ(left.count("saves/scores.def"), 1u);

    adjust_table = [](host_api_t* t) { t->gfx_swapbuffers = &swap_then_close; };
    const auto frames = [this](int n) { run_frames(n); };
    for (const quit_way_case_t& q : quit_ways) {
        SCOPED_TRACE(q.name);
        reboot();
        run_frames(1);
        const i64 first = host_memory_allocations();
        quit_by(q.way, frames);
        const i64 count = host_memory_allocations() - first;
        ASSERT_EQ(game_client_ptr, nullptr);
        ASSERT_EQ(host_process_count(), 0);
        ASSERT_GT(count, 0);
        i64 lost = 0;   // quits after which a file of the home folder was not as he left it
        for (i64 n = 1; n <= count; ++n) {
            SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
            reboot();
            run_frames(1);
            host_memory_fail_nth(static_cast<i32>(n));
            quit_by(q.way, frames);
            host_memory_fail_nth(0);
            // A quit the console had no memory for is refused with a message: the player quits again.
            if (game_client_ptr) quit_by(q.way, frames);
            ASSERT_EQ(game_client_ptr, nullptr);
            const bool kept = files_below(home) == left;
            EXPECT_TRUE(kept);
            lost += !kept;
            if (HasFailure()) break;
        }
        std::printf("quit sweep, %s: %lld allocations of the quit failed in turn; quits that lost a binding, "
                    "setting or score: %lld\n", q.name, static_cast<long long>(count), static_cast<long long>(lost));
    }
    adjust_table = nullptr;
    reboot();
    EXPECT_EQ(keys_of("run"), std::vector<std::string>{"K"});
    EXPECT_STREQ(cvar_t::get_value(tw_cvar_get("m_sensitivity")), "2.5");
    exec("quit");
    run_frames(2);
}

// Fails the next host allocation once the start looks for the stored configuration: the block
// its text is read into.
i32 stat_hook_armed = 0;
i32 stat_failing_config(const char* path, vfs_stat_t* info)
{
    if (stat_hook_armed && path && std::strcmp(path, "/config.cfg") == 0) {
        stat_hook_armed = 0;
        host_memory_fail_nth(1);
    }
    return tw_vfs_stat(path, info);
}

// A configuration the start could not run (no memory for its text) is kept as it is: the quit
// does not store this run's settings, which lack the player's, over it.
TEST_F(game_client_test_t, a_configuration_the_start_could_not_run_is_not_stored_over)
{
    const std::string home = documents_dir + "/Tarnwold 3";
    std::filesystem::create_directories(home);
    const std::string stored = "set g_gore \"3\"\nset r_gamma \"1.5\"\n";
    { std::ofstream(home + "/config.cfg", std::ios::binary) << stored; }
    adjust_table = [](host_api_t* t) { t->vfs_stat = &stat_failing_config; };
    stat_hook_armed = 1;
    boot();
    host_memory_fail_nth(0);
    EXPECT_EQ(log_count(msg_error, "tarnwold: failed to alloc buffer for /config.cfg"), 1);
    EXPECT_STREQ(cvar_t::get_value(tw_cvar_get("g_gore")), "1");   // the run goes on without them
    exec("quit");
    run_frames(2);
    EXPECT_EQ(log_count(msg_error, "tarnwold: [game_client] /config.cfg was not read at the start: it is kept as it "
                                   "is, and this run's settings are not stored"),
              1);
    std::ifstream file(home + "/config.cfg", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), stored);
    adjust_table = nullptr;
    reboot();
    EXPECT_STREQ(cvar_t::get_value(tw_cvar_get("g_gore")), "3");
    EXPECT_STREQ(cvar_t::get_value(tw_cvar_get("r_gamma")), "1.5");
}

// A video mode that cannot open (no window of its size, no frame buffer for it) leaves no start
// without a picture: the start falls back to r_mode's default and says so, and the stored
// configuration holds the mode that opened, so that the next start opens it at once.
TEST_F(game_client_test_t, a_video_mode_that_cannot_open_falls_back_to_the_default_and_is_not_stored)
{
    struct row_t { const char* name; const char* mode; bool no_frame_buffer; };
    const row_t rows[] = {
        {"no_window_of_its_size", "0x600x32x0", false},
        {"no_frame_buffer_for_it", "99999x99999x32x0", true},
    };
    const std::string home = documents_dir + "/Tarnwold 3";
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::create_directories(home);
        { std::ofstream(home + "/config.cfg") << "set r_fullscreen \"0\"\nset r_mode \"" << r.mode << "\"\n"; }
        adjust_table = [&r](host_api_t*) {
            if (r.no_frame_buffer) host_gfx_fail_next(host_gfx_fail_t::fbuffer, 1);
        };
        reboot();
        EXPECT_EQ(log_count(msg_warning, std::string("[vid] the video mode ") + r.mode +
                                             " cannot be opened; falling back to 1024x768x32x0"),
                  1);
        ASSERT_NE(game_client_ptr->fbuffer, nullptr);
        EXPECT_EQ(game_client_ptr->settings.width, 1024);
        EXPECT_EQ(game_client_ptr->settings.height, 768);
        EXPECT_STREQ(cvar_t::get_value(tw_cvar_get("r_mode")), "1024x768x32x0");
        run_frames(2);
        exec("quit");
        run_frames(2);
        std::ifstream file(home + "/config.cfg", std::ios::binary);
        const std::string config((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(config.find("set r_mode \"1024x768x32x0\"\n"), std::string::npos) << config;
        EXPECT_EQ(config.find(r.mode), std::string::npos) << config;

        adjust_table = nullptr;
        reboot();   // the stored mode opens without a word
        EXPECT_EQ(log_count_containing(msg_warning, "cannot be opened"), 0);
        ASSERT_NE(game_client_ptr->fbuffer, nullptr);
        EXPECT_EQ(game_client_ptr->settings.width, 1024);
        exec("quit");
        run_frames(2);
    }
}

// A driver the host does not have is named once; the mode is not blamed for it and no other mode
// is tried, r_mode stays as the player set it, and the start goes on without a picture.
TEST_F(game_client_test_t, a_missing_rendering_driver_is_named_once_and_no_mode_is_blamed)
{
    struct row_t { const char* name; const char* config; bool no_drivers; const char* message; const char* mode; };
    const row_t rows[] = {
        {"unknown_driver_with_a_mode_of_its_own", "set r_driver \"dx\"\nset r_fullscreen \"0\"\nset r_mode \"800x600x32x0\"\n",
         false, "[vid] There is no rendering driver 'dx'", "800x600x32x0"},
        {"no_driver_at_all_with_the_default_mode", "", true, "[vid] There is no rendering driver 'gl'", "1024x768x32x0"},
    };
    const std::string home = documents_dir + "/Tarnwold 3";
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::create_directories(home);
        { std::ofstream(home + "/config.cfg") << r.config; }
        adjust_table = [&r](host_api_t*) {
            if (r.no_drivers) host_gfx_clear_model();
        };
        reboot();
        EXPECT_EQ(log_count(msg_error, r.message), 1);
        EXPECT_EQ(log_count_containing(msg_error, "There is no rendering driver"), 1);
        EXPECT_EQ(log_count_containing(msg_warning, "cannot be opened") + log_count_containing(msg_error, "cannot be opened"), 0);
        EXPECT_EQ(game_client_ptr->device, nullptr);
        EXPECT_STREQ(cvar_t::get_value(tw_cvar_get("r_mode")), r.mode);
        run_frames(2);
        EXPECT_NE(world(), nullptr);   // the start went on: the menu's commands run
        exec("quit");
        run_frames(2);
    }
    adjust_table = nullptr;
}

TEST_F(game_client_test_t, a_requested_video_mode_is_applied_at_the_end_of_the_frame)
{
    boot();
    run_frames(2);
    game_client_ptr->request_video_mode("gl", "headless", "800x600x32x60", false);
    EXPECT_EQ(game_client_ptr->settings.width, 1024);
    run_frames(1);
    EXPECT_FALSE(game_client_ptr->video_change_pending);
    EXPECT_EQ(game_client_ptr->settings.width, 800);
    EXPECT_FALSE(game_client_ptr->settings.fullscreen);
    EXPECT_EQ(ui_recaches(), 1);
    EXPECT_NE(game_client_ptr->fbuffer, nullptr);
    // A driver that does not exist: both failures reported, the saved mode back.
    game_client_ptr->request_video_mode("dx9", "", "640x480x16x60", false);
    run_frames(1);
    EXPECT_EQ(log_count(msg_error, "tarnwold: failed to switch video modes"), 1);
    EXPECT_EQ(log_count(msg_error, "tarnwold: failed to switch back to previous video mode"), 0);
    EXPECT_EQ(game_client_ptr->settings.width, 800);
    EXPECT_NE(game_client_ptr->fbuffer, nullptr);
}

TEST_F(game_client_test_t, a_mode_change_waits_while_the_application_is_inactive)
{
    boot();
    run_frames(2);
    host_oswindow_set_application_active(false);
    run_frames(1);
    game_client_ptr->request_video_mode("gl", "headless", "800x600x32x60", false);
    run_frames(2);
    EXPECT_TRUE(game_client_ptr->video_change_pending);
    host_oswindow_set_application_active(true);
    run_frames(1);   // the activation first
    run_frames(1);   // then the mode
    EXPECT_FALSE(game_client_ptr->video_change_pending);
    EXPECT_EQ(game_client_ptr->settings.width, 800);
}

TEST_F(game_client_test_t, a_profile_saved_at_quit_loads_at_the_next_start)
{
    boot();
    ASSERT_NE(game_get_profile(), nullptr);
    def_obj_t* hunter = game_get_profile()->data.find("hunter", -1, true);
    ASSERT_TRUE(hunter->set_value("nick", "Ann"));
    exec("quit");
    run_frames(2);   // "menu" from the start-up runs first
    ASSERT_EQ(host_process_count(), 0);
    reboot();
    ASSERT_NE(game_get_profile(), nullptr);
    const def_obj_t* loaded = game_get_profile()->data.find("hunter", -1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_STREQ(loaded->get_dvalue("nick", ""), "Ann");
}

// A setting survives two runs: set, quit, start, quit, start. The data folder has no
// "/autoexec.cfg", so nothing but the stored configuration brings the value back, and the
// player's config.cfg keeps it after a run that changed nothing.
TEST_F(game_client_test_t, a_setting_holds_over_two_runs_without_an_autoexec)
{
    ASSERT_FALSE(file_exists("/autoexec.cfg"));
    const std::string config = documents_dir + "/Tarnwold 3/config.cfg";
    boot();
    exec("set g_gore 3");
    exec("quit");
    run_frames(2);
    ASSERT_EQ(host_process_count(), 0);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        reboot();
        EXPECT_STREQ(cvar_t::get_value(tw_cvar_get("g_gore")), "3");
        exec("quit");
        run_frames(2);
        ASSERT_EQ(host_process_count(), 0);
        std::ifstream file(config, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("set g_gore \"3\"\n"), std::string::npos) << text;
    }
    EXPECT_EQ(log_count_containing(msg_error, "config.cfg"), 0);
}

// The stored configuration names the file the hunter was saved in: a damaged "Ann.def" (the
// name the game stores) is kept aside and the hunter goes on as "Ann.def", which the next start
// opens without a word; a hunter chosen during the session is the one the next start opens.
TEST_F(game_client_test_t, the_stored_configuration_names_the_hunters_file)
{
    const std::string home = documents_dir + "/Tarnwold 3";
    std::filesystem::create_directories(home + "/saves");
    { std::ofstream(home + "/saves/Ann.def", std::ios::binary) << "damaged"; }
    { std::ofstream(home + "/config.cfg") << "set g_last_profile \"Ann.def\"\n"; }
    const auto config = [&] {
        std::ifstream file(home + "/config.cfg", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    boot();
    EXPECT_EQ(log_count(msg_warning, "[pprofile_t] /saves/Ann.def cannot be read; kept as /saves/Ann.def.bad, "
                                     "starting from the defaults"),
              1);
    EXPECT_STREQ(game_get_profile()->file_name, "Ann.def");
    exec("quit");
    run_frames(2);
    EXPECT_NE(config().find("set g_last_profile \"Ann.def\"\n"), std::string::npos) << config();

    reboot();
    EXPECT_EQ(log_count_containing(msg_warning, "cannot be read"), 0);
    EXPECT_STREQ(game_get_profile()->file_name, "Ann.def");
    EXPECT_FALSE(std::filesystem::exists(home + "/saves/Ann.def.def"));
    {   // the hunters screen switches to another hunter
        pprofile_t* profile = game_get_profile();
        ASSERT_TRUE(profile->set_file_name("Bob", true));
        ASSERT_TRUE(profile->save());
    }
    exec("quit");
    run_frames(2);
    EXPECT_NE(config().find("set g_last_profile \"Bob.def\"\n"), std::string::npos) << config();
    reboot();
    EXPECT_STREQ(game_get_profile()->file_name, "Bob.def");
    EXPECT_EQ(log_count_containing(msg_warning, "cannot be read"), 0);
    std::ifstream kept(home + "/saves/Ann.def.bad", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>()), "damaged");
}

TEST_F(game_client_test_t, a_damaged_profile_met_at_start_is_kept_aside_and_reported)
{
    const std::string saves = documents_dir + "/Tarnwold 3/saves";
    std::filesystem::create_directories(saves);
    { std::ofstream(saves + "/unnamed.def", std::ios::binary) << "hunter { nick = \"unterminated"; }
    boot();
    EXPECT_EQ(log_count_containing(msg_warning, "cannot be read; kept as"), 1);
    EXPECT_TRUE(std::filesystem::exists(saves + "/unnamed.def.bad"));
    EXPECT_NE(game_get_profile(), nullptr);
}

}  // namespace
