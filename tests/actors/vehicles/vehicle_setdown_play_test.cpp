// The quad bike and the horse of the hunter's gear as the hunt sets them down beside him, on the
// data the build ships, for many draws of the host's random stream: each seed is given to the
// stream ("sys_seed") as the area is started, so each row meets the setting a player who starts
// the area with that stream meets. In each setting of the demo valley and the wide one the two
// vehicles' shapes meet neither each other nor the hunter's, and stand a hunter's width clear of
// them at their sides and corners; through the host's input alone each vehicle in turn is
// mounted where it stands, the bike drives or the horse walks 5 m from there, the hunter gets off
// and walks 3 m from where he got off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "actors/actors.h"
#include "module/base/game_world.h"
#include "testkit/hunt_driver.h"
#include "testkit/move_driver.h"
#include "world/world.h"

namespace {

constexpr f32 walk_away = 150.0f;    // 3 m
constexpr f32 ride_away = 250.0f;    // 5 m
constexpr f32 hunter_room = 50.0f;   // a hunter's width (his box is 45 wide) kept clear round a
                                     //   vehicle set down: 1 m

struct setdown_rows_t {
    const char* name;
    const char* area;
    u32 first_seed;   // seeds first_seed .. first_seed + seeds - 1
    u32 seeds;
};

// Twenty seeds of each valley, five to a CTest entry (one instantiation each).
const setdown_rows_t demo_1[] = {{"demo_valley", "demo_hunt", 1, 5}};
const setdown_rows_t demo_6[] = {{"demo_valley", "demo_hunt", 6, 5}};
const setdown_rows_t demo_11[] = {{"demo_valley", "demo_hunt", 11, 5}};
const setdown_rows_t demo_16[] = {{"demo_valley", "demo_hunt", 16, 5}};
const setdown_rows_t wide_1[] = {{"wide_valley", "wide_hunt", 1, 5}};
const setdown_rows_t wide_6[] = {{"wide_valley", "wide_hunt", 6, 5}};
const setdown_rows_t wide_11[] = {{"wide_valley", "wide_hunt", 11, 5}};
const setdown_rows_t wide_16[] = {{"wide_valley", "wide_hunt", 16, 5}};

// Solid only for the one geom the argument names.
u32 only_that(uintptr_t that, const cd_geo_t*, const cd_geo_t* candidate)
{
    return reinterpret_cast<const cd_geo_t*>(that) == candidate ? cd_solid : cd_skip;
}

// Whether geom a, where it stands moved by the offset along its own axes (world units), meets
// geom b.
bool meet(physproc* p, cd_geo_t* a, const cd_geo_t* b, const vec3& offset = vec3())
{
    phys_motion_t at;
    at.position = a->xf.position + a->xf.orientation.rotate(offset);
    at.orientation = a->xf.orientation;
    const cd_filter_t filter{&only_that, reinterpret_cast<uintptr_t>(b)};
    return !phys_test_overlap(p, &at, a, &filter);
}

// Where geom a, moved hunter_room along its own x or z or both (to either side, ahead,
// behind and across each corner), meets geom b: the directions that do, "none" when none does.
std::string short_of_clearance(physproc* p, cd_geo_t* a, const cd_geo_t* b)
{
    std::string met;
    for (int x = -1; x <= 1; ++x)
        for (int z = -1; z <= 1; ++z) {
            if (x == 0 && z == 0) continue;
            if (!meet(p, a, b, vec3(static_cast<f32>(x), 0.0f, static_cast<f32>(z)) * hunter_room)) continue;
            met += (met.empty() ? "" : ", ") + std::string(x < 0 ? "-x" : x > 0 ? "+x" : "") + (z < 0 ? "-z" : z > 0 ? "+z" : "");
        }
    return met.empty() ? "none" : met;
}

class vehicle_setdown_play_t : public testing::TestWithParam<setdown_rows_t> {};

// One setting: the seed given as the area starts, the shapes, then for each vehicle the ride off
// from where it stands, the dismount and the walk away.
void play_setting(hunt_driver_t& driver, move_driver_t& mover, const char* area, u32 seed)
{
    ASSERT_TRUE(mover.start_area(area, seed)) << mover.failure;
    auto* bike = dynamic_cast<atv_t*>(mover.vehicle("actors.atv"));
    auto* horse = dynamic_cast<horse_t*>(mover.vehicle("actors.horse"));
    hunter_t* h = driver.hunter();
    ASSERT_NE(bike, nullptr);
    ASSERT_NE(horse, nullptr);
    ASSERT_NE(h, nullptr);
    game_world_t* world = game_world_of(h->proc);
    ASSERT_NE(world, nullptr);
    physproc* p = world->physics();
    EXPECT_FALSE(meet(p, bike->geom, horse->compound)) << "the bike is set down against the horse";
    EXPECT_FALSE(meet(p, bike->geom, h->geom)) << "the bike is set down against the hunter";
    EXPECT_FALSE(meet(p, horse->compound, h->geom)) << "the horse is set down against the hunter";
    // A hunter's width between each vehicle and the shapes set down before it, all round: the
    // bike is set down first, clear of the hunter, the horse after it, clear of both.
    EXPECT_EQ(short_of_clearance(p, bike->geom, h->geom), "none") << "the bike stands that near the hunter";
    EXPECT_EQ(short_of_clearance(p, horse->compound, bike->geom), "none") << "the horse stands that near the bike";
    EXPECT_EQ(short_of_clearance(p, horse->compound, h->geom), "none") << "the horse stands that near the hunter";

    // The bike first, with the horse as it was set down, then the horse.
    for (const char* v : {"actors.atv", "actors.horse"}) {
        SCOPED_TRACE(v);
        f32 walked = 0.0f, went = 0.0f;
        ASSERT_TRUE(mover.mount(v)) << mover.failure;
        EXPECT_TRUE(mover.ride_off(v, ride_away, &went)) << mover.failure;
        ASSERT_TRUE(mover.get_off(v)) << mover.failure;
        EXPECT_TRUE(mover.walk_off(walk_away, &walked)) << mover.failure;
    }
}

TEST_P(vehicle_setdown_play_t, each_vehicle_stands_clear_rides_off_and_lets_the_hunter_walk_away)
{
    const setdown_rows_t& c = GetParam();
    const std::string home = play_home(std::string("tarnwold-setdown-") + c.name);
    {
        hunt_driver_t driver;
        move_driver_t mover(&driver);
        for (u32 seed = c.first_seed; seed < c.first_seed + c.seeds && !HasFatalFailure(); ++seed) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            const bool failed_before = HasFailure();
            play_setting(driver, mover, c.area, seed);
            if (HasFailure() && !failed_before) {
                // The play so far as an exec file, which the program plays again:
                // tarnwold -project build/bin/data --exec-file FILE
                const std::string file = std::filesystem::temp_directory_path().string() + "/setdown-" + c.area + "-" +
                                         std::to_string(seed) + ".exec";
                std::ofstream(file) << driver.script();
                ADD_FAILURE() << "the play up to here is in " << file;
            }
        }
        EXPECT_TRUE(driver.quit());
    }
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}

const auto row_name = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(setdown_demo_seeds_1_to_5, vehicle_setdown_play_t, testing::ValuesIn(demo_1), row_name);
INSTANTIATE_TEST_SUITE_P(setdown_demo_seeds_6_to_10, vehicle_setdown_play_t, testing::ValuesIn(demo_6), row_name);
INSTANTIATE_TEST_SUITE_P(setdown_demo_seeds_11_to_15, vehicle_setdown_play_t, testing::ValuesIn(demo_11), row_name);
INSTANTIATE_TEST_SUITE_P(setdown_demo_seeds_16_to_20, vehicle_setdown_play_t, testing::ValuesIn(demo_16), row_name);
INSTANTIATE_TEST_SUITE_P(setdown_wide_seeds_1_to_5, vehicle_setdown_play_t, testing::ValuesIn(wide_1), row_name);
INSTANTIATE_TEST_SUITE_P(setdown_wide_seeds_6_to_10, vehicle_setdown_play_t, testing::ValuesIn(wide_6), row_name);
INSTANTIATE_TEST_SUITE_P(setdown_wide_seeds_11_to_15, vehicle_setdown_play_t, testing::ValuesIn(wide_11), row_name);
INSTANTIATE_TEST_SUITE_P(setdown_wide_seeds_16_to_20, vehicle_setdown_play_t, testing::ValuesIn(wide_16), row_name);

}  // namespace
