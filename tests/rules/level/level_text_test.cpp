// Filling the level's localised formats: a translation is data, so only %s, %d, %i and %u take
// values (and %f, %.<n>f as reals), and never more values than were given.
#include "rules/level/level_text.h"

#include <string>

#include <gtest/gtest.h>

#include "tolv/lcl.h"

namespace {

// The name serves twice, as the tail of the translation key and as the gtest case name, so it must
// be unique and hold only letters, digits and underscores.
struct fill_case_t {
    const char* name;
    const char* format;   // the translation of "@@t_<name>@@"
    const char* out;
};
// Values "Ann" and "12".
const fill_case_t fill_cases[] = {
    {"strings_and_numbers_take_the_values_in_order", "%s scored %d", "Ann scored 12"},
    {"a_conversion_past_the_values_is_left_out", "%s %u %s!", "Ann 12 !"},
    {"other_conversions_stay_as_written", "%n%x %p %i", "%n%x %p Ann"},
    {"a_double_percent_writes_one", "100%% %s", "100% Ann"},
    {"a_trailing_percent_stays", "%s %", "Ann %"},
    {"reals_take_their_decimals", "%.1f|%.0f|%f", "0.0|12|"},
};

// Receives the key without its at signs: "@@t_x@@" is looked up as "t_x". Null means no
// translation.
const char* format_of(const char* key)
{
    for (const fill_case_t& c : fill_cases)
        if (std::string("t_") + c.name == key) return c.format;
    return nullptr;
}

class level_text_fill_t : public testing::TestWithParam<fill_case_t> {
protected:
    void SetUp() override
    {
        lcl_api_request();
        previous = lcl_callback(&format_of);
    }
    // Puts the earlier callback back before the release, the reverse of SetUp.
    void TearDown() override
    {
        (void)lcl_callback(previous);
        lcl_api_release();
    }
    lcl_text_fn previous = nullptr;
};

TEST_P(level_text_fill_t, fills_only_plain_conversions)
{
    const fill_case_t& c = GetParam();
    const char* values[] = {"Ann", "12"};
    char out[64];
    // The count of 2 bounds the conversions: in "%.1f|%.0f|%f" the text "Ann" gives 0.0, "12"
    // gives 12 and the third writes nothing.
    level_text_fill((std::string("@@t_") + c.name + "@@").c_str(), values, 2, out, sizeof out);
    EXPECT_STREQ(out, c.out);
}

// TEST_F supplies no parameter, so GetParam() must not be called here. The value is still filled
// in although the key finds no translation.
TEST_F(level_text_fill_t, an_unknown_key_stays_with_its_at_signs)
{
    const char* values[] = {"Ann"};
    char out[64];
    level_text_fill("@@g_none@@ %s", values, 1, out, sizeof out);
    EXPECT_STREQ(out, "@@g_none@@ Ann");
}
INSTANTIATE_TEST_SUITE_P(cases, level_text_fill_t, testing::ValuesIn(fill_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(level_text_fill_t, a_long_value_is_cut_to_the_buffer)
{
    const char* values[] = {"abcdefghij"};
    char out[8];
    level_text_fill("<%s>", values, 1, out, sizeof out);
    // Eight bytes hold seven characters and the terminator: "<" and six letters, so the closing
    // ">" is lost too.
    EXPECT_STREQ(out, "<abcdef");
}

}  // namespace
