// "sounds.plain_sound" in the editor: a new min_dist sets max_dist to ten times it, and nothing
// else is corrected (the base's range corrections do not apply).
#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "world/entities/plain_sound.h"

namespace {

class plain_sound_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

// Rows start from min_dist 128, max_dist 1024, volume 100.
struct plain_case_t {
    const char* name;
    const char* value;   // the value edited
    const char* text;    // what the user typed (already in the field when the editor calls)
    bool answer;
    f32 min_after, max_after;
    i32 volume_after;
};
const plain_case_t plain_cases[] = {
    {"min_sets_max_to_ten_times", "min_dist", "50", true, 50, 500, 100},
    {"min_above_max_still_ten_times", "min_dist", "2000", true, 2000, 20000, 100},
    {"min_below_1_kept", "min_dist", "0.5", true, 0.5f, 5, 100},
    {"max_below_min_not_corrected", "max_dist", "10", false, 128, 10, 100},
    {"volume_not_clamped", "volume", "150", false, 128, 1024, 150},
    {"other_value", "looped", "true", false, 128, 1024, 100},
};

TEST_F(plain_sound_test_t, only_min_dist_sets_max_dist)
{
    for (const plain_case_t& c : plain_cases) {
        SCOPED_TRACE(c.name);
        plain_sound_t e;
        ASSERT_TRUE(e.set_value(c.value, c.text));
        EXPECT_EQ(e.edit_val_changed(c.value, -1, "", c.text, nullptr, nullptr), c.answer);
        EXPECT_FLOAT_EQ(e.min_dist, c.min_after);
        EXPECT_FLOAT_EQ(e.max_dist, c.max_after);
        EXPECT_EQ(e.sound_volume, c.volume_after);
    }
}

}  // namespace
