// The plant server's drawing: the level each plant draws at by distance, field of view and play
// or editor, the draw list of the cells in view (far first, at most 4096), the shadows it builds
// (budget, low sun, g_shadows) and the billboard batches of 32 quads.
#include "environment/vegetation/plant_server.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "environment/scenery/shadow_decal.h"
#include "environment/vegetation/plant_bboard_pool.h"
#include "environment/vegetation/plant_shadow_pool.h"
#include "testkit/testkit.h"
#include "tests/support/psm_host.h"
#include "tolv/engine.h"
#include "tolv/def_loader.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "world/collision/cd_geo_box.h"

namespace {

// A tree that turns to LOD 1 at 2000 and to a billboard at 4000; a bush without billboard that
// turns to LOD 1 at 1000. Neither names a model file, so their plants stand without models.
constexpr const char* tree_def = "tree { type = \"tree\" lod_dist01 = 2000 billboard = \"/materials/tree_bb.mat\" "
                                 "billboard_dist = 4000 decal = \"/materials/shadow.mat\" }\n";
constexpr const char* bush_def = "bush { type = \"plant\" lod_dist01 = 1000 }\n";

struct plant_at_t { u32 kind; vec3 position; };

// The bytes of a data file: kinds 0 ("/defs/tree.def") and 1 ("/defs/bush.def").
std::string data_file(const std::vector<plant_at_t>& plants)
{
    std::string out;
    auto u32_le = [&out](u32 v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i))); };
    auto f32_le = [&u32_le](f32 f) { u32 b; std::memcpy(&b, &f, 4); u32_le(b); };
    u32_le(static_cast<u32>(plants.size()));
    u32_le(2);
    const char* paths[] = {"/defs/tree.def", "/defs/bush.def"};
    for (u32 k = 0; k < 2; ++k) {
        out += paths[k];
        out.push_back('\0');
        u32 n = 0;
        for (const plant_at_t& p : plants) n += p.kind == k;
        u32_le(n);
        for (const plant_at_t& p : plants) {
            if (p.kind != k) continue;
            for (f32 v : {p.position.x, p.position.y, p.position.z, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f}) f32_le(v);
        }
    }
    return out;
}

class plant_server_draw_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        table = *psm_bind_host_for_tests();
        module_set_host(&table);
        ASSERT_TRUE(def_loader_register());
        write_file("/defs/plant_server.def", "plant_server { grid_size = 1000 }\n");
        write_file("/defs/tree.def", tree_def);
        write_file("/defs/bush.def", bush_def);
        server = new plant_server_t();
        server->set_name(nullptr);
        // The camera at the origin looks along -z through a view of 65 degrees reaching 20000.
        gfx_view_reset();
        gfx_camera_reset();
        const gfx_view_t view{10.0f, 20000.0f, 65.0f, 0, 0, 640, 480};
        ASSERT_TRUE(gfx_view_push(&view));
    }
    void TearDown() override
    {
        delete server;
        gfx_view_reset();
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    void load(const std::vector<plant_at_t>& plants)
    {
        const std::string bytes = data_file(plants);
        ASSERT_TRUE(server->load_data(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()), "test"));
    }

    host_api_t table{};
    plant_server_t* server = nullptr;
};

// Distances straight ahead, lodswitch 1/3 (factor 1): at 65 degrees (zoom 1) the tree switches at
// 2000 and 4000; at 40 degrees the zoom squared is (tan 20 / tan 32.5)^2 = 0.3264, so the
// switches move out by 1 / 0.5713 to 3501 and 7002.
struct level_case_t { const char* name; u32 kind; f32 distance; f32 fov; bool play; i32 level; };
const level_case_t level_cases[] = {
    {"near_tree_full_model", 0, 1500, 65, true, 0},
    {"tree_past_2000_reduced", 0, 2500, 65, true, 1},
    {"tree_past_4000_billboard", 0, 5000, 65, true, -1},
    {"at_40_degrees_2500_is_still_full", 0, 2500, 40, true, 0},
    {"at_40_degrees_5000_is_still_reduced", 0, 5000, 40, true, 1},
    {"at_40_degrees_8000_is_a_billboard", 0, 8000, 40, true, -1},
    {"editor_never_billboards", 0, 15000, 65, false, 1},
    {"bush_without_billboard_stays_reduced", 1, 15000, 65, true, 1},
    {"bush_near_full_model", 1, 900, 65, true, 0},
};
class plant_server_level_t : public plant_server_draw_t, public testing::WithParamInterface<level_case_t> {};

TEST_P(plant_server_level_t, draws_each_plant_at_its_level)
{
    const level_case_t& c = GetParam();
    load({{c.kind, vec3(0.0f, 0.0f, -c.distance)}});
    server->play = c.play;
    const f32 z2 = plant_server_t::zoom_factor(c.fov);
    const f32 l2 = plant_server_t::lod_factor(1.0f / 3.0f);
    ASSERT_EQ(server->collect(vec3(), z2, l2), 1u);
    EXPECT_EQ(server->draw_list[0].level, c.level);
    EXPECT_EQ(server->draw_list[0].d2, static_cast<i32>(std::lround(c.distance * c.distance)));
}
INSTANTIATE_TEST_SUITE_P(cases, plant_server_level_t, testing::ValuesIn(level_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(plant_server_factors_t, lod_factor_and_zoom_follow_their_rules)
{
    EXPECT_FLOAT_EQ(plant_server_t::lod_factor(-1.0f), 0.25f);   // 0.5 squared at 0 or below
    EXPECT_FLOAT_EQ(plant_server_t::lod_factor(1.0f), 4.0f);     // 2 squared
    EXPECT_NEAR(plant_server_t::zoom_factor(65.0f), 1.0f, 1e-6f);
    EXPECT_LT(plant_server_t::zoom_factor(40.0f), plant_server_t::zoom_factor(65.0f));
}

TEST(plant_server_factors_t, g_shadows_0_and_2_or_a_dim_sun_draw_no_shadow)
{
    EXPECT_FALSE(plant_server_t::shadows_drawn(0, true));
    EXPECT_TRUE(plant_server_t::shadows_drawn(1, true));
    EXPECT_FALSE(plant_server_t::shadows_drawn(2, true));
    EXPECT_TRUE(plant_server_t::shadows_drawn(3, true));
    EXPECT_FALSE(plant_server_t::shadows_drawn(3, false));
}

TEST_F(plant_server_draw_t, past_4096_plants_in_view_the_rest_wait_and_the_list_runs_far_to_near)
{
    // 5000 bushes in a block of 50 x 100 ahead of the camera, all within the view.
    std::vector<plant_at_t> plants;
    for (u32 i = 0; i < 5000; ++i)
        plants.push_back({1, vec3(-1000.0f + 40.0f * static_cast<f32>(i % 50), 0.0f, -2000.0f - 40.0f * static_cast<f32>(i / 50))});
    load(plants);
    ASSERT_EQ(server->collect(vec3(), 1.0f, 1.0f), plant_draw_list_size);
    for (u32 i = 1; i < plant_draw_list_size; ++i) ASSERT_GE(server->draw_list[i - 1].d2, server->draw_list[i].d2) << i;
    // Plants behind the camera are not listed.
    load({{1, vec3(0, 0, -500)}, {1, vec3(0, 0, 500)}});
    ASSERT_EQ(server->collect(vec3(), 1.0f, 1.0f), 1u);
    EXPECT_EQ(server->draw_list[0].inst->position.z, -500.0f);
}

// Flat ground whose top face is y = 0, under every shadow box of these tests.
cd_geo_box_t* make_ground()
{
    auto* g = new cd_geo_box_t();
    const vec3 size(40000.0f, 1000.0f, 40000.0f);
    EXPECT_TRUE(g->build_box(&size, nullptr, 3, -1));
    g->xf.position = vec3(0.0f, -500.0f, 0.0f);
    return g;
}

TEST_F(plant_server_draw_t, shadows_are_built_five_a_frame_only_under_a_sun_above_0_174)
{
    std::vector<plant_at_t> plants;
    for (u32 i = 0; i < 7; ++i) plants.push_back({0, vec3(200.0f * static_cast<f32>(i) - 600.0f, 0.0f, -1000.0f)});
    load(plants);
    ASSERT_GE(server->defs[0].decal_set, 0);
    server->defs[0].decal_width = 40;   // the kind has no model to measure its footprint from
    server->defs[0].decal_depth = 200;
    ASSERT_TRUE(server->prepare_draw());   // the pool holds a node for each plant with a footprint
    cd_geo_box_t* ground = make_ground();
    struct sun_case_t { const char* name; f32 sun_y; u32 built; };
    for (const sun_case_t& s : {sun_case_t{"low_sun", 0.17f, 0u}, sun_case_t{"high_sun", 0.8f, 5u}}) {
        SCOPED_TRACE(s.name);
        server->sun = vec3(0.0f, s.sun_y, std::sqrt(1.0f - s.sun_y * s.sun_y));
        server->away_from_sun = vec3(0.0f, 0.0f, -1.0f);
        ASSERT_EQ(server->collect(vec3(), 1.0f, 1.0f), 7u);
        server->new_shadow_budget = plant_new_shadows_per_frame;
        for (u32 i = 0; i < server->draw_count; ++i) server->draw_shadow(server->draw_list[i], ground, false);
        u32 built = 0;
        for (u32 i = 0; i < server->inst_total; ++i) built += server->insts[i].decal != nullptr;
        EXPECT_EQ(built, s.built);
        EXPECT_EQ(server->decal_sets[0].node_count, s.built);
    }
    // The next frame builds the other two; a non-interactive scene builds past the budget.
    server->new_shadow_budget = plant_new_shadows_per_frame;
    for (u32 i = 0; i < server->draw_count; ++i) server->draw_shadow(server->draw_list[i], ground, false);
    EXPECT_EQ(server->decal_sets[0].node_count, 7u);
    EXPECT_EQ(server->shadow_nodes->in_use(), 7u);
    // Releasing a cell's shadows gives every node back.
    for (u32 c = 0; c < server->cell_count; ++c) server->release_shadows(server->cells[c]);
    EXPECT_EQ(server->shadow_nodes->in_use(), 0u);
    EXPECT_EQ(server->decal_sets[0].node_count, 0u);
    server->new_shadow_budget = 0;
    for (u32 i = 0; i < server->draw_count; ++i) server->draw_shadow(server->draw_list[i], ground, true);
    EXPECT_EQ(server->decal_sets[0].node_count, 7u);
    delete ground;
}

int allocations = 0;
void* counting_alloc(size_t n)
{
    ++allocations;
    return tw_mem_sys_alloc(n);
}
void* counting_calloc(size_t count, size_t n)
{
    ++allocations;
    return tw_mem_sys_calloc(count, n);
}

// Frames of a camera walking through 400 trees, after one frame of warm-up: culling, shadows
// built and released, billboards batched, all from what the load sized.
TEST_F(plant_server_draw_t, drawing_frames_allocate_nothing)
{
    std::vector<plant_at_t> plants;
    for (u32 i = 0; i < 400; ++i)
        plants.push_back({0, vec3(-2000.0f + 200.0f * static_cast<f32>(i % 20), 0.0f, -200.0f * static_cast<f32>(i / 20))});
    load(plants);
    server->defs[0].decal_width = 40;
    server->defs[0].decal_depth = 200;
    ASSERT_TRUE(server->prepare_draw());
    server->sun = vec3(0.0f, 0.8f, 0.6f);
    server->away_from_sun = vec3(0.0f, 0.0f, -1.0f);
    cd_geo_box_t* ground = make_ground();
    const vec3 corners[4] = {vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0), vec3(1, 0, 0)};
    auto frame = [&](f32 z) {
        mat4 camera = mat4::identity();
        camera.m[3][2] = z;
        gfx_camera_load(&camera.m[0][0]);
        (void)server->collect(vec3(0.0f, 0.0f, z), 1.0f, 1.0f);
        server->new_shadow_budget = plant_new_shadows_per_frame;
        server->bboards->begin_frame();
        for (u32 i = 0; i < server->draw_count; ++i) {
            server->draw_shadow(server->draw_list[i], ground, false);
            if (server->draw_list[i].level == plant_level_billboard)
                (void)server->bboards->add_quad(nullptr, server->defs[0].billboard, corners);
        }
        for (u32 c = 0; c < server->cell_count; ++c)
            if (server->cells[c].parity != (server->frame_parity ^ 1)) server->release_shadows(server->cells[c]);
    };
    frame(6000.0f);
    table.mem_sys_alloc = &counting_alloc;
    table.mem_sys_calloc = &counting_calloc;
    allocations = 0;
    for (int f = 0; f < 20; ++f) frame(6000.0f - 300.0f * static_cast<f32>(f));
    table.mem_sys_alloc = &tw_mem_sys_alloc;
    table.mem_sys_calloc = &tw_mem_sys_calloc;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(server->shadow_nodes->in_use(), 0u);
    delete ground;
}

TEST_F(plant_server_draw_t, shadows_fade_between_3000_and_4000_and_none_is_kept_past_it)
{
    server->shadow_alpha = 200;
    EXPECT_EQ(server->shadow_alpha_at(1000 * 1000), 200);
    EXPECT_EQ(server->shadow_alpha_at(9000000), 200);
    // (16,000,000 - 12,500,000) x 200 / 7,000,000 = 100.
    EXPECT_EQ(server->shadow_alpha_at(12500000), 100);
    EXPECT_EQ(server->shadow_alpha_at(16000000), 0);
}

TEST(plant_bboard_pool_t, batches_hold_32_quads_of_one_material_and_the_pool_bounds_them)
{
    host_reset_all();
    module_bind_host_for_tests();
    ASSERT_TRUE(tolv_engine_bind(host_module()));   // the engine makes the batches' prototypes
    {
        plant_bboard_pool_t pool;
        // The shared tables: quad 1 reads vertices 4 to 7 as two triangles, bottom left first.
        EXPECT_EQ(pool.shared.indices[6], 4);
        EXPECT_EQ(pool.shared.indices[11], 7);
        EXPECT_EQ(pool.shared.texcoords[5][1], 0.0f);
        EXPECT_EQ(pool.shared.colours[127], 0xFFFFFFFFu);
        ASSERT_TRUE(pool.setup(3));
        pool.begin_frame();
        auto* a = reinterpret_cast<c_item_t*>(0x10);   // materials are compared, never read here
        auto* b = reinterpret_cast<c_item_t*>(0x20);
        const vec3 corners[4] = {vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0), vec3(1, 0, 0)};
        for (int i = 0; i < 40; ++i) ASSERT_TRUE(pool.add_quad(nullptr, a, corners));
        EXPECT_EQ(pool.used, 2u);
        EXPECT_EQ(pool.batches[0].vertex_count, 128u);
        EXPECT_EQ(pool.batches[0].index_count, 192u);
        EXPECT_EQ(pool.batches[1].vertex_count, 32u);
        ASSERT_TRUE(pool.add_quad(nullptr, b, corners));   // another material starts a batch
        EXPECT_EQ(pool.used, 3u);
        EXPECT_FALSE(pool.add_quad(nullptr, a, corners));   // no batch is left for a fourth
        pool.begin_frame();
        EXPECT_TRUE(pool.add_quad(nullptr, a, corners));    // the next frame starts over
        pool.set_colour(0x80402010u);
        EXPECT_EQ(pool.shared.colours[0], 0x80402010u);
    }
    EXPECT_EQ(gfx_live_protos(), 0);
    module_set_host(nullptr);
    host_reset_all();
}

}  // namespace
