// The tarnwold program and game.so as a player's machine sees them.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/testkit/testkit.h"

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

// Runs the program on the repository's data with the given options; its home folder goes below
// a documents folder of the run's own (named in documents), removed afterwards.
run_result_t run_on_data(const std::string& options, std::string* documents)
{
    char pattern[] = "/tmp/tarnwold-documents-XXXXXX";
    *documents = mkdtemp(pattern) ? pattern : "/tmp";
    const run_result_t r = run("XDG_DOCUMENTS_DIR=" + *documents + " " + std::string(TW_BIN_DIR) +
                               "/tarnwold -project " TW_SOURCE_DIR "/data " + options);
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
    const run_result_t r = run_on_data("--frames 1 -map x", &documents);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("[message] tarnwold: game world 0: map x"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("ui_map.def"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("[error]"), std::string::npos) << r.output;
}

TEST(tarnwold_program, a_module_that_cannot_be_loaded_fails_the_run)
{
    const run_result_t r = run(std::string(TW_BIN_DIR) + "/tarnwold --module /nonexistent/game.so --frames 1");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("[error] [host] cannot load module /nonexistent/game.so"), std::string::npos) << r.output;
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
