// The static model server's shadows in a running world on the demo map the build ships (the
// front end's former scene, entered by its folder): its lamp posts cast their shadow nodes onto the map and hand them, with the
// set's decal material, to the world's queues; a node the view does not see and every node under
// g_shadows 2 stay out of the queues; and once warm, drawing, queueing and flushing allocate
// nothing, since each node keeps one prototype for the whole level.
#include <string>

#include "environment/environment.h"
#include "environment/scenery/shadow_decal.h"
#include "module/game_bridge.h"
#include "module/module.h"
#include "module/render_queues.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

namespace {

class psm_shadow_queue_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
        ASSERT_NE(running(), nullptr);
        ASSERT_NE(enter_level("map demo"), nullptr);
        c_item_t* item = world()->bridge ? world()->bridge->get(slot_psm_server) : nullptr;
        server = item ? dynamic_cast<psm_server_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        ASSERT_NE(server, nullptr);
        ASSERT_TRUE(server->loaded);
        exec("set g_shadows 1");
        flush_queues();
    }

    // Draws the server once from a camera 600 units above the first lamp post (30, 5, 30),
    // looking straight down (or straight up), under a high sun from +z.
    void draw_over_the_post(bool looking_down = true)
    {
        server->sun = vec3(0.0f, 0.9f, 0.43588989f);
        server->away_from_sun = vec3(0.0f, 0.0f, -1.0f);
        gfx_camera_reset();
        const gfx_view_t view{1.0f, 30000.0f, 90.0f, 0, 0, 800, 600};
        ASSERT_TRUE(gfx_view_push(&view));
        // The camera looks along its -z: down when its z axis points up.
        const f32 z = looking_down ? 1.0f : -1.0f;
        const f32 camera[16] = {1, 0, 0, 0, 0, 0, -z, 0, 0, z, 0, 0, 30, 605, 30, 1};
        gfx_camera_load(camera);
        server->draw();
        (void)gfx_view_pop();
    }

    // Queued prototypes drawn with the material, over every queue.
    static i32 queued_with(const c_item_t* material)
    {
        i32 n = 0;
        for (const char* name : render_queue_names)
            if (const r_queue_t* q = gfx_queue_find(render_queue_table(), name))
                for (const r_proto_t* p = q->head; p; p = p->next) n += p->material == material ? 1 : 0;
        return n;
    }
    // Lets go of what a frame queued, as the world's queue pass does once it has drawn.
    void flush_queues()
    {
        for (const char* name : render_queue_names) gfx_queue_flush(gfx_queue_find(render_queue_table(), name));
        world()->frame_data.free_all();
    }
    // The shadow node of the post under the camera, or null.
    const shadow_decal_t* post_node() const
    {
        for (u32 i = 0; i < server->instance_count; ++i)
            if (server->records[i].index == 0) return server->records[i].decal;
        return nullptr;
    }
    c_item_t* post_material() const
    {
        const psm_model_def_t& d = server->defs[0];
        return d.decal_set >= 0 ? server->defs[d.decal_set].decal_material : nullptr;
    }

    psm_server_t* server = nullptr;
};

TEST_F(psm_shadow_queue_t, the_posts_shadow_is_queued_with_its_decal_material_while_seen)
{
    c_item_t* material = post_material();
    ASSERT_NE(material, nullptr) << "the lamp post's decal material is precached at load";
    draw_over_the_post();
    const shadow_decal_t* node = post_node();
    ASSERT_NE(node, nullptr);
    EXPECT_GE(node->vertex_count, shadow_queue_min_vertices);
    EXPECT_GE(queued_with(material), 1);
    const r_proto_t* proto = node->proto;
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(proto->material, material);
    EXPECT_NE(proto->inst, nullptr);
    flush_queues();

    // Looking up, the node stays built but is not queued.
    draw_over_the_post(false);
    EXPECT_EQ(post_node(), node);
    EXPECT_EQ(queued_with(material), 0);
    flush_queues();

    // g_shadows 2 draws no shadow at all.
    exec("set g_shadows 2");
    draw_over_the_post();
    EXPECT_EQ(queued_with(material), 0);
    flush_queues();
}

TEST_F(psm_shadow_queue_t, drawing_and_queueing_shadows_allocate_nothing_once_warm)
{
    c_item_t* material = post_material();
    ASSERT_NE(material, nullptr);
    i32 queued = 0;
    const auto frame = [&] {
        draw_over_the_post();
        queued = queued_with(material);
        flush_queues();
        // The cells far away release their nodes to the pool; the next frame takes them again.
        for (u32 c = 0; c < server->cell_count; ++c) server->release_shadows(&server->cells[c]);
    };
    for (int i = 0; i < 3; ++i) frame();
    const i64 before = host_memory_allocations();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(host_memory_allocations(), before);
    EXPECT_GE(queued, 1);
}

}  // namespace
