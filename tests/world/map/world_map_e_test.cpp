// The map entity over a built folder: init reads the folder (or refuses a missing one), the draw
// picks meshes through the visibility tree once each per frame and falls back to the flagged
// meshes without one, and destroy leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>

#include "module/base/host_table.h"
#include "module/base/object_e.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tests/world/map/map_folder_test.h"
#include "tolv/entity_proc.h"
#include "world/physics/map_collide.h"
#include "world/map/map_e.h"
#include "world/map/gdt_chunk.h"
#include "world/map/map_items.h"
#include "world/map/map_packets.h"
#include "tolv/render_queue.h"
#include "world/world.h"
#include "world/map/world_map_e.h"

namespace {

bool everything(void*, const vec3&, float, float) { return true; }
// Only what lies west of x = 32 (chunks 0 and 2).
bool west_only(void*, const vec3& centre, float radius, float) { return centre.x - radius < 32.0f && centre.x < 32.0f; }

class world_map_e_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(map_items_register());
        for (const map_file_t& f : small_map()) {
            write_file("/maps/small/" + f.name, f.bytes);
            if (f.name != "vtree.bsp") write_file("/maps/novis/" + f.name, f.bytes);
            if (f.name != "mesh0001.gdt") write_file("/maps/holed/" + f.name, f.bytes);
        }
        live_at_start = host_memory_live_blocks();
    }
    void TearDown() override
    {
        map_items_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    i64 live_at_start = 0;
};

TEST_F(world_map_e_t, draws_each_visible_mesh_once_per_frame_through_the_visibility_tree)
{
    {
        world_map_e map;
        ASSERT_TRUE(map.set_value("path", "/maps/small"));
        ASSERT_EQ(map.init(-10), 0);
        ASSERT_NE(map.vtree, nullptr);
        ASSERT_NE(map.collision, nullptr);
        EXPECT_EQ(map.collision->no_index, 0);
        EXPECT_EQ(map.chunks.loads, 0u);   // nothing loads before it is seen
        map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
        EXPECT_EQ(map.drawn, 6u);           // four tiles, two boxes
        EXPECT_EQ(map.chunks.loads, 4u);
        map.draw_chunks(vec3(50, 20, 10), &everything, nullptr);
        EXPECT_EQ(map.drawn, 6u);
        map.draw_chunks(vec3(10, 20, 10), &west_only, nullptr);
        EXPECT_EQ(map.drawn, 3u);           // the tiles of chunks 0 and 2 and the first box
        map.destroy(0);
        EXPECT_EQ(map.collision, nullptr);
        EXPECT_EQ(map.vtree, nullptr);
    }
    EXPECT_EQ(host_memory_live_blocks(), live_at_start);
}

// In a processor that is no game world the map has no physics to join and no queue to take its
// meshes: it loads, draws nothing, reports the refusal once and leaves nothing behind.
TEST_F(world_map_e_t, in_a_processor_that_is_no_world_it_joins_no_physics_and_queues_nothing)
{
    {
        entity_proc_t plain(0);
        world_map_e map;
        map.proc = &plain;
        ASSERT_TRUE(map.set_value("path", "/maps/small"));
        ASSERT_EQ(map.init(-10), 0);
        ASSERT_NE(map.collision, nullptr);
        EXPECT_EQ(map.phys, nullptr);
        map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
        map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
        EXPECT_EQ(map.drawn, 0u);
        EXPECT_EQ(map.unqueued, 12u);   // six meshes in each of two frames
        EXPECT_EQ(log_count_containing(msg_error, "not queued"), 1);
        map.destroy(0);
        map.proc = nullptr;
    }
    EXPECT_EQ(host_memory_live_blocks(), live_at_start);
}

TEST_F(world_map_e_t, a_chunk_that_does_not_load_is_skipped_and_reported_once)
{
    world_map_e map;
    ASSERT_TRUE(map.set_value("path", "/maps/holed"));
    ASSERT_EQ(map.init(-10), 0);
    map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
    EXPECT_EQ(map.drawn, 5u);   // chunk 1's tile is missing
    map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
    EXPECT_EQ(map.drawn, 5u);
    EXPECT_EQ(log_count_containing(msg_error, "[map_chunks_t] chunk 1 does not load"), 1);
    map.destroy(0);
}

// The whole folder read (index, collision index, visibility tree, material list, every chunk's
// geometry and light map as the draw sees it, then the sector trees the collision pages in) with the n-th host allocation failing,
// for every n: each run ends with a message, and destroy gives back every block.
TEST_F(world_map_e_t, every_failed_allocation_of_a_map_ends_with_a_message_and_leaks_nothing)
{
    const i64 count = fail_each_allocation({}, [] {
        world_map_e map;
        bool ok = map.set_value("path", "/maps/small") && map.init(-10) == 0;
        if (ok) {
            map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
            ok = map.drawn == 6u;
        }
        // Downward traces over every chunk page in the collision's sector trees.
        for (const float x : {5.25f, 40.25f}) {
            for (const float z : {5.25f, 40.25f}) {
                const vec3 from(x, 50, z), to(x, -50, z);
                cd_hit_t hit;
                vec3 point;
                ok = ok && geom_collide_segment(map.collision, &from, &to, &hit, &point, nullptr, 0, 0);
            }
        }
        map.destroy(0);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0);
        return ok;
    });
    std::printf("map folder: %lld host allocations, each failed once\n", static_cast<long long>(count));
}

// Every mesh of a loaded chunk has a vertex packet of its kind and an index packet that read its
// streams out of the chunk's item; the unload gives them back, and a prototype that still holds
// one keeps it detached, reading nothing.
TEST_F(world_map_e_t, each_loaded_mesh_has_packets_reading_its_streams_until_its_chunk_unloads)
{
    {
        world_map_e map;
        ASSERT_TRUE(map.set_value("path", "/maps/small"));
        ASSERT_EQ(map.init(-10), 0);
        map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
        u32 lit = 0, plain = 0;
        for (u32 c = 0; c < map.chunks.index.chunk_count; ++c) {
            SCOPED_TRACE(c);
            const map_chunk_t& chunk = map.chunks.chunks[c];
            ASSERT_TRUE(chunk.loaded);
            const auto* data = static_cast<const gdt_chunk_t*>(chunk.geometry->data);
            ASSERT_EQ(chunk.packets.count, data->count);
            for (u32 m = 0; m < data->count; ++m) {
                SCOPED_TRACE(m);
                const gdt_mesh_t* mesh = data->meshes[m];
                const r_packet_t* vp = chunk.packets.vertex[m];
                const r_packet_t* ip = chunk.packets.index[m];
                ASSERT_NE(vp, nullptr);
                ASSERT_NE(ip, nullptr);
                const bool lmap = mesh->flags & gdt_mesh_lightmapped;
                (lmap ? lit : plain) += 1;
                EXPECT_EQ(vp->desc, lmap ? &map_vpd_lmap : &map_vpd_vertex);
                EXPECT_EQ(ip->desc, &map_ipd);
                for (const r_packet_t* p : {vp, ip}) {
                    EXPECT_EQ(p->item, chunk.geometry);
                    EXPECT_EQ(p->index, m);
                    EXPECT_EQ(p->refs, 1);   // the chunk's own count
                }
                EXPECT_EQ(vp->count(), mesh->vertex_count);
                EXPECT_EQ(ip->count(), mesh->index_count);
                const gfx_packet_slot_t* s = vp->desc->slots;
                EXPECT_EQ(s[0].data(vp), mesh->positions);
                EXPECT_EQ(s[2].data(vp), mesh->normals);
                EXPECT_EQ(s[8].data(vp), mesh->uv0);
                EXPECT_EQ(s[11].data(vp), mesh->attr);
                EXPECT_EQ(lmap ? s[9].data(vp) : s[3].data(vp), lmap ? static_cast<const void*>(mesh->uv1)
                                                                     : static_cast<const void*>(mesh->colours));
                EXPECT_EQ(lmap ? s[3].code : s[9].code, 0u);   // colours or second coordinates, never both
                EXPECT_EQ(ip->desc->slots[0].data(ip), mesh->indices);
                vec3 centre;
                f32 radius = 0;
                vp->desc->bounds(vp, &centre, &radius);
                EXPECT_EQ(centre, mesh->centre);
                EXPECT_EQ(radius, mesh->radius);
            }
        }
        EXPECT_EQ(lit, 4u);     // the tiles
        EXPECT_EQ(plain, 2u);   // the boxes

        const i64 before_unload = host_memory_live_blocks();
        r_proto_t* proto = gfx_proto_alloc(nullptr, 0, 0);
        ASSERT_NE(proto, nullptr);
        r_packet_t* held = map.chunks.chunks[0].packets.vertex[0];
        ASSERT_TRUE(proto->set_vpacket(0, held));
        map.chunks.unload(0);
        EXPECT_EQ(map.chunks.chunks[0].packets.count, 0u);
        EXPECT_EQ(map.chunks.chunks[0].packets.vertex, nullptr);
        EXPECT_EQ(held->item, nullptr);
        EXPECT_EQ(held->count(), 0u);
        EXPECT_EQ(held->desc->slots[0].data(held), nullptr);
        (void)gfx_proto_release(proto);
        EXPECT_LT(host_memory_live_blocks(), before_unload);
        map.destroy(0);
    }
    EXPECT_EQ(host_memory_live_blocks(), live_at_start);
}

// Each allocation of a chunk's load failing in turn: a refused packet array or packet refuses
// the chunk with a message naming it, a light-map file without a block says so, the chunk stays
// unloaded, and nothing leaks.
TEST_F(world_map_e_t, a_chunk_whose_render_packets_are_refused_is_reported_and_not_loaded)
{
    u32 meshes = 0;
    int refused = 0, lmap_source_refused = 0;
    const i64 count = fail_each_allocation({}, [&] {
        world_map_e map;
        bool ok = map.set_value("path", "/maps/small") && map.init(-10) == 0;
        const gdt_chunk_t* data = ok ? map.chunks.acquire(0) : nullptr;
        if (data) {
            meshes = data->count;
            EXPECT_EQ(map.chunks.chunks[0].packets.count, data->count);
            map.chunks.release(0);
        }
        if (log_count(msg_error, "[map_chunks_t] cannot allocate the render packets of chunk 0") == 1) {
            ++refused;
            EXPECT_FALSE(map.chunks.is_loaded(0));
            EXPECT_EQ(map.chunks.chunks[0].packets.vertex, nullptr);
            EXPECT_EQ(map.chunks.acquire(0), nullptr);   // refused for good
        }
        if (log_count(msg_error, "unable to allocate lmap source block") == 1) {
            ++lmap_source_refused;
            EXPECT_FALSE(map.chunks.is_loaded(0));
            EXPECT_EQ(log_count_containing(msg_error, "[map] cannot read"), 0);
        }
        map.destroy(0);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0);
        return ok && data;
    });
    EXPECT_GT(count, 0);
    ASSERT_GT(meshes, 0u);
    EXPECT_EQ(refused, static_cast<int>(2 + 2 * meshes));   // two arrays, two packets a mesh
    EXPECT_EQ(lmap_source_refused, 1);
}

TEST_F(world_map_e_t, without_a_visibility_tree_the_flagged_meshes_are_drawn)
{
    world_map_e map;
    ASSERT_TRUE(map.set_value("path", "/maps/novis"));
    ASSERT_EQ(map.init(-10), 0);
    EXPECT_EQ(map.vtree, nullptr);
    map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
    EXPECT_EQ(map.drawn, 6u);   // the builder flags every mesh for the fallback draw
    map.destroy(0);
}

TEST_F(world_map_e_t, handler_purges_idle_chunks_and_a_missing_folder_is_refused)
{
    world_map_e map;
    ASSERT_TRUE(map.set_value("path", "/maps/small"));
    ASSERT_EQ(map.init(-10), 0);
    map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);
    EXPECT_TRUE(map.chunks.is_loaded(0));
    // No processor: the handler's clock stands still, so age the chunks by hand.
    map.chunks.now = 30.0f;
    map.chunks.purge_countdown = -1.0f;
    map.handler();
    EXPECT_FALSE(map.chunks.is_loaded(0));
    map.destroy(0);

    world_map_e missing;
    ASSERT_TRUE(missing.set_value("path", "/maps/none"));
    EXPECT_EQ(missing.init(-10), -1);
    EXPECT_GE(log_count_containing(msg_error, "cannot open the map folder \"/maps/none\""), 1);
}

// A level sets its own purge period: idle chunks then stay that long, and a period that is not
// positive, or an entity that is no map, is refused.
TEST_F(world_map_e_t, a_purge_period_set_by_the_level_keeps_idle_chunks_that_long)
{
    world_map_e map;
    ASSERT_TRUE(map.set_value("path", "/maps/small"));
    ASSERT_EQ(map.init(-10), 0);
    ASSERT_TRUE(world_map_set_purge_period(&map, 60.0f));
    EXPECT_EQ(map.chunks.purge_countdown, 60.0f);
    for (float period : {0.0f, -5.0f}) EXPECT_FALSE(world_map_set_purge_period(&map, period)) << period;
    EXPECT_EQ(map.chunks.purge_period, 60.0f);
    object_e plain;
    EXPECT_FALSE(world_map_set_purge_period(&plain, 60.0f));
    EXPECT_FALSE(world_map_set_purge_period(nullptr, 60.0f));

    map.draw_chunks(vec3(10, 20, 10), &everything, nullptr);   // loaded at time 0
    ASSERT_TRUE(map.chunks.is_loaded(0));
    map.chunks.now = 30.0f;   // idle for 30 s: kept by a pass
    map.chunks.purge_countdown = -1.0f;
    map.handler();
    EXPECT_TRUE(map.chunks.is_loaded(0));
    EXPECT_EQ(map.chunks.purge_countdown, 60.0f);
    map.chunks.now = 61.0f;   // idle for 61 s: unloaded by the next
    map.chunks.purge_countdown = -1.0f;
    map.handler();
    EXPECT_FALSE(map.chunks.is_loaded(0));
    map.destroy(0);
}

}  // namespace

namespace {

// The level's bounds are the box of the map's collision: x and z over the 64 x 64 m ground, y
// from the lowest ground (the rolling height stays above 1.5) to the top of the taller box (9).
// No bounds before init, without a collision index, or for an entity that is no map.
TEST_F(world_map_e_t, bounds_are_the_box_of_the_maps_collision)
{
    world_map_e map;
    ASSERT_TRUE(map.set_value("path", "/maps/small"));
    vec3 lo(7, 7, 7), hi(7, 7, 7);
    EXPECT_FALSE(world_map_get_bounds(&map, &lo, &hi));
    ASSERT_EQ(map.init(-10), 0);
    ASSERT_TRUE(world_map_get_bounds(&map, &lo, &hi));
    EXPECT_FLOAT_EQ(lo.x, 0.0f);
    EXPECT_FLOAT_EQ(lo.z, 0.0f);
    EXPECT_FLOAT_EQ(hi.x, 64.0f);
    EXPECT_FLOAT_EQ(hi.z, 64.0f);
    EXPECT_FLOAT_EQ(hi.y, 9.0f);
    EXPECT_GE(lo.y, 1.5f);
    EXPECT_LT(lo.y, 5.0f);
    map.destroy(0);

    for (const map_file_t& f : small_map())
        if (f.name != "aabb.dat") write_file("/maps/unbounded/" + f.name, f.bytes);
    world_map_e open;
    ASSERT_TRUE(open.set_value("path", "/maps/unbounded"));
    ASSERT_EQ(open.init(-10), 0);
    lo = hi = vec3(7, 7, 7);
    EXPECT_FALSE(world_map_get_bounds(&open, &lo, &hi));
    open.destroy(0);
    object_e plain;
    EXPECT_FALSE(world_map_get_bounds(&plain, &lo, &hi));
    EXPECT_FALSE(world_map_get_bounds(nullptr, &lo, &hi));
    EXPECT_EQ(lo, vec3(7, 7, 7));
    EXPECT_EQ(hi, vec3(7, 7, 7));
}

}  // namespace
