// The normal form of virtual paths: one spelling per file, and the paths no file can have.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tolv/vfs.h"

namespace {

// Table-driven checks of vfs_path_normalise: each row holds an input path, the expected return
// code and the expected output. The parameterised test feeds every row through the function and
// compares the text only when the code is 0. Null arguments get a separate test, since a
// std::string row cannot hold a null pointer.
struct normal_case_t {
    const char* name;
    std::string path;
    i32 error;            // 0 when the path has a normal form
    std::string normal;   // the normal form when error is 0
};

// Climbing is judged step by step: in "a/../../b" the first ".." returns to the root and the
// second goes above it, so the result is EACCES although "b" follows.
const normal_case_t normal_cases[] = {
    {"already_normal",            "/a/b.txt",        0,            "/a/b.txt"},
    {"relative_from_the_root",    "a/b.txt",         0,            "/a/b.txt"},
    {"doubled_slashes",           "//a///b.txt",     0,            "/a/b.txt"},
    {"dot_components",            "/./a/./b.txt/.",  0,            "/a/b.txt"},
    {"backslashes",               "\\a\\b.txt",      0,            "/a/b.txt"},
    {"dot_dot_climbs",            "/a/x/y/../../b.txt", 0,         "/a/b.txt"},
    {"trailing_slash",            "/a/",             0,            "/a"},
    {"root",                      "/",               0,            "/"},
    {"dot_is_the_root",           ".",               0,            "/"},
    {"climb_back_to_the_root",    "a/..",            0,            "/"},
    {"dots_inside_names_stay",    "/a../...b/.c",    0,            "/a../...b/.c"},
    {"longest_path",              std::string(1024, 'a'), 0,       "/" + std::string(1024, 'a')},
    {"empty",                     "",                ENOENT,       ""},
    {"above_the_root",            "/..",             EACCES,       ""},
    {"above_the_root_later",      "a/../../b",       EACCES,       ""},
    {"drive_prefix",              "C:/game/a.txt",   EACCES,       ""},
    {"one_byte_too_long",         std::string(1025, 'a'), ENAMETOOLONG, ""},
};

class vfs_path_normalise_t : public testing::TestWithParam<normal_case_t> {};

TEST_P(vfs_path_normalise_t, gives_the_normal_form_or_the_reason)
{
    const normal_case_t& c = GetParam();
    // The longest_path row yields a slash plus 1024 characters, so with the terminator this buffer
    // needs at least 1026 bytes.
    char out[vfs_path_size];
    ASSERT_EQ(vfs_path_normalise(c.path.c_str(), out), c.error);
    if (c.error == 0) {
        EXPECT_EQ(std::string(out), c.normal);
    }
}

// Row names become part of the test names, so gtest needs them unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(cases, vfs_path_normalise_t, testing::ValuesIn(normal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(vfs_path_normalise_t, null_is_refused)
{
    char out[vfs_path_size];
    EXPECT_EQ(vfs_path_normalise(nullptr, out), EFAULT);
    EXPECT_EQ(vfs_path_normalise("/a", nullptr), EFAULT);
}

}  // namespace
