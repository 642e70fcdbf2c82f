// The map's collision over a folder the builder wrote: downward traces answer the height field
// and the boxes with the right feature ids, sectors page in by region and age out, chunks load on
// first use and unload when idle, box queries hand out the triangles whose bounds meet the box,
// damaged chunks are skipped and reported once, and a region asked for more sectors than it
// holds stops at its limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tests/world/map/map_folder_test.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_prim_cursor.h"
#include "world/map/gdt_chunk.h"
#include "world/map/lmap_block.h"
#include "world/map/map_chunks.h"
#include "world/physics/map_collide.h"
#include "world/map/map_e.h"
#include "world/map/map_items.h"

namespace {

double fake_now = 0.0;
double fake_tmr_read() { return fake_now; }


class map_e_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table).tmr_read = &fake_tmr_read;
        fake_now = 0.0;
        ASSERT_TRUE(map_items_register());
        live_at_start = host_memory_live_blocks();
    }
    void TearDown() override
    {
        delete_map();
        map_items_unregister();
        EXPECT_EQ(host_memory_live_blocks(), live_at_start) << "blocks left behind";
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    // Writes the builder's folder (less the file named skip) and opens it.
    void open_map(const std::vector<map_file_t>& files, const std::string& skip = "",
                  const std::string& folder = "/maps/small")
    {
        for (const map_file_t& f : files)
            if (f.name != skip) write_file(folder + "/" + f.name, f.bytes);
        ASSERT_TRUE(chunks.open(folder.c_str()));
        geo = new map_e(&chunks, folder.c_str());
        ASSERT_NE(geo, nullptr);
        if (skip != "aabb.dat") { ASSERT_EQ(geo->no_index, 0); }
    }
    void delete_map()
    {
        if (geo) geo->release(1);
        geo = nullptr;
        chunks.close();
    }
    // Downward trace from y 50 to y -50 at (x, z): hit point and feature.
    bool down(float x, float z, vec3* point, u32* feature)
    {
        const vec3 from(x, 50, z), to(x, -50, z);
        cd_hit_t hit;
        const bool got = geom_collide_segment(geo, &from, &to, &hit, point, nullptr, 0, 0);
        *feature = hit.feature;
        return got;
    }

    host_api_t table{};
    i64 live_at_start = 0;
    map_chunks_t chunks;
    map_e* geo = nullptr;
};

struct down_case_t {
    const char* name;
    float x, z;       // a quarter into quad (i, j): the quad's first triangle (v00, v10, v01)
    u32 ref;          // the terrain mesh of the chunk
    u32 position;     // index position of the triangle in the tile
};

TEST_F(map_e_t, downward_traces_answer_the_height_field_with_feature_ids)
{
    open_map(small_map());
    // Chunks of 32 x 32 quads: chunk 0 (refs 0 tile, 1 box), 1 (ref 2), 2 (ref 3), 3 (refs 4, 5).
    const down_case_t cases[] = {
        {"chunk_0_corner_quad", 0.25f, 0.25f, 0, 0},
        {"chunk_0_inner_quad", 20.25f, 3.25f, 0, (3 * 32 + 20) * 6},
        {"chunk_1", 40.25f, 5.25f, 2, (5 * 32 + 8) * 6},
        {"chunk_2", 7.25f, 33.25f, 3, (1 * 32 + 7) * 6},
        {"chunk_3_last_quad", 63.25f, 63.25f, 4, (31 * 32 + 31) * 6},
    };
    for (const down_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        vec3 p;
        u32 feature = 0;
        ASSERT_TRUE(down(c.x, c.z, &p, &feature));
        const int i = static_cast<int>(c.x), j = static_cast<int>(c.z);
        const float h00 = map_rolling_height(i, j), h10 = map_rolling_height(i + 1, j), h01 = map_rolling_height(i, j + 1);
        EXPECT_NEAR(p.y, h00 + (h10 - h00) * 0.25f + (h01 - h00) * 0.25f, 1e-3f);
        EXPECT_EQ(feature, (c.ref << 16) | c.position);
    }
}

TEST_F(map_e_t, boxes_are_struck_on_their_top_face)
{
    open_map(small_map());
    vec3 p;
    u32 feature = 0;
    ASSERT_TRUE(down(10.5f, 10.5f, &p, &feature));   // the 4 x 3 x 4 box from y 5 to 8
    EXPECT_NEAR(p.y, 8.0f, 1e-4f);
    EXPECT_EQ(feature >> 16, 1u);
    // Faces are written +x, -x, +y, ...: the top face's two triangles start at 12 and 15.
    EXPECT_TRUE((feature & 0xFFFF) == 12 || (feature & 0xFFFF) == 15) << (feature & 0xFFFF);
    ASSERT_TRUE(down(51.0f, 51.0f, &p, &feature));
    EXPECT_NEAR(p.y, 9.0f, 1e-4f);
    EXPECT_EQ(feature >> 16, 5u);
}

TEST_F(map_e_t, regions_are_reused_then_aged_out_with_their_sectors)
{
    open_map(small_map(16));   // sectors of 16 m: 4 x 4 columns
    vec3 p;
    u32 feature = 0;
    ASSERT_TRUE(down(5.25f, 5.25f, &p, &feature));
    ASSERT_NE(geo->regions, nullptr);
    EXPECT_EQ(geo->regions->next, nullptr);
    const u32 loaded = geo->loaded_count;
    EXPECT_GT(loaded, 0u);
    EXPECT_LT(loaded, geo->sector_count);   // only the cell and its neighbours
    // A second query inside the same cells reuses the region and loads nothing.
    ASSERT_TRUE(down(6.25f, 6.25f, &p, &feature));
    EXPECT_EQ(geo->regions->next, nullptr);
    EXPECT_EQ(geo->loaded_count, loaded);
    // A query at the far corner builds a second region.
    ASSERT_TRUE(down(60.25f, 60.25f, &p, &feature));
    ASSERT_NE(geo->regions->next, nullptr);
    // Before the maximum age nothing goes; after it both regions and all their sectors go.
    fake_now = sector_max_age;
    geo->age_sectors();
    EXPECT_NE(geo->regions, nullptr);
    fake_now = sector_max_age + 1.5;
    geo->age_sectors();
    EXPECT_EQ(geo->regions, nullptr);
    EXPECT_EQ(geo->loaded_count, 0u);
    EXPECT_EQ(geo->bytes_in_use, 0u);
    // And the map still answers.
    ASSERT_TRUE(down(5.25f, 5.25f, &p, &feature));
}

TEST_F(map_e_t, ageing_refits_sector_bounds_to_the_triangles)
{
    map_source_t s = map_rolling_source(65, 65, 1.0f);
    std::vector<map_file_t> files;
    std::string why;
    ASSERT_TRUE(map_build(s, &files, &why));
    // Widen every stored leaf box: the refit must bring the bounds back to the triangles.
    lower_sector_leaves(&files, 100.0f);
    open_map(files);
    vec3 p;
    u32 feature = 0;
    ASSERT_TRUE(down(5.25f, 5.25f, &p, &feature));
    const float before = geo->regions->root->min[1];
    EXPECT_LT(before, -90.0f);
    for (int pass = 0; pass < 8 && !geo->regions->finished; ++pass) geo->age_sectors();
    EXPECT_TRUE(geo->regions->finished);
    EXPECT_GT(geo->regions->root->min[1], 0.0f);   // the field lies between 1.5 and 8.5
}

TEST_F(map_e_t, chunks_load_on_first_use_and_unload_when_idle)
{
    open_map(small_map());
    vec3 p;
    u32 feature = 0;
    EXPECT_EQ(chunks.loads, 0u);
    chunks.now = 1.0f;
    ASSERT_TRUE(down(5.25f, 5.25f, &p, &feature));
    EXPECT_TRUE(chunks.is_loaded(0));
    EXPECT_FALSE(chunks.is_loaded(3));
    EXPECT_EQ(chunks.chunks[0].lmap_uses, 1u);
    // An acquisition in use survives every purge.
    chunks.now = 100.0f;
    ASSERT_NE(chunks.acquire(0), nullptr);
    chunks.frame(11.0f);
    EXPECT_TRUE(chunks.is_loaded(0));
    chunks.release(0);
    // Idle for 10 s or less: kept; more: unloaded on the next purge pass.
    chunks.now = 108.0f;
    chunks.frame(11.0f);
    EXPECT_TRUE(chunks.is_loaded(0));
    chunks.now = 120.0f;
    chunks.frame(5.0f);   // the countdown has not run out
    EXPECT_TRUE(chunks.is_loaded(0));
    chunks.frame(6.0f);
    EXPECT_FALSE(chunks.is_loaded(0));
    EXPECT_EQ(chunks.unloads, 1u);
    EXPECT_EQ(chunks.chunks[0].lmap_uses, 0u);   // the light map's use is taken back
    // Loading again after the unload works and counts.
    ASSERT_TRUE(down(5.25f, 5.25f, &p, &feature));
    EXPECT_EQ(chunks.loads, 2u);
}

TEST_F(map_e_t, light_maps_reach_their_meshes_through_child_items)
{
    open_map(small_map());
    const gdt_chunk_t* data = chunks.acquire(0);
    ASSERT_NE(data, nullptr);
    const gdt_mesh_t* tile = data->meshes[0];
    ASSERT_NE(tile->lmap, nullptr);
    const auto* rec = static_cast<const lmap_rec_t*>(tile->lmap->data);
    EXPECT_EQ(rec->width, 8u);
    EXPECT_EQ(rec->mesh_ref, 0u);
    EXPECT_EQ(data->meshes[1]->lmap, nullptr);   // the box has none
    // Shading leaves every colour opaque.
    for (u32 v = 0; v < tile->vertex_count; ++v) ASSERT_EQ(tile->colours[4 * v + 3], 0xFF);
    chunks.release(0);
}

TEST_F(map_e_t, missing_or_damaged_chunks_are_skipped_and_reported_once)
{
    std::vector<map_file_t> files = small_map();
    for (map_file_t& f : files)
        if (f.name == "lmap0003") f.bytes.resize(f.bytes.size() / 2);
    open_map(files, "mesh0001.gdt");
    vec3 p;
    u32 feature = 0;
    EXPECT_FALSE(down(40.25f, 5.25f, &p, &feature));   // chunk 1 has no geometry file
    EXPECT_FALSE(down(40.25f, 6.25f, &p, &feature));
    EXPECT_FALSE(down(60.25f, 60.25f, &p, &feature));  // chunk 3's light map is damaged
    EXPECT_TRUE(down(5.25f, 5.25f, &p, &feature));     // chunk 0 is whole
    EXPECT_EQ(log_count_containing(msg_error, "[map_chunks_t] chunk 1 does not load"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "[map_chunks_t] light map of chunk 3 does not load"), 1);
    for (int i = 0; i < 20; ++i) (void)down(40.25f + 0.1f * static_cast<float>(i), 6.75f, &p, &feature);
    EXPECT_EQ(log_count_containing(msg_error, "unable to get data for chunk 1"), 1);   // once, whatever the traces
    EXPECT_EQ(log_count_containing(msg_error, "unable to get data for chunk 3"), 1);
    EXPECT_FALSE(chunks.is_loaded(1));
}

struct box_query_row_t {
    const char* name;
    vec3 lo, hi;
};

// Every triangle of the map whose bounds meet the box, found by the tree and the leaves' tests,
// as a look at each triangle of every mesh finds them (the sectors on both sides of its edge may
// each hand it out); each with the parts a decal asks for, and
// every chunk given back.
TEST_F(map_e_t, box_queries_hand_out_every_triangle_whose_bounds_meet_the_box)
{
    open_map(small_map());
    const box_query_row_t rows[] = {
        {"inside_one_chunk", {19.6f, -20, 2.6f}, {21.4f, 20, 4.4f}},
        {"where_four_chunks_meet", {30.7f, -20, 30.6f}, {33.3f, 20, 33.2f}},
        {"over_a_box_and_the_ground_around_it", {7.5f, 4, 7.2f}, {12.6f, 9, 12.5f}},
        {"beside_the_box_in_the_last_chunk", {49.4f, 0, 48.8f}, {53.7f, 10, 52.1f}},
    };
    for (const box_query_row_t& row : rows) {
        SCOPED_TRACE(row.name);
        cd_bvnode_t query;
        query.set_empty();
        query.extend_box(row.lo, row.hi);
        std::vector<u32> expected;
        for (u32 ref = 0; ref < chunks.index.ref_count; ++ref) {
            const u32 chunk = chunks.index.refs[ref].chunk;
            ASSERT_NE(chunks.acquire(chunk), nullptr);
            const gdt_mesh_t* mesh = chunks.loaded_mesh(ref);
            ASSERT_NE(mesh, nullptr);
            for (u32 t = 0; t + 2 < mesh->index_count; t += 3) {
                cd_bvnode_t bounds;
                bounds.set_empty();
                for (u32 k = 0; k < 3; ++k) bounds.extend(mesh->positions[mesh->indices[t + k]]);
                if (bounds.overlaps(query)) expected.push_back(ref << 16 | t);
            }
            chunks.release(chunk);
        }
        ASSERT_FALSE(expected.empty());
        std::vector<u32> found;
        cd_prim_cursor_t cursor;
        cursor.init();
        ASSERT_TRUE(cursor.begin_box(geo, &row.lo, &row.hi, nullptr));
        cd_prim_t prim;
        prim.parts = cd_part_corners | cd_part_plane | cd_part_matter;
        while (cursor.next(&prim, nullptr)) {
            found.push_back(prim.feature);
            cd_prim_t alone;
            alone.feature = prim.feature;
            alone.parts = cd_part_corners | cd_part_plane | cd_part_matter;
            ASSERT_NE(geo->get_primitive(&alone, true), nullptr);
            EXPECT_EQ(prim.parts & (cd_part_corners | cd_part_plane | cd_part_matter),
                      cd_part_corners | cd_part_plane | cd_part_matter);
            for (int k = 0; k < 3; ++k) EXPECT_EQ(prim.corners[k], alone.corners[k]) << prim.feature;
            EXPECT_EQ(std::memcmp(&prim.plane, &alone.plane, sizeof prim.plane), 0) << prim.feature;
            EXPECT_EQ(prim.matter, alone.matter) << prim.feature;
            prim = cd_prim_t{};
            prim.parts = cd_part_corners | cd_part_plane | cd_part_matter;
        }
        cursor.end();
        std::sort(expected.begin(), expected.end());
        // A triangle across a sector's edge lies in the leaves of both sectors: once is enough.
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        EXPECT_EQ(found, expected);
        for (u32 c = 0; c < chunks.index.chunk_count; ++c) EXPECT_EQ(chunks.chunks[c].users, 0u) << "chunk " << c;
    }
}

TEST_F(map_e_t, a_region_stops_at_its_sector_limit)
{
    open_map(small_map(2));   // sectors of 2 m: far more than a region holds
    ASSERT_GT(geo->sector_count, sector_region_limit);
    const vec3 lo(-10, -100, -10), hi(74, 100, 74);   // the whole map and more
    void* ctx = nullptr;
    EXPECT_NE(geo->get_tree_in_box(&ctx, &lo, &hi), nullptr);
    geo->release_tree(&ctx);
    EXPECT_EQ(geo->loaded_count, sector_region_limit);
    EXPECT_EQ(log_count_containing(msg_error, "building whole tree & maximum number[256] of sectors reached"), 1);
}

// A part of the map that still names more sectors than a region holds says so as a region.
TEST_F(map_e_t, a_part_of_the_map_stops_at_the_limit_as_a_region)
{
    open_map(small_map(2));
    const vec3 lo(0, 0, 0), hi(64, 10, 40);
    void* ctx = nullptr;
    EXPECT_NE(geo->get_tree_in_box(&ctx, &lo, &hi), nullptr);
    geo->release_tree(&ctx);
    EXPECT_EQ(geo->loaded_count, sector_region_limit);
    EXPECT_EQ(log_count_containing(msg_error, "building region & maximum number[256] of sectors reached"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "building whole tree"), 0);
}

TEST_F(map_e_t, outside_the_map_and_without_an_index_there_is_nothing)
{
    open_map(small_map());
    vec3 p;
    u32 feature = 0;
    const vec3 from(-20, 50, 5), to(-20, -50, 5);   // beside the map
    cd_hit_t hit;
    EXPECT_FALSE(geom_collide_segment(geo, &from, &to, &hit, &p, nullptr, 0, 0));
    EXPECT_EQ(geo->regions, nullptr);
    delete_map();
    open_map(small_map(), "aabb.dat", "/maps/bare");
    EXPECT_EQ(geo->no_index, 1);
    EXPECT_FALSE(down(5.25f, 5.25f, &p, &feature));
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

// Segments of every kind (down, oblique, level, short, anywhere) over a rough field with boxes,
// in sectors of 16 m: once every chunk is loaded each sector walks its flat copy, and the
// answers are those of the trees' own walk over the same region.
TEST_F(map_e_t, segments_through_the_sector_copies_answer_as_the_trees)
{
    map_source_t s = map_rolling_source(65, 65, 1.0f);
    s.cell_size = 16;
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> jitter(-6.0f, 6.0f), pos(2.0f, 62.0f), side(0.5f, 5.0f);
    for (float& h : s.heights) h += jitter(rng);
    for (int i = 0; i < 40; ++i) {
        const float x = pos(rng), z = pos(rng), hx = side(rng), hz = side(rng);
        s.boxes.push_back({{x - hx, 0, z - hz}, {x + hx, 4 + side(rng) * 3, z + hz}, 7});
    }
    std::vector<map_file_t> files;
    std::string why;
    ASSERT_TRUE(map_build(s, &files, &why)) << why;
    open_map(files);
    for (u32 c = 0; c < chunks.index.chunk_count; ++c) {
        ASSERT_NE(chunks.acquire(c), nullptr);
        chunks.release(c);
    }
    std::uniform_real_distribution<float> any(-4.0f, 68.0f), high(-12.0f, 30.0f), unit(-1.0f, 1.0f), len(0.5f, 90.0f);
    int hits = 0, compared = 0;
    for (int i = 0; i < 3000; ++i) {
        vec3 from(any(rng), high(rng), any(rng)), to;
        switch (i % 4) {
        case 0: to = vec3(from.x, -40.0f, from.z); break;                                   // down
        case 1: to = vec3(any(rng), high(rng), any(rng)); break;                            // anywhere
        case 2: {   // near level
            const float yaw = unit(rng) * 3.1415927f, run = len(rng);
            to = from + vec3(std::cos(yaw), unit(rng) * 0.05f, std::sin(yaw)) * run;
            break;
        }
        default: to = from + vec3(unit(rng), unit(rng), unit(rng)) * 2.0f; break;          // short
        }
        cd_hit_t hit;
        vec3 point;
        const bool got = geom_collide_segment(geo, &from, &to, &hit, &point, nullptr, 0, 0);
        // The reference: the trees' own walk below the region the same segment opens.
        const vec3 lo = vec3::min(from, to), hi = vec3::max(from, to), delta = to - from;
        void* ctx = nullptr;
        const cd_bvnode_t* root = geo->get_tree_in_box(&ctx, &lo, &hi);
        float t = 2.0f;
        u32 feature = cd_no_feature;
        const bool want = root && geo->cd_geo_t::trace_nearest_below(root, &from, &delta, 0, &t, &feature);
        geo->release_tree(&ctx);
        ASSERT_EQ(got, want) << "segment " << i;
        ++compared;
        if (!got) continue;
        ++hits;
        const vec3 expected = from + delta * t;
        ASSERT_NEAR(point.x, expected.x, 1e-4f) << "segment " << i;
        ASSERT_NEAR(point.y, expected.y, 1e-4f) << "segment " << i;
        ASSERT_NEAR(point.z, expected.z, 1e-4f) << "segment " << i;
    }
    EXPECT_GT(hits, 1000);
    EXPECT_EQ(compared, 3000);
    u32 copies = 0;
    for (u32 i = 0; i < geo->sector_count; ++i) copies += geo->sectors[i].walk != nullptr;
    EXPECT_GT(copies, 0u);
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

// Walls far longer than a sector, on sectors of 8 m: level traces into them and downward ones
// onto their tops strike them all along, at their ends as in their middles. Seen from above:
//   z 30..31  x-wall from x 2 to 62, 12 high      z 2..25  z-wall at x 50..51, 12 high
TEST_F(map_e_t, walls_longer_than_a_sector_are_solid_to_their_ends)
{
    map_source_t s = map_rolling_source(65, 65, 1.0f);   // ground between y 1.5 and 8.5
    s.cell_size = 8;
    s.boxes.push_back({{2, 0, 30}, {62, 12, 31}, 7});
    s.boxes.push_back({{50, 0, 2}, {51, 12, 25}, 7});
    std::vector<map_file_t> files;
    std::string why;
    ASSERT_TRUE(map_build(s, &files, &why)) << why;
    open_map(files);
    struct row_t { const char* name; vec3 from, to, hit; };
    const row_t rows[] = {
        {"x_wall_west_end", {2.5f, 10, 20}, {2.5f, 10, 40}, {2.5f, 10, 30}},
        {"x_wall_middle", {32, 10, 20}, {32, 10, 40}, {32, 10, 30}},
        {"x_wall_east_end", {61.5f, 10, 20}, {61.5f, 10, 40}, {61.5f, 10, 30}},
        {"x_wall_from_the_south", {59, 10, 40}, {59, 10, 20}, {59, 10, 31}},
        {"x_wall_top_east_end", {61.5f, 30, 30.5f}, {61.5f, -5, 30.5f}, {61.5f, 12, 30.5f}},
        {"z_wall_north_end", {45, 10, 2.5f}, {55, 10, 2.5f}, {50, 10, 2.5f}},
        {"z_wall_south_end", {45, 10, 24.5f}, {55, 10, 24.5f}, {50, 10, 24.5f}},
        {"z_wall_top_north_end", {50.5f, 30, 2.5f}, {50.5f, -5, 2.5f}, {50.5f, 12, 2.5f}},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        cd_hit_t hit;
        vec3 point;
        ASSERT_TRUE(geom_collide_segment(geo, &r.from, &r.to, &hit, &point, nullptr, 0, 0));
        EXPECT_NEAR(point.x, r.hit.x, 1e-3f);
        EXPECT_NEAR(point.y, r.hit.y, 1e-3f);
        EXPECT_NEAR(point.z, r.hit.z, 1e-3f);
    }
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

// A copy takes only triangles whose chunks are loaded: the first trace loads what it walks and
// nothing more, and the copy is made once every chunk of its sector has come.
TEST_F(map_e_t, sector_copies_wait_for_their_chunks)
{
    open_map(small_map(64));   // one sector over all four chunks
    vec3 p;
    u32 feature = 0;
    ASSERT_TRUE(down(5.25f, 5.25f, &p, &feature));
    vec3 near;
    ASSERT_TRUE(down(6.25f, 5.25f, &near, &feature));
    EXPECT_TRUE(chunks.is_loaded(0));
    EXPECT_FALSE(chunks.is_loaded(3));
    EXPECT_EQ(geo->sectors[0].walk, nullptr);
    vec3 far;
    ASSERT_TRUE(down(60.25f, 60.25f, &far, &feature));
    ASSERT_TRUE(down(40.25f, 5.25f, &far, &feature));
    ASSERT_TRUE(down(7.25f, 33.25f, &far, &feature));
    ASSERT_TRUE(down(5.25f, 5.25f, &far, &feature));
    EXPECT_NE(geo->sectors[0].walk, nullptr);
    ASSERT_TRUE(down(5.25f, 5.25f, &far, &feature));
    EXPECT_FLOAT_EQ(far.y, p.y);
}

TEST_F(map_e_t, a_box_resting_on_the_map_touches_it)
{
    open_map(small_map());
    const vec3 size(1, 1, 1);
    axial_t base;
    base.identity();
    cd_geo_box_t* box = cd_geo_box_t::build(&size, &base, 0, -1);
    ASSERT_NE(box, nullptr);
    const float ground = map_rolling_height(20, 20);
    const vec3 resting(20.0f, ground + 0.3f, 20.0f), above(20.0f, ground + 3.0f, 20.0f);
    EXPECT_EQ(map_collide_body(box, geo, &resting, 0, nullptr), 1u);
    EXPECT_EQ(map_collide_body(box, geo, &above, 0, nullptr), 0u);
    box->release(1);
}

}  // namespace

namespace {

// The cache's movers, driven as the cache would when it compacts: the data is moved to a second
// block and back; in between every pointer (meshes, light-map records and the light map's
// resident child items) addresses the new block, and queries answer as before.
TEST_F(map_e_t, cache_movers_relocate_loaded_items_and_their_children)
{
    open_map(small_map());
    vec3 before;
    u32 feature_before = 0;
    ASSERT_TRUE(down(5.25f, 5.25f, &before, &feature_before));
    map_chunk_t& chunk = chunks.chunks[0];
    for (c_item_t* item : {chunk.geometry, chunk.lmap}) {
        SCOPED_TRACE(item->name);
        void* home = item->data;
        std::vector<u64> other((item->size + 7) / 8);
        item->ops->mem_move(item, other.data());
        item->data = other.data();
        const u8* lo = reinterpret_cast<const u8*>(other.data());
        const u8* hi = lo + item->size;
        auto inside = [&](const void* p) { return p >= static_cast<const void*>(lo) && p < static_cast<const void*>(hi); };
        if (item == chunk.geometry) {
            const auto* data = static_cast<const gdt_chunk_t*>(item->data);
            EXPECT_TRUE(inside(data->meshes[0]) && inside(data->meshes[0]->positions) && inside(data->meshes[0]->indices));
            vec3 p;
            u32 feature = 0;
            ASSERT_TRUE(down(5.25f, 5.25f, &p, &feature));
            EXPECT_EQ(p.y, before.y);
            EXPECT_EQ(feature, feature_before);
        } else {
            ASSERT_NE(item->first_child, nullptr);
            EXPECT_TRUE(inside(item->first_child->data));
            const auto* rec = static_cast<const lmap_rec_t*>(item->first_child->data);
            EXPECT_TRUE(inside(rec->texels));
            EXPECT_EQ(rec->mesh_ref, 0u);
        }
        item->ops->mem_move(item, home);
        item->data = home;
    }
    const auto* data = static_cast<const gdt_chunk_t*>(chunk.geometry->data);
    EXPECT_EQ(data->meshes[0]->lmap, chunk.lmap->first_child);
    EXPECT_EQ(chunk.lmap->first_child->data, chunk.lmap->data);
}

}  // namespace
