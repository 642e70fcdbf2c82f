// The tarnwold program and game.so as a player's machine sees them.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/testkit.h"

namespace {

struct run_result_t {
    int status;           // exit status, -1 when the program did not exit normally
    std::string output;   // stdout and stderr together
};

run_result_t run(const std::string& command)
{
    run_result_t r{-1, {}};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.output.append(buffer, n);
    const int status = pclose(p);
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    return r;
}

// Runs the program on the data folder the build makes (the repository's data with the font and
// the demo map, as scripts/run.sh uses it) with the given options; its home folder goes below
// a documents folder of the run's own (named in documents), removed afterwards. A feed, when
// given, is a shell command whose output is piped to the program's standard input.
run_result_t run_on_data(const std::string& options, std::string* documents, const std::string& feed = "")
{
    char pattern[] = "/tmp/tarnwold-documents-XXXXXX";
    *documents = mkdtemp(pattern) ? pattern : "/tmp";
    const run_result_t r = run((feed.empty() ? "" : feed + " | ") + "XDG_DOCUMENTS_DIR=" + *documents + " " + std::string(TW_BIN_DIR) +
                               "/tarnwold -project " TW_BIN_DIR "/data " + options);
    std::error_code ec;
    if (*documents != "/tmp") std::filesystem::remove_all(*documents, ec);
    return r;
}

TEST(tarnwold_program, runs_the_module_headless_and_quits_cleanly)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 3", &documents);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string home = "[message] tarnwold: home directory @ \"" + documents + "/Tarnwold 3/\"";
    EXPECT_NE(r.output.find(home), std::string::npos) << r.output;
    for (const char* line : {"[message] [vid] gl on headless: 800x600 32 bpp windowed, rendering path 3",
                             "[message] tarnwold: game world 0: start /scripts/helpers/ui_map.def",
                             "[message] [host] module game bound", "[message] [host] module game started",
                             "[message] tarnwold: game code revision 5639", "[message] [host] stage 0 done",
                             "[verbose] [host] frame 1", "[message] [host] frame limit of 3 reached, terminating",
                             "[message] [host] module game unloaded"}) {
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
    }
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

TEST(tarnwold_program, map_on_the_command_line_starts_that_world)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 1 -map frontend", &documents);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[message] tarnwold: game world 0: map frontend"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[message] level_ctrl: spawning map script /maps/menu/world.esc"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("ui_map.def"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

// A person's console: lines piped on standard input run as they arrive, "+command" words after
// start-up; headless frames advance the game by the frame time.
TEST(tarnwold_program, piped_lines_run_at_once)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 1000", &documents, "printf 'screenshot\\nquit\\n'");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[message] screen shot: /screenshots/tarnwold_00000.png"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("frame limit"), std::string::npos) << r.output;   // "quit" ended the run
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

TEST(tarnwold_program, plus_words_are_console_commands_after_start_up)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 4 +map frontend", &documents);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[message] [host] command line: map frontend"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(": map frontend"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[message] level_ctrl: spawning map script /maps/menu/world.esc"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

// "+" words run once the game's start-up is done, after the world its start-up command starts
// (the menu's valley, or the world of "-map"): the world a "+" word starts then replaces it and
// is still the running world when the frame limit ends the run.
struct plus_world_case_t {
    const char* name;
    const char* options;   // the command line after the frame limit
    const char* world;     // the last world started, as the log names it after "game world N: "
};
const plus_world_case_t plus_world_cases[] = {
    {"map_after_the_menu", "+map demo_hunt", "map demo_hunt"},
    {"edit_after_the_menu", "+edit /missions/demo_stag.def", "edit /missions/demo_stag.def"},
    {"start_after_the_menu", "+start /missions/demo_stag.def", "start /missions/demo_stag.def"},
    {"map_after_a_map", "-map frontend +map demo_hunt", "map demo_hunt"},
};

class tarnwold_plus_world : public testing::TestWithParam<plus_world_case_t> {};

TEST_P(tarnwold_plus_world, is_the_world_the_run_ends_in)
{
    const plus_world_case_t& c = GetParam();
    std::string documents;
    const run_result_t r = run_on_data(std::string("--frames 12 ") + c.options, &documents);
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string marker = "[message] tarnwold: game world ";
    size_t last = std::string::npos;   // the last world started
    for (size_t at = r.output.find(marker); at != std::string::npos; at = r.output.find(marker, at + 1)) {
        if (r.output.compare(r.output.find(": ", at + marker.size()), 12, ": end after ") != 0) last = at;
    }
    ASSERT_NE(last, std::string::npos) << r.output;
    const size_t line_end = r.output.find('\n', last);
    const std::string started = r.output.substr(last, line_end - last);
    EXPECT_EQ(started.substr(started.find(": ", marker.size()) + 2), c.world) << r.output;
    // It runs until the frame limit: no world ends or starts between the two.
    const size_t limit = r.output.find("[message] [host] frame limit of 12 reached", line_end);
    EXPECT_NE(limit, std::string::npos) << r.output;
    EXPECT_EQ(r.output.substr(line_end, limit - line_end).find(marker), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(cases, tarnwold_plus_world, testing::ValuesIn(plus_world_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A run that ends before the game's start-up is done has not run its "+" words, and says so.
TEST(tarnwold_program, plus_words_not_yet_run_at_the_end_are_named)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 1 +map demo_hunt", &documents);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("[host] command line:"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("[warning] [host] the command line's console text did not run: the run ended before "
                            "the game's start-up was done"),
              std::string::npos)
        << r.output;
}

// The log of a player's session: the profile made on first start, the world started without a
// mission and ended by "quit", the configuration and the profile stored on the way out, in
// that order, and no empty argument after "start".
TEST(tarnwold_program, a_session_that_starts_and_quits_logs_its_files_and_its_world)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 1000", &documents, "printf 'start\\nquit\\n'");
    EXPECT_EQ(r.status, 0) << r.output;
    size_t at = 0;
    for (const char* line : {"[message] [pprofile_t] profile created as /saves/unnamed.def\n",
                             "[message] tarnwold: game world 0: start\n", "[message] tarnwold: game world 0: end after ",
                             "[message] [game_client] configuration stored in /config.cfg\n",
                             "[message] [pprofile_t] profile saved as /saves/unnamed.def\n"}) {
        const size_t found = r.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "after offset " << at << "\n" << r.output;
        at = found + 1;
    }
    EXPECT_EQ(r.output.find("\n\n"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

TEST(tarnwold_program, headless_frames_advance_the_game_by_the_frame_time)
{
    std::string documents;
    for (const auto& [options, line] :
         {std::pair<std::string, std::string>{"--frames 30 --frame-time 0.1", "[host] 30 frames run (3.000 s of game time)"},
          {"--frames 300", "[host] 300 frames run (5.000 s of game time)"}}) {
        SCOPED_TRACE(options);
        const run_result_t r = run_on_data(options, &documents);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    }
}

// 300 frames of 1/60 s: the world's clock runs for every frame after it starts, and the physics
// steps once for each 1/30 s the accumulator holds beyond one step (a remainder of exactly one
// step waits), so about one step per two frames.
TEST(tarnwold_program, a_world_runs_its_clock_and_physics_on_the_frame_time)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 300", &documents);
    ASSERT_EQ(r.status, 0) << r.output;
    const size_t at = r.output.find("game world 0: end after ");
    ASSERT_NE(at, std::string::npos) << r.output;
    double seconds = 0.0;
    int steps = -1;
    ASSERT_EQ(std::sscanf(r.output.c_str() + at, "game world 0: end after %lf s and %d physics steps", &seconds, &steps),
              2);
    const int frames = static_cast<int>(std::lround(seconds * 60.0));
    EXPECT_NEAR(seconds, frames / 60.0, 1e-3);
    EXPECT_GE(frames, 295);   // the frames before the front end's world starts
    EXPECT_LE(frames, 300);
    EXPECT_GE(steps, (frames - 1) / 2 - 1);
    EXPECT_LE(steps, frames / 2);
}

// --exec texts run before their frames, in order: frame 0's before the module starts (its "set"
// waits for the game's variable, so the video opens on the GL device), the others before the
// frame they name; a screenshot asked for before the last frame is written from that frame.
TEST(tarnwold_program, exec_runs_console_text_before_its_frame)
{
    std::string documents;
    const run_result_t r = run_on_data("--frames 3 --exec '3:echo third' --exec '0:set r_device mesa' "
                                       "--exec '2:echo second' --exec 3:screenshot",
                                       &documents);
    EXPECT_EQ(r.status, 0) << r.output;
    size_t at = 0;
    for (const char* line : {"[message] [host] frame 0: set r_device mesa\n", "[message] [host] module game started\n",
                             "[message] [vid] gl on mesa: 800x600 32 bpp windowed, rendering path 3\n",
                             "[verbose] [host] frame 1\n", "[message] [host] frame 2: echo second\n",
                             "[message] second\n", "[message] [host] frame 3: echo third\n", "[message] third\n",
                             "[message] [host] frame 3: screenshot\n",
                             "[message] screen shot: /screenshots/tarnwold_00000.png\n",
                             "[message] [host] frame limit of 3 reached, terminating\n"}) {
        const size_t found = r.output.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "after offset " << at << "\n" << r.output;
        at = found + 1;
    }
}

TEST(tarnwold_program, a_module_that_cannot_be_loaded_fails_the_run)
{
    const run_result_t r = run(std::string(TW_BIN_DIR) + "/tarnwold --module /nonexistent/game.so --frames 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("[error] [host] cannot load module /nonexistent/game.so"), std::string::npos) << r.output;
}

// Command lines the program refuses before it loads anything: the message gives the reason and
// the exit status is 1. The project folder is refused only when it cannot be mounted.
struct command_line_case_t {
    const char* name;
    const char* arguments;   // after the program's path
    const char* message;     // a line of the output
};

const command_line_case_t command_line_cases[] = {
    {"negative_frames", "--frames -1",
     "[error] [host] option --frames takes a whole number from 0 to 9223372036854775807, not \"-1\""},
    {"overflowing_frames", "--frames 99999999999999999999",
     "[error] [host] option --frames takes a whole number from 0 to 9223372036854775807, not "
     "\"99999999999999999999\""},
    {"letters_for_frames", "--frames abc",
     "[error] [host] option --frames takes a whole number from 0 to 9223372036854775807, not \"abc\""},
    {"trailing_letters", "--frames 5x",
     "[error] [host] option --frames takes a whole number from 0 to 9223372036854775807, not \"5x\""},
    {"signed_frames", "--frames +5",
     "[error] [host] option --frames takes a whole number from 0 to 9223372036854775807, not \"+5\""},
    {"frames_last", "-project " TW_SOURCE_DIR "/data --frames", "[error] [host] option --frames needs a number of frames"},
    {"module_last", "--frames 1 --module", "[error] [host] option --module needs a path"},
    {"frame_time_last", "--frames 1 --frame-time", "[error] [host] option --frame-time needs a number of seconds"},
    {"zero_frame_time", "--frame-time 0 --frames 1",
     "[error] [host] option --frame-time takes seconds above 0 and at most 1, not \"0\""},
    {"long_frame_time", "--frame-time 2 --frames 1",
     "[error] [host] option --frame-time takes seconds above 0 and at most 1, not \"2\""},
    {"letters_for_frame_time", "--frame-time 0.1s --frames 1",
     "[error] [host] option --frame-time takes seconds above 0 and at most 1, not \"0.1s\""},
    {"empty_module", "--module \"\" --frames 1", "[error] [host] option --module needs a path"},
    {"exec_last", "--frames 1 --exec", "[error] [host] option --exec needs a frame and console text (frame:text)"},
    {"exec_without_frame", "--exec screenshot --frames 1",
     "[error] [host] option --exec takes a frame and console text, as 200:screenshot, not \"screenshot\""},
    {"exec_signed_frame", "--exec -3:quit --frames 1",
     "[error] [host] option --exec takes a frame and console text, as 200:screenshot, not \"-3:quit\""},
    {"exec_without_text", "--exec 5: --frames 1",
     "[error] [host] option --exec takes a frame and console text, as 200:screenshot, not \"5:\""},
    {"exec_file_without_line_ends", "--exec-file /dev/zero --frames 1",
     "[error] [host] option --exec-file cannot be used (/dev/zero:1: line longer than 1024 characters)"},
    {"missing_project", "-project /nonexistent/tarnwold_data --frames 1",
     "[error] [host] cannot mount the project folder /nonexistent/tarnwold_data (No such file or directory)"},
    {"project_is_a_file", "-project " TW_SOURCE_DIR "/README.md --frames 1",
     "[error] [host] cannot mount the project folder " TW_SOURCE_DIR "/README.md (Not a directory)"},
};

class tarnwold_command_line : public testing::TestWithParam<command_line_case_t> {};

TEST_P(tarnwold_command_line, is_refused_with_the_reason)
{
    const command_line_case_t& c = GetParam();
    // A refused line exits at once; one taken by mistake may run without end (status 124).
    const run_result_t r = run("timeout 60 " + std::string(TW_BIN_DIR) + "/tarnwold " + c.arguments);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[host] module game started"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(cases, tarnwold_command_line, testing::ValuesIn(command_line_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(tarnwold_program, zero_frames_and_a_module_path_are_taken)
{
    const run_result_t r =
        run(std::string(TW_BIN_DIR) + "/tarnwold --frames 0 --module " TW_BIN_DIR "/game.so -project " TW_SOURCE_DIR
                                      "/data");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[message] [host] module game loaded from " TW_BIN_DIR "/game.so"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("[message] [host] frame limit of 0 reached, terminating"), std::string::npos) << r.output;
}

// A module whose start fails after listing a process and its lifetime process: both end, in the
// documented order, and the module is unloaded before the program exits with status 4.
TEST(tarnwold_program, a_module_that_fails_to_start_is_ended_and_unloaded)
{
    const run_result_t r = run(std::string(TW_BIN_DIR) + "/tarnwold --module " TW_BIN_DIR
                                                         "/fixtures/start_fails_module.so --frames 1");
    EXPECT_EQ(r.status, 4) << r.output;
    const size_t refused = r.output.find("[error] [host] module game could not be started");
    const size_t worker = r.output.find("[message] [start_fails] worker ended");
    const size_t lifetime = r.output.find("[message] [start_fails] lifetime ended");
    const size_t unloaded = r.output.find("[message] [host] module game unloaded");
    ASSERT_NE(refused, std::string::npos) << r.output;
    ASSERT_NE(worker, std::string::npos) << r.output;
    ASSERT_NE(lifetime, std::string::npos) << r.output;
    ASSERT_NE(unloaded, std::string::npos) << r.output;
    EXPECT_LT(refused, worker);
    EXPECT_LT(worker, lifetime);
    EXPECT_LT(lifetime, unloaded);
}

TEST(game_module_file, exports_only_game_get_dl_ops)
{
    const run_result_t r = run("nm -D --defined-only " TW_BIN_DIR "/game.so");
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> symbols;
    size_t at = 0;
    while (at < r.output.size()) {
        const size_t end = r.output.find('\n', at);
        const std::string line = r.output.substr(at, end - at);
        at = end == std::string::npos ? r.output.size() : end + 1;
        const size_t space = line.rfind(' ');
        if (space != std::string::npos) symbols.push_back(line.substr(space + 1));
    }
    EXPECT_EQ(symbols, (std::vector<std::string>{"game_get_dl_ops"})) << r.output;
}

}  // namespace
