// The particle emitter: emission rate and cap, the definition's faults (no "particle", counts
// and palette keys out of range), palette, fading, the quads it builds and their way through the
// world's queues to the device.
#include <cmath>
#include <string>
#include <vector>

#include "module/base/object_e.h"
#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "render/shader_backend.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tests/render/render_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/def_pool.h"
#include "tolv/render_queue.h"

namespace {

class particle_system_test_t : public render_fixture_t {
protected:
    bool read(particle_system_t* ps, const std::string& text)
    {
        def_pool_t pool;
        EXPECT_TRUE(pool.read_from(text.c_str(), static_cast<i32>(text.size()), "p.def"));
        return ps->read_def(&pool, "p.def");
    }
};

// Draws and drops the returned prototype's reference at once: the vertex count it carries, 0
// without one.
i32 draw_count(particle_system_t* ps)
{
    r_proto_t* proto = ps->draw();
    const i32 n = proto ? proto->vertices : 0;
    (void)gfx_proto_release(proto);
    return n;
}

TEST_F(particle_system_test_t, thirty_one_particles_over_three_seconds_come_one_every_0_13_s)
{
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 31 live_time = 3.0 }"));
    EXPECT_NEAR(ps.emit_interval, 0.13f, 1e-6f);
    ps.update(1.0f);                    // timer 0 - 1.0: emissions at 0, 0.13, ... 0.91 -> 8
    EXPECT_EQ(ps.particles.get_count(), 8u);
    ps.update(0.03f);                   // timer 1.04 - 1.0 - 0.03 = 0.01: none yet
    EXPECT_EQ(ps.particles.get_count(), 8u);
    ps.update(0.02f);                   // -0.01: the ninth, timer 0.12
    EXPECT_EQ(ps.particles.get_count(), 9u);
    ps.update(0.1f);
    EXPECT_EQ(ps.particles.get_count(), 9u);
    ps.update(0.03f);
    EXPECT_EQ(ps.particles.get_count(), 10u);
    // Steady state: a particle lives 3 s, so about 3 / 0.13 = 23 are alive, never above 31.
    for (int i = 0; i < 600; ++i) {
        ps.update(0.01f);
        ASSERT_LE(ps.particles.get_count(), 31u);
    }
    EXPECT_NEAR(static_cast<int>(ps.particles.get_count()), 23, 1);
}

TEST_F(particle_system_test_t, a_definition_without_particle_emits_nothing)
{
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 31 live_time = 3.0 }"));
    ps.update(0.5f);
    ASSERT_GT(ps.particles.get_count(), 0u);
    EXPECT_FALSE(read(&ps, "smoke { max_count = 31 }"));
    EXPECT_EQ(log_count(msg_error, "[particle_system_t] p.def has no object \"particle\""), 1);
    EXPECT_EQ(ps.storage, nullptr);
    EXPECT_EQ(ps.particles.get_count(), 0u);
    for (int i = 0; i < 100; ++i) ps.update(0.1f);
    EXPECT_EQ(ps.particles.get_count(), 0u);
    EXPECT_EQ(ps.draw(), nullptr);
}

struct count_case_t { const char* name; const char* text; i32 max_count; const char* message; };

TEST_F(particle_system_test_t, counts_out_of_range_are_clamped_and_reported)
{
    const count_case_t cases[] = {
        {"negative", "particle { max_count = -5 }", 0, "[particle_system_t] p.def: max_count -5 out of range, using 0"},
        {"huge", "particle { max_count = 2000000000 }", 4096,
         "[particle_system_t] p.def: max_count 2000000000 out of range, using 4096"},
        {"zero_live_time", "particle { max_count = 10 live_time = 0.0 }", 0,
         "[particle_system_t] p.def: live_time 0 refused (must be above 0)"},
        {"infinite_alpha", "particle { max_count = 10 base_alpha = inf }", 0,
         "[particle_system_t] p.def: a value that is not a finite number, nothing is emitted"},
        {"infinite_flow", "particle { max_count = 10 flow_speed = (0, -inf, 0) }", 0,
         "[particle_system_t] p.def: a value that is not a finite number, nothing is emitted"},
    };
    for (const count_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        particle_system_t ps;
        (void)read(&ps, c.text);
        EXPECT_EQ(log_count(msg_error, c.message), 1);
        EXPECT_EQ(ps.max_count, c.max_count);
        for (int i = 0; i < 50; ++i) ps.update(0.1f);
        EXPECT_LE(static_cast<i32>(ps.particles.get_count()), c.max_count);
        EXPECT_LE(draw_count(&ps), 6 * c.max_count);
    }
}

// A finite alpha far beyond 1 gives the full alpha byte, never an out-of-range conversion.
TEST_F(particle_system_test_t, a_huge_alpha_gives_the_full_alpha_byte)
{
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 31 live_time = 3.0 base_alpha = 1e30 }"));
    ps.update(0.001f);
    ps.update(0.5f);
    ASSERT_GT(ps.particles.get_count(), 0u);
    EXPECT_EQ(static_cast<const particle_t*>(ps.particles.last())->colour >> 24, 255u);
}

TEST_F(particle_system_test_t, fewer_than_two_particles_never_start_the_timer)
{
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 1 }"));
    EXPECT_EQ(ps.emit_interval, 1.0f);
    EXPECT_EQ(ps.emit_timer, 1e13f);
    for (int i = 0; i < 100; ++i) ps.update(1.0f);
    EXPECT_EQ(ps.particles.get_count(), 0u);
}

TEST_F(particle_system_test_t, the_palette_runs_from_birth_to_death_and_keys_are_clamped)
{
    particle_system_t ps;
    for (u32 c : ps.palette) ASSERT_EQ(c, 0xFFFFFFu);   // default keys: all white
    // Red (16711680) at birth, blue (255) at death; key 4 asks for 300.
    ASSERT_TRUE(read(&ps, "particle { max_count = 4 pal_key_pos4 = 300 pal_key_color0 = \"16711680\" "
                          "pal_key_color1 = \"16711680\" pal_key_color2 = \"16711680\" pal_key_color3 = \"16711680\" "
                          "pal_key_color4 = \"255\" }"));
    EXPECT_EQ(log_count(msg_error, "[particle_system_t] p.def: pal_key_pos4 300 out of 0..255, using 255"), 1);
    EXPECT_EQ(ps.palette[255], 0xFF0000u);
    EXPECT_EQ(ps.palette[0], 0x0000FFu);
    EXPECT_EQ(ps.palette[255 - 127], 0x80007Fu);   // r 255 - 127 = 128, b 127
}

TEST_F(particle_system_test_t, particles_keep_their_alpha_without_blending_and_colour_by_life)
{
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 31 live_time = 3.0 base_alpha = 0.5 pal_key_color4 = \"0\" }"));
    ps.update(0.001f);
    ASSERT_EQ(ps.particles.get_count(), 1u);
    const auto* q = static_cast<const particle_t*>(ps.particles.first());
    EXPECT_EQ(q->colour, 0xFFFFFFu);                 // palette[255] at birth, no alpha byte yet
    ps.update(1.5f);
    q = static_cast<const particle_t*>(ps.particles.last());   // the oldest: newest go to the front
    EXPECT_EQ(q->alpha, 0.5f);
    // Life left 1.499 of 3: index int(0.4997 x 255) = 127, white to black over the life.
    EXPECT_EQ(q->colour >> 24, 127u);
    EXPECT_EQ(q->colour & 0xFFFFFFu, ps.palette[127]);
}

TEST_F(particle_system_test_t, a_particle_at_angle_0_is_an_axis_aligned_quad_in_camera_space)
{
    static shader_gfx_hooks_t hooks{};
    hooks.world_camera_matrix = [](mat4* out) {
        *out = mat4::identity();
        out->m[3][0] = 100.0f;                      // the camera moves everything by +100 in x
    };
    shader_gfx_set(&hooks);
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 31 displacement = (0, 0, 0) flow_speed = (0, 0, 0) "
                          "flow_acc = (0, 0, 0) size_x = 2.0 size_y = 3.0 }"));
    ps.position = vec3{1.0f, 2.0f, 3.0f};
    ps.tint = 0x80FF0000u;                           // half alpha, red only
    ps.update(0.001f);
    ASSERT_EQ(draw_count(&ps), 6);
    const vec3 want[6] = {{99, 5, 3}, {103, 5, 3}, {103, -1, 3}, {99, 5, 3}, {103, -1, 3}, {99, -1, 3}};
    for (int v = 0; v < 6; ++v) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(ps.positions[v].x, want[v].x, 1e-4f);
        EXPECT_NEAR(ps.positions[v].y, want[v].y, 1e-4f);
        EXPECT_NEAR(ps.positions[v].z, want[v].z, 1e-4f);
    }
    EXPECT_EQ(ps.texcoords[2 * 5], 0.0f);
    EXPECT_EQ(ps.texcoords[2 * 5 + 1], 1.0f);
    EXPECT_EQ(ps.colours[0], 0x00FF0000u);           // birth colour has alpha 0; red kept, rest scaled to 0
}

// Seen from a camera moved, turned and pitched, through the back end's camera hooks, each
// particle is a quad facing the camera: its corners lie in the plane through the particle
// perpendicular to the view direction, centred on it, its edges along the camera's right and up
// axes turned by the particle's angle.
TEST_F(particle_system_test_t, a_particle_faces_a_moved_and_turned_camera)
{
    shader_gfx_set(shader_backend());
    const mat4 placement = camera_placement(130.0f, -25.0f, vec3{-40.0f, 7.0f, 30.0f});
    gfx_camera_load(&placement.m[0][0]);
    const vec3 right = matrix_axis(placement, 0), up = matrix_axis(placement, 1), back = matrix_axis(placement, 2);
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 31 displacement = (0, 0, 0) flow_speed = (0, 0, 0) "
                          "flow_acc = (0, 0, 0) size_x = 2.0 size_y = 3.0 }"));
    const vec3 at{1.0f, 2.0f, 3.0f};
    ps.position = at;
    ps.update(0.001f);
    auto* particle = static_cast<particle_t*>(ps.particles.first());
    ASSERT_NE(particle, nullptr);
    for (const f32 angle : {0.0f, 30.0f, -135.0f}) {
        SCOPED_TRACE(angle);
        particle->angle = angle;
        ASSERT_EQ(draw_count(&ps), 6);
        const vec3* v = ps.positions;
        for (int i = 0; i < 6; ++i) EXPECT_NEAR((v[i] - at).dot(back), 0.0f, 1e-4f) << "corner " << i;
        const vec3 centre = (v[1] + v[5]) * 0.5f, other = (v[0] + v[2]) * 0.5f;
        expect_near3(centre, at);
        expect_near3(other, at);
        const f32 s = std::sin(angle * 0.017453292f), c = std::cos(angle * 0.017453292f);
        const vec3 half_a = (v[1] - v[0]) * 0.5f, half_b = (v[0] - v[5]) * 0.5f;
        EXPECT_NEAR(half_a.dot(right), 2.0f * c, 1e-4f);
        EXPECT_NEAR(half_a.dot(up), 2.0f * s, 1e-4f);
        EXPECT_NEAR(half_b.dot(right), -3.0f * s, 1e-4f);
        EXPECT_NEAR(half_b.dot(up), 3.0f * c, 1e-4f);
    }
}

// One prototype lives as long as the system: each draw hands it out with a reference for the
// caller, carrying the vertex count and the definition's material; a new definition replaces it.
TEST_F(particle_system_test_t, draw_hands_out_the_one_prototype_with_the_material_and_the_count)
{
    write_file("/m/smoke.mat", "material { shader = \"unlit_blob\" }");
    const i32 live = gfx_live_protos();
    {
        particle_system_t ps;
        ASSERT_NE(ps.proto, nullptr);
        EXPECT_EQ(gfx_live_protos(), live + 1);
        ASSERT_TRUE(read(&ps, "particle { max_count = 31 material = \"/m/smoke.mat\" }"));
        EXPECT_EQ(ps.draw(), nullptr);          // none alive yet
        for (int i = 0; i < 3; ++i) ps.update(0.13f);
        const u32 alive = ps.particles.get_count();
        ASSERT_GT(alive, 0u);
        r_proto_t* proto = ps.draw();
        ASSERT_EQ(proto, ps.proto);
        EXPECT_EQ(proto->refs, 2);
        EXPECT_EQ(proto->vertices, static_cast<i32>(6 * alive));
        EXPECT_EQ(proto->indices, static_cast<i32>(6 * alive));
        ASSERT_NE(proto->material, nullptr);
        EXPECT_STREQ(host->ci_get_name(proto->material), "/m/smoke.mat");
        EXPECT_EQ(gfx_proto_release(proto), 1);
        ASSERT_TRUE(read(&ps, "particle { max_count = 31 }"));
        EXPECT_EQ(ps.proto->material, nullptr);
    }
    EXPECT_EQ(gfx_live_protos(), live);
}

TEST_F(particle_system_test_t, frames_allocate_nothing_once_the_list_is_full)
{
    particle_system_t ps;
    ASSERT_TRUE(read(&ps, "particle { max_count = 31 live_time = 3.0 }"));
    for (int i = 0; i < 400; ++i) ps.update(0.01f);   // past one full life
    (void)draw_count(&ps);
    const i64 blocks = host_memory_live_blocks();
    for (int i = 0; i < 400; ++i) {
        ps.update(0.01f);
        (void)draw_count(&ps);
    }
    EXPECT_EQ(host_memory_live_blocks(), blocks);
}

}  // namespace

namespace {

TEST_F(particle_system_test_t, load_reads_a_file_through_the_cache_and_a_missing_one_changes_nothing)
{
    write_file("/fx/smoke.def", "particle { max_count = 11 live_time = 2.0 material = \"/fx/smoke.mat\" }");
    write_file("/fx/smoke.mat", "material { shader = \"unlit\" }");
    particle_system_t ps;
    ASSERT_TRUE(ps.load("/fx/smoke.def"));
    EXPECT_EQ(ps.max_count, 11);
    EXPECT_NEAR(ps.emit_interval, 0.26f, 1e-6f);
    EXPECT_NE(ps.material, nullptr);
    EXPECT_FALSE(ps.load("/fx/none.def"));
    EXPECT_EQ(log_count(msg_error, "[particle_system_t] cannot load /fx/none.def"), 1);
    EXPECT_EQ(ps.max_count, 11);
    EXPECT_NE(ps.storage, nullptr);
}

}  // namespace

namespace {

// Still particles (no speed, no acceleration, no spread) are carried only by the emitter's
// drift: one second later each stands the drift away from where it was born.
TEST_F(particle_system_test_t, the_emitter_drift_carries_every_particle)
{
    struct row_t { const char* name; vec3 drift; };
    const row_t rows[] = {{"no_drift_by_default", {0, 0, 0}}, {"wind_along_x_and_minus_z", {10, 0, -5}}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        particle_system_t ps;
        ASSERT_TRUE(read(&ps, "particle { max_count = 4 live_time = 10.0 flow_speed = (0, 0, 0) "
                              "flow_acc = (0, 0, 0) displacement = (0, 0, 0) }"));
        EXPECT_EQ(ps.drift, vec3(0, 0, 0));
        ps.position = vec3(100, 50, 100);
        ps.drift = r.drift;
        ps.update(0.001f);
        ASSERT_EQ(ps.particles.get_count(), 1u);
        ps.emitting = false;
        ps.update(1.0f);
        const auto* p = static_cast<const particle_t*>(ps.particles.first());
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->position.x, 100.0f + r.drift.x, 1e-4f);
        EXPECT_NEAR(p->position.y, 50.0f + r.drift.y, 1e-4f);
        EXPECT_NEAR(p->position.z, 100.0f + r.drift.z, 1e-4f);
    }
}

}  // namespace

namespace {

// The system a scene draws each frame: drawn by the camera entity below, its prototype queued
// into the running world and the draw's reference dropped, as the particle wrappers do.
particle_system_t* scene_particles = nullptr;
f32 scene_step = 0.0f;   // seconds the system is updated by before each draw; 0: not updated

class particle_camera_t : public object_e {
public:
    particle_camera_t() { flags = entity_on_draw_list; }
    void draw() override
    {
        if (!scene_particles) return;
        if (scene_step > 0.0f) scene_particles->update(scene_step);
        r_proto_t* proto = scene_particles->draw();
        if (proto) (void)game_client_ptr->world->queue_proto(proto);
        (void)gfx_proto_release(proto);
    }
};
constexpr entity_reg_t particle_camera_class = {"test.particle_camera", 0, 0, nullptr, nullptr,
                                                sizeof(particle_camera_t), &test_create<particle_camera_t>,
                                                &test_destroy};

// Still particles of 2 x 3 half size, drawn through the world's queues with an "unlit_blob"
// material into the recording back end, seen from the camera entity.
class particle_draw_test_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const std::string& name : recording_path_programs()) write_file(name, "program\n");
        write_file("/t/a.tobj", "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
        write_file("/m/smoke.mat", "material { shader = \"unlit_blob\" texture0 = \"/t/a.tobj\" }");
        game_world_proc* w = running();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(entity_register(&particle_camera_class));
        write_file("/scripts/particle_camera.esc", "entity \"test.particle_camera\" { }\n");
        c_item_t* camera = spawn_initialised("/scripts/particle_camera.esc");
        ASSERT_NE(camera, nullptr);
        host->ci_inc_refs(camera);
        item_ref_reset(&w->bridge->camera_override);
        w->bridge->camera_override = camera;   // the bridge's counted reference
    }
    void TearDown() override
    {
        scene_particles = nullptr;
        scene_step = 0.0f;
        game_client_test_t::TearDown();
        (void)entity_unregister(&particle_camera_class);
    }

    // Reads a still definition of up to max_count particles into ps, each living 100 s and
    // emitted every millisecond, so that update(0.01) fills the list; the system draws in the scene.
    bool still_particles(particle_system_t* ps, i32 max_count)
    {
        def_pool_t pool;
        const std::string text = "particle { max_count = " + std::to_string(max_count) +
                                 " live_time = 100.0 displacement = (0, 0, 0) flow_speed = (0, 0, 0) "
                                 "flow_acc = (0, 0, 0) size_x = 2.0 size_y = 3.0 material = \"/m/smoke.mat\" }";
        if (!pool.read_from(text.c_str(), static_cast<i32>(text.size()), "p.def") || !ps->read_def(&pool, "p.def"))
            return false;
        ps->emit_interval = 0.001f;
        scene_particles = ps;
        return true;
    }

    // Renders one scene: the logged meshes whose positions are as many as the system built.
    std::vector<const host_gfx_mesh_t*> particle_meshes(const particle_system_t& ps)
    {
        host_gfx_clear_calls();
        host_gfx_clear_meshes();
        world()->render_scene(game_client_ptr->fbuffer);
        std::vector<const host_gfx_mesh_t*> found;
        for (i32 i = 0; i < host_gfx_mesh_count(); ++i) {
            const host_gfx_mesh_t* m = host_gfx_mesh(i);
            if (ps.vertex_count > 0 && m->positions.size() == 3u * ps.vertex_count) found.push_back(m);
        }
        return found;
    }
};

// Three particles placed apart reach the device as one mesh of three quads: the corners the
// system built, each quad centred on its particle, with the system's coordinates and colours.
TEST_F(particle_draw_test_t, a_visible_system_puts_its_quads_in_the_draw_log)
{
    particle_system_t ps;
    ASSERT_TRUE(still_particles(&ps, 3));
    ASSERT_NE(ps.proto->vpackets[0], nullptr);
    ps.update(0.01f);
    ASSERT_EQ(ps.particles.get_count(), 3u);
    const vec3 at[3] = {{0, 0, -50}, {10, 5, -60}, {-20, -3, -40}};
    int k = 0;
    for (void* r = ps.particles.first(); r; r = ps.particles.next(r)) static_cast<particle_t*>(r)->position = at[k++];

    const std::vector<const host_gfx_mesh_t*> meshes = particle_meshes(ps);
    ASSERT_EQ(ps.vertex_count, 18u);
    ASSERT_EQ(meshes.size(), 1u);
    const host_gfx_mesh_t& m = *meshes[0];
    for (u32 v = 0; v < 18; ++v) {
        SCOPED_TRACE(v);
        EXPECT_EQ(m.positions[3 * v], ps.positions[v].x);
        EXPECT_EQ(m.positions[3 * v + 1], ps.positions[v].y);
        EXPECT_EQ(m.positions[3 * v + 2], ps.positions[v].z);
    }
    for (int q = 0; q < 3; ++q) {
        SCOPED_TRACE(q);
        const f32* c = &m.positions[18 * q];
        const vec3 first{c[3], c[4], c[5]}, last{c[15], c[16], c[17]};   // corners 1 and 5: a diagonal
        expect_near3((first + last) * 0.5f, at[q]);
        EXPECT_NEAR((first - last).length(), 2.0f * std::sqrt(2.0f * 2.0f + 3.0f * 3.0f), 1e-3f);
    }
    ASSERT_EQ(m.texcoords.size(), 36u);
    EXPECT_EQ(std::vector<f32>(m.texcoords.begin(), m.texcoords.begin() + 12),
              (std::vector<f32>{0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));
    ASSERT_EQ(m.colours.size(), 18u);
    for (u32 v = 0; v < 18; ++v) EXPECT_EQ(m.colours[v], ps.colours[v]);
}

// A system with nothing alive queues nothing: the scene logs what it logs without it.
TEST_F(particle_draw_test_t, an_empty_system_draws_nothing)
{
    struct empty_case_t { const char* name; f32 lived; };   // seconds run with emission on
    const empty_case_t cases[] = {{"never_emitted", 0.0f}, {"all_died", 0.01f}};
    host_gfx_clear_meshes();
    world()->render_scene(game_client_ptr->fbuffer);
    const i32 alone = host_gfx_mesh_count();
    for (const empty_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        particle_system_t ps;
        ASSERT_TRUE(still_particles(&ps, 3));
        if (c.lived > 0.0f) {
            ps.update(c.lived);
            ASSERT_EQ(ps.particles.get_count(), 3u);
            ASSERT_EQ(particle_meshes(ps).size(), 1u);
            ps.emitting = false;
            ps.update(200.0f);
        }
        ASSERT_EQ(ps.particles.get_count(), 0u);
        (void)particle_meshes(ps);
        EXPECT_EQ(host_gfx_mesh_count(), alone);
        EXPECT_EQ(ps.vertex_count, 0u);
        scene_particles = nullptr;
    }
}

// Once the list is full, frames update, build and draw the quads without a host allocation.
TEST_F(particle_draw_test_t, frames_of_a_drawn_system_allocate_nothing_after_warm_up)
{
    particle_system_t ps;
    ASSERT_TRUE(still_particles(&ps, 8));
    ps.update(0.01f);
    scene_step = 1.0f / 60.0f;
    ASSERT_EQ(particle_meshes(ps).size(), 1u);
    run_frames(3);
    EXPECT_TRUE(frames_allocate_nothing(10));
    EXPECT_EQ(ps.vertex_count, 48u);
}

}  // namespace
