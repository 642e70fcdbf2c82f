// The HUD handler's message durations and, on a HUD window of plain views, its message line,
// ammunition line, counter and crosshair switch.
#include "ui/ingame/ghudhdl.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Without a duration of its own a message lasts 9 s plus 1 s per full 25 characters.
struct duration_case_t {
    const char* name;
    size_t length;
    f32 seconds;    // as given
    f32 expected;
};
const duration_case_t duration_cases[] = {
    {"empty_text", 0, 0.0f, 9.0f},
    {"one_short_of_25", 24, -1.0f, 9.0f},
    {"exactly_25", 25, -1.0f, 10.0f},
    {"sixty_characters", 60, 0.0f, 11.0f},
    {"a_duration_of_its_own", 60, 12.0f, 12.0f},
    {"a_short_duration_stays", 200, 0.5f, 0.5f},
};

TEST(ghud_message_seconds, a_duration_not_above_zero_grows_with_the_text)
{
    for (const duration_case_t& c : duration_cases) {
        SCOPED_TRACE(c.name);
        const std::string text(c.length, 'x');
        EXPECT_EQ(ghud_message_seconds(text.c_str(), c.seconds), c.expected);
    }
    EXPECT_EQ(ghud_message_seconds(nullptr, -1.0f), 9.0f);
}

}  // namespace
