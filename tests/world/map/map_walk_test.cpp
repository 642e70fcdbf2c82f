// A character walks across a built map inside the physics processor: the map's collision is
// one geom of the processor, and a walker under gravity follows the rolling ground over chunk
// and sector borders.
#include <cmath>

#include "tests/world/physics/phys_test_scene.h"
#include "tests/world/map/map_folder_test.h"
#include "tests/world/physics/walker.h"
#include "world/collision/geom_owner.h"
#include "world/map/map_chunks.h"
#include "world/map/map_e.h"
#include "world/map/map_items.h"

namespace {

float sample(float x, float z) { return map_rolling_height(x, z); }

TEST_F(phys_scene_t, a_walker_crosses_a_built_map_following_its_ground)
{
    ASSERT_TRUE(map_items_register());
    for (const map_file_t& f : small_map(16)) write_file("/maps/walk/" + f.name, f.bytes);
    map_chunks_t chunks;
    ASSERT_TRUE(chunks.open("/maps/walk"));
    map_e* ground = new map_e(&chunks, "/maps/walk");
    ASSERT_TRUE(proc->insert_geom(ground));

    walker_t walker;
    walker.gravity = 50.0f;
    const float z = 30.0f;
    cd_geo_box_t* g = make_box({2.0f, sample(2.0f, z) + 1.5f, z}, {1, 2, 1});
    walker.own(g);
    phys_body_t body;
    walker.drive(&body, {1, 2, 1}, 80.0f, {0.5f, 0, 0});
    body.step_height = 1;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));

    // The walker's feet against the ground under them: never below it (the map holds it up
    // across every border), never higher than a step lifts it before gravity brings it down.
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 110; ++i) {
        proc->step(phys_step_time);
        const vec3 p = g->xf.position;
        const float clearance = p.y - 1.0f - sample(p.x, p.z);
        lowest = std::fmin(lowest, clearance);
        highest = std::fmax(highest, clearance);
    }
    const vec3 p = g->xf.position;
    EXPECT_GT(p.x, 50.0f);          // across chunks 0 and 1 and four sector columns
    EXPECT_NEAR(p.z, z, 0.05f);
    EXPECT_GT(lowest, -0.1f);
    EXPECT_LT(highest, body.step_height + 0.3f);
    EXPECT_GT(walker.contacts, 0);
    EXPECT_TRUE(chunks.is_loaded(1));
    (void)proc->remove_geom(g);
    (void)proc->remove_geom(ground);
    ground->release(1);
    chunks.close();
    map_items_unregister();
}

}  // namespace
