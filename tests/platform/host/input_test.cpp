// The host's input: the trigger table, impulses, bindings, impulse values and edges, and
// bindings stored into and restored from a definition pool.
#include "platform/host/input.h"

#include <gtest/gtest.h>

#include <strings.h>

#include <limits>

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/engine.h"

namespace {

// A few impulses of the game's table, with the end row.
const inp_impulse_def_t game_impulses[] = {
    {100, "forward"}, {101, "backward"}, {130, "weap_fire"}, {134, "weap_irons"}, {156, "photopose"}, {0, nullptr},
};

// A clean host with devices and the impulses above; the engine bound, as the program binds it
// before anything stores bindings into its definition pools.
class input_t : public testing::Test {
protected:
    void SetUp() override
    {
        host_reset_all();
        ASSERT_TRUE(tolv_engine_bind(host_module()));
        ASSERT_TRUE(tw_inp_init_devices());
        ASSERT_TRUE(tw_inp_init_input(game_impulses));
    }
    void TearDown() override { host_reset_all(); }

    static const inp_trigger_t* trigger(const char* name) { return tw__inp_get_trigger_name(name); }
    static const inp_impulse_t* impulse(const char* name) { return tw__inp_get_impulse_name(name); }
    static bool bind(const char* trigger_name, const char* impulse_name)
    {
        return tw__inp_bind_impulse(trigger(trigger_name), impulse(impulse_name));
    }
    // Names of the triggers bound to an impulse, in search order.
    static std::vector<std::string> triggers_of(const char* impulse_name)
    {
        std::vector<std::string> names;
        const inp_impulse_t* i = impulse(impulse_name);
        for (const inp_trigger_t* t = tw__inp_search_trigger_impulse(i, nullptr); t; t = tw__inp_search_trigger_impulse(i, t))
            names.push_back(t->name);
        return names;
    }
    static std::vector<std::string> triggers_of_command(const char* command)
    {
        std::vector<std::string> names;
        for (const inp_trigger_t* t = tw__inp_search_trigger_command(command, nullptr); t; t = tw__inp_search_trigger_command(command, t))
            names.push_back(t->name);
        return names;
    }
};

using names_t = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Trigger table

struct trigger_case_t {
    const char* name;     // row name
    i32 code;             // keyboard scan code or mouse code
    const char* lookup;   // name as a caller writes it (any case)
    const char* shown;    // the trigger's name
    const char* label;    // what a player reads for it
    char character;       // what the key types
    u32 flags;
};

const trigger_case_t trigger_cases[] = {
    {"escape", 1, "escape", "ESCAPE", "Escape", 0, inp_trigger_nonchar},
    {"digit_one", 2, "1", "1", "1", '1', 0},
    {"digit_zero", 11, "0", "0", "0", '0', 0},
    {"letter_q", 16, "q", "Q", "Q", 'q', 0},
    {"enter", 28, "Enter", "ENTER", "Enter", 0, inp_trigger_nonchar},
    {"grave", 41, "grave", "GRAVE", "Backquote", '`', 0},
    {"space", 57, "space", "SPACE", "Space", ' ', 0},
    {"f1", 59, "f1", "F1", "F1", 0, inp_trigger_nonchar},
    {"f5_the_score_key", 63, "F5", "F5", "F5", 0, inp_trigger_nonchar},
    {"f7_the_mark_key", 65, "f7", "F7", "F7", 0, inp_trigger_nonchar},
    {"f8_the_clear_key", 66, "f8", "F8", "F8", 0, inp_trigger_nonchar},
    {"pause", 69, "pause", "PAUSE", "Pause", 0, inp_trigger_nonchar},
    {"f11", 87, "f11", "F11", "F11", 0, inp_trigger_nonchar},
    {"f12_the_screenshot_key", 88, "f12", "F12", "F12", 0, inp_trigger_nonchar},
    {"keypad_enter", 156, "numenter", "NUMENTER", "Keypad Enter", 0, inp_trigger_nonchar},
    {"page_up", 201, "pgup", "PGUP", "Page up", 0, inp_trigger_nonchar},
    {"page_down", 209, "pgdn", "PGDN", "Page down", 0, inp_trigger_nonchar},
    {"mouse_up", 258, "mouseup", "MOUSEUP", "Mouse towards you", 0, inp_trigger_mouse | inp_trigger_nonchar | inp_trigger_analog},
    {"wheel_up", 270, "mousewheelup", "MOUSEWHEELUP", "Mouse wheel up", 0, inp_trigger_mouse | inp_trigger_nonchar},
    {"wheel_down", 271, "mousewheeldown", "MOUSEWHEELDOWN", "Mouse wheel down", 0, inp_trigger_mouse | inp_trigger_nonchar},
    {"joystick_button_32", 311, "joy32", "JOY32", "Joystick button 32", 0, inp_trigger_joystick | inp_trigger_nonchar},
    {"first_joystick", 323, "joystick1", "JOYSTICK1", "Joystick 1", 0,
     inp_trigger_joystick | inp_trigger_nonchar | inp_trigger_analog | inp_trigger_device},
    {"left_button", 262, "mouse1", "MOUSE1", "Left mouse button", 0, inp_trigger_mouse | inp_trigger_nonchar},
    {"middle_button", 264, "Mouse3", "MOUSE3", "Middle mouse button", 0, inp_trigger_mouse | inp_trigger_nonchar},
};

class inp_trigger_lookup_t : public testing::TestWithParam<trigger_case_t> {
protected:
    void SetUp() override { host_reset_all(); }
    void TearDown() override { host_reset_all(); }
};

TEST_P(inp_trigger_lookup_t, finds_the_same_record_by_code_and_by_name)
{
    const trigger_case_t& c = GetParam();
    const inp_trigger_t* by_code = tw__inp_get_trigger_code(c.code);
    ASSERT_NE(by_code, nullptr);
    EXPECT_STREQ(by_code->name, c.shown);
    EXPECT_STREQ(by_code->label, c.label);
    EXPECT_EQ(by_code->code, c.code);
    EXPECT_EQ(by_code->character, c.character);
    EXPECT_EQ(by_code->flags, c.flags);
    EXPECT_EQ(tw__inp_get_trigger_name(c.lookup), by_code);
}
INSTANTIATE_TEST_SUITE_P(cases, inp_trigger_lookup_t, testing::ValuesIn(trigger_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(inp_trigger_table_t, every_name_and_code_leads_back_to_its_trigger)
{
    i32 count = 0;
    const inp_trigger_t* table = host_input_triggers(&count);
    ASSERT_GT(count, 100);
    for (i32 i = 0; i < count; ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(tw__inp_get_trigger_code(table[i].code), &table[i]);
        EXPECT_EQ(tw__inp_get_trigger_name(table[i].name), &table[i]);
        if (i > 0) {
            EXPECT_LT(table[i - 1].code, table[i].code);
        }
        for (i32 j = 0; j < i; ++j) EXPECT_NE(strcasecmp(table[i].name, table[j].name), 0) << table[j].name;
        // A player tells every trigger from the others by what the UI shows for it.
        ASSERT_NE(table[i].label, nullptr);
        EXPECT_NE(table[i].label[0], '\0');
        for (i32 j = 0; j < i; ++j) EXPECT_NE(strcasecmp(table[i].label, table[j].label), 0) << table[j].label;
        // Stored bindings use names as bare object names: no blanks, no lower case.
        for (const char* p = table[i].name; *p; ++p) EXPECT_TRUE((*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) << p;
    }
}

TEST(inp_trigger_table_t, unknown_codes_and_names_find_nothing)
{
    for (i32 code : {-1, 0, 84, 255, 260, 261, 272, 312, inp_joystick_code, inp_trigger_codes, 100000}) EXPECT_EQ(tw__inp_get_trigger_code(code), nullptr) << code;
    for (const char* name : {"", "NOPE", "F13", "mouse9"}) EXPECT_EQ(tw__inp_get_trigger_name(name), nullptr) << name;
    EXPECT_EQ(tw__inp_get_trigger_name(nullptr), nullptr);
}

// The key names of the game's built-in controls: every one must be a trigger, or restoring the
// defaults would drop that binding.
TEST(inp_trigger_table_t, knows_every_key_of_the_built_in_controls)
{
    const char* names[] = {
        "grave", "f12", "w", "uarrow", "s", "darrow", "a", "d", "lshift", "rshift", "caps", "larrow", "rarrow",
        "pgup", "pgdn", "f1", "f2", "f3", "f", "mouse1", "r", "space", "g", "i", "mouse3", "numplus",
        "mousewheelup", "numminus", "mousewheeldown", "comma", "period", "slash", "x", "z", "c", "enter", "t",
        "numenter", "num4", "num6", "nummultiply", "numslash", "mouseup", "mousedown", "mouseleft", "mouseright",
    };
    for (const char* name : names) EXPECT_NE(tw__inp_get_trigger_name(name), nullptr) << name;
}

// ---------------------------------------------------------------------------------------------
// Impulses

TEST_F(input_t, impulses_are_found_by_name_and_number)
{
    const inp_impulse_t* forward = tw__inp_get_impulse_code(100, 0);
    ASSERT_NE(forward, nullptr);
    EXPECT_STREQ(forward->name, "forward");
    EXPECT_EQ(tw__inp_get_impulse_name("FORWARD"), forward);
    EXPECT_EQ(tw__inp_get_impulse_code(123, 0), nullptr);   // a number the table leaves out
    EXPECT_EQ(tw__inp_get_impulse_name("fly"), nullptr);
}

TEST_F(input_t, bad_rows_of_an_impulse_table_are_reported_and_left_out)
{
    const inp_impulse_def_t table[] = {
        {100, "forward"},
        {101, "Forward"},                                   // the name again, other case
        {-3, "back"},
        {102, "a_name_of_thirty_two_characters_"},
        {103, nullptr},
        {104, "run"},
        {0, nullptr},
    };
    EXPECT_FALSE(tw_inp_init_input(table));
    EXPECT_EQ(log_count(msg_error, "[input] impulse name Forward is already used by impulse 100"), 1);
    EXPECT_EQ(log_count(msg_error, "[input] impulse number -3 is not above 0"), 1);
    EXPECT_EQ(log_count(msg_error, "[input] impulse 102 needs a name of 1 to 31 characters"), 1);
    EXPECT_EQ(log_count(msg_error, "[input] impulse 103 needs a name of 1 to 31 characters"), 1);
    EXPECT_NE(tw__inp_get_impulse_name("run"), nullptr);
    EXPECT_EQ(tw__inp_get_impulse_code(101, 0), nullptr);
    EXPECT_FALSE(tw_inp_init_input(nullptr));
    EXPECT_EQ(log_count(msg_error, "[input] inp_init_input without an impulse table"), 1);
}

TEST_F(input_t, a_new_table_drops_bindings_of_impulses_it_no_longer_has)
{
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(bind("mouse1", "weap_fire"));
    const inp_impulse_def_t smaller[] = {{100, "forward"}, {0, nullptr}};
    ASSERT_TRUE(tw_inp_init_input(smaller));
    EXPECT_EQ(triggers_of("forward"), names_t{"W"});
    const inp_impulse_t* fire = tw__inp_name_impulse(130, "weap_fire");
    EXPECT_EQ(tw__inp_search_trigger_impulse(fire, nullptr), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Bindings

TEST_F(input_t, triggers_of_an_impulse_come_in_bind_order)
{
    ASSERT_TRUE(bind("uarrow", "forward"));
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(bind("mouse1", "weap_fire"));
    EXPECT_EQ(triggers_of("forward"), (names_t{"UARROW", "W"}));
    // Binding a trigger again moves it to the end; binding it elsewhere takes it away.
    ASSERT_TRUE(bind("uarrow", "forward"));
    EXPECT_EQ(triggers_of("forward"), (names_t{"W", "UARROW"}));
    ASSERT_TRUE(bind("w", "backward"));
    EXPECT_EQ(triggers_of("forward"), names_t{"UARROW"});
    EXPECT_EQ(triggers_of("backward"), names_t{"W"});
    // A trigger bound elsewhere is no starting point for the search of this impulse.
    EXPECT_EQ(tw__inp_search_trigger_impulse(impulse("forward"), trigger("w")), nullptr);
}

TEST_F(input_t, unbinding_an_impulse_frees_all_its_triggers)
{
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(bind("uarrow", "forward"));
    ASSERT_TRUE(bind("s", "backward"));
    EXPECT_EQ(tw__inp_unbind_impulse(impulse("forward")), 2);
    EXPECT_EQ(triggers_of("forward"), names_t{});
    EXPECT_EQ(triggers_of("backward"), names_t{"S"});
    EXPECT_EQ(tw__inp_unbind_impulse(nullptr), 0);
}

TEST_F(input_t, bindings_refuse_missing_and_foreign_records)
{
    // The controls screen passes unset triggers (no record) through the same calls.
    EXPECT_FALSE(tw__inp_bind_impulse(tw__inp_get_trigger_code(-1), impulse("forward")));
    EXPECT_FALSE(tw__inp_bind_impulse(trigger("w"), nullptr));
    EXPECT_FALSE(tw__inp_bind_command(nullptr, "console", true));
    const inp_trigger_t copy = *trigger("w");
    const inp_impulse_t impulse_copy = *impulse("forward");
    EXPECT_FALSE(tw__inp_bind_impulse(&copy, impulse("forward")));
    EXPECT_FALSE(tw__inp_bind_impulse(trigger("w"), &impulse_copy));
    EXPECT_EQ(tw__inp_search_trigger_impulse(&impulse_copy, nullptr), nullptr);
    EXPECT_EQ(triggers_of("forward"), names_t{});
}

TEST_F(input_t, commands_bind_search_and_unbind_by_text)
{
    ASSERT_TRUE(tw__inp_bind_command(trigger("grave"), "console", true));
    ASSERT_TRUE(tw__inp_bind_command(trigger("f11"), "CONSOLE", false));
    ASSERT_TRUE(tw__inp_bind_command(trigger("f12"), "screenshot", true));
    EXPECT_EQ(triggers_of_command("console"), (names_t{"GRAVE", "F11"}));
    EXPECT_EQ(tw_inp_unbind_command("console"), 2);
    EXPECT_EQ(triggers_of_command("console"), names_t{});
    EXPECT_EQ(triggers_of_command("screenshot"), names_t{"F12"});
    // A command replaces an impulse binding of the same trigger and the other way round.
    ASSERT_TRUE(bind("f12", "photopose"));
    EXPECT_EQ(triggers_of_command("screenshot"), names_t{});
}

TEST_F(input_t, empty_and_over_long_commands_are_refused)
{
    const std::string long_command(inp_command_size, 'x');
    EXPECT_FALSE(tw__inp_bind_command(trigger("f12"), long_command.c_str(), false));
    EXPECT_EQ(log_count(msg_warning, "[input] command for F12 longer than 127 characters"), 1);
    EXPECT_FALSE(tw__inp_bind_command(trigger("f12"), "", false));
    EXPECT_EQ(log_count(msg_warning, "[input] no command to bind to F12"), 1);
    const std::string longest(inp_command_size - 1, 'x');
    EXPECT_TRUE(tw__inp_bind_command(trigger("f12"), longest.c_str(), false));
    EXPECT_EQ(triggers_of_command(longest.c_str()), names_t{"F12"});
}

// ---------------------------------------------------------------------------------------------
// Values and edges

TEST_F(input_t, a_press_shows_in_the_value_at_once_and_as_an_edge_for_one_frame)
{
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(host_input_press(17, 1.0f));
    EXPECT_EQ(tw_inp_impulse_value(100), 1.0f);
    EXPECT_FALSE(tw_inp_impulse_is_activated(100));   // edges belong to the next frame
    host_input_next_frame();
    EXPECT_TRUE(tw_inp_impulse_is_activated(100));
    EXPECT_TRUE(host_input_press(17, 1.0f));          // still held: no new edge
    host_input_next_frame();
    EXPECT_FALSE(tw_inp_impulse_is_activated(100));
    EXPECT_EQ(tw_inp_impulse_value(100), 1.0f);
    EXPECT_TRUE(host_input_press(17, 0.0f));
    EXPECT_EQ(tw_inp_impulse_value(100), 0.0f);
}

TEST_F(input_t, an_impulse_takes_the_largest_value_of_its_triggers)
{
    ASSERT_TRUE(bind("mouseup", "forward"));
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(host_input_press(258, 2.5f));   // movement keeps its distance
    ASSERT_TRUE(host_input_press(17, 7.0f));    // a key is pressed or not
    EXPECT_EQ(tw_inp_impulse_value(100), 2.5f);
    ASSERT_TRUE(host_input_press(258, 0.0f));
    EXPECT_EQ(tw_inp_impulse_value(100), 1.0f);
    // Unbinding the held trigger takes its value away.
    EXPECT_EQ(tw__inp_unbind_impulse(impulse("forward")), 2);
    EXPECT_EQ(tw_inp_impulse_value(100), 0.0f);
}

TEST_F(input_t, presses_are_refused_without_devices_while_frozen_or_inactive)
{
    ASSERT_TRUE(bind("w", "forward"));
    EXPECT_FALSE(host_input_press(84, 1.0f));     // no trigger has this code
    EXPECT_FALSE(host_input_press(17, -1.0f));
    EXPECT_FALSE(host_input_press(17, std::numeric_limits<f32>::quiet_NaN()));

    ASSERT_TRUE(host_input_press(17, 1.0f));
    tw_inp_freeze_input();
    EXPECT_EQ(tw_inp_impulse_value(100), 0.0f);
    EXPECT_FALSE(host_input_press(17, 1.0f));
    EXPECT_TRUE(tw_inp_thaw_input());
    EXPECT_EQ(tw_inp_impulse_value(100), 0.0f);   // freezing let the key go

    ASSERT_TRUE(host_input_press(17, 1.0f));
    tw_inp_set_active(false);
    EXPECT_FALSE(tw_inp_is_active());
    EXPECT_FALSE(host_input_press(17, 1.0f));
    tw_inp_set_active(true);
    EXPECT_EQ(tw_inp_impulse_value(100), 0.0f);

    tw_inp_shutdown_devices();
    EXPECT_FALSE(host_input_press(17, 1.0f));
    EXPECT_FALSE(tw_inp_thaw_input());
}

TEST_F(input_t, impulses_read_zero_while_not_handled)
{
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(host_input_press(17, 1.0f));
    host_input_next_frame();
    tw_inp_handle_impulses(false);
    EXPECT_EQ(tw_inp_impulse_value(100), 0.0f);
    EXPECT_FALSE(tw_inp_impulse_is_activated(100));
    tw_inp_handle_impulses(true);
    EXPECT_EQ(tw_inp_impulse_value(100), 1.0f);
}

i32 probe_runs = 0;
void probe_command()
{
    ++probe_runs;
}
cmd_t probe = {"probe", &probe_command, {nullptr, nullptr}};

TEST_F(input_t, a_command_runs_once_per_press)
{
    probe_runs = 0;
    ASSERT_TRUE(tw_cmd_register_command(&probe));
    ASSERT_TRUE(tw__inp_bind_command(trigger("f12"), "probe", true));
    ASSERT_TRUE(host_input_press(88, 1.0f));
    ASSERT_TRUE(host_input_press(88, 1.0f));
    EXPECT_EQ(probe_runs, 1);
    ASSERT_TRUE(host_input_press(88, 0.0f));
    ASSERT_TRUE(host_input_press(88, 1.0f));
    EXPECT_EQ(probe_runs, 2);
}

// ---------------------------------------------------------------------------------------------
// Stored bindings

def_pool_t* read_pool(def_pool_t* pool, const char* text)
{
    EXPECT_TRUE(pool->read_from(text, -1, "bindings"));
    return pool;
}

// Defaults shaped as the game's built-in controls.
constexpr const char defaults_text[] = R"(commands {
    grave { command = "console" privileged = 1 }
}
impulses {
    w { impulse = "forward" }
    uarrow { impulse = "forward" }
    s { impulse = "backward" }
    i { impulse = "weap_irons" }
    mouse3 { impulse = "weap_irons" }
    mouse1 { impulse = "weap_fire" }
}
)";

// Storing with the n-th host allocation failing, for every n the store makes: a message, and
// every block given back.
TEST_F(input_t, a_store_without_memory_fails_with_a_message_and_leaks_nothing)
{
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(tw__inp_bind_command(trigger("f12"), "say \"a long command for a key\"", false));
    fail_each_allocation({}, [] {
        def_obj_t stored("bindings");
        return tw_inp_store_bindings(&stored);
    });
}

// The pool holds the bindings a profile stored earlier. A store that fails on any of its
// allocations leaves them exactly as they were, so that a profile saved after it keeps every one.
TEST_F(input_t, a_store_that_cannot_complete_leaves_the_stored_bindings_as_they_were)
{
    constexpr const char earlier[] = R"(impulses { s { impulse = "backward" } a { impulse = "weap_fire" } }
commands { f1 { command = "console" privileged = 1 } }
unbound { photopose = 1 })";
    const auto text_of = [](const def_pool_t& pool) {
        char text[2048];
        EXPECT_LT(pool.write_to_mem(text, sizeof text), static_cast<i32>(sizeof text));
        return std::string(text);
    };
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(tw__inp_bind_command(trigger("f12"), "say \"a long command for a key\"", false));
    def_obj_t counted("bindings");
    read_pool(&counted, earlier);
    const std::string before = text_of(counted);
    const i64 first = host_memory_allocations();
    ASSERT_TRUE(tw_inp_store_bindings(&counted));
    const i64 count = host_memory_allocations() - first;
    ASSERT_NE(text_of(counted), before);
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        def_obj_t stored("bindings");
        read_pool(&stored, earlier);
        host_messages_reset();
        host_memory_fail_nth(static_cast<i32>(n));
        const bool done = tw_inp_store_bindings(&stored);
        host_memory_fail_nth(0);
        EXPECT_FALSE(done);
        EXPECT_EQ(text_of(stored), before);
        EXPECT_EQ(log_count(msg_error, "[input] cannot store the bindings (out of memory): the stored ones stay as they were"), 1);
        if (HasFailure()) break;
    }
}

TEST_F(input_t, bindings_survive_a_store_and_restore)
{
    ASSERT_TRUE(bind("uarrow", "forward"));   // primary before secondary, against code order
    ASSERT_TRUE(bind("w", "forward"));
    ASSERT_TRUE(bind("1", "weap_fire"));      // a digit as an object name
    ASSERT_TRUE(tw__inp_bind_command(trigger("grave"), "console", true));
    ASSERT_TRUE(tw__inp_bind_command(trigger("f12"), "say \"a b\"", false));

    def_obj_t stored("bindings");
    ASSERT_TRUE(tw_inp_store_bindings(&stored));
    // Through the file text as a profile keeps it.
    char text[2048];
    ASSERT_LT(stored.write_to_mem(text, sizeof text), static_cast<i32>(sizeof text));
    def_pool_t reread;
    read_pool(&reread, text);

    ASSERT_TRUE(tw__inp_restore_bindings(nullptr, nullptr, 0));
    EXPECT_EQ(triggers_of("forward"), names_t{});
    ASSERT_TRUE(tw__inp_restore_bindings(nullptr, &reread, 0));
    EXPECT_EQ(triggers_of("forward"), (names_t{"UARROW", "W"}));
    EXPECT_EQ(triggers_of("weap_fire"), names_t{"1"});
    EXPECT_EQ(triggers_of("backward"), names_t{});
    EXPECT_EQ(triggers_of_command("console"), names_t{"GRAVE"});
    EXPECT_EQ(triggers_of_command("say \"a b\""), names_t{"F12"});

    // Stored again, the text is the same.
    def_obj_t again("bindings");
    ASSERT_TRUE(tw_inp_store_bindings(&again));
    char text_again[2048];
    again.write_to_mem(text_again, sizeof text_again);
    EXPECT_STREQ(text_again, text);
}

TEST_F(input_t, stored_bindings_replace_the_defaults_of_what_they_name)
{
    def_pool_t defaults;
    read_pool(&defaults, defaults_text);
    // The player moved "forward" to I, and left "weap_irons" without a key.
    def_pool_t player;
    read_pool(&player, "impulses { i { impulse = \"forward\" } }  unbound { weap_irons = 1 }");
    ASSERT_TRUE(tw__inp_restore_bindings(&defaults, &player, 0));
    EXPECT_EQ(triggers_of("forward"), names_t{"I"});
    EXPECT_EQ(triggers_of("weap_irons"), names_t{});
    EXPECT_EQ(triggers_of("backward"), names_t{"S"});            // not named: the default stays
    EXPECT_EQ(triggers_of("weap_fire"), names_t{"MOUSE1"});
    EXPECT_EQ(triggers_of_command("console"), names_t{"GRAVE"});
    // Without stored bindings the defaults come back whole.
    ASSERT_TRUE(tw__inp_restore_bindings(&defaults, nullptr, 0));
    EXPECT_EQ(triggers_of("forward"), (names_t{"W", "UARROW"}));
    EXPECT_EQ(triggers_of("weap_irons"), (names_t{"I", "MOUSE3"}));
}

TEST_F(input_t, an_impulse_stored_without_keys_stays_without_keys)
{
    def_pool_t defaults;
    read_pool(&defaults, defaults_text);
    ASSERT_TRUE(tw__inp_restore_bindings(&defaults, nullptr, 0));
    EXPECT_EQ(tw__inp_unbind_impulse(impulse("weap_irons")), 2);
    def_obj_t stored("bindings");
    ASSERT_TRUE(tw_inp_store_bindings(&stored));
    ASSERT_TRUE(tw__inp_restore_bindings(&defaults, &stored, 0));
    EXPECT_EQ(triggers_of("weap_irons"), names_t{});
    EXPECT_EQ(triggers_of("forward"), (names_t{"W", "UARROW"}));
}

TEST_F(input_t, entries_that_cannot_be_bound_are_reported_and_skipped)
{
    def_pool_t broken;
    read_pool(&broken, R"(impulses {
    nokey { impulse = "forward" }
    w { impulse = "fly" }
    s { impulse = "backward" }
}
commands { f12 { privileged = 1 } })");
    EXPECT_FALSE(tw__inp_restore_bindings(&broken, nullptr, 0));
    EXPECT_EQ(log_count(msg_warning, "[input] default bindings: cannot bind nokey to impulse forward"), 1);
    EXPECT_EQ(log_count(msg_warning, "[input] default bindings: cannot bind w to impulse fly"), 1);
    EXPECT_EQ(log_count(msg_warning, "[input] default bindings: cannot bind f12 to command (none)"), 1);
    EXPECT_EQ(triggers_of("backward"), names_t{"S"});
    EXPECT_FALSE(tw_inp_store_bindings(nullptr));
    EXPECT_EQ(log_count(msg_error, "[input] inp_store_bindings without a pool"), 1);
}

}  // namespace

// ---- The UI's events ---------------------------------------------------------------------------

namespace {

// The events waiting for the UI, taken in order.
std::vector<ui_event_t> take_ui_events()
{
    std::vector<ui_event_t> events;
    ui_event_t e;
    while (host_input_next_ui_event(&e)) events.push_back(e);
    return events;
}

}  // namespace

// The left button is bit 1 alone: the right one (bit 4) is the button that drags and steps a
// choice back, so a left press must not carry it.
TEST_F(input_t, each_button_reaches_the_ui_with_its_own_bit)
{
    struct row_t { const char* name; i32 code; u32 down, up; u8 buttons; u32 joy; };
    const row_t rows[] = {
        {"left", 262, ui_ev_mouse_down, ui_ev_mouse_up, ui_mouse_first, 0},
        {"right", 263, ui_ev_mouse_down, ui_ev_mouse_up, ui_mouse_second, 0},
        {"middle", 264, ui_ev_mouse_down, ui_ev_mouse_up, ui_mouse_third, 0},
        {"joystick_1", 280, ui_ev_joy_down, ui_ev_joy_up, 0, 0x1},
        {"joystick_3", 282, ui_ev_joy_down, ui_ev_joy_up, 0, 0x4},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(host_input_press(r.code, 1.0f));
        ASSERT_TRUE(host_input_press(r.code, 0.0f));
        const std::vector<ui_event_t> got = take_ui_events();
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].type, r.down);
        EXPECT_EQ(got[1].type, r.up);
        for (const ui_event_t& e : got) {
            EXPECT_EQ(e.buttons, r.buttons);
            EXPECT_EQ(e.joy_buttons, r.joy);
        }
    }
    EXPECT_STREQ(tw__inp_get_trigger_code(287)->name, "JOY8");
}

TEST_F(input_t, presses_and_pointer_moves_become_ui_events_in_order)
{
    struct step_t { i32 code; f32 value; };   // code 0: move the pointer to (value, 700 - value)
    struct want_t { u32 type; u16 key; u32 character; u8 buttons; u8 modifiers; f32 x, y; };
    const step_t steps[] = {
        {30, 1.0f},     // A down
        {30, 1.0f},     // still down: no change, no event
        {30, 0.0f},     // A up
        {0, 300.0f},    // pointer to (300, 400)
        {262, 1.0f},    // MOUSE1 down at the pointer
        {0, 310.0f},    // dragging
        {262, 0.0f},    // MOUSE1 up
        {42, 1.0f},     // LSHIFT down
        {57, 1.0f},     // SPACE with shift held
        {263, 1.0f},    // MOUSE2 down
    };
    for (const step_t& s : steps) {
        if (s.code == 0) {
            ASSERT_TRUE(host_input_move_pointer(s.value, 700.0f - s.value));
        }
        else ASSERT_TRUE(host_input_press(s.code, s.value));
    }
    const want_t want[] = {
        {ui_ev_key_down, 30, 'a', 0, 0, 0, 0},
        {ui_ev_key_up, 30, 0, 0, 0, 0, 0},
        {ui_ev_mouse_move, 0, 0, 0, 0, 300, 400},
        {ui_ev_mouse_down, 0, 0, ui_mouse_first, 0, 300, 400},
        {ui_ev_mouse_move, 0, 0, ui_mouse_first, 0, 310, 390},
        {ui_ev_mouse_up, 0, 0, ui_mouse_first, 0, 310, 390},
        {ui_ev_key_down, 42, 0, 0, ui_mod_shift, 0, 0},
        {ui_ev_key_down, 57, ' ', 0, ui_mod_shift, 0, 0},
        {ui_ev_mouse_down, 0, 0, ui_mouse_second, ui_mod_shift, 310, 390},
    };
    const std::vector<ui_event_t> got = take_ui_events();
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].type, want[i].type);
        EXPECT_EQ(got[i].key, want[i].key);
        EXPECT_EQ(got[i].character, want[i].character);
        EXPECT_EQ(got[i].buttons, want[i].buttons);
        EXPECT_EQ(got[i].modifiers, want[i].modifiers);
        if (got[i].type >= ui_ev_mouse_down) {
            EXPECT_FLOAT_EQ(got[i].x, want[i].x);
            EXPECT_FLOAT_EQ(got[i].y, want[i].y);
        }
    }
    EXPECT_TRUE(take_ui_events().empty());
}

// What a key types as Shift and Caps Lock turn it, through the console's in_press as through a
// press of the device: Shift gives the capital or the sign above the key, Caps Lock capitals of
// the letters alone (and small ones again with Shift), the numeric pad its own sign.
TEST_F(input_t, keys_type_what_shift_and_caps_lock_make_of_them)
{
    struct row_t {
        const char* name;
        const char* presses;   // console text that leaves the last key's press as the last event
        u32 character;
    };
    const row_t rows[] = {
        {"a_letter_is_small", "in_press A", 'a'},
        {"shift_makes_a_capital", "in_press LSHIFT; in_press A", 'A'},
        {"the_right_shift_too", "in_press RSHIFT; in_press B", 'B'},
        {"shift_minus_is_the_underscore", "in_press LSHIFT; in_press MINUS", '_'},
        {"shift_two_is_the_at_sign", "in_press LSHIFT; in_press 2", '@'},
        {"shift_apostrophe_is_the_quote", "in_press LSHIFT; in_press APOSTROPHE", '"'},
        {"shift_backslash_is_the_bar", "in_press LSHIFT; in_press BACKSLASH", '|'},
        {"a_digit_without_shift", "in_press 2", '2'},
        {"caps_lock_makes_capitals", "in_press CAPS; in_release CAPS; in_press Q", 'Q'},
        {"caps_lock_leaves_digits", "in_press CAPS; in_release CAPS; in_press 2", '2'},
        {"shift_under_caps_lock_is_small", "in_press CAPS; in_release CAPS; in_press LSHIFT; in_press Q", 'q'},
        {"caps_lock_twice_is_off", "in_press CAPS; in_release CAPS; in_press CAPS; in_release CAPS; in_press Q", 'q'},
        {"the_pad_keeps_its_minus", "in_press LSHIFT; in_press NUMMINUS", '-'},
        {"shift_space_is_a_space", "in_press LSHIFT; in_press SPACE", ' '},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        host_input_reset();
        ASSERT_TRUE(tw_inp_init_devices());
        tw_cmd_execute(r.presses);
        const std::vector<ui_event_t> got = take_ui_events();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().type, ui_ev_key_down);
        EXPECT_EQ(got.back().character, r.character);
    }
}

TEST_F(input_t, the_pointer_stays_on_the_reference_screen)
{
    ASSERT_TRUE(host_input_move_pointer(-5.0f, 2000.0f));
    ASSERT_TRUE(host_input_press(262, 1.0f));
    const std::vector<ui_event_t> got = take_ui_events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].x, 0.0f);
    EXPECT_EQ(got[1].y, ui_ref_height);
}

TEST_F(input_t, a_full_ui_queue_drops_its_oldest_events_and_freezing_lets_held_keys_go_up)
{
    // 40 presses and releases: 80 events, of which the newest 64 wait.
    for (i32 i = 0; i < 40; ++i) {
        ASSERT_TRUE(host_input_press(30, 1.0f));
        ASSERT_TRUE(host_input_press(30, 0.0f));
    }
    std::vector<ui_event_t> got = take_ui_events();
    ASSERT_EQ(got.size(), 64u);
    EXPECT_EQ(got.front().type, ui_ev_key_down);
    EXPECT_EQ(got.back().type, ui_ev_key_up);

    // Freezing lets the held key and button go up, then takes nothing more.
    ASSERT_TRUE(host_input_press(30, 1.0f));
    ASSERT_TRUE(host_input_press(262, 1.0f));
    (void)take_ui_events();
    tw_inp_freeze_input();
    got = take_ui_events();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, ui_ev_key_up);
    EXPECT_EQ(got[0].key, 30);
    EXPECT_EQ(got[1].type, ui_ev_mouse_up);
    EXPECT_FALSE(host_input_move_pointer(10.0f, 10.0f));
    EXPECT_FALSE(host_input_press(30, 1.0f));
    EXPECT_TRUE(take_ui_events().empty());
}

namespace {

// Relative mouse reporting is on for a fresh host, follows its setter and is on again after a
// reset.
TEST(input_mouse_delta_t, relative_reporting_follows_its_setter_and_a_reset)
{
    host_input_reset();
    EXPECT_TRUE(tw_inp_mouse_reports_delta());
    tw_inp_set_mouse_reports_delta(false);
    EXPECT_FALSE(tw_inp_mouse_reports_delta());
    tw_inp_set_mouse_reports_delta(true);
    EXPECT_TRUE(tw_inp_mouse_reports_delta());
    tw_inp_set_mouse_reports_delta(false);
    host_input_reset();
    EXPECT_TRUE(tw_inp_mouse_reports_delta());
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Joysticks

// The capture pop-up reads a joystick's axes through the record of code 322 + its number: the
// record must follow the scripted stick at once, and stay apart from the other joysticks.
TEST_F(input_t, a_joystick_record_reads_its_scripted_axes_live)
{
    const inp_trigger_t* second = tw__inp_get_trigger_code(inp_joystick_code + 2);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->axes, nullptr);
    EXPECT_EQ(second->axes[15], 0.0f);
    ASSERT_TRUE(host_input_joystick_axis(2, 15, -0.75f));
    ASSERT_TRUE(host_input_joystick_axis(2, 0, 1.0f));
    EXPECT_EQ(second->axes[15], -0.75f);
    EXPECT_EQ(second->axes[0], 1.0f);
    EXPECT_EQ(tw__inp_get_trigger_code(inp_joystick_code + 1)->axes[15], 0.0f);
    EXPECT_EQ(tw__inp_get_trigger_code(262)->axes, nullptr);
    host_input_reset();
    EXPECT_EQ(second->axes[15], 0.0f);
}

TEST_F(input_t, joystick_axes_refuse_what_no_stick_reports)
{
    struct row_t { const char* name; i32 joystick, axis; f32 value; };
    const row_t rows[] = {
        {"joystick_0", 0, 0, 0.5f}, {"joystick_5", 5, 0, 0.5f}, {"axis_16", 1, 16, 0.5f},
        {"axis_minus_1", 1, -1, 0.5f}, {"above_1", 1, 0, 1.5f}, {"nan", 1, 0, std::numeric_limits<f32>::quiet_NaN()},
    };
    for (const row_t& r : rows) EXPECT_FALSE(host_input_joystick_axis(r.joystick, r.axis, r.value)) << r.name;
    for (i32 code = inp_joystick_code + 1; code <= inp_joystick_code + inp_joystick_count; ++code)
        for (i32 axis = 0; axis < inp_joystick_axes; ++axis) EXPECT_EQ(tw__inp_get_trigger_code(code)->axes[axis], 0.0f);
}

// A joystick as a whole is no key: pressing or binding it would make an impulse read a stick
// that never goes up.
TEST_F(input_t, a_joystick_is_neither_pressed_nor_bound)
{
    const inp_trigger_t* stick = tw__inp_get_trigger_name("joystick1");
    ASSERT_NE(stick, nullptr);
    EXPECT_FALSE(host_input_press(stick->code, 1.0f));
    EXPECT_FALSE(tw__inp_bind_impulse(stick, impulse("forward")));
    EXPECT_FALSE(tw__inp_bind_command(stick, "screenshot", false));
    EXPECT_EQ(log_count_containing(msg_warning, "[input] JOYSTICK1 is a joystick"), 2);
    EXPECT_TRUE(triggers_of("forward").empty());
    EXPECT_TRUE(triggers_of_command("screenshot").empty());
    EXPECT_TRUE(bind("joy32", "forward"));
    EXPECT_EQ(triggers_of("forward"), names_t{"JOY32"});
}

TEST_F(input_t, dead_zones_are_kept_per_joystick_and_axis)
{
    EXPECT_TRUE(tw__inp_joy_set_dead_zone(inp_joystick_code + 1, 0.25f, 3));
    EXPECT_TRUE(tw__inp_joy_set_dead_zone(inp_joystick_code + 4, 1.0f, 15));
    EXPECT_EQ(tw_inp_joy_get_dead_zone(inp_joystick_code + 1, 3), 0.25f);
    EXPECT_EQ(tw_inp_joy_get_dead_zone(inp_joystick_code + 4, 15), 1.0f);
    EXPECT_EQ(tw_inp_joy_get_dead_zone(inp_joystick_code + 2, 3), 0.0f);
    struct row_t { const char* name; i32 device; f32 zone; i32 axis; };
    const row_t refused[] = {
        {"no_joystick", inp_joystick_code, 0.1f, 0}, {"fifth", inp_joystick_code + 5, 0.1f, 0},
        {"a_key", 17, 0.1f, 0}, {"axis_16", inp_joystick_code + 1, 0.1f, 16},
        {"negative", inp_joystick_code + 1, -0.1f, 3}, {"above_1", inp_joystick_code + 1, 1.1f, 3},
    };
    for (const row_t& r : refused) {
        EXPECT_FALSE(tw__inp_joy_set_dead_zone(r.device, r.zone, r.axis)) << r.name;
        if (r.zone >= 0.0f && r.zone <= 1.0f) { EXPECT_EQ(tw_inp_joy_get_dead_zone(r.device, r.axis), 0.0f) << r.name; }
    }
    EXPECT_EQ(tw_inp_joy_get_dead_zone(inp_joystick_code + 1, 3), 0.25f);
    EXPECT_EQ(log_count_containing(msg_warning, "[input] cannot set the dead zone"), 6);
}
