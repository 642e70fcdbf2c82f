// The host's virtual file system over real temporary folders: open flags, device priorities and
// the fallback device, merged folder streams, stat, paths that try to leave the mounts, error
// numbers and their texts.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include "platform/host/host.h"
#include "tolv/vfs.h"

namespace {

namespace fs = std::filesystem;

void put_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Contents of a host file, or "<missing>".
std::string host_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return "<missing>";
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Whole contents of a virtual file, or "<error N>" with the host's error number.
std::string vfs_file(const char* path)
{
    const i32 file = tw__vfs_open(path, 0, 0666);
    if (file < 0) return "<error " + std::to_string(*tw_v_errno_addr()) + ">";
    std::string text(4096, '\0');
    const i32 got = tw_vfs_read(file, text.data(), static_cast<i32>(text.size()));
    EXPECT_EQ(tw_vfs_close(file), 0);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// Bytes of names written with their 0 ends.
i32 name_bytes(const std::vector<std::string>& names)
{
    size_t bytes = 0;
    for (const std::string& n : names) bytes += n.size() + 1;
    return static_cast<i32>(bytes);
}

// Reads a folder as the menu screens do: blocks of 0-ended names closed by an empty name, until a
// read gives 0 or less. Each block is returned as the list of its names.
std::vector<std::vector<std::string>> folder_blocks(const char* path, i32 block_size)
{
    std::vector<std::vector<std::string>> blocks;
    const i32 file = tw__vfs_open(path, 0, 0666);
    EXPECT_GE(file, 0) << path;
    if (file < 0) return blocks;
    std::vector<char> buffer(static_cast<size_t>(block_size));
    for (i32 got; (got = tw_vfs_read(file, buffer.data(), block_size)) > 0;) {
        EXPECT_EQ(buffer[static_cast<size_t>(got) - 1], '\0');
        std::vector<std::string> names;
        for (const char* name = buffer.data(); *name; name += std::strlen(name) + 1) names.emplace_back(name);
        EXPECT_EQ(name_bytes(names) + 1, got);   // whole names, then exactly one empty name
        blocks.push_back(names);
    }
    EXPECT_EQ(tw_vfs_close(file), 0);
    return blocks;
}

std::vector<std::string> flat(const std::vector<std::vector<std::string>>& blocks)
{
    std::vector<std::string> all;
    for (const auto& block : blocks) all.insert(all.end(), block.begin(), block.end());
    return all;
}

// A fresh host with a temporary root folder: low/ and high/ to mount, and outside/ that no
// mount covers. The root is removed after the test.
class vfs : public testing::Test {
protected:
    fs::path root;

    void SetUp() override
    {
        host_reset_all();
        std::string pattern = (fs::temp_directory_path() / "vfs_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        fs::create_directories(root / "low");
        fs::create_directories(root / "high");
        fs::create_directories(root / "outside");
    }
    void TearDown() override
    {
        host_reset_all();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    i32 mount(const char* at, const char* folder, i32 priority)
    {
        return tw__vfs_mount_device(at, (root / folder).c_str(), priority, 0);
    }
};

i32 last_errno()
{
    return *tw_v_errno_addr();
}

}  // namespace

// Open flags as the game passes them, on a missing file and on one holding "old text". Every
// opened file gets "new" written at once; the row gives the file afterwards.
struct flag_case_t {
    const char* name;
    i32 flags;
    bool exists;          // "/f" holds "old text" before the open
    i32 open_errno;       // 0 when the open succeeds
    bool writable;        // writing "new" succeeds
    const char* after;    // host file afterwards
};

const flag_case_t flag_cases[] = {
    {"read_missing",               0x000, false, ENOENT, false, "<missing>"},
    {"read_existing",              0x000, true,  0,      false, "old text"},
    {"create_truncate_missing",    0x301, false, 0,      true,  "new"},
    {"create_truncate_existing",   0x301, true,  0,      true,  "new"},
    {"create_exclusive_missing",   0x701, false, 0,      true,  "new"},
    {"create_exclusive_existing",  0x701, true,  EEXIST, false, "old text"},
    {"append_create_missing",      0x109, false, 0,      true,  "new"},
    {"append_create_existing",     0x109, true,  0,      true,  "old textnew"},
    {"write_only_missing",         0x001, false, ENOENT, false, "<missing>"},
    {"write_only_overwrites_start",0x001, true,  0,      true,  "new text"},
    {"both_access_bits_invalid",   0x003, true,  EINVAL, false, "old text"},
    {"unknown_bit_invalid",        0x10000, false, EINVAL, false, "<missing>"},
};

class vfs_flags : public vfs, public testing::WithParamInterface<flag_case_t> {};

TEST_P(vfs_flags, open_write_and_resulting_file)
{
    const flag_case_t& c = GetParam();
    ASSERT_GE(mount("/", "low", 0), 0);
    if (c.exists) put_file(root / "low/f", "old text");

    const i32 file = tw__vfs_open("/f", c.flags, 0666);
    if (c.open_errno) {
        EXPECT_LT(file, 0);
        EXPECT_EQ(last_errno(), c.open_errno);
    } else {
        ASSERT_GE(file, 0) << tw_v_strerror(last_errno());
        EXPECT_EQ(tw_vfs_write(file, "new", 3) == 3, c.writable);
        EXPECT_EQ(tw_vfs_close(file), 0);
    }
    EXPECT_EQ(host_file(root / "low/f"), c.after);
}

INSTANTIATE_TEST_SUITE_P(cases, vfs_flags, testing::ValuesIn(flag_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(vfs, created_file_gets_the_given_permissions)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    const i32 file = tw__vfs_open("/ro", 0x301, 0444);
    ASSERT_GE(file, 0);
    EXPECT_EQ(tw_vfs_close(file), 0);
    struct stat info;
    ASSERT_EQ(::stat((root / "low/ro").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
}

TEST_F(vfs, read_takes_the_highest_priority_device_that_has_the_file)
{
    const i32 low = mount("/", "low", 1);
    const i32 high = mount("/", "high", 5);
    ASSERT_GE(low, 0);
    ASSERT_GE(high, 0);
    EXPECT_NE(low, high);
    put_file(root / "low/same.txt", "low");
    put_file(root / "high/same.txt", "high");
    put_file(root / "low/only_low.txt", "low only");

    EXPECT_EQ(vfs_file("/same.txt"), "high");
    EXPECT_EQ(vfs_file("/only_low.txt"), "low only");
    EXPECT_EQ(vfs_file("/nowhere.txt"), "<error " + std::to_string(ENOENT) + ">");
}

TEST_F(vfs, equal_priorities_prefer_the_later_mount)
{
    ASSERT_GE(mount("/", "low", 3), 0);
    ASSERT_GE(mount("/", "high", 3), 0);
    put_file(root / "low/same.txt", "first mounted");
    put_file(root / "high/same.txt", "later mounted");
    EXPECT_EQ(vfs_file("/same.txt"), "later mounted");
}

TEST_F(vfs, creations_go_to_the_fallback_device_or_else_the_highest_priority)
{
    const i32 low = mount("/", "low", 1);
    const i32 high = mount("/", "high", 5);
    EXPECT_EQ(tw_vfs_get_fallback_device(), -1);

    struct row_t { const char* name; i32 fallback; const char* path; const char* lands_in; };
    const row_t rows[] = {
        {"no_fallback_highest_priority", -1,   "/a.txt", "high"},
        {"fallback_low",                 low,  "/b.txt", "low"},
        {"fallback_high",                high, "/c.txt", "high"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.fallback < 0) {
            tw_vfs_reset_fallback_device();
        } else {
            ASSERT_EQ(tw_vfs_set_fallback_device(row.fallback), 0);
        }
        EXPECT_EQ(tw_vfs_get_fallback_device(), row.fallback);
        const i32 file = tw__vfs_open(row.path, 0x301, 0666);
        ASSERT_GE(file, 0);
        EXPECT_EQ(tw_vfs_write(file, "x", 1), 1);
        EXPECT_EQ(tw_vfs_close(file), 0);
        const std::string other = std::string(row.lands_in) == "low" ? "high" : "low";
        EXPECT_EQ(host_file(root / row.lands_in / (row.path + 1)), "x");
        EXPECT_EQ(host_file(root / other / (row.path + 1)), "<missing>");
    }
    tw_vfs_reset_fallback_device();
    EXPECT_EQ(tw_vfs_get_fallback_device(), -1);
}

// A file that one device has, opened for writing with creation while the other device is the
// fallback: the write lands where the next read finds it, and nothing the file held before is
// lost to an append or an overwrite.
struct layered_write_case_t {
    const char* name;
    bool fallback_is_low;   // else the file's own device is low and the fallback high
    i32 flags;
    const char* read_after; // "/f" read through the file system after writing "new"
    const char* low_after;  // host files afterwards
    const char* high_after;
};

const layered_write_case_t layered_write_cases[] = {
    // high has "/f"; the fallback low is searched after it, so "/f" is written where it is.
    {"append_to_a_file_above_the_fallback",   true,  0x109, "old textnew", "<missing>", "old textnew"},
    {"truncate_a_file_above_the_fallback",    true,  0x301, "new",         "<missing>", "new"},
    {"overwrite_a_file_above_the_fallback",   true,  0x101, "new text",    "<missing>", "new text"},
    // low has "/f"; the fallback high hides it, so the write goes to high, copied up first.
    {"append_copies_a_lower_file_up",         false, 0x109, "old textnew", "old text",  "old textnew"},
    {"truncate_leaves_the_lower_file_alone",  false, 0x301, "new",         "old text",  "new"},
    {"overwrite_copies_a_lower_file_up",      false, 0x101, "new text",    "old text",  "new text"},
};

class vfs_layered_write : public vfs, public testing::WithParamInterface<layered_write_case_t> {};

TEST_P(vfs_layered_write, read_after_write_returns_what_was_written)
{
    const layered_write_case_t& c = GetParam();
    const i32 low = mount("/", "low", 1);
    const i32 high = mount("/", "high", 5);
    ASSERT_EQ(tw_vfs_set_fallback_device(c.fallback_is_low ? low : high), 0);
    put_file(root / (c.fallback_is_low ? "high/f" : "low/f"), "old text");

    const i32 file = tw__vfs_open("/f", c.flags, 0666);
    ASSERT_GE(file, 0) << tw_v_strerror(last_errno());
    EXPECT_EQ(tw_vfs_write(file, "new", 3), 3);
    EXPECT_EQ(tw_vfs_close(file), 0);
    EXPECT_EQ(vfs_file("/f"), c.read_after);
    EXPECT_EQ(host_file(root / "low/f"), c.low_after);
    EXPECT_EQ(host_file(root / "high/f"), c.high_after);
}

INSTANTIATE_TEST_SUITE_P(cases, vfs_layered_write, testing::ValuesIn(layered_write_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(vfs, fallback_device_must_be_mounted)
{
    const i32 low = mount("/", "low", 0);
    ASSERT_EQ(tw_vfs_set_fallback_device(low), 0);
    for (const i32 bad : {-1, low + 1, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_LT(tw_vfs_set_fallback_device(bad), 0);
        EXPECT_EQ(last_errno(), EINVAL);
        EXPECT_EQ(tw_vfs_get_fallback_device(), low);
    }
}

TEST_F(vfs, creation_makes_folders_that_only_another_device_has)
{
    const i32 low = mount("/", "low", 1);
    const i32 high = mount("/", "high", 5);
    fs::create_directories(root / "low/saves");
    ASSERT_EQ(tw_vfs_set_fallback_device(high), 0);
    (void)low;

    const i32 file = tw__vfs_open("/saves/p.def", 0x301, 0666);
    ASSERT_GE(file, 0);
    EXPECT_EQ(tw_vfs_close(file), 0);
    EXPECT_EQ(host_file(root / "high/saves/p.def"), "");

    // A folder that no device has is not invented.
    EXPECT_LT(tw__vfs_open("/nosuch/p.def", 0x301, 0666), 0);
    EXPECT_EQ(last_errno(), ENOENT);
    EXPECT_FALSE(fs::exists(root / "high/nosuch"));
}

TEST_F(vfs, exclusive_creation_sees_files_on_every_device)
{
    ASSERT_GE(mount("/", "low", 1), 0);
    const i32 high = mount("/", "high", 5);
    ASSERT_EQ(tw_vfs_set_fallback_device(high), 0);
    put_file(root / "low/shot_00000.png", "png");
    EXPECT_LT(tw__vfs_open("/shot_00000.png", 0x701, 0666), 0);
    EXPECT_EQ(last_errno(), EEXIST);
    EXPECT_EQ(host_file(root / "high/shot_00000.png"), "<missing>");
}

TEST_F(vfs, folder_stream_merges_devices_sorted_without_duplicates)
{
    ASSERT_GE(mount("/", "low", 1), 0);
    ASSERT_GE(mount("/", "high", 5), 0);
    put_file(root / "low/missions/b.def", "");
    put_file(root / "low/missions/a.def", "");
    fs::create_directories(root / "low/missions/sub");
    put_file(root / "high/missions/c.def", "");
    put_file(root / "high/missions/a.def", "");

    const auto blocks = folder_blocks("/missions", 16383);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0], (std::vector<std::string>{"a.def", "b.def", "c.def", "sub"}));
}

TEST_F(vfs, folder_stream_blocks_hold_whole_names_only)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    for (const char* name : {"a.def", "b.def", "c.def", "sub"}) put_file(root / "low/m" / name, "");

    using blocks_t = std::vector<std::vector<std::string>>;
    struct row_t { i32 block_size; blocks_t blocks; };
    const row_t rows[] = {
        // "a.def\0b.def\0c.def\0sub\0" and the empty name: 23 bytes.
        {16383, {{"a.def", "b.def", "c.def", "sub"}}},
        // "a.def\0b.def\0" and the empty name fill 13; "c.def" would need 6 more.
        {14, {{"a.def", "b.def"}, {"c.def", "sub"}}},
        // "a.def\0b.def\0" is exactly 12, leaving no byte for the empty name.
        {12, {{"a.def"}, {"b.def"}, {"c.def", "sub"}}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.block_size);
        EXPECT_EQ(folder_blocks("/m", row.block_size), row.blocks);
    }
}

TEST_F(vfs, folder_stream_edges)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    fs::create_directories(root / "low/empty");
    put_file(root / "low/m/long_name.def", "");

    EXPECT_TRUE(folder_blocks("/empty", 16383).empty());

    const i32 file = tw__vfs_open("/m", 0, 0666);
    ASSERT_GE(file, 0);
    char small[8];
    EXPECT_LT(tw_vfs_read(file, small, sizeof small), 0);   // one name needs 15 bytes
    EXPECT_EQ(last_errno(), EINVAL);
    char block[64];
    EXPECT_EQ(tw_vfs_read(file, block, sizeof block), 15);
    EXPECT_EQ(tw_vfs_read(file, block, sizeof block), 0);
    EXPECT_EQ(tw_vfs_seek(file, 0, 0), 0);                  // rewinds the stream
    EXPECT_EQ(tw_vfs_read(file, block, sizeof block), 15);
    EXPECT_LT(tw_vfs_fstat(file), 0);
    EXPECT_LT(tw_vfs_write(file, "x", 1), 0);
    EXPECT_EQ(tw_vfs_close(file), 0);

    // A folder cannot be opened for writing.
    EXPECT_LT(tw__vfs_open("/m", 0x301, 0666), 0);
    EXPECT_EQ(last_errno(), EISDIR);
}

TEST_F(vfs, mount_point_below_the_root_shows_as_a_folder)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    ASSERT_GE(mount("/data/maps", "high", 0), 0);
    put_file(root / "low/config.cfg", "");
    put_file(root / "high/area1.def", "a1");

    EXPECT_EQ(flat(folder_blocks("/", 16383)), (std::vector<std::string>{"config.cfg", "data"}));
    EXPECT_EQ(flat(folder_blocks("/data", 16383)), (std::vector<std::string>{"maps"}));
    EXPECT_EQ(flat(folder_blocks("/data/maps", 16383)), (std::vector<std::string>{"area1.def"}));
    EXPECT_EQ(vfs_file("/data/maps/area1.def"), "a1");
    vfs_stat_t st{};
    ASSERT_EQ(tw_vfs_stat("/data", &st), 0);
    EXPECT_EQ(st.mode & 0xF000u, 0x4000u);
}

TEST_F(vfs, stat_of_files_folders_and_missing_paths)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    put_file(root / "low/five.txt", "12345");
    fs::create_directories(root / "low/folder");
    const utimbuf when{1000000000, 1000000000};
    ASSERT_EQ(::utime((root / "low/five.txt").c_str(), &when), 0);

    vfs_stat_t st{};
    ASSERT_EQ(tw_vfs_stat("/five.txt", &st), 0);
    EXPECT_EQ(st.mode & 0xF000u, 0x8000u);
    EXPECT_EQ(st.size, 5);
    EXPECT_EQ(st.mtime, 1000000000);

    ASSERT_EQ(tw_vfs_stat("\\folder\\", &st), 0);
    EXPECT_EQ(st.mode & 0xF000u, 0x4000u);

    EXPECT_LT(tw_vfs_stat("/missing", &st), 0);
    EXPECT_EQ(last_errno(), ENOENT);
    EXPECT_LT(tw_vfs_stat("/five.txt", nullptr), 0);
    EXPECT_LT(tw_vfs_stat(nullptr, &st), 0);
}

// Paths that try to leave the mounted folder low/. outside/x and x (beside low/) must stay
// out of reach for reading, writing, stat, unlink and mkdir.
TEST_F(vfs, paths_never_leave_the_mounted_folders)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    put_file(root / "x", "secret");
    put_file(root / "outside/x", "secret");
    const std::string host_absolute = (root / "outside/x").string();
    const std::string escapes[] = {"/../x", "/a/../../x", "..\\x", "../outside/x", host_absolute, "C:\\x"};

    for (const std::string& path : escapes) {
        SCOPED_TRACE(path);
        vfs_stat_t st{};
        EXPECT_LT(tw__vfs_open(path.c_str(), 0, 0666), 0);
        EXPECT_TRUE(last_errno() == EACCES || last_errno() == ENOENT) << last_errno();
        EXPECT_LT(tw__vfs_open(path.c_str(), 0x301, 0666), 0);
        EXPECT_LT(tw_vfs_stat(path.c_str(), &st), 0);
        EXPECT_LT(tw_vfs_unlink(path.c_str()), 0);
        EXPECT_LT(tw__vfs_mkdir((path + "d").c_str(), 0777), 0);
    }
    EXPECT_EQ(host_file(root / "x"), "secret");
    EXPECT_EQ(host_file(root / "outside/x"), "secret");
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "low"), fs::directory_iterator()), 0);

    // ".." that stays inside is an ordinary path.
    put_file(root / "low/b", "inside");
    EXPECT_EQ(vfs_file("/a/../b"), "inside");
}

TEST_F(vfs, error_numbers_and_texts_after_failures)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    put_file(root / "low/here", "");
    struct row_t { const char* name; i64 (*call)(); i32 number; const char* text; };
    const row_t rows[] = {
        {"open_missing",     [] { return i64{tw__vfs_open("/missing", 0, 0666)}; },  ENOENT, "No such file or directory"},
        {"exclusive_exists", [] { return i64{tw__vfs_open("/here", 0x701, 0666)}; }, EEXIST, "File exists"},
        {"read_bad_handle",  [] { char b; return i64{tw_vfs_read(77, &b, 1)}; },     EBADF,  "Bad file descriptor"},
        {"climb_above_root", [] { return i64{tw__vfs_open("/../here", 0, 0666)}; },  EACCES, "Permission denied"},
        {"fstat_bad_handle", [] { return tw_vfs_fstat(-1); },                        EBADF,  "Bad file descriptor"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        host_set_errno(0);
        EXPECT_LT(row.call(), 0);
        EXPECT_EQ(last_errno(), row.number);
        EXPECT_STREQ(tw_v_strerror(last_errno()), row.text);
    }
}

TEST_F(vfs, read_write_seek_round_trip)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    const i32 file = tw__vfs_open("/rt.bin", vfs_rdwr | vfs_creat | vfs_trunc, 0666);
    ASSERT_GE(file, 0);
    EXPECT_EQ(tw_vfs_write(file, "hello world", 11), 11);
    EXPECT_EQ(tw_vfs_fstat(file), 11);

    char text[32] = {};
    EXPECT_EQ(tw_vfs_seek(file, 0, 0), 0);
    EXPECT_EQ(tw_vfs_read(file, text, 5), 5);
    EXPECT_EQ(std::string(text, 5), "hello");
    EXPECT_EQ(tw_vfs_seek(file, 1, 1), 6);        // from the current position
    EXPECT_EQ(tw_vfs_read(file, text, 5), 5);
    EXPECT_EQ(std::string(text, 5), "world");
    EXPECT_EQ(tw_vfs_seek(file, -5, 2), 6);       // from the end
    EXPECT_EQ(tw_vfs_read(file, text, 32), 5);    // fewer than asked at the end
    EXPECT_EQ(tw_vfs_read(file, text, 32), 0);
    EXPECT_LT(tw_vfs_seek(file, 0, 3), 0);
    EXPECT_EQ(last_errno(), EINVAL);
    EXPECT_LT(tw_vfs_seek(file, -1, 0), 0);
    EXPECT_LT(tw_vfs_read(file, text, -1), 0);
    EXPECT_EQ(tw_vfs_close(file), 0);
    EXPECT_LT(tw_vfs_close(file), 0);              // closed twice
    EXPECT_EQ(last_errno(), EBADF);
    EXPECT_EQ(host_file(root / "low/rt.bin"), "hello world");
}

TEST_F(vfs, unlink_removes_the_visible_file_and_the_lower_one_shows_through)
{
    ASSERT_GE(mount("/", "low", 1), 0);
    ASSERT_GE(mount("/", "high", 5), 0);
    put_file(root / "low/m.def", "low");
    put_file(root / "high/m.def", "high");
    fs::create_directories(root / "low/dir");

    EXPECT_EQ(tw_vfs_unlink("/m.def"), 0);
    EXPECT_EQ(vfs_file("/m.def"), "low");
    EXPECT_EQ(tw_vfs_unlink("/m.def"), 0);
    EXPECT_LT(tw_vfs_unlink("/m.def"), 0);
    EXPECT_EQ(last_errno(), ENOENT);
    EXPECT_LT(tw_vfs_unlink("/dir"), 0);
    EXPECT_TRUE(fs::is_directory(root / "low/dir"));
}

TEST_F(vfs, mkdir_on_the_write_device)
{
    ASSERT_GE(mount("/", "low", 1), 0);
    const i32 high = mount("/", "high", 5);
    ASSERT_EQ(tw_vfs_set_fallback_device(high), 0);
    fs::create_directories(root / "low/saves");

    EXPECT_EQ(tw__vfs_mkdir("/missions", 0777), 0);
    EXPECT_TRUE(fs::is_directory(root / "high/missions"));
    EXPECT_LT(tw__vfs_mkdir("/missions", 0777), 0);   // made again at every start: refused, harmless
    EXPECT_EQ(last_errno(), EEXIST);
    EXPECT_LT(tw__vfs_mkdir("/saves", 0777), 0);      // the low device has it
    EXPECT_EQ(last_errno(), EEXIST);
    EXPECT_LT(tw__vfs_mkdir("/a/b", 0777), 0);
    EXPECT_EQ(last_errno(), ENOENT);
}

TEST_F(vfs, rename_within_the_device_of_the_source)
{
    ASSERT_GE(mount("/", "low", 0), 0);
    ASSERT_GE(mount("/data", "high", 5), 0);
    put_file(root / "low/old.def", "text");

    EXPECT_EQ(tw_vfs_rename("/old.def", "/new.def"), 0);
    EXPECT_EQ(host_file(root / "low/new.def"), "text");
    EXPECT_EQ(host_file(root / "low/old.def"), "<missing>");
    EXPECT_LT(tw_vfs_rename("/old.def", "/x.def"), 0);
    EXPECT_EQ(last_errno(), ENOENT);
    put_file(root / "high/d.def", "d");
    EXPECT_LT(tw_vfs_rename("/data/d.def", "/d.def"), 0);   // the target is not on the source's device
    EXPECT_EQ(last_errno(), EXDEV);
    EXPECT_LT(tw_vfs_rename("/data", "/data/moved"), 0);    // a mounted folder stays where it is
    EXPECT_EQ(last_errno(), EBUSY);
    EXPECT_TRUE(fs::is_directory(root / "high"));
}

// A rename never makes a file that reads would not find: a target that a device searched before
// the source's device has would hide it.
TEST_F(vfs, a_rename_that_would_be_hidden_is_refused)
{
    ASSERT_GE(mount("/", "low", 1), 0);
    ASSERT_GE(mount("/", "high", 5), 0);
    put_file(root / "low/a.tmp", "new a");
    put_file(root / "high/a.cfg", "old a");
    EXPECT_LT(tw_vfs_rename("/a.tmp", "/a.cfg"), 0);
    EXPECT_EQ(last_errno(), EXDEV);
    EXPECT_EQ(host_file(root / "low/a.tmp"), "new a");
    EXPECT_EQ(vfs_file("/a.cfg"), "old a");

    put_file(root / "high/b.tmp", "new b");   // the target only on a device searched later
    put_file(root / "low/b.cfg", "old b");
    EXPECT_EQ(tw_vfs_rename("/b.tmp", "/b.cfg"), 0);
    EXPECT_EQ(vfs_file("/b.cfg"), "new b");
}

TEST_F(vfs, mount_refuses_what_is_not_a_folder)
{
    put_file(root / "plain", "");
    EXPECT_LT(mount("/", "missing", 0), 0);
    EXPECT_EQ(last_errno(), ENOENT);
    EXPECT_LT(mount("/", "plain", 0), 0);
    EXPECT_EQ(last_errno(), ENOTDIR);
    EXPECT_LT(mount("/../up", "low", 0), 0);
    EXPECT_EQ(last_errno(), EACCES);

    const i32 device = mount("/", "low", 9999);
    ASSERT_GE(device, 0);
    EXPECT_EQ(fs::path(tw_vfs_get_device_name(device)), fs::canonical(root / "low"));
    EXPECT_EQ(tw_vfs_get_device_name(device + 1), nullptr);
}

TEST_F(vfs, no_device_means_nothing_opens)
{
    EXPECT_LT(tw__vfs_open("/config.cfg", 0x301, 0666), 0);
    EXPECT_EQ(last_errno(), ENOENT);
    EXPECT_LT(tw__vfs_open("/", 0, 0666), 0);
}

TEST_F(vfs, reset_closes_handles_and_unmounts)
{
    const i32 device = mount("/", "low", 0);
    ASSERT_EQ(tw_vfs_set_fallback_device(device), 0);
    const i32 file = tw__vfs_open("/f", 0x301, 0666);
    ASSERT_GE(file, 0);

    host_vfs_reset();
    EXPECT_LT(tw_vfs_write(file, "x", 1), 0);
    EXPECT_EQ(last_errno(), EBADF);
    EXPECT_EQ(tw_vfs_get_device_name(device), nullptr);
    EXPECT_EQ(tw_vfs_get_fallback_device(), -1);
    EXPECT_LT(tw__vfs_open("/f", 0, 0666), 0);
}
