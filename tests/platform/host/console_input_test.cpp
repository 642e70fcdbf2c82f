// Console input for a person: "+command" words of the command line and lines of standard input
// (a pipe here), run as whole lines without waiting.
#include "platform/host/console_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/testkit/testkit.h"

namespace {

std::vector<std::string> lines;   // every run of the recording command "w", its words joined

void record_words()
{
    std::string words;
    for (i32 i = 0; i < tw_cmd_argc(); ++i) words += (i ? "|" : "") + std::string(tw_cmd_argv(i));
    lines.push_back(words);
}

cmd_t recorder = {"w", &record_words, {nullptr, nullptr}};

class console_input_t_test : public testing::Test {
protected:
    void SetUp() override
    {
        host_reset_all();
        lines.clear();
        ASSERT_TRUE(tw_cmd_register_command(&recorder));
        ASSERT_EQ(pipe(ends), 0);
    }
    void TearDown() override
    {
        if (ends[1] >= 0) close(ends[1]);
        close(ends[0]);
        host_reset_all();
    }
    void feed(const std::string& bytes) { ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void end_input()
    {
        close(ends[1]);
        ends[1] = -1;
    }
    int ends[2] = {-1, -1};
};

TEST_F(console_input_t_test, whole_lines_run_as_they_arrive_and_a_part_waits_for_its_end)
{
    console_input_t input(ends[0]);
    ASSERT_TRUE(input.open());
    EXPECT_EQ(input.poll(), 0);   // nothing yet: no waiting
    feed("w a b\nw c");
    EXPECT_EQ(input.poll(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"w|a|b"});
    feed(" d\n\n");
    EXPECT_EQ(input.poll(), 1);   // the empty line runs nothing
    feed("w last");
    end_input();
    EXPECT_EQ(input.poll(), 1);   // the end of input ends the last line
    EXPECT_FALSE(input.open());
    EXPECT_EQ(lines, (std::vector<std::string>{"w|a|b", "w|c|d", "w|last"}));
}

TEST_F(console_input_t_test, a_line_too_long_is_dropped_whole_and_the_next_runs)
{
    console_input_t input(ends[0]);
    feed("w " + std::string(console_input_t::line_max + 10, 'x') + "\nw after\n");
    EXPECT_EQ(input.poll(), 1);
    EXPECT_EQ(lines, std::vector<std::string>{"w|after"});
    EXPECT_EQ(log_count_containing(msg_error, "[host] console input line longer than 1024 characters dropped"), 1);
}

TEST_F(console_input_t_test, a_plain_file_or_a_bad_descriptor_is_not_read)
{
    const int file = open("/proc/self/cmdline", O_RDONLY);
    ASSERT_GE(file, 0);
    console_input_t from_file(file);
    EXPECT_FALSE(from_file.open());
    EXPECT_EQ(from_file.poll(), 0);
    close(file);
    console_input_t none(-1);
    EXPECT_FALSE(none.open());
}

TEST(split_plus_commands, plus_words_start_commands_and_the_rest_is_the_games)
{
    struct row_t {
        const char* name;
        std::vector<std::string> words;
        std::vector<std::string> game, commands;
    };
    const row_t rows[] = {
        {"none", {"-project", "data"}, {"-project", "data"}, {}},
        {"map_after_the_games", {"-project", "data", "+map", "frontend"}, {"-project", "data"}, {"map frontend"}},
        {"two_commands", {"+set", "g_x", "1", "+quit"}, {}, {"set g_x 1", "quit"}},
        {"a_word_with_blanks_stays_one", {"+say", "a b", "c;d"}, {}, {"say \"a b\" \"c;d\""}},
        {"quotes_and_backslashes_escaped", {"+say", "x\"y\\z"}, {}, {"say \"x\\\"y\\\\z\""}},
        {"a_lone_plus_is_the_games", {"+", "-x"}, {"+", "-x"}, {}},
        {"an_empty_argument_stays_a_word", {"+say", ""}, {}, {"say \"\""}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<char*> argv;
        std::vector<std::string> copy = r.words;
        for (std::string& w : copy) argv.push_back(w.data());
        const plus_commands_t out = split_plus_commands(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(std::vector<std::string>(out.game_args.begin(), out.game_args.end()), r.game);
        EXPECT_EQ(out.commands, r.commands);
    }
}

}  // namespace
