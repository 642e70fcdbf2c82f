#include <gtest/gtest.h>

#include <cmath>

#include "tolv/vtimer.h"

namespace {

// One step of a script: change to a speed (>= 0), revert (-1), then advance by a host frame of
// 0.1 s and check the clock's delta.
struct step_t { float change; float want_speed; float want_delta; };
constexpr float revert = -1.0f;

TEST(vtimer_t, speeds_scale_the_frame_and_nest)
{
    const step_t steps[] = {
        {0.5f, 0.5f, 0.05f},      // slow motion
        {2.0f, 2.0f, 0.2f},       // nested inside it
        {0.0f, 0.0f, 0.0f},       // paused inside both
        {revert, 2.0f, 0.2f},
        {revert, 0.5f, 0.05f},
        {revert, 1.0f, 0.1f},     // back to the speed at start
        {revert, 1.0f, 0.1f},     // nothing left to revert: speed 1
    };
    vtimer_t t;
    double time = 0.0;
    for (const step_t& s : steps) {
        SCOPED_TRACE(testing::Message() << "change " << s.change << " want " << s.want_speed);
        if (s.change == revert) t.revert_time_speed();
        else t.change_time_speed(s.change);
        EXPECT_FLOAT_EQ(t.speed, s.want_speed);
        t.advance(0.1f);
        EXPECT_NEAR(t.get_delta(), s.want_delta, 1e-7f);
        time += s.want_delta;
        EXPECT_NEAR(t.time, time, 1e-6);
    }
}

TEST(vtimer_t, bad_speeds_and_frames_do_not_run_the_clock_backwards_or_poison_it)
{
    vtimer_t t;
    t.change_time_speed(-3.0f);
    t.advance(0.1f);
    EXPECT_EQ(t.get_delta(), 0.0f);
    t.change_time_speed(std::nanf(""));
    t.advance(0.1f);
    EXPECT_EQ(t.get_delta(), 0.0f);
    t.revert_time_speed();
    t.revert_time_speed();
    t.advance(-0.5f);
    EXPECT_EQ(t.get_delta(), 0.0f);
    t.advance(0.25f);
    EXPECT_FLOAT_EQ(t.get_time(), 0.25f);
}

TEST(vtimer_t, each_revert_undoes_one_change_up_to_the_nesting_limit)
{
    vtimer_t t;
    for (int i = 1; i <= vtimer_t::max_speeds; ++i) t.change_time_speed(static_cast<float>(i));
    for (int i = vtimer_t::max_speeds - 1; i >= 1; --i) {
        t.revert_time_speed();
        EXPECT_FLOAT_EQ(t.speed, static_cast<float>(i));
    }
    t.revert_time_speed();
    EXPECT_FLOAT_EQ(t.speed, 1.0f);
}

}  // namespace

namespace {

// A handler changes the speed after the host advanced the clock: its frame must follow.
TEST(vtimer_t, a_speed_changed_within_the_frame_scales_that_frame)
{
    vtimer_t t;
    t.advance(1.0f / 60.0f);
    t.change_time_speed(0.25f);
    EXPECT_DOUBLE_EQ(t.frame_delta(), 0.25 * static_cast<double>(1.0f / 60.0f));
    EXPECT_FLOAT_EQ(t.get_delta(), 0.25f / 60.0f);
    t.change_time_speed(0.0f);
    EXPECT_EQ(t.frame_delta(), 0.0);
    t.revert_time_speed();
    t.revert_time_speed();
    EXPECT_FLOAT_EQ(t.get_delta(), 1.0f / 60.0f);
}

}  // namespace
