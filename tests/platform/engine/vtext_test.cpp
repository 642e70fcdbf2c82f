#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine_guard.h"
#include "tolv/vtext.h"

namespace {

TEST(v_snprintf0, always_terminates_and_answers_the_length_written)
{
    const struct { const char* name; u32 size; const char* text; i32 length; } rows[] = {
        {"fits", 16, "w=640 h=480", 11},
        {"exact_fit", 12, "w=640 h=480", 11},
        {"cut", 6, "w=640", 5},
        {"room_for_the_terminator_only", 1, "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        char buf[32];
        std::memset(buf, '#', sizeof(buf));
        EXPECT_EQ(v_snprintf0(buf, r.size, "w=%d h=%d", 640, 480), r.length);
        EXPECT_STREQ(buf, r.text);
        EXPECT_EQ(buf[r.size], '#');   // nothing written past size
    }
    char untouched[4] = {'a', 'b', 'c', 0};
    EXPECT_EQ(v_snprintf0(untouched, 0, "%s", "zzz"), 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST(v_stpncpy, copies_at_most_n_and_answers_the_end)
{
    const struct { const char* name; const char* src; u32 n; const char* want; u32 end; bool terminated; } rows[] = {
        {"shorter_than_n", "abc", 8, "abc", 3, true},
        {"exactly_n_writes_no_terminator", "abcd", 4, "abcd", 4, false},
        {"longer_is_cut", "abcdef", 3, "abc", 3, false},
        {"n_zero_writes_nothing", "abc", 0, "", 0, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        char buf[16];
        std::memset(buf, '#', sizeof(buf));
        char* end = v_stpncpy(buf, r.src, r.n);
        EXPECT_EQ(end, buf + r.end);
        EXPECT_EQ(std::string(buf, r.end), r.want);
        EXPECT_EQ(buf[r.end], r.terminated ? '\0' : '#');
    }
}

TEST(v_atoi, reads_decimal_octal_and_hexadecimal_notations)
{
    const struct { const char* text; i32 value; } rows[] = {
        {"42", 42}, {"  -17", -17}, {"+8", 8}, {"12abc", 12}, {"0x1F", 31}, {"0XfF", 255},
        {"010", 8}, {"09", 0}, {"0", 0}, {"0x", 0}, {"", 0}, {"abc", 0}, {"-0x10", -16},
        {"0xFFFFFFFF", -1}, {"0xFF00FF00", static_cast<i32>(0xFF00FF00u)}, {"0x123456789", -1},
        {"2147483647", INT_MAX}, {"2147483648", INT_MAX}, {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(v_atoi(r.text), r.value);
    }
    EXPECT_EQ(v_atoi(nullptr), 0);
}

struct atof_row_t { const char* text; f32 value; };
const atof_row_t atof_rows[] = {
    {"1.5", 1.5f}, {"-2.25", -2.25f}, {"  3", 3.0f}, {".5", 0.5f}, {"1e3", 1000.0f}, {"2.5f", 2.5f},
    {"1,5", 1.0f}, {"1e", 1.0f}, {"abc", 0.0f}, {"", 0.0f}, {"inf", 0.0f}, {"nan", 0.0f}, {"-.", 0.0f},
    {"1e40", FLT_MAX}, {"-1e40", -FLT_MAX}, {"1e-50", 0.0f}, {"0.1", 0.1f},
};

void check_atof_rows()
{
    for (const auto& r : atof_rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(v_atof(r.text), r.value);
    }
    EXPECT_EQ(v_atof(nullptr), 0.0f);
}

TEST(v_atof, reads_reals_with_a_dot_and_refuses_what_is_not_a_number)
{
    check_atof_rows();
}

// A locale whose decimal mark is a comma must not change what the game reads from its files.
// An installed German locale is used, or one built on the spot with localedef when the system
// has its sources; without either the rows run under C only and the test reports the skip.
TEST(v_atof, ignores_a_locale_with_a_decimal_comma)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    bool found = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) found = found || std::setlocale(LC_ALL, name);
    char dir[] = "/tmp/vtext_locale_XXXXXX";
    const bool made_dir = !found && mkdtemp(dir) != nullptr;
    if (made_dir) {
        const std::string cmd = std::string("localedef -i de_DE -f UTF-8 ") + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0) {
            setenv("LOCPATH", dir, 1);
            found = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        }
    }
    if (found) {
        EXPECT_STREQ(std::localeconv()->decimal_point, ",");
        EXPECT_EQ(std::strtod("1,5", nullptr), 1.5);   // the C library does follow the locale
    }
    check_atof_rows();
    std::setlocale(LC_ALL, saved.c_str());
    if (made_dir) {
        unsetenv("LOCPATH");
        std::filesystem::remove_all(dir);
    }
    if (!found) GTEST_SKIP() << "no locale with a decimal comma available; checked under C only";
}

TEST(v_fnsplit, splits_into_folder_name_and_extension)
{
    const struct { const char* path; const char* folder; const char* name; const char* ext; } rows[] = {
        {"/defs/game.def", "/defs/", "game", ".def"},
        {"game.def", "", "game", ".def"},
        {"/missions/a.b/hunt", "/missions/a.b/", "hunt", ""},
        {"/saves/.profile", "/saves/", ".profile", ""},
        {"C:\\users\\me\\scores.def", "C:\\users\\me\\", "scores", ".def"},
        {"archive.tar.gz", "", "archive.tar", ".gz"},
        {"/screenshots/", "/screenshots/", "", ""},
        {"name.", "", "name", "."},
        {"", "", "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        char folder[64], name[64], ext[16];
        EXPECT_TRUE(v_fnsplit(r.path, folder, sizeof(folder), name, sizeof(name), ext, sizeof(ext)));
        EXPECT_STREQ(folder, r.folder);
        EXPECT_STREQ(name, r.name);
        EXPECT_STREQ(ext, r.ext);
    }
}

TEST(v_fnsplit, cuts_parts_to_their_buffers_and_skips_null_outputs)
{
    char name[4];
    EXPECT_FALSE(v_fnsplit("/x/abcdef.g", nullptr, 0, name, sizeof(name), nullptr, 0));
    EXPECT_STREQ(name, "abc");
    char ext[8] = "junk";
    EXPECT_FALSE(v_fnsplit(nullptr, nullptr, 0, nullptr, 0, ext, sizeof(ext)));
    EXPECT_STREQ(ext, "");
}

TEST(v_dos2unix_path, turns_backslashes_into_slashes)
{
    char path[] = "C:\\Users\\hunter\\My Documents";
    EXPECT_EQ(v_dos2unix_path(path), path);
    EXPECT_STREQ(path, "C:/Users/hunter/My Documents");
}

TEST(arg_t, separate_splits_at_every_separator)
{
    const struct { const char* name; const char* text; char sep; i32 argc; const char* parts[4]; } rows[] = {
        {"video_mode", "1024x768x32x0", 'x', 4, {"1024", "768", "32", "0"}},
        {"width_and_height", "800x600", 'x', 2, {"800", "600"}},
        {"no_separator", "640", 'x', 1, {"640"}},
        {"trailing_separator_keeps_an_empty_part", "1x", 'x', 2, {"1", ""}},
        {"separator_only", "x", 'x', 2, {"", ""}},
        {"empty_text", "", 'x', 0, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        arg_t a;
        ASSERT_EQ(a.separate(r.text, r.sep), r.argc);
        ASSERT_EQ(a.argc, r.argc);
        for (i32 i = 0; i < r.argc; ++i) EXPECT_STREQ(a.argv[i], r.parts[i]);
    }
    arg_t a;
    EXPECT_EQ(a.separate(nullptr, 'x'), 0);
    const std::string many(40, ',');   // 41 empty parts
    EXPECT_EQ(a.separate(many.c_str(), ','), arg_t::max_args);
    const std::string longer(2000, 'a');
    EXPECT_EQ(a.separate(longer.c_str(), ','), 1);
    EXPECT_EQ(std::strlen(a.argv[0]), arg_t::max_text - 1);
}

// A scratch folder that becomes the working folder for the test, with the engine bound to a
// clean host: v_readfile's buffers are host blocks, and the guard finds each given back.
class v_files_t : public testing::Test {
protected:
    engine_guard_t guard;
    std::filesystem::path old_cwd, dir;
    void SetUp() override
    {
        old_cwd = std::filesystem::current_path();
        char tmpl[] = "/tmp/vtext_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::current_path(dir);
    }
    void TearDown() override
    {
        std::filesystem::current_path(old_cwd);
        std::filesystem::remove_all(dir);
    }
    static void write(const char* path, const std::string& bytes)
    {
        FILE* f = std::fopen(path, "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

TEST_F(v_files_t, readfile_reads_a_file_of_the_working_folder_whole)
{
    const std::string bytes("bind w +forward\nexec x\0tail", 27);
    write("init.cfg", bytes);
    u32 length = 99;
    char* text = v_readfile("init.cfg", &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, bytes.size());
    EXPECT_EQ(std::string(text, length), bytes);
    EXPECT_EQ(text[length], '\0');
    v_freefile(text);

    write("empty.cfg", "");
    text = v_readfile("empty.cfg", &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(text, "");
    v_freefile(text);
}

TEST_F(v_files_t, readfile_answers_null_for_what_it_cannot_read)
{
    u32 length = 99;
    EXPECT_EQ(v_readfile("missing.cfg", &length), nullptr);
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(::mkdir("folder.cfg", 0755), 0);
    EXPECT_EQ(v_readfile("folder.cfg", &length), nullptr);
    EXPECT_EQ(v_readfile(nullptr, &length), nullptr);
    v_freefile(nullptr);
}

TEST_F(v_files_t, readfile_answers_null_when_the_host_refuses_the_buffer)
{
    write("init.cfg", "bind w +forward\n");
    host_memory_fail_nth(1);
    u32 length = 99;
    EXPECT_EQ(v_readfile("init.cfg", &length), nullptr);
    EXPECT_EQ(length, 0u);
    char* text = v_readfile("init.cfg", &length);   // the next block is given
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "bind w +forward\n");
    v_freefile(text);
}

TEST_F(v_files_t, mkdir_creates_the_missing_folders_of_a_path)
{
    EXPECT_TRUE(v_mkdir("home/Tarnwold/saves/"));
    EXPECT_TRUE(std::filesystem::is_directory("home/Tarnwold/saves"));
    EXPECT_TRUE(v_mkdir("home/Tarnwold"));                 // already there
    EXPECT_TRUE(v_mkdir("home\\other"));                   // backslashes separate too
    EXPECT_TRUE(std::filesystem::is_directory("home/other"));
    write("plain", "x");
    EXPECT_FALSE(v_mkdir("plain"));                        // a file stands in the way
    EXPECT_FALSE(v_mkdir("plain/below"));
    EXPECT_FALSE(v_mkdir(""));
    EXPECT_FALSE(v_mkdir(nullptr));
}

}  // namespace
