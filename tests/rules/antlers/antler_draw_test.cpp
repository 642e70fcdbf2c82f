// Drawing an antler: every part node queues its model once, in list order, at the transform the
// list builds up to it (the anchors carried by the root transform, a tine's abnormal tine by the
// tine's anchor too); the graphics transform is as it was afterwards.
#include "rules/antlers/antler.h"

#include "tests/rules/antlers/antler_fixture.h"
#include "tests/support/null_world.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

// A game world that records the models queued and the translation of the current matrix at each.
class recording_world_t : public null_world_t {
public:
    struct queued_t {
        std::string model;   // the part's model name
        vec3 at;             // translation row of the current matrix
    };
    std::vector<queued_t> queued;

    i32 queue_model_parts(c_item_t* model, const r_shader_inst_t* const* materials) override
    {
        const f32* m = gfx_world_matrix();
        (void)materials;   // the test's materials do not load, so none are given
        const psm_t* info = host->psm_get_info(model);
        queued.push_back({info ? info->model_name : "", vec3(m[12], m[13], m[14])});
        return 1;
    }
};

using antler_draw_test_t = antler_fixture_t;

// The golden antler of seed 7 (see antler_test.cpp), drawn at an attachment point (100, 0, 0)
// with its root scaled by 2: beam_long's anchors pr0 (0,4,0), pr1 (0,8,0), nr0 (0,12,0), beam
// ab0 (2,6,0) for nr0's pass, ab1 (2,16,0) for nr1's, nr2 (0,18,0) and tine_a's ab0 (0,0,-2).
TEST_F(antler_draw_test_t, parts_are_queued_in_list_order_at_their_anchors)
{
    start();
    const antler_t* a = make("stag", 0, 7, 0, 0.5f, 0.35f, vec3(2, 2, 2));
    ASSERT_NE(a, nullptr);
    recording_world_t world;
    mat4 attach = mat4::identity();
    attach.m[3][0] = 100.0f;
    const i32 depth = gfx_matrix_depth();
    ASSERT_TRUE(gfx_push_mult(&attach.m[0][0], nullptr));
    world.queued.reserve(16);
    const i64 allocations = host_memory_allocations();
    server.draw_antler(a, &world);
    EXPECT_EQ(host_memory_allocations(), allocations) << "drawing takes no host memory";
    EXPECT_EQ(gfx_matrix_depth(), depth + 1);
    const f32* m = gfx_world_matrix();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], (&attach.m[0][0])[i]) << "the antler leaves the transform as it found it";
    ASSERT_TRUE(gfx_pop());
    const recording_world_t::queued_t expected[] = {
        {antler_part_path("beam_long"), vec3(100, 0, 0)},
        {antler_part_path("tine_a"), vec3(100, 8, 0)},
        {antler_part_path("tine_a"), vec3(100, 16, 0)},
        {antler_part_path("tine_b"), vec3(100, 24, 0)},
        {antler_part_path("abnormal_a"), vec3(104, 12, 0)},
        {antler_part_path("abnormal_a"), vec3(104, 32, 0)},
        {antler_part_path("tine_a"), vec3(100, 36, 0)},
        {antler_part_path("abnormal_b"), vec3(100, 36, -4)},
    };
    ASSERT_EQ(world.queued.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world.queued[i].model, expected[i].model);
        EXPECT_NEAR(world.queued[i].at.x, expected[i].at.x, 1e-4f);
        EXPECT_NEAR(world.queued[i].at.y, expected[i].at.y, 1e-4f);
        EXPECT_NEAR(world.queued[i].at.z, expected[i].at.z, 1e-4f);
    }
}

}  // namespace
