// Console input for a person: "+command" words of the command line and lines of standard input
// (a pipe here), run as whole lines without waiting.
#include "platform/host/console_input.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/host/host.h"
#include "testkit/testkit.h"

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

// An exec file: entries in file order, comments and blank lines skipped, blanks around the
// frame and the text dropped; a bad line refuses the whole file with its number.
TEST(read_exec_file, reads_frame_lines_skips_comments_and_refuses_a_bad_line_whole)
{
    struct row_t {
        const char* name;
        std::string text;
        bool read;
        std::vector<std::pair<long, std::string>> entries;   // after the one entry already held
        const char* why;                                     // the reason's end, after the path
    };
    const row_t rows[] = {
        {"entries_and_comments",
         "# a hunt\n\n  // walk\n400:in_press W\n 520 : in_release W  \r\n0:set r_device mesa\n\t\n600:echo a:b",
         true, {{400, "in_press W"}, {520, "in_release W"}, {0, "set r_device mesa"}, {600, "echo a:b"}}, ""},
        {"empty_file", "", true, {}, ""},
        {"no_colon", "1:echo a\n2 echo b\n", false, {}, ":2: not a frame and console text (frame:text): \"2 echo b\""},
        {"no_text", "5:\n", false, {}, ":1: not a frame and console text (frame:text): \"5:\""},
        {"negative_frame", "-5:echo\n", false, {}, ":1: not a frame and console text (frame:text): \"-5:echo\""},
        {"line_too_long", "1:echo " + std::string(console_input_t::line_max, 'x'), false, {}, ":1: line longer than 1024 characters"},
    };
    char folder[] = "/tmp/tarnwold-exec-file-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/hunt.txt";
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(r.text.data(), 1, r.text.size(), f);
        std::fclose(f);
        std::vector<timed_command_t> out{{7, "echo held"}};
        std::string why;
        EXPECT_EQ(read_exec_file(path.c_str(), &out, &why), r.read);
        std::vector<std::pair<long, std::string>> got;
        for (size_t i = 1; i < out.size(); ++i) got.emplace_back(out[i].frame, out[i].text);
        EXPECT_EQ(got, r.entries);
        EXPECT_EQ(out[0].text, "echo held");
        EXPECT_EQ(why, r.read ? "" : path + r.why);
    }
    std::vector<timed_command_t> out;
    std::string why;
    EXPECT_FALSE(read_exec_file((std::string(folder) + "/missing.txt").c_str(), &out, &why));
    EXPECT_EQ(why, std::string(folder) + "/missing.txt: No such file or directory");
    std::remove(path.c_str());
    rmdir(folder);
}

// An exec file whose line never ends (a pipe here, as /dev/zero would be): the line is refused
// once it passes 1024 characters, and no more of it is read than that. The writer offers 16 MiB;
// what it could write is what the reader took plus what the pipe holds unread.
TEST(read_exec_file, a_line_without_an_end_is_refused_without_reading_past_its_limit)
{
    char folder[] = "/tmp/tarnwold-exec-pipe-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/endless";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    void (*was)(int) = std::signal(SIGPIPE, SIG_IGN);   // the reader's end closes under the writer
    constexpr size_t offered = 16u << 20;
    size_t written = 0;
    long held_by_pipe = 0;
    std::thread writer([&] {
        const int fd = open(path.c_str(), O_WRONLY);   // waits for the reader
        if (fd < 0) return;
        held_by_pipe = fcntl(fd, F_GETPIPE_SZ);
        const std::string start = "1:echo ", chunk(512, 'x');
        for (const std::string* part = &start; written < offered; part = &chunk) {
            const ssize_t n = write(fd, part->data(), part->size());
            if (n <= 0) break;
            written += static_cast<size_t>(n);
        }
        close(fd);
    });
    std::vector<timed_command_t> out;
    std::string why;
    const bool read = read_exec_file(path.c_str(), &out, &why);
    writer.join();
    std::signal(SIGPIPE, was);
    EXPECT_FALSE(read);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(why, path + ":1: line longer than 1024 characters");
    ASSERT_GT(held_by_pipe, 0);
    EXPECT_LE(written, console_input_t::line_max + 1 + static_cast<size_t>(held_by_pipe)) << "bytes the writer got in";
    std::remove(path.c_str());
    rmdir(folder);
}

}  // namespace
