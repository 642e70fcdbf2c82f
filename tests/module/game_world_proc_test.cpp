// The game world: the fixed physics step and its accumulator, the time speed reaching the frame,
// the entity lists, the queue pass with its order and sun light, and the reflection cube.
#include "module/game_world_proc.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "module/base/env_state.h"
#include "module/base/object_e.h"
#include "module/model_parts.h"
#include "module/render_queues.h"
#include "platform/host/gfx_devices.h"
#include "render/render_internal.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/counting_shader.h"
#include "tests/support/gfx_target.h"
#include "tests/support/psm_host.h"
#include "tests/support/view_marker.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tolv/gfx_line.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

namespace {

// The accumulator alone: a step runs only while strictly more than one step is pending.
struct accumulate_case_t {
    const char* name;
    double deltas[3];        // frames, seconds (0 ends the list)
    i32 steps[3];            // steps each frame runs
    double left;             // seconds pending afterwards
};
const accumulate_case_t accumulate_cases[] = {
    {"exactly_one_step_from_a_fresh_start_runs_none", {1.0 / 30.0, 0, 0}, {0, 0, 0}, 1.0 / 30.0},
    {"the_next_such_frame_runs_one", {1.0 / 30.0, 1.0 / 30.0, 0}, {0, 1, 0}, 1.0 / 30.0},
    {"a_twentieth_runs_one_and_keeps_a_sixtieth", {0.05, 0, 0}, {1, 0, 0}, 1.0 / 60.0},
    {"a_long_frame_runs_several", {0.21, 0, 0}, {6, 0, 0}, 0.01},
    {"a_negative_delta_adds_nothing", {-1.0, 0.05, 0}, {0, 1, 0}, 1.0 / 60.0},
};
class game_world_accumulator_t : public testing::TestWithParam<accumulate_case_t> {};

TEST_P(game_world_accumulator_t, steps_while_more_than_one_step_is_pending)
{
    const accumulate_case_t& c = GetParam();
    world_physics_pending = 0.0;
    for (int i = 0; i < 3 && c.deltas[i] != 0.0; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(world_physics_steps(c.deltas[i]), c.steps[i]);
    }
    EXPECT_NEAR(world_physics_pending, c.left, 1e-12);
    world_physics_pending = 0.0;
}
INSTANTIATE_TEST_SUITE_P(cases, game_world_accumulator_t, testing::ValuesIn(accumulate_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A running world driven by the client.
class game_world_proc_test_t : public game_client_test_t {
protected:
    void TearDown() override
    {
        game_client_test_t::TearDown();   // the world and its entities end first
        for (const entity_reg_t* cls : test_classes) (void)entity_unregister(cls);
    }

    // The running world (booted) with a reflection cube and a stand-in environment in its
    // bridge, as the cube is drawn only then; null when either is missing.
    game_world_proc* running_with_cube()
    {
        game_world_proc* w = running();
        if (!w || !game_client_ptr->reflection) return nullptr;
        c_item_t* environment = host->mm_sys_get_new_item();   // stands in for the level's environment
        const bool registered = w->bridge->register_slot(slot_environment, environment);
        host->ci_dec_refs(environment);
        return registered ? w : nullptr;
    }

    // A behaviour instance of the two-part demo model (one reference), or null.
    c_item_t* deer_instance()
    {
        write_file("/models/demo.psx", psm_bytes(psx_demo_model()));
        write_file("/models/wave.psa", psm_bytes(psx_demo_wave()));
        // The demo's own material paths name no materials: its parts draw with the fallback.
        write_file("/materials/builtin/notfound.mat", "material { shader = \"model\" }");
        write_file("/models/deer.pba", "\"deer\" : \"demo.psx\" {\nfeatures { \"posture\" { \"stand\" } }\n"
                                       "animations { \"wave\" : \"wave.psa\" }\n"
                                       "behaviors { \"stand\" { channels { \"c\" { 0 anim { anim : \"wave\" } } } } }\n}\n");
        return pba_inst_create("/models/deer.pba", 0, nullptr, nullptr, 1);
    }

    // Registers a test class, writes a one-entity script of it and spawns it into the running
    // world (booted on the first call), initialised. The entity item (the world's), or null.
    c_item_t* spawn_test_entity(const entity_reg_t* cls, const std::string& script)
    {
        if (entity_register(cls)) test_classes.push_back(cls);
        write_file("/scripts/test_entity.esc", script);
        return world() || running() ? spawn_initialised("/scripts/test_entity.esc") : nullptr;
    }

    std::vector<const entity_reg_t*> test_classes;   // registered here, unregistered at the end
};

// The bridge's time speed reaches the physics: 60 frames of 1/60 s are 1 s of play; at 0.25
// that is 7.5 steps (7 run), paused none. A world that ignored the speed would run 29.
struct speed_case_t {
    const char* name;
    f32 speed;
    i32 steps;
};
const speed_case_t speed_cases[] = {{"quarter_speed", 0.25f, 7}, {"paused", 0.0f, 0}};
class game_world_time_speed_t : public game_client_test_t, public testing::WithParamInterface<speed_case_t> {};

TEST_P(game_world_time_speed_t, scales_the_frame_the_physics_gets)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    w->bridge->time_speed = GetParam().speed;
    world_physics_pending = 0.0;
    const i32 before = w->physics_steps;
    run_frames(60);
    EXPECT_EQ(w->physics_steps - before, GetParam().steps);
    EXPECT_FLOAT_EQ(w->timer.speed, 1.0f);   // reverted after every frame
}
INSTANTIATE_TEST_SUITE_P(cases, game_world_time_speed_t, testing::ValuesIn(speed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Prototypes with distinct vertex counts show in the draw log which queue drew when.
struct queued_t {
    const char* instance;   // decides the queue
    i32 vertices;
};
const queued_t one_per_queue[] = {
    {"weapon", 7},                   // 1st_person
    {"detail.vegetation", 6},
    {"particle", 5},                 // translucent
    {"water", 4},                    // transparent
    {"decal", 3},
    {"water.flow", 2},               // decal too, drawn by its own build callback
    {"model", 1},                    // solid
};

// The library's shaders of the instances above replaced by stand-ins that draw a prototype's
// counts, so that the draw log shows each queue's turn; the running path stays set up.
void draw_counts_instead()
{
    gfx_shader_clear();
    for (const char* shader : {"lit", "lit_shiny_gloss_alpha", "lit_translucent_attenuated", "unlit_blob", "water_reflective"})
        ASSERT_TRUE(counting_shader_register(shader));
}

// Queues one prototype per queue, each with the material; flowing water's is the one its
// callback draws with (without one it draws nothing).
void queue_all(game_world_proc* w, c_item_t* material)
{
    for (const queued_t& q : one_per_queue) {
        r_proto_t* p = gfx_proto_alloc(gfx_shader_inst_find(q.instance), q.vertices, 3 * q.vertices);
        ASSERT_NE(p, nullptr);
        gfx_proto_set_material(p, material);
        EXPECT_TRUE(w->queue_proto(p));
        (void)gfx_proto_release(p);   // the queue holds it now
    }
}

r_light_t white_sun()
{
    r_light_t light{};
    for (i32 i = 0; i < 3; ++i) light.diffuse[i] = light.ambient[i] = 1.0f;
    return light;
}

TEST_F(game_world_proc_test_t, the_queue_pass_renders_in_order_and_dims_the_sun_between)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    const r_light_t sun = white_sun();
    w->set_sun_light(&sun);
    ASSERT_NO_FATAL_FAILURE(draw_counts_instead());
    write_file("/m/flow.mat", "material { shader = \"unlit_translucent_slider\" }");
    c_item_t* flow = host->mm_map("/m/flow.mat", 0);
    ASSERT_NE(flow, nullptr);
    queue_all(w, flow);
    host->ci_dec_refs(flow);
    host_gfx_clear_calls();
    w->queue_pass(game_client_ptr->fbuffer);
    const std::vector<std::string> draws = calls_starting("gfx_draw(");
    const std::vector<std::string> want = {"gfx_draw(fb1, 1, 3)", "gfx_draw(fb1, 3, 9)", "gfx_draw(fb1, 2, 6)",
                                           "gfx_draw(fb1, 4, 12)", "gfx_draw(fb1, 5, 15)", "gfx_draw(fb1, 6, 18)",
                                           "gfx_draw(fb1, 7, 21)"};
    EXPECT_EQ(draws, want);
    // Path 3 dims the sun to 0.9 for the see-through queues, then restores it; the shader library
    // halves both colours of what reaches the engine on this path.
    const std::vector<std::string> lights = calls_starting("gfx_light(");
    const std::vector<std::string> want_lights = {"gfx_light(fb1, 0, 0.500 0.500 0.500 / 0.500 0.500 0.500)",
                                                  "gfx_light(fb1, 0, 0.450 0.450 0.450 / 0.450 0.450 0.450)",
                                                  "gfx_light(fb1, 0, 0.500 0.500 0.500 / 0.500 0.500 0.500)",
                                                  "gfx_light(fb1, 0, 0)"};
    EXPECT_EQ(lights, want_lights);
    EXPECT_EQ(gfx_live_protos(), 0);
    w->clear_sun_light();
}

// The first red of light 0 as the shaders read it, each time a probe part is drawn.
std::vector<f32> probed_reds;
bool probe_light(gfx_fbuffer_t*, r_proto_t*)
{
    f32 red;
    std::memcpy(&red, shd_light(0) + 2, sizeof red);
    probed_reds.push_back(red);
    return true;
}

// Path 5 lights through vertex programs: the engine gets no light, the shaders read the kept one,
// halved, and dimmed to 0.78 while the see-through queues draw.
TEST_F(game_world_proc_test_t, on_path_5_the_sun_is_dimmed_to_0_78)
{
    const i32 paths[] = {1, 3, 5};
    ASSERT_TRUE(host_gfx_set_paths(host_gfx_find_device("gl", "headless"), paths, 3));
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    exec("set r_path 5");
    run_frames(2);   // the client moves its shaders to path 5 at a frame's end, then renders with it
    ASSERT_EQ(gfx_shader_path(), 5);
    ASSERT_EQ(host->gfx_get_path(), 5);
    ASSERT_TRUE(gfx_shader_inst_register("test.probe.solid", "unlit", "solid", nullptr, &probe_light));
    ASSERT_TRUE(gfx_shader_inst_register("test.probe.translucent", "unlit", "translucent", nullptr, &probe_light));
    for (const char* instance : {"test.probe.solid", "test.probe.translucent"}) {
        r_proto_t* p = gfx_proto_alloc(gfx_shader_inst_find(instance), 3, 3);
        ASSERT_TRUE(w->queue_proto(p));
        (void)gfx_proto_release(p);
    }
    const r_light_t sun = white_sun();
    w->set_sun_light(&sun);
    probed_reds.clear();
    host_gfx_clear_calls();
    w->queue_pass(game_client_ptr->fbuffer);
    EXPECT_TRUE(calls_starting("gfx_light(").empty());
    ASSERT_EQ(probed_reds.size(), 2u);
    EXPECT_FLOAT_EQ(probed_reds[0], 0.5f);
    EXPECT_FLOAT_EQ(probed_reds[1], 0.39f);
    w->clear_sun_light();
}

TEST_F(game_world_proc_test_t, the_reflection_cube_is_never_drawn_on_path_3)
{
    game_world_proc* w = running_with_cube();
    ASSERT_NE(w, nullptr);
    host_gfx_clear_calls();
    w->render_reflection(game_client_ptr->reflection, 3);
    EXPECT_TRUE(calls_starting("gfx_drawable_begin_update").empty());
    EXPECT_TRUE(w->reflection_dirty);
    w->render_reflection(game_client_ptr->reflection, 5);
    const std::vector<std::string> faces = calls_starting("gfx_drawable_begin_update");
    const std::vector<std::string> want = {"gfx_drawable_begin_update(dr1, 2)", "gfx_drawable_begin_update(dr1, 3)",
                                           "gfx_drawable_begin_update(dr1, 4)", "gfx_drawable_begin_update(dr1, 5)",
                                           "gfx_drawable_begin_update(dr1, 6)", "gfx_drawable_begin_update(dr1, 7)"};
    EXPECT_EQ(faces, want);
    EXPECT_EQ(calls_starting("gfx_viewport(dr1, 0, 0, 128, 128)").size(), 6u);   // the descriptor's edge
    EXPECT_EQ(calls_starting("gfx_clear_color(dr1, 1.00, 0.00, 0.00, 1.00)").size(), 1u);
    EXPECT_EQ(calls_starting("gfx_clear_color(dr1, 0.00, 0.00, 0.50, 1.00)").size(), 1u);
    EXPECT_EQ(shd_fog_state()[0], 1u);   // the cube's own fog record
    EXPECT_EQ(shd_fog_state()[1], 2u);
    EXPECT_FALSE(w->reflection_dirty);
}

// Each face of the cube is drawn from the origin, turned to look out through that face. The axes
// (the rows of the camera matrix: where the camera's x, y and z point) worked out by hand from the
// right-hand turns, the first turn of a face applied before the second; the turns carry the world
// into the view, so the camera is placed by their inverse (which differs only for faces 2 and 3).
// Looking along its -z, the camera sees +x, -x, +y, -y, +z, -z through faces 0 to 5:
//   face 0: 90 about y, then 180 about z     face 1: -90 about y, then 180 about z
//   face 2: -90 about x    face 3: 90 about x    face 4: 180 about x    face 5: 180 about z
TEST_F(game_world_proc_test_t, each_reflection_face_is_drawn_from_the_origin_turned_to_that_face)
{
    struct axes_t { float x[3], y[3], z[3]; };
    const axes_t want[6] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    game_world_proc* w = running_with_cube();
    ASSERT_NE(w, nullptr);
    host_gfx_log_matrix_axes(true);
    host_gfx_clear_calls();
    w->render_reflection(game_client_ptr->reflection, 5);
    host_gfx_log_matrix_axes(false);

    i32 face = -1;   // the face whose update is open
    std::vector<i32> loaded;
    for (const std::string& call : calls_starting()) {
        i32 target = 0;
        if (std::sscanf(call.c_str(), "gfx_drawable_begin_update(dr1, %d)", &target) == 1) face = target - 2;
        if (call.rfind("gfx_drawable_end_update", 0) == 0) face = -1;
        float at[3], x[3], y[3], z[3];
        if (std::sscanf(call.c_str(), "gfx_matrix_load(dr1, 0, %f %f %f) x %f %f %f y %f %f %f z %f %f %f", &at[0],
                        &at[1], &at[2], &x[0], &x[1], &x[2], &y[0], &y[1], &y[2], &z[0], &z[1], &z[2]) != 12)
            continue;
        ASSERT_GE(face, 0) << "a view loaded outside a face's update: " << call;
        SCOPED_TRACE(face);
        loaded.push_back(face);
        for (i32 i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(at[i], 0.0f);
            EXPECT_NEAR(x[i], want[face].x[i], 1e-3f);
            EXPECT_NEAR(y[i], want[face].y[i], 1e-3f);
            EXPECT_NEAR(z[i], want[face].z[i], 1e-3f);
        }
    }
    EXPECT_EQ(loaded, (std::vector<i32>{0, 1, 2, 3, 4, 5}));
}

TEST_F(game_world_proc_test_t, a_world_without_a_camera_draws_no_scene_but_releases_its_items)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    c_item_t* mark = host->mm_sys_get_new_item();
    ASSERT_TRUE(w->release_list.insert(mark));   // the list holds the creator's reference
    host_gfx_clear_calls();
    w->render_scene(game_client_ptr->fbuffer);
    EXPECT_TRUE(w->release_list.empty());
    EXPECT_TRUE(calls_starting("gfx_viewport").empty());
}

// After warm-up a frame of the client and its world takes nothing from the host's allocator: with
// the next allocation set to fail, ten frames leave the failure armed for the test's own.
TEST_F(game_world_proc_test_t, frames_allocate_nothing_after_warm_up)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    run_frames(3);
    EXPECT_TRUE(frames_allocate_nothing(10));
}

// A model of three parts as the model plug-in would hand it over.
i32 three_parts(c_item_t*)
{
    return 3;
}
c_item_t* part_material = nullptr;   // what the stand-in parts draw with
r_proto_t* draw_part(c_item_t*, i32 part, i32, i32, i32)
{
    r_proto_t* proto = gfx_proto_alloc(gfx_shader_inst_find("model"), 10 + part, 30);
    gfx_proto_set_material(proto, part_material);
    return proto;
}

TEST_F(game_world_proc_test_t, a_models_parts_share_one_world_matrix_and_go_to_their_queues)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    table.psm_get_num_parts_item = &three_parts;
    table._psm_draw_part = &draw_part;
    ASSERT_NO_FATAL_FAILURE(draw_counts_instead());
    part_material = counting_material();
    static u32 model_data = 0;
    c_item_t* model = host->mm_sys_get_new_anitem(nullptr, &model_data);
    const f32 placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    gfx_world_load(placed);
    const r_shader_inst_t* weapon = gfx_shader_inst_find("weapon");
    const r_shader_inst_t* materials[3] = {nullptr, weapon, nullptr};   // part 1 drawn as a weapon
    EXPECT_EQ(w->queue_model_parts(model, materials), 3);
    const queue_table_t* t = gfx_table_find("default");
    const r_queue_t* solid = gfx_queue_find(t, "solid");
    const r_queue_t* first_person = gfx_queue_find(t, "1st_person");
    ASSERT_EQ(solid->count, 2);
    ASSERT_EQ(first_person->count, 1);
    EXPECT_EQ(solid->head->world, solid->tail->world);
    EXPECT_EQ(solid->head->world, first_person->head->world);
    EXPECT_EQ(solid->head->world[12], 7.0f);
    EXPECT_EQ(gfx_live_protos(), 3);   // the queues' references only
    host_gfx_clear_calls();
    w->queue_pass(game_client_ptr->fbuffer);
    EXPECT_EQ(calls_starting("gfx_draw(").size(), 3u);
    EXPECT_EQ(gfx_live_protos(), 0);
    host->ci_dec_refs(model);
    host->ci_dec_refs(part_material);
    part_material = nullptr;
    gfx_camera_reset();
}

TEST_F(game_world_proc_test_t, a_model_that_cannot_be_made_resident_submits_nothing)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    table.psm_get_num_parts_item = &three_parts;
    table._psm_draw_part = &draw_part;
    c_item_t* model = host->mm_map("/models/missing.psx", 0);
    EXPECT_EQ(w->queue_model_parts(model), 0);
    EXPECT_EQ(gfx_live_protos(), 0);
    if (model) host->ci_dec_refs(model);
}

// A behaviour instance of the demo model queues both its parts with one world matrix; the queue
// pass draws them with the counts their packets read from the model.
TEST_F(game_world_proc_test_t, a_behaviour_instance_queues_the_model_it_holds)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    c_item_t* inst = deer_instance();
    ASSERT_NE(inst, nullptr);
    EXPECT_EQ(w->queue_instance_model(nullptr), 0);
    EXPECT_EQ(w->queue_instance_model(inst), 2);
    const r_queue_t* solid = gfx_queue_find(gfx_table_find("default"), "solid");
    ASSERT_EQ(solid->count, 2);
    EXPECT_EQ(solid->head->world, solid->tail->world);
    host_gfx_clear_calls();
    w->queue_pass(game_client_ptr->fbuffer);
    const std::vector<std::string> draws = calls_starting("gfx_draw(");
    ASSERT_EQ(draws.size(), 2u);
    for (const std::string& d : draws) EXPECT_NE(d.find(", 8, 36)"), std::string::npos) << d;
    EXPECT_EQ(gfx_live_protos(), 0);
    host->ci_dec_refs(inst);
}

// Subsystems above the world queue models through the module's face: into the running world's
// queues (through the world that owns the running bridge) and into a given table. A running
// bridge made without a world queues nothing in a world; the table still takes the parts.
TEST_F(game_world_proc_test_t, the_face_queues_an_instances_model_in_the_running_world_and_a_given_table)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    c_item_t* inst = deer_instance();
    ASSERT_NE(inst, nullptr);
    queue_table_t* table = gfx_table_find("default");
    r_queue_t* solid = gfx_queue_find(table, "solid");
    struct row_t { const char* name; bool worldless_bridge; i32 in_world, in_table; };
    const row_t rows[] = {{"world_running", false, 2, 2}, {"bridge_without_a_world", true, 0, 2}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        game_bridge_t* worldless = r.worldless_bridge ? game_bridge_t::create(nullptr) : nullptr;
        EXPECT_EQ(game_queue_instance_model(nullptr), 0);
        EXPECT_EQ(game_queue_instance_model(inst), r.in_world);
        EXPECT_EQ(solid->count, r.in_world);
        if (r.in_world > 0) {
            EXPECT_EQ(solid->head->owner, static_cast<void*>(w));   // queued by the world
        }
        gfx_queue_flush(solid);
        EXPECT_EQ(queue_instance_model_in_table(table, inst), r.in_table);
        EXPECT_EQ(queue_instance_model_in_table(nullptr, inst), 0);
        EXPECT_EQ(solid->count, r.in_table);
        gfx_queue_flush(solid);
        EXPECT_EQ(gfx_live_protos(), 0);
        game_bridge_t::destroy(worldless);
        EXPECT_EQ(game_bridge_t::running(), w->bridge);
    }
    host->ci_dec_refs(inst);
}

// An entity on both lists: it counts its pre_draw and draw calls.
class drawn_entity_t : public entity_t {
public:
    drawn_entity_t() { flags = entity_on_draw_list | entity_on_pre_draw_list; }
    void pre_draw() override { ++pre_draws; }
    void draw() override { ++draws; }
    static inline i32 pre_draws = 0;
    static inline i32 draws = 0;
};
constexpr entity_reg_t drawn_class = {"test.drawn", 0, 0, nullptr, nullptr, sizeof(drawn_entity_t),
                                      &test_create<drawn_entity_t>, &test_destroy};

// A level's script spawned into a new world (as the level controller spawns its map script),
// with each host allocation of the spawn failing in turn: every failure is reported, an entity
// left off its draw lists among them (it would run unseen), and the world ends with nothing of
// the script left on its lists.
TEST_F(game_world_proc_test_t, every_failed_allocation_of_a_spawned_script_is_reported)
{
    boot();
    if (entity_register(&drawn_class)) test_classes.push_back(&drawn_class);
    write_file("/maps/lists/world.esc", "entity \"test.drawn\" { name \"drawn_one\" }\n"
                                        "entity \"test.drawn\" { name \"drawn_two\" }\n");
    // The spawn with its n-th host allocation failing (0: none).
    const auto spawn_in_new_world = [](i64 n) {
        auto* w = new (host->mem_sys_alloc(sizeof(game_world_proc))) game_world_proc();
        (void)host->process_add(w, 0);
        w->lock();
        const i64 first = host_memory_allocations();
        host_memory_fail_nth(static_cast<i32>(n));
        const bool spawned = w->spawn_script("/maps/lists", "/maps/lists/world.esc", bridge_mode_scene);
        host_memory_fail_nth(0);
        const i64 made = host_memory_allocations() - first;
        if (spawned && (w->draw_list.get_count() != 2 || w->pre_draw_list.get_count() != 2)) ADD_FAILURE() << "lists";
        w->end_world();
        EXPECT_EQ(w->draw_list.get_count(), 0u);
        EXPECT_EQ(w->pre_draw_list.get_count(), 0u);
        (void)host->process_remove(w);
        w->unlock();
        return std::pair<bool, i64>{spawned, made};
    };
    const auto [spawned, count] = spawn_in_new_world(0);
    ASSERT_TRUE(spawned);
    ASSERT_GT(count, 0);
    i32 unlisted = 0;
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        host_messages_reset();
        (void)spawn_in_new_world(n);
        EXPECT_GT(log_count_containing(msg_error, "") + log_count_containing(msg_warning, ""), 0)
            << "the failure says nothing";
        unlisted += log_count_containing(msg_error, "game_world: cannot list the entity drawn_");
        run_frames(1);   // the ended worlds go
    }
    EXPECT_GT(unlisted, 0);
    exec("quit");
    run_frames(1);
}

TEST_F(game_world_proc_test_t, an_entity_on_both_lists_gets_pre_draw_and_draw_and_the_profile_reports)
{
    ASSERT_NE(spawn_test_entity(&drawn_class, "entity \"test.drawn\" { name \"drawn_one\" }\n"), nullptr);
    game_world_proc* w = world();
    EXPECT_EQ(w->draw_list.get_count(), 1u);
    EXPECT_EQ(w->pre_draw_list.get_count(), 1u);
    drawn_entity_t::pre_draws = drawn_entity_t::draws = 0;
    w->draw_entities();
    EXPECT_EQ(drawn_entity_t::pre_draws, 1);
    EXPECT_EQ(drawn_entity_t::draws, 1);

    ASSERT_NE(tw_cvar_get("p_profile_draws"), nullptr);   // the world's start-up registers it
    exec("set p_profile_draws 1");
    w->draw_entities();
    EXPECT_EQ(drawn_entity_t::draws, 2);
    EXPECT_EQ(log_count_containing(msg_message, "game_world: [game_world/cl] TOP [PRE(1)]DRAWS(1) ["), 1);
    EXPECT_EQ(log_count_containing(msg_message, "game_world: [game_world/cl] gfx flush "), 1);
    exec("quit");
    run_frames(1);
}

class test_camera_t : public object_e {};
constexpr entity_reg_t camera_class = {"test.camera", 0, 0, nullptr, nullptr, sizeof(test_camera_t),
                                       &test_create<test_camera_t>, &test_destroy};

// A scene seen from the bridge's camera: the view is pushed with the bridge's clip range, and the
// listener stands at the camera while the bridge asks for it.
TEST_F(game_world_proc_test_t, the_scene_is_seen_and_heard_from_the_camera)
{
    c_item_t* camera =
        spawn_test_entity(&camera_class, "entity \"test.camera\" { evalues { \"position\" : \"100 50 -20\" } }\n");
    ASSERT_NE(camera, nullptr);
    game_world_proc* w = world();
    host->ci_inc_refs(camera);
    w->bridge->camera_override = camera;   // the bridge's counted reference
    w->bridge->scene_ready = true;
    host_gfx_clear_calls();
    w->render_scene(game_client_ptr->fbuffer);
    f32 listener[3];
    host_sound_listener(listener);
    EXPECT_EQ(listener[0], 100.0f);
    EXPECT_EQ(listener[1], 50.0f);
    EXPECT_EQ(listener[2], -20.0f);
    EXPECT_EQ(calls_starting("gfx_matrix_load(fb1, 0, 100.0 50.0 -20.0)").size(), 1u);
    EXPECT_EQ(calls_starting("gfx_viewport(fb1, 0, 0, 1024, 768)").size(), 3u);   // scene, first person, back
}

// The scene is seen along the viewer's -z: a camera at (100, 500, 0) turned by yaw 90 looks along
// -x, with its right towards -z. Of two markers 30 to its right, the one 100 ahead is culled in
// and its square reaches the draw log where it stands; the one 100 behind is culled out.
//
//      z = -30:   [behind] (200)  <-- 100 --  camera (100), looking to -x  -- 100 -->  [ahead] (0)
TEST_F(game_world_proc_test_t, the_scene_draws_what_is_ahead_of_a_turned_camera_and_culls_what_is_behind)
{
    write_file("/m/marker.mat", "material { shader = \"unlit_blob\" }\n");
    c_item_t* camera =
        spawn_test_entity(&camera_class, "entity \"test.camera\" { evalues { \"position\" : \"100 500 0\" } }\n");
    ASSERT_NE(camera, nullptr);
    static_cast<object_e*>(static_cast<entity_base_t*>(camera->data))->angles = vec3(0.0f, 90.0f, 0.0f);
    c_item_t* ahead_item =
        spawn_test_entity(&view_marker_class, "entity \"test.view_marker\" { evalues { \"position\" : \"0 500 -30\" } }\n");
    c_item_t* behind_item = spawn_test_entity(
        &view_marker_class, "entity \"test.view_marker\" { evalues { \"position\" : \"200 500 -30\" } }\n");
    ASSERT_NE(ahead_item, nullptr);
    ASSERT_NE(behind_item, nullptr);
    auto* ahead = static_cast<view_marker_t*>(static_cast<entity_base_t*>(ahead_item->data));
    auto* behind = static_cast<view_marker_t*>(static_cast<entity_base_t*>(behind_item->data));
    c_item_t* material = host->mm_map("/m/marker.mat", 0);
    ASSERT_NE(material, nullptr);
    view_marker_t::material = material;
    game_world_proc* w = world();
    host->ci_inc_refs(camera);
    w->bridge->camera_override = camera;
    host_gfx_clear_calls();
    host_gfx_clear_meshes();
    w->render_scene(game_client_ptr->fbuffer);
    view_marker_t::material = nullptr;
    host->ci_dec_refs(material);

    EXPECT_EQ(ahead->drawn, 1);
    EXPECT_EQ(behind->drawn, 0);
    const std::vector<f32> square = {0, 480, -10, 0, 520, -10, 0, 520, -50, 0, 480, -50};
    i32 found = 0;
    for (i32 i = 0; i < host_gfx_mesh_count(); ++i)
        if (host_gfx_mesh(i)->positions == square) ++found;
    EXPECT_EQ(found, 1) << "the square ahead in the draw log";
}

// An entity on the draw list that draws one immediate line into the frame open while it draws.
class line_entity_t : public entity_t {
public:
    line_entity_t() { flags = entity_on_draw_list; }
    void draw() override
    {
        const vec3 from(0, 0, 0), to(0, 10, 0);
        drawn = gfx_line_plain(gfx_frame_context(), &from, &to, 0xFFFFFFFFu);
    }
    static inline bool drawn = false;
};
constexpr entity_reg_t line_class = {"test.line", 0, 0, nullptr, nullptr, sizeof(line_entity_t),
                                     &test_create<line_entity_t>, &test_destroy};

TEST_F(game_world_proc_test_t, entities_draw_immediate_lines_while_the_scene_renders_and_not_after)
{
    c_item_t* camera = spawn_test_entity(&camera_class, "entity \"test.camera\" { }\n");
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(spawn_test_entity(&line_class, "entity \"test.line\" { }\n"), nullptr);
    game_world_proc* w = world();
    host->ci_inc_refs(camera);
    w->bridge->camera_override = camera;
    line_entity_t::drawn = false;
    host_gfx_clear_calls();
    w->render_scene(game_client_ptr->fbuffer);
    EXPECT_TRUE(line_entity_t::drawn);
    char frame[24];
    host_gfx_fbuffer_label(game_client_ptr->fbuffer, frame, sizeof frame);
    const std::string line =
        std::string("gfx_draw(") + frame + ", 2, 2, lines 0xffffffff: 0.00 0.00 0.00, 0.00 10.00 0.00)";
    EXPECT_EQ(calls_starting(line.c_str()).size(), 1u);
    EXPECT_EQ(gfx_frame_context(), nullptr) << "the frame closes with the scene";
}

// The environment's fog reaches the engine on path 3 and the shaders' kept state while its first
// byte is set; otherwise the scene draws with fog off.
TEST_F(game_world_proc_test_t, the_scene_draws_with_the_environments_fog_while_it_is_on)
{
    c_item_t* camera = spawn_test_entity(&camera_class, "entity \"test.camera\" { }\n");
    ASSERT_NE(camera, nullptr);
    game_world_proc* w = world();
    host->ci_inc_refs(camera);
    w->bridge->camera_override = camera;
    u32 record[fog_record_words] = {1};
    const f32 red = 0.5f;
    std::memcpy(record + 5, &red, sizeof red);
    w->fog = reinterpret_cast<const u8*>(record);
    host_gfx_clear_calls();
    w->render_scene(game_client_ptr->fbuffer);
    EXPECT_EQ(calls_starting("gfx_fog("), (std::vector<std::string>{"gfx_fog(fb1, 0.500 0.000 0.000)"}));
    EXPECT_EQ(shd_fog_state()[5], record[5]);
    record[0] = 0;   // off
    host_gfx_clear_calls();
    w->render_scene(game_client_ptr->fbuffer);
    EXPECT_EQ(calls_starting("gfx_fog("), (std::vector<std::string>{"gfx_fog(fb1, 0)"}));
    EXPECT_EQ(shd_fog_state()[5], 0u);
    w->fog = nullptr;
}

// What an entity reaches through the world interface of its processor: the world's own bridge,
// physics and serial, a frame copy of its bytes, the environment state the scene fogs with (fog
// on, then forgotten), the sky's dirty mark and the held item's reference.
TEST_F(game_world_proc_test_t, an_entity_reaches_the_world_through_its_interface)
{
    c_item_t* camera = spawn_test_entity(&camera_class, "entity \"test.camera\" { }\n");
    ASSERT_NE(camera, nullptr);
    game_world_proc* w = world();
    game_world_t* world_of_entity = game_world_of(static_cast<entity_base_t*>(camera->data)->proc);
    ASSERT_EQ(world_of_entity, static_cast<game_world_t*>(w));
    EXPECT_EQ(world_of_entity->world_bridge(), w->bridge);
    EXPECT_EQ(game_world_bridge(w), w->bridge);
    EXPECT_EQ(world_of_entity->physics(), &w->phys);
    EXPECT_EQ(world_of_entity->serial_number(), w->serial);

    const f32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    const void* copy = world_of_entity->frame_copy(matrix, sizeof matrix);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, static_cast<const void*>(matrix));
    EXPECT_EQ(std::memcmp(copy, matrix, sizeof matrix), 0);

    host->ci_inc_refs(camera);
    w->bridge->camera_override = camera;
    u32 record[fog_record_words] = {1};
    const f32 red = 0.5f;
    std::memcpy(record + 5, &red, sizeof red);
    world_of_entity->set_env_state(reinterpret_cast<const env_state_t*>(record));
    host_gfx_clear_calls();
    w->render_scene(game_client_ptr->fbuffer);
    EXPECT_EQ(calls_starting("gfx_fog("), (std::vector<std::string>{"gfx_fog(fb1, 0.500 0.000 0.000)"}));
    world_of_entity->clear_env_state();
    host_gfx_clear_calls();
    w->render_scene(game_client_ptr->fbuffer);
    EXPECT_EQ(calls_starting("gfx_fog("), (std::vector<std::string>{"gfx_fog(fb1, 0)"}));

    w->reflection_dirty = false;
    world_of_entity->mark_sky_dirty();
    EXPECT_TRUE(world_of_entity->sky_dirty());

    c_item_t* sky = host->mm_sys_get_new_item();   // one reference, ours
    world_of_entity->hold_item(sky);
    EXPECT_EQ(world_of_entity->held(), sky);
    host->ci_dec_refs(sky);                         // the world's reference keeps it
    EXPECT_EQ(sky->refs, 1);
    world_of_entity->drop_item(sky);
    EXPECT_EQ(world_of_entity->held(), nullptr);
}

TEST_F(game_world_proc_test_t, decals_follow_g_shadows)
{
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->decals_enabled);    // default 3
    exec("set g_shadows 1");
    run_frames(1);
    EXPECT_FALSE(w->decals_enabled);
    exec("set g_shadows 2");
    run_frames(1);
    EXPECT_TRUE(w->decals_enabled);
}

// An environment whose fog also dims the sun turns the decals off whatever g_shadows says;
// its fog clearing gives them back.
class fog_env_t : public object_e, public env_fog_rule_t {
public:
    bool sun_by_fog() const override { return dims; }
    bool dims = true;
};
constexpr entity_reg_t fog_env_class = {"test.fog_env", 0, 0, nullptr, nullptr, sizeof(fog_env_t),
                                        &test_create<fog_env_t>, &test_destroy};

TEST_F(game_world_proc_test_t, fog_that_dims_the_sun_turns_decals_off)
{
    c_item_t* item = spawn_test_entity(&fog_env_class, "entity \"test.fog_env\" { }\n");
    ASSERT_NE(item, nullptr);
    game_world_proc* w = world();
    ASSERT_TRUE(w->bridge->register_slot(slot_environment, item));
    exec("set g_shadows 3");
    run_frames(1);
    EXPECT_FALSE(w->decals_enabled);
    static_cast<fog_env_t*>(static_cast<entity_base_t*>(item->data))->dims = false;
    run_frames(1);
    EXPECT_TRUE(w->decals_enabled);
}

}  // namespace
