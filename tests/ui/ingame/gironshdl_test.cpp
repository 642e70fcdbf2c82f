// The iron sights' aim and suppression, on a handler whose camera settings are in force.
#include "ui/ingame/gironshdl.h"

#include <gtest/gtest.h>

namespace {

// set_aim clamps t: 1.5 gives 45 degrees, -1 gives 65.
TEST(gironshdl_t, set_aim_clamps_the_aim_and_is_ignored_when_not_in_force)
{
    gironshdl_t irons;
    irons.set_aim(1.0f);
    EXPECT_EQ(irons.fov, 65.0f);   // not applied
    irons.applied = true;
    struct aim_t {
        f32 t, fov;
    };
    for (const aim_t& a : {aim_t{1.5f, 45.0f}, aim_t{-1.0f, 65.0f}, aim_t{0.25f, 60.0f}, aim_t{1.0f, 45.0f}}) {
        irons.set_aim(a.t);
        EXPECT_EQ(irons.fov, a.fov) << "t " << a.t;
    }
    irons.suppressed = true;
    irons.set_aim(0.0f);
    EXPECT_EQ(irons.fov, 45.0f);
}

TEST(gironshdl_t, enable_takes_a_suppress_flag_and_bow_sights_keep_it_until_hidden)
{
    gironshdl_t rifle;
    rifle.applied = true;
    rifle.enable(true);
    EXPECT_TRUE(rifle.suppressed);
    EXPECT_FALSE(rifle.applied);   // restored at once
    rifle.enable(false);
    EXPECT_FALSE(rifle.suppressed);

    gironshdl_t bow;
    bow.bow_irons = true;
    bow.enable(true);
    bow.enable(false);
    EXPECT_TRUE(bow.suppressed);
    bow.on_whide();
    EXPECT_FALSE(bow.suppressed);
}

}  // namespace
