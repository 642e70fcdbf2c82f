// The start-up process base against the running host and its headless device model: home
// folder, start-up files, the command queue, video start-up with its fallbacks, shutdown,
// activation and the stored hardware capabilities.
#include "module/entry/common_proc.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace fs = std::filesystem;

namespace {

// Host calls outside the device model, logged with it so that one sequence shows the order.
void logged_mm_hw_free_all(i32 type, i32 keep)
{
    // The call is only written to the log and not passed on to the host, so a test sees when it
    // came relative to the device calls but not its effect.
    host_gfx_record("mm_hw_free_all(%d, %d)", type, keep);
}
void logged_sys_pause(i32 paused)
{
    host_gfx_record("sys_pause(%d)", paused);
}
void logged_inp_set_active(bool)
{
    // The flag has no name and is left out of the text, so the expected lists show that the call
    // was made and when, not with which value.
    host_gfx_record("inp_set_active()");
}

// Words that commands run by the console passed to the probe command, in order.
std::vector<std::string> probe_words;
// Command handlers are plain function pointers and cannot carry an object, so the process under
// test is reached through this pointer. SetUp sets it once the process exists and TearDown clears
// it.
common_proc* queue_target = nullptr;

void probe_handler()
{
    // A call without a word still adds an empty entry, so the length of probe_words is the number
    // of times the command ran.
    probe_words.push_back(tw_cmd_argc() > 1 ? tw_cmd_argv(1) : "");
}
void queue_handler()
{
    if (queue_target) {
        // queue_command takes no arguments: it stores the words of the command being executed, so
        // it has to be called from inside a handler such as this one.
        EXPECT_TRUE(queue_target->queue_command());
    }
}
cmd_t probe_cmd = {"probe", &probe_handler, {}};
// SetUp registers only the probe command. A test that needs this one registers it and takes it out
// again itself.
cmd_t quit_cmd = {"quit", &queue_handler, {}};

// An environment variable set for one test and put back afterwards.
class env_guard_t {
public:
    explicit env_guard_t(const char* name) : name_(name)
    {
        // The value is copied at once, because a later setenv or unsetenv may invalidate the
        // pointer getenv returned. An empty optional means the variable was not set, which differs
        // from set to empty text.
        if (const char* v = std::getenv(name)) saved_ = v;
    }
    ~env_guard_t()
    {
        // A variable that did not exist is removed rather than set to empty text, so code that
        // tests for its presence behaves afterwards as it did before.
        if (saved_) setenv(name_, saved_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the guards below are given
    // string literals.
    const char* name_;
    std::optional<std::string> saved_;
};

// Gives each test a fresh process object on a host table of its own, in which three calls are
// replaced by the logging functions above. Tests open the video through open(), read what happened
// from actions(), and check the undoing with expect_closed(). TearDown closes whatever a test left
// open and then checks that no cached item or frame buffer remains.
class common_proc_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        // The replacements are made before the process object is created, so no call it makes can
        // get past them.
        host_api_t& swapped = module_bind_host_table(&table);
        swapped.mm_hw_free_all = &logged_mm_hw_free_all;
        swapped.sys_pause = &logged_sys_pause;
        swapped.inp_set_active = &logged_inp_set_active;
        ASSERT_TRUE(def_loader_register());
        ASSERT_TRUE(tw_gfx_init_devices());
        ASSERT_TRUE(tw_oswindow_init("Tarnwold 3", "game", 100));
        ASSERT_TRUE(tw_cmd_register_command(&probe_cmd));
        // The look-up works only after the devices have been initialised above.
        headless = host_gfx_find_device("gl", "headless");
        // Drops the device calls made by the set-up itself; otherwise they would stand at the
        // front of the lists the tests compare.
        host_gfx_clear_calls();
        probe_words.clear();
        proc = new common_proc(0);
        ASSERT_NE(proc, nullptr);
        queue_target = proc;
    }

    void TearDown() override
    {
        // A failed assertion in SetUp skips the test but still runs TearDown, so the process may
        // not have been created yet.
        if (proc) {
            // Closing comes before the checks below, so that a test may end with its video open
            // and still be held to leaving no frame buffer behind.
            proc->video_shutdown();
            delete proc;
        }
        queue_target = nullptr;
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        EXPECT_EQ(host_gfx_live_fbuffers(), 0);
        // The bound table is a member of this fixture, so the module has to let go of it before
        // the fixture object is destroyed.
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // Opens the video with the settings of the console values.
    bool open(const char* driver, const char* device, const char* mode, bool fullscreen)
    {
        video_settings s;
        s.set(driver, device, mode, fullscreen);
        return proc->video_open(s);
    }

    // The logged calls that change something: the look-ups of drivers, devices and modes left out.
    static std::vector<std::string> actions()
    {
        // The names are compared as prefixes of the logged line. The open parenthesis after
        // gfx_device_get keeps longer names with the same beginning from being dropped with it.
        static const char* const lookups[] = {"gfx_driver_count", "gfx_driver_get", "gfx_driver_name",
                                              "gfx_device_count", "gfx_device_get(", "gfx_mode_count",
                                              "gfx_mode_get"};
        std::vector<std::string> out;
        for (i32 i = 0; i < host_gfx_call_count(); ++i) {
            const std::string line = host_gfx_call(i);
            bool lookup = false;
            // rfind with position 0 can match only at the start of the line, so a look-up's name
            // further inside a line does not hide it.
            for (const char* l : lookups) lookup = lookup || line.rfind(l, 0) == 0;
            if (!lookup) out.push_back(line);
        }
        return out;
    }

    // Looks at both sides: the pointers the process keeps and the state the device model holds.
    // The model is asked about the headless device only, so a test that opens another device must
    // check that one itself.
    void expect_closed() const
    {
        EXPECT_EQ(proc->driver, nullptr);
        EXPECT_EQ(proc->device, nullptr);
        EXPECT_EQ(proc->fbuffer, nullptr);
        EXPECT_FALSE(host_gfx_device_initialised(headless));
        EXPECT_FALSE(host_gfx_current_mode(headless, nullptr, nullptr, nullptr));
        EXPECT_EQ(host_oswindow_count(oswindow_kind_main), 0);
    }

    std::string setting_text(gfx_device_t* device, const char* name) const
    {
        for (gfx_device_setting_t* s = tw_gfx_device_get_hw_state(device); s; s = s->next) {
            if (std::string(s->name) != name) continue;
            char text[64];
            s->get_text(s, text, sizeof text, 0);
            return text;
        }
        return "<none>";
    }

    host_api_t table;
    common_proc* proc = nullptr;
    gfx_device_t* headless = nullptr;
};

// ---- Home folder ----------------------------------------------------------------------------

class common_proc_home_t : public common_proc_test_t {
protected:
    // Both guards are members, so they save the variables before SetUp and restore them after
    // TearDown, whatever the test set in between and even if it stopped early.
    env_guard_t home_env{"HOME"};
    env_guard_t xdg_env{"XDG_DOCUMENTS_DIR"};

    // The warnings and errors logged from line first on, in order.
    static std::vector<std::string> reports_since(size_t first)
    {
        std::vector<std::string> reports;
        const std::vector<log_line_t> lines = log_lines();
        // The caller passes the number of lines logged before the call under test, so reports of
        // the set-up or of an earlier row are not counted.
        for (size_t i = first; i < lines.size(); ++i)
            if (lines[i].level == msg_warning || lines[i].level == msg_error) reports.push_back(lines[i].text);
        return reports;
    }
};

// With only HOME set, the documents folder is "Documents" below it. Nothing in the test makes
// either folder, so set_home_dir has to create the whole path before it can mount it.
TEST_F(common_proc_home_t, documents_folder_becomes_the_writable_root)
{
    const std::string home = data_dir + "/user";
    setenv("HOME", home.c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    const i32 before = tw_vfs_get_fallback_device();
    proc->set_home_dir("Tarnwold 3");

    const std::string folder = home + "/Documents/Tarnwold 3/";
    EXPECT_EQ(log_count(msg_message, "[common_proc]: home directory @ \"" + folder + "\""), 1);
    EXPECT_TRUE(fs::is_directory(folder));
    const i32 device = tw_vfs_get_fallback_device();
    ASSERT_NE(device, before);
    // The logged path ends in a slash, while the device's name is the canonical path: no slash at
    // the end and symbolic links resolved. Comparing with the plain folder text would fail.
    EXPECT_EQ(fs::path(tw_vfs_get_device_name(device)), fs::canonical(folder));
    // The path names no device, so the new file lands wherever the fallback device points.
    const i32 file = tw__vfs_open("/probe.txt", vfs_wronly | vfs_creat | vfs_trunc, 0666);
    ASSERT_GE(file, 0);
    tw_vfs_close(file);
    EXPECT_TRUE(fs::exists(folder + "probe.txt")) << "new files go to the home folder";
}

// Command lines and environments in which no home folder is mounted, or one elsewhere.
struct home_case_t {
    const char* name;
    std::vector<const char*> command_line;
    bool home_set;      // HOME points at a folder below the test's data folder
    bool project_home;  // "-project <data>/proj" is given and its usr folder is expected
    const char* expected_below_data;   // folder mounted, below the data folder; null for none
    std::vector<std::string> reports;  // every warning and error, in order
};

class common_proc_home_cases_t : public common_proc_home_t, public testing::WithParamInterface<home_case_t> {};

TEST_P(common_proc_home_cases_t, mounts_the_right_folder_or_none)
{
    const home_case_t& c = GetParam();
    // The strings are owned here, because the project path is put together at run time and would
    // otherwise be a temporary.
    std::vector<std::string> words;
    for (const char* w : c.command_line) words.push_back(w);
    if (c.project_home) {
        words.push_back("-project");
        words.push_back(data_dir + "/proj");
    }
    std::vector<const char*> argv;
    // The pointers are taken only once the list of words is complete: a push_back may move the
    // strings, and the characters of a short one move with it.
    for (const std::string& w : words) argv.push_back(w.c_str());
    host_set_command_line(static_cast<int>(argv.size()), argv.data());
    unsetenv("XDG_DOCUMENTS_DIR");
    if (c.home_set) setenv("HOME", (data_dir + "/user").c_str(), 1);
    else unsetenv("HOME");

    const i32 before = tw_vfs_get_fallback_device();
    const size_t lines_before = log_lines().size();
    proc->set_home_dir("Tarnwold 3");
    // Checked before the early return below, so the rows that mount nothing are held to their
    // exact reports too. An empty list demands silence.
    EXPECT_EQ(reports_since(lines_before), c.reports);
    // With no folder expected, the fallback device must be the very one from before the call.
    if (!c.expected_below_data) {
        EXPECT_EQ(tw_vfs_get_fallback_device(), before);
        return;
    }
    const std::string folder = data_dir + c.expected_below_data;
    EXPECT_EQ(log_count(msg_message, "[common_proc]: home directory @ \"" + folder + "\""), 1);
    EXPECT_EQ(fs::path(tw_vfs_get_device_name(tw_vfs_get_fallback_device())), fs::canonical(folder));
}

// Written when neither variable gives a folder. On its own it does not mean that nothing was
// mounted, since a project's usr folder can still take over.
const char* const no_documents = "[common_proc]: no documents folder (neither XDG_DOCUMENTS_DIR nor HOME is set)";
// The closing report when there is no documents folder to use and no project to stand in for it.
const char* const no_home = "[common_proc]: no home directory: settings, profiles and scores cannot be saved";

// Together the rows fix the order of precedence: "-homeless" beats everything and is silent, a
// documents folder beats the project, and the project's usr folder comes last. A "-project" that
// is the last word has no folder after it and counts as not given, so that row ends with both
// reports.
const home_case_t home_cases[] = {
    {"homeless_mounts_nothing", {"-homeless"}, true, false, nullptr, {}},
    {"homeless_wins_over_project", {"-homeless"}, false, true, nullptr, {}},
    {"no_documents_and_no_project", {}, false, false, nullptr, {no_documents, no_home}},
    {"project_without_folder_counts_as_absent", {"-project"}, false, false, nullptr, {no_documents, no_home}},
    {"no_documents_uses_the_project_usr_folder", {}, false, true, "/proj/usr/", {no_documents}},
    {"documents_win_over_project", {}, true, true, "/user/Documents/Tarnwold 3/", {}},
};

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(cases, common_proc_home_cases_t, testing::ValuesIn(home_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A documents folder or home folder that cannot be made (here a plain file stands in its way,
// as a read-only parent would) mounts nothing, and says why.
TEST_F(common_proc_home_t, a_folder_that_cannot_be_made_is_reported_and_nothing_is_mounted)
{
    // HOME will point at this plain file, so making "Documents" below it fails with "Not a
    // directory".
    write_file("/blocker", "");
    // Here the documents folder exists and only the name of the home folder inside it is taken by
    // a file, so the failure comes one step later and with other reports.
    write_file("/docs/Tarnwold 3", "");
    struct row_t { const char* name; const char* home; const char* xdg; std::vector<std::string> reports; };
    const row_t rows[] = {
        {"documents_cannot_be_made", "/blocker", nullptr,
         {"[common_proc]: cannot use the documents folder " + data_dir + "/blocker/Documents (Not a directory)",
          no_home}},
        {"home_folder_cannot_be_made", nullptr, "/docs",
         {"[common_proc]: cannot make the home directory " + data_dir + "/docs/Tarnwold 3/ (Not a directory)",
          "[common_proc]: home dir mount failed!!!"}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        // Both variables are cleared for each row, or the HOME of the first row would still be set
        // in the second.
        unsetenv("HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
        if (r.home) setenv("HOME", (data_dir + r.home).c_str(), 1);
        if (r.xdg) setenv("XDG_DOCUMENTS_DIR", (data_dir + r.xdg).c_str(), 1);
        const i32 before = tw_vfs_get_fallback_device();
        const size_t lines_before = log_lines().size();
        proc->set_home_dir("Tarnwold 3");
        EXPECT_EQ(reports_since(lines_before), r.reports);
        EXPECT_EQ(tw_vfs_get_fallback_device(), before);
    }
}

// ---- Start-up files -------------------------------------------------------------------------

// Runs in a scratch working folder, since "init.cfg" without "-project" is read from there.
class common_proc_init_cfg_t : public common_proc_test_t {
protected:
    void SetUp() override
    {
        common_proc_test_t::SetUp();
        // The working folder belongs to the whole process, not to the test, so it is remembered
        // here and put back in TearDown.
        saved_cwd = fs::current_path();
        fs::create_directories(data_dir + "/cwd");
        fs::current_path(data_dir + "/cwd");
    }
    void TearDown() override
    {
        // Leaves the scratch folder before the base fixture is torn down, so later tests start
        // from the working folder the program was started in.
        fs::current_path(saved_cwd);
        common_proc_test_t::TearDown();
    }
    // Takes a full path of the file system, unlike write_file, whose paths lie below the data
    // folder. Missing parent folders are made first, and binary mode keeps the line ends as given.
    static void write_host_file(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    void set_project(const std::string& folder)
    {
        const char* argv[] = {"-project", folder.c_str()};
        host_set_command_line(2, argv);
    }
    fs::path saved_cwd;
};

TEST_F(common_proc_init_cfg_t, reads_init_cfg_of_the_working_folder_without_project)
{
    // The file does not exist yet, so this read fails. The same process succeeds once the file is
    // there, which shows that a failure is not remembered.
    EXPECT_FALSE(proc->read_init_cfg());
    EXPECT_EQ(log_count(msg_error, "[common_proc]: failed to read init.cfg"), 1);
    write_host_file(data_dir + "/cwd/init.cfg", "probe one\nprobe two\n");
    EXPECT_TRUE(proc->read_init_cfg());
    EXPECT_EQ(probe_words, (std::vector<std::string>{"one", "two"}));
}

TEST_F(common_proc_init_cfg_t, reads_init_cfg_of_a_long_project_path_whole)
{
    // 63 characters of the path would cut this folder short and read another file.
    const std::string project = data_dir + "/" + std::string(90, 'p');
    write_host_file(project + "/init.cfg", "probe long\n");
    // A decoy where a path cut to 63 characters would end. With a data folder of 20 characters,
    // for example, the cut leaves the slash and 42 of the 90 letters, and this file would run
    // "probe cut" instead.
    write_host_file((project + "/init.cfg").substr(0, 63), "probe cut\n");
    set_project(project);
    EXPECT_TRUE(proc->read_init_cfg());
    EXPECT_EQ(probe_words, std::vector<std::string>{"long"});

    // A second command line replaces the first. The report must carry the full path, not just the
    // file's name.
    set_project(data_dir + "/missing");
    EXPECT_FALSE(proc->read_init_cfg());
    EXPECT_EQ(log_count(msg_error, "[common_proc]: failed to read " + data_dir + "/missing/init.cfg"), 1);
}

// The file's buffer comes from the host's allocator, so a refused block is a refused read: the
// text does not run, the refusal is reported, and the fixture finds no block left behind.
TEST_F(common_proc_init_cfg_t, a_refused_buffer_for_init_cfg_is_reported_and_nothing_runs)
{
    write_host_file(data_dir + "/cwd/init.cfg", "probe one\n");
    const i64 blocks = host_memory_live_blocks();
    host_memory_fail_nth(1);
    EXPECT_FALSE(proc->read_init_cfg());
    EXPECT_EQ(log_count(msg_error, "[common_proc]: failed to read init.cfg"), 1);
    EXPECT_TRUE(probe_words.empty());
    EXPECT_EQ(host_memory_live_blocks(), blocks);
    // The armed failure was used up by the refused block, so this read succeeds without disarming
    // anything.
    EXPECT_TRUE(proc->read_init_cfg());
    EXPECT_EQ(probe_words, std::vector<std::string>{"one"});
}

TEST_F(common_proc_init_cfg_t, refuses_a_project_path_beyond_the_path_limit)
{
    // The slash and 5000 letters make 5001 characters, and "/init.cfg" adds 9: the 5010 in the
    // message is the length of the whole path, not of the folder.
    const std::string project = "/" + std::string(5000, 'q');
    set_project(project);
    EXPECT_FALSE(proc->read_init_cfg());
    EXPECT_EQ(log_count(msg_error, "[common_proc]: failed to read init.cfg: project folder path too long (5010 characters)"),
              1);
    EXPECT_TRUE(probe_words.empty());
}

TEST_F(common_proc_test_t, autoexec_runs_whole_and_reports_each_failure)
{
    EXPECT_FALSE(proc->exec_autoexec());
    // The reason follows in parentheses, so only the fixed start of the message is matched.
    EXPECT_EQ(log_count_containing(msg_error, "[common_proc]: failed to open /autoexec.cfg ("), 1);

    write_file("/autoexec.cfg", "");
    EXPECT_TRUE(proc->exec_autoexec()) << "an empty file is nothing to run, not a failure";
    EXPECT_EQ(log_count(msg_error, "[common_proc]: failed to alloc buffer for /autoexec.cfg"), 0);

    // Two commands on one line with no line end after the last: both must run, which shows that
    // the text is read to its end and terminated.
    write_file("/autoexec.cfg", "probe a; probe b");
    host_memory_fail_nth(1);
    EXPECT_FALSE(proc->exec_autoexec());
    EXPECT_EQ(log_count(msg_error, "[common_proc]: failed to alloc buffer for /autoexec.cfg"), 1);
    EXPECT_TRUE(probe_words.empty());

    // Counted after the refused attempt and before the good one, so the comparison below covers
    // exactly one successful call.
    const i64 blocks = host_memory_live_blocks();
    EXPECT_TRUE(proc->exec_autoexec());
    EXPECT_EQ(probe_words, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(host_memory_live_blocks(), blocks) << "the buffer lives for the call only";
}

// ---- Command queue --------------------------------------------------------------------------

TEST_F(common_proc_test_t, queues_six_words_of_a_command_each_cut_to_63_characters)
{
    ASSERT_TRUE(tw_cmd_register_command(&quit_cmd));
    const std::string long_word(80, 'w');
    // Nine words go in and the first six are kept: "quit", the long word cut from 80 to 63
    // characters, then 2, 3, 4 and 5. The words 6, 7 and 8 are dropped without the command being
    // refused.
    tw_cmd_execute(("quit " + long_word + " 2 3 4 5 6 7 8").c_str());
    tw_cmd_execute("quit now");
    ASSERT_EQ(proc->command_queue.get_count(), 2u);

    // The queue hands out its oldest entry first, so commands come back in the order they were
    // given.
    const auto* first = static_cast<const queued_command_t*>(proc->command_queue.first());
    ASSERT_EQ(first->argc, 6);
    // The null marks the long word, which is compared separately above because its expected text
    // is built rather than written out.
    const char* expected[] = {"quit", nullptr, "2", "3", "4", "5"};
    EXPECT_EQ(std::string(first->argv[1]), std::string(63, 'w'));
    for (int i = 0; i < 6; ++i) {
        if (expected[i]) {
            EXPECT_STREQ(first->argv[i], expected[i]);
        }
    }
    const auto* second = static_cast<const queued_command_t*>(proc->command_queue.next(first));
    ASSERT_EQ(second->argc, 2);
    EXPECT_STREQ(second->argv[1], "now");
    EXPECT_TRUE(tw_cmd_unregister_command(&quit_cmd));
}

// A command the queue has no room for (its block's allocation fails) is reported, not lost
// without a word: a start whose "menu" went so would wait for nothing.
TEST_F(common_proc_test_t, a_command_the_queue_has_no_memory_for_is_reported)
{
    // A lambda converts to a plain function pointer only when it captures nothing, so what it
    // needs has to be static. Statics outlive the test, hence the fresh values set below on each
    // run.
    static common_proc* target = nullptr;
    static std::vector<bool> queued;
    target = proc;
    queued.clear();
    // The command record lives on this test's stack, so it is unregistered at the end, before it
    // goes out of scope.
    cmd_t menu = {"menu", [] { queued.push_back(target->queue_command()); }, {}};
    ASSERT_TRUE(tw_cmd_register_command(&menu));
    host_memory_fail_nth(1);
    tw_cmd_execute("menu");
    // Disarms the failure whether or not it was used, so it cannot hit an allocation made by the
    // checks.
    host_memory_fail_nth(0);
    EXPECT_EQ(proc->command_queue.get_count(), 0u);
    EXPECT_EQ(log_count(msg_error, "[common_proc]: cannot queue the command menu (out of memory)"), 1);
    tw_cmd_execute("menu");
    EXPECT_EQ(proc->command_queue.get_count(), 1u);
    // The handler's two results in order: refused while the allocation failed, queued on the
    // second try.
    EXPECT_EQ(queued, (std::vector<bool>{false, true}));
    EXPECT_TRUE(tw_cmd_unregister_command(&menu));
}

// ---- Video start-up -------------------------------------------------------------------------

TEST_F(common_proc_test_t, opens_the_requested_fullscreen_mode)
{
    // "GL" finds the driver registered as "gl", since driver names are compared without regard to
    // case. The rate of 0 asks for the default one.
    ASSERT_TRUE(open("GL", "", "1024x768x32x0", true));
    EXPECT_EQ(proc->device, headless) << "no device of that name: the driver's first";
    ASSERT_NE(proc->fbuffer, nullptr);
    // The order matters: the device and its mode come first, the window is made with the pixel
    // format chosen, and the frame buffer needs that window. The window is shown last, when there
    // is something to draw into. "32/24" stands for colour and depth bits, "#1" and "fb1" for the
    // first window and frame buffer.
    const std::vector<std::string> expected = {
        "gfx_device_init(headless)",
        "gfx_mode_init(headless, 2, 0, 1)",
        "gfx_pixelformat_choose(headless, 32/24, 0xf)",
        "oswindow_create(2, 0, 32/24, 1024, 768, 1)",
        "gfx_fbuffer_create(headless, #1, 32/24)",
        "gfx_reset_state(fb1)",
        "oswindow_show(#1)",
    };
    EXPECT_EQ(actions(), expected);
    i32 w = 0, h = 0;
    EXPECT_TRUE(tw_gfx_get_window_size(proc->fbuffer, &w, &h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    // Every line contains the empty text, so this counts all errors: there must be none.
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

TEST_F(common_proc_test_t, picks_the_device_by_name_without_regard_to_case)
{
    gfx_driver_t* gl = tw_gfx_driver_get(0);
    // Added after the headless device, so a name that was not matched and fell back to the
    // driver's first device would give the wrong pointer.
    gfx_device_t* second = host_gfx_add_device(gl, "Second", "");
    // A device without any mode cannot be opened in fullscreen, so it needs this one.
    ASSERT_TRUE(host_gfx_add_mode(second, 800, 600, 32, 60));
    ASSERT_TRUE(open("gl", "SECOND", "800x600x32x60", true));
    EXPECT_EQ(proc->device, second);
    EXPECT_EQ(proc->driver, gl);
}

TEST_F(common_proc_test_t, missing_driver_or_device_fails_with_the_name)
{
    EXPECT_FALSE(open("d3d9", "", "800x600x32", true));
    EXPECT_EQ(log_count(msg_error, "[vid] There is no rendering driver 'd3d9'"), 1);
    expect_closed();

    // A driver that exists but has no devices, which gets past the driver look-up and fails at the
    // next one.
    ASSERT_NE(tw_gfx_driver_register("empty"), nullptr);
    EXPECT_FALSE(open("empty", "gpu0", "800x600x32", true));
    EXPECT_EQ(log_count(msg_error, "[vid] There is no rendering device 'gpu0'"), 1);
    expect_closed();
    // Both failures must come from the look-ups alone, before any device was started.
    for (const std::string& a : actions()) EXPECT_EQ(a.find("gfx_device_init"), std::string::npos);
}

TEST_F(common_proc_test_t, device_that_does_not_start_fails_cleanly)
{
    // The driver and the device are found and only the start fails, so expect_closed also proves
    // that the pointers set on the way are cleared again.
    host_gfx_fail_next(host_gfx_fail_t::device_init, 1);
    EXPECT_FALSE(open("gl", "headless", "800x600x32", true));
    EXPECT_EQ(log_count(msg_error, "[vid] Can not initialise rendering device 'headless'"), 1);
    expect_closed();
}

// Fullscreen mode choice. The device's modes are given per row; "-" marks no warning.
struct choose_case_t {
    const char* name;
    std::vector<gfx_mode_t> modes;
    const char* mode_text;
    bool ok;
    // Counted in the order the row lists the modes, starting at 0.
    i32 index;                    // mode index set
    i32 width, height, bits;      // settings afterwards
    i32 warnings;                 // "[vid]" warnings written
};

// With a rate of 0, modes 0 and 1 of the second row both fit 1024x768x32, and the later one wins.
// In the fourth row neither 1600x1200 nor 640x480x16 exists, so mode 0 is set with a second
// warning, while the settings keep the 640x480x16 of the fallback. In the last row index -1 is a
// filler: the test returns before comparing it.
const choose_case_t choose_cases[] = {
    {"exact_mode", {{640, 480, 16, 60}, {1024, 768, 32, 60}}, "1024x768x32x60", true, 1, 1024, 768, 32, 0},
    {"last_of_equal_modes_whatever_the_rate",
     {{1024, 768, 32, 60}, {1024, 768, 32, 75}, {800, 600, 32, 60}},
     "1024x768x32x0", true, 1, 1024, 768, 32, 0},
    {"missing_mode_falls_back_to_640x480x16",
     {{800, 600, 32, 60}, {640, 480, 16, 60}}, "1600x1200x32x60", true, 1, 640, 480, 16, 1},
    {"without_640x480x16_mode_0", {{800, 600, 32, 60}, {1024, 768, 32, 60}}, "1600x1200x32x60", true, 0, 640, 480, 16, 2},
    {"no_modes_at_all", {}, "1024x768x32", false, -1, 640, 480, 16, 1},
};

class common_proc_choose_t : public common_proc_test_t, public testing::WithParamInterface<choose_case_t> {};

TEST_P(common_proc_choose_t, chooses_the_mode_or_falls_back)
{
    const choose_case_t& c = GetParam();
    // A driver of its own, so the device offers exactly the row's modes and none of the headless
    // device's.
    gfx_driver_t* driver = tw_gfx_driver_register("test");
    gfx_device_t* dev = host_gfx_add_device(driver, "gpu0", "");
    for (const gfx_mode_t& m : c.modes) ASSERT_TRUE(host_gfx_add_mode(dev, m.width, m.height, m.bits, m.refresh));
    video_settings s;
    s.set("test", "gpu0", c.mode_text, true);
    // Kept before opening, because the warning names the mode asked for while proc->settings
    // afterwards holds the fallback.
    const i32 asked_w = s.width, asked_h = s.height, asked_bits = s.bits;

    EXPECT_EQ(proc->video_open(s), c.ok);
    EXPECT_EQ(proc->settings.width, c.width);
    EXPECT_EQ(proc->settings.height, c.height);
    EXPECT_EQ(proc->settings.bits, c.bits);
    EXPECT_EQ(log_count_containing(msg_warning, "[vid]"), c.warnings);
    if (c.warnings >= 1) {
        const std::string first = "[vid] Can not set the video mode to " + std::to_string(asked_w) + "x" +
                                  std::to_string(asked_h) + " " + std::to_string(asked_bits) +
                                  " bpp, trying to fall back to 640x480 16bpp";
        EXPECT_EQ(log_count(msg_warning, first), 1);
        EXPECT_EQ(proc->settings.refresh, 0) << "the fallback asks for the default rate";
    }
    if (c.warnings == 2) {
        EXPECT_EQ(log_count(msg_warning, "[vid] Can not find suitable video mode, falling back to default one"), 1);
    }
    if (!c.ok) {
        EXPECT_EQ(log_count(msg_error, "[vid] Can not set any video mode."), 1);
        EXPECT_EQ(proc->device, nullptr);
        // Asked of the row's own device, which expect_closed does not look at.
        EXPECT_FALSE(host_gfx_device_initialised(dev));
        return;
    }
    // A starting value no row expects, so an index that was not written shows up as a mismatch.
    i32 index = -9;
    ASSERT_TRUE(host_gfx_current_mode(dev, &index, nullptr, nullptr));
    EXPECT_EQ(index, c.index);
}

INSTANTIATE_TEST_SUITE_P(cases, common_proc_choose_t, testing::ValuesIn(choose_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Mode setting retries: each row lists the gfx_mode_init calls and the messages in order.
struct set_mode_case_t {
    const char* name;
    bool windowed_allowed;
    // How many of the next mode settings fail whatever they ask for; 0 leaves the refusal to the
    // device model's own rules.
    i32 forced_failures;
    const char* mode_text;
    bool fullscreen;
    bool ok;
    std::vector<std::string> tries;
    std::vector<std::string> errors;
};

// The numbers in a try are the mode's index (-1 for a window), the rate and whether it is
// fullscreen. A failed try is repeated at rate 0, and a window that fails again is tried in
// fullscreen, still with index -1. In the first row 75 is a rate mode 1 lacks, so the second try
// succeeds. A request that was fullscreen from the start has no third try, so two failures end it.
const set_mode_case_t set_mode_cases[] = {
    {"rate_the_mode_lacks_retries_at_the_default_rate", true, 0, "800x600x32x75", true, true,
     {"gfx_mode_init(headless, 1, 75, 1)", "gfx_mode_init(headless, 1, 0, 1)"},
     {"[vid] Trying default refresh rate."}},
    {"window_refused_retries_fullscreen_after_the_default_rate", false, 0, "800x600x32x60", false, true,
     {"gfx_mode_init(headless, -1, 60, 0)", "gfx_mode_init(headless, -1, 0, 0)", "gfx_mode_init(headless, -1, 0, 1)"},
     {"[vid] Trying default refresh rate.", "[vid] Trying fullscreen video mode."}},
    {"window_never_set", true, 3, "800x600x32x60", false, false,
     {"gfx_mode_init(headless, -1, 60, 0)", "gfx_mode_init(headless, -1, 0, 0)", "gfx_mode_init(headless, -1, 0, 1)"},
     {"[vid] Trying default refresh rate.", "[vid] Trying fullscreen video mode.",
      "[vid] Could not set requested video mode."}},
    {"fullscreen_is_not_tried_twice", true, 2, "800x600x32x60", true, false,
     {"gfx_mode_init(headless, 1, 60, 1)", "gfx_mode_init(headless, 1, 0, 1)"},
     {"[vid] Trying default refresh rate.", "[vid] Could not set requested video mode."}},
};

class common_proc_set_mode_t : public common_proc_test_t, public testing::WithParamInterface<set_mode_case_t> {};

TEST_P(common_proc_set_mode_t, retries_in_order)
{
    const set_mode_case_t& c = GetParam();
    ASSERT_TRUE(host_gfx_set_windowed(headless, c.windowed_allowed));
    host_gfx_fail_next(host_gfx_fail_t::mode_init, c.forced_failures);
    EXPECT_EQ(open("gl", "headless", c.mode_text, c.fullscreen), c.ok);

    std::vector<std::string> tries;
    for (const std::string& a : actions()) {
        if (a.rfind("gfx_mode_init", 0) == 0) tries.push_back(a);
    }
    EXPECT_EQ(tries, c.tries);
    std::vector<std::string> errors;
    // Reads the whole log, not just the part since opening, so the set-up must not have logged an
    // error either.
    for (const log_line_t& l : log_lines()) {
        if (l.level == msg_error) errors.push_back(l.text);
    }
    EXPECT_EQ(errors, c.errors);
    if (c.ok) {
        bool fullscreen = false;
        ASSERT_TRUE(host_gfx_current_mode(headless, nullptr, nullptr, &fullscreen));
        // After the fall back from a window to fullscreen the stored settings must say fullscreen
        // too, or they would disagree with the device.
        EXPECT_EQ(fullscreen, proc->settings.fullscreen);
    } else {
        expect_closed();
    }
}

INSTANTIATE_TEST_SUITE_P(cases, common_proc_set_mode_t, testing::ValuesIn(set_mode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Pixel-format requests: colour/depth bits of the device's formats, and the requests made.
struct pixelformat_case_t {
    const char* name;
    std::vector<gfx_pixelformat_t> formats;
    const char* mode_text;
    bool ok;
    std::vector<std::string> requests;
};

// The requests go from 32/24 to 16/24 to 16/16 and stop at the first fit; a 16-bit mode leaves out
// the 32-bit one. In the fourth row the bits of the first request fit, but the format lacks some
// of the required flags, so all three are tried and refused.
const pixelformat_case_t pixelformat_cases[] = {
    {"32_bits_first", {{32, 24, gfx_pf_game_flags, 0}}, "800x600x32", true, {"32/24"}},
    {"16_bit_mode_asks_16_bits_first", {{16, 24, gfx_pf_game_flags, 0}}, "640x480x16", true, {"16/24"}},
    {"falls_back_to_16_16", {{16, 16, gfx_pf_game_flags, 0}}, "800x600x32", true, {"32/24", "16/24", "16/16"}},
    {"format_without_the_fixed_flags_is_no_fit", {{32, 24, gfx_pf_rgba, 0}}, "800x600x32", false,
     {"32/24", "16/24", "16/16"}},
    {"no_format_fails", {}, "800x600x32", false, {"32/24", "16/24", "16/16"}},
};

class common_proc_pixelformat_t : public common_proc_test_t, public testing::WithParamInterface<pixelformat_case_t> {};

TEST_P(common_proc_pixelformat_t, tries_the_requests_in_order)
{
    const pixelformat_case_t& c = GetParam();
    ASSERT_TRUE(host_gfx_set_formats(headless, c.formats.data(), static_cast<i32>(c.formats.size())));
    EXPECT_EQ(open("gl", "headless", c.mode_text, true), c.ok);
    std::vector<std::string> requests;
    const std::string prefix = "gfx_pixelformat_choose(headless, ";
    for (const std::string& a : actions()) {
        // Cuts out the text between the prefix and the next comma:
        // "gfx_pixelformat_choose(headless, 32/24, 0xf)" gives "32/24".
        if (a.rfind(prefix, 0) == 0) requests.push_back(a.substr(prefix.size(), a.find(',', prefix.size()) - prefix.size()));
    }
    EXPECT_EQ(requests, c.requests);
    if (!c.ok) {
        EXPECT_EQ(log_count(msg_error, "[vid] Unable to select pixelformat!"), 1);
        expect_closed();
    }
}

INSTANTIATE_TEST_SUITE_P(cases, common_proc_pixelformat_t, testing::ValuesIn(pixelformat_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(common_proc_test_t, window_or_frame_buffer_failure_leaves_nothing_open)
{
    // By the time the window is made the device and its mode are already set, so both have to be
    // undone.
    host_oswindow_fail_next(1);
    EXPECT_FALSE(open("gl", "headless", "800x600x32", false));
    EXPECT_EQ(log_count(msg_error, "[vid] Can not create the game window."), 1);
    expect_closed();

    // One step later the window exists as well, and expect_closed checks that it was destroyed.
    host_gfx_fail_next(host_gfx_fail_t::fbuffer, 1);
    EXPECT_FALSE(open("gl", "headless", "800x600x32", false));
    EXPECT_EQ(log_count(msg_error, "[vid] Can not create the frame buffer."), 1);
    expect_closed();

    EXPECT_TRUE(open("gl", "headless", "800x600x32", false)) << "nothing of the failures is left in the way";
}

TEST_F(common_proc_test_t, shutdown_releases_in_order_and_only_once)
{
    ASSERT_TRUE(open("gl", "headless", "800x600x32", false));
    host_gfx_clear_calls();
    proc->video_close();
    // The reverse of opening: what lives in the hardware goes first, then the frame buffer, its
    // window, the mode and the device, so nothing outlives what it depends on.
    const std::vector<std::string> expected = {"mm_hw_free_all(0, -1)", "gfx_fbuffer_destroy(fb1)", "oswindow_destroy(0)",
                                               "gfx_mode_shutdown(headless)", "gfx_device_shutdown(headless)"};
    EXPECT_EQ(actions(), expected);
    expect_closed();
    host_gfx_clear_calls();
    proc->video_close();
    EXPECT_TRUE(actions().empty()) << "a closed video has nothing to shut down";
}

// ---- Activation -----------------------------------------------------------------------------

TEST_F(common_proc_test_t, fullscreen_deactivation_parks_the_game_and_activation_brings_it_back)
{
    ASSERT_TRUE(open("gl", "headless", "800x600x32x60", true));
    host_gfx_clear_calls();
    proc->on_activate(false);
    // The hold is taken before the parking window is made and let go after the video is closed, so
    // the whole change of windows falls inside it. The parking window is one by one and hidden.
    // The active flag and the pause follow once the device is down.
    const std::vector<std::string> away = {
        "oswindow_hold_reactions(1)", "oswindow_create(4, 0, 0/0, 1, 1, 0)", "oswindow_hide(0)",
        "mm_hw_free_all(0, -1)",      "gfx_fbuffer_destroy(fb1)",            "oswindow_destroy(0)",
        "gfx_mode_shutdown(headless)", "gfx_device_shutdown(headless)",      "oswindow_hold_reactions(0)",
        "gfx_set_active(0)",          "sys_pause(1)"};
    EXPECT_EQ(actions(), away);
    EXPECT_FALSE(proc->active);
    EXPECT_NE(proc->parking_window, nullptr);
    EXPECT_EQ(host_oswindow_count(oswindow_kind_parking), 1);
    // Each hold must be matched by a release.
    EXPECT_EQ(host_oswindow_hold_depth(), 0);
    EXPECT_FALSE(tw_gfx_is_active());
    expect_closed();

    proc->on_activate(false);   // told twice: still one parking window
    EXPECT_EQ(host_oswindow_count(oswindow_kind_parking), 1);

    host_gfx_clear_calls();
    proc->on_activate(true);
    EXPECT_TRUE(proc->active);
    EXPECT_EQ(proc->parking_window, nullptr);
    EXPECT_EQ(host_oswindow_count(oswindow_kind_parking), 0);
    EXPECT_EQ(host_oswindow_count(oswindow_kind_main), 1);
    EXPECT_TRUE(host_gfx_device_initialised(headless));
    EXPECT_NE(proc->fbuffer, nullptr);
    EXPECT_TRUE(tw_gfx_is_active());
    const std::vector<std::string> back = actions();
    // Guards the iterator arithmetic below, which steps back four entries from the end.
    ASSERT_GE(back.size(), 4u);
    EXPECT_EQ(back[0], "gfx_device_init(headless)");
    // Only the start and the end are fixed here; what lies between is the opening sequence, which
    // has its own test. "#2" is the parking window, made after main window "#1", and it goes only
    // when the video is open again.
    EXPECT_EQ(std::vector<std::string>(back.end() - 4, back.end()),
              (std::vector<std::string>{"oswindow_destroy(#2)", "inp_set_active()", "gfx_set_active(1)", "sys_pause(0)"}));
}

TEST_F(common_proc_test_t, windowed_deactivation_only_changes_the_flags)
{
    ASSERT_TRUE(open("gl", "headless", "800x600x32", false));
    host_gfx_clear_calls();
    proc->on_activate(false);
    // In a window the graphics stay active even while the game is away, so the flag is 1 in both
    // directions and only the pause changes.
    EXPECT_EQ(actions(), (std::vector<std::string>{"gfx_set_active(1)", "sys_pause(1)"}));
    EXPECT_FALSE(proc->active);
    EXPECT_NE(proc->fbuffer, nullptr) << "the video stays open";
    host_gfx_clear_calls();
    proc->on_activate(true);
    EXPECT_EQ(actions(), (std::vector<std::string>{"inp_set_active()", "gfx_set_active(1)", "sys_pause(0)"}));
    EXPECT_TRUE(proc->active);
}

// ---- Hardware capabilities ------------------------------------------------------------------

TEST_F(common_proc_test_t, video_start_applies_the_stored_capabilities_of_its_device)
{
    // The object "HEADLESS" belongs to the device "headless", so names are matched without regard
    // to case. The values of other_gpu must not be applied: its tex_detail of 1 would show in the
    // first check.
    write_file("/hw_caps.def",
               "other_gpu {\n    tex_detail = \"1\"\n}\n"
               "HEADLESS {\n    tex_detail = \"2\"\n    anisotropy = \"99\"\n    tex_filter_mip = \"1\"\n}\n");
    ASSERT_TRUE(open("gl", "headless", "800x600x32", false));
    EXPECT_EQ(setting_text(headless, "tex_detail"), "2");
    EXPECT_EQ(setting_text(headless, "tex_filter_mip"), "1");
    EXPECT_EQ(setting_text(headless, "anisotropy"), "1") << "a value the setting refuses leaves it";
    EXPECT_EQ(log_count_containing(msg_warning, "/hw_caps.def: anisotropy of headless refused the value \"99\""), 1);

    def_pool_t other;
    ASSERT_TRUE(other.read_from("other_gpu { tex_detail = \"1\" }", -1, "other"));
    EXPECT_FALSE(proc->apply_hw_caps(&other)) << "no object for this device";
}

TEST_F(common_proc_test_t, storing_rewrites_one_device_and_keeps_the_others)
{
    // Each object holds a key that is not among the device's settings. The one under other_gpu
    // must survive, since that device is not being stored, while the one under headless must go.
    write_file("/hw_caps.def",
               "other_gpu {\n    tex_detail = \"1\"\n    vendor_key = \"x\"\n}\n"
               "headless {\n    stale_key = \"9\"\n    tex_detail = \"2\"\n}\n");
    ASSERT_TRUE(open("gl", "headless", "800x600x32", false));   // applies tex_detail 2
    gfx_device_setting_t* depth = nullptr;
    for (gfx_device_setting_t* s = tw_gfx_device_get_hw_state(headless); s; s = s->next) {
        if (std::string(s->name) == "tex_depth") depth = s;
    }
    ASSERT_NE(depth, nullptr);
    // Changed on the device only, so a stored value of 2 proves that the settings are read from
    // the live device and not copied from the old file.
    ASSERT_TRUE(depth->set_text(depth, "2"));
    EXPECT_TRUE(proc->store_hw_caps());

    def_pool_t back;
    const std::string text = read_file("/hw_caps.def");
    // The file is parsed again rather than compared as text, so its layout is free to change.
    ASSERT_TRUE(back.read_from(text.c_str(), -1, "hw_caps.def"));
    ASSERT_EQ(back.count(), 2);
    const def_obj_t* other = back.get(0);
    EXPECT_EQ(other->name, "other_gpu");
    ASSERT_EQ(other->keys.size(), 2u);
    EXPECT_STREQ(other->get_value("vendor_key"), "x");

    const def_obj_t* mine = back.get(1);
    EXPECT_EQ(mine->name, "headless");
    std::vector<std::string> keys;
    for (const def_key_t& k : mine->keys) keys.push_back(std::string(k.name.c_str()) + "=" + k.value.c_str());
    // tex_detail is 2 because opening applied it from the file and tex_depth is 2 from the change
    // above; the others are the values the device already had. The order is part of the check.
    const std::vector<std::string> expected = {"device_switch=0",  "tex_depth=2",      "tex_detail=2", "tex_filter_min=1",
                                               "tex_filter_mag=1", "tex_filter_mip=0", "anisotropy=1"};
    EXPECT_EQ(keys, expected) << "stale keys go, driver_version is never stored";
}

TEST_F(common_proc_test_t, storing_without_a_file_creates_it_and_dotted_device_names_round_trip)
{
    // The name contains a space and dots, so it has to survive being written as an object's name
    // and being found again.
    gfx_device_t* dotted = host_gfx_add_device(tw_gfx_driver_get(0), "GeForce 8800.v1.2", "");
    ASSERT_TRUE(host_gfx_add_mode(dotted, 800, 600, 32, 60));
    gfx_device_setting_t* detail = host_gfx_add_setting(dotted, "tex_detail", "0", false, false, 0, 2);
    ASSERT_TRUE(open("gl", "geforce 8800.V1.2", "800x600x32", true));
    ASSERT_EQ(proc->device, dotted);
    ASSERT_TRUE(detail->set_text(detail, "2"));
    EXPECT_TRUE(proc->store_hw_caps());
    ASSERT_TRUE(file_exists("/hw_caps.def"));

    // Set back by hand, so that the 2 found after reopening can only have come from the file.
    ASSERT_TRUE(detail->set_text(detail, "0"));
    proc->video_close();
    ASSERT_TRUE(open("gl", "geforce 8800.V1.2", "800x600x32", true));
    EXPECT_EQ(setting_text(dotted, "tex_detail"), "2");
}

TEST_F(common_proc_test_t, storing_reports_a_file_it_cannot_open)
{
    ASSERT_TRUE(open("gl", "headless", "800x600x32", false));
    fs::create_directories(data_dir + "/hw_caps.def");   // a folder where the file should be
    EXPECT_FALSE(proc->store_hw_caps());
    EXPECT_EQ(log_count_containing(msg_error, "[common_proc]: cannot open /hw_caps.def ["), 1);
    // Closing drops the device pointer, which leaves the next call without a device to name the
    // object after.
    proc->video_close();
    EXPECT_FALSE(proc->store_hw_caps()) << "no device, nothing to store";
}

}  // namespace
