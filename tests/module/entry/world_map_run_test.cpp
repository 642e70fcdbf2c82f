// A builder-written map placed by a level script in a running world: its collision is one geom
// of the world's physics from init to destroy, the world's draw pass queues its meshes as
// render prototypes through its visibility tree, downward traces strike it with the map's
// feature ids, a walker crosses it frame by frame, and a broken folder ends only its entity.
// The sky and the particle wrapper draw through the same world.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gfx_target.h"
#include "tests/world/map/map_folder_test.h"
#include "tests/world/physics/walker.h"
#include "tests/world/physics/phys_test_scene.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "render/particle_system.h"
#include "module/module.h"
#include "world/entities/decal_placer.h"
#include "world/entities/decals_wrap_e.h"
#include "world/map/gdt_chunk.h"
#include "world/map/map_e.h"
#include "world/entities/particle_wrapper.h"
#include "world/map/world_map_e.h"

namespace {

class world_map_run_t : public game_client_test_t {
protected:
    // Boots into the front-end world and places an entity of the class (world.map or
    // world.sky) on the folder in it, with further exposed values; the entity, initialised,
    // or null.
    world_map_e* place_map(const std::string& folder, const std::vector<map_file_t>& files,
                           const std::string& cls = "world.map", const std::string& values = "")
    {
        for (const map_file_t& f : files) write_file(folder + "/" + f.name, f.bytes);
        write_file("/scripts/test_map.esc",
                   "entity \"" + cls + "\" { evalues { \"path\" : \"" + folder + "\" " + values + "} }\n");
        w = running();
        item = spawn_initialised("/scripts/test_map.esc");
        if (!item) return nullptr;
        return dynamic_cast<world_map_e*>(static_cast<entity_base_t*>(item->data));
    }

    // Runs the world's draw pass and queue pass from a camera at position looking along forward
    // (the camera's -z axis, so row 2 of its matrix is -forward) whose up axis is up; the
    // recorded draws.
    std::vector<std::string> draw_from(const vec3& position, const vec3& up, const vec3& forward)
    {
        gfx_camera_reset();
        const gfx_view_t view{1.0f, 1000.0f, 90.0f, 0, 0, 640, 480};
        EXPECT_TRUE(gfx_view_push(&view));
        const vec3 right(forward.y * up.z - forward.z * up.y, forward.z * up.x - forward.x * up.z,
                         forward.x * up.y - forward.y * up.x);
        const f32 camera[16] = {right.x,    right.y,    right.z,    0, up.x,       up.y,       up.z,       0,
                                -forward.x, -forward.y, -forward.z, 0, position.x, position.y, position.z, 1};
        gfx_camera_load(camera);
        host_gfx_clear_calls();
        w->draw_entities();
        w->queue_pass(game_client_ptr->fbuffer);
        (void)gfx_view_pop();
        return calls_starting("gfx_draw(");
    }

    // Draws the map from above, looking down on all of it, after a first draw that loads the
    // materials; then runs check on every mesh of its chunks with the recorded draw of the mesh's
    // positions (null when there is none).
    void check_each_mesh_drawn(world_map_e* map,
                               const std::function<void(u32 chunk, u32 index, const gdt_mesh_t* mesh,
                                                        const host_gfx_mesh_t* drawn)>& check)
    {
        const vec3 camera(32, 100, 32), up(0, 0, 1), down(0, -1, 0);
        (void)draw_from(camera, up, down);
        host_gfx_clear_meshes();
        (void)draw_from(camera, up, down);
        ASSERT_EQ(map->drawn, 6u);
        for (u32 c = 0; c < map->chunks.index.chunk_count; ++c) {
            const auto* data = static_cast<const gdt_chunk_t*>(map->chunks.chunks[c].geometry->data);
            for (u32 m = 0; m < data->count; ++m) {
                SCOPED_TRACE(testing::Message() << "chunk " << c << " mesh " << m);
                const gdt_mesh_t* mesh = data->meshes[m];
                const std::vector<f32> positions(&mesh->positions[0].x, &mesh->positions[0].x + 3 * mesh->vertex_count);
                const host_gfx_mesh_t* drawn = nullptr;
                for (i32 i = 0; i < host_gfx_mesh_count(); ++i)
                    if (host_gfx_mesh(i)->positions == positions) drawn = host_gfx_mesh(i);
                check(c, m, mesh, drawn);
            }
        }
    }

    // Casts the world's own mark of the block script straight down onto the point (x, z); the
    // block's decal entity, or null.
    decals_wrap_e* cast_down(const char* path, float x, float z, c_item_t** mark_out = nullptr)
    {
        const vec3 from(x, 50, z), to(x, -50, z);
        c_item_t* mark = w->project_decal(&from, &to, nullptr, path, nullptr);
        if (mark_out) *mark_out = mark;
        return mark ? dynamic_cast<decals_wrap_e*>(static_cast<entity_base_t*>(mark->data)) : nullptr;
    }

    // The map in a running world and a textured 2 x 2 mark at "/decals/mark.esc", drawn by the
    // blob shader of the decal instance; false when the map cannot be placed.
    bool map_with_mark()
    {
        write_file("/m/mark.mat", "material { shader = \"unlit_blob\" texture0 = \"/t/mark.tobj\" }");
        write_file("/t/mark.tobj", "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
        write_file("/shaders/arb/unlit.fgl", "program\n");
        write_map_materials();   // the map's meshes are drawn beside the mark
        write_file("/decals/mark.esc", "entity \"decals.wrap\" { evalues { \"material\" : \"/m/mark.mat\" "
                                       "\"x_scale\" : \"2\" \"y_scale\" : \"2\" } }\n");
        return place_map("/maps/run", small_map()) != nullptr;
    }

    // The map builder's two materials ("shaders/terrain.tga", "shaders/box.tga") as unlit
    // textured materials of the "plain" instance, with the program the unlit shader binds.
    void write_map_materials()
    {
        for (const char* name : {"terrain", "box"}) {
            write_file(std::string("/materials/") + name + ".mat",
                       std::string("material { shader = \"plain\" texture0 = \"/t/") + name + ".tobj\" }");
            write_file(std::string("/t/") + name + ".tobj",
                       "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
        }
        write_file("/shaders/arb/unlit.fgl", "program\n");
    }

    game_world_proc* w = nullptr;
    c_item_t* item = nullptr;
};

TEST_F(world_map_run_t, the_world_draws_the_map_through_its_visibility_tree_as_queued_prototypes)
{
    write_map_materials();   // a mesh is drawn through its material's shader
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->vtree, nullptr);
    // Above the middle, looking down: four tiles of 33 x 33 vertices and 32 x 32 quads, and
    // two boxes of six four-cornered faces.
    const std::string tile = "gfx_draw(fb1, 1089, 6144)", box = "gfx_draw(fb1, 24, 36)";
    std::vector<std::string> draws = draw_from({32, 100, 32}, {0, 0, 1}, {0, -1, 0});
    EXPECT_EQ(std::count(draws.begin(), draws.end(), tile), 4);
    EXPECT_EQ(std::count(draws.begin(), draws.end(), box), 2);
    EXPECT_EQ(map->drawn, 6u);
    // Looking up from there nothing of the map is in view.
    draws = draw_from({32, 100, 32}, {0, 0, -1}, {0, 1, 0});
    EXPECT_EQ(std::count(draws.begin(), draws.end(), tile), 0);
    EXPECT_EQ(std::count(draws.begin(), draws.end(), box), 0);
    EXPECT_EQ(map->drawn, 0u);
    EXPECT_EQ(gfx_live_protos(), 0);   // the queue pass dropped every prototype
}

// Each drawn mesh goes through its material's shader with its own streams: the shader binds the
// material's program and texture before the draw, and the recorded draw holds the mesh's
// positions, first coordinates and triangles as the chunk keeps them.
TEST_F(world_map_run_t, a_map_mesh_is_drawn_through_its_material_with_its_streams)
{
    write_map_materials();
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    u32 matched = 0;
    check_each_mesh_drawn(map, [&](u32, u32, const gdt_mesh_t* mesh, const host_gfx_mesh_t* drawn) {
        const std::vector<f32> uv(mesh->uv0, mesh->uv0 + 2 * mesh->vertex_count);
        const std::vector<u16> indices(mesh->indices, mesh->indices + mesh->index_count);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->texcoords, uv);
        EXPECT_EQ(drawn->indices, indices);
        const std::string line = "gfx_draw(fb1, " + std::to_string(mesh->vertex_count) + ", " +
                                 std::to_string(mesh->index_count) + ")";
        EXPECT_STREQ(host_gfx_call(drawn->call), line.c_str());
        // The unlit shader's program and the material's texture are bound before the draw.
        const bool tile = mesh->flags & gdt_mesh_lightmapped;
        const std::string texture = std::string("gfx_texture_object(fb1, 0, /t/") + (tile ? "terrain" : "box") + ".tobj)";
        i32 bound = -1, program = -1;
        for (i32 i = drawn->call - 1; i >= 0 && (bound < 0 || program < 0); --i) {
            if (bound < 0 && std::string(host_gfx_call(i)).rfind("gfx_texture_object(fb1, 0,", 0) == 0) bound = i;
            if (program < 0 && std::string(host_gfx_call(i)).rfind("gfx_texture_shader(fb1,", 0) == 0) program = i;
        }
        ASSERT_GE(bound, 0);
        ASSERT_GE(program, 0);
        EXPECT_STREQ(host_gfx_call(bound), texture.c_str());
        EXPECT_STREQ(host_gfx_call(program), "gfx_texture_shader(fb1, /shaders/arb/unlit.fgl)");
        ++matched;
    });
    EXPECT_EQ(matched, 6u);
    EXPECT_EQ(gfx_live_protos(), 0);
}

// The texture bound on a unit for the draw at call: the last bind of the unit since the draw
// before it, by name; "" when the unit was not bound in between.
std::string bound_for_draw(i32 call, i32 unit)
{
    const std::string prefix = "gfx_texture_object(fb1, " + std::to_string(unit) + ", ";
    for (i32 i = call - 1; i >= 0; --i) {
        const std::string line = host_gfx_call(i);
        if (line.rfind("gfx_draw(", 0) == 0) break;
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size(), line.size() - prefix.size() - 1);
    }
    return "";
}

// A light-mapped mesh is drawn with its light map on texture unit 1 and its second texture
// coordinates in the stream. A mesh without one draws as it did before light maps: unit 0
// alone, no second coordinates. Without light map here: the boxes (not flagged), and the tile of
// chunk 1, whose light-map file holds one group of no light maps.
TEST_F(world_map_run_t, a_light_mapped_mesh_is_drawn_with_its_light_map_on_the_second_unit)
{
    write_map_materials();
    std::vector<map_file_t> files = small_map();
    for (map_file_t& f : files)
        if (f.name == "lmap0001") f.bytes = std::string(4, '\0');   // mesh reference 0, no light maps
    world_map_e* map = place_map("/maps/run", files);
    ASSERT_NE(map, nullptr);
    u32 lit = 0;
    check_each_mesh_drawn(map, [&](u32 c, u32 m, const gdt_mesh_t* mesh, const host_gfx_mesh_t* drawn) {
        ASSERT_NE(drawn, nullptr);
        const bool tile = mesh->flags & gdt_mesh_lightmapped;
        EXPECT_EQ(bound_for_draw(drawn->call, 0), tile ? "/t/terrain.tobj" : "/t/box.tobj");
        char lmap[64];
        std::snprintf(lmap, sizeof lmap, "/maps/run/lmap%04x#%u", c, m);
        if (tile && c != 1) {
            ++lit;
            EXPECT_EQ(bound_for_draw(drawn->call, 1), lmap);
            EXPECT_EQ(drawn->texcoords1, std::vector<f32>(mesh->uv1, mesh->uv1 + 2 * mesh->vertex_count));
        } else {
            EXPECT_EQ(bound_for_draw(drawn->call, 1), "");
            EXPECT_TRUE(drawn->texcoords1.empty());
        }
    });
    EXPECT_EQ(lit, 3u);
    EXPECT_EQ(gfx_live_protos(), 0);
    // The textures live as long as their chunks.
    const auto live_textures = [] {
        host_cache_view_t rows[512];
        const i32 n = std::min(host_cache_items(rows, 512), 512);
        int textures = 0;
        for (i32 i = 0; i < n; ++i) textures += std::string(rows[i].name).rfind("/maps/run/lmap", 0) == 0 &&
                                                std::string(rows[i].name).find('#') != std::string::npos;
        return textures;
    };
    EXPECT_EQ(live_textures(), 3);
    for (u32 c = 0; c < map->chunks.index.chunk_count; ++c) map->chunks.unload(c);
    EXPECT_EQ(live_textures(), 0);
}

// With each host allocation of a frame that loads the map's four chunks failing in turn, a
// light-map texture (or a chunk's list of them) that cannot be made is reported, naming the
// chunk, and its tile is still drawn, without light map; the other tiles keep theirs.
TEST_F(world_map_run_t, a_light_map_texture_that_cannot_be_made_is_reported_and_its_mesh_drawn_without)
{
    write_map_materials();
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    const vec3 camera(32, 100, 32), up(0, 0, 1), down(0, -1, 0);
    const std::string tile = "gfx_draw(fb1, 1089, 6144)";
    (void)draw_from(camera, up, down);   // the materials, the frame data and the queue blocks in place
    const auto unload_all = [&] {
        for (u32 c = 0; c < map->chunks.index.chunk_count; ++c) {
            map->chunks.unload(c);
            map->chunks.chunks[c].failed = 0;   // a chunk refused in one run loads again in the next
        }
    };
    int reported = 0;
    const i64 count = fail_each_allocation(unload_all, [&] {
        const std::vector<std::string> draws = draw_from(camera, up, down);
        int lmap_binds = 0, without = 0;
        for (i32 i = 0; i < host_gfx_call_count(); ++i)
            lmap_binds += std::string(host_gfx_call(i)).rfind("gfx_texture_object(fb1, 1, ", 0) == 0;
        for (u32 c = 0; c < 4; ++c) {
            const std::string chunk = std::to_string(c);
            without += log_count(msg_error, "[map_chunks_t] no light-map texture for mesh 0 of chunk " + chunk +
                                                "; it is drawn without") +
                       log_count(msg_error, "[map_chunks_t] no light-map textures for chunk " + chunk +
                                                "; its 1 light-mapped meshes are drawn without");
        }
        const bool all_tiles = std::count(draws.begin(), draws.end(), tile) == 4;
        if (without > 0) {
            ++reported;
            EXPECT_TRUE(all_tiles);
            EXPECT_EQ(lmap_binds, 4 - without);
        }
        unload_all();
        return all_tiles;
    });
    EXPECT_GT(count, 0);
    EXPECT_GE(reported, 4 * 2);   // per chunk at least the list and the texture's own block
    EXPECT_EQ(gfx_live_protos(), 0);
}

// The ground is solid to every query mode: placing on the ground, posture and eye probes,
// shadows, cameras and projectiles all filter their traces, and a map owned by its entity would
// be skipped by the modes that skip the map entity's types.
TEST_F(world_map_run_t, every_filter_mode_strikes_the_ground)
{
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->collision->owner_entity, nullptr);
    EXPECT_EQ(map->collision->map_entity, map);
    const vec3 from(20.25f, 50, 3.25f), to(20.25f, -50, 3.25f);
    for (u32 mode = 0; mode < cd_filter_mode_count; ++mode) {
        SCOPED_TRACE(mode);
        const cd_filter_t filter = {&cd_filter_by_mode, mode};
        const cd_hit_t* hit = phys_trace(&w->phys, &from, &to, &filter, nullptr, 0, 0);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->geom, static_cast<const cd_geo_t*>(map->collision));
        EXPECT_EQ(phys_line_clear(&w->phys, &from, &to, &filter, nullptr, 0, 0), 0u);
    }
    const cd_hit_t* probe = phys_trace(&w->phys, &from, &to, &cd_probe_filter, nullptr, 0, 0);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->geom, static_cast<const cd_geo_t*>(map->collision));
}

TEST_F(world_map_run_t, downward_traces_in_the_world_strike_the_map_with_its_feature_ids)
{
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->phys, &w->phys);
    // A quarter into a quad strikes its first triangle (v00, v10, v01), the plane through the
    // three samples; a box is struck on its top face.
    const auto on_quad = [](int i, int j) {
        const float h00 = map_rolling_height(i, j);
        return h00 + (map_rolling_height(i + 1, j) - h00) * 0.25f + (map_rolling_height(i, j + 1) - h00) * 0.25f;
    };
    struct down_t {
        const char* name;
        float x, z;
        u32 feature;   // mesh reference << 16 | index position of the triangle (0: any)
        float y;
    };
    const down_t cases[] = {
        {"chunk_0_tile", 20.25f, 3.25f, (0u << 16) | ((3 * 32 + 20) * 6), on_quad(20, 3)},
        {"chunk_3_tile", 63.25f, 63.25f, (4u << 16) | ((31 * 32 + 31) * 6), on_quad(63, 63)},
        {"first_box_top", 10.5f, 10.5f, 1u << 16, 8.0f},
    };
    for (const down_t& c : cases) {
        SCOPED_TRACE(c.name);
        const vec3 from(c.x, 50, c.z), to(c.x, -50, c.z);
        const cd_hit_t* hit = phys_trace(&w->phys, &from, &to, nullptr, nullptr, 0, 0);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->geom, static_cast<const cd_geo_t*>(map->collision));
        EXPECT_EQ(hit->feature >> 16, c.feature >> 16);
        if (c.feature & 0xFFFF) {
            EXPECT_EQ(hit->feature & 0xFFFF, c.feature & 0xFFFF);
        }
        EXPECT_NEAR(hit->point.y, c.y, 1e-3f);
    }
    // Once the entity is gone the world's physics holds nothing of the map.
    ASSERT_TRUE(w->entity_destroy(item));
    run_frames(1);
    const vec3 from(20, 50, 3), to(20, -50, 3);
    EXPECT_EQ(phys_trace(&w->phys, &from, &to, nullptr, nullptr, 0, 0), nullptr);
}

TEST_F(world_map_run_t, a_walker_crosses_the_map_as_the_world_runs)
{
    world_map_e* map = place_map("/maps/run", small_map(16));
    ASSERT_NE(map, nullptr);
    walker_t walker;
    walker.gravity = 50.0f;
    const float z = 30.0f;
    const vec3 size(1, 2, 1), start(2.0f, map_rolling_height(2.0f, z) + 1.5f, z);
    cd_geo_box_t* g = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(g, nullptr);
    g->set_position(&start);
    walker.own(g);
    phys_body_t body;
    walker.drive(&body, size, 80.0f, {0.5f, 0, 0});
    body.step_height = 1;
    body.attach_geom(g);
    ASSERT_TRUE(phys_geom_insert(&w->phys, g));

    float lowest = 1e9f;
    const i32 steps_before = w->physics_steps;
    for (int i = 0; i < 240 && w->physics_steps - steps_before < 110; ++i) {
        run_frames(1);
        const vec3 p = g->xf.position;
        lowest = std::fmin(lowest, p.y - 1.0f - map_rolling_height(p.x, p.z));
    }
    const vec3 p = g->xf.position;
    EXPECT_GT(p.x, 50.0f);   // across chunks 0 and 1 and four sector columns
    EXPECT_NEAR(p.z, z, 0.05f);
    EXPECT_GT(lowest, -0.1f);
    EXPECT_GT(walker.contacts, 0);
    (void)phys_geom_remove(&w->phys, g);
    body.detach_geom();
    g->release(1);
}

// A sky placed 1000 below its origin keeps its meshes 1000 below the camera wherever the
// camera goes: looking down shows all six, looking up none. The world holds the sky's item.
TEST_F(world_map_run_t, the_sky_is_drawn_around_the_camera_and_held_by_the_world)
{
    write_map_materials();   // a mesh is drawn through its material's shader
    world_map_e* sky = place_map("/maps/sky", small_map(), "world.sky", "\"position\" : \"0 1000 0\" ");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->vtree, nullptr);
    EXPECT_EQ(sky->collision, nullptr);
    EXPECT_EQ(w->held_item, item);
    const std::string tile = "gfx_draw(fb1, 1089, 6144)", box = "gfx_draw(fb1, 24, 36)";
    for (const vec3& camera : {vec3(32, 100, 32), vec3(5000, 2000, -7000)}) {
        SCOPED_TRACE(camera.x);
        std::vector<std::string> draws = draw_from(camera, {0, 0, 1}, {0, -1, 0});
        EXPECT_EQ(std::count(draws.begin(), draws.end(), tile), 4);
        EXPECT_EQ(std::count(draws.begin(), draws.end(), box), 2);
        draws = draw_from(camera, {0, 0, -1}, {0, 1, 0});
        EXPECT_EQ(std::count(draws.begin(), draws.end(), tile), 0);
    }
    // The sky's chunks stay however long the world runs.
    run_frames(1300);
    EXPECT_EQ(sky->chunks.loads, 4u);
    EXPECT_TRUE(sky->chunks.is_loaded(0));
    ASSERT_TRUE(w->entity_destroy(item));
    run_frames(1);
    EXPECT_EQ(w->held_item, nullptr);
}

// A wrapper 50 ahead of a camera at the origin: its system, turned up by 90 degrees of pitch,
// emits as the world runs and its particles are queued while its sphere is in view.
TEST_F(world_map_run_t, a_particle_wrapper_emits_as_the_world_runs_and_draws_while_in_view)
{
    write_file("/particles/puff.def", "particle { max_count = 31 live_time = 3.0 material = \"/m/puff.mat\" }\n");
    write_file("/m/puff.mat", "material { shader = \"unlit_blob\" texture0 = \"/t/puff.tobj\" }");
    write_file("/t/puff.tobj", "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
    write_file("/shaders/arb/unlit.fgl", "program\n");
    write_file("/scripts/test_map.esc",
               "entity \"particles.particle_wrapper\" { evalues { \"def_name\" : \"/particles/puff.def\" "
               "\"position\" : \"0 0 50\" \"visible_radius\" : \"10\" \"rotation\" : \"0 90 0\" "
               "\"use_partlab_displacement\" : \"0\" \"displacement\" : \"2 3 4\" } }\n");
    w = running();
    ASSERT_NE(w, nullptr);
    item = spawn_initialised("/scripts/test_map.esc");
    ASSERT_NE(item, nullptr);
    auto* wrapper = dynamic_cast<particle_wrapper_t*>(static_cast<entity_base_t*>(item->data));
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(wrapper->system, nullptr);
    EXPECT_FLOAT_EQ(wrapper->system->position.z, 50.0f);
    EXPECT_FLOAT_EQ(wrapper->system->displacement.y, 3.0f);
    EXPECT_EQ(wrapper->system->max_count, 31);
    run_frames(60);   // 1 s of the world: emissions at 0, 0.13, ... 0.91
    const u32 alive = wrapper->system->particles.get_count();
    EXPECT_EQ(alive, 8u);
    std::vector<std::string> draws = draw_from({0, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const std::string drawn = "gfx_draw(fb1, " + std::to_string(6 * alive) + ", " + std::to_string(6 * alive) + ")";
    EXPECT_EQ(std::count(draws.begin(), draws.end(), drawn), 1);
    // The system's prototype went through the particle instance's blob shader with its material.
    const i32 at = host_gfx_find_call(drawn.c_str(), 0);
    ASSERT_GE(at, 11);
    const std::string n = std::to_string(6 * alive);
    const std::vector<std::string> want = {
        "gfx_vertex_shader(fb1, 0)", "gfx_texture_shader(fb1, /shaders/arb/unlit.fgl)", "gfx_vertex_stream(fb1, " + n + ")",
        "gfx_index_stream(fb1, " + n + ")", "gfx_begin_statechange(fb1)", "gfx_texture_object(fb1, 0, /t/puff.tobj)",
        "gfx_matrix_identity(fb1, 1)", "gfx_cull_mode(fb1, 1)", "gfx_blend_func(fb1, 4, 6)", "gfx_depth_mask(fb1, 0)",
        "gfx_end_statechange(fb1)", drawn};
    std::vector<std::string> got;
    for (i32 i = at - 11; i <= at; ++i) got.emplace_back(host_gfx_call(i));
    EXPECT_EQ(got, want);
    draws = draw_from({0, 0, 0}, {0, 1, 0}, {0, 0, -1});   // turned away
    EXPECT_EQ(std::count(draws.begin(), draws.end(), drawn), 0);
    EXPECT_EQ(gfx_live_protos(), 1);   // the system's own; nothing queued is left
}

// A mark cast onto the first box's flat top lies on the top and on the ground just under it
// (each triangle's box sits at most a half size from the hit point, so no vertex is further than
// 1 + sqrt(3)), is drawn as one prototype of the decal instance with the
// placement's counts while in view, and fades out once the world lets it go.
TEST_F(world_map_run_t, a_decal_cast_onto_the_map_is_drawn_from_the_queue_and_fades_when_released)
{
    write_file("/m/mark.mat", "material { shader = \"unlit_blob\" }");   // queues draw only what has one
    write_file("/decals/mark.esc", "entity \"decals.wrap\" { evalues { \"material\" : \"/m/mark.mat\" \"x_scale\" : \"2\" "
                                   "\"y_scale\" : \"2\" } }\n");
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    c_item_t* mark = nullptr;
    decals_wrap_e* decal = cast_down("/decals/mark.esc", 10, 10, &mark);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->eflags & decal_generic_eflag, decal_generic_eflag);
    ASSERT_EQ(decal->wrap.placements.get_count(), 1u);
    const auto* r = static_cast<const decal_record_t*>(decal->wrap.placements.first());
    ASSERT_GE(r->vertex_count, 3u);
    u32 on_top = 0;
    for (u32 i = 0; i < r->vertex_count; ++i) {
        SCOPED_TRACE(i);
        const vec3 p = r->positions[i] + r->geom->xf.position;
        const vec3 d = p - vec3(10, 8, 10);
        EXPECT_LE(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 1.0f + std::sqrt(3.0f) + 1e-4f);
        if (std::fabs(p.y - 8.0f) < 1e-4f) ++on_top;
    }
    EXPECT_GE(on_top, 3u);
    const std::string drawn =
        "gfx_draw(fb1, " + std::to_string(r->vertex_count) + ", " + std::to_string(r->index_count) + ")";
    std::vector<std::string> draws = draw_from({10, 100, 10}, {0, 0, 1}, {0, -1, 0});
    EXPECT_EQ(std::count(draws.begin(), draws.end(), drawn), 1);
    draws = draw_from({10, 100, 10}, {0, 0, -1}, {0, 1, 0});   // looking up: out of view
    EXPECT_EQ(std::count(draws.begin(), draws.end(), drawn), 0);
    EXPECT_EQ(gfx_live_protos(), 0);

    // Let go (as the world does at its next scene): the entity empties, leaves the cache's
    // buckets and ends its block after 3 s.
    EXPECT_TRUE(eblock_cache_release_check(mark));
    EXPECT_EQ(decal->wrap.placements.get_count(), 0u);
    EXPECT_FLOAT_EQ(decal->wrap.fade, decal_fade_time);
    EXPECT_EQ(eblock_cache_count(decal->bucket), 0u);
    const u32 entities = w->entity_count();
    run_frames(170);
    EXPECT_GT(decal->wrap.fade, 0.0f);
    EXPECT_EQ(w->entity_count(), entities);
    run_frames(20);   // decal ended: do not touch it again
    EXPECT_EQ(w->entity_count(), entities - 1);
}

// The call log's line of a draw of the placement's counts.
std::string draw_line_of(const decal_record_t* r)
{
    return "gfx_draw(fb1, " + std::to_string(r->vertex_count) + ", " + std::to_string(r->index_count) + ")";
}

// The translation of the last world matrix loaded at or before the call.
vec3 loaded_translation(i32 call)
{
    for (i32 i = call; i >= 0; --i) {
        vec3 t;
        if (std::sscanf(host_gfx_call(i), "gfx_matrix_load(fb1, 1, %f %f %f)", &t.x, &t.y, &t.z) == 3) return t;
    }
    ADD_FAILURE() << "no world matrix before call " << call;
    return vec3();
}

// A 2 x 2 mark cast down at (10, 10) onto the first box's top (x and z 8 .. 12 at height 8) is
// drawn by the blob shader from the placement's own arrays: the recorded draw has its vertex and
// index counts, and its vertices, moved by the loaded world matrix (the geom's position), include
// the square 9 .. 11 cut out of the top. The top's frame has x along world x and y along world z,
// so a top vertex has the coordinates ((x - 9) / 2, (z - 9) / 2).
TEST_F(world_map_run_t, a_decal_is_drawn_with_its_positions_and_coordinates)
{
    ASSERT_TRUE(map_with_mark());
    decals_wrap_e* decal = cast_down("/decals/mark.esc", 10, 10);
    ASSERT_NE(decal, nullptr);
    ASSERT_NE(decal->wrap.material, nullptr);
    const auto* r = static_cast<const decal_record_t*>(decal->wrap.placements.first());
    ASSERT_NE(r, nullptr);
    const std::string drawn = draw_line_of(r);
    const std::vector<std::string> draws = draw_from({10, 100, 10}, {0, 0, 1}, {0, -1, 0});
    ASSERT_EQ(std::count(draws.begin(), draws.end(), drawn), 1);
    const i32 call = host_gfx_find_call(drawn.c_str(), 0);
    const host_gfx_mesh_t* mesh = nullptr;
    for (i32 i = 0; i < host_gfx_mesh_count(); ++i)
        if (host_gfx_mesh(i)->call == call) mesh = host_gfx_mesh(i);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->positions.size(), 3u * r->vertex_count);
    ASSERT_EQ(mesh->texcoords.size(), 2u * r->vertex_count);
    ASSERT_EQ(mesh->colours.size(), r->vertex_count);
    ASSERT_EQ(mesh->indices.size(), r->index_count);
    for (const u16 index : mesh->indices) EXPECT_LT(index, r->vertex_count);
    const vec3 translation = loaded_translation(call);
    EXPECT_EQ(translation, r->geom->xf.position);

    struct corner_t {
        vec3 at;
        f32 u, v;
    };
    const corner_t corners[] = {{{9, 8, 9}, 0, 0}, {{11, 8, 9}, 1, 0}, {{11, 8, 11}, 1, 1}, {{9, 8, 11}, 0, 1}};
    u32 found = 0;
    for (u32 i = 0; i < r->vertex_count; ++i) {
        SCOPED_TRACE(i);
        const vec3 p = vec3(mesh->positions[3 * i], mesh->positions[3 * i + 1], mesh->positions[3 * i + 2]) + translation;
        const f32 u = mesh->texcoords[2 * i], v = mesh->texcoords[2 * i + 1];
        EXPECT_GE(u, -1e-5f);
        EXPECT_LE(u, 1.0f + 1e-5f);
        EXPECT_GE(v, -1e-5f);
        EXPECT_LE(v, 1.0f + 1e-5f);
        EXPECT_EQ(mesh->colours[i], 0xFFFFFFFFu);
        if (std::fabs(p.y - 8.0f) > 1e-4f) continue;   // on the ground under the box
        EXPECT_NEAR(u, (p.x - 9.0f) * 0.5f, 1e-4f);
        EXPECT_NEAR(v, (p.z - 9.0f) * 0.5f, 1e-4f);
        for (const corner_t& c : corners) {
            const vec3 d = p - c.at;
            if (d.x * d.x + d.y * d.y + d.z * d.z < 1e-8f) {
                ++found;
                EXPECT_NEAR(u, c.u, 1e-4f);
                EXPECT_NEAR(v, c.v, 1e-4f);
            }
        }
    }
    EXPECT_GE(found, 4u);   // each corner at least once (the two triangles share two)
    EXPECT_EQ(gfx_live_protos(), 0);
}

// A placement dropped after the draw pass, before the queue pass, leaves its prototype holding
// packets that answer nothing: the queue pass draws nothing of it and reads no freed record, and
// the packets go with the prototype.
TEST_F(world_map_run_t, a_decal_dropped_before_the_queue_pass_is_not_drawn)
{
    ASSERT_TRUE(map_with_mark());
    struct drop_case_t {
        const char* name;
        void (*drop)(c_item_t* mark, decals_wrap_e* decal);
    };
    const drop_case_t cases[] = {
        {"dropped_by_the_cache", [](c_item_t*, decals_wrap_e* d) { (void)d->drop_oldest(1); }},
        {"released_by_the_world", [](c_item_t* m, decals_wrap_e*) {
             (void)eblock_cache_release_check(m);
         }},
        {"ended_with_its_block", [](c_item_t*, decals_wrap_e* d) { (void)d->proc->destroy_eblock(d->item); }},
    };
    const vec3 camera(10, 100, 10), up(0, 0, 1), down(0, -1, 0);
    for (const drop_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        c_item_t* mark = nullptr;
        decals_wrap_e* decal = cast_down("/decals/mark.esc", 10, 10, &mark);
        ASSERT_NE(decal, nullptr);
        const auto* r = static_cast<const decal_record_t*>(decal->wrap.placements.last());
        const std::string drawn = draw_line_of(r);
        std::vector<std::string> draws = draw_from(camera, up, down);
        EXPECT_GE(std::count(draws.begin(), draws.end(), drawn), 1);
        const i64 blocks = host_memory_live_blocks();

        // The draw pass queues the placement; it is dropped, or its entity ends, before the queue pass.
        w->draw_entities();
        c.drop(mark, decal);
        host_gfx_clear_calls();
        w->queue_pass(game_client_ptr->fbuffer);
        for (i32 i = 0; i < host_gfx_call_count(); ++i) EXPECT_STRNE(host_gfx_call(i), drawn.c_str());
        EXPECT_EQ(gfx_live_protos(), 0);
        // The two packets went with the prototype (an ended entity took its own blocks too).
        if (std::string(c.name) == "ended_with_its_block") {
            EXPECT_LT(host_memory_live_blocks(), blocks - 2);
        }
        else EXPECT_EQ(host_memory_live_blocks(), blocks - 2);
    }
}

// A placement's packets are made at its first draw and kept, and the prototypes of a frame reuse
// the blocks of the frame before: a later frame takes nothing from the host, the world matrices
// coming from the frame data.
TEST_F(world_map_run_t, a_decal_makes_its_packets_once)
{
    ASSERT_TRUE(map_with_mark());
    decals_wrap_e* decal = cast_down("/decals/mark.esc", 10, 10);
    ASSERT_NE(decal, nullptr);
    const auto* r = static_cast<const decal_record_t*>(decal->wrap.placements.first());
    const vec3 camera(10, 100, 10), up(0, 0, 1), down(0, -1, 0);
    (void)draw_from(camera, up, down);
    const r_packet_t* packet = r->vpacket;
    ASSERT_NE(packet, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        const i64 before = host_memory_allocations();
        const std::vector<std::string> draws = draw_from(camera, up, down);
        EXPECT_EQ(std::count(draws.begin(), draws.end(), draw_line_of(r)), 1);
        EXPECT_EQ(host_memory_allocations() - before, 0);
        EXPECT_EQ(r->vpacket, packet);
    }
}

// With each host allocation of a draw failing in turn, a refused packet or prototype is
// reported and the placement is left out of that frame; the world draws on.
TEST_F(world_map_run_t, a_decal_whose_packets_are_refused_is_skipped)
{
    ASSERT_TRUE(map_with_mark());
    const vec3 camera(10, 100, 10), up(0, 0, 1), down(0, -1, 0);
    decals_wrap_e* decal = nullptr;
    std::string drawn;
    const i64 count = fail_each_allocation(
        [&] {
            c_item_t* mark = nullptr;
            decal = cast_down("/decals/mark.esc", 10, 10, &mark);
            ASSERT_NE(decal, nullptr);
            (void)draw_from(camera, up, down);   // the frame data and queue blocks in place
            (void)decal->drop_oldest(1);         // the next placement has no packets yet,
            decal->wrap.release_spares();        //   nor spare ones to draw on
            decal = cast_down("/decals/mark.esc", 10, 10);
            ASSERT_NE(decal, nullptr);
            const auto* r = static_cast<const decal_record_t*>(decal->wrap.placements.last());
            drawn = draw_line_of(r);
        },
        [&] {
            const std::vector<std::string> draws = draw_from(camera, up, down);
            (void)decal->drop_oldest(1);   // gives the packets back: the placement's
            decal->wrap.release_spares();  //   and the spare ones it leaves its system
            const bool shown = std::count(draws.begin(), draws.end(), drawn) == 1;
            if (!shown) {
                EXPECT_EQ(log_count(msg_error, "[gfx] cannot allocate a render packet (decal_vpd)") +
                              log_count(msg_error, "[gfx] cannot allocate a render packet (decal_ipd)") +
                              log_count(msg_error, "[gfx] cannot allocate a render prototype"),
                          1);
            }
            return shown;
        });
    EXPECT_GE(count, 2);   // two packets at least (the prototype takes the block of the frame before)
}

// "decals.plain" lays the same cast only on the triangles in the plane of the one hit: the box's
// top, not the ground under it.
TEST_F(world_map_run_t, a_plain_decal_cast_onto_the_map_stays_in_the_plane_it_hit)
{
    write_file("/decals/plain.esc", "entity \"decals.plain\" { evalues { \"x_scale\" : \"2\" \"y_scale\" : \"2\" } }\n");
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    auto* decal = dynamic_cast<decals_plain_e*>(cast_down("/decals/plain.esc", 10, 10));
    ASSERT_NE(decal, nullptr);
    EXPECT_STREQ(decal->get_default_name(), "decals.plain");
    ASSERT_EQ(decal->wrap.placements.get_count(), 1u);
    const auto* r = static_cast<const decal_record_t*>(decal->wrap.placements.first());
    ASSERT_GE(r->vertex_count, 3u);
    for (u32 i = 0; i < r->vertex_count; ++i) {
        SCOPED_TRACE(i);
        const vec3 p = r->positions[i] + r->geom->xf.position;
        EXPECT_NEAR(p.y, 8.0f, 1e-4f);
        EXPECT_NEAR(p.x, 10.0f, 1.0f + 1e-4f);
        EXPECT_NEAR(p.z, 10.0f, 1.0f + 1e-4f);
    }
}

// A placer above the first box casts its three marks straight down at level start into one
// "decals.wrap" block; they are persistent, so the cache's trimming keeps them while a mark of
// the world's own (not persistent) comes and goes.
TEST_F(world_map_run_t, a_decal_placer_casts_persistent_marks_into_its_block_at_level_start)
{
    write_file("/decals/mark.esc", "entity \"decals.wrap\" { evalues { \"x_scale\" : \"2\" \"y_scale\" : \"2\" } }\n");
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    write_file("/scripts/placer.esc",
               "entity \"decals.wrap.placer\" { evalues { \"decal_script\" : \"/decals/mark.esc\" "
               "\"decal_count\" : \"3\" \"position\" : \"10 50 10\" \"project_direction\" : \"10 -50 10\" } }\n");
    c_item_t* placer_item = spawn_initialised("/scripts/placer.esc");
    ASSERT_NE(placer_item, nullptr);
    auto* placer = dynamic_cast<decal_placer_t*>(static_cast<entity_base_t*>(placer_item->data));
    ASSERT_NE(placer, nullptr);
    EXPECT_FLOAT_EQ(placer->project_direction.y, -100.0f);   // the point became the direction
    EXPECT_NEAR(placer->project_direction.x, 0.0f, 1e-5f);

    // The world's own cast of the same script finds the placer's block.
    decals_wrap_e* decal = cast_down("/decals/mark.esc", 10, 10);
    ASSERT_NE(decal, nullptr);
    ASSERT_EQ(decal->wrap.placements.get_count(), 4u);
    u32 persistent = 0;
    for (void* at = decal->wrap.placements.first(); at; at = decal->wrap.placements.next(at))
        persistent += static_cast<const decal_record_t*>(at)->persistent;
    EXPECT_EQ(persistent, 3u);
    // Trimming the bucket to nothing drops only the world's mark.
    eblock_cache_set_limit(decal->bucket, 1);
    eblock_cache_set_limit(decal->bucket, 1);
    EXPECT_EQ(decal->wrap.placements.get_count(), 3u);
    EXPECT_EQ(decal->wrap.fade, -1.0f);
}

// A spread turns each cast by its own seeded angles: the marks of a placer aimed down with 20
// degrees of pitch spread land at different points of the ground, the same ones for the same
// seed; the editor aims a new placer 10 units below itself.
TEST_F(world_map_run_t, a_decal_placer_spreads_its_marks_by_its_seed)
{
    write_file("/decals/mark.esc", "entity \"decals.wrap\" { evalues { \"x_scale\" : \"0.5\" \"y_scale\" : \"0.5\" } }\n");
    world_map_e* map = place_map("/maps/run", small_map());
    ASSERT_NE(map, nullptr);
    const auto centres = [&](const char* seed) {
        write_file("/scripts/placer.esc",
                   std::string("entity \"decals.wrap.placer\" { evalues { \"decal_script\" : \"/decals/mark.esc\" "
                               "\"decal_count\" : \"3\" \"position\" : \"30 40 30\" \"project_direction\" : \"30 0 30\" "
                               "\"fluctuation\" : \"20 20 0\" \"rand_seed\" : \"") + seed + "\" } }\n");
        EXPECT_NE(spawn_initialised("/scripts/placer.esc"), nullptr);
        std::vector<vec3> out;
        decals_wrap_e* decal = cast_down("/decals/mark.esc", 30, 30);
        if (!decal) return out;
        for (void* at = decal->wrap.placements.first(); at; at = decal->wrap.placements.next(at)) {
            const auto* r = static_cast<const decal_record_t*>(at);
            if (r->persistent) out.push_back(r->positions[0] + r->geom->xf.position);
        }
        return out;
    };
    const std::vector<vec3> first = centres("7");
    ASSERT_EQ(first.size(), 3u);
    for (size_t i = 0; i < first.size(); ++i)
        for (size_t j = i + 1; j < first.size(); ++j) {
            SCOPED_TRACE(std::to_string(i) + " " + std::to_string(j));
            const vec3 d = first[i] - first[j];
            EXPECT_GT(d.x * d.x + d.z * d.z, 0.01f);   // spread apart
        }
    const std::vector<vec3> again = centres("7");   // the same block: three more, at the same points
    ASSERT_EQ(again.size(), 6u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(again[3 + i].x, first[i].x, 1e-4f);
        EXPECT_NEAR(again[3 + i].z, first[i].z, 1e-4f);
    }

    decal_placer_t editing;
    editing.position = vec3(1, 2, 3);
    editing.edit_set_initial();
    EXPECT_FLOAT_EQ(editing.project_direction.y, -8.0f);
    EXPECT_FLOAT_EQ(editing.project_direction.z, 3.0f);
}

TEST_F(world_map_run_t, a_folder_without_its_files_ends_the_map_with_its_message)
{
    EXPECT_EQ(place_map("/maps/none", {}), nullptr);
    EXPECT_GE(log_count_containing(msg_error, "cannot open the map folder \"/maps/none\""), 1);
    ASSERT_NE(w, nullptr);
    run_frames(2);   // the world goes on
    EXPECT_NE(world(), nullptr);
}

}  // namespace
