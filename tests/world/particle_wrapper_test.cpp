// The particle wrapper in the editor: its emission volume (the displacement box turned by the
// rotation, at the position) as its range and as one lines command.
#include "world/particle_wrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/edit_draw_list.h"

namespace {

class particle_wrapper_t_test : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        // Displacement 20 x 4 x 10, turned by a yaw of +90 (x -> -z, z -> x), at (100, 0, -50):
        // in the world 10 along x, 4 along y, 20 along z.
        wrapper.displacement = vec3(20, 4, 10);
        wrapper.rotation = vec3(0, 90, 0);
        wrapper.position = vec3(100, 0, -50);
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    particle_wrapper_t wrapper;
};

TEST_F(particle_wrapper_t_test, its_range_is_the_turned_volume_at_its_position)
{
    vec3 lo, hi;
    ASSERT_TRUE(wrapper.edit_get_range(&lo, &hi));
    const vec3 want_lo(95, -2, -60), want_hi(105, 2, -40);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], want_lo[k], 1e-4f) << k;
        EXPECT_NEAR(hi[k], want_hi[k], 1e-4f) << k;
    }
}

TEST_F(particle_wrapper_t_test, without_displacement_its_range_is_its_position)
{
    wrapper.displacement = vec3();
    vec3 lo, hi;
    ASSERT_TRUE(wrapper.edit_get_range(&lo, &hi));
    EXPECT_EQ(lo, wrapper.position);
    EXPECT_EQ(hi, wrapper.position);
}

// Every edge ends on corners of the world box x 95..105, y -2..2, z -60..-40 and runs along one
// axis; four edges along each axis, of lengths 10, 4 and 20.
TEST_F(particle_wrapper_t_test, draws_the_edges_of_its_volume_as_one_lines_command)
{
    edit_draw_list_t list;
    wrapper.edit_draw(1, &list);
    ASSERT_EQ(list.cmd_count, 1u);
    const edit_draw_cmd_t& cmd = list.cmds[0];
    EXPECT_EQ(cmd.kind, edit_draw_kind_t::lines);
    EXPECT_EQ(cmd.colour, 0xFFFFFFFFu);
    ASSERT_EQ(cmd.count, 24u);
    const vec3* p = list.points_of(&cmd);
    const auto on_corner = [](const vec3& v) {
        const auto near = [](f32 a, f32 b) { return std::fabs(a - b) < 1e-3f; };
        return (near(v.x, 95) || near(v.x, 105)) && (near(v.y, -2) || near(v.y, 2)) &&
               (near(v.z, -60) || near(v.z, -40));
    };
    std::map<int, int> edges_along;   // axis -> edges
    for (u32 i = 0; i < 24; i += 2) {
        ASSERT_TRUE(on_corner(p[i]) && on_corner(p[i + 1])) << i;
        const vec3 d = p[i + 1] - p[i];
        const f32 lengths[3] = {10, 4, 20};
        for (int k = 0; k < 3; ++k)
            if (std::fabs(std::fabs(d[k]) - lengths[k]) < 1e-3f && std::fabs(d.length() - lengths[k]) < 1e-3f)
                ++edges_along[k];
    }
    EXPECT_EQ(edges_along, (std::map<int, int>{{0, 4}, {1, 4}, {2, 4}}));
}

}  // namespace
