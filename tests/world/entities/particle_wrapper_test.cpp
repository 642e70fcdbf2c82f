// The particle wrapper in the editor: its emission volume (the displacement box turned by the
// rotation, at the position) as its range and as one lines command.
#include "world/entities/particle_wrapper.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tests/world/entities/edit_draw_segments.h"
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
    struct turn_t {
        const char* name;
        f32 yaw;
        vec3 lo, hi;
    };
    // A quarter turn swaps the x and z extents; an eighth turn reaches (10 + 5) cos 45 = 10.6066
    // along both.
    const turn_t turns[] = {
        {"quarter_turn", 90.0f, {95, -2, -60}, {105, 2, -40}},
        {"eighth_turn", 45.0f, {89.3934f, -2, -60.6066f}, {110.6066f, 2, -39.3934f}},
        {"no_turn", 0.0f, {90, -2, -55}, {110, 2, -45}},
    };
    for (const turn_t& t : turns) {
        SCOPED_TRACE(t.name);
        wrapper.rotation = vec3(0, t.yaw, 0);
        vec3 lo, hi;
        ASSERT_TRUE(wrapper.edit_get_range(&lo, &hi));
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], t.lo[k], 1e-3f) << k;
            EXPECT_NEAR(hi[k], t.hi[k], 1e-3f) << k;
        }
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

// The world box x 95..105, y -2..2, z -60..-40: its twelve edges, white.
TEST_F(particle_wrapper_t_test, draws_the_edges_of_its_volume_as_one_lines_command)
{
    edit_draw_list_t list;
    wrapper.edit_draw(1, &list);
    const vec3 a(95, -2, -60), b(105, -2, -60), c(105, -2, -40), d(95, -2, -40);   // lower face
    const vec3 e(95, 2, -60), f(105, 2, -60), g(105, 2, -40), h(95, 2, -40);       // upper face
    const std::vector<segment_t> expected = sorted({
        segment(a, b), segment(b, c), segment(c, d), segment(d, a),
        segment(e, f), segment(f, g), segment(g, h), segment(h, e),
        segment(a, e), segment(b, f), segment(c, g), segment(d, h),
    });
    EXPECT_EQ(single_lines_command(list, 0xFFFFFFFFu), expected);
}

}  // namespace
