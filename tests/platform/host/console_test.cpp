// The host's console: command text, nested execution, commands, variables, the command line
// and the configuration file.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "testkit/testkit.h"

namespace {

using words_t = std::vector<std::string>;

// Shared by all tests of the file, so each SetUp clears it. The first word of an entry is the
// command's name as typed, which lets a test see the spelling that reached the handler.
std::vector<words_t> calls;   // every run of the recording command "w", its words

// Meaningful only while a handler runs: outside a command tw_cmd_argc() is 0 and the result is
// empty. The words are copied into strings, so a record stays readable after the command has
// ended.
words_t current_words()
{
    words_t words;
    for (i32 i = 0; i < tw_cmd_argc(); ++i) words.push_back(tw_cmd_argv(i));
    return words;
}

void record_words()
{
    calls.push_back(current_words());
}

// The host is given this record's address for registering and unregistering alike, so it has
// static storage and one instance serves all tests.
cmd_t recorder = {"w", &record_words, {nullptr, nullptr}};

// A clean host with the recording command "w" registered.
class console_t : public testing::Test {
protected:
    void SetUp() override
    {
        // The reset comes before the registration because it belongs to the state a test starts
        // from; done after it, "w" could be forgotten again.
        host_reset_all();
        calls.clear();
        ASSERT_TRUE(tw_cmd_register_command(&recorder));
    }
    // Test bodies register records that live on their own stack. Those are gone once the body
    // returns, so the host is reset here, before anything can look a name up again.
    void TearDown() override { host_reset_all(); }
};

// A record as the game declares it: the host's fields zero.
cvar_t make_var(const char* name, const char* default_value, i32 flags = cvar_archive,
                cvar_changed_fn changed = nullptr)
{
    // The zeroed record is what terminates both texts: strncpy copies at most size - 1 bytes, so
    // the last byte stays zero even when a text is cut. The record is returned by value, so a test
    // must register its own variable and keep it alive while it is registered.
    cvar_t v{};
    std::strncpy(v.name, name, sizeof v.name - 1);
    std::strncpy(v.default_value, default_value, sizeof v.default_value - 1);
    v.type = cvar_text;
    v.changed = changed;
    v.flags = flags;
    return v;
}

// ---------------------------------------------------------------------------------------------
// Command text

struct token_case_t {
    const char* name;
    const char* text;
    // An empty list means that no run of "w" is expected.
    std::vector<words_t> expected;   // runs of "w", in order
};

const token_case_t token_cases[] = {
    {"plain_words", "w a b  c", {{"w", "a", "b", "c"}}},
    {"tabs_separate", "w\ta\t\tb", {{"w", "a", "b"}}},
    {"quotes_group_and_vanish", "w \"a b\" c", {{"w", "a b", "c"}}},
    {"quoted_part_inside_a_word", "w a\"b c\"d", {{"w", "ab cd"}}},
    {"empty_quotes_are_a_word", "w \"\" x", {{"w", "", "x"}}},
    {"semicolon_separates", "w a;w b", {{"w", "a"}, {"w", "b"}}},
    {"semicolon_inside_quotes_is_text", "w \"a;b\"", {{"w", "a;b"}}},
    {"newline_separates", "w a\nw b\n", {{"w", "a"}, {"w", "b"}}},
    {"crlf_line_ends", "w a\r\nw b\r\n", {{"w", "a"}, {"w", "b"}}},
    {"comment_to_line_end", "w a // w b; w c\nw d", {{"w", "a"}, {"w", "d"}}},
    {"comment_glued_to_a_word", "w a//b", {{"w", "a"}}},
    {"comment_line_only", "// nothing here\n", {}},
    {"comment_inside_quotes_is_text", "w \"a//b\"", {{"w", "a//b"}}},
    {"escaped_quote_and_backslash", "w \"say \\\"hi\\\" \\\\ \\r\"", {{"w", "say \"hi\" \\ \\r"}}},
    {"backslash_outside_quotes_is_text", "w c:\\dir\\", {{"w", "c:\\dir\\"}}},
    {"unclosed_quote_ends_at_the_line", "w \"a b\nw c", {{"w", "a b"}, {"w", "c"}}},
    {"empty_input", "", {}},
    {"only_blanks_and_separators", " ;\n\t;;  \r\n", {}},
};

class console_tokenize_t : public console_t, public testing::WithParamInterface<token_case_t> {};

TEST_P(console_tokenize_t, runs_the_commands_with_their_words)
{
    const token_case_t& c = GetParam();
    tw_cmd_execute(c.text);
    EXPECT_EQ(calls, c.expected);
    // None of the cases may log anything: an unclosed quote, an empty text and a line of mere
    // separators are accepted silently.
    EXPECT_EQ(log_lines().size(), 0u);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(cases, console_tokenize_t, testing::ValuesIn(token_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(console_t, block_runs_only_the_given_length)
{
    const char text[] = "w a;w bXYZ";                 // the block is "w a;w b", no terminator in it
    // The 7 characters are "w a", the semicolon and "w b". Reading on to the terminator would make
    // the last word "bXYZ".
    tw__cmd_execute_block(text, 7);
    EXPECT_EQ(calls, (std::vector<words_t>{{"w", "a"}, {"w", "b"}}));

    calls.clear();
    // A length of zero, a negative length and a null text run nothing. The message is checked for
    // the negative length, which it names.
    tw__cmd_execute_block(text, 0);
    tw__cmd_execute_block(text, -1);
    tw__cmd_execute_block(nullptr, 5);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(log_count(msg_error, "[console] cannot execute a block of -1 bytes"), 1);
}

TEST_F(console_t, oversized_command_is_refused_whole_and_the_next_one_runs)
{
    // 5000 characters pass the limit of 4095 with a single word, while the second command is short
    // but has 1 + 70 = 71 words, over the limit of 64. Each limit is thus met on its own.
    const std::string long_word(5000, 'x');
    std::string many_words = "w";
    for (int i = 0; i < 70; ++i) many_words += " a";
    // The long command ends at a semicolon and the one with many words at a newline. Refusing a
    // command must skip exactly to its separator, or "w ok" and "w ok2" would be lost or run with
    // leftover words.
    tw_cmd_execute(("w " + long_word + ";w ok\n" + many_words + "\nw ok2").c_str());
    EXPECT_EQ(calls, (std::vector<words_t>{{"w", "ok"}, {"w", "ok2"}}));
    EXPECT_EQ(log_count(msg_error, "[console] command longer than 4095 characters or 64 words is not run"), 2);
}

// ---------------------------------------------------------------------------------------------
// Arguments and nested execution

std::vector<std::string> outer_seen;

// Reads its arguments before and after running other commands, so a nested command that overwrote
// the words of its caller would show in the second entry.
void outer_handler()
{
    outer_seen.push_back(std::to_string(tw_cmd_argc()) + ":" + tw_cmd_argv(1));
    tw_cmd_execute("w x y z; w");
    outer_seen.push_back(std::to_string(tw_cmd_argc()) + ":" + tw_cmd_argv(1) + ":" + tw_cmd_argv(2));
}

TEST_F(console_t, nested_execution_keeps_each_levels_arguments)
{
    cmd_t outer = {"outer", &outer_handler, {nullptr, nullptr}};
    ASSERT_TRUE(tw_cmd_register_command(&outer));
    outer_seen.clear();
    tw_cmd_execute("outer first second; w after");
    // "outer first second" has 3 words. The nested text runs "w" with 4 words and then with 1, so
    // arguments shared between the levels would leave a count of 1 or an empty second word here.
    EXPECT_EQ(outer_seen, (std::vector<std::string>{"3:first", "3:first:second"}));
    EXPECT_EQ(calls, (std::vector<words_t>{{"w", "x", "y", "z"}, {"w"}, {"w", "after"}}));
    // Outside any command there are no arguments.
    EXPECT_EQ(tw_cmd_argc(), 0);
    // The answer is an empty string and not null, which lets handlers build a std::string from it
    // without a check.
    EXPECT_STREQ(tw_cmd_argv(0), "");
}

std::vector<std::string> range_seen;

void range_handler()
{
    // For "range one" the valid indexes are 0 and 1. The others, one below and two above, must
    // give an empty string, since building a std::string from a null pointer is undefined.
    for (i32 i : {-1, 0, 1, 2, 3}) range_seen.push_back(tw_cmd_argv(i));
}

TEST_F(console_t, argv_out_of_range_is_empty)
{
    cmd_t range = {"range", &range_handler, {nullptr, nullptr}};
    ASSERT_TRUE(tw_cmd_register_command(&range));
    range_seen.clear();
    tw_cmd_execute("range one");
    EXPECT_EQ(range_seen, (std::vector<std::string>{"", "range", "one", "", ""}));
}

i32 recursion_runs = 0;

void recurse_handler()
{
    // Counted before the nested call, so the number is that of the levels whose handler was really
    // entered.
    ++recursion_runs;
    tw_cmd_execute("again");
}

TEST_F(console_t, endless_nesting_is_stopped)
{
    cmd_t again = {"again", &recurse_handler, {nullptr, nullptr}};
    ASSERT_TRUE(tw_cmd_register_command(&again));
    recursion_runs = 0;
    tw_cmd_execute("again; w still");
    // The command typed in the test is level 1, so levels 1 to 16 enter the handler and the call
    // made from the 16th is refused. Each handler makes one nested call, hence a single message.
    EXPECT_EQ(recursion_runs, 16);
    EXPECT_EQ(log_count(msg_error, "[console] commands nested deeper than 16 levels are not run"), 1);
    EXPECT_EQ(calls, (std::vector<words_t>{{"w", "still"}}));   // the outer level goes on
}

// ---------------------------------------------------------------------------------------------
// Registration of commands

void other_handler()
{
    // Records a fixed word instead of its arguments, so a run of this handler cannot be mistaken
    // for one of the recorder.
    calls.push_back({"other"});
}

// Handlers take no parameters, so the record to drop is passed through this pointer. It must be
// set before "drop" runs.
cmd_t* self_dropping = nullptr;

void drop_self_handler()
{
    calls.push_back({"drop"});
    // The host is still executing this very command when its record leaves the registry, so the
    // rest of the text must not depend on the record being there.
    EXPECT_TRUE(tw_cmd_unregister_command(self_dropping));
}

TEST_F(console_t, duplicate_name_is_refused_and_the_first_command_stays)
{
    cmd_t twin = {"W", &other_handler, {nullptr, nullptr}};   // names match without regard to case
    EXPECT_FALSE(tw_cmd_register_command(&twin));
    EXPECT_EQ(log_count(msg_warning, "[console] command \"W\" is already registered"), 1);
    tw_cmd_execute("W a");
    // The recorder ran, not the twin's handler, and word 0 is "W" as typed rather than the
    // registered "w".
    EXPECT_EQ(calls, (std::vector<words_t>{{"W", "a"}}));
}

TEST_F(console_t, unusable_records_are_refused)
{
    cmd_t no_handler = {"nh", nullptr, {nullptr, nullptr}};
    // Blanks separate words, so a typed command could reach this name only in quotes; the
    // registration refuses it.
    cmd_t blank_name = {"a b", &other_handler, {nullptr, nullptr}};
    cmd_t no_name = {nullptr, &other_handler, {nullptr, nullptr}};
    EXPECT_FALSE(tw_cmd_register_command(&no_handler));
    EXPECT_FALSE(tw_cmd_register_command(&blank_name));
    EXPECT_FALSE(tw_cmd_register_command(&no_name));
    EXPECT_FALSE(tw_cmd_register_command(nullptr));
    // The four refusals are counted by the common start of their message, a null record included.
    EXPECT_EQ(log_count_containing(msg_error, "[console] cannot register a command"), 4);
}

TEST_F(console_t, unknown_and_unregistered_commands_are_reported)
{
    tw_cmd_execute("nosuch 1 2");
    EXPECT_EQ(log_count(msg_warning, "[console] unknown command \"nosuch\""), 1);

    EXPECT_TRUE(tw_cmd_unregister_command(&recorder));
    // The second call finds no registration: it returns false and warns, without touching anything
    // else.
    EXPECT_FALSE(tw_cmd_unregister_command(&recorder));
    EXPECT_EQ(log_count(msg_warning, "[console] command \"w\" is not registered"), 1);
    tw_cmd_execute("w a");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(log_count(msg_warning, "[console] unknown command \"w\""), 1);
}

TEST_F(console_t, a_handler_may_unregister_its_own_command)
{
    cmd_t drop = {"drop", &drop_self_handler, {nullptr, nullptr}};
    self_dropping = &drop;
    ASSERT_TRUE(tw_cmd_register_command(&drop));
    tw_cmd_execute("drop; drop; w end");
    // One text holds three commands and the first removes itself. The name is looked up anew for
    // each command, so the second "drop" is unknown, and the text still goes on to "w end".
    EXPECT_EQ(calls, (std::vector<words_t>{{"drop"}, {"w", "end"}}));
    EXPECT_EQ(log_count(msg_warning, "[console] unknown command \"drop\""), 1);
}

TEST_F(console_t, echo_writes_its_words)
{
    tw_cmd_execute("echo hello   \"big world\"; echo");
    // The words are joined with one blank each: the three blanks after "hello" shrink to one and
    // the quotes vanish. The blank inside "big world" belongs to the word and is kept as written.
    EXPECT_EQ(log_count(msg_message, "hello big world"), 1);
    // Without words echo still writes a line, an empty one.
    EXPECT_EQ(log_count(msg_message, ""), 1);
}

TEST_F(console_t, reset_forgets_game_commands_and_keeps_the_hosts)
{
    host_console_reset();
    // "w" no longer has a record behind it, yet the text goes on after it, so the echo shows both
    // that the host's command survived and that a failed command does not end the text.
    tw_cmd_execute("w a; echo still here");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(log_count(msg_message, "still here"), 1);
}

// ---------------------------------------------------------------------------------------------
// Variables

std::vector<std::string> asked;      // "new value (value before)" of every question
// Stays in force until it is set back: note_change does not clear it, so it refuses each question
// from then on. SetUp clears it for the next test.
bool refuse_next = false;

bool note_change(cvar_t* variable, const char* new_value)
{
    // The value is read through the record while the question is open. An entry such as "7 (1)"
    // therefore proves that the callback is asked before the new value is stored.
    asked.push_back(std::string(new_value) + " (" + cvar_t::get_value(variable) + ")");
    return !refuse_next;
}

// Does not write to the asked list, so cases with this callback expect that list to be empty even
// though a question was put.
bool refuse_bad(cvar_t*, const char* new_value)
{
    return std::strcmp(new_value, "bad") != 0;
}

// note_change that refuses "bad".
bool note_refusing_bad(cvar_t* variable, const char* new_value)
{
    asked.push_back(std::string(new_value) + " (" + cvar_t::get_value(variable) + ")");
    return std::strcmp(new_value, "bad") != 0;
}

// Adds a fresh start for the callbacks' shared state to the clean host and recorder of console_t.
class console_var_t : public console_t {
protected:
    void SetUp() override
    {
        console_t::SetUp();
        asked.clear();
        refuse_next = false;
    }
};

TEST_F(console_var_t, set_takes_a_value_and_the_callback_is_asked_first)
{
    cvar_t v = make_var("r_mode", "640x480", cvar_archive, &note_change);
    ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
    // Before any "set", get_value falls back to the default while get_raw_value is null. That
    // difference tells a variable never set from one set to the same text as its default.
    EXPECT_STREQ(cvar_t::get_value(&v), "640x480");
    EXPECT_EQ(cvar_t::get_raw_value(&v), nullptr);

    tw_cmd_execute("set R_MODE \"1024 x 768\"");   // names match without regard to case
    EXPECT_STREQ(cvar_t::get_value(&v), "1024 x 768");
    // One entry only: registering without a value set earlier puts no question, as the default is
    // not offered to the callback.
    EXPECT_EQ(asked, (std::vector<std::string>{"1024 x 768 (640x480)"}));

    refuse_next = true;
    tw_cmd_execute("set r_mode 800x600");
    // A refusal leaves the previous set value in place; it does not fall back to the default
    // 640x480.
    EXPECT_STREQ(cvar_t::get_value(&v), "1024 x 768");
    EXPECT_EQ(log_count(msg_warning, "[console] r_mode refused the value \"800x600\""), 1);

    tw_cmd_execute("r_mode");
    EXPECT_EQ(log_count(msg_message, "\"r_mode\" is \"1024 x 768\""), 1);
    // The lookup hands out the registered record itself, not a copy.
    EXPECT_EQ(tw_cvar_get("r_mode"), &v);
}

TEST_F(console_var_t, set_with_wrong_arguments_prints_usage)
{
    cvar_t v = make_var("g_fps", "0");
    ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
    // The three commands have 2, 1 and 4 words, and "set" takes exactly 3. A value with blanks
    // must therefore be quoted, and the surplus word is not silently dropped.
    tw_cmd_execute("set g_fps; set; set g_fps 1 2");
    EXPECT_EQ(log_count(msg_warning, "[console] usage: set <name> <value>"), 3);
    EXPECT_STREQ(cvar_t::get_value(&v), "0");
}

struct early_set_case_t {
    const char* name;
    const char* text;               // run before the variable registers
    cvar_changed_fn changed;
    const char* value;              // after registration
    // The questions in the order they were put, in the form written by note_change.
    std::vector<std::string> asked;
    const char* warning;            // expected warning, or null
};

// In "only_the_newest_taken_value_is_asked" the lines are 6, 7 and bad. The registration offers
// bad and is refused, offers 7 and is taken, and so never offers 6. Both entries show (1), the
// default, because nothing is stored until a value is taken.
const early_set_case_t early_set_cases[] = {
    {"applied_and_asked", "set later 7", &note_change, "7", {"7 (1)"}, nullptr},
    {"last_set_wins", "set later 7; set LATER 8", &note_change, "8", {"8 (1)"}, nullptr},
    {"refused_keeps_default", "set later bad", &refuse_bad, "1", {}, "[console] later refused the value \"bad\""},
    // The lines before the registration are offered newest first until one is taken: a refused
    // line keeps the valid value of an earlier one, as it would after the registration.
    {"a_refused_line_keeps_the_valid_one_before_it", "set later 7; set later bad", &note_refusing_bad, "7",
     {"bad (1)", "7 (1)"}, "[console] later refused the value \"bad\""},
    {"only_the_newest_taken_value_is_asked", "set later 6; set later 7; set later bad", &note_refusing_bad, "7",
     {"bad (1)", "7 (1)"}, "[console] later refused the value \"bad\""},
    {"a_value_set_again_is_the_newest", "set later 7; set later 8; set later 7", &note_change, "7", {"7 (1)"}, nullptr},
    {"nothing_set_keeps_default", "set other 3", &note_change, "1", {}, nullptr},
};

class console_early_set_t : public console_var_t, public testing::WithParamInterface<early_set_case_t> {};

TEST_P(console_early_set_t, value_waits_for_the_registration)
{
    const early_set_case_t& c = GetParam();
    tw_cmd_execute(c.text);
    // A value waiting for its variable does not make the name known: the lookup stays null until a
    // record registers.
    EXPECT_EQ(tw_cvar_get("later"), nullptr);
    cvar_t v = make_var("later", "1", cvar_archive, c.changed);
    ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
    EXPECT_STREQ(cvar_t::get_value(&v), c.value);
    EXPECT_EQ(asked, c.asked);
    if (c.warning) {
        EXPECT_EQ(log_count(msg_warning, c.warning), 1);
    }
    // The kept value is used once: a second record of the name does not take it again.
    host_console_reset();
    // This record has no callback that could refuse, so a value still waiting would be taken and
    // would show in place of the default 1.
    cvar_t again = make_var("later", "1");
    ASSERT_TRUE(tw__cvar_register_variable(&again, 0));
    EXPECT_STREQ(cvar_t::get_value(&again), "1");
}

INSTANTIATE_TEST_SUITE_P(cases, console_early_set_t, testing::ValuesIn(early_set_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(console_var_t, second_record_of_a_name_follows_the_first)
{
    cvar_t first = make_var("g_gore", "1");
    cvar_t second = make_var("g_gore", "0");
    ASSERT_TRUE(tw__cvar_register_variable(&first, 0));
    // False tells the caller that its record is not the held one, but the record is linked all the
    // same and can be read from now on.
    EXPECT_FALSE(tw__cvar_register_variable(&second, 0));
    EXPECT_EQ(log_count(msg_warning,
                        "[console] variable \"g_gore\" is already registered; the new record reads the registered one"),
              1);
    EXPECT_EQ(tw_cvar_get("g_gore"), &first);
    EXPECT_STREQ(cvar_t::get_value(&second), "1");       // the held record's default, not its own

    tw_cmd_execute("set g_gore 5");
    EXPECT_STREQ(cvar_t::get_value(&first), "5");
    EXPECT_STREQ(cvar_t::get_value(&second), "5");
    // The raw value follows the link too, so the second record counts as set although no "set"
    // ever stored anything in it.
    EXPECT_STREQ(cvar_t::get_raw_value(&second), "5");

    // The same record registering again changes nothing.
    EXPECT_TRUE(tw__cvar_register_variable(&first, 0));
    EXPECT_STREQ(cvar_t::get_value(&first), "5");
    // Registering the held record again must not treat it as a second one: linked to itself, it
    // would be read in a circle.
    EXPECT_EQ(first.link, nullptr);
}

TEST_F(console_var_t, link_reads_the_held_variable_and_never_makes_a_loop)
{
    cvar_t held = make_var("s_device", "none");
    cvar_t other = make_var("s_mix_rate", "44100");
    cvar_t reader = make_var("mine", "x");
    ASSERT_TRUE(tw__cvar_register_variable(&held, 0));
    ASSERT_TRUE(tw__cvar_register_variable(&other, 0));
    tw_cmd_execute("set s_device alsa");

    // The reader was never registered itself; a link needs only its target to be registered. It
    // then reads the value set there, not its own default "x".
    EXPECT_TRUE(tw_cvar_link(&reader, "s_device"));
    EXPECT_STREQ(cvar_t::get_value(&reader), "alsa");
    EXPECT_TRUE(tw_cvar_link(&reader, "S_MIX_RATE"));   // a link may be moved
    EXPECT_STREQ(cvar_t::get_value(&reader), "44100");

    EXPECT_FALSE(tw_cvar_link(&reader, "absent"));
    EXPECT_EQ(log_count(msg_warning, "[console] cannot link \"mine\" to \"absent\": no such variable"), 1);
    // The target is looked up before the link is changed, so a failed call leaves the earlier link
    // working.
    EXPECT_STREQ(cvar_t::get_value(&reader), "44100");

    // Held records keep their own value: linking them could close a loop.
    EXPECT_FALSE(tw_cvar_link(&held, "s_mix_rate"));
    EXPECT_EQ(log_count(msg_warning, "[console] cannot link \"s_device\" to \"s_mix_rate\": it is a registered variable"),
              1);
    // Asking for a record's own name succeeds but changes nothing: it already reads that variable,
    // and the value "alsa" is still there afterwards.
    EXPECT_TRUE(tw_cvar_link(&held, "s_device"));
    EXPECT_STREQ(cvar_t::get_value(&held), "alsa");
    EXPECT_STREQ(cvar_t::get_value(&other), "44100");
}

// A change callback may register further variables (a setting that brings its own settings
// along); the value still lands in the record that was asked, by "set" and at registration.
cvar_t dependent_a = make_var("dep_a", "0");
cvar_t dependent_b = make_var("dep_b", "0");

// Registers records while the host is in the middle of setting another one, so the host's list
// grows during the call. The results are ignored on purpose, because only the value of the asking
// variable matters. Both records have static storage, since they stay registered after the
// callback returns.
bool register_dependents(cvar_t*, const char*)
{
    (void)tw__cvar_register_variable(&dependent_a, 0);
    (void)tw__cvar_register_variable(&dependent_b, 0);
    return true;
}

TEST_F(console_var_t, a_callback_that_registers_variables_still_gets_its_value)
{
    for (bool early : {false, true}) {
        SCOPED_TRACE(early ? "set before registration" : "set after registration");
        // The reset must come before the two records are rebuilt, because after the first round
        // they are still registered and would be overwritten while held.
        host_console_reset();
        dependent_a = make_var("dep_a", "0");
        dependent_b = make_var("dep_b", "0");
        cvar_t v = make_var("g_detail", "low", cvar_archive, &register_dependents);
        if (early) tw_cmd_execute("set g_detail high");
        ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
        if (!early) tw_cmd_execute("set g_detail high");
        EXPECT_STREQ(cvar_t::get_value(&v), "high");
        EXPECT_EQ(tw_cvar_get("dep_b"), &dependent_b);
        tw_cmd_execute("g_detail");
        // The log is not cleared between the rounds. The round with early false runs first and
        // finds 1 line, and the second round finds its own line besides that one, 2 in all.
        EXPECT_EQ(log_count(msg_message, "\"g_detail\" is \"high\""), early ? 2 : 1);
    }
}

TEST_F(console_var_t, unusable_names_are_refused)
{
    cvar_t blank = make_var("a b", "0");
    cvar_t empty = make_var("", "0");
    cvar_t unterminated = make_var("x", "0");
    // Fills the whole array so that it holds no terminator. The check of a name must stop at the
    // size of the field instead of searching on for the end.
    std::memset(unterminated.name, 'n', sizeof unterminated.name);
    EXPECT_FALSE(tw__cvar_register_variable(&blank, 0));
    EXPECT_FALSE(tw__cvar_register_variable(&empty, 0));
    EXPECT_FALSE(tw__cvar_register_variable(&unterminated, 0));
    EXPECT_FALSE(tw__cvar_register_variable(nullptr, 0));
    EXPECT_EQ(log_count_containing(msg_error, "[console] cannot register a variable named"), 4);
    EXPECT_EQ(tw_cvar_get("a b"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Command line

struct cdl_case_t {
    const char* name;
    // The host puts the program's name in front as word 0, so the first word here has position 1.
    words_t line;                   // the game's words, without the program
    const char* param;
    // The first position that may match; earlier hits are passed over.
    i32 from;
    i32 position;                   // what _cdl_param answers
    words_t cursor;                 // cdl_argv(0 .. cdl_argc() - 1) afterwards
};

// In "project_between_others" the positions are -homeless 1, -project 2, d 3, e 4 and -map 5. The
// answer is 2 and the cursor holds -project, d and e, ending before the next parameter. A dash
// followed by a digit does not end it, so -5 counts as an argument. Position 0 means not found,
// and the program's name is not matched even when the search starts at 0.
const cdl_case_t cdl_cases[] = {
    {"project_with_folder", {"-project", "dir"}, "-project", 1, 1, {"-project", "dir"}},
    {"project_between_others", {"-homeless", "-project", "d", "e", "-map", "m"}, "-project", 1, 2,
     {"-project", "d", "e"}},
    {"homeless_alone", {"-homeless"}, "-homeless", 1, 1, {"-homeless"}},
    {"parameter_absent", {"-map", "x"}, "-homeless", 1, 0, {}},
    {"parameter_without_argument", {"-project", "-homeless"}, "-project", 1, 1, {"-project"}},
    {"negative_number_is_an_argument", {"-g_set_time", "-5", "-x"}, "-g_set_time", 1, 1, {"-g_set_time", "-5"}},
    {"case_is_ignored", {"-PROJECT", "d"}, "-project", 1, 1, {"-PROJECT", "d"}},
    {"from_skips_earlier_hits", {"-map", "a", "-map", "b"}, "-map", 2, 3, {"-map", "b"}},
    {"program_name_is_not_a_parameter", {"x"}, "tarnwold", 0, 0, {}},
    {"empty_command_line", {}, "-project", 1, 0, {}},
};

class console_cdl_t : public console_t, public testing::WithParamInterface<cdl_case_t> {};

TEST_P(console_cdl_t, finds_the_parameter_and_moves_the_cursor)
{
    const cdl_case_t& c = GetParam();
    std::vector<const char*> argv;
    for (const std::string& w : c.line) argv.push_back(w.c_str());
    // The pointers lead into the strings of the case table, which outlive the test.
    host_set_command_line(static_cast<int>(argv.size()), argv.data());

    EXPECT_EQ(tw__cdl_param(c.param, c.from), c.position);
    words_t cursor;
    for (i32 i = 0; i < tw_cdl_argc(); ++i) cursor.push_back(tw_cdl_argv(i));
    EXPECT_EQ(cursor, c.cursor);
    // One past the end and below the start give an empty string, so a caller may read a missing
    // argument without checking the count.
    EXPECT_STREQ(tw_cdl_argv(tw_cdl_argc()), "");
    EXPECT_STREQ(tw_cdl_argv(-1), "");
}

INSTANTIATE_TEST_SUITE_P(cases, console_cdl_t, testing::ValuesIn(cdl_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(console_t, command_line_cursor_starts_on_the_whole_line_and_a_miss_clears_it)
{
    const char* const argv[] = {"-project", "dir", "-map", "m"};
    host_set_command_line(4, argv);
    // Four words are given and five are counted, since the program's name is put in front. Before
    // any search the cursor spans the whole line.
    EXPECT_EQ(tw_cdl_argc(), 5);
    EXPECT_STREQ(tw_cdl_argv(0), "tarnwold");
    EXPECT_STREQ(tw_cdl_argv(4), "m");

    EXPECT_EQ(tw__cdl_param("-project", 1), 1);
    EXPECT_EQ(tw__cdl_param("-edit", 1), 0);
    // A caller that ignores the answer 0 then finds no arguments, instead of reading those of the
    // parameter found before.
    EXPECT_EQ(tw_cdl_argc(), 0);          // not the "-project" cursor of before
    EXPECT_STREQ(tw_cdl_argv(1), "");

    host_console_reset();
    // The reset forgets the command line itself as well as the cursor, so a parameter found a
    // moment ago is now absent.
    EXPECT_EQ(tw__cdl_param("-project", 1), 0);
    EXPECT_EQ(tw_cdl_argc(), 0);
}

// ---------------------------------------------------------------------------------------------
// Files: exec and the configuration file, through the virtual file system

class console_file_t : public host_fixture_t {
protected:
    // This fixture builds on host_fixture_t and not on console_t, so the list and the recorder
    // have to be prepared here again, after the base has set up the host.
    void SetUp() override
    {
        host_fixture_t::SetUp();
        calls.clear();
        ASSERT_TRUE(tw_cmd_register_command(&recorder));
    }
};

TEST_F(console_file_t, exec_runs_a_file_as_a_block)
{
    write_file("/scripts/a.cfg", "w one // first\r\nw \"two words\"; w three\nexec /scripts/b.cfg\nw four");
    write_file("/scripts/b.cfg", "w inner");
    exec("exec /scripts/a.cfg");
    // The inner file runs at the place of its exec line, so "inner" stands between "three" and
    // "four". The comment in the first line ends at its line end, and the last line runs although
    // no newline closes it.
    EXPECT_EQ(calls, (std::vector<words_t>{{"w", "one"}, {"w", "two words"}, {"w", "three"}, {"w", "inner"},
                                           {"w", "four"}}));
}

TEST_F(console_file_t, exec_of_a_missing_file_or_a_loop_is_reported)
{
    exec("exec /missing.cfg; exec; w after");
    // The missing file and the exec without a path are each reported, and the commands after them
    // still run.
    EXPECT_EQ(log_count(msg_warning, std::string("[console] cannot exec /missing.cfg (") + std::strerror(ENOENT) + ")"),
              1);
    EXPECT_EQ(log_count(msg_warning, "[console] usage: exec <path>"), 1);
    EXPECT_EQ(calls, (std::vector<words_t>{{"w", "after"}}));

    write_file("/loop.cfg", "w loop\nexec /loop.cfg\n");
    calls.clear();
    exec("exec /loop.cfg");
    EXPECT_EQ(log_count(msg_warning, "[console] cannot exec /loop.cfg (it is already being executed)"), 1);
    // The file's own line runs once: the inner exec is refused before any of its text is executed
    // again.
    EXPECT_EQ(calls, (std::vector<words_t>{{"w", "loop"}}));
}

// Files that exec themselves or each other, under any spelling of their paths, run once per
// exec from outside; the same file run twice one after the other runs twice.
TEST_F(console_file_t, a_file_already_being_executed_is_not_run_again)
{
    // The second inner exec leaves out the leading slash. It must still be recognised as the same
    // file, or each spelling would open a further level.
    write_file("/twice.cfg", "w twice\nexec /twice.cfg\nexec twice.cfg\n");
    write_file("/a.cfg", "w a\nexec /b.cfg\n");
    write_file("/b.cfg", "w b\nexec /./a.cfg\nexec \"//b.cfg\"\n");   // "//" outside quotes is a comment
    struct row_t { const char* name; const char* command; std::vector<words_t> calls; int refusals; };
    // For "exec /a.cfg" the file a runs b, and b then tries a and itself. Both are still being
    // executed, so 2 refusals follow. Run twice in a row that makes 4, and the words are recorded
    // twice, because a file may run again once it has ended.
    const row_t rows[] = {
        {"execs_itself_twice", "exec /twice.cfg", {{"w", "twice"}}, 2},
        {"two_files_exec_each_other", "exec /a.cfg", {{"w", "a"}, {"w", "b"}}, 2},
        {"one_after_the_other", "exec /a.cfg; exec a.cfg", {{"w", "a"}, {"w", "b"}, {"w", "a"}, {"w", "b"}}, 4},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        calls.clear();
        // The refusals are counted per row, so the messages of the row before must go first.
        host_messages_reset();
        exec(r.command);
        EXPECT_EQ(calls, r.calls);
        EXPECT_EQ(log_count_containing(msg_warning, "(it is already being executed)"), r.refusals);
        // The loop has to be caught by recognising the file, not by running into the nesting
        // limit.
        EXPECT_EQ(log_count(msg_error, "[console] commands nested deeper than 16 levels are not run"), 0);
    }
}

TEST_F(console_file_t, stored_configuration_reads_back_identically)
{
    // Holds the characters that have a meaning in command text: quotes, backslashes, a semicolon
    // and two slashes. It ends in a backslash and a quote, which would close the text too early if
    // either were written unescaped.
    const char* const tricky = "a \"quoted\" \\ back\\slash; not // a comment \\\"";
    cvar_t mode = make_var("r_mode", "640x480");
    cvar_t path = make_var("r_path", "3");
    cvar_t unset = make_var("g_fps", "0");
    // Without the archive flag the variable is left out of the file even though it is set below.
    cvar_t temporary = make_var("g_colbox", "0", 0);
    for (cvar_t* v : {&mode, &path, &unset, &temporary}) ASSERT_TRUE(tw__cvar_register_variable(v, 0));
    cvar_t* set_mode = tw_cvar_get("r_mode");
    ASSERT_NE(set_mode, nullptr);
    // An empty value is still a set value and has to be stored, unlike g_fps, which is never set
    // and so stays out of the file.
    exec("set r_path \"\"; set g_colbox 1; set s_device alsa");   // s_device never registers here
    // Set the tricky value through the command itself, written the way the file writes it.
    std::string quoted = "set r_mode \"";
    // Puts a backslash before each quote and backslash, the two characters the console unescapes
    // within quotes. The semicolon and the slashes need none, being plain text there.
    for (const char* c = tricky; *c; ++c) {
        if (*c == '"' || *c == '\\') quoted += '\\';
        quoted += *c;
    }
    exec(quoted + "\"");
    ASSERT_STREQ(cvar_t::get_value(&mode), tricky);

    ASSERT_TRUE(tw_process_store_cfg("/config.cfg"));
    // The final backslash and quote of the value become four characters, followed by the closing
    // quote. The order is not that of the "set" commands, as r_path was set before r_mode, and
    // s_device is stored although no record ever claimed it.
    EXPECT_EQ(read_file("/config.cfg"),
              "set r_mode \"a \\\"quoted\\\" \\\\ back\\\\slash; not // a comment \\\\\\\"\"\n"
              "set r_path \"\"\n"
              "set s_device \"alsa\"\n");

    // The next run: the file runs before the variables register.
    host_console_reset();
    // No variable is registered yet, so the lines read here wait and are taken up by the
    // registrations that follow.
    exec("exec /config.cfg");
    cvar_t mode2 = make_var("r_mode", "640x480");
    cvar_t path2 = make_var("r_path", "3");
    cvar_t device2 = make_var("s_device", "none");
    for (cvar_t* v : {&mode2, &path2, &device2}) ASSERT_TRUE(tw__cvar_register_variable(v, 0));
    EXPECT_STREQ(cvar_t::get_value(&mode2), tricky);
    // The default is "3", so an empty result shows that the stored empty value was taken and not
    // treated as missing.
    EXPECT_STREQ(cvar_t::get_value(&path2), "");
    EXPECT_STREQ(cvar_t::get_value(&device2), "alsa");
    EXPECT_EQ(log_lines().size(), 0u);
}

// A refused line of the configuration does not take the place of the valid value an earlier line
// gave: over a run where the variable never registers both lines are stored, in their order,
// and the run that registers it keeps the valid one, which alone is stored from then on.
TEST_F(console_file_t, a_refused_configuration_line_keeps_the_earlier_value_over_runs)
{
    write_file("/config.cfg", "set later \"2.5\"\nset later \"abc\"\nset other \"x\"\n");
    exec("exec /config.cfg");
    ASSERT_TRUE(tw_process_store_cfg("/config.cfg"));   // nothing registered "later" in this run
    EXPECT_EQ(read_file("/config.cfg"), "set later \"2.5\"\nset later \"abc\"\nset other \"x\"\n");

    host_console_reset();
    exec("exec /config.cfg");
    cvar_t later = make_var("later", "1.0", cvar_archive, [](cvar_t*, const char* value) {
        char* end = nullptr;
        (void)std::strtod(value, &end);
        // Accepts a text that is a number as a whole. For "abc" strtod consumes nothing and end
        // equals value, so it is refused; for "2.5" end stands on the terminator. An empty text is
        // refused like "abc".
        return end != value && *end == '\0';
    });
    ASSERT_TRUE(tw__cvar_register_variable(&later, 0));
    // "abc" is the newer line and is offered first; after its refusal the older "2.5" is taken.
    EXPECT_STREQ(cvar_t::get_value(&later), "2.5");
    EXPECT_EQ(log_count(msg_warning, "[console] later refused the value \"abc\""), 1);
    ASSERT_TRUE(tw_process_store_cfg("/config.cfg"));
    // The refused line is gone, while "other" still has no record and is carried along unchanged.
    EXPECT_EQ(read_file("/config.cfg"), "set later \"2.5\"\nset other \"x\"\n");
}

// The file's text takes its memory from the host: with each allocation of the store failing in
// turn, the store is refused with a message and the previous file stays whole.
TEST_F(console_file_t, a_configuration_store_without_memory_keeps_the_previous_file)
{
    cvar_t v = make_var("r_mode", "640x480");
    ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
    exec("set r_mode 800x600; set s_device alsa");
    const std::string previous = "set r_mode \"1024x768\"\n";
    // Shows after the sweep that the failing branch was really entered; without it the checks
    // inside could be skipped unnoticed.
    bool failed_run = false;
    const i64 count = fail_each_allocation([&] { write_file("/config.cfg", previous); }, [&] {
        const bool stored = tw_process_store_cfg("/config.cfg");
        if (!stored) {
            failed_run = true;
            EXPECT_EQ(log_count(msg_error, "[console] cannot write /config.cfg (out of memory)"), 1);
            EXPECT_EQ(read_file("/config.cfg"), previous);
            // The new text goes through a file with the suffix .tmp, and a refused store must not
            // leave one behind.
            EXPECT_FALSE(file_exists("/config.cfg.tmp"));
        }
        return stored;
    }, sweep_own_error);
    EXPECT_GE(count, 1);
    EXPECT_TRUE(failed_run);
    // After the failures a normal store must work, which shows that they left the console's values
    // intact.
    ASSERT_TRUE(tw_process_store_cfg("/config.cfg"));
    EXPECT_EQ(read_file("/config.cfg"), "set r_mode \"800x600\"\nset s_device \"alsa\"\n");
}

TEST_F(console_file_t, unwritable_configuration_is_reported)
{
    cvar_t v = make_var("r_mode", "640x480");
    ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
    exec("set r_mode 800x600");
    // The folder does not exist, so the file cannot be created and the message carries the
    // system's reason.
    EXPECT_FALSE(tw_process_store_cfg("/no/such/folder/config.cfg"));
    EXPECT_EQ(log_count(msg_error, std::string("[console] cannot write /no/such/folder/config.cfg (") +
                                       std::strerror(ENOENT) + ")"),
              1);
    // A null path is answered with false, like a write that fails.
    EXPECT_FALSE(tw_process_store_cfg(nullptr));
}

// Runs a function while the process may write files of at most limit bytes: a longer write
// fails with EFBIG after the first bytes, as a full disk fails it.
template <typename fn_t>
void with_file_size_limit(rlim_t limit, fn_t fn)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets write
    // fail with EFBIG, the error the store has to handle.
    void (*old_handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary process may
    // raise the soft one again afterwards.
    small.rlim_cur = limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    fn();
    // The limit holds for the whole process, so it is lifted before any later check writes a file,
    // and before the old signal handling returns.
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    std::signal(SIGXFSZ, old_handler);
}

TEST_F(console_file_t, a_failed_configuration_write_keeps_the_old_file)
{
    cvar_t v = make_var("r_mode", "640x480");
    ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
    exec("set r_mode 800x600");
    write_file("/config.cfg", "set r_mode \"1024x768\"\n");
    // The new text, set r_mode "800x600" with its newline, is 21 bytes, so a limit of 8 breaks the
    // write off in the middle.
    with_file_size_limit(8, [] { EXPECT_FALSE(tw_process_store_cfg("/config.cfg")); });
    EXPECT_EQ(log_count(msg_error, std::string("[console] cannot write /config.cfg (") + std::strerror(EFBIG) + ")"),
              1);
    EXPECT_EQ(read_file("/config.cfg"), "set r_mode \"1024x768\"\n");
    vfs_stat_t info{};
    EXPECT_LT(tw_vfs_stat("/config.cfg.tmp", &info), 0);   // no half-written file is left

    // With the limit lifted the same store succeeds, so the failed attempt left nothing that
    // blocks the next one, and the temporary file is gone after a success too.
    ASSERT_TRUE(tw_process_store_cfg("/config.cfg"));
    EXPECT_EQ(read_file("/config.cfg"), "set r_mode \"800x600\"\n");
    EXPECT_LT(tw_vfs_stat("/config.cfg.tmp", &info), 0);
}

// The configuration lies on a device that reads search before the fallback device (the data
// folder), which takes new files: the stored settings are still what the next read gives.
TEST_F(console_file_t, a_configuration_above_the_fallback_device_is_rewritten_where_it_is)
{
    char pattern[] = "/tmp/console_cfg_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string above = pattern;
    const std::string above_file = above + "/config.cfg";
    std::FILE* f = std::fopen(above_file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("set r_mode \"1024x768\"\n", f);
    std::fclose(f);
    // Mounted at the same root as the data folder, so /config.cfg can now be found in two places
    // and reads meet this folder first.
    ASSERT_GE(tw__vfs_mount_device("/", above.c_str(), 5, 0), 0);
    cvar_t v = make_var("r_mode", "640x480");
    ASSERT_TRUE(tw__cvar_register_variable(&v, 0));
    exec("set r_mode 800x600");

    EXPECT_TRUE(tw_process_store_cfg("/config.cfg"));
    // Zero-filled and read with one byte less than its size, so the text is terminated however
    // much arrives.
    char text[64] = {};
    const i32 file = tw__vfs_open("/config.cfg", vfs_rdonly, 0);
    ASSERT_GE(file, 0);
    EXPECT_GT(tw_vfs_read(file, text, sizeof text - 1), 0);
    EXPECT_EQ(tw_vfs_close(file), 0);
    EXPECT_STREQ(text, "set r_mode \"800x600\"\n");
    // file_exists does not look in the folder mounted above, or it would find the file just read
    // through the virtual file system. False here means that no second copy went to the fallback
    // device, where reads would never reach it.
    EXPECT_FALSE(file_exists("/config.cfg"));
    EXPECT_FALSE(file_exists("/config.cfg.tmp"));
    EXPECT_EQ(log_lines().size(), 0u);
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(above_file.c_str());
    rmdir(above.c_str());
}

}  // namespace
