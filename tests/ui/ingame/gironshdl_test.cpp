// The iron sights' aim and suppression, on a handler whose camera settings are in force and on
// an irons window over a bridge of its own.
#include "ui/ingame/gironshdl.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"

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

namespace {

const entity_reg_t irons_regs[] = {tk_entity_reg<gironshdl_t>("ui.handler.ingame.irons")};

// An irons window over a bridge of its own, with the bridge's view at 65 degrees and a look
// scale of 2.
class gironshdl_t_window : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        for (const entity_reg_t& r : irons_regs) ASSERT_TRUE(entity_register(&r));
        own = std::make_unique<screen_bridge_t>(2);
        ASSERT_NE(own->bridge, nullptr);
        own->bridge->fov = 65.0f;
        own->bridge->near_clip = 10.0f;
        own->bridge->far_clip = 8000.0f;
        own->bridge->look_scale = 2.0f;
    }
    void TearDown() override
    {
        ui_wremove_all();
        own.reset();
        for (const entity_reg_t& r : irons_regs) entity_unregister(&r);
        module_set_host(nullptr);
        ui_fixture_t::TearDown();
    }
    gironshdl_t* open_irons(const char* values)
    {
        ui_window_t* w = open_window(std::string("entity \"ui.handler.ingame.irons\" { ") + values + " }\n");
        return w ? dynamic_cast<gironshdl_t*>(w->get_handler()) : nullptr;
    }

    std::unique_ptr<screen_bridge_t> own;   // made once the host is bound
};

TEST_F(gironshdl_t_window, the_aim_turns_the_view_and_hiding_gives_it_back)
{
    gironshdl_t* irons = open_irons("");
    ASSERT_NE(irons, nullptr);
    EXPECT_FALSE(irons->bow_irons);
    frames(1);
    ASSERT_TRUE(irons->applied);
    EXPECT_EQ(own->bridge->slow, 1);
    EXPECT_NEAR(own->bridge->look_scale, 2.0f / 1.3f, 1e-5f);
    irons->set_aim(1.0f);
    EXPECT_EQ(own->bridge->fov, 45.0f);
    EXPECT_NEAR(own->bridge->look_scale, 2.0f * 0.6679630f, 1e-5f);

    (void)ui_whide(irons->window_item);
    EXPECT_FALSE(irons->applied);
    EXPECT_EQ(own->bridge->fov, 65.0f);
    EXPECT_EQ(own->bridge->look_scale, 2.0f);
    EXPECT_EQ(own->bridge->slow, 0);
}

// The bow's layout sets the flag: a sight the bow switched off stays off until it is hidden,
// and takes effect again at the next show.
TEST_F(gironshdl_t_window, bow_sights_switched_off_stay_off_until_hidden)
{
    gironshdl_t* bow = open_irons("evalues { \"bow_irons\" : \"true\" }");
    ASSERT_NE(bow, nullptr);
    ASSERT_TRUE(bow->bow_irons);
    frames(1);
    ASSERT_TRUE(bow->applied);
    bow->enable(true);
    EXPECT_FALSE(bow->applied);
    EXPECT_EQ(own->bridge->look_scale, 2.0f);
    bow->enable(false);
    frames(2);
    EXPECT_FALSE(bow->applied);
    (void)ui_whide(bow->window_item);
    (void)ui_wshow(bow->window_item, 0);
    frames(1);
    EXPECT_TRUE(bow->applied);
}

}  // namespace
