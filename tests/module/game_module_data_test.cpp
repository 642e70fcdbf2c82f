#include "module/game_module_data.h"

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "module/game_bridge.h"
#include "module/pprofile.h"
#include "module/sprofile.h"
#include "tests/module/bridge_fixture.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"

namespace {

// Words the console passed to the probe command: a command that must never run.
std::vector<std::string> probe_words;
void probe_handler()
{
    probe_words.push_back(tw_cmd_argc() > 1 ? tw_cmd_argv(1) : "");
}

// Module data up for the test's length, with a running bridge without world.
class game_module_data_t_test : public bridge_fixture_t {
protected:
    void start()
    {
        ASSERT_EQ(game_module_data_init(), 1u);
        bridge = game_bridge_t::create(nullptr);
        ASSERT_NE(bridge, nullptr);
    }
    void TearDown() override
    {
        if (bridge) {
            bridge->remove_all_windows();
            game_bridge_t::destroy(bridge);
        }
        while (game_module_data_release() > 0) {}
        bridge_fixture_t::TearDown();
    }
    game_bridge_t* bridge = nullptr;
};

TEST_F(game_module_data_t_test, context_objects_are_made_on_first_access_and_kept)
{
    EXPECT_EQ(game_get_context(), nullptr);   // before init
    EXPECT_EQ(game_get_dpool(), nullptr);
    start();
    def_obj_t* context = game_get_context();
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->get_name(), "__context");
    context->set_int("game_type", 3);
    EXPECT_EQ(game_get_context(), context);
    EXPECT_EQ(game_get_context()->get_int("game_type", -1), 3);
    def_pool_t* dpool = game_get_dpool();
    ASSERT_NE(dpool, nullptr);
    EXPECT_STREQ(static_cast<def_obj_t*>(dpool)->get_name(), "__dpool");
    EXPECT_EQ(game_get_dpool(), dpool);
    EXPECT_EQ(context->parent, dpool->parent);   // both live in the one context pool
    EXPECT_EQ(context->parent->count(), 2);
}

TEST_F(game_module_data_t_test, init_and_release_are_counted)
{
    EXPECT_EQ(game_module_data_init(), 1u);
    EXPECT_EQ(game_module_data_init(), 2u);
    EXPECT_EQ(game_module_data_release(), 1u);
    EXPECT_NE(game_get_context(), nullptr);   // the nested start-up still holds it
    EXPECT_NE(game_get_profile(), nullptr);
    EXPECT_EQ(game_get_probe_size(), 34.0f);
    EXPECT_EQ(game_module_data_release(), 0u);
    EXPECT_EQ(game_get_context(), nullptr);
    EXPECT_EQ(game_get_profile(), nullptr);
    EXPECT_EQ(game_get_probe_box(), nullptr);
    EXPECT_NE(game_get_score_profile(), nullptr);   // made once, kept for the module's life
    EXPECT_EQ(game_module_data_release(), 0u);   // an extra release changes nothing
}

TEST_F(game_module_data_t_test, a_new_hunter_is_saved_under_the_default_name)
{
    write_file("/saves/keep", "");   // the client's start-up makes the folder
    start();
    EXPECT_TRUE(file_exists("/saves/unnamed.def"));
}

// Each object of the start-up whose allocation fails is reported once by name, beyond whatever
// the plain start-up says (a new hunter is warned about), and the rest starts without it.
TEST_F(game_module_data_t_test, every_failed_allocation_of_the_start_up_is_reported_by_its_own_error)
{
    // Every run starts a new hunter: a save that failed half-way leaves no file for the next run.
    const auto new_hunter = [this] {
        std::filesystem::remove_all(data_dir + "/saves");
        write_file("/saves/keep", "");
    };
    new_hunter();
    const std::string prefix = "[game_module_data] cannot allocate ";
    std::set<std::string> reported;
    // A first start-up makes what lives until the host goes (the saved hunter, the engine's own
    // tables); the sweep starts from there.
    ASSERT_EQ(game_module_data_init(), 1u);
    EXPECT_EQ(game_module_data_release(), 0u);
    game_module_data_unload();
    const i64 count = fail_each_allocation(new_hunter, [&] {
        (void)game_module_data_init();
        for (const log_line_t& line : log_lines()) {
            if (line.level != msg_error || line.text.rfind(prefix, 0) != 0) continue;
            EXPECT_EQ(log_count(msg_error, line.text), 1) << line.text;
            reported.insert(line.text);
        }
        (void)game_module_data_release();
        game_module_data_unload();
        return true;
    }, sweep_own_error);
    EXPECT_GT(count, 0);
    const std::set<std::string> want = {prefix + "the context pool", prefix + "the default controls",
                                        prefix + "the hunter profile (nothing is saved)",
                                        prefix + "the score profile", prefix + "the probe box",
                                        prefix + "the static tree"};
    EXPECT_EQ(reported, want);
}

// The impulses of the binding tests, and a hunter whose bindings differ from the built-in ones:
// W and S swapped, F and R swapped, K runs, J uses, and the console on F10 as well.
const inp_impulse_def_t hunter_impulses[] = {{100, "forward"},     {101, "backward"},    {104, "run"},
                                             {130, "weap_fire"},   {131, "weap_reload"}, {132, "weap_use"},
                                             {136, "scope_zoomout"}, {0, nullptr}};
struct own_binding_t { const char* key; const char* impulse; };
const own_binding_t own_bindings[] = {{"S", "forward"},   {"W", "backward"}, {"K", "run"},
                                      {"R", "weap_fire"}, {"F", "weap_reload"}, {"J", "weap_use"}};

// The host's bindings as the quit stores them, as text.
std::string host_bindings()
{
    def_pool_t pool;
    if (!host->inp_store_bindings(&pool)) return "";
    std::string text(static_cast<size_t>(pool.write_to_mem(nullptr, 0)), '\0');
    (void)pool.write_to_mem(text.data(), static_cast<i32>(text.size()) + 1);
    return text;
}

// A program's first start binds nothing until the game restores its controls.
void unbind_every_key()
{
    (void)host->_inp_restore_bindings(nullptr, nullptr, 0);
}

// Binds the hunter's own keys over what the start bound.
void bind_own_keys()
{
    for (const own_binding_t& b : own_bindings)
        ASSERT_TRUE(host->_inp_bind_impulse(host->_inp_get_trigger_name(b.key), host->_inp_get_impulse_name(b.impulse)));
    ASSERT_TRUE(host->_inp_bind_command(host->_inp_get_trigger_name("F10"), "console", true));
}

// The hunter's own keys in a stored set of bindings.
void expect_own_keys(const std::string& stored)
{
    for (const char* binding : {"S {\n        impulse = \"forward\"", "W {\n        impulse = \"backward\"",
                                "K {\n        impulse = \"run\"", "J {\n        impulse = \"weap_use\"",
                                "F10 {\n        command = \"console\""})
        EXPECT_NE(stored.find(binding), std::string::npos) << binding << " in " << stored;
}

// The bindings object of the hunter's saved profile as text; "" when it cannot be read.
std::string saved_bindings()
{
    pprofile_t saved;
    if (!saved.set_file_name("unnamed.def", false) || !saved.load()) return "";
    const def_pool_t* bindings = saved.data.find("bindings");
    if (!bindings) return "";
    std::string text(static_cast<size_t>(bindings->write_to_mem(nullptr, 0)), '\0');
    (void)bindings->write_to_mem(text.data(), static_cast<i32>(text.size()) + 1);
    return text;
}

// The quit stores the host's bindings into the hunter's profile and saves it. With each
// allocation of the quit failing in turn, the saved profile keeps every binding it had.
TEST_F(game_module_data_t_test, a_quit_without_memory_keeps_every_binding_of_the_saved_profile)
{
    ASSERT_TRUE(host->inp_init_devices());
    ASSERT_TRUE(host->inp_init_input(hunter_impulses));
    write_file("/saves/keep", "");
    // The first quit saves the hunter's own keys over the built-in controls: a quit that lost
    // them for the built-in ones would not go unseen.
    ASSERT_EQ(game_module_data_init(), 1u);
    bind_own_keys();
    EXPECT_EQ(game_module_data_release(), 0u);
    const std::string kept = saved_bindings();
    expect_own_keys(kept);
    for (const char* binding : {"MOUSEWHEELDOWN {\n        impulse = \"scope_zoomout\"", "GRAVE {"})
        EXPECT_NE(kept.find(binding), std::string::npos) << binding << " in " << kept;
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(game_module_data_init(), 1u);
    const i64 first = host_memory_allocations();
    EXPECT_EQ(game_module_data_release(), 0u);
    const i64 count = host_memory_allocations() - first;
    ASSERT_GT(count, 0);
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        ASSERT_EQ(game_module_data_init(), 1u);
        host_memory_fail_nth(static_cast<i32>(n));
        (void)game_module_data_release();
        host_memory_fail_nth(0);
        EXPECT_EQ(saved_bindings(), kept);
        if (HasFailure()) break;
    }
    std::printf("quit sweep: %lld allocations of the quit failed in turn, with the hunter's own bindings; "
                "quits that lost a binding: %d\n", static_cast<long long>(count), HasFailure() ? 1 : 0);
}

// With a hunter whose bindings differ from the built-in ones, each allocation of the module
// data's start failing in turn (the built-in controls, the profile's opening, the scores, the
// rest), then the start's check of the controls and a quit: the next start finds every binding
// of the hunter as it was, in his profile and in the host, and his scores.
TEST_F(game_module_data_t_test, a_start_without_memory_keeps_every_binding_of_the_hunter)
{
    ASSERT_TRUE(host->inp_init_devices());
    ASSERT_TRUE(host->inp_init_input(hunter_impulses));
    write_file("/saves/keep", "");
    ASSERT_EQ(game_module_data_init(), 1u);
    bind_own_keys();
    const std::string record(140, 'x');
    ASSERT_EQ(game_get_score_profile()->add_score(3, record.data(), 140,
                                                  [](const void*, const void*) { return 0; }), 0);
    EXPECT_EQ(game_module_data_release(), 0u);
    game_module_data_unload();
    const std::string kept = saved_bindings();
    expect_own_keys(kept);
    ASSERT_FALSE(HasFailure());

    const auto start = [] {
        unbind_every_key();
        (void)game_module_data_init();
    };
    const auto scores_kept = [] {
        sprofile_t scores;
        char back[140] = {};
        return scores.load() && scores.get_score(3, 0, back, sizeof back) && back[139] == 'x';
    };
    unbind_every_key();
    const i64 first = host_memory_allocations();
    (void)game_module_data_init();
    const i64 count = host_memory_allocations() - first;
    (void)game_module_data_release();
    game_module_data_unload();
    i64 failed_starts = 0;
    i64 without_controls = 0;   // starts that lost the built-in controls
    i64 profile_unread = 0;     // starts that could not read the hunter's file
    i64 lost = 0;               // starts after which a binding or a score was gone
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of the start fails");
        host_messages_reset();
        unbind_every_key();
        const i64 before = host_memory_allocations();
        host_memory_fail_nth(static_cast<i32>(n));
        (void)game_module_data_init();
        const bool failed = host_memory_allocations() - before >= n;
        host_memory_fail_nth(0);
        without_controls += log_count(msg_error, "[game_module_data] cannot allocate the default controls");
        profile_unread += log_count_containing(msg_warning, "is not opened (out of memory)");
        (void)game_check_default_controls(false);
        (void)game_module_data_release();
        game_module_data_unload();
        ASSERT_TRUE(failed) << "the failure was not reached";
        ++failed_starts;
        start();   // the next start, as the player meets it
        (void)game_check_default_controls(false);
        const bool bindings_kept = host_bindings() == kept;
        (void)game_module_data_release();
        game_module_data_unload();
        const bool saved_kept = saved_bindings() == kept;
        const bool scores = scores_kept();
        EXPECT_TRUE(bindings_kept);
        EXPECT_TRUE(saved_kept);
        EXPECT_TRUE(scores);
        lost += !bindings_kept || !saved_kept || !scores;
        if (HasFailure()) break;
    }
    EXPECT_GT(without_controls, 0);
    EXPECT_GT(profile_unread, 0);
    std::printf("start sweep: %lld allocations of the module data's start failed in turn (%lld without the "
                "default controls, %lld without the hunter's file); starts that lost a binding or a score: %lld\n",
                static_cast<long long>(failed_starts), static_cast<long long>(without_controls),
                static_cast<long long>(profile_unread), static_cast<long long>(lost));
}

// A last profile name that names no file (none, one that leaves the folder, one too long for a
// file name, the score file's) would leave the hunter without a file, and so unsaved for good:
// start-up warns and uses the default name, which is then remembered.
TEST_F(game_module_data_t_test, an_unusable_last_profile_name_falls_back_to_the_default)
{
    write_file("/saves/keep", "");
    const std::string long_name(60, 'n');   // 60 + ".def" is 64 characters
    struct row_t { const char* name; std::string value; const char* reason; };
    const row_t rows[] = {
        {"empty", "", "empty"},
        {"leaves_the_folder", "../x", "not a plain file name"},
        {"too_long_with_the_extension", long_name, "its file name would be longer than 63 characters"},
        {"names_the_score_file", "scores", "scores.def is the score file"},
    };
    cvar_t last = {"g_last_profile", "unnamed", cvar_text, nullptr, 0, nullptr, nullptr, 0, nullptr, {}};
    ASSERT_TRUE(tw__cvar_register_variable(&last, 0));
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        exec(("set g_last_profile \"" + r.value + "\"").c_str());
        ASSERT_EQ(cvar_t::get_value(&last), r.value);
        ASSERT_EQ(game_module_data_init(), 1u);
        EXPECT_STREQ(game_get_profile()->file_name, "unnamed.def");
        EXPECT_EQ(log_count(msg_warning, "[pprofile_t] cannot use the last profile name \"" + r.value + "\" (" +
                                             r.reason + "); using \"unnamed\""),
                  1);
        game_get_profile()->get_hunter()->set_value("name", r.name);
        EXPECT_EQ(game_module_data_release(), 0u);
        EXPECT_STREQ(cvar_t::get_value(&last), "unnamed.def");

        pprofile_t saved;   // the progress went to the default file
        ASSERT_TRUE(saved.set_file_name("unnamed.def", false));
        ASSERT_TRUE(saved.load());
        EXPECT_STREQ(saved.get_hunter()->get_value("name"), r.name);
    }
}

// A damaged profile that cannot be kept aside leaves the hunter without a file; the name that
// led to it is kept, so the next start meets (and reports) the same file instead of "".
TEST_F(game_module_data_t_test, a_profile_without_a_file_leaves_the_last_name_as_it_was)
{
    write_file("/saves/bob.def", "damaged");
    std::filesystem::create_directories(data_dir + "/saves/bob.def.bad.tmp");   // the copy cannot be made
    cvar_t last = {"g_last_profile", "bob.def", cvar_text, nullptr, 0, nullptr, nullptr, 0, nullptr, {}};
    ASSERT_TRUE(tw__cvar_register_variable(&last, 0));
    ASSERT_EQ(game_module_data_init(), 1u);
    EXPECT_STREQ(game_get_profile()->file_name, "");
    EXPECT_EQ(game_module_data_release(), 0u);
    EXPECT_STREQ(cvar_t::get_value(&last), "bob.def");
    EXPECT_EQ(read_file("/saves/bob.def"), "damaged");
}

TEST_F(game_module_data_t_test, accessors_answer_as_for_no_world)
{
    EXPECT_EQ(game_get_bridge(), nullptr);
    EXPECT_TRUE(game_world_frozen());
    game_freeze_world(true);
    game_freeze_world(false);
    EXPECT_EQ(game_get_render_context(), nullptr);
    EXPECT_EQ(game_get_render_path(), 0);
    g_set_fov_command();
    EXPECT_EQ(game_messagebox_result(), 0u);
    EXPECT_EQ(game_inputbox_result(), 0u);
    game_messagebox("c", "t", 2, 1, 0);
    EXPECT_EQ(game_messagebox_result(), 0u);
    EXPECT_EQ(log_count(msg_error, "[game_messagebox] no running world to show the box in"), 1);
    game_inputbox("c", "t", 1, 0, 0);
    EXPECT_EQ(game_inputbox_result(), 0u);
    EXPECT_EQ(log_count(msg_error, "[game_inputbox] no running world to show the box in"), 1);
    EXPECT_EQ(ui_window_count(), 0);
    EXPECT_TRUE(g_crosshair_changed(nullptr, "0"));
}

TEST_F(game_module_data_t_test, reserved_keys_and_render_paths)
{
    struct row_t { i32 value; bool reserved; bool path_valid; };
    const row_t rows[] = {
        {0, false, false}, {1, true, true},   {8, true, true},    {9, true, false},  {10, false, false},
        {13, false, true}, {14, false, true}, {15, true, false},  {62, false, false}, {63, true, false},
        {69, true, false}, {70, false, false}, {87, true, false}, {88, true, false}, {89, false, false},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(game_is_reserved_key(r.value), r.reserved);
        EXPECT_EQ(game_render_path_valid(r.value), r.path_valid);
    }
}

TEST_F(game_module_data_t_test, default_controls_bind_the_built_in_keys)
{
    start();
    const def_pool_t* controls = game_get_default_controls();
    ASSERT_NE(controls, nullptr);
    struct row_t { const char* key; const char* name; const char* value; };
    const row_t rows[] = {
        {"impulses.w", "impulse", "forward"},          {"impulses.uarrow", "impulse", "forward"},
        {"impulses.mouse1", "impulse", "weap_fire"},   {"impulses.mousewheeldown", "impulse", "scope_zoomout"},
        {"impulses.mouseup", "impulse", "mlookdown"},  {"impulses.mouseright", "impulse", "mright"},
        {"commands.grave", "command", "console"},      {"commands.f12", "command", "screenshot"},
        {"commands.f12", "privileged", "1"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.key);
        const def_obj_t* binding = controls->find(r.key);
        ASSERT_NE(binding, nullptr);
        EXPECT_STREQ(binding->get_value(r.name), r.value);
    }
    EXPECT_EQ(controls->find("impulses")->count(), 44);
    EXPECT_EQ(controls->find("commands")->count(), 2);
}

TEST_F(game_module_data_t_test, a_second_message_box_while_one_is_shown_is_refused)
{
    start();
    game_messagebox("c", "t", 4, 1, 0);
    c_item_t* first = bridge->find_window("modal", "messagebox");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(ui_window_of(first)->visible);
    EXPECT_EQ(ui_window_of(first)->show_flags, ui_show_modal);
    game_messagebox("c2", "t2", 4, 1, 0);
    EXPECT_EQ(log_count(msg_error, "messagebox already active"), 1);
    EXPECT_EQ(bridge->find_window("modal", "messagebox"), first);
    EXPECT_EQ(game_messagebox_result(), box_open);
    game_messagebox_hidden(box_first);
    EXPECT_FALSE(ui_window_of(first)->visible);
    EXPECT_EQ(game_messagebox_result(), box_first);
    EXPECT_EQ(bridge->find_window("modal", "messagebox"), nullptr);   // collected: removed
    EXPECT_EQ(game_messagebox_result(), 0u);
}

TEST_F(game_module_data_t_test, message_box_answers)
{
    start();
    struct row_t { const char* name; i32 buttons; u32 answer; u32 polled; bool window_gone_at_hide; };
    const row_t rows[] = {
        {"notice_button", 2, box_single, box_single, true},
        {"yes", 4, box_first, box_first, false},
        {"no", 4, box_second, box_second, false},
        {"hidden_without_button", 4, 0, box_closed, false},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        game_messagebox("c", "t", r.buttons, 1, 0);
        game_messagebox_hidden(r.answer);
        EXPECT_EQ(bridge->find_window("modal", "messagebox") == nullptr, r.window_gone_at_hide);
        EXPECT_EQ(game_messagebox_result(), r.polled);
        EXPECT_EQ(game_messagebox_result(), 0u);
        EXPECT_EQ(ui_window_count(), 0);
    }
}

TEST_F(game_module_data_t_test, an_uncollected_answer_is_replaced_by_the_next_box)
{
    start();
    game_messagebox("c", "t", 4, 1, 0);
    game_messagebox_hidden(box_first);
    game_messagebox("c", "t", 4, 1, 0);   // the Yes above is lost
    EXPECT_EQ(log_count(msg_error, "messagebox already active"), 0);
    EXPECT_EQ(game_messagebox_result(), box_open);
    game_messagebox_hidden(box_second);
    EXPECT_EQ(game_messagebox_result(), box_second);
    EXPECT_EQ(ui_window_count(), 0);
}

// A world that ends with a box shown takes the box's window down with its own: the box's hiding
// and the collection of its answer then touch that window no more and report nothing.
TEST_F(game_module_data_t_test, a_box_open_when_its_world_ends_answers_without_its_window)
{
    start();
    for (const i32 buttons : {2, 4}) {   // a notice removes its window at the hiding, a question at the poll
        SCOPED_TRACE(buttons);
        game_messagebox("c", "t", buttons, 1, 0);
        ASSERT_NE(bridge->find_window("modal", "messagebox"), nullptr);
        bridge->remove_all_windows();
        game_messagebox_hidden(0);
        EXPECT_EQ(game_messagebox_result(), box_closed);
        EXPECT_EQ(game_messagebox_result(), 0u);
    }
    game_inputbox("c", "t", 1, 0, 1);
    bridge->remove_all_windows();
    game_inputbox_hidden(box_second, "");
    EXPECT_EQ(game_inputbox_result(), box_second);
    EXPECT_EQ(log_count(msg_error, "[game_bridge_t] removing window not inserted using bridge"), 0);
    EXPECT_EQ(ui_window_count(), 0);
}

TEST_F(game_module_data_t_test, a_second_input_box_while_one_is_shown_is_refused)
{
    start();
    game_inputbox("@@e_ma_passwordcaption@@", "", 1, 0, 1);
    c_item_t* first = bridge->find_window("modal", "inputbox");
    ASSERT_NE(first, nullptr);
    game_inputbox("again", "", 1, 0, 1);
    EXPECT_EQ(log_count(msg_error, "inputbox already active"), 1);
    EXPECT_EQ(bridge->find_window("modal", "inputbox"), first);
    EXPECT_EQ(game_inputbox_result(), box_open);
    game_inputbox_hidden(box_first, "secret");
    EXPECT_EQ(game_inputbox_result(), box_first);
    EXPECT_STREQ(game_inputbox_text(), "secret");
    EXPECT_EQ(game_inputbox_result(), 0u);
    EXPECT_EQ(ui_window_count(), 0);
    EXPECT_STREQ(game_inputbox_text(), "secret");   // kept until the next box shows
}

TEST_F(game_module_data_t_test, input_box_closed_without_ok_answers_cancel_and_cuts_long_text)
{
    start();
    game_inputbox("c", "", 1, 0, 1);
    const std::string long_text(600, 'x');
    game_inputbox_hidden(0, long_text.c_str());
    EXPECT_EQ(game_inputbox_result(), box_second);
    EXPECT_EQ(std::string(game_inputbox_text()), std::string(511, 'x'));
    game_inputbox("c", "", 1, 0, 1);
    EXPECT_STREQ(game_inputbox_text(), "");   // emptied when the next box shows
    game_inputbox("c", "", 0, 0, 1);          // show 0: nothing
    EXPECT_EQ(log_count(msg_error, "inputbox already active"), 0);
    game_inputbox_hidden(box_second, "");
    EXPECT_EQ(game_inputbox_result(), box_second);
}

TEST_F(game_module_data_t_test, splash_is_shown_once_and_hidden)
{
    start();
    c_item_t* splash = game_show_splash(true);
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(ui_get_splash(), splash);
    EXPECT_EQ(game_show_splash(false), splash);   // an existing splash is kept
    EXPECT_EQ(ui_wget("splash", "start"), nullptr);
    game_splash_text("@@sp_loading0@@", false);
    EXPECT_STREQ(game_get_splash_text(), "@@sp_loading0@@");
    game_hide_splash();
    EXPECT_EQ(ui_get_splash(), nullptr);
    EXPECT_EQ(ui_window_count(), 0);
}

TEST_F(game_module_data_t_test, g_console_opens_and_closes_the_console_window)
{
    struct row_t { const char* value; bool open; };
    const row_t rows[] = {{"1", true}, {"2", true}, {"0", false}, {"0", false}, {"1", true}, {"0", false}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.value);
        EXPECT_TRUE(g_console_changed(nullptr, r.value));
        EXPECT_EQ(ui_wget("system_02", "console") != nullptr, r.open);
        EXPECT_EQ(ui_window_count(), r.open ? 1 : 0);
    }
    EXPECT_EQ(log_count_containing(msg_error, "[ui]"), 0);
}

TEST_F(game_module_data_t_test, g_set_fov_takes_exactly_one_argument)
{
    start();
    cmd_t command = {"g_set_fov", &g_set_fov_command, {nullptr, nullptr}};
    ASSERT_TRUE(tw_cmd_register_command(&command));
    struct row_t { const char* line; f32 fov; };
    const row_t rows[] = {{"g_set_fov 65", 65.0f}, {"g_set_fov", 65.0f}, {"g_set_fov 50 60", 65.0f},
                          {"g_set_fov 72.5", 72.5f}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.line);
        exec(r.line);
        EXPECT_EQ(bridge->fov, r.fov);
    }
    EXPECT_TRUE(tw_cmd_unregister_command(&command));
}

// The profile's file name is remembered in g_last_profile as one value: quotes, separators and
// backslashes in it are never read as console text, and a name the console cannot hold (a line
// break) is reported and leaves the variable as it was.
TEST_F(game_module_data_t_test, the_last_profile_name_is_stored_as_text_and_never_run)
{
    write_file("/saves/keep", "");
    cvar_t last = {"g_last_profile", "unnamed", cvar_text, nullptr, 0, nullptr, nullptr, 0, nullptr, {}};
    ASSERT_TRUE(tw__cvar_register_variable(&last, 0));
    cmd_t probe = {"probe", &probe_handler, {}};
    ASSERT_TRUE(tw_cmd_register_command(&probe));
    probe_words.clear();
    struct row_t { const char* name; const char* file; const char* remembered; const char* report; };
    const row_t rows[] = {
        {"plain", "bob.def", "bob.def", nullptr},
        {"quote_and_separator", "a\"; probe x; \"b.def", "a\"; probe x; \"b.def", nullptr},
        {"trailing_backslash", "c\\", "c\\", nullptr},
        {"line_break", "d\nprobe y", "c\\",
         "[game_module_data] cannot remember the profile name \"d\nprobe y\" (a line break)"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(game_module_data_init(), 1u);
        std::snprintf(game_get_profile()->file_name, profile_name_size, "%s", r.file);   // as the menus write it
        EXPECT_EQ(game_module_data_release(), 0u);
        EXPECT_STREQ(cvar_t::get_value(&last), r.remembered);
        if (r.report) { EXPECT_EQ(log_count(msg_error, r.report), 1); }
    }
    EXPECT_TRUE(probe_words.empty());
    EXPECT_TRUE(tw_cmd_unregister_command(&probe));
}

}  // namespace
