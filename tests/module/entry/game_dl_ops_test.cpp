// The module's entry as the host drives it: the operations object, binding by name, start and
// the two stages, with the faults of a failing host.
#include "module/entry/game_dl_ops.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "module/entry/game_client.h"
#include "module/entry/game_module.h"
#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tolv/render_queue.h"

namespace {

// Through game.so, as the program loads it.
class game_dl_ops_t_loaded : public module_fixture_t {};

TEST_F(game_dl_ops_t_loaded, two_calls_give_one_object)
{
    ASSERT_TRUE(load_module());
    auto get = reinterpret_cast<dl_get_ops_fn>(dlsym(module.handle, "game_get_dl_ops"));
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(get(), get());
    EXPECT_EQ(get(), ops);
}

TEST_F(game_dl_ops_t_loaded, boots_runs_frames_and_ends_cleanly)
{
    const i64 blocks_before = host_memory_live_blocks();
    boot();
    EXPECT_EQ(log_count(msg_message, "tarnwold: game code revision 5639"), 1);
    EXPECT_EQ((process_names()), (std::vector<std::string>{"tarnwold", "game_dlguard"}));
    run_frames(5);
    bool unloaded = false;
    host_process_on_all_ended([](void* flag) { *static_cast<bool*>(flag) = true; }, &unloaded);
    tw_process_terminate_all();
    host_process_on_all_ended(nullptr, nullptr);   // the flag ends with this test
    EXPECT_TRUE(unloaded);
    EXPECT_EQ(host_process_count(), 0);
    EXPECT_EQ(host_process_mm_locks(), 0);
    EXPECT_EQ(host_memory_live_blocks(), blocks_before);   // the module gave back all it took
    EXPECT_EQ(log_count(msg_error, "[game] host function hw_revive not found"), 0);
}

TEST_F(game_dl_ops_t_loaded, a_missing_host_name_is_reported_and_binding_succeeds)
{
    ASSERT_TRUE(load_module({"hw_revive", "net_sock_alloc"}));
    EXPECT_TRUE(ops->bind(host_module()));
    EXPECT_EQ(log_count(msg_error, "[game] host function hw_revive not found"), 1);
    EXPECT_EQ(log_count(msg_error, "[game] host function net_sock_alloc not found"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "not found"), 2);
    EXPECT_TRUE(ops->start());
    EXPECT_TRUE(ops->stage(0, 0, 0, 0));
}

TEST_F(game_dl_ops_t_loaded, model_functions_come_from_the_plugin)
{
    ASSERT_TRUE(load_module());
    ASSERT_TRUE(ops->bind(host_module()));
    EXPECT_EQ(log_count_containing(msg_error, "not found"), 0);
    EXPECT_EQ(log_count_containing(msg_error, "lib/psm"), 0);
}

TEST_F(game_dl_ops_t_loaded, a_failed_lifetime_allocation_is_reported_and_start_fails)
{
    ASSERT_TRUE(load_module());
    ASSERT_TRUE(ops->bind(host_module()));
    host_memory_fail_nth(1);
    EXPECT_FALSE(ops->start());
    EXPECT_EQ(log_count(msg_error, "[game] cannot allocate the lifetime process"), 1);
    EXPECT_EQ(host_process_count(), 0);
    EXPECT_EQ(gfx_shader_count(), 0);   // no record of the module's shaders outlives it
    EXPECT_EQ(host_process_mm_locks(), 0);
}

TEST_F(game_dl_ops_t_loaded, a_failed_client_allocation_is_reported_and_stage_0_fails)
{
    ASSERT_TRUE(load_module());
    ASSERT_TRUE(ops->bind(host_module()));
    ASSERT_TRUE(ops->start());
    host_memory_fail_nth(1);
    EXPECT_FALSE(ops->stage(0, 0, 0, 0));
    EXPECT_EQ(log_count(msg_error, "[game] cannot allocate the game client"), 1);
    EXPECT_EQ((process_names()), (std::vector<std::string>{"game_dlguard"}));
}

// The whole headless boot with the n-th host allocation failing, for every n the boot makes:
// each run ends with an error of its own (beyond the warnings the plain boot gives), takes back every block and leaves no process or cache item
// (the fixture's TearDown checks those); the sanitizers watch for the rest.
class game_dl_ops_t_boot : public module_fixture_t {
protected:
    // Loads and boots on a data folder (the game's sources', or the one the build ships with its
    // made models) as the program does, stopping at the first step that fails: bind, start,
    // stage 0, stage 1, five frames, then every process ended and the module unloaded.
    bool boot_and_quit(const char* data = TW_SOURCE_DIR "/data")
    {
        if (tw__vfs_mount_device("/", data, 0, 0) < 0) return false;
        if (!load_module()) return false;
        const bool ok = ops->bind(host_module()) && ops->start() && ops->stage(0, 0, 0, 0) && ops->stage(0, 0, 1, 0);
        if (ok) run_frames(5);
        shutdown();
        return ok;
    }
};

// The sweeps run in parts (CTest entries of their own), each failing the allocations of one range.
class game_dl_ops_t_boot_sweep : public game_dl_ops_t_boot, public testing::WithParamInterface<sweep_sample_t> {
protected:
    static constexpr const char* local_text = "translate {\n    g_hello = \"Hello\"\n    g_oc_notrigger = \"none\"\n}\n";
};
using game_dl_ops_t_boot_sweep_fresh = game_dl_ops_t_boot_sweep;
using game_dl_ops_t_boot_sweep_written = game_dl_ops_t_boot_sweep;

// A first start on a fresh home: every allocation of its range is failed once.
TEST_P(game_dl_ops_t_boot_sweep_fresh, every_failed_allocation_ends_with_a_message_and_leaks_nothing)
{
    bool first = true;
    const auto clean_host = [this, &first] {
        if (!first) {   // a clean host for every run but the first, which the fixture set up
            TearDown();
            SetUp();
        }
        first = false;
        // Stage 1 reads the localisation text through the cache.
        write_file("/scripts/local.def", local_text);
    };
    const i64 count = fail_each_allocation(clean_host, [this] { return boot_and_quit(); }, sweep_own_error, GetParam());
    RecordProperty("boot_allocations", static_cast<int>(count));
    std::printf("a headless boot makes %lld host allocations; part %d of %d of them was failed, each once\n",
                static_cast<long long>(count), GetParam().part + 1, GetParam().parts);
}

// A start on the shipped data, with its front end's scenery, on the home a previous start wrote
// (its configuration, the hunter's profile, the scores), which reads what the first start only
// made: every sampled allocation of its range is failed once.
TEST_P(game_dl_ops_t_boot_sweep_written, every_failed_allocation_of_a_start_on_a_written_home_ends_with_its_own_error)
{
    namespace fs = std::filesystem;
    write_file("/scripts/local.def", local_text);
    ASSERT_TRUE(boot_and_quit(TW_BIN_DIR "/data"));
    const fs::path written = data_dir + "-written-home";
    std::error_code ec;
    fs::copy(documents_dir, written, fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << ec.message();
    ASSERT_TRUE(fs::exists(written / "Tarnwold 3" / "config.cfg"));
    const auto written_home = [this, &written] {
        TearDown();
        SetUp();
        std::error_code copied;
        fs::copy(written, documents_dir, fs::copy_options::recursive, copied);
        ASSERT_FALSE(copied) << copied.message();
        write_file("/scripts/local.def", local_text);
    };
    const i64 count = fail_each_allocation(written_home, [this] { return boot_and_quit(TW_BIN_DIR "/data"); },
                                           sweep_own_error, GetParam());
    fs::remove_all(written, ec);
    std::printf("a start on a written home makes %lld host allocations; every %lldth of part %d of %d was failed\n",
                static_cast<long long>(count), static_cast<long long>(GetParam().stride), GetParam().part + 1,
                GetParam().parts);
}

// Part k of n of the fresh home's sweep, every allocation.
INSTANTIATE_TEST_SUITE_P(part_1_of_6, game_dl_ops_t_boot_sweep_fresh, testing::Values(sweep_sample_t{0, 6, 1}));
INSTANTIATE_TEST_SUITE_P(part_2_of_6, game_dl_ops_t_boot_sweep_fresh, testing::Values(sweep_sample_t{1, 6, 1}));
INSTANTIATE_TEST_SUITE_P(part_3_of_6, game_dl_ops_t_boot_sweep_fresh, testing::Values(sweep_sample_t{2, 6, 1}));
INSTANTIATE_TEST_SUITE_P(part_4_of_6, game_dl_ops_t_boot_sweep_fresh, testing::Values(sweep_sample_t{3, 6, 1}));
INSTANTIATE_TEST_SUITE_P(part_5_of_6, game_dl_ops_t_boot_sweep_fresh, testing::Values(sweep_sample_t{4, 6, 1}));
INSTANTIATE_TEST_SUITE_P(part_6_of_6, game_dl_ops_t_boot_sweep_fresh, testing::Values(sweep_sample_t{5, 6, 1}));
// The written home's start makes some 4,700 allocations: every 13th, in two parts.
INSTANTIATE_TEST_SUITE_P(every_13th_part_1_of_2, game_dl_ops_t_boot_sweep_written, testing::Values(sweep_sample_t{0, 2, 13}));
INSTANTIATE_TEST_SUITE_P(every_13th_part_2_of_2, game_dl_ops_t_boot_sweep_written, testing::Values(sweep_sample_t{1, 2, 13}));

// The sizes of every host allocation of one boot, in order.
std::vector<u64> boot_allocations(const std::function<bool()>& boot)
{
    std::vector<u64> sizes(100000, 0);
    host_memory_trace(sizes.data(), static_cast<i64>(sizes.size()));
    EXPECT_TRUE(boot());
    const i64 count = host_memory_traced();
    host_memory_trace(nullptr, 0);
    sizes.resize(static_cast<size_t>(std::min<i64>(count, static_cast<i64>(sizes.size()))));
    return sizes;
}

// Run by the test below in a program of its own: writes the boot's allocations to the file
// TW_BOOT_ALLOCATIONS names; does nothing without it.
TEST_F(game_dl_ops_t_boot, write_the_boot_allocations)
{
    const char* out = std::getenv("TW_BOOT_ALLOCATIONS");
    if (!out) GTEST_SKIP() << "run by two_boots_make_the_same_allocations";
    write_file("/scripts/local.def", "translate {\n    g_hello = \"Hello\"\n}\n");
    const std::vector<u64> sizes = boot_allocations([this] { return boot_and_quit(); });
    std::ofstream file(out, std::ios::binary);
    file.write(reinterpret_cast<const char*>(sizes.data()), static_cast<std::streamsize>(sizes.size() * sizeof(u64)));
    ASSERT_TRUE(file.good());
}

// Headless runs repeat themselves: two boots, each in a program of its own (its own addresses),
// ask the host for the same blocks in the same order, so that failing the n-th allocation fails
// the same one every time.
TEST_F(game_dl_ops_t_boot, two_boots_make_the_same_allocations)
{
    std::vector<u64> runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string out = data_dir + "/allocations" + std::to_string(i);
        const std::string command = "TW_BOOT_ALLOCATIONS=" + out +
                                    " /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=game_dl_ops_t_boot.write_the_boot_allocations"
                                    " > " + out + ".log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream file(out, std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string b = bytes.str();
        runs[i].resize(b.size() / sizeof(u64));
        std::memcpy(runs[i].data(), b.data(), runs[i].size() * sizeof(u64));
        ASSERT_GT(runs[i].size(), 1000u);
    }
    const auto differ = std::mismatch(runs[0].begin(), runs[0].end(), runs[1].begin(), runs[1].end());
    EXPECT_EQ(runs[0].size(), runs[1].size());
    EXPECT_TRUE(differ.first == runs[0].end()) << "allocation " << (differ.first - runs[0].begin()) + 1 << " of "
                                               << runs[0].size() << " differs";
}

TEST_F(game_dl_ops_t_loaded, stage_1_without_the_localisation_text_still_succeeds)
{
    ASSERT_TRUE(load_module());
    ASSERT_TRUE(ops->bind(host_module()));
    ASSERT_TRUE(ops->start());
    EXPECT_TRUE(ops->stage(0, 0, 1, 0));
    EXPECT_EQ(host_process_count(), 1);
}

// The module's code linked into the test, to see its module-wide stage record.
class game_dl_ops_t_linked : public host_fixture_t {
protected:
    void TearDown() override
    {
        host_fixture_t::TearDown();
        game_stage = {stage_none, 0};
    }
};

TEST_F(game_dl_ops_t_linked, stages_above_1_are_refused_and_change_nothing)
{
    dl_ops_t* ops = game_get_dl_ops();
    ASSERT_TRUE(ops->bind(host_module()));
    ASSERT_TRUE(ops->start());
    ASSERT_TRUE(ops->stage(0, 0, 1, 1234));
    for (i32 stage : {2, 3, -1, 100}) {
        SCOPED_TRACE(stage);
        EXPECT_FALSE(ops->stage(0, 0, stage, 99));
        EXPECT_EQ(game_stage.state, stage_localisation);
        EXPECT_EQ(game_stage.argument, 1234);
    }
}

TEST_F(game_dl_ops_t_linked, stage_0_starts_the_client_and_records_the_stage)
{
    dl_ops_t* ops = game_get_dl_ops();
    ASSERT_TRUE(ops->bind(host_module()));
    ASSERT_TRUE(ops->start());
    ASSERT_TRUE(ops->stage(0, 0, 0, 77));
    EXPECT_EQ(game_stage.state, stage_game);
    EXPECT_EQ(game_stage.argument, 0);
    ASSERT_NE(game_client_ptr, nullptr);
    tw_process_terminate_all();
    EXPECT_EQ(game_client_ptr, nullptr);
    EXPECT_EQ(game_lifetime, nullptr);
}

}  // namespace
