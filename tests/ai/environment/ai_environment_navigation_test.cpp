// The AI environment's navigation over a 3 x 3 grid of 1000-unit cells (cell (i, j) is index
// j * 3 + i, x from 1000 i, z from 1000 j): loading "sector.ai" with its log, a map without
// one, a damaged one; placing points on the mesh; the steering point on a route's exit edge.
#include "ai/environment/ai_environment.h"

#include <string>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"
#include "testkit/sector_ai.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

class ai_environment_t_navigation : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        const testkit_file_t grid = testkit_sector_ai("/maps/t/sector.ai", testkit_sector_grid(3, 3, 1000.0f));
        write_file(grid.path, grid.bytes);
        write_file("/maps/bad/sector.ai", grid.bytes.substr(0, grid.bytes.size() - 5));
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

TEST_F(ai_environment_t_navigation, load_sectors_logs_the_mesh_and_a_map_without_one_is_no_error)
{
    ai_environment_t environment;
    ASSERT_TRUE(environment.load_sectors("/maps/t"));
    EXPECT_EQ(log_count_containing(msg_message, "navigation /maps/t/sector.ai: 9 cells and 16 points loaded"), 1);
    ASSERT_NE(environment.get_navigation(), nullptr);

    host_messages_reset();
    EXPECT_FALSE(environment.load_sectors("/maps/none"));
    EXPECT_EQ(log_count_containing(msg_message, "no navigation: /maps/none/sector.ai is missing"), 1);
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
    EXPECT_EQ(environment.get_navigation(), nullptr);

    EXPECT_FALSE(environment.load_sectors("/maps/bad"));
    EXPECT_EQ(log_count_containing(msg_error, "/maps/bad/sector.ai"), 1);
    EXPECT_EQ(environment.get_navigation(), nullptr);
    vec3 out;
    bool inside = true;
    EXPECT_FALSE(environment.place_on_navigation(vec3(1500, 0, 1500), &out, &inside, 1));
}

struct place_case_t {
    const char* name;
    vec3 position;
    vec3 placed;
    bool inside;
};
// Cell 4 spans x and z from 1000 to 2000; cell 0's centre is (500, 0, 500).
const place_case_t place_cases[] = {
    {"middle_of_a_cell_stays", vec3(1500, 0, 1500), vec3(1500, 0, 1500), true},
    // 50 units from corner (1000, 1000) along (0.6, 0.8): pushed 100 further along it.
    {"near_a_corner_is_pushed_off", vec3(1030, 0, 1040), vec3(1090, 0, 1120), true},
    {"outside_takes_the_nearest_centre", vec3(-500, 0, -500), vec3(500, 0, 500), false},
};

TEST_F(ai_environment_t_navigation, place_on_navigation_keeps_off_corners_and_takes_a_centre_outside)
{
    ai_environment_t environment;
    ASSERT_TRUE(environment.load_sectors("/maps/t"));
    for (const place_case_t& c : place_cases) {
        SCOPED_TRACE(c.name);
        vec3 out;
        bool inside = !c.inside;
        ASSERT_TRUE(environment.place_on_navigation(c.position, &out, &inside, 1));
        EXPECT_EQ(inside, c.inside);
        EXPECT_NEAR(out.x, c.placed.x, 1e-3f);
        EXPECT_NEAR(out.z, c.placed.z, 1e-3f);
    }
}

// A route from cell 3 (x 0..1000, z 1000..2000) into cell 4 leaves by the edge x = 1000, z from
// 1000 to 2000. Seen from (500, 1500), where the animal stands, 45 degrees off each end, the
// narrowing of 100 units across the view takes 200 units off each end: z from 1200 to 1800.
struct steer_point_case_t {
    const char* name;
    vec3 goal;
    f32 z;   // where the steering point lies on x = 1000
};
const steer_point_case_t steer_point_cases[] = {
    {"straight_across", vec3(2500, 0, 1500), 1500.0f},
    {"slanting_across", vec3(2500, 0, 2300), 1700.0f},           // a quarter of the way: z + 200
    {"past_the_far_end", vec3(1500, 0, 3500), 1800.0f},          // crosses at z 2500
    {"past_the_near_end", vec3(1500, 0, -500), 1200.0f},         // crosses at z 500
};

TEST_F(ai_environment_t_navigation, path_steer_takes_the_crossing_on_the_narrowed_exit_edge)
{
    ai_environment_t environment;
    ASSERT_TRUE(environment.load_sectors("/maps/t"));
    const nav_mesh_t* mesh = environment.get_navigation();
    const nav_cell_t* from = mesh->cell(3);
    ASSERT_NE(from, nullptr);
    u32 exit = from->edge_count;
    for (u32 e = 0; e < from->edge_count; ++e)
        if ((from->edges()[e].flags & nav_edge_linked) && from->edges()[e].neighbour_cell == 4) exit = e;
    ASSERT_LT(exit, from->edge_count);

    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 3));
    vec3 point;
    EXPECT_FALSE(environment.path_steer(route, vec3(500, 0, 1500), vec3(2500, 0, 1500), &point));   // one step
    route.push_step(4, exit);
    for (const steer_point_case_t& c : steer_point_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(environment.path_steer(route, vec3(500, 0, 1500), c.goal, &point));
        EXPECT_NEAR(point.x, 1000.0f, 1.0f);
        EXPECT_NEAR(point.z, c.z, 1.0f);
    }
}

}  // namespace
