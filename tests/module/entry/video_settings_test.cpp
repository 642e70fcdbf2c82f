// video_settings::set: names cut to the record, fullscreen, and the mode text parse.
#include "module/entry/video_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct mode_case_t {
    // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    const char* mode;
    i32 width, height, bits, refresh;
};

// A part without digits falls back to its own default out of 640, 480, 16 and 60: "1024xx32x"
// gives 1024, then 480 for the empty height, 32, and 60 for the empty rate. In "1024X768" the
// capital leaves a single part, whose digits end at 1024, so the height stays 480.
const mode_case_t mode_cases[] = {
    {"all_four_parts", "1024x768x32x0", 1024, 768, 32, 0},
    {"width_and_height_keep_bits_and_rate", "800x600", 800, 600, 16, 60},
    {"three_parts_keep_the_rate", "1280x720x32", 1280, 720, 32, 60},
    {"a_fifth_part_is_ignored", "1024x768x32x75x9", 1024, 768, 32, 75},
    {"empty_text_keeps_every_default", "", 640, 480, 16, 60},
    {"null_text_keeps_every_default", nullptr, 640, 480, 16, 60},
    {"empty_parts_keep_their_defaults", "1024xx32x", 1024, 480, 32, 60},
    {"digits_stop_at_the_first_other_character", "1024px768", 1024, 768, 16, 60},
    {"upper_case_x_is_no_separator", "1024X768", 1024, 480, 16, 60},
};

class video_settings_mode_t : public testing::TestWithParam<mode_case_t> {};

TEST_P(video_settings_mode_t, parses_the_mode_text)
{
    const mode_case_t& c = GetParam();
    video_settings s;
    s.width = s.height = s.bits = s.refresh = -7;   // whatever was there before is replaced
    s.set("gl", "headless", c.mode, true);
    EXPECT_EQ(s.width, c.width);
    EXPECT_EQ(s.height, c.height);
    EXPECT_EQ(s.bits, c.bits);
    EXPECT_EQ(s.refresh, c.refresh);
}

INSTANTIATE_TEST_SUITE_P(cases, video_settings_mode_t, testing::ValuesIn(mode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(video_settings_t, names_are_cut_at_127_characters_and_fullscreen_is_kept)
{
    const std::string long_name(200, 'd');
    video_settings s;
    s.set(long_name.c_str(), "headless", "800x600", false);
    EXPECT_EQ(std::string(s.driver), std::string(127, 'd'));
    EXPECT_STREQ(s.device, "headless");
    EXPECT_FALSE(s.fullscreen);

    // Reusing the object that holds the 127-character name shows that a null name clears the
    // earlier text, and that fullscreen follows each call, here from false to true.
    s.set(nullptr, nullptr, "800x600", true);
    EXPECT_STREQ(s.driver, "");
    EXPECT_STREQ(s.device, "");
    EXPECT_TRUE(s.fullscreen);
}

}  // namespace
