// The path search on the fixture's 3 x 3 grid: its three results, the category table, both
// drawn directions of edge following with backtracking, and the visited marks cleared on every
// return. On larger grids drawn below: a seeking walk that backs out of dead ends still finds a
// way round a long wall, a fleeing walk fills its route in a closed pocket, and a search
// continued step by step as the head advances arrives.
#include "ai/navigation/path_search.h"

#include <algorithm>
#include <vector>

#include "tests/ai/navigation/nav_fixture.h"

namespace {

class path_search_t_route : public nav_fixture_t {};

// A seeking walk follows a blocked cell's edges round the way nearer the target on a low draw,
// the other way on a high one; a fleeing walk takes decreasing edges on a low draw.
float draw_low()
{
    return 0.25f;
}
float draw_high()
{
    return 0.9f;
}
// Draws of a small generator, for walks that need the draws to vary.
u32 draw_state = 0;
float draw_varied()
{
    draw_state = draw_state * 1664525u + 1013904223u;
    return static_cast<float>(draw_state >> 8) / 16777216.0f;
}

// Cell types from rows of text, the top row first (highest z): '#' a type-4 cell, any other
// character an open one.
std::vector<u8> rows_types(std::initializer_list<const char*> rows)
{
    std::vector<const char*> top_down(rows);
    std::vector<u8> types;
    for (auto row = top_down.rbegin(); row != top_down.rend(); ++row)
        for (const char* c = *row; *c; ++c) types.push_back(*c == '#' ? nav_type_mountain_only : 0);
    return types;
}

// The route's cells from head to tail.
std::vector<u32> route_cells(const nav_route_t& route)
{
    std::vector<u32> cells;
    for (u32 i = 0; i < route.count; ++i) cells.push_back(route.step(i).cell);
    return cells;
}

struct search_case_t {
    const char* name;
    u32 start;                 // the route's first cell
    vec3 target;
    u8 mode;                   // 0 seeks the target, 3 flees it
    u8 category;
    i32 limit;                 // -1: the capacity
    i32 result;
    std::vector<u32> cells;    // the route after the search; empty: only its ends are checked
    std::vector<u32> avoided;  // cells the route must not hold
};

// Type 4 lets only "mountain" in, type 3 only "anywhere". Centres of the fixture's cells: 0 (50, 50), 1 (150, 50) type 4, 2 (250, 50), 3 (50, 150) type 3,
// 4 (150, 150), 6 (50, 250), 8 (250, 250).
const search_case_t search_cases[] = {
    {"target_in_its_own_cell", 0, {60, 0, 40}, 0, nav_normal, 10, path_reached, {0}, {}},
    {"limit_2_holds_two_steps", 0, {250, 0, 250}, 0, nav_mountain, 2, path_partial, {0, 1}, {}},
    {"boxed_in_by_both_types_for_normal", 0, {250, 0, 50}, 0, nav_normal, 10, path_blocked, {0}, {}},
    {"mountain_crosses_type_4", 0, {250, 0, 50}, 0, nav_mountain, 10, path_reached, {0, 1, 2}, {}},
    {"anywhere_goes_round_type_4", 0, {250, 0, 50}, 0, nav_anywhere, 10, path_reached, {}, {1}},
    {"anywhere_crosses_type_3", 0, {50, 0, 250}, 0, nav_anywhere, 10, path_reached, {0, 3, 6}, {}},
    {"mountain_goes_round_type_3", 0, {50, 0, 250}, 0, nav_mountain, 10, path_reached, {}, {3}},
    {"normal_goes_round_both", 4, {250, 0, 50}, 0, nav_normal, 10, path_reached, {}, {1, 3}},
    {"normal_never_reaches_a_boxed_in_cell", 4, {50, 0, 50}, 0, nav_normal, 10, path_blocked, {4}, {}},
    {"fleeing_never_stops_at_the_target", 4, {160, 0, 150}, 3, nav_anywhere, 3, path_partial, {}, {}},
};

class path_search_t : public nav_fixture_t, public testing::WithParamInterface<search_case_t> {};

TEST_P(path_search_t, extends_the_route_by_neighbours_the_category_may_enter)
{
    const search_case_t& c = GetParam();
    ASSERT_TRUE(load(nav_test_grid()));
    for (float (*draw)() : {&draw_low, &draw_high}) {
        SCOPED_TRACE(draw == &draw_low ? "low draw" : "high draw");
        table->sys_rand = draw;
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, c.start));
        route.set_limit(c.limit);
        route.set_current_waypoint(mesh.cell(c.start)->centre);
        EXPECT_EQ(path_search(&mesh, &route, {c.mode, c.target}, c.category), c.result);
        EXPECT_FALSE(any_visited());
        EXPECT_EQ(route.finished(), c.result == path_reached);
        const std::vector<u32> cells = route_cells(route);
        if (!c.cells.empty()) {
            EXPECT_EQ(cells, c.cells);
        }
        for (u32 avoided : c.avoided) EXPECT_EQ(std::count(cells.begin(), cells.end(), avoided), 0);
        // Each step is linked to the next by the edge it left by.
        for (u32 i = 0; i + 1 < route.count; ++i) {
            const nav_edge_t& e = mesh.cell(cells[i])->edges()[route.step(i).entry_edge];
            EXPECT_TRUE(e.flags & nav_edge_linked);
            EXPECT_EQ(e.neighbour_cell, cells[i + 1]);
        }
        if (c.result == path_reached) {
            u32 last = 0;
            bool inside = false;
            ASSERT_TRUE(mesh.locate(c.target, nav_anywhere, &last, &inside));
            EXPECT_EQ(cells.back(), last);
        }
        if (c.result == path_partial) {
            EXPECT_EQ(route.count, static_cast<u32>(c.limit));
        }
    }
}
INSTANTIATE_TEST_SUITE_P(cases, path_search_t, testing::ValuesIn(search_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(path_search_t_route, a_finished_route_answers_at_once_until_reset)
{
    ASSERT_TRUE(load(nav_test_grid()));
    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
    route.set_current_waypoint({50, 0, 50});
    ASSERT_EQ(path_search(&mesh, &route, {1, {250, 0, 50}}, nav_anywhere), path_reached);
    const u32 steps = route.count;
    EXPECT_EQ(path_search(&mesh, &route, {1, {50, 0, 250}}, nav_anywhere), path_reached);
    EXPECT_EQ(route.count, steps);
    route.reset();
    EXPECT_EQ(route.count, 1u);
    EXPECT_EQ(path_search(&mesh, &route, {1, {50, 0, 250}}, nav_anywhere), path_reached);
    EXPECT_EQ(route.step(route.count - 1).cell, 6u);
}

TEST_F(path_search_t_route, searches_locates_and_steering_allocate_nothing)
{
    ASSERT_TRUE(load(nav_test_grid()));
    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 4));
    const i64 before = host_memory_allocations();
    for (int frame = 0; frame < 20; ++frame) {
        route.reset();
        route.set_current_waypoint({150, 0, 150});
        (void)path_search(&mesh, &route, {0, {250, 0, 250}}, nav_normal);
        u32 cell = 0;
        bool inside = false;
        (void)mesh.locate({-50, 0, 250}, nav_normal, &cell, &inside);
        vec3 heading(1, 0, 0);
        float speed = 0.0f;
        (void)mesh.wall_steer(&route, {190, 0, 150}, &heading, &speed, nav_normal);
    }
    EXPECT_EQ(host_memory_allocations(), before);
}

// A wall along x 600..700 open only in its top row, and a ring round a pocket (cell 9, 5) right
// of it; cells of 100 units.
const std::vector<u8> walled_types = rows_types({
    "............",   // z 1100..1200
    "......#.....",
    "......#.....",
    "......#.....",
    "......#.....",
    "......#.###.",
    "......#.#.#.",   // z 500..600: the pocket
    "......#.###.",
    "......#.....",
    "......#.....",
    "......#.....",
    "......#.....",   // z 0..100
});
constexpr u32 walled_side = 12;
constexpr u32 walled_start = 1 * walled_side + 1;   // centre (150, 150)

struct walled_case_t {
    const char* name;
    vec3 target;
    i32 limit;    // -1: the capacity
    i32 result;
};

const walled_case_t walled_cases[] = {
    {"reaches_round_the_wall", {1050, 0, 150}, -1, path_reached},
    {"reaches_round_the_wall_after_the_corner_below", {1050, 0, 50}, -1, path_reached},
    {"a_10_step_route_returns_2", {1050, 0, 150}, nav_route_limit, path_partial},
    {"finds_no_way_into_a_ringed_pocket", {950, 0, 550}, -1, path_blocked},
};

class path_search_t_walled : public nav_fixture_t, public testing::WithParamInterface<walled_case_t> {};

// A seeking walk keeps the cells it backed out of closed for the rest of its search, so it
// explores the cells, not the ways through them, and the search ends long before any bound of
// rounds; every mark is gone when it returns.
TEST_P(path_search_t_walled, a_seeking_walk_enters_each_cell_once_and_leaves_no_mark)
{
    const walled_case_t& c = GetParam();
    ASSERT_TRUE(load(testkit_sector_grid(walled_side, walled_side, 100.0f, walled_types)));
    for (float (*draw)() : {&draw_low, &draw_high}) {
        SCOPED_TRACE(draw == &draw_low ? "low draw" : "high draw");
        table->sys_rand = draw;
        nav_route_t route;
        ASSERT_TRUE(route.init(walled_side * walled_side, 0, walled_start));
        route.set_limit(c.limit);
        route.set_current_waypoint(mesh.cell(walled_start)->centre);
        EXPECT_EQ(path_search(&mesh, &route, {0, c.target}, nav_normal), c.result);
        EXPECT_FALSE(any_visited());
        std::vector<u32> cells = route_cells(route);
        for (u32 i = 0; i + 1 < route.count; ++i)
            EXPECT_EQ(mesh.cell(cells[i])->edges()[route.step(i).entry_edge].neighbour_cell, cells[i + 1]);
        for (u32 cell : cells) EXPECT_EQ(mesh.cell(cell)->type(), 0u);
        if (c.result == path_reached) {
            EXPECT_TRUE(mesh.point_in_cell(c.target, cells.back()));
        }
        if (c.result == path_partial) {
            EXPECT_EQ(route.count, static_cast<u32>(c.limit));
        }
        if (c.result == path_blocked) {
            EXPECT_EQ(route.count, 1u);
        }
        std::sort(cells.begin(), cells.end());
        EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end()) << "a cell held twice";
    }
}
INSTANTIATE_TEST_SUITE_P(cases, path_search_t_walled, testing::ValuesIn(walled_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A fleeing walk frees the cells it backs out of, so in a closed pocket of 12 cells it still
// finds a way of the animal's 10 steps and keeps it as a partial route, where a walk that kept
// its dead ends closed would find none.
TEST_F(path_search_t_route, a_fleeing_walk_fills_its_route_in_a_closed_pocket)
{
    ASSERT_TRUE(load(testkit_sector_grid(7, 6, 100.0f,
                                         rows_types({
                                             "#######",
                                             "###...#",
                                             "##..###",
                                             "#....##",   // the walk starts in cell 18, (450, 250)
                                             "#...#.#",
                                             "#######",
                                         }))));
    for (float (*draw)() : {&draw_low, &draw_high}) {
        SCOPED_TRACE(draw == &draw_low ? "low draw" : "high draw");
        table->sys_rand = draw;
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, 18));
        route.set_limit(nav_route_limit);
        route.set_current_waypoint(mesh.cell(18)->centre);
        EXPECT_EQ(path_search(&mesh, &route, {3, {688, 0, 287}}, nav_normal), path_partial);
        EXPECT_FALSE(any_visited());
        EXPECT_EQ(route.count, nav_route_limit);
        std::vector<u32> cells = route_cells(route);
        for (u32 cell : cells) EXPECT_EQ(mesh.cell(cell)->type(), 0u);
        std::sort(cells.begin(), cells.end());
        EXPECT_EQ(std::adjacent_find(cells.begin(), cells.end()), cells.end()) << "a cell held twice";
    }
}

// The animal's use: after each partial route its head advances one step and the search runs
// again. Aiming from the tail step's own waypoint keeps every search heading for the target, so
// the walk goes round a wall across the way and arrives.
TEST_F(path_search_t_route, a_search_continued_as_the_head_advances_arrives)
{
    ASSERT_TRUE(load(testkit_sector_grid(20, 12, 100.0f,
                                         rows_types({
                                             "....................",
                                             "....................",
                                             "..........#.........",
                                             "..........#.........",
                                             "..........#.........",
                                             "..........#.........",
                                             "..........#.........",
                                             "..........#.........",
                                             "..........#.........",
                                             "..........#.........",
                                             "....................",
                                             "....................",
                                         }))));
    const u32 start = 6 * 20 + 2;
    const vec3 target(1750, 0, 650);
    for (u32 seed : {0u, 77u, 154u, 231u}) {
        SCOPED_TRACE(seed ? "varied draws" : "low draws");
        draw_state = seed;
        table->sys_rand = seed ? &draw_varied : &draw_low;
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, start));
        route.set_limit(nav_route_limit);
        route.set_current_waypoint(mesh.cell(start)->centre);
        i32 result = path_partial;
        u32 searches = 0;
        for (; searches < 100 && result == path_partial; ++searches) {
            result = path_search(&mesh, &route, {0, target}, nav_normal);
            ASSERT_FALSE(any_visited());
            if (result == path_partial) (void)route.advance_head();
        }
        EXPECT_EQ(result, path_reached) << "after " << searches << " searches";
        EXPECT_TRUE(mesh.point_in_cell(target, route.tail_step().cell));
    }
}

// The reader accepts a cell without edges (it holds every point of its bounds) and locate may
// start a route in it; with no edge to leave by, a seeking walk finds no way, whichever way the
// draw would follow the edges round, and leaves no mark.
TEST_F(path_search_t_route, a_walk_from_a_cell_without_edges_finds_no_way)
{
    sector_source_t source = nav_test_grid();
    source.cells.push_back(sector_cell_t{});   // cell 9: no edges
    ASSERT_TRUE(load(source));
    ASSERT_EQ(mesh.cell_count, 10);
    ASSERT_EQ(mesh.cell(9)->edge_count, 0u);
    for (float (*draw)() : {&draw_low, &draw_high}) {
        SCOPED_TRACE(draw == &draw_low ? "low draw" : "high draw");
        table->sys_rand = draw;
        for (const u8 mode : {u8{0}, u8{3}}) {
            SCOPED_TRACE(mode);
            nav_route_t route;
            ASSERT_TRUE(route.init(nav_route_capacity, 0, 9));
            route.set_current_waypoint({50, 0, 50});
            EXPECT_EQ(path_search(&mesh, &route, {mode, {250, 0, 250}}, nav_anywhere), path_blocked);
            EXPECT_EQ(route.count, 1u);
            EXPECT_FALSE(any_visited());
        }
    }
}

TEST_F(path_search_t_route, a_search_on_an_empty_mesh_finds_no_way)
{
    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
    EXPECT_EQ(path_search(&mesh, &route, {0, {50, 0, 50}}, nav_anywhere), path_blocked);
}

}  // namespace
