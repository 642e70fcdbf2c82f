// The simple animal walking a hunt on the strip map with a navigation grid of two rows of three
// cells of 400 units: it follows its route by root motion to a goal two cells on and arrives
// (status 20); a misspelled navigation category walks as "normal", round a cell only "anywhere"
// may cross; the walls of its cells keep it on the grid, even running too fast to be turned; a
// deer running at a wall runs on along it with its body along it; a deer beyond a wall from its
// route's cell plans its way from the cell it stands in.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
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

// A deer 150 units north of the south edge of a row of seven cells of 400 units by two (the whole
// strip map, x 0 to 2800, z 0 to 800) runs at that edge 57 degrees off its line, as the digest's
// stag met the valley's west rim, for a goal 2300 units east in the same row: 4 s at a trot (200
// units a second) or a gallop (450). Its own turn, on a circle of some 500 or 1000 units' radius,
// cannot take it along the wall before it reaches it; the wall, within 200 units, bends its body,
// by less than 10 degrees a frame, and a second after setting off it runs east along the wall with
// its body within 10 degrees of the wall's line. In no frame within 20 units of the wall does its
// body face into it by more than 10 degrees. (Were only the way it wants to go bent, it would
// reach the wall's edge and be held there, going on along it for over two seconds with its body
// turned into the wall by up to 36 or 47 degrees.)
struct wall_run_case_t {
    const char* name;
    f32 speed;   // units a second
};

const wall_run_case_t wall_run_cases[] = {
    {"trotting", 200.0f},
    {"galloping", 450.0f},
};

TEST_F(simple_hunt_t, a_deer_running_at_a_wall_runs_on_along_it_with_its_body_along_it)
{
    write_file("/maps/row/sector.ai",
               testkit_sector_ai("/maps/row/sector.ai", testkit_sector_grid(7, 2, 400.0f)).bytes);
    ASSERT_TRUE(env->load_sectors("/maps/row"));
    const auto degrees = [](f32 sine) { return std::asin(std::clamp(sine, 0.0f, 1.0f)) * 57.295776f; };
    bool first = true;
    for (const wall_run_case_t& c : wall_run_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(first ? load("position = (300, 0, 150)") : reload("position = (300, 0, 150)"));
        first = false;
        deer.set_goal(ai_goal_reach, vec3(2600, 0, 200), vec3(1, 0, 0), 60.0f, 100.0f, 60.0f, false);
        deer.heading = vec3(0.5446390f, 0, -0.8386706f);   // 57 degrees off the wall's line
        deer.root_motion = vec3(0, 0, -c.speed / 60.0f);
        deer.ai_simple_t::start();
        i32 wide_turns = 0, at_wall = 0;
        f32 into = 0.0f, off_line = 0.0f;
        for (i32 i = 0; i < 240; ++i) {
            const vec3 was = deer.heading;
            deer.move_step();
            deer.handler();
            if (std::acos(std::clamp(was.dot(deer.heading), -1.0f, 1.0f)) * 57.295776f > 10.0f) ++wide_turns;
            if (deer.position.z < 20.0f) {
                ++at_wall;
                into = std::max(into, degrees(-deer.heading.z));
            }
            if (i == 59) off_line = degrees(std::fabs(deer.heading.z));
        }
        std::printf("%s: after 1 s %.1f degrees off the wall's line; %d frames within 20 units of the wall, "
                    "facing into it by %.1f degrees at the most; at x %.0f after 4 s\n",
                    c.name, off_line, at_wall, into, deer.position.x);
        EXPECT_LE(off_line, 10.0f) << "degrees its body was off the wall's line after 1 s";
        EXPECT_LE(into, 10.0f) << "degrees its body faced into the wall at it";
        EXPECT_EQ(wide_turns, 0) << "frames that turned its body more than 10 degrees";
        EXPECT_GT(deer.position.x, 300.0f + c.speed * 2.0f) << "it made ground east";
        EXPECT_EQ(deer.state & ai_simple_out, 0);
    }
}

// A deer set off facing away from its goal on a row of seven cells of 400 units by two (the whole
// strip map, x 0 to 2800), 100 units short of the edge into the cell it faces. It turns back and
// arrives within 60 s, rather than having its route turned into each cell ahead and walking on
// away to the grid's far end: its turns, some 220 units in radius at a walk, round the portals
// it steers for take it less than 1000 units further off than it started.
struct facing_away_t {
    const char* name;
    vec3 start;
    vec3 heading;
    vec3 goal;
};

const facing_away_t facing_away_cases[] = {
    {"east_the_goal_west_along_the_row", {1500, 0, 200}, {1, 0, 0}, {300, 0, 200}},
    {"south_the_goal_north_west_in_the_row", {1400, 0, 300}, {0, 0, 1}, {300, 0, 100}},
    {"south_east_into_a_corner_the_goal_west", {1500, 0, 300}, {0.7071068f, 0, 0.7071068f}, {300, 0, 200}},
    {"west_the_goal_east_in_the_row_above", {1300, 0, 600}, {-1, 0, 0}, {2500, 0, 600}},
};

void PrintTo(const facing_away_t& c, std::ostream* out) { *out << c.name; }

class simple_facing_away_t : public simple_hunt_t, public testing::WithParamInterface<facing_away_t> {};

TEST_P(simple_facing_away_t, a_deer_facing_away_from_its_goal_turns_back_to_it)
{
    const facing_away_t& c = GetParam();
    write_file("/maps/row/sector.ai", testkit_sector_ai("/maps/row/sector.ai", testkit_sector_grid(7, 2, 400.0f)).bytes);
    ASSERT_TRUE(env->load_sectors("/maps/row"));
    char keys[64];
    std::snprintf(keys, sizeof keys, "position = (%g, 0, %g)", c.start.x, c.start.z);
    ASSERT_TRUE(load(keys));
    deer.set_goal(ai_goal_reach, c.goal, vec3(1, 0, 0), 60.0f, 1000.0f, 60.0f, false);
    deer.heading = c.heading;
    deer.root_motion = vec3(0, 0, -1);
    deer.ai_simple_t::start();
    const auto off = [&]() { return (c.goal - vec3(deer.position.x, 0, deer.position.z)).length(); };
    const f32 start = off();
    f32 farthest = start;
    i32 frames = 0;
    for (; frames < 3600 && deer.status != ai_move_arrived; ++frames) {
        if (frames % 4 == 0) deer.move_step();
        deer.handler();
        farthest = std::max(farthest, off());
    }
    std::printf("%s: %.0f units off at the start, %.0f at the most, %s after %.1f s\n", c.name, start, farthest,
                deer.status == ai_move_arrived ? "arrived" : "not arrived", static_cast<f32>(frames) / 60.0f);
    EXPECT_LT(farthest, start + 1000.0f);
    EXPECT_EQ(deer.status, ai_move_arrived);
    EXPECT_EQ(deer.state & ai_simple_out, 0);
}

INSTANTIATE_TEST_SUITE_P(cases, simple_facing_away_t, testing::ValuesIn(facing_away_cases),
                         [](const testing::TestParamInfo<facing_away_t>& info) { return info.param.name; });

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

// The most a walking deer's body may turn in one frame of 1/60 s: its turn rate gives it less
// than one degree at a walk; a wall that turned the body itself would show as tens of degrees.
constexpr f32 step_turn_limit = 10.0f;

const vec3 walled_goals[10] = {
    {1000, 0, 150}, {1100, 0, 650}, {1250, 0, 400}, {1700, 0, 250}, {1800, 0, 700},
    {1950, 0, 450}, {2400, 0, 150}, {2500, 0, 600}, {2650, 0, 350}, {1050, 0, 50},
};

}  // namespace

// The deer starts at (200, 0, 400) for each goal in turn, on a route of its own from there, and
// follows it at a walk (60 units a second, its movement decision every fourth frame) for at most
// six minutes, to arrive within 60 units. The counts of goals it arrives at within 90 s (two)
// and within the six minutes (six) are what the README gives for the ground behind walls with
// narrow gaps; the test holds those floors. The walls bend the way it wants to go, never its body:
// that turns towards it at its own rate, a little each frame, and a step into a wall's cells ends
// just inside their edge, so that it goes on along the wall while it turns rather than stepping in
// or standing there.
TEST_F(simple_hunt_t, behind_walls_with_narrow_gaps_the_deer_arrives_at_the_goals_the_readme_gives)
{
    write_file("/maps/walled/sector.ai",
               testkit_sector_ai("/maps/walled/sector.ai", testkit_sector_grid(28, 8, 100.0f, walled_types())).bytes);
    ASSERT_TRUE(env->load_sectors("/maps/walled"));
    const std::vector<u8> types = walled_types();
    u32 arrived = 0, arrived_soon = 0, wide_turns = 0, in_walls = 0;
    f32 widest_turn = 0.0f;
    bool first = true;
    for (const vec3& goal : walled_goals) {
        ASSERT_TRUE(first ? load("position = (200, 0, 400)") : reload("position = (200, 0, 400)"));
        first = false;
        deer.set_goal(ai_goal_reach, goal, vec3(1, 0, 0), 60.0f, 1000.0f, 60.0f, false);
        deer.heading = vec3(1, 0, 0);
        deer.root_motion = vec3(0, 0, -1);
        deer.ai_simple_t::start();
        i32 i = 0;
        for (; i < 21600 && deer.status != ai_move_arrived; ++i) {
            const vec3 was = deer.heading;
            if (i % 4 == 0) deer.move_step();
            deer.handler();
            const f32 turn = std::acos(std::clamp(was.dot(deer.heading), -1.0f, 1.0f)) * 57.295776f;
            widest_turn = std::max(widest_turn, turn);
            if (turn > step_turn_limit) ++wide_turns;
            // More than a unit inside a wall's cell: standing on its edge is held, not in.
            const f32 x = deer.position.x, z = deer.position.z;
            const i32 column = static_cast<i32>(std::floor(x / 100.0f)), row = static_cast<i32>(std::floor(z / 100.0f));
            const bool inner = x - static_cast<f32>(column) * 100.0f > 1.0f && static_cast<f32>(column + 1) * 100.0f - x > 1.0f &&
                               z - static_cast<f32>(row) * 100.0f > 1.0f && static_cast<f32>(row + 1) * 100.0f - z > 1.0f;
            if (inner && column >= 0 && column < 28 && row >= 0 && row < 8 && types[static_cast<size_t>(row * 28 + column)] != 0)
                ++in_walls;
        }
        if (deer.status == ai_move_arrived) ++arrived;
        if (deer.status == ai_move_arrived && i <= 5400) ++arrived_soon;
        EXPECT_EQ(deer.state & ai_simple_out, 0) << goal.x << ", " << goal.z;
    }
    std::printf("behind walls with narrow gaps the deer arrived at %u goals of 10 within 90 s, %u within 6 min; its body "
                "turned %.1f degrees in a frame at the most\n", arrived_soon, arrived, widest_turn);
    RecordProperty("walled_arrivals", static_cast<int>(arrived_soon));
    EXPECT_GE(arrived_soon, 2u);
    EXPECT_GE(arrived, 6u);
    EXPECT_EQ(wide_turns, 0u) << "frames in which the body turned more than " << step_turn_limit << " degrees";
    EXPECT_EQ(in_walls, 0u) << "frames the deer stood in a wall's cells";
}

namespace {

// A grid of six by three cells of 200 units with a wall of cells only "mountain" animals enter at
// x 400..600 across the first two rows, its gap in the third:
//
//   z 600 +-----------------------------+
//         |      .                      |   row 2: the gap
//         |      #                      |
//         |  A   #  B                   |
//       0 +-----------------------------+  x 0 .. 1200
//
// The deer is loaded at A, where its route begins, and set down at B, beyond the wall from the
// route's head cell, as a wide turn leaves a deer at a walk (some 220 units in radius) beyond the
// cells of 80 units of the shipped valley. Steering on for a portal of the cell it left, it would
// walk into the wall and stand there for as long as the goal lasts, or, facing nearly along the
// way into it, creep along it a little less each step.
std::vector<u8> one_wall_types()
{
    std::vector<u8> types(6 * 3, 0);
    types[0 * 6 + 2] = types[1 * 6 + 2] = nav_type_mountain_only;
    return types;
}

struct set_down_case_t {
    const char* name;
    vec3 goal;
};

const set_down_case_t set_down_cases[] = {
    {"its_goal_in_the_cell_it_left", {100, 0, 100}},
    {"its_goal_above_that_cell", {100, 0, 300}},
};

void PrintTo(const set_down_case_t& c, std::ostream* out) { *out << c.name; }

class simple_set_down_t : public simple_hunt_t, public testing::WithParamInterface<set_down_case_t> {};

TEST_P(simple_set_down_t, a_deer_beyond_a_wall_from_its_routes_cell_finds_its_way_from_where_it_stands)
{
    const set_down_case_t& c = GetParam();
    write_file("/maps/onewall/sector.ai",
               testkit_sector_ai("/maps/onewall/sector.ai", testkit_sector_grid(6, 3, 200.0f, one_wall_types())).bytes);
    ASSERT_TRUE(env->load_sectors("/maps/onewall"));
    ASSERT_TRUE(load("position = (100, 0, 100)"));
    ASSERT_EQ(deer.route.step(0).cell, 0u);
    deer.position = vec3(700.0f, deer.position.y, 100.0f);
    deer.set_goal(ai_goal_reach, c.goal, vec3(1, 0, 0), 60.0f, 1000.0f, 60.0f, false);
    deer.heading = vec3(-1, 0, 0);
    deer.root_motion = vec3(0, 0, -1);
    deer.ai_simple_t::start();
    i32 frames = 0, held = 0, crept = 0;
    for (; frames < 3600 && deer.status != ai_move_arrived; ++frames) {
        const vec3 was = deer.position;
        if (frames % 4 == 0) deer.move_step();
        deer.handler();
        if (deer.position.x == was.x && deer.position.z == was.z) ++held;
        // Its steps are a unit long; a step the wall left less than a tenth of is a creep.
        if (std::hypot(deer.position.x - was.x, deer.position.z - was.z) < 0.1f) ++crept;
    }
    std::printf("%s: %s after %.1f s, held still %d frames, crept %d\n", c.name,
                deer.status == ai_move_arrived ? "arrived" : "not arrived", static_cast<f32>(frames) / 60.0f, held, crept);
    EXPECT_EQ(deer.status, ai_move_arrived);
    EXPECT_LT(held, 60) << "frames it walked without moving";
    EXPECT_LT(crept, 90) << "frames it crept along a wall";
    EXPECT_EQ(deer.state & ai_simple_out, 0);
}

INSTANTIATE_TEST_SUITE_P(cases, simple_set_down_t, testing::ValuesIn(set_down_cases),
                         [](const testing::TestParamInfo<set_down_case_t>& info) { return info.param.name; });

}  // namespace
