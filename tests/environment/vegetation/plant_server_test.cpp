// The plant server on its own and in a world: its data file and the file's refusals, the grid
// and its spheres, the kinds' copies and wind bones, the sway, its collision grid (a trace and its
// cache, the cell limits), the discs for the grass, the tree stand search, the bridge slot it
// takes and gives back, and the shipped demo valley's plants. The models are the ones the build
// ships (tools/psx_scenery.h): a pine with the wind bone "sway" and the bone "t_stand", a fern
// without collision and a wooden stump.
#include "environment/vegetation/plant_server.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "environment/vegetation/plant_cell_mesh.h"
#include "environment/vegetation/plant_cgrid.h"
#include "platform/psm/psm_inst.h"
#include "testkit/testkit.h"
#include "tests/environment/utility/water_fixture.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tools/plant_data.h"
#include "tools/psx_builder.h"
#include "tools/psx_scenery.h"

namespace {

constexpr u32 wood = 9;   // matter of the pine's trunk and the stump
const char* const data_path = "/maps/test/plant_server.data";

std::string scenery_file(const char* name)
{
    for (const psx_scenery_file_t& f : psx_scenery_files())
        if (f.path == name) return psm_bytes(f.bytes);
    ADD_FAILURE() << "no scenery file " << name;
    return {};
}

std::string pine_def(const std::string& extra)
{
    return "pine { type = \"Tree\" psx = \"/models/pine.psx\" lod00 = \"high\" lod01 = \"low\" lod_dist01 = 1500 " + extra +
           " }\n";
}

// One "plants.pos" line at a position, yaw 0, scale 1.
std::string line(const char* def, f32 x, f32 y, f32 z)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s %f %f %f 0 0 0 1 1 1\n", def, x, y, z);
    return text;
}

std::vector<u8> converted(const std::string& pos)
{
    std::vector<u8> bytes;
    std::string why;
    EXPECT_TRUE(plant_pos_convert(pos, &bytes, &why)) << why;
    return bytes;
}

void put_u32(std::vector<u8>* out, u32 v)
{
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<u8>(v >> (8 * i)));
}

// Writes the models, the kinds' definitions and "/defs/plant_server.def" (cells of 1000).
template <class writer_t>
void write_plant_files(writer_t write, const std::string& pine_extra = "wind_bone = \"sway\" inst_count = 2")
{
    write("/models/pine.psx", scenery_file("pine.psx"));
    write("/models/fern.psx", scenery_file("fern.psx"));
    write("/models/stump.psx", scenery_file("stump.psx"));
    write("/defs/pine.def", pine_def(pine_extra));
    write("/defs/fern.def", "fern { type = \"plant\" psx = \"/models/fern.psx\" lod00 = \"high\" }\n");
    write("/defs/stump.def", "stump { type = \"other\" psx = \"/models/stump.psx\" lod00 = \"high\" }\n");
    write(plant_server_def_path, "plant_server { grid_size = 1000 }\n");
}

class plant_server_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        table = *psm_bind_host_for_tests();
        module_set_host(&table);
        ASSERT_TRUE(def_loader_register());
        write_plant_files([this](const std::string& p, const std::string& b) { write_file(p, b); });
        server = new plant_server_t();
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
    bool load(const std::vector<u8>& bytes) { return server->load_data(bytes.data(), static_cast<u32>(bytes.size()), data_path); }
    bool load_pos(const std::string& pos) { return load(converted(pos)); }
    // Every query of a server that holds nothing answers nothing.
    void expect_empty() const
    {
        EXPECT_FALSE(server->loaded);
        EXPECT_EQ(server->cgrid, nullptr);
        EXPECT_EQ(server->inst_total, 0u);
        EXPECT_EQ(server->cell_count, 0u);
        const vec3 lo(-1e4f, -1e4f, -1e4f), hi(1e4f, 1e4f, 1e4f), at(0, 0, 0), angles(0, 0, 0);
        vec4 discs[4];
        EXPECT_EQ(server->collect_discs(&lo, &hi, discs, 4), 0);
        vec3 tree, stand;
        EXPECT_FALSE(server->find_stand_point(&at, &angles, &tree, &stand));
    }

    host_api_t table{};
    plant_server_t* server = nullptr;
};

// 2 kinds, 12 plants over four cells of 1000, the kinds interleaved in the text: each cell holds
// its run, by kind and then in the file's order, and its sphere holds each plant's sphere.
TEST_F(plant_server_test_t, twelve_plants_of_two_kinds_sort_into_cells_with_spheres_that_hold_them)
{
    std::string pos;
    const f32 xs[2] = {100, 1500}, zs[2] = {100, 1500};
    for (int i = 0; i < 12; ++i)
        pos += line(i % 2 ? "/defs/fern.def" : "/defs/pine.def", xs[(i / 2) % 2] + static_cast<f32>(i),
                    static_cast<f32>(i), zs[(i / 4) % 2] + static_cast<f32>(i));
    ASSERT_TRUE(load_pos(pos));
    ASSERT_EQ(server->def_count, 2u);
    EXPECT_STREQ(server->defs[0].path, "/defs/pine.def");
    EXPECT_EQ(server->defs[0].flags, plant_kind_tree);   // "Tree" without regard to case
    EXPECT_EQ(server->defs[1].flags, plant_kind_plant);
    EXPECT_EQ(server->inst_total, 12u);
    EXPECT_EQ(server->cells_x, 2u);
    EXPECT_EQ(server->cells_z, 2u);
    u32 seen = 0;
    for (u32 c = 0; c < server->cell_count; ++c) {
        const plant_cell_t& cell = server->cells[c];
        ASSERT_EQ(cell.first, server->insts + seen);
        seen += cell.count;
        for (u32 k = 0; k < cell.count; ++k) {
            const plant_inst_t& inst = cell.first[k];
            EXPECT_EQ(inst.cell, static_cast<i32>(c));
            if (k > 0) {
                const plant_inst_t& prev = cell.first[k - 1];
                EXPECT_TRUE(prev.def < inst.def || (prev.def == inst.def && prev.position.y < inst.position.y));
            }
            const f32 reach = (inst.position - cell.centre).length() + server->instance_radius(inst);
            EXPECT_LE(reach, cell.radius + 1e-2f);
        }
    }
    EXPECT_EQ(seen, 12u);
    const u32 block = 4 * sizeof(plant_cell_t) + plant_draw_list_size * sizeof(plant_draw_entry_t);
    EXPECT_EQ(server->block_size, block);
    EXPECT_EQ(log_count_containing(msg_message, "plant server memory usage : " + std::to_string(block) + " bytes"), 1);
    EXPECT_EQ(log_count(msg_error, ""), 0);
}

// The data file is checked whole before anything loads; each fault is refused with its message
// and leaves a server that answers nothing.
struct data_fault_t {
    const char* name;
    std::vector<u8> (*bytes)();
    const char* message;
};
std::vector<u8> kinds_257()
{
    std::vector<u8> b;
    put_u32(&b, 0);
    put_u32(&b, 257);
    for (int k = 0; k < 257; ++k) {
        b.push_back('a');
        b.push_back(0);
        put_u32(&b, 0);
    }
    return b;
}
std::vector<u8> blocks_past_n()
{
    std::vector<u8> b = converted(line("/defs/pine.def", 0, 0, 0) + line("/defs/pine.def", 10, 0, 0));
    b[0] = 1;   // N 1, the block 2
    return b;
}
std::vector<u8> sum_below_n()
{
    std::vector<u8> b = converted(line("/defs/pine.def", 0, 0, 0));
    b[0] = 3;
    return b;
}
std::vector<u8> unterminated_path()
{
    std::vector<u8> b;
    put_u32(&b, 0);
    put_u32(&b, 1);
    for (int i = 0; i < 300; ++i) b.push_back('p');
    return b;
}
std::vector<u8> records_past_end()
{
    std::vector<u8> b = converted(line("/defs/pine.def", 0, 0, 0));
    b.resize(b.size() - 1);
    return b;
}
std::vector<u8> short_header()
{
    return {1, 0, 0};
}
std::vector<u8> not_finite()
{
    std::vector<u8> b = converted(line("/defs/pine.def", 0, 0, 0));
    const u32 inf = 0x7F800000u;
    std::memcpy(&b[b.size() - 36], &inf, 4);
    return b;
}
const data_fault_t data_faults[] = {
    {"kind_257_is_refused", kinds_257, "names 257 plant kinds; at most 256 are allowed"},
    {"blocks_past_n_are_refused", blocks_past_n, "plant kind 0 brings the instances past the 1 the file names"},
    {"a_sum_below_n_is_refused", sum_below_n, "the plant kinds hold 1 instances, the file names 3"},
    {"a_path_without_end_is_refused", unterminated_path, "the path of plant kind 0 does not end inside the file"},
    {"records_past_the_end_are_refused", records_past_end, "plant kind 0 has 1 instances, more than the file holds"},
    {"a_short_file_is_refused", short_header, "is too short for a plant data file (3 bytes)"},
    {"an_infinite_position_is_refused", not_finite, "instance 0 of plant kind 0 lies outside the world"},
};
class plant_server_data_fault_t : public plant_server_test_t, public testing::WithParamInterface<data_fault_t> {};

TEST_P(plant_server_data_fault_t, refuses_the_file_and_answers_nothing)
{
    const data_fault_t& c = GetParam();
    EXPECT_FALSE(load(c.bytes()));
    EXPECT_EQ(log_count_containing(msg_error, std::string(data_path) + ": " + c.message) +
                  log_count_containing(msg_error, std::string(data_path) + " " + c.message),
              1);
    expect_empty();
}
INSTANTIATE_TEST_SUITE_P(cases, plant_server_data_fault_t, testing::ValuesIn(data_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// Without a positive grid_size in "/defs/plant_server.def" there are no cells to sort into.
struct grid_fault_t {
    const char* name;
    const char* definition;   // null: no file
    const char* message;
};
const grid_fault_t grid_faults[] = {
    {"no_file", nullptr, "no usable grid_size in /defs/plant_server.def (0)"},
    {"no_key", "plant_server { other = 5 }\n", "no usable grid_size in /defs/plant_server.def (0)"},
    {"negative", "plant_server { grid_size = -20 }\n", "no usable grid_size in /defs/plant_server.def (-20)"},
};
class plant_server_grid_fault_t : public plant_server_test_t, public testing::WithParamInterface<grid_fault_t> {};

TEST_P(plant_server_grid_fault_t, refuses_the_plants)
{
    const grid_fault_t& c = GetParam();
    if (c.definition) write_file(plant_server_def_path, c.definition);
    else ASSERT_EQ(host->vfs_unlink(plant_server_def_path), 0);
    EXPECT_FALSE(load_pos(line("/defs/pine.def", 0, 0, 0)));
    EXPECT_EQ(log_count_containing(msg_error, c.message), 1);
    expect_empty();
}
INSTANTIATE_TEST_SUITE_P(cases, plant_server_grid_fault_t, testing::ValuesIn(grid_faults),
                         [](const auto& info) { return std::string(info.param.name); });

// inst_count is held to 1..4 copies; a kind without wind_bone has still models, one with it sways.
struct copies_case_t {
    const char* name;
    const char* keys;      // of the pine's definition
    u32 copies;
    i32 wind_bone;         // -1: none
};
const copies_case_t copies_cases[] = {
    {"seven_give_four", "inst_count = 7 wind_bone = \"sway\"", 4, 1},
    {"zero_gives_one", "inst_count = 0 wind_bone = \"sway\"", 1, 1},
    {"negative_gives_one", "inst_count = -3 wind_bone = \"sway\"", 1, 1},
    {"two_without_wind_bone_are_still", "inst_count = 2", 2, -1},
};
class plant_server_copies_t : public plant_server_test_t, public testing::WithParamInterface<copies_case_t> {};

TEST_P(plant_server_copies_t, holds_its_copies_and_sways_only_with_a_wind_bone)
{
    const copies_case_t& c = GetParam();
    write_file("/defs/pine.def", pine_def(c.keys));
    std::string pos;
    for (int i = 0; i < 16; ++i) pos += line("/defs/pine.def", static_cast<f32>(i * 30), 0, 0);
    ASSERT_TRUE(load_pos(pos));
    const plant_def_t& d = server->defs[0];
    EXPECT_EQ(d.inst_count, c.copies);
    EXPECT_EQ(d.wind_bone, c.wind_bone);
    for (u32 slot = plant_slot_copy1; slot < plant_model_slots; ++slot)
        EXPECT_EQ(d.model[slot] != nullptr, slot - plant_slot_copy1 + 1 < c.copies) << slot;
    for (u32 i = 0; i < server->inst_total; ++i) {
        EXPECT_GE(server->insts[i].copy, 0);
        EXPECT_LT(server->insts[i].copy, static_cast<i32>(c.copies));
    }
    const auto* impl = static_cast<const psm_impl_t*>(host->psm_get_info(d.model[plant_slot_lod0])->impl);
    EXPECT_EQ(impl->static_mode, c.wind_bone < 0 ? -1 : 0);
    // g_tree_lodswitch at 0.33 stops the wind; above it a step turns the bone of every copy.
    server->lodswitch = 0.33f;
    server->wind_step(0.1f, 3);
    EXPECT_EQ(impl->has_ext[1], 0);
    server->lodswitch = 0.5f;
    server->wind_step(0.1f, 3);
    for (u32 i = 0; i < c.copies; ++i) {
        c_item_t* m = i == 0 ? d.model[plant_slot_lod0] : d.model[plant_slot_copy1 + i - 1];
        const auto* copy = static_cast<const psm_impl_t*>(host->psm_get_info(m)->impl);
        EXPECT_EQ(copy->has_ext[1], c.wind_bone < 0 ? 0 : 1) << i;
    }
}
INSTANTIATE_TEST_SUITE_P(cases, plant_server_copies_t, testing::ValuesIn(copies_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A segment straight down beside the pine's axis meets the trunk's top with the bark's matter
// on the coarse triangles, and precisely the crown's top cone above it (between the trunk's top
// at 640 and the crown's tip at 790); the same query again comes from the cache, even with the
// model's parts hidden.
TEST_F(plant_server_test_t, a_trace_hits_the_trunk_and_a_repeat_comes_from_the_cache)
{
    ASSERT_TRUE(load_pos(line("/defs/pine.def", 100, 0, 100) + line("/defs/fern.def", 3000, 0, 100)));
    ASSERT_NE(server->cgrid, nullptr);
    const vec3 from(104, 900, 104), to(104, -100, 104);
    cd_hit_t hit{};
    vec3 point;
    // The crown is no collision part: the coarse triangles are the trunk's.
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &point, nullptr, 0, 0));
    EXPECT_GT(point.y, 640.0f);   // the precise test meets the crown, the nearer visible part
    EXPECT_LT(point.y, 790.0f);
    cd_prim_t rec;
    rec.feature = hit.feature;
    rec.parts = cd_part_matter;
    ASSERT_NE(server->cgrid->get_primitive(&rec, false), nullptr);
    EXPECT_EQ(rec.matter, wood);
    psm_t* psm = host->psm_get_info(server->defs[0].model[plant_slot_lod0]);
    for (u32 p = 0; p < psm->part_count; ++p) host->psm_part_set_visible(psm, p, 0);
    vec3 again;
    ASSERT_TRUE(geom_collide_segment(server->cgrid, &from, &to, &hit, &again, nullptr, 0, 0));
    EXPECT_EQ(again.y, point.y);
    const vec3 beside(103, 900, 104), beside_to(103, -100, 104);
    EXPECT_FALSE(geom_collide_segment(server->cgrid, &beside, &beside_to, &hit, &again, nullptr, 0, 0));
}

// Cell meshes hold up to 65,535 triangles; the ferns have none to give.
struct generation_case_t {
    const char* name;
    u32 triangles;   // of the slab's one colliding part
    u32 slabs;       // in the one cell
    bool generated;
};
const generation_case_t generation_cases[] = {
    {"triangles_65535_pass", 21845, 3, true},
    {"triangles_65536_fail", 16384, 4, false},
};
class plant_cgrid_generation_t : public plant_server_test_t, public testing::WithParamInterface<generation_case_t> {};

TEST_P(plant_cgrid_generation_t, refuses_a_cell_past_its_limit)
{
    const generation_case_t& c = GetParam();
    psx_builder_t b;
    const int stone = b.add_material("/materials/stone", 4);
    std::vector<psx::vertex_t> v = {psx_vertex(0, 0, 0, -1), psx_vertex(10, 0, 0, -1), psx_vertex(0, 0, 10, -1)};
    std::vector<uint16_t> idx;
    for (u32 t = 0; t < c.triangles; ++t) idx.insert(idx.end(), {0, 2, 1});
    b.add_part("slab", psx::part_visible | psx::part_collide, stone, 0, -1, v, idx);
    b.add_variant("default", 0, 1);
    write_file("/models/slab.psx", psm_bytes(b.bytes()));
    write_file("/defs/slab.def", "slab { type = \"other\" psx = \"/models/slab.psx\" lod00 = \"default\" }\n");
    std::string pos;
    for (u32 i = 0; i < c.slabs; ++i) pos += line("/defs/slab.def", 0, 0, 0);
    ASSERT_TRUE(load_pos(pos + line("/defs/fern.def", 5000, 0, 0)));
    plant_cell_mesh_t mesh(server->cgrid);
    EXPECT_EQ(mesh.generate(server, 0), c.generated);
    if (c.generated) { EXPECT_EQ(mesh.triangle_count, c.triangles * c.slabs); }
    EXPECT_EQ(log_count_containing(msg_error, "<plant_cgrid_t>"), c.generated ? 0 : 1);
    EXPECT_EQ(log_count_containing(msg_error, "too many triangles for col generator 65536"), c.generated ? 0 : 1);
    EXPECT_FALSE(mesh.generate(server, server->cell_count - 1));   // the fern's cell
}
INSTANTIATE_TEST_SUITE_P(cases, plant_cgrid_generation_t, testing::ValuesIn(generation_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Discs for the grass near a box at the origin: a pine gives 40, the fern none, the stump its
// scaled half extents on x and z; a full array answers the negative count.
TEST_F(plant_server_test_t, collect_discs_keeps_trees_and_solid_kinds_and_says_when_full)
{
    ASSERT_TRUE(load_pos(line("/defs/pine.def", 0, 0, 0) + line("/defs/fern.def", 50, 0, 0) +
                         "/defs/stump.def 100 0 0 0 0 0 2 1 3\n" + line("/defs/pine.def", 9000, 0, 0)));
    const vec3 lo(0, 0, 0), hi(10, 10, 10);
    vec4 out[4];
    ASSERT_EQ(server->collect_discs(&lo, &hi, out, 4), 2);
    EXPECT_EQ(out[0].x, 0.0f);
    EXPECT_EQ(out[0].w, 40.0f);
    const vec3& h = server->defs[2].half_extents;
    EXPECT_EQ(out[1].x, 100.0f);
    EXPECT_NEAR(out[1].w, std::sqrt(h.x * 2 * h.x * 2 + h.z * 3 * h.z * 3), 1e-3f);
    EXPECT_EQ(server->collect_discs(&lo, &hi, out, 1), -1);
}

// A viewer at (0, 100, 300) looking along -z: the pine at the origin carries the stand, 120 up
// on its +z side; the pine behind him and the nearer fern do not. Looking away finds nothing.
TEST_F(plant_server_test_t, find_stand_point_finds_the_tree_ahead_with_t_stand)
{
    ASSERT_TRUE(load_pos(line("/defs/pine.def", 0, 0, 0) + line("/defs/pine.def", 0, 0, 600) +
                         line("/defs/fern.def", 0, 0, 150) + line("/defs/pine.def", 0, 0, -500)));
    const vec3 at(0, 100, 300);
    const vec3 ahead(0, 0, 0), away(0, 180, 0);
    vec3 tree, stand;
    ASSERT_TRUE(server->find_stand_point(&at, &ahead, &tree, &stand));
    EXPECT_EQ(tree.z, 0.0f);
    EXPECT_NEAR(stand.y, 120.0f, 1e-3f);
    EXPECT_NEAR(stand.z, 14.0f, 1e-3f);
    // Behind him lies only the pine at 600, 300 away: within reach, and the stand is its own.
    ASSERT_TRUE(server->find_stand_point(&at, &away, &tree, &stand));
    EXPECT_EQ(tree.z, 600.0f);
    const vec3 far_off(5000, 100, 5000);
    EXPECT_FALSE(server->find_stand_point(&far_off, &ahead, &tree, &stand));
}

// The frame's work and the queries allocate nothing once the plants are loaded.
TEST_F(plant_server_test_t, the_wind_the_shadow_strength_and_the_queries_allocate_nothing)
{
    ASSERT_TRUE(load_pos(line("/defs/pine.def", 0, 0, 0) + line("/defs/stump.def", 100, 0, 0) + line("/defs/fern.def", 0, 0, 150)));
    const vec3 lo(0, 0, 0), hi(10, 10, 10), at(0, 100, 300), angles(0, 0, 0);
    vec4 discs[4];
    vec3 tree, stand;
    host_memory_fail_nth(1);
    for (int frame = 0; frame < 20; ++frame) {
        server->wind_step(1.0f / 60.0f, 5);
        server->set_shadow_strength(0.8f, false);
        (void)server->collect_discs(&lo, &hi, discs, 4);
        (void)server->find_stand_point(&at, &angles, &tree, &stand);
    }
    void* probe = tw_mem_sys_alloc(16);
    host_memory_fail_nth(0);
    EXPECT_EQ(probe, nullptr);   // the armed failure was still waiting
    tw_mem_sys_free(probe);
    EXPECT_EQ(server->shadow_alpha, 179);   // round((1 - 0.2 x 1.5) x 255)
    EXPECT_TRUE(server->shadows_enabled);
    server->set_shadow_strength(0.5f, false);   // 0.25 is too weak a sun
    EXPECT_EQ(server->shadow_alpha, 0);
    EXPECT_FALSE(server->shadows_enabled);
}

// Every host allocation of a load fails in turn: the load reports it, goes on or refuses, and
// every block comes back when the server goes.
TEST_F(plant_server_test_t, a_load_short_of_memory_reports_and_leaks_nothing)
{
    const std::vector<u8> bytes = converted(line("/defs/pine.def", 0, 0, 0) + line("/defs/fern.def", 1500, 0, 0) +
                                            line("/defs/pine.def", 30, 0, 2000));
    const auto load_and_destroy = [&]() {
        plant_server_t fresh;
        fresh.set_name(nullptr);
        (void)fresh.load_data(bytes.data(), static_cast<u32>(bytes.size()), data_path);
        return true;
    };
    (void)load_and_destroy();
    EXPECT_GT(fail_each_allocation(nullptr, load_and_destroy), 0);
}

// ---- In a world -----------------------------------------------------------------------------

// A level "/maps/ground" of flat ground with a plant server, with or without its data file, and
// a second server when asked.
class plant_world_t : public game_client_test_t {
protected:
    game_world_proc* spawn(bool with_data, bool second = false, const char* folder = "/maps/ground")
    {
        write_plant_files([this](const std::string& p, const std::string& b) { write_file(p, b); });
        for (const map_file_t& f : flat_sheet(5, 5, 0.0f, 1)) write_file("/maps/ground/" + f.name, f.bytes);
        if (with_data) {
            const std::vector<u8> bytes = converted(line("/defs/pine.def", 100, 0, 100) + line("/defs/fern.def", 300, 0, 300));
            write_file("/maps/ground/plant_server.data", std::string(bytes.begin(), bytes.end()));
        }
        write_file("/maps/ground/world.esc", std::string("entity \"world.map\" { evalues { \"path\" : \"/maps/ground\" } }\n"
                                                         "entity \"plants.server\" { }\n") +
                                                 (second ? "entity \"plants.server\" { }\n" : ""));
        game_world_proc* w = running();
        if (!w) return nullptr;
        host_messages_reset();
        (void)w->spawn_script(folder, "/maps/ground/world.esc", bridge_mode_hunt);
        return w;
    }
    static plant_server_t* server_of(game_world_proc* w)
    {
        c_item_t* item = w->bridge->get(slot_plant_server);
        return item ? dynamic_cast<plant_server_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
};

TEST_F(plant_world_t, a_level_without_its_data_file_says_so_and_leaves_the_slot_free)
{
    game_world_proc* w = spawn(false);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "cannot open /maps/ground/plant_server.data"), 1);
    EXPECT_EQ(w->bridge->get(slot_plant_server), nullptr);
}

// The level folder names a place in the data folder: one that climbs out of it, or writes its
// separators backwards, is refused before anything is opened.
class plant_world_folder_t : public plant_world_t, public testing::WithParamInterface<const char*> {};

TEST_P(plant_world_folder_t, out_of_the_data_folder_is_refused)
{
    game_world_proc* w = spawn(true, false, GetParam());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, std::string("unusable level folder \"") + GetParam() + "\" for plant_server.data"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "cannot open"), 0);
    EXPECT_EQ(w->bridge->get(slot_plant_server), nullptr);
}
INSTANTIATE_TEST_SUITE_P(folders, plant_world_folder_t, testing::Values("/maps/ground/../ground", "\\maps\\ground"));

TEST_F(plant_world_t, a_level_with_its_data_file_loads_collides_and_registers_once)
{
    game_world_proc* w = spawn(true, true);
    ASSERT_NE(w, nullptr);
    plant_server_t* s = server_of(w);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loaded);
    EXPECT_EQ(s->inst_total, 2u);
    EXPECT_NE(s->cgrid, nullptr);
    EXPECT_EQ(log_count_containing(msg_message, "plant server memory usage"), 2);
    EXPECT_EQ(log_count_containing(msg_error, "[game_bridge_t] plant server already registered"), 1);
    run_frames(3);
    EXPECT_EQ(server_of(w), s);
}

// "map demo_hunt" on the build's data folder: the valley's plants load from the file the build
// converts, with their models, and nothing is reported as an error.
TEST_F(plant_world_t, the_shipped_demo_valley_loads_its_plants)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    plant_server_t* s = server_of(w);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->loaded);
    EXPECT_EQ(s->def_count, 3u);
    EXPECT_EQ(s->inst_total, 25u);
    EXPECT_GE(s->defs[0].wind_bone, 0);
    EXPECT_EQ(log_count_containing(msg_message, "plant server memory usage"), 1);
    for (const log_line_t& l : log_lines()) EXPECT_NE(l.level, msg_error) << l.text;
}

}  // namespace
