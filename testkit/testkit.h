// Test harness: a clean host for every test, a temporary data folder mounted at "/", the fake
// clock, the game module loaded from the build with chosen host names hidden, and readers for
// the log, the process list and the files written.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/module_loader.h"
#include "tools/ogg_writer.h"

struct log_line_t {
    i32 level;          // msg_verbose .. msg_error
    std::string text;
};

// Every line of the host's message history, oldest first.
std::vector<log_line_t> log_lines();
// Lines of one level whose text equals the given text exactly.
int log_count(i32 level, const std::string& text);
// Lines of one level that contain the given text.
int log_count_containing(i32 level, const std::string& text);

// An Ogg Vorbis file of silence (mono, 44.1 kHz) of the given number of samples, for the
// host's mixer, which plays a sound for its file's length.

// The allocation fault sweep: runs an operation once to count the host allocations it makes (it
// must succeed and give back every block), then once for every n with the n-th of them failing.
// Before each run prepare (may be empty) sets the scene and the message history is cleared;
// after each failed run the sweep checks that the failure was reached, that an error or warning
// was reported and that every block came back (further checks belong in run or prepare).
// Returns the number of allocations, 0 when the first run failed; stops at the first failure.
// With sweep_own_error the reported message must be the failure's own: an error among the
// messages of the failed run beyond those of the run without a failure, so an operation whose
// plain run already warns cannot hide a silent failure behind those warnings.
enum sweep_message_t { sweep_any_message, sweep_own_error };
// Which of the counted allocations a sweep fails, so that a long sweep can run as several CTest
// entries and sample a range too long to fail whole: of the allocations n in part `part` of
// `parts` equal ranges, those with (n - 1) a multiple of stride. The parts of one stride
// together fail exactly the allocations that one run over the whole range would.
struct sweep_sample_t {
    i32 part = 0;     // [0, parts)
    i32 parts = 1;    // [>= 1]
    i64 stride = 1;   // 1 fails every allocation [>= 1]
};
i64 fail_each_allocation(const std::function<void()>& prepare, const std::function<bool()>& run,
                         sweep_message_t expected = sweep_any_message, const sweep_sample_t& sample = {});

// A clean host with the engine bound, a fixed clock of 1/60 s and a temporary data folder
// mounted at "/" as the fallback device. TearDown ends every process and resets the host.
class host_fixture_t : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the data folder (virtual path, for example "/scripts/local.def").
    void write_file(const std::string& virtual_path, const std::string& bytes);
    // Reads a file below the data folder; empty when absent.
    std::string read_file(const std::string& virtual_path) const;
    bool file_exists(const std::string& virtual_path) const;
    // Runs n frames of the process manager.
    void run_frames(int n);
    // Executes console text.
    void exec(const std::string& text);
    // Names of the listed processes in calling order.
    std::vector<std::string> process_names() const;

    std::string data_dir;   // host folder mounted at "/"; removed at TearDown
    std::string documents_dir;   // $XDG_DOCUMENTS_DIR of the test: the game's home folder goes below it
};

// host_fixture_t with the game module loaded from the build. Call load_module (optionally with
// names hidden from the host) in the test, then bind, start and stage as the test needs.
class module_fixture_t : public host_fixture_t {
protected:
    void TearDown() override;

    // Loads game.so with the given host names hidden; false when it cannot be loaded.
    bool load_module(const std::vector<std::string>& hidden = {});
    // Loads, binds, starts and runs stage 0; asserts each step.
    void boot();
    // Ends every process (as the host does at quit) and unloads the module.
    void shutdown();

    host_loaded_module_t module;
    dl_ops_t* ops = nullptr;
};
