// The demo valley's hide as the demo mission is played from its start: the game booted on the data
// the build ships, "Stag and doe" started with the console's "start", and the hunter left where
// he stands. Each second of the mission's first minute a line runs from his eye to the middle and
// the top of the body of each deer that grazes, wherever it grazes, and of each deer on the
// grazing ground, traced against the hide alone: the hide stands beside his line to the grazing
// ground, so it never comes between him and a grazing deer. (Standing in the deer's view 18 m off,
// he puts the stag to flight after some 15 s, and a deer in flight circles the whole valley, behind
// every place a hide could stand; the doe grazes on through the minute, a step now and then, and
// her steps may take her off the grazing ground.)
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "actors/actors.h"
#include "ai/ai.h"
#include "module/module.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"
#include "tests/support/map_picture.h"
#include "world/world.h"

namespace {

constexpr f32 hide_reach = 200.0f;   // units from the hide's place within which a hit is the hide's
// The mission's grazing ground (its checkpoint "the_grazing_ground", 400 units across), and a
// deer's length beyond its edge.
const vec3 grazing_ground(1950.0f, 60.0f, 1900.0f);
constexpr f32 grazing_reach = 250.0f;   // units

// Keeps the one geom a trace may strike.
u32 only_the_geom(uintptr_t argument, const cd_geo_t* moving, const cd_geo_t* candidate)
{
    (void)moving;
    return reinterpret_cast<const cd_geo_t*>(argument) == candidate ? cd_solid : cd_skip;
}

TEST(demo_valley_layout_t, the_hide_never_stands_between_the_start_and_the_deer_in_the_first_minute)
{
    const std::string home = play_home("tarnwold-demo-layout");
    hunt_driver_t driver;
    move_driver_t mover(&driver);
    ASSERT_TRUE(driver.boot()) << driver.failure;
    ASSERT_TRUE(driver.run_until([] { return hunt_driver_t::window_shown("menu", "main"); }, 900));
    driver.give("start /missions/demo_stag.def");
    const long asked = driver.frame();
    ASSERT_TRUE(driver.run_until(
        [&] {
            const game_bridge_t* b = driver.bridge();
            const hunter_t* h = driver.hunter();
            return driver.frame() > asked + 2 && b && b->scene_ready && h && h->spin_angle == hunter_spin_done;
        },
        1800));
    view_place_t eye;
    ASSERT_TRUE(mover.viewpos(&eye));
    ai_simple_t* deer[2] = {driver.animal("stag"), driver.animal("doe")};
    ASSERT_NE(deer[0], nullptr);
    ASSERT_NE(deer[1], nullptr);

    // The hide's geom: what a line straight down onto its place strikes first.
    vec3 hide;
    ASSERT_TRUE(map_demo_hide(&hide));
    game_world_t* world = driver.bridge()->owning_world();
    physproc* physics = world ? world->physics() : nullptr;
    ASSERT_NE(physics, nullptr);
    const vec3 above(hide.x, hide.y + 400.0f, hide.z), below(hide.x, hide.y - 100.0f, hide.z);
    const cd_hit_t* roof = phys_trace(physics, &above, &below, nullptr, nullptr, 0, 0);
    ASSERT_NE(roof, nullptr);
    ASSERT_GT(roof->point.y, hide.y + 50.0f) << "the hide's roof, not the ground";
    const cd_filter_t hide_only{&only_the_geom, reinterpret_cast<uintptr_t>(roof->geom)};

    int hidden = 0;
    int grazing_lines[2] = {};   // lines to the stag and the doe while they graze
    std::string when;
    for (int second = 0; second <= 60; ++second) {
        for (int k = 0; k < 2; ++k) {
            const ai_simple_t* d = deer[k];
            const bool grazes = d->command.code == ai_cmd_feed;
            const bool on_ground =
                std::hypot(d->position.x - grazing_ground.x, d->position.z - grazing_ground.z) <= grazing_reach;
            if (!grazes && !on_ground) continue;
            for (f32 height : {0.5f, 1.0f}) {
                if (grazes) ++grazing_lines[k];
                const vec3 to(d->position.x, d->position.y + d->box_size.y * height, d->position.z);
                const cd_hit_t* hit = phys_trace(physics, &eye.position, &to, &hide_only, nullptr, 0, 0);
                if (!hit || std::hypot(hit->point.x - hide.x, hit->point.z - hide.z) > hide_reach) continue;
                ++hidden;
                if (when.empty())
                    when = std::to_string(second) + " s, the deer at " + std::to_string(d->position.x) + " " +
                           std::to_string(d->position.z);
            }
        }
        driver.run(60);
    }
    EXPECT_EQ(grazing_lines[1], 2 * 61) << "lines to the grazing doe: she grazes through the minute";
    EXPECT_GE(grazing_lines[0], 2 * 10) << "lines to the grazing stag: he grazes until he is put to flight";
    EXPECT_EQ(hidden, 0) << "lines from the eye at " << eye.position.x << " " << eye.position.z
                         << " that the hide blocks; the first at " << when;
    (void)driver.quit();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

}  // namespace
