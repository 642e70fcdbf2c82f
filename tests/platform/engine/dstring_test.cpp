/*
 * Applies edits to a growing text and compares the result with one built from literals and
 * std::string. A table pairs a start text with an edit function, and one parameterised test runs
 * every row and also requires that no error was logged; the other tests cover the unset string and
 * failed growth. The engine guard is made before the string and so outlives it.
 */
#include "tolv/dstring.h"

#include <string>

#include "engine_guard.h"

namespace {

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// One edit and the text expected after it.
struct edit_case_t {
    const char* name;
    const char* start;                          // set first
    void (*edit)(dstring_t& s);
    std::string expected;
};

const edit_case_t edit_cases[] = {
    {"set_null_is_empty", "abc", [](dstring_t& s) { EXPECT_TRUE(s.set(nullptr)); }, ""},
    {"set_stops_at_n", "", [](dstring_t& s) { EXPECT_TRUE(s.set("%s button", 2)); }, "%s"},
    {"set_stops_at_terminator_before_n", "", [](dstring_t& s) { EXPECT_TRUE(s.set("ab", 40)); }, "ab"},
    {"append_grows_past_the_first_buffer", "<color value=ff0000>",
     [](dstring_t& s) {
         for (int i = 0; i < 10; ++i) EXPECT_TRUE(s.append("0123456789"));
     },
     "<color value=ff0000>" + repeat("0123456789", 10)},
    {"append_part_of_itself", "abcdef", [](dstring_t& s) { EXPECT_TRUE(s.append(s.c_str() + 2, 3)); }, "abcdefcde"},
    {"append_itself_while_growing", "0123456789abcde",
     [](dstring_t& s) {
         // The source is the string's own buffer, which growth may replace, so its bytes must be
         // copied before the old buffer goes. The lengths run 15, 30, 60, 120.
         for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.append(s.c_str()));
     },
     repeat("0123456789abcde", 8)},   // the text doubles three times
    {"set_part_of_itself", "<ret>text", [](dstring_t& s) { EXPECT_TRUE(s.set(s.c_str() + 5)); }, "text"},
    {"format_short", "", [](dstring_t& s) { EXPECT_TRUE(s.format("<img src=%s>%d", "a.tga", 7)); }, "<img src=a.tga>7"},
    {"format_long_from_itself", "x",
     [](dstring_t& s) {
         EXPECT_TRUE(s.set(std::string(300, 'y').c_str()));
         // The argument points into the text being replaced, so the new text has to be complete
         // before the old one is overwritten.
         EXPECT_TRUE(s.format("[%s]", s.c_str()));
     },
     "[" + std::string(300, 'y') + "]"},
    {"clear_empties", "abc", [](dstring_t& s) { s.clear(); }, ""},
};

class dstring_edit_t : public testing::TestWithParam<edit_case_t> {};

}  // namespace

TEST_P(dstring_edit_t, gives_the_expected_text)
{
    const edit_case_t& c = GetParam();
    engine_guard_t guard;
    dstring_t s;
    ASSERT_TRUE(s.set(c.start));
    c.edit(s);
    EXPECT_EQ(std::string(s.c_str()), c.expected);
    EXPECT_EQ(s.get_length(), c.expected.size());
    EXPECT_EQ(error_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(cases, dstring_edit_t, testing::ValuesIn(edit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(dstring_t, empty_string_reads_as_empty_text)
{
    engine_guard_t guard;
    dstring_t s;
    ASSERT_NE(s.c_str(), nullptr);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_TRUE(s.empty());
}

TEST(dstring_t, failed_growth_keeps_the_old_text)
{
    engine_guard_t guard;
    dstring_t s;
    ASSERT_TRUE(s.set("%s"));
    const std::string longer(100, 'z');
    host_memory_fail_nth(1);
    EXPECT_FALSE(s.append(longer.c_str()));
    EXPECT_STREQ(s.c_str(), "%s");
    // The text needs 2 + 100 characters and a terminator, 103 bytes, and the buffer asked for is
    // 128.
    EXPECT_EQ(log_count(msg_error, "[dstring_t] out of memory for 128 bytes"), 1);
    host_memory_fail_nth(1);
    EXPECT_FALSE(s.format("%s%s", longer.c_str(), longer.c_str()));
    EXPECT_STREQ(s.c_str(), "%s");
    // The forced failure hit one allocation only, so the same append now succeeds and gives 2 +
    // 100 characters.
    EXPECT_TRUE(s.append(longer.c_str()));
    EXPECT_EQ(s.get_length(), 102u);
}
