// The route's ring of steps and waypoints: indices wrap at the capacity, a restarted route keeps
// its first step over a reset until the head advances, and the waypoint after the head.
#include "ai/navigation/nav_route.h"

#include "tests/ai/navigation/nav_fixture.h"

namespace {

class nav_route_t_ring : public nav_fixture_t {};

TEST_F(nav_route_t_ring, the_route_ring_wraps_at_its_capacity)
{
    nav_route_t route;
    ASSERT_TRUE(route.init(4, 0, 10));
    route.push_step(11, 1);
    route.push_step(12, 2);
    route.push_step(13, 3);
    // Cells 10 to 13 fill slots 0 to 3, so these two advances must free slots 0 and 1 before
    // anything more is pushed.
    EXPECT_FALSE(route.advance_head());
    EXPECT_FALSE(route.advance_head());
    route.push_step(14, 0);
    route.push_step(15, 1);   // into slot 1 of 4
    ASSERT_EQ(route.count, 4u);
    EXPECT_EQ(route.tail, 1u);
    const u32 expected[] = {12, 13, 14, 15};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(route.step(i).cell, expected[i]);
    // A push records its edge on the step being left, so cell 12 holds the 3 passed along with
    // cell 13.
    EXPECT_EQ(route.step(0).entry_edge, 3u);
    EXPECT_TRUE(route.tail_step().flags & nav_step_fresh);
}

TEST_F(nav_route_t_ring, a_restarted_route_keeps_its_first_step_over_a_reset)
{
    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
    route.push_step(1, 1);
    route.push_step(2, 1);
    route.restart(3, 2);   // [0, 3]
    route.push_step(6, 2);
    // Drops cell 6 but keeps both 0 and 3, where a route that was not restarted goes back to one
    // step.
    route.reset();
    ASSERT_EQ(route.count, 2u);
    EXPECT_EQ(route.tail_step().cell, 3u);
    EXPECT_TRUE(route.tail_step().flags & nav_step_fresh);
    EXPECT_TRUE(route.advance_head());    // the first step, once
    EXPECT_FALSE(route.advance_head());
    route.push_step(6, 2);
    // The advance has used up the kept first step, so this reset leaves one step, not two.
    route.reset();
    EXPECT_EQ(route.count, 1u);
}

TEST_F(nav_route_t_ring, the_next_waypoint_is_the_one_after_the_head)
{
    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
    route.set_current_waypoint({1, 2, 3});
    vec3 next;
    EXPECT_FALSE(route.next_waypoint(&next));
    EXPECT_EQ(route.push_step_waypoint(1, 1, {100, 0, 50}), vec3(100, 0, 50));
    // With a third step the waypoint after the head differs from the tail's, so returning the last
    // one would fail.
    route.push_step_waypoint(2, 1, {200, 0, 50});
    ASSERT_TRUE(route.next_waypoint(&next));
    EXPECT_EQ(next, vec3(100, 0, 50));
    EXPECT_TRUE(route.step(0).flags & nav_step_waypoint);
    // A step stores an index into the waypoints, and the pushes leave the head's entry unchanged.
    EXPECT_EQ(route.waypoints[route.step(0).waypoint], vec3(1, 2, 3));
}

TEST_F(nav_route_t_ring, the_limit_is_the_capacity_for_minus_one_and_a_route_of_no_steps_is_refused)
{
    nav_route_t route;
    EXPECT_FALSE(route.init(0, 0, 0));
    EXPECT_EQ(log_count(msg_error, "[nav_route_t] cannot make a route of 0 steps"), 1);
    EXPECT_TRUE(route.empty());
    // The refused init left the route empty, and the same object can still be initialised.
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
    route.set_limit(nav_route_limit);
    EXPECT_EQ(route.limit, 10u);
    route.set_limit(-1);
    EXPECT_EQ(route.limit, 16u);
}

}  // namespace
