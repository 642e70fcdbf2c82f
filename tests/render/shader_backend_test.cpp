// The shader library wired to the engine's render objects and the recording back end: a frame of
// the front-end world, driven through the host, draws its queues through the library's shaders.
#include "render/shader_backend.h"

#include <string>
#include <vector>

#include "module/base/object_e.h"
#include "platform/host/gfx_devices.h"
#include "render/render_internal.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/platform/engine/entity_test_classes.h"
#include "tests/render/render_fixture.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"

namespace {

// What the scene queues each frame: three parts of 4, 5 and 6 vertices, each with a material of
// one shader. The prototypes are made once; queueing them only takes references.
struct part_t {
    const char* instance;
    const char* material;
    i32 vertices;
};
const part_t parts[] = {
    {"test.zfill", "/m/zfill.mat", 4},   // zfill
    {"plain", "/m/unlit.mat", 5},        // unlit, modulated
    {"model", "/m/lit.mat", 6},          // lit, placed at (7, 8, 9)
};
constexpr i32 part_count = 3;
r_proto_t* protos[part_count + 2] = {};   // the last two for the slider instances' tests
const f32 placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};

// The camera the scene is seen from; its draw queues the parts into the running world.
class scene_camera_t : public object_e {
public:
    scene_camera_t() { flags = entity_on_draw_list; }
    void draw() override
    {
        for (r_proto_t* p : protos)
            if (p) (void)game_client_ptr->world->queue_proto(p);
    }
};
constexpr entity_reg_t scene_camera_class = {"test.scene_camera", 0, 0, nullptr, nullptr, sizeof(scene_camera_t),
                                             &test_create<scene_camera_t>, &test_destroy};

std::vector<std::string> calls_from(i32 from, i32 to)
{
    std::vector<std::string> out;
    for (i32 i = from; i < to; ++i) out.push_back(host_gfx_call(i));
    return out;
}

class shader_backend_test_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        // The program files path 3 maps, as the data folder holds them.
        for (const std::string& name : recording_path_programs()) write_file(name, "program\n");
        write_file("/t/a.tobj", "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
        const char* shaders[part_count][2] = {{"/m/zfill.mat", "zfill"}, {"/m/unlit.mat", "unlit"}, {"/m/lit.mat", "lit"}};
        write_file("/m/slider.mat", "material { shader = \"unlit_translucent_slider\" texture0 = \"/t/a.tobj\" }");
        const char* flags[part_count] = {"0", "512", "0"};   // unlit: modulate
        for (i32 i = 0; i < part_count; ++i)
            write_file(shaders[i][0], std::string("material { shader = \"") + shaders[i][1] + "\" shader_flags = " +
                                          flags[i] + " texture0 = \"/t/a.tobj\" }");
    }

    void TearDown() override
    {
        for (r_proto_t*& p : protos) {
            (void)gfx_proto_release(p);
            p = nullptr;
        }
        game_client_test_t::TearDown();
        (void)entity_unregister(&scene_camera_class);
    }

    // Boots into the front-end world, seen from a camera that queues the three parts each frame.
    bool front_end_scene()
    {
        game_world_proc* w = running();
        if (!w || !entity_register(&scene_camera_class)) return false;
        write_file("/scripts/scene_camera.esc", "entity \"test.scene_camera\" { }\n");
        c_item_t* camera = spawn_initialised("/scripts/scene_camera.esc");
        if (!camera) return false;
        host->ci_inc_refs(camera);
        w->bridge->camera_override = camera;   // the bridge's counted reference
        for (i32 i = 0; i < part_count; ++i) {
            protos[i] = gfx_proto_alloc(gfx_shader_inst_find(parts[i].instance), parts[i].vertices, 6);
            c_item_t* material = host->mm_map(parts[i].material, 0);
            gfx_proto_set_material(protos[i], material);
            if (material) host->ci_dec_refs(material);
        }
        protos[2]->world = placed;
        return true;
    }
};

TEST_F(shader_backend_test_t, start_up_registers_the_library_and_sets_it_up_on_the_video_path)
{
    boot();
    EXPECT_EQ(gfx_shader_count(), shader_count);
    EXPECT_EQ(gfx_shader_path(), 3);
    // Path 3 maps the arb programs: zfill's one file is held from the video's opening.
    const c_item_t* zfill = shader_handle(24, 3, 0);
    ASSERT_NE(zfill, nullptr);
    EXPECT_STREQ(host->ci_get_name(zfill), "/shaders/arb/zfill.fgl");
    // The water-noise texture made at start is a texture object of the engine now.
    host_cache_view_t items[256];
    const i32 n = host_cache_items(items, 256);
    bool water = false;
    for (i32 i = 0; i < n && i < 256; ++i) water = water || std::string(items[i].name) == water_noise_name;
    EXPECT_TRUE(water);
    EXPECT_EQ(log_count_containing(msg_error, "unknown path"), 0);
    EXPECT_EQ(log_count_containing(msg_error, "[gfx]"), 0);
    run_frames(3);
    exec("quit");
    run_frames(1);
    EXPECT_EQ(host_process_count(), 0);
    EXPECT_EQ(gfx_shader_count(), 0);   // the lifetime's end forgot them, and the hooks
    EXPECT_EQ(shader_gfx->draw, nullptr);
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);   // every program file given back
}

// Path 3 is fixed-function: no vertex program, the object matrix per part, the material's colours
// for lit. Each part binds its streams, sets its state between the state-change brackets and draws.
TEST_F(shader_backend_test_t, a_front_end_frame_draws_its_queue_through_zfill_unlit_and_lit)
{
    ASSERT_TRUE(gfx_shader_inst_register("test.zfill", "zfill", "solid", nullptr, nullptr));
    ASSERT_TRUE(front_end_scene());
    host_gfx_clear_calls();
    run_frames(1);
    const i32 from = host_gfx_find_call("gfx_vertex_shader(", 0);
    ASSERT_GE(from, 0);
    const i32 to = host_gfx_find_call("gfx_draw(fb1, 6, 6)", from);
    ASSERT_GT(to, from);
    const std::vector<std::string> want = {
        "gfx_vertex_shader(fb1, 0)", "gfx_texture_shader(fb1, /shaders/arb/zfill.fgl)", "gfx_vertex_stream(fb1, 4)",
        "gfx_index_stream(fb1, 6)", "gfx_begin_statechange(fb1)", "gfx_texture_object(fb1, 0, /t/a.tobj)",
        "gfx_cull_mode(fb1, 1)", "gfx_matrix_identity(fb1, 1)", "gfx_end_statechange(fb1)", "gfx_draw(fb1, 4, 6)",

        "gfx_vertex_shader(fb1, 0)", "gfx_texture_shader(fb1, /shaders/arb/unlit.fgl)", "gfx_vertex_stream(fb1, 5)",
        "gfx_index_stream(fb1, 6)", "gfx_begin_statechange(fb1)", "gfx_texture_object(fb1, 0, /t/a.tobj)",
        "gfx_cull_mode(fb1, 1)", "gfx_matrix_identity(fb1, 1)", "gfx_blend_func(fb1, 3, 0)",
        "gfx_end_statechange(fb1)", "gfx_draw(fb1, 5, 6)",

        "gfx_vertex_shader(fb1, 0)", "gfx_texture_shader(fb1, /shaders/arb/lit.fgl)", "gfx_vertex_stream(fb1, 6)",
        "gfx_index_stream(fb1, 6)", "gfx_begin_statechange(fb1)", "gfx_texture_object(fb1, 0, /t/a.tobj)",
        "gfx_cull_mode(fb1, 1)", "gfx_matrix_load(fb1, 1, 7.0 8.0 9.0)", "gfx_color_material(fb1, 1)",
        "gfx_material(fb1)", "gfx_end_statechange(fb1)", "gfx_draw(fb1, 6, 6)"};
    EXPECT_EQ(calls_from(from, to + 1), want);
    // The next frame draws the same again, and the queue holds nothing after it.
    host_gfx_clear_calls();
    run_frames(1);
    EXPECT_GE(host_gfx_find_call("gfx_draw(fb1, 6, 6)", 0), 0);
    EXPECT_EQ(gfx_queue_find(gfx_table_find("default"), "solid")->count, 0);
}

// The slider's recorded draw of a prototype of the given vertex count on path 3, found by its
// vertex stream: streams built by the instance's callback, the texture moved by the scroll.
void expect_slider_draw(const std::string& context, i32 vertices, bool two_sided)
{
    const std::string stream = "gfx_vertex_stream(" + context + ", " + std::to_string(vertices) + ")";
    const i32 at = host_gfx_find_call(stream.c_str(), 0);
    ASSERT_GE(at, 2);
    std::vector<std::string> want = {"gfx_vertex_shader(" + context + ", 0)",
                                     "gfx_texture_shader(" + context + ", /shaders/arb/unlit_translucent_slider.fgl)",
                                     stream,
                                     "gfx_index_stream(" + context + ", 6)",
                                     "gfx_begin_statechange(" + context + ")",
                                     "gfx_texture_object(" + context + ", 0, /t/a.tobj)",
                                     "gfx_blend_func(" + context + ", 4, 6)"};
    if (!two_sided) want.push_back("gfx_cull_mode(" + context + ", 1)");
    want.push_back("gfx_matrix_identity(" + context + ", 1)");
    const size_t n = want.size();
    const std::vector<std::string> got = calls_from(at - 2, at - 2 + static_cast<i32>(n) + 3);
    ASSERT_EQ(got.size(), n + 3);
    EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + static_cast<long>(n)), want);
    EXPECT_EQ(got[n].rfind("gfx_matrix_load(" + context + ", 4, ", 0), 0u) << got[n];
    EXPECT_EQ(got[n + 1], "gfx_end_statechange(" + context + ")");
    EXPECT_EQ(got[n + 2], "gfx_draw(" + context + ", " + std::to_string(vertices) + ", 6)");
}

// Flowing water (two-sided) and clouds draw through the slider from their instances' build
// callbacks. The frame draws the decal queue; the clouds' queue is drawn here as the sky does.
TEST_F(shader_backend_test_t, clouds_and_flowing_water_draw_through_the_slider)
{
    ASSERT_TRUE(front_end_scene());
    c_item_t* material = host->mm_map("/m/slider.mat", 0);
    ASSERT_NE(material, nullptr);
    const char* instances[2] = {"water.flow", "skybox.clouds"};
    for (i32 i = 0; i < 2; ++i) {
        protos[part_count + i] = gfx_proto_alloc(gfx_shader_inst_find(instances[i]), 7 + i, 6);
        gfx_proto_set_material(protos[part_count + i], material);
    }
    host->ci_dec_refs(material);
    host_gfx_clear_calls();
    run_frames(1);
    {
        SCOPED_TRACE("water.flow");
        expect_slider_draw("fb1", 7, true);
    }
    r_queue_t* sky = gfx_queue_find(gfx_table_find("default"), "skybox.2nd_pass");
    ASSERT_NE(sky, nullptr);
    ASSERT_GT(sky->count, 0);
    host_gfx_clear_calls();
    EXPECT_GT(gfx_queue_render(nullptr, sky, 0), 0);
    gfx_queue_flush(sky);
    char label[32];
    host_gfx_context_label(nullptr, label, sizeof label);
    SCOPED_TRACE("skybox.clouds");
    expect_slider_draw(label, 8, false);
}

// Drawing through the shaders takes nothing from the host's allocator after warm-up.
TEST_F(shader_backend_test_t, frames_drawn_through_the_shaders_allocate_nothing_after_warm_up)
{
    ASSERT_TRUE(front_end_scene());
    run_frames(3);
    EXPECT_TRUE(frames_allocate_nothing(10));
    EXPECT_GE(host_gfx_find_call("gfx_texture_shader(fb1, /shaders/arb/lit.fgl)", 0), 0);
}

}  // namespace

namespace {

// A quad in arrays of its own, read through packet accessors as a decal or a polygon buffer is.
struct quad_arrays_t {
    f32 positions[4][3];
    u32 colours[4];
    f32 texcoords[4][2];
    u16 indices[6];
};
const quad_arrays_t* quad_of(const r_packet_t* p) { return static_cast<const quad_arrays_t*>(p->owner); }
const void* quad_positions(const r_packet_t* p) { return quad_of(p)->positions; }
const void* quad_colours(const r_packet_t* p) { return quad_of(p)->colours; }
const void* quad_texcoords(const r_packet_t* p) { return quad_of(p)->texcoords; }
const void* quad_indices(const r_packet_t* p) { return quad_of(p)->indices; }
// Slots 0 (three floats), 3 (a colour), 8 (two floats) and 9 (an element type the streams do
// not carry).
const r_packet_desc_t quad_vpd = {"quad_vpd",
                                  {{0x01000306u, &quad_positions},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0x11000401u, &quad_colours},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0x01000206u, &quad_texcoords},
                                   {0x01000209u, &quad_texcoords}},
                                  nullptr,
                                  nullptr};
const r_packet_desc_t quad_ipd = {"quad_ipd", {{0x01000103u, &quad_indices}}, nullptr, nullptr};

}  // namespace

// The streams a shader binds point at the data of the prototype's packets, fibre by slot, with the
// stride and format of the slot's code; a fibre no packet fills (or fills with an element type the
// streams do not carry) has no data.
TEST(shader_backend_streams_t, fibres_and_indices_point_at_the_packets_data)
{
    quad_arrays_t quad{};
    r_packet_t vp{1, &quad_vpd, nullptr, 0, &quad}, ip{1, &quad_ipd, nullptr, 0, &quad};
    r_proto_t proto{};
    proto.vertices = 4;
    proto.indices = 6;
    proto.vpackets[1] = &vp;   // any stream
    proto.ipacket = &ip;
    const shader_gfx_hooks_t& g = *shader_backend();
    vertex_stream_t stream{};
    ASSERT_TRUE(g.build_vertex_stream(&stream, &proto, 0x305, 0x8));   // fibres 0, 2, 8, 9 and 3
    EXPECT_EQ(stream.header[0], 4u);
    EXPECT_EQ(stream.header[1], 0x30Du);
    struct fibre_case_t {
        i32 code;
        const void* data;
        uintptr_t stride, format;
    };
    const fibre_case_t fibres[] = {
        {0, quad.positions, 12, 0x306}, {2, nullptr, 0, 0},  {3, quad.colours, 4, 0x401},
        {8, quad.texcoords, 8, 0x206},  {9, nullptr, 0, 0},
    };
    for (const fibre_case_t& f : fibres) {
        SCOPED_TRACE(f.code);
        EXPECT_EQ(stream.fibres[f.code][0], static_cast<uintptr_t>(f.code));
        EXPECT_EQ(stream.fibres[f.code][1], reinterpret_cast<uintptr_t>(f.data));
        EXPECT_EQ(stream.fibres[f.code][2], f.stride);
        EXPECT_EQ(stream.fibres[f.code][3], f.format);
    }
    uintptr_t indices[gfx_index_stream_words] = {};
    ASSERT_TRUE(g.build_index_stream(indices, &proto));
    EXPECT_EQ(indices[0], 6u);
    EXPECT_EQ(indices[gfx_index_primitive_word], gfx_prim_triangles);
    EXPECT_EQ(indices[gfx_index_data_word], reinterpret_cast<uintptr_t>(quad.indices));
    proto.ipacket = nullptr;   // counts alone: no index data
    ASSERT_TRUE(g.build_index_stream(indices, &proto));
    EXPECT_EQ(indices[gfx_index_data_word], 0u);
}

namespace {

class camera_hooks_test_t : public render_fixture_t {};

}  // namespace

// The engine holds the viewer's placement; the hooks hand the shaders the view made from it: a
// point straight ahead of the eye lands on -z, one to its right on +x, one above it on +y, and
// an object's points go through its world matrix first.
TEST_F(camera_hooks_test_t, the_camera_hooks_carry_the_world_into_the_eye_of_the_placed_camera)
{
    const mat4 world = camera_placement(-60.0f, 10.0f, vec3{1, 2, 3});   // an object placed and turned
    const shader_gfx_hooks_t& g = *shader_backend();
    for (const camera_case_t& c : camera_cases) {
        SCOPED_TRACE(c.name);
        const mat4 placement = camera_placement(c.yaw, c.pitch, c.eye);
        gfx_camera_load(&placement.m[0][0]);
        gfx_world_load(&world.m[0][0]);
        mat4 view, object_view;
        g.camera_matrix(&view);
        g.world_camera_matrix(&object_view);
        vec3 eye;
        g.camera_position(&eye);
        expect_near3(eye, c.eye);
        const vec3 right = matrix_axis(placement, 0), up = matrix_axis(placement, 1), back = matrix_axis(placement, 2);
        expect_near3(mult_point(view, c.eye), vec3{0, 0, 0});
        expect_near3(mult_point(view, c.eye - back * 5.0f), vec3{0, 0, -5});
        expect_near3(mult_point(view, c.eye + right * 2.0f + up * 3.0f), vec3{2, 3, 0});
        const vec3 local{4, -1, 6};
        expect_near3(mult_point(object_view, local), mult_point(view, mult_point(world, local)));
    }
}
