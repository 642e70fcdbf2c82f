// The checked formatter: translated formats filled only where every conversion fits the values
// the caller supplies; anything else shown as it stands and reported once per format.
#include "module/base/checked_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/lcl.h"

namespace {

struct translation_t { const char* key; const char* text; };
// Translations as a player's "/scripts/local.def" might have them, the last ones broken.
const translation_t translations[] = {
    {"g_tr_freehunt", "Free hunt in %s, %s"},
    {"g_tr_dist", "Distance: %.1f yds"},
    {"g_tr_dist_bad", "Distance: %d yds"},
    {"g_tr_dist_bad2", "Distance: %d yds"},
    {"g_tr_two", "%s and %s and %s"},
    {"g_tr_pct", "100%% sure, %d%%"},
    {"g_tr_wide", "[%5d|%-5d|%05.1f|%-6s|%6s|%.2s|%x|%X|%c]"},
    {"g_tr_star", "%*d"},
    {"g_tr_n", "%n%s"},
    {"g_tr_end", "ends in %"},
};

const char* test_texts(const char* key)
{
    for (const translation_t& t : translations) {
        if (std::strcmp(t.key, key) == 0) return t.text;
    }
    return nullptr;
}

class checked_format_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        lcl_api_request();
        (void)lcl_callback(&test_texts);
    }
    void TearDown() override
    {
        lcl_api_release();
        host_fixture_t::TearDown();
    }

    static int reports(const char* format)
    {
        return log_count_containing(msg_warning, std::string("\"") + format + "\" does not fit its values");
    }
};

TEST_F(checked_format_t, fills_conversions_that_fit)
{
    char out[128];
    EXPECT_EQ(checked_format(out, sizeof out, "@@g_tr_freehunt@@", {"Tarnwold", "dawn"}), 27u);
    EXPECT_STREQ(out, "Free hunt in Tarnwold, dawn");
    (void)checked_format(out, sizeof out, "@@g_tr_dist@@", {312.46});
    EXPECT_STREQ(out, "Distance: 312.5 yds");
    (void)checked_format(out, sizeof out, "@@g_tr_pct@@", {42});
    EXPECT_STREQ(out, "100% sure, 42%");
    // Untranslated text is a format as well; a surplus value is ignored, a null text is empty.
    (void)checked_format(out, sizeof out, "<%s|%d>", {nullptr, -7, 3.0});
    EXPECT_STREQ(out, "<|-7>");
    EXPECT_EQ(reports("<%s|%d>"), 0);
}

TEST_F(checked_format_t, honours_flags_widths_and_precisions)
{
    char out[128];
    (void)checked_format(out, sizeof out, "@@g_tr_wide@@", {42, 42, 3.14159, "ab", "ab", "abcdef", 255, 255, 'Z'});
    EXPECT_STREQ(out, "[   42|42   |003.1|ab    |    ab|ab|ff|FF|Z]");
    // Length modifiers of a translation do not change how our values are read.
    (void)checked_format(out, sizeof out, "%ld %lld %hu %lf", {5000000000ll, -1, 7u, 0.5});
    EXPECT_STREQ(out, "5000000000 -1 7 0.500000");
}

// A conversion that does not fit is never filled: the translation shows as it stands, and the
// format is reported once however often it is used.
struct mismatch_case_t { const char* name; const char* format; const char* shown; };
const mismatch_case_t mismatch_cases[] = {
    {"integer_for_a_real", "@@g_tr_dist_bad@@", "Distance: %d yds"},
    {"one_conversion_too_many", "@@g_tr_two@@", "%s and %s and %s"},
    {"star_width_would_read_a_value", "@@g_tr_star@@", "%*d"},
    {"percent_n_is_never_written", "@@g_tr_n@@", "%n%s"},
    {"lone_percent_at_the_end", "@@g_tr_end@@", "ends in %"},
    {"huge_width", "%9999d", "%9999d"},
};

TEST_F(checked_format_t, shows_what_does_not_fit_as_it_stands_and_reports_it_once)
{
    for (const mismatch_case_t& row : mismatch_cases) {
        SCOPED_TRACE(row.name);
        char out[64];
        const size_t written = checked_format(out, sizeof out, row.format, {2.5, "a", "b"});
        EXPECT_STREQ(out, row.shown);
        EXPECT_EQ(written, std::strlen(row.shown));
        (void)checked_format(out, sizeof out, row.format, {2.5, "a", "b"});
        EXPECT_EQ(reports(row.format), 1);
    }
    // Another format with the same translation is a format of its own.
    char out[64];
    (void)checked_format(out, sizeof out, "@@g_tr_dist_bad2@@", {2.5});
    EXPECT_EQ(reports("@@g_tr_dist_bad2@@"), 1);
}

TEST_F(checked_format_t, cuts_at_the_buffer_on_a_whole_character)
{
    char out[8];
    EXPECT_EQ(checked_format(out, sizeof out, "%s", {"abcdefghij"}), 7u);
    EXPECT_STREQ(out, "abcdefg");
    // "ééé" is six bytes: seven bytes of room hold three of them, six hold only two.
    EXPECT_EQ(checked_format(out, 7, "x%s", {"\xc3\xa9\xc3\xa9\xc3\xa9"}), 5u);
    EXPECT_STREQ(out, "x\xc3\xa9\xc3\xa9");
    EXPECT_EQ(checked_format(out, 1, "%d", {12}), 0u);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(checked_format(nullptr, 0, "%d", {12}), 0u);
    // A zero character ends nothing early: the count is the text's length.
    EXPECT_EQ(checked_format(out, sizeof out, "a%cb", {0}), 2u);
    EXPECT_STREQ(out, "ab");
}

}  // namespace
