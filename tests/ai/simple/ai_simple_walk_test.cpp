// The simple animal walking a hunt on the strip map with a navigation grid of two rows of three
// cells of 400 units: it follows its route by root motion to a goal two cells on and arrives
// (status 20); a misspelled navigation category walks as "normal", round a cell only "anywhere"
// may cross; the walls of its cells keep it on the grid, even running too fast to be turned.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "tests/ai/simple/simple_world.h"

namespace {

// Sets the deer off facing heading to (1000, 0, 200) at 60 units a second and runs its frames (its
// handler each frame, its movement decision every fourth) until it arrives within radius, at most
// 60 s; whether it ever stood in the middle cell of the first row. Only the simple animal starts:
// the brain would choose a command of its own and replace the goal.
bool walk(test_deer_t* deer, const vec3& heading, f32 radius)
{
    deer->set_goal(ai_goal_reach, vec3(1000, 0, 200), vec3(1, 0, 0), radius, 1000.0f, radius, false);
    deer->heading = heading;
    deer->root_motion = vec3(0, 0, -1);
    deer->ai_simple_t::start();
    bool middle = false;
    for (i32 i = 0; i < 3600 && deer->status != ai_move_arrived; ++i) {
        if (i % 4 == 0) deer->move_step();
        deer->handler();
        if (deer->position.x > 400.0f && deer->position.x < 800.0f && deer->position.z < 400.0f) middle = true;
    }
    return middle;
}

TEST_F(simple_hunt_t, the_deer_walks_by_root_motion_across_three_cells_to_its_goal)
{
    ASSERT_TRUE(env->load_sectors("/maps/walk"));
    ASSERT_TRUE(load("position = (200, 0, 200)"));
    ASSERT_FALSE(deer.route.empty());
    EXPECT_EQ(deer.route.step(0).cell, 0u);
    EXPECT_EQ(deer.route.waypoints[deer.route.tail_step().waypoint], deer.position)
        << "the first search aims from where the deer stands";
    EXPECT_TRUE(walk(&deer, vec3(1, 0, 0), 60.0f)) << "the straight way leads through the middle cell";
    EXPECT_EQ(deer.status, ai_move_arrived);
    EXPECT_LT((deer.position - vec3(1000, deer.position.y, 200)).length(), 60.0f);
    EXPECT_EQ(deer.state & ai_simple_out, 0) << "it stayed on the ground";
    EXPECT_GT(deer.dispatches, 0) << "arriving lets the brain run its command again";
}

TEST_F(simple_hunt_t, a_misspelled_navigation_category_walks_round_a_cell_as_normal_does)
{
    ASSERT_TRUE(env->load_sectors("/maps/wall"));
    ASSERT_TRUE(load("position = (200, 0, 200) navigation_category = \"anywher\""));
    EXPECT_EQ(deer.nav_category, nav_normal);
    // It turns wider than a cell, so it arrives within 300 units: by the cells above.
    EXPECT_FALSE(walk(&deer, vec3(0, 0, 1), 300.0f));
    EXPECT_EQ(deer.status, ai_move_arrived);
}

// On the three-by-two grid (x 0 to 1200) with the ground going on beyond it, the deer heads east
// for a goal off the navigation at x 2400. The walls of its cells bend its way along them as it
// comes within 200 units, or turn its route into the cell beside: it keeps to the cells, and its
// speed factor (the avoidance) rises.
TEST_F(simple_hunt_t, the_walls_of_its_cells_keep_a_walking_deer_on_the_navigation)
{
    ASSERT_TRUE(env->load_sectors("/maps/walk"));
    ASSERT_TRUE(load("position = (1000, 0, 200)"));
    deer.set_goal(ai_goal_reach, vec3(2400, 0, 200), vec3(1, 0, 0), 60.0f, 1000.0f, 60.0f, false);
    deer.heading = vec3(1, 0, 0);
    deer.root_motion = vec3(0, 0, -1);
    deer.ai_simple_t::start();
    f32 east = 0.0f;
    for (i32 i = 0; i < 1200; ++i) {
        if (i % 4 == 0) deer.move_step();
        deer.handler();
        east = std::max(east, deer.position.x);
    }
    EXPECT_LT(east, 1210.0f) << "it never went on past the east wall";
    EXPECT_EQ(deer.state & ai_simple_out, 0);
    EXPECT_GT(deer.avoidance, 0.0f);
}

// Set off straight at the east wall 20 units before it, the walls cannot turn the deer in time:
// the step that would cross the grid's edge is not taken, at a walk or at a run.
TEST_F(simple_hunt_t, a_step_across_the_grids_edge_is_not_taken)
{
    ASSERT_TRUE(env->load_sectors("/maps/walk"));
    for (const f32 run : {8.0f, 30.0f}) {
        ASSERT_TRUE(run == 8.0f ? load("position = (1180, 0, 200)") : reload("position = (1180, 0, 200)"));
        deer.set_goal(ai_goal_reach, vec3(2400, 0, 200), vec3(1, 0, 0), 60.0f, 1000.0f, 60.0f, false);
        deer.heading = vec3(1, 0, 0);
        deer.root_motion = vec3(0, 0, -run);
        deer.ai_simple_t::start();
        f32 east = 0.0f;
        for (i32 i = 0; i < 600; ++i) {
            if (i % 4 == 0) deer.move_step();
            deer.handler();
            east = std::max(east, deer.position.x);
        }
        EXPECT_LE(east, 1200.0f) << "root motion " << run;
        EXPECT_EQ(deer.state & ai_simple_out, 0) << "root motion " << run;
    }
}

}  // namespace

namespace {

// The strip map's ground (2800 by 800) under a grid of 28 by 8 cells of 100 units, parted by
// three walls of cells only "mountain" animals enter, at x 700..800, 1400..1500 and 2100..2200,
// each with one gap a cell wide, in a different row each:
//
//   z 800 +--------------------------------------------+
//         |       #       #       .                    |
//         |       #       #       #                    |
//         |       .       #       #                    |
//         |       #       #       #                    |
//         |       #       #       #                    |
//         |       #       .       #                    |
//         |       #       #       #                    |
//       0 +--------------------------------------------+  x 0 .. 2800
//
// ('#' a wall cell, '.' its gap). Ten goals lie beyond one, two or three walls.
std::vector<u8> walled_types()
{
    std::vector<u8> types(28 * 8, 0);
    const u32 gaps[3][2] = {{7, 5}, {14, 1}, {21, 7}};   // column, row of the gap
    for (const auto& g : gaps)
        for (u32 row = 0; row < 8; ++row)
            if (row != g[1]) types[row * 28 + g[0]] = nav_type_mountain_only;
    return types;
}

const vec3 walled_goals[10] = {
    {1000, 0, 150}, {1100, 0, 650}, {1250, 0, 400}, {1700, 0, 250}, {1800, 0, 700},
    {1950, 0, 450}, {2400, 0, 150}, {2500, 0, 600}, {2650, 0, 350}, {1050, 0, 50},
};

}  // namespace

// The deer starts at (200, 0, 400) for each goal in turn and follows its route at a walk (60
// units a second, its movement decision every fourth frame) for at most 90 s, to arrive within
// 60 units. The count of goals it arrives at (nine) is what the README gives for the ground
// behind walls with narrow gaps; the test holds that floor.
TEST_F(simple_hunt_t, behind_walls_with_narrow_gaps_the_deer_arrives_at_most_goals)
{
    write_file("/maps/walled/sector.ai",
               testkit_sector_ai("/maps/walled/sector.ai", testkit_sector_grid(28, 8, 100.0f, walled_types())).bytes);
    ASSERT_TRUE(env->load_sectors("/maps/walled"));
    u32 arrived = 0;
    bool first = true;
    for (const vec3& goal : walled_goals) {
        ASSERT_TRUE(first ? load("position = (200, 0, 400)") : reload("position = (200, 0, 400)"));
        first = false;
        deer.set_goal(ai_goal_reach, goal, vec3(1, 0, 0), 60.0f, 1000.0f, 60.0f, false);
        deer.heading = vec3(1, 0, 0);
        deer.root_motion = vec3(0, 0, -1);
        deer.ai_simple_t::start();
        for (i32 i = 0; i < 5400 && deer.status != ai_move_arrived; ++i) {
            if (i % 4 == 0) deer.move_step();
            deer.handler();
        }
        if (deer.status == ai_move_arrived) ++arrived;
        EXPECT_EQ(deer.state & ai_simple_out, 0) << goal.x << ", " << goal.z;
    }
    std::printf("behind walls with narrow gaps the deer arrived at %u goals of 10\n", arrived);
    RecordProperty("walled_arrivals", static_cast<int>(arrived));
    EXPECT_GE(arrived, 9u);
}
