// The host's temporary files: made empty under a unique name with the caller's prefix, written
// and removed only when the host made them, shown on the desktop only then, and swept at reset.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"

namespace {

class temp_files_t : public host_fixture_t {};

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST_F(temp_files_t, a_made_file_is_unique_empty_written_and_removed)
{
    char first[260], second[260];
    ASSERT_TRUE(tw_sys_temp_create("tour", first, sizeof first));
    ASSERT_TRUE(tw_sys_temp_create("tour", second, sizeof second));
    EXPECT_STRNE(first, second);
    EXPECT_EQ(std::filesystem::path(first).filename().string().rfind("tour", 0), 0u);
    ASSERT_TRUE(std::filesystem::is_regular_file(first));
    EXPECT_EQ(std::filesystem::file_size(first), 0u);

    const std::string text = "#a\r\nbody\r\n";
    ASSERT_TRUE(tw_sys_temp_write(first, text.data(), static_cast<u32>(text.size())));
    ASSERT_TRUE(tw_sys_temp_write(first, "x", 1));   // replaces, never appends
    EXPECT_EQ(contents(first), "x");

    EXPECT_TRUE(tw_sys_temp_remove(first));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(host_temp_file_known(first));
    // Once removed the name is no longer the host's.
    EXPECT_FALSE(tw_sys_temp_write(first, "x", 1));
    EXPECT_FALSE(std::filesystem::exists(first));

    // A reset sweeps what is left.
    host_reset_all();
    EXPECT_FALSE(std::filesystem::exists(second));
}

// Only files the host made are written, removed or shown: the calls never reach another file.
TEST_F(temp_files_t, other_names_and_bad_prefixes_are_refused)
{
    const std::filesystem::path other = std::filesystem::temp_directory_path() / "tarnwold_not_made.txt";
    { std::ofstream(other) << "keep"; }
    host_messages_reset();
    EXPECT_FALSE(tw_sys_temp_write(other.c_str(), "x", 1));
    EXPECT_FALSE(tw_sys_temp_remove(other.c_str()));
    EXPECT_FALSE(tw_oswindow_open_text(nullptr, other.c_str()));
    EXPECT_FALSE(tw_sys_temp_remove(nullptr));
    EXPECT_EQ(contents(other.string()), "keep");
    EXPECT_EQ(log_count(msg_error, "[sys_temp_write] not a temporary file of the host: " + other.string()), 1);
    EXPECT_EQ(log_count(msg_error, "[oswindow] text refused, not a temporary file of the host: " + other.string()), 1);
    std::filesystem::remove(other);

    char name[260] = "stale";
    for (const char* prefix : {"", "../up", "a b", "tour/x"}) {
        SCOPED_TRACE(prefix);
        EXPECT_FALSE(tw_sys_temp_create(prefix, name, sizeof name));
        EXPECT_STREQ(name, "");
    }
    EXPECT_FALSE(tw_sys_temp_create("tour", name, 8));   // the path does not fit
}

// Headless, showing a made file is only logged.
TEST_F(temp_files_t, showing_a_made_file_is_logged_headless)
{
    char name[260];
    ASSERT_TRUE(tw_sys_temp_create("tour", name, sizeof name));
    host_gfx_clear_calls();
    EXPECT_TRUE(tw_oswindow_open_text(nullptr, name));
    ASSERT_EQ(host_gfx_call_count(), 1);
    EXPECT_EQ(std::string(host_gfx_call(0)), std::string("oswindow_open_text(0, ") + name + ")");
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

}  // namespace
