/*
 * Gives each test a freshly reset host with a temporary data folder, and checks afterwards that
 * processes and cache items were given back. The module fixture adds loading, starting and
 * unloading the game module on top, and has to end it before the host is reset. Log helpers copy
 * the host's message history so that tests can count lines. The allocation sweep uses them: it
 * runs an operation once undisturbed to count its allocations, then again with one chosen
 * allocation failing each time.
 */
#include "testkit/testkit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tolv/engine.h"

namespace fs = std::filesystem;

std::vector<log_line_t> log_lines()
{
    std::vector<log_line_t> lines;
    const i32 n = tw_message_history_count();
    // The history counts back from the newest message at 0, so walking down from n - 1 gives the
    // order of writing.
    for (i32 i = n - 1; i >= 0; --i) {   // oldest first
        i32 level = 0;
        const char* text = tw_message_history(i, &level);
        lines.push_back({level, text ? text : ""});
    }
    return lines;
}

int log_count(i32 level, const std::string& text)
{
    int n = 0;
    for (const log_line_t& l : log_lines()) n += l.level == level && l.text == text;
    return n;
}

// Every text contains the empty string, so passing "" counts all lines of the level; the sweep
// below relies on it.
int log_count_containing(i32 level, const std::string& text)
{
    int n = 0;
    for (const log_line_t& l : log_lines()) n += l.level == level && l.text.find(text) != std::string::npos;
    return n;
}

namespace {

// The errors of now beyond those of before, each line counted as often as it appears.
std::vector<std::string> errors_beyond(const std::vector<log_line_t>& before, const std::vector<log_line_t>& now)
{
    // A multiset, so repeats count: with one "x" error before and two now, the first match uses up
    // the stored one and the second is returned.
    std::multiset<std::string> seen;
    for (const log_line_t& l : before) seen.insert(std::to_string(l.level) + " " + l.text);
    std::vector<std::string> errors;
    for (const log_line_t& l : now) {
        const auto at = seen.find(std::to_string(l.level) + " " + l.text);
        if (at != seen.end()) seen.erase(at);
        else if (l.level == msg_error) errors.push_back(l.text);
    }
    return errors;
}

}  // namespace

i64 fail_each_allocation(const std::function<void()>& prepare, const std::function<bool()>& run,
                         sweep_message_t expected, const sweep_sample_t& sample)
{
    // This check does not stop the function. The return on HasFailure below is what keeps a part
    // count of zero from reaching the divisions.
    EXPECT_TRUE(sample.parts >= 1 && sample.part >= 0 && sample.part < sample.parts && sample.stride >= 1);
    if (prepare) prepare();
    // For sweep_own_error the undisturbed run's log becomes the baseline, so errors the operation
    // logs even when it succeeds do not pass for a report of the failure.
    if (expected == sweep_own_error) host_messages_reset();
    const i64 blocks = host_memory_live_blocks();
    const i64 first = host_memory_allocations();
    const bool ok = run();
    const i64 count = host_memory_allocations() - first;
    const std::vector<log_line_t> baseline = expected == sweep_own_error ? log_lines() : std::vector<log_line_t>{};
    EXPECT_TRUE(ok) << "the operation fails without an injected failure";
    // The operation must release whatever it takes before run returns, as any block still live
    // counts as a leak.
    EXPECT_EQ(host_memory_live_blocks(), blocks) << "the operation keeps host blocks";
    EXPECT_GT(count, 0) << "the operation takes nothing from the host";
    if (!ok || testing::Test::HasFailure()) return 0;
    // Splits 1..count into adjoining ranges without gaps or overlap. With 10 allocations and 3
    // parts they are 1..3, 4..6 and 7..10.
    const i64 first_n = count * sample.part / sample.parts + 1;
    const i64 last_n = count * (sample.part + 1) / sample.parts;
    for (i64 n = first_n; n <= last_n; ++n) {
        // The stride counts from allocation 1 and not from the part's start, so a stride of 4
        // picks 1, 5 and 9 however the sweep is split.
        if ((n - 1) % sample.stride != 0) continue;
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        // Preparation comes before the block count and before the failure is armed, so its own
        // allocations neither fail nor look like leaks.
        if (prepare) prepare();
        host_messages_reset();
        const i64 before = host_memory_live_blocks();
        const i64 start = host_memory_allocations();
        host_memory_fail_nth(static_cast<i32>(n));
        // The result is ignored, since an operation may cope with the failure; it still has to
        // leave a message and no blocks.
        run();
        // Disarms the injection, so that nothing after the run can meet a failure it did not
        // reach.
        host_memory_fail_nth(0);
        EXPECT_GE(host_memory_allocations() - start, n) << "the failure was not reached";
        if (expected == sweep_own_error) {
            EXPECT_FALSE(errors_beyond(baseline, log_lines()).empty()) << "no error of its own";
        } else {
            EXPECT_GT(log_count_containing(msg_error, "") + log_count_containing(msg_warning, ""), 0) << "no message";
        }
        EXPECT_EQ(host_memory_live_blocks(), before) << "host blocks left behind";
        if (testing::Test::HasFailure()) break;
    }
    // The count of the whole operation, not of the part that was swept.
    return count;
}

void host_fixture_t::SetUp()
{
    host_reset_all();
    host_time_use_fixed(1.0f / 60.0f);
    ASSERT_TRUE(tolv_engine_bind(host_module()));
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/tarnwold-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    data_dir = pattern;
    // The game's home folder goes below a documents folder of the test's own.
    documents_dir = data_dir + "-documents";
    setenv("XDG_DOCUMENTS_DIR", documents_dir.c_str(), 1);
    const i32 device = tw__vfs_mount_device("/", data_dir.c_str(), 0, 0);
    tw_vfs_set_fallback_device(device);
    host_set_binary_dir(TW_BIN_DIR);
}

void host_fixture_t::TearDown()
{
    // Processes end first, so that what they release on ending is not reported; the checks then
    // run before the reset, while the host still shows what is left.
    tw_process_terminate_all();
    // Every test gives back what it took: no process, no cache item.
    EXPECT_EQ(host_process_count(), 0);
    host_cache_view_t items[16];
    const i32 left = host_cache_items(items, 16);
    // The second bound keeps the loop inside the array should more than 16 items be reported.
    for (i32 i = 0; i < left && i < 16; ++i)
        ADD_FAILURE() << "cache item left behind: " << (items[i].name ? items[i].name : "(anonymous)") << " refs "
                      << items[i].refs << " locks " << items[i].locks;
    host_reset_all();
    // Empty when SetUp stopped before making the folder, since TearDown runs even then. The error
    // code keeps a failed removal from throwing.
    if (!data_dir.empty()) {
        std::error_code ec;
        fs::remove_all(data_dir, ec);
        fs::remove_all(documents_dir, ec);
    }
}

void host_fixture_t::write_file(const std::string& virtual_path, const std::string& bytes)
{
    // The leading slash has to go: joining a path with an absolute one discards the left side, and
    // the file would land outside the data folder. "/defs/game.def" becomes defs/game.def below
    // data_dir.
    const fs::path path = fs::path(data_dir) / virtual_path.substr(virtual_path[0] == '/' ? 1 : 0);
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A missing file reads as "", just like an empty one; file_exists tells them apart.
std::string host_fixture_t::read_file(const std::string& virtual_path) const
{
    const fs::path path = fs::path(data_dir) / virtual_path.substr(virtual_path[0] == '/' ? 1 : 0);
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool host_fixture_t::file_exists(const std::string& virtual_path) const
{
    return fs::exists(fs::path(data_dir) / virtual_path.substr(virtual_path[0] == '/' ? 1 : 0));
}

void host_fixture_t::run_frames(int n)
{
    for (int i = 0; i < n; ++i) host_process_frame();
}

void host_fixture_t::exec(const std::string& text)
{
    tw_cmd_execute(text.c_str());
}

std::vector<std::string> host_fixture_t::process_names() const
{
    vprocess_t* list[64];
    const i32 n = host_process_list(list, 64);
    std::vector<std::string> names;
    for (i32 i = 0; i < n; ++i) names.push_back(list[i]->name);
    return names;
}

void module_fixture_t::TearDown()
{
    shutdown();
    host_fixture_t::TearDown();
}

bool module_fixture_t::load_module(const std::vector<std::string>& hidden)
{
    // Names are hidden before the load, so that the module already meets them as missing while it
    // is being loaded.
    for (const std::string& name : hidden) host_hide_name(name.c_str());
    if (!host_module_load(TW_BIN_DIR "/game.so", &module)) return false;
    ops = module.ops;
    host_process_on_all_ended([](void* self) { host_module_unload(&static_cast<module_fixture_t*>(self)->module); },
                              this);
    return true;
}

// A failed ASSERT leaves only this function, so a test that must not go on after a failed boot has
// to check HasFatalFailure.
void module_fixture_t::boot()
{
    ASSERT_TRUE(load_module());
    ASSERT_TRUE(ops->bind(host_module()));
    ASSERT_TRUE(ops->start());
    ASSERT_TRUE(ops->stage(0, 0, 0, 0));
}

void module_fixture_t::shutdown()
{
    // The hook is still set while the processes end, so it can unload the module after the last
    // one. It is then removed because it holds a pointer to this fixture, and the handle check
    // covers a module that is still loaded.
    tw_process_terminate_all();
    host_process_on_all_ended(nullptr, nullptr);
    if (module.handle) host_module_unload(&module);
    ops = nullptr;
}

