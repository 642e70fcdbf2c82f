// The path search on the fixture's 3 x 3 grid: its three results, the category table, both
// drawn directions of edge following with backtracking, and the visited marks cleared on every
// return.
#include "ai/navigation/path_search.h"

#include <algorithm>
#include <vector>

#include "tests/ai/navigation/nav_fixture.h"

namespace {

class path_search_t_route : public nav_fixture_t {};

float draw_low()
{
    return 0.25f;
}
float draw_high()
{
    return 0.75f;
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
        SCOPED_TRACE(draw == &draw_low ? "decreasing edges" : "increasing edges");
        table->sys_rand = draw;
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, c.start));
        route.set_limit(c.limit);
        route.set_current_waypoint(mesh.cell(c.start)->centre);
        EXPECT_EQ(path_search(&mesh, &route, {c.mode, c.target}, c.category), c.result);
        EXPECT_FALSE(any_visited());
        EXPECT_EQ(route.finished(), c.result == path_reached);
        std::vector<u32> cells;
        for (u32 i = 0; i < route.count; ++i) cells.push_back(route.step(i).cell);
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

TEST_F(path_search_t_route, a_search_on_an_empty_mesh_finds_no_way)
{
    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
    EXPECT_EQ(path_search(&mesh, &route, {0, {50, 0, 50}}, nav_anywhere), path_blocked);
}

}  // namespace
