// The static model server on its own: its grid, its refusals, its collision grid (generation
// limits, the precise test and its answer cache), its day and night parts, its choice of level,
// and the merge of the editor's statics into one entity text. The server is made without a
// world, so nothing is registered, inserted or drawn here.
#include "environment/scenery/psm_server.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "environment/scenery/psm_cell_mesh.h"
#include "environment/scenery/psm_cgrid.h"
#include "environment/scenery/psm_static.h"
#include "environment/scenery/shadow_decal.h"
#include "testkit/editor_driver.h"
#include "testkit/testkit.h"
#include "tests/data/shipped_data.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tolv/entity_item.h"
#include "tolv/esc_block.h"
#include "tools/psx_builder.h"

namespace {

constexpr u32 collides = psx::part_visible | psx::part_collide;
constexpr u32 wood = 7;   // matter of the lamp's body

void add_box(psx_builder_t* b, const char* name, u32 flags, int material, const float lo[3], const float hi[3])
{
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    psx_box_vertices(lo, hi, -1, &v, &idx);
    b->add_part(name, flags, material, 0, -1, v, idx);
}

// A lamp post: a colliding body box from (-5, 0, -5) to (5, 100, 5), a "day_lamp" and a
// "night_lamp" on top; variant "default" has all three, "far" the body and the lamps too.
std::string lamp_model()
{
    psx_builder_t b;
    const int m = b.add_material("/materials/wood", wood);
    const float blo[3] = {-5, 0, -5}, bhi[3] = {5, 100, 5};
    const float llo[3] = {-2, 100, -2}, lhi[3] = {2, 104, 2};
    add_box(&b, "body", collides, m, blo, bhi);
    add_box(&b, "Day_lamp", psx::part_visible, m, llo, lhi);
    add_box(&b, "night_lamp", psx::part_visible, m, llo, lhi);
    b.add_variant("default", 0, 3);
    b.add_variant("far", 0, 3);
    return psm_bytes(b.bytes());
}

// One colliding part of vertex_count vertices (all on a small triangle) and triangles triangles.
std::string slab_model(u32 vertex_count, u32 triangles)
{
    psx_builder_t b;
    const int m = b.add_material("/materials/stone", 4);
    std::vector<psx::vertex_t> v;
    for (u32 i = 0; i < vertex_count; ++i)
        v.push_back(psx_vertex(i % 3 == 1 ? 10.0f : 0.0f, 0.0f, i % 3 == 2 ? 10.0f : 0.0f, -1));
    std::vector<uint16_t> idx;
    for (u32 t = 0; t < triangles; ++t) {
        idx.push_back(0);
        idx.push_back(2);
        idx.push_back(1);
    }
    b.add_part("slab", collides, m, 0, -1, v, idx);
    b.add_variant("default", 0, 1);
    return psm_bytes(b.bytes());
}

class psm_server_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        table = *psm_bind_host_for_tests();
        module_set_host(&table);
        ASSERT_TRUE(def_loader_register());
        write_file("/models/lamp.psx", lamp_model());
        write_file("/defs/lamp.def",
                   "lamp { psx = \"/models/lamp.psx\" lod00 = \"default\" lod01 = \"far\" lod_dist01 = 2000 }\n");
        server = new psm_server_t();
        server->set_name(nullptr);
    }
    void TearDown() override
    {
        delete server;
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    void add_def(const char* path) { ASSERT_TRUE(server->set_value("model_defs", path)); }
    void add_instance(i32 look, const char* position, const char* rotation = "0 0 0", const char* scale = "1 1 1")
    {
        ASSERT_TRUE(server->set_value("inst_look", std::to_string(look).c_str()));
        ASSERT_TRUE(server->set_value("inst_pos", position));
        ASSERT_TRUE(server->set_value("inst_rot", rotation));
        ASSERT_TRUE(server->set_value("inst_scale", scale));
    }
    // The visibility of a named part of a definition's level.
    bool part_shown(u32 def, u32 level, const char* part) const
    {
        psm_t* psm = host->psm_get_info(server->defs[def].model[level]);
        const i32 p = host->psm_part_find(psm, part);
        return p >= 0 && host->psm_part_get_visible(psm, static_cast<u32>(p)) != 0;
    }

    host_api_t table{};
    psm_server_t* server = nullptr;
};

// Cells follow "/defs/psm_server.def": instances at x 0 and 2500, z 0 and 700.
struct grid_case_t {
    const char* name;
    const char* definition;   // null: no file
    u32 cells_x, cells_z;
    const char* warning;      // expected warning, or null
};
const grid_case_t grid_cases[] = {
    {"no_file_gives_cells_of_1000", nullptr, 3, 1, nullptr},
    {"no_key_gives_cells_of_1000", "psm_server { other = 5 }\n", 3, 1, nullptr},
    {"cells_of_500", "psm_server { grid_size = 500 }\n", 6, 2, nullptr},
    {"zero_falls_back_to_1000", "psm_server { grid_size = 0 }\n", 3, 1, "grid_size 0 is not positive; cells of 1000 are used"},
    {"negative_falls_back_to_1000", "psm_server { grid_size = -20 }\n", 3, 1,
     "grid_size -20 is not positive; cells of 1000 are used"},
};
class psm_server_grid_t : public psm_server_test_t, public testing::WithParamInterface<grid_case_t> {};

TEST_P(psm_server_grid_t, sizes_its_cells_from_the_definition)
{
    const grid_case_t& c = GetParam();
    if (c.definition) write_file(psm_server_def_path, c.definition);
    add_def("/defs/lamp.def");
    add_instance(0, "0 0 0");
    add_instance(0, "2500 0 700");
    ASSERT_TRUE(server->load());
    EXPECT_EQ(server->cells_x, c.cells_x);
    EXPECT_EQ(server->cells_z, c.cells_z);
    EXPECT_EQ(log_count_containing(msg_warning, "grid_size"), c.warning ? 1 : 0);
    if (c.warning) { EXPECT_EQ(log_count_containing(msg_warning, c.warning), 1); }
    // The block is sized by the records themselves and reported once.
    const u32 block = server->cell_count * sizeof(psm_cell_t) + psm_draw_list_size * sizeof(psm_draw_entry_t) +
                      2 * sizeof(psm_instance_t);
    EXPECT_EQ(server->block_size, block);
    EXPECT_EQ(log_count_containing(msg_message, "psm server memory usage : " + std::to_string(block) + " bytes"), 1);
}
INSTANTIATE_TEST_SUITE_P(cases, psm_server_grid_t, testing::ValuesIn(grid_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(psm_server_test_t, instances_at_one_point_share_one_cell_sorted_by_definition)
{
    write_file("/defs/lamp2.def", "lamp { psx = \"/models/lamp.psx\" lod00 = \"default\" }\n");
    add_def("/defs/lamp.def");
    add_def("/defs/lamp2.def");
    add_instance(1, "40 0 40");
    add_instance(0, "40 0 40");
    add_instance(1, "40 0 40");
    ASSERT_TRUE(server->load());
    ASSERT_EQ(server->cell_count, 1u);
    const psm_cell_t& cell = server->cells[0];
    ASSERT_EQ(cell.count, 3u);
    // By definition, then in the arrays' order.
    EXPECT_EQ(cell.first[0].index, 1u);
    EXPECT_EQ(cell.first[1].index, 0u);
    EXPECT_EQ(cell.first[2].index, 2u);
    // The body and lamps reach 104 up: half extents from the part spheres.
    EXPECT_GE(cell.sphere.radius, 104.0f);
}

TEST_F(psm_server_test_t, definitions_without_instances_make_no_cells_and_no_collision)
{
    add_def("/defs/lamp.def");
    ASSERT_TRUE(server->load());
    EXPECT_EQ(server->cell_count, 0u);
    EXPECT_EQ(server->cgrid, nullptr);
    u32 column = 0, row = 0;
    EXPECT_FALSE(server->cell_of(vec3(0, 0, 0), &column, &row));
    vec4 out[2];
    const vec3 lo(-1e4f, -1e4f, -1e4f), hi(1e4f, 1e4f, 1e4f);
    EXPECT_EQ(server->collect_spheres(&lo, &hi, out, 2), 0);
}

// Every allocation of a load, failed in turn: the load is refused with a message and the
// server comes apart without a block left behind (the grid's three blocks among them).
TEST_F(psm_server_test_t, each_failed_allocation_of_a_load_is_refused_and_leaks_nothing)
{
    const auto prepare = [this] {
        delete server;
        server = new psm_server_t();
        server->set_name(nullptr);
        add_def("/defs/lamp.def");
        add_instance(0, "0 0 0");
        add_instance(0, "2500 0 700");
    };
    const i64 count = fail_each_allocation(prepare, [this] {
        const bool loaded = server->load();
        server->unload();
        return loaded;
    });
    EXPECT_GT(count, 3);
}

// Refused data: each gives its message, and the server stays empty and answers nothing.
struct refusal_case_t {
    const char* name;
    std::vector<const char*> defs;
    std::vector<i32> looks;
    u32 positions;            // inst_pos elements (the other arrays take one per look)
    const char* message;
};
const std::vector<refusal_case_t> refusal_cases = {
    {"unequal_arrays", {"/defs/lamp.def"}, {0, 0}, 3,
     "instance arrays of unequal length (inst_scale 2, inst_rot 2, inst_pos 3, inst_look 2)"},
    {"look_past_the_definitions", {"/defs/lamp.def"}, {0, 1}, 2, "instance 1 names model definition 1 of 1"},
    {"negative_look", {"/defs/lamp.def"}, {-1}, 1, "instance 0 names model definition -1 of 1"},
    {"missing_definition", {"/defs/none.def"}, {0}, 1, "error loading def /defs/none.def"},
    {"unknown_variant", {"/defs/novariant.def"}, {0}, 1, "error loading base lod for psx /models/lamp.psx:summer"},
    {"no_variant", {"/defs/nolod.def"}, {0}, 1, "error loading base lod for psx /models/lamp.psx:[unspecified variant]"},
};
class psm_server_refusal_t : public psm_server_test_t, public testing::WithParamInterface<refusal_case_t> {};

TEST_P(psm_server_refusal_t, refuses_with_its_message_and_answers_nothing)
{
    const refusal_case_t& c = GetParam();
    write_file("/defs/novariant.def", "lamp { psx = \"/models/lamp.psx\" lod00 = \"summer\" }\n");
    write_file("/defs/nolod.def", "lamp { psx = \"/models/lamp.psx\" }\n");
    for (const char* d : c.defs) add_def(d);
    for (size_t i = 0; i < c.looks.size(); ++i) {
        ASSERT_TRUE(server->set_value("inst_look", std::to_string(c.looks[i]).c_str()));
        ASSERT_TRUE(server->set_value("inst_rot", "0 0 0"));
        ASSERT_TRUE(server->set_value("inst_scale", "1 1 1"));
    }
    for (u32 i = 0; i < c.positions; ++i) ASSERT_TRUE(server->set_value("inst_pos", "10 0 10"));
    EXPECT_FALSE(server->load());
    EXPECT_EQ(log_count_containing(msg_error, c.message), 1) << c.message;
    EXPECT_FALSE(server->loaded);
    EXPECT_EQ(server->cell_count, 0u);
    EXPECT_EQ(server->cgrid, nullptr);
    EXPECT_EQ(server->def_count, 0u);
    vec4 out[2];
    const vec3 lo(-1e4f, -1e4f, -1e4f), hi(1e4f, 1e4f, 1e4f);
    EXPECT_EQ(server->collect_spheres(&lo, &hi, out, 2), 0);
}
INSTANTIATE_TEST_SUITE_P(cases, psm_server_refusal_t, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A segment straight down onto the lamp at (100, 0, 100), off its centre: the body's top lies at y 100.
TEST_F(psm_server_test_t, a_trace_hits_the_model_with_its_matter_and_a_repeat_comes_from_the_cache)
{
    add_def("/defs/lamp.def");
    add_instance(0, "100 0 100");
    add_instance(0, "3000 0 100");
    ASSERT_TRUE(server->load());
    ASSERT_NE(server->cgrid, nullptr);
    const vec3 from(104, 300, 104), to(104, -100, 104);   // beside the lamps on top
    cd_hit_t hit{};
    vec3 point;
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &point, nullptr, 0, 0));
    EXPECT_NEAR(point.y, 100.0f, 1e-3f);
    cd_prim_t rec;
    rec.feature = hit.feature;
    rec.parts = cd_part_matter;
    ASSERT_NE(server->cgrid->get_primitive(&rec, false), nullptr);
    EXPECT_EQ(rec.matter, wood);
    // The projectile reads the struck face's normal from the grid: up.
    const vec3* normal = server->cgrid->mesh_geo_vertex(hit.feature);
    ASSERT_NE(normal, nullptr);
    EXPECT_NEAR(normal->y, 1.0f, 1e-4f);

    // With the model's parts hidden the precise test would miss: the same query still hits,
    // answered from the cache; another origin asks the model again and misses.
    psm_t* psm = host->psm_get_info(server->defs[0].model[0]);
    for (u32 p = 0; p < psm->part_count; ++p) host->psm_part_set_visible(psm, p, 0);
    vec3 again;
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &again, nullptr, 0, 0));
    EXPECT_NEAR(again.y, 100.0f, 1e-3f);
    const vec3 beside(103, 300, 104), beside_to(103, -100, 104);
    EXPECT_FALSE(geom_collide_segment(server->cgrid, &beside, &beside_to, &hit, &again, nullptr, 0, 0));
}

// A rock whose coarse collision is a box 100 high and whose shown surface is a slope,
// y = 50 + x / 2 across the box, seen from the side:
//        ___---|  <- the slope (shown)
//   ---        |  box top at y 100 (collision only)
std::string rock_model()
{
    psx_builder_t b;
    const int m = b.add_material("/materials/stone", 4);
    const float lo[3] = {-50, 0, -50}, hi[3] = {50, 100, 50};
    add_box(&b, "coarse", psx::part_collide, m, lo, hi);
    std::vector<psx::vertex_t> v = {psx_vertex(-50, 25, -50, -1), psx_vertex(50, 75, -50, -1),
                                    psx_vertex(50, 75, 50, -1), psx_vertex(-50, 25, 50, -1)};
    b.add_part("slope", psx::part_visible, m, 0, -1, v, {0, 2, 1, 0, 3, 2});
    b.add_variant("default", 0, 2);
    return psm_bytes(b.bytes());
}

// A trace down onto the slope takes the slope's normal, not the coarse box top's, also when
// the instance is stretched: the trace's own normal and the one cached for the projectile.
TEST_F(psm_server_test_t, a_hit_takes_the_normal_of_the_struck_model_face)
{
    write_file("/models/rock.psx", rock_model());
    write_file("/defs/rock.def", "rock { psx = \"/models/rock.psx\" lod00 = \"default\" }\n");
    struct row_t { const char* name; const char* scale; f32 y; vec3 normal; };
    const row_t rows[] = {
        {"as_built", "1 1 1", 55.0f, vec3(-0.4472136f, 0.8944272f, 0.0f)},            // (-1/2, 1, 0)
        {"stretched_along_x", "2 1 1", 52.5f, vec3(-0.2425356f, 0.9701425f, 0.0f)},   // (-1/4, 1, 0)
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        delete server;
        server = new psm_server_t();
        server->set_name(nullptr);
        add_def("/defs/rock.def");
        add_instance(0, "0 0 0", "0 0 0", r.scale);
        ASSERT_TRUE(server->load());
        const vec3 from(10, 300, 5), to(10, -100, 5);
        cd_hit_t hit{};
        vec3 point;
        ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &point, nullptr, 0, 0));
        EXPECT_NEAR(point.y, r.y, 1e-3f);
        cd_prim_t rec;
        rec.feature = hit.feature;
        rec.parts = cd_part_plane;
        ASSERT_NE(server->cgrid->get_primitive(&rec, false), nullptr);
        ASSERT_TRUE(rec.parts & cd_part_plane);
        EXPECT_NEAR(rec.plane.x, r.normal.x, 1e-4f);
        EXPECT_NEAR(rec.plane.y, r.normal.y, 1e-4f);
        EXPECT_NEAR(rec.plane.z, r.normal.z, 1e-4f);
        const vec3* cached = server->cgrid->mesh_geo_vertex(hit.feature);
        ASSERT_NE(cached, nullptr);
        EXPECT_NEAR(cached->x, r.normal.x, 1e-4f);
        EXPECT_NEAR(cached->y, r.normal.y, 1e-4f);
    }
}

// After the trace down onto the slope, the model's face belongs to the coarse triangle the hit
// came through alone, through the struck point; the rock's other eleven coarse triangles (the
// box's sides, its bottom and the top's other half) keep their own axis-aligned planes.
TEST_F(psm_server_test_t, only_the_struck_coarse_triangle_takes_the_model_face)
{
    write_file("/models/rock.psx", rock_model());
    write_file("/defs/rock.def", "rock { psx = \"/models/rock.psx\" lod00 = \"default\" }\n");
    add_def("/defs/rock.def");
    add_instance(0, "0 0 0");
    ASSERT_TRUE(server->load());
    const vec3 from(10, 300, 5), to(10, -100, 5);
    cd_hit_t hit{};
    vec3 point;
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &point, nullptr, 0, 0));
    ASSERT_NEAR(point.y, 55.0f, 1e-3f);
    const u32 instance = hit.feature & 0xFFFF0000u;
    u32 model_faces = 0, own_faces = 0;
    for (u32 t = 0; t < 12; ++t) {
        SCOPED_TRACE(t);
        cd_prim_t rec;
        rec.feature = instance | t;
        rec.parts = cd_part_plane;
        ASSERT_NE(server->cgrid->get_primitive(&rec, false), nullptr);
        ASSERT_TRUE(rec.parts & cd_part_plane);
        if (rec.feature == hit.feature) {
            ++model_faces;
            EXPECT_NEAR(rec.plane.x, -0.4472136f, 1e-4f);
            EXPECT_NEAR(rec.plane.y, 0.8944272f, 1e-4f);
            EXPECT_NEAR(plane_distance(rec.plane, point), 0.0f, 1e-3f);
        } else {
            ++own_faces;
            const f32 largest = std::max({std::fabs(rec.plane.x), std::fabs(rec.plane.y), std::fabs(rec.plane.z)});
            EXPECT_NEAR(largest, 1.0f, 1e-4f) << rec.plane.x << " " << rec.plane.y << " " << rec.plane.z;
        }
    }
    EXPECT_EQ(model_faces, 1u);
    EXPECT_EQ(own_faces, 11u);
}

// Cell meshes: triangles up to 65,535 and vertices up to 65,536.
struct generation_case_t {
    const char* name;
    u32 slab_vertices, slab_triangles;   // the slab model
    u32 slabs;                           // its instances in the one cell
    bool generated;
    const char* message;                 // error when refused, or null
};
const generation_case_t generation_cases[] = {
    {"triangles_65535_pass", 3, 21845, 3, true, nullptr},
    {"triangles_65536_fail", 3, 16384, 4, false, "<psm_cgrid_t> \\r*** ERROR ***  too many triangles for col generator 65536"},
    {"vertices_65536_pass", 32768, 1, 2, true, nullptr},
    {"vertices_65538_fail", 32769, 1, 2, false, "<psm_cgrid_t> \\r*** ERROR ***  too many vertices for col generator 65538"},
};
class psm_cgrid_generation_t : public psm_server_test_t, public testing::WithParamInterface<generation_case_t> {};

TEST_P(psm_cgrid_generation_t, refuses_a_cell_past_its_limits)
{
    const generation_case_t& c = GetParam();
    write_file("/models/slab.psx", slab_model(c.slab_vertices, c.slab_triangles));
    write_file("/defs/slab.def", "slab { psx = \"/models/slab.psx\" lod00 = \"default\" }\n");
    add_def("/defs/slab.def");
    for (u32 i = 0; i < c.slabs; ++i) add_instance(0, "0 0 0");
    ASSERT_TRUE(server->load());
    psm_cell_mesh_t mesh(server->cgrid);
    EXPECT_EQ(mesh.generate(server, 0), c.generated);
    if (c.generated) { EXPECT_EQ(mesh.triangle_count, c.slab_triangles * c.slabs); }
    EXPECT_EQ(log_lines().empty() ? 0 : log_count(msg_error, c.message ? c.message : ""), c.message ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(cases, psm_cgrid_generation_t, testing::ValuesIn(generation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Spheres for the grass: instances whose first collision part is of matter 4 or 9 (the slab's
// stone is 4, the lamp's wood 7), in the cells of the box widened by a cell.
//   x:   0 slab   100 slab   200 lamp   ...   5000 slab
TEST_F(psm_server_test_t, collect_spheres_lists_stone_near_the_box_and_says_when_the_list_is_full)
{
    write_file("/models/slab.psx", slab_model(3, 1));
    write_file("/defs/slab.def", "slab { psx = \"/models/slab.psx\" lod00 = \"default\" }\n");
    add_def("/defs/slab.def");
    add_def("/defs/lamp.def");
    add_instance(0, "0 0 0");
    add_instance(0, "100 0 0", "0 0 0", "2 2 2");
    add_instance(1, "200 0 0");
    add_instance(0, "5000 0 0");
    ASSERT_TRUE(server->load());
    const vec3 lo(0, 0, 0), hi(10, 10, 10);
    vec4 out[4];
    ASSERT_EQ(server->collect_spheres(&lo, &hi, out, 4), 2);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[1].x, 100.0f);
    EXPECT_GT(out[0].w, 0.0f);
    EXPECT_NEAR(out[1].w, 2.0f * out[0].w, 1e-4f);   // scaled by 2 on every axis
    EXPECT_EQ(server->collect_spheres(&lo, &hi, out, 1), -1);
}

// The 256th colliding instance of a cell has no answer-cache entry: it collides by its coarse
// triangle, uncached, and the cell is reported once.
TEST_F(psm_server_test_t, instances_past_the_answer_cache_collide_coarsely)
{
    write_file("/models/slab.psx", slab_model(3, 1));
    write_file("/defs/slab.def", "slab { psx = \"/models/slab.psx\" lod00 = \"default\" }\n");
    add_def("/defs/slab.def");
    // 300 slabs in one cell, each 20 units above the last: the highest are past the cache.
    for (u32 i = 0; i < 300; ++i) add_instance(0, ("0 " + std::to_string(i * 20) + " 0").c_str());
    ASSERT_TRUE(server->load());
    const vec3 from(2, 299 * 20 + 5, 2), to(2, 299 * 20 - 5, 2);   // down onto the last slab
    cd_hit_t hit{};
    vec3 point;
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &point, nullptr, 0, 0));
    EXPECT_NEAR(point.y, 299 * 20.0f, 1e-2f);
    EXPECT_EQ(cell_mesh_t::instance_field(hit.feature), cell_mesh_instance_excess);
    const vec3 below(2, 20 * 20 + 5, 2), below_to(2, 20 * 20 - 5, 2);   // a slab within the cache
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &below, &below_to, &hit, &point, nullptr, 0, 0));
    EXPECT_EQ(cell_mesh_t::instance_field(hit.feature), 20u);
    EXPECT_EQ(log_count_containing(msg_warning, "colliding instances past 254"), 1);
}

// Day is 7 < hour < 19 on the hour of the day, so the clock's later days behave as the first.
struct day_case_t {
    const char* name;
    f32 seconds;     // since the first midnight
    bool day;
};
const day_case_t day_cases[] = {
    {"half_past_six_is_night", 6.5f * 3600, false},
    {"noon_is_day", 12.0f * 3600, true},
    {"seven_in_the_evening_is_night", 19.0f * 3600, false},
    {"next_day_noon_is_day", 36.0f * 3600, true},
    {"next_day_two_at_night", 26.0f * 3600, false},
};
class psm_server_day_t : public psm_server_test_t, public testing::WithParamInterface<day_case_t> {};

TEST_P(psm_server_day_t, shows_day_or_night_parts_on_both_levels)
{
    const day_case_t& c = GetParam();
    add_def("/defs/lamp.def");
    add_instance(0, "0 0 0");
    ASSERT_TRUE(server->load());
    // From the other state first, so that every part has to change.
    server->apply_day_night(c.day ? 2.0f * 3600 : 12.0f * 3600);
    server->apply_day_night(c.seconds);
    for (u32 level = 0; level < 2; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(part_shown(0, level, "Day_lamp"), c.day);
        EXPECT_EQ(part_shown(0, level, "night_lamp"), !c.day);
        EXPECT_TRUE(part_shown(0, level, "body"));
    }
}
INSTANTIATE_TEST_SUITE_P(cases, psm_server_day_t, testing::ValuesIn(day_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Levels: the lamp switches at 2000 units; fov 65 gives a zoom factor of 1.
struct lod_case_t {
    const char* name;
    f32 lod_switch;
    f32 distance;
    u32 level;
};
const lod_case_t lod_cases[] = {
    {"forced_near", 0.2f, 0.0f, 1},
    {"forced_mid", 0.2f, 1500.0f, 1},
    {"forced_far", 0.2f, 50000.0f, 1},
    {"default_near", 0.99f, 100.0f, 0},
    {"default_far", 0.99f, 2000.0f * 3.51f, 1},   // l2 = (0.66 x 3.03 x 1.5 + 0.5)^2 = 3.5^2
    {"default_just_short", 0.99f, 2000.0f * 3.49f, 0},
    {"at_the_limit", 0.33f, 1000.0f, 1},         // l2 = 0.25: from 1000 on
};
class psm_server_lod_t : public psm_server_test_t, public testing::WithParamInterface<lod_case_t> {};

TEST_P(psm_server_lod_t, picks_the_level_by_distance_and_switch)
{
    const lod_case_t& c = GetParam();
    add_def("/defs/lamp.def");
    add_instance(0, "0 0 0");
    ASSERT_TRUE(server->load());
    const psm_lod_factors_t f = psm_server_t::lod_factors(65.0f, c.lod_switch);
    EXPECT_EQ(server->lod_level(server->defs[0], c.distance * c.distance, f), c.level);
}
INSTANTIATE_TEST_SUITE_P(cases, psm_server_lod_t, testing::ValuesIn(lod_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(psm_server_shadows_t, g_shadows_0_and_2_and_fog_draw_none)
{
    EXPECT_FALSE(psm_server_t::shadows_drawn(0, false));
    EXPECT_FALSE(psm_server_t::shadows_drawn(2, false));
    EXPECT_TRUE(psm_server_t::shadows_drawn(1, false));
    EXPECT_TRUE(psm_server_t::shadows_drawn(3, false));
    EXPECT_FALSE(psm_server_t::shadows_drawn(3, true));
}

TEST(psm_server_colbox_t, the_debug_view_follows_a_leading_1)
{
    const struct {
        const char* value;
        bool drawn;
    } cases[] = {{"1", true}, {"10", true}, {"0", false}, {"2", false}, {"01", false}, {"", false}, {nullptr, false}};
    for (const auto& c : cases) EXPECT_EQ(psm_server_t::colbox_drawn(c.value), c.drawn) << (c.value ? c.value : "(none)");
}

// A lamp post at (300, 0, 200) on flat ground (top face y = 0) lit from +z: its definition with a
// decal casts a shadow onto the ground behind it (-z) under a high sun, and none under a sun
// below 0.174 or without a decal material; a released cell frees its shadows.
struct cast_case_t {
    const char* name;
    f32 sun_y;
    bool with_decal;
    bool casts;
};
const cast_case_t cast_cases[] = {
    {"high_sun_casts", 0.9f, true, true},
    {"sun_at_0_174_casts", 0.175f, true, true},
    {"sun_below_0_174_casts_none", 0.17f, true, false},
    {"no_decal_material_casts_none", 0.9f, false, false},
};

class psm_server_cast_t : public psm_server_test_t, public testing::WithParamInterface<cast_case_t> {};

TEST_P(psm_server_cast_t, a_lamp_post_casts_onto_the_ground_cells_away_from_the_sun)
{
    const cast_case_t& c = GetParam();
    write_file("/defs/lamp_shadow.def", c.with_decal ? "lamp { psx = \"/models/lamp.psx\" lod00 = \"default\" "
                                                       "decal = \"/materials/shadow\" }\n"
                                                     : "lamp { psx = \"/models/lamp.psx\" lod00 = \"default\" }\n");
    add_def("/defs/lamp_shadow.def");
    add_instance(0, "300 0 200");
    ASSERT_TRUE(server->load());
    auto* ground = new cd_geo_box_t();
    const vec3 size(8000.0f, 4000.0f, 8000.0f);
    ASSERT_TRUE(ground->build_box(&size, nullptr, 3, -1));
    ground->xf.position = vec3(0.0f, -2000.0f, 0.0f);
    vec3 sun(0.0f, c.sun_y, std::sqrt(1.0f - c.sun_y * c.sun_y));
    server->sun = sun;
    server->away_from_sun = vec3(0.0f, 0.0f, -1.0f);
    psm_instance_t* r = &server->records[0];
    EXPECT_EQ(server->cast_shadow(r, ground), c.casts);
    ASSERT_EQ(r->decal != nullptr, c.casts);
    if (c.casts) {
        const shadow_decal_t& node = *r->decal;
        ASSERT_GT(node.index_count, 0u);
        EXPECT_LE(node.vertex_count, psm_shadow_node_vertices);
        for (u32 i = 0; i < node.vertex_count; ++i) {
            EXPECT_NEAR(node.positions[i].y, 0.0f, 1e-2f);
            EXPECT_LE(node.positions[i].z, 200.0f + 1e-2f) << "the shadow falls away from the sun";
        }
        EXPECT_LT(node.sphere.centre.z, 200.0f);
        // A second cast keeps the node; releasing the cell frees it. The low sun's node is left
        // to the server's unloading, which the leak check at the end watches.
        const shadow_decal_t* held = r->decal;
        EXPECT_TRUE(server->cast_shadow(r, ground));
        EXPECT_EQ(r->decal, held);
        if (c.sun_y > 0.5f) {
            server->release_shadows(&server->cells[r->cell]);
            EXPECT_EQ(r->decal, nullptr);
            EXPECT_EQ(server->cells[r->cell].decals_released, 1);
        }
    }
    ground->release(1);
}

INSTANTIATE_TEST_SUITE_P(cases, psm_server_cast_t, testing::ValuesIn(cast_cases),
                         [](const testing::TestParamInfo<cast_case_t>& i) { return std::string(i.param.name); });

// The demo map's script as shipped, on the scenery the build writes: its server loads, with cells
// of the shipped "/defs/psm_server.def", and a trace down onto the first lamp post (at
// (30, 5, 30), 200 high) meets the post's top.
TEST_F(psm_server_test_t, the_shipped_demo_level_loads_its_static_models_and_collides_with_them)
{
    const char* const folders[] = {"defs", "models/scenery", "materials/scenery", "materials/decals"};
    copy_shipped_folders(data_dir, folders);
    ASSERT_FALSE(HasFatalFailure());
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/maps/demo/world.esc", std::ios::binary);
    std::stringstream script;
    script << in.rdbuf();
    const std::string text = script.str();
    esc_block_t* block = esc_block_t::parse(text.data(), text.size(), "world.esc");
    ASSERT_NE(block, nullptr);
    const esc_node_t* node = nullptr;
    for (const esc_node_t& e : block->entities)
        if (e.class_name == "psm.server") node = &e;
    ASSERT_NE(node, nullptr);
    for (const esc_value_t& v : node->values) EXPECT_TRUE(server->set_value(v.key.c_str(), v.value.c_str())) << v.key.c_str();
    delete block;
    ASSERT_TRUE(server->load());
    EXPECT_EQ(server->grid_size, 1000);
    EXPECT_EQ(server->instance_count, 4u);
    EXPECT_EQ(log_count(msg_error, ""), 0);
    for (const log_line_t& l : log_lines()) EXPECT_LT(l.level, msg_warning) << l.text;
    const vec3 from(34, 400, 30), to(34, -100, 30);
    cd_hit_t hit{};
    vec3 point;
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &point, nullptr, 0, 0));
    EXPECT_NEAR(point.y, 205.0f, 1e-2f);
}

// ---- The editor's merge ---------------------------------------------------------------------

class psm_static_merge_t : public psm_server_test_t {
protected:
    psm_static_t* add_static(const char* def, const char* position, const char* rotation = "0 0 0",
                             const char* scale = "1 1 1")
    {
        auto* s = new psm_static_t();
        s->apply_defaults();
        EXPECT_TRUE(s->set_value("def_name", def));
        EXPECT_TRUE(s->set_value("position", position));
        EXPECT_TRUE(s->set_value("model_rotation", rotation));
        EXPECT_TRUE(s->set_value("model_scale", scale));
        statics.push_back(s);
        editor.entities.push_back(s);
        return s;
    }
    void TearDown() override
    {
        for (psm_static_t* s : statics) delete s;
        psm_server_test_t::TearDown();
    }
    std::vector<psm_static_t*> statics;
    editor_driver_t editor;
};

TEST_F(psm_static_merge_t, three_statics_save_as_one_server_with_names_merged_without_case)
{
    add_static("/defs/lamp.def", "1 2 3");
    add_static("/DEFS/Lamp.def", "-4 0 5.5", "0 90 0", "2 2 2");
    add_static("/defs/rock.def", "0 0 0");
    ASSERT_TRUE(editor.save());
    const std::string s18(18, ' '), s24(24, ' '), s30(30, ' ');
    const std::string expected = s18 + "entity \"psm.server\" {\n" + s24 + "evalues {\n" +
                                 s30 + "\"model_defs\" : \"/defs/lamp.def\"\n" +
                                 s30 + "\"model_defs\" : \"/defs/rock.def\"\n" +
                                 s30 + "\"inst_look\" : \"0\"\n" +
                                 s30 + "\"inst_look\" : \"0\"\n" +
                                 s30 + "\"inst_look\" : \"1\"\n" +
                                 s30 + "\"inst_pos\" : \"1 2 3\"\n" +
                                 s30 + "\"inst_pos\" : \"-4 0 5.5\"\n" +
                                 s30 + "\"inst_pos\" : \"0 0 0\"\n" +
                                 s30 + "\"inst_rot\" : \"0 0 0\"\n" +
                                 s30 + "\"inst_rot\" : \"0 90 0\"\n" +
                                 s30 + "\"inst_rot\" : \"0 0 0\"\n" +
                                 s30 + "\"inst_scale\" : \"1 1 1\"\n" +
                                 s30 + "\"inst_scale\" : \"2 2 2\"\n" +
                                 s30 + "\"inst_scale\" : \"1 1 1\"\n" +
                                 s24 + "}\n" + s18 + "}\n";
    EXPECT_EQ(editor.text, expected);
}

TEST_F(psm_static_merge_t, a_name_the_text_cannot_hold_is_refused_and_an_empty_one_adds_nothing)
{
    add_static("/defs/lamp.def", "1 2 3");
    add_static("/defs/la\"mp.def", "5 5 5");
    add_static("", "6 6 6");
    ASSERT_TRUE(editor.save());
    EXPECT_EQ(log_count_containing(msg_error, "holds a double quote or a line break"), 1);
    EXPECT_EQ(editor.text.find("la\""), std::string::npos);
    EXPECT_NE(editor.text.find("\"inst_pos\" : \"1 2 3\""), std::string::npos);
    EXPECT_EQ(editor.text.find("\"inst_pos\" : \"5 5 5\""), std::string::npos);
    EXPECT_EQ(editor.text.find("\"inst_pos\" : \"6 6 6\""), std::string::npos);
}

TEST_F(psm_static_merge_t, a_save_broken_off_before_its_post_save_leaves_nothing_for_the_next)
{
    add_static("/defs/lamp.def", "1 2 3");
    add_static("/defs/rock.def", "4 5 6");
    ASSERT_TRUE(editor.save_without_post());
    editor.text.clear();
    ASSERT_TRUE(editor.save());
    // Each static once, and the second post-save writes nothing more.
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = editor.text.find(what); at != std::string::npos; at = editor.text.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("\"inst_pos\""), 2u);
    EXPECT_EQ(count("entity \"psm.server\""), 1u);
}

}  // namespace
