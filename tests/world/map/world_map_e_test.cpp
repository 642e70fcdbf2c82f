// The map entity over a built folder: init reads the folder (or refuses a missing one), the draw
// picks meshes through the visibility tree once each per frame and falls back to the flagged
// meshes without one, and destroy leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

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
#include "tolv/entity.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_window.h"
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

namespace {

// The triangles below a node of a sector tree: what refitting it costs.
u32 triangles_below(const cd_bvnode_t* n)
{
    return n->is_leaf() ? cd_as_leaf(n)->count : triangles_below(n->left) + triangles_below(n->right);
}

// The two trees hold the same nodes with the same bounds, bit for bit.
bool same_bounds(const cd_bvnode_t* a, const cd_bvnode_t* b)
{
    if (a->is_leaf() != b->is_leaf()) return false;
    if (std::memcmp(a->min, b->min, sizeof a->min) != 0 || std::memcmp(a->max, b->max, sizeof a->max) != 0) return false;
    return a->is_leaf() || (same_bounds(a->left, b->left) && same_bounds(a->right, b->right));
}

// A field of 128 x 128 m in sectors of 16 m whose stored leaf boxes reach 100 m below the ground:
// many sectors for a refit to bring back to their triangles. Empty when the builder refuses it.
std::vector<map_file_t> deep_field()
{
    map_source_t source = map_rolling_source(129, 129, 1.0f);
    source.cell_size = 16;
    source.boxes.push_back({{30, 5, 30}, {34, 9, 36}, 7});
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(source, &files, &why)) return {};
    lower_sector_leaves(&files, 100.0f);
    return files;
}

// The refit after loading, through the map's own frames, on the deep field. Once no chunk has
// loaded for 2 s the handler refits the region a downward trace opened a bounded share at a frame
// (a sector ended past the pass's budget at most), never at once; when it is done every sector's
// bounds and every trace are exactly those of the same map refitted in one pass.
TEST_F(world_map_e_t, the_refit_after_loading_spreads_over_frames_and_ends_as_one_refit_at_once)
{
    const std::vector<map_file_t> files = deep_field();
    ASSERT_FALSE(files.empty());
    for (const map_file_t& f : files) {
        write_file("/maps/spread/" + f.name, f.bytes);
        write_file("/maps/at_once/" + f.name, f.bytes);
    }
    world_map_e spread, at_once;
    for (world_map_e* map : {&spread, &at_once}) {
        ASSERT_TRUE(map->set_value("path", map == &spread ? "/maps/spread" : "/maps/at_once"));
        ASSERT_EQ(map->init(-10), 0);
        map->collision->ageing = 0;   // regions are kept whatever the clock: only the refit is watched
        map->draw_chunks(vec3(64, 20, 64), &everything, nullptr);   // every chunk comes in view
        const vec3 from(40.5f, 50, 40.5f), to(40.5f, -50, 40.5f);
        cd_hit_t hit;
        vec3 point;
        ASSERT_TRUE(geom_collide_segment(map->collision, &from, &to, &hit, &point, nullptr, 0, 0));
        ASSERT_NE(map->collision->regions, nullptr);
    }
    at_once.collision->pass_budget = 0;
    sector_geo_t& geo = *spread.collision;
    const sector_region_t& region = *geo.regions;
    ASSERT_GT(region.count, 4u);
    u32 largest = 0;
    for (u32 i = 0; i < region.count; ++i)
        largest = std::max(largest, triangles_below(static_cast<const cd_bvnode_t*>(geo.sectors[region.sectors[i]].item->data)));
    // The map's frames, 60 a second, from the last chunk load on.
    int frames_refitting = 0, frames_at_once = 0;
    for (int frame = 1; frame <= 600 && !(region.finished && at_once.collision->regions->finished); ++frame) {
        u32 before = 0;
        for (u32 i = 0; i < region.count; ++i)
            if (geo.sectors[region.sectors[i]].refitted)
                before += triangles_below(static_cast<const cd_bvnode_t*>(geo.sectors[region.sectors[i]].item->data));
        for (world_map_e* map : {&spread, &at_once}) {
            map->chunks.now = frame / 60.0f;
            const bool was = map->collision->regions->finished;
            map->handler();
            if (map == &at_once && !was && map->chunks.now > 2.0f) ++frames_at_once;
        }
        u32 after = 0;
        for (u32 i = 0; i < region.count; ++i)
            if (geo.sectors[region.sectors[i]].refitted)
                after += triangles_below(static_cast<const cd_bvnode_t*>(geo.sectors[region.sectors[i]].item->data));
        if (frame <= 120) {   // within 2 s of the chunks' load nothing is refitted
            EXPECT_EQ(after, 0u) << "frame " << frame;
            continue;
        }
        EXPECT_LE(after - before, sector_pass_budget + largest) << "frame " << frame;
        EXPECT_LE(geo.pass_work, sector_pass_budget + largest) << "frame " << frame;
        frames_refitting += after > before;
    }
    ASSERT_TRUE(region.finished);
    ASSERT_TRUE(at_once.collision->regions->finished);
    EXPECT_GT(frames_refitting, 2);
    EXPECT_EQ(frames_at_once, 1);
    // The refit brought the bounds back from 100 m below to the ground (between 1.5 and 8.5 m).
    EXPECT_GT(region.root->min[1], 0.0f);
    // The same bounds, sector by sector and over the region, as the map refitted at once.
    const sector_geo_t& once = *at_once.collision;
    ASSERT_EQ(once.sector_count, geo.sector_count);
    for (u32 s = 0; s < geo.sector_count; ++s) {
        ASSERT_EQ(geo.sectors[s].item != nullptr, once.sectors[s].item != nullptr) << geo.sectors[s].name;
        if (!geo.sectors[s].item) continue;
        EXPECT_TRUE(same_bounds(static_cast<const cd_bvnode_t*>(geo.sectors[s].item->data),
                                static_cast<const cd_bvnode_t*>(once.sectors[s].item->data)))
            << geo.sectors[s].name;
    }
    EXPECT_TRUE(same_bounds(region.root, once.regions->root));
    // And the same answers to traces of every kind across the region.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> any(16.0f, 64.0f), high(-5.0f, 25.0f), unit(-1.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const vec3 from(any(rng), high(rng), any(rng));
        const vec3 to = i % 2 ? vec3(from.x, -20.0f, from.z) : from + vec3(unit(rng), unit(rng), unit(rng)) * 30.0f;
        cd_hit_t a, b;
        vec3 pa, pb;
        const bool got = geom_collide_segment(spread.collision, &from, &to, &a, &pa, nullptr, 0, 0);
        ASSERT_EQ(got, geom_collide_segment(at_once.collision, &from, &to, &b, &pb, nullptr, 0, 0)) << "segment " << i;
        if (!got) continue;
        ++hits;
        EXPECT_EQ(a.feature, b.feature) << "segment " << i;
        EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << "segment " << i;
    }
    EXPECT_GT(hits, 1000);
    spread.destroy(0);
    at_once.destroy(0);
}

// A standing hunter's frames over the deep field, its chunks all in view: once his first
// segment has opened the region, neither the refit nor the flat copies of the region's sectors,
// made over the frames that follow, nor the segments traced in each of them allocate anything (a
// frame's allocation is a stall the player can meet, and the frames of a hunt are checked for
// none).
TEST_F(world_map_e_t, frames_that_refit_copy_and_trace_a_loaded_region_allocate_nothing)
{
    const std::vector<map_file_t> files = deep_field();
    ASSERT_FALSE(files.empty());
    for (const map_file_t& f : files) write_file("/maps/field/" + f.name, f.bytes);
    world_map_e map;
    ASSERT_TRUE(map.set_value("path", "/maps/field"));
    ASSERT_EQ(map.init(-10), 0);
    map.draw_chunks(vec3(64, 20, 64), &everything, nullptr);   // every chunk comes in view
    // Straight down at the hunter's feet and at points around them, within the region the first
    // segment opens.
    const auto ground_below = [&](int frame) {
        const float dx = static_cast<float>(frame % 7) * 0.5f, dz = static_cast<float>(frame % 5) * 0.5f;
        const vec3 from(40.5f + dx, 50, 40.5f + dz), to(40.5f + dx, -50, 40.5f + dz);
        cd_hit_t hit;
        vec3 point;
        return geom_collide_segment(map.collision, &from, &to, &hit, &point, nullptr, 0, 0);
    };
    ASSERT_TRUE(ground_below(0));
    const sector_geo_t& geo = *map.collision;
    ASSERT_NE(geo.regions, nullptr);
    const sector_region_t& region = *geo.regions;
    ASSERT_GT(region.count, 4u);
    const auto copies = [&] {
        u32 n = 0;
        for (u32 i = 0; i < region.count; ++i) n += geo.sectors[region.sectors[i]].walk != nullptr;
        return n;
    };
    const u32 copies_at_first = copies();
    const i64 before = host_memory_allocations();
    int frame = 1;
    for (; frame <= 600 && !(region.finished && copies() == region.count); ++frame) {
        map.chunks.now = static_cast<float>(frame) / 60.0f;
        map.handler();
        ASSERT_TRUE(ground_below(frame)) << "frame " << frame;
    }
    EXPECT_EQ(host_memory_allocations() - before, 0);
    EXPECT_TRUE(region.finished);
    EXPECT_EQ(copies(), region.count);
    EXPECT_LT(copies_at_first, region.count) << "the first segment made every copy at once";
    EXPECT_GT(frame, 122) << "the refit took more than one frame";
    map.destroy(0);
}

// The loading screen's window: a plain entity from a one-line script.
class splash_handler_t : public entity_t {
public:
    const char* get_default_name() const override { return "splash_handler"; }
};
entity_base_t* splash_create(void* place)
{
    void* memory = place ? place : tw_mem_sys_alloc(sizeof(splash_handler_t));
    return memory ? new (memory) splash_handler_t() : nullptr;
}
void splash_destroy(entity_base_t* instance, i32 in_place)
{
    instance->~entity_base_t();
    if (!in_place) tw_mem_sys_free(instance);
}
const entity_reg_t splash_reg = {"ui.handler.map_splash_test", 0, 0, nullptr, nullptr, sizeof(splash_handler_t),
                                 &splash_create, &splash_destroy};

// A level's first queries behind the loading screen: the map's first frame runs under the splash,
// and a downward trace, as the hunter's first shadow, opens a region whose sectors reach into
// chunks not in view. The region is refitted whole in that frame, its chunks loaded then, and its
// sectors' flat copies made; the frames of play that follow load no chunk and refit or copy
// nothing, and the bounds and traces are those of the same map refitted by the periodic passes.
TEST_F(world_map_e_t, a_region_opened_behind_the_loading_screen_is_refitted_and_copied_before_play)
{
    const i32 loader = esc_register_loader();
    ASSERT_NE(loader, 0);
    ASSERT_TRUE(entity_register(&splash_reg));
    write_file("/ui/splash.esc", "entity \"ui.handler.map_splash_test\" {\n name \"splash\"\n}\n");
    const std::vector<map_file_t> files = deep_field();
    ASSERT_FALSE(files.empty());
    for (const map_file_t& f : files) {
        write_file("/maps/loading/" + f.name, f.bytes);
        write_file("/maps/in_play/" + f.name, f.bytes);
    }
    const vec3 from(40.5f, 50, 40.5f), to(40.5f, -50, 40.5f);
    world_map_e loading, in_play;
    for (world_map_e* map : {&loading, &in_play}) {
        ASSERT_TRUE(map->set_value("path", map == &loading ? "/maps/loading" : "/maps/in_play"));
        c_item_t* splash = map == &loading ? ui_winsert("splash", "load", 0, "/ui/splash.esc", true) : nullptr;
        if (map == &loading) {
            ASSERT_NE(splash, nullptr);
            ui_set_splash(splash);
        }
        ASSERT_EQ(map->init(-10), 0);
        map->collision->ageing = 0;   // regions are kept whatever the clock: only the refit is watched
        map->handler();
        map->draw_chunks(vec3(20, 20, 20), &west_only, nullptr);   // part of the field in view
        cd_hit_t hit;
        vec3 point;
        ASSERT_TRUE(geom_collide_segment(map->collision, &from, &to, &hit, &point, nullptr, 0, 0));
        ASSERT_NE(map->collision->regions, nullptr);
        if (splash) { ASSERT_TRUE(ui_wremove(splash)); }
    }
    ASSERT_EQ(ui_get_splash(), nullptr);
    const sector_geo_t& geo = *loading.collision;
    const sector_region_t& region = *geo.regions;
    ASSERT_GT(region.count, 4u);
    EXPECT_TRUE(region.finished);
    for (u32 i = 0; i < region.count; ++i)
        EXPECT_NE(geo.sectors[region.sectors[i]].walk, nullptr) << geo.sectors[region.sectors[i]].name;
    EXPECT_FALSE(in_play.collision->regions->finished) << "the map in play refitted its region at once";
    // The frames of play: the map in play refits and copies over them, loading the chunks it
    // lacks; the map that settled behind the loading screen has nothing left to do.
    const u32 loads_at_play = loading.chunks.loads;
    for (int frame = 1; frame <= 600; ++frame) {
        for (world_map_e* map : {&loading, &in_play}) {
            map->chunks.now = static_cast<float>(frame) / 60.0f;
            map->handler();
        }
        EXPECT_EQ(geo.pass_work, 0u) << "frame " << frame;
        cd_hit_t hit;
        vec3 point;
        (void)geom_collide_segment(in_play.collision, &from, &to, &hit, &point, nullptr, 0, 0);
    }
    EXPECT_EQ(loading.chunks.loads, loads_at_play);
    ASSERT_TRUE(in_play.collision->regions->finished);
    EXPECT_GT(in_play.chunks.loads, 0u);
    const sector_geo_t& other = *in_play.collision;
    for (u32 s = 0; s < geo.sector_count; ++s) {
        ASSERT_EQ(geo.sectors[s].item != nullptr, other.sectors[s].item != nullptr) << geo.sectors[s].name;
        if (!geo.sectors[s].item) continue;
        EXPECT_TRUE(same_bounds(static_cast<const cd_bvnode_t*>(geo.sectors[s].item->data),
                                static_cast<const cd_bvnode_t*>(other.sectors[s].item->data)))
            << geo.sectors[s].name;
    }
    EXPECT_TRUE(same_bounds(region.root, other.regions->root));
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> any(16.0f, 64.0f), high(-5.0f, 25.0f), unit(-1.0f, 1.0f);
    int hits = 0;
    for (int i = 0; i < 1000; ++i) {
        const vec3 a0(any(rng), high(rng), any(rng));
        const vec3 a1 = i % 2 ? vec3(a0.x, -20.0f, a0.z) : a0 + vec3(unit(rng), unit(rng), unit(rng)) * 30.0f;
        cd_hit_t a, b;
        vec3 pa, pb;
        const bool got = geom_collide_segment(loading.collision, &a0, &a1, &a, &pa, nullptr, 0, 0);
        ASSERT_EQ(got, geom_collide_segment(in_play.collision, &a0, &a1, &b, &pb, nullptr, 0, 0)) << "segment " << i;
        if (!got) continue;
        ++hits;
        EXPECT_EQ(a.feature, b.feature) << "segment " << i;
        EXPECT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << "segment " << i;
    }
    EXPECT_GT(hits, 500);
    loading.destroy(0);
    in_play.destroy(0);
    ui_wremove_all();
    esc_unregister_loader(loader);
    entity_unregister(&splash_reg);
}

}  // namespace
