// Transform block: the matrices rebuilt from the orientation against the full products of the
// engine's row matrices, for random turns and a tensor with every element in use.
#include <gtest/gtest.h>

#include <random>

#include "world/map/xform_block.h"

namespace {

TEST(xform_block_t, rebuilt_matrices_match_the_full_products)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 100; ++i) {
        xform_block_t b;
        b.orientation = quat_t(u(rng), u(rng), u(rng), u(rng));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                b.inertia.m[r][c] = u(rng) * 4.0f;
                b.inv_inertia.m[r][c] = u(rng);
            }
        xform_block_update_matrices(&b);
        SCOPED_TRACE(i);
        const float len = b.orientation.x * b.orientation.x + b.orientation.y * b.orientation.y +
                          b.orientation.z * b.orientation.z + b.orientation.w * b.orientation.w;
        ASSERT_NEAR(len, 1.0f, 1e-5f);
        mat4 rot, inv;
        b.orientation.get_matrix_pair(&rot, &inv);
        const mat4 wi = inv * b.inertia * rot, wii = inv * b.inv_inertia * rot;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                ASSERT_NEAR(b.rotation.m[r][c], rot.m[r][c], 1e-6f) << r << c;
                ASSERT_NEAR(b.inv_rotation.m[r][c], inv.m[r][c], 1e-6f) << r << c;
                ASSERT_NEAR(b.world_inertia.m[r][c], wi.m[r][c], 1e-5f) << r << c;
                ASSERT_NEAR(b.world_inv_inertia.m[r][c], wii.m[r][c], 1e-5f) << r << c;
            }
    }
}

}  // namespace
