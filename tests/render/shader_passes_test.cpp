// The recorded call sequences of the shaders' passes through a recording back end, and the
// fibre remapping of the vertex streams.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "module/base/cache_item.h"
#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "render/shader_backend.h"
#include "tests/render/render_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/material.h"
#include "tolv/texobj.h"

namespace {

using calls_t = std::vector<std::string>;

// The opaque prototype pointer given to a dispatch points at one of these here, and the proto_*
// hooks cast it back to read the fields. It is filled by position, so the field order matters:
// {item, nullptr} sets the material and the world and leaves lmap null.
struct fake_proto_t {
    c_item_t* material;   // borrowed
    const mat4* world;    // null: identity
    c_item_t* lmap = nullptr;   // borrowed light-map texture; null: none
};

// Kept at file scope because the hook lambdas capture nothing; the same holds for the switches
// below, which change what the hooks answer or record.
calls_t recorded;
// TearDown does not touch this one, so a test that sets it must put it back to 0 itself.
u8 glass_byte = 0;   // what gfx_query 3 answers
// init_all also copies it into the caps given to shader_files, so the program files written to the
// test host agree with the number the shaders get when they ask. Set it before dispatch or
// init_all.
i32 texture_units = 0;   // what gfx_query 0 answers
// Off by default, because the extra line would break the expected sequences of the tests that do
// not ask for it.
bool record_bound_streams = false;   // record the constant fibres of each bound vertex stream
// The "streams" line is still recorded on a refusal, so a test can see both what was asked for and
// what the pass did afterwards.
bool streams_refused = false;        // the stream builder records the call, then refuses it

// A null item becomes the word "null", so a pass that unbinds a program or texture can be told
// from one that makes no call: fixed-function passes show "vertex_shader null".
std::string name_of(const c_item_t* item)
{
    return item ? std::string(host->ci_get_name(item)) : std::string("null");
}

// Builds a hook table that turns back-end calls into lines of text, so a test can compare a whole
// pass, order included, with a list of strings. The table is static because shader_gfx_set is
// given its address and the shaders go on using it after this function returns.
void install_recorder()
{
    static shader_gfx_hooks_t g{};
    g.lock_proto = [](void*) { recorded.push_back("lock_proto"); };
    g.unlock_proto = [](void*) { recorded.push_back("unlock_proto"); };
    g.proto_material = [](const void* p) { return static_cast<const fake_proto_t*>(p)->material; };
    g.proto_world = [](const void* p) { return static_cast<const fake_proto_t*>(p)->world; };
    g.proto_lmap = [](const void* p) { return static_cast<const fake_proto_t*>(p)->lmap; };
    g.draw = [](void*, const void*) { recorded.push_back("draw"); };
    // Masks are printed in hex with one bit per fibre: 0x105 is fibres 0, 2 and 8. The stream is
    // cleared first, so a later look at its format words does not read leftovers from the stack.
    g.build_vertex_stream = [](vertex_stream_t* out, const void*, u32 mask, u32 second) {
        std::memset(out, 0, sizeof *out);
        char text[64];
        std::snprintf(text, sizeof text, "streams 0x%x 0x%x", mask, second);
        recorded.push_back(text);
        return !streams_refused;
    };
    // Succeeds silently and leaves the output untouched; index streams do not appear in the
    // expected sequences.
    g.build_index_stream = [](uintptr_t*, const void*) { return true; };
    // Looks at word 3 of each fibre, its format, and lists the slots that hold a constant instead
    // of an array. A stream without constants gives the bare text "bound constant fibres", with no
    // numbers after it.
    g.vertex_stream = [](void*, const vertex_stream_t* v) {
        if (!record_bound_streams) return;
        std::string text = "bound constant fibres";
        for (int c = 0; c < fibre_count; ++c)
            if (v->fibres[c][3] == constant_fibre_format) text += " " + std::to_string(c);
        recorded.push_back(text);
    };
    g.index_stream = [](void*, const uintptr_t*) {};
    g.vertex_shader = [](void*, c_item_t* p) { recorded.push_back("vertex_shader " + name_of(p)); };
    g.texture_shader = [](void*, c_item_t* p) { recorded.push_back("texture_shader " + name_of(p)); };
    g.begin_statechange = [](void*) { recorded.push_back("begin"); };
    g.end_statechange = [](void*) { recorded.push_back("end"); };
    g.texture = [](void*, i32 unit, c_item_t* t) { recorded.push_back("texture " + std::to_string(unit) + " " + name_of(t)); };
    g.cull_mode = [](void*, i32 m) { recorded.push_back("cull " + std::to_string(m)); };
    g.blend_func = [](void*, i32 s, i32 d) { recorded.push_back("blend " + std::to_string(s) + " " + std::to_string(d)); };
    g.depth_mask = [](void*, i32 w) { recorded.push_back("depth_mask " + std::to_string(w)); };
    // Notes just that an offset was set; its two values are not part of the record.
    g.depth_offset = [](void*, f32, f32) { recorded.push_back("depth_offset"); };
    g.depth_func = [](void*, i32 f) { recorded.push_back("depth_func " + std::to_string(f)); };
    // The %g format gives six significant digits, so a reference of 0.7f reads "0.7" in the
    // expected text and not 0.699999988.
    g.alpha_func = [](void*, i32 f, f32 r) {
        char text[64];
        std::snprintf(text, sizeof text, "alpha_func %d %g", f, double(r));
        recorded.push_back(text);
    };
    g.disable = [](void*, i32 c) { recorded.push_back("disable " + std::to_string(c)); };
    // Keeps the mode but not the matrix. Tests that check the values swap in another hook through
    // record_through_backend_camera.
    g.matrix_load = [](void*, i32 mode, const mat4*) { recorded.push_back("matrix_load " + std::to_string(mode)); };
    g.matrix_identity = [](void*, i32 mode) { recorded.push_back("matrix_identity " + std::to_string(mode)); };
    // The count is in registers of four floats, so "vconst 4 4" fills registers 4 to 7 and "vconst
    // 8 1" fills register 8 alone. The values are not recorded here.
    g.vertex_const_block = [](void*, i32 reg, i32 count, const f32*) {
        recorded.push_back("vconst " + std::to_string(reg) + " " + std::to_string(count));
    };
    g.texture_const = [](void*, i32 i, const f32* c) {
        char text[96];
        std::snprintf(text, sizeof text, "tconst %d %g %g %g %g", i, double(c[0]), double(c[1]), double(c[2]), double(c[3]));
        recorded.push_back(text);
    };
    g.color_material = [](void*, i32 on) { recorded.push_back("color_material " + std::to_string(on)); };
    g.material = [](void*, const void*) { recorded.push_back("material"); };
    g.texgen = [](void*, i32 u, i32 c, i32 m) {
        recorded.push_back("texgen " + std::to_string(u) + " " + std::to_string(c) + " " + std::to_string(m));
    };
    g.texgen_plane = [](void*, i32 u, i32 c, i32 k, const f32*) {
        recorded.push_back("texgen_plane " + std::to_string(u) + " " + std::to_string(c) + " " + std::to_string(k));
    };
    g.fog = [](void*, const u32* fog) {
        f32 red;
        std::memcpy(&red, fog + 5, 4);
        recorded.push_back(fog ? "fog red " + std::to_string(int(red * 10)) : "fog null");
    };
    // Whoever asks the back end for its path is told 3, whatever path the test passes to dispatch.
    g.get_path = [](void*) { return 3; };
    // The size written depends on the number asked for: one byte for 3, a whole i32 for 0. For
    // other numbers the caller's buffer stays as it was.
    g.query = [](void*, i32 number, void* out) {
        if (number == 3) *static_cast<u8*>(out) = glass_byte;
        if (number == 0) std::memcpy(out, &texture_units, sizeof texture_units);
    };
    g.blend_color = [](void*, const f32* c) {
        char text[96];
        std::snprintf(text, sizeof text, "blend_color %g %g %g %g", double(c[0]), double(c[1]), double(c[2]), double(c[3]));
        recorded.push_back(text);
    };
    g.light_model_color = [](void*, i32 on) { recorded.push_back("light_model_color " + std::to_string(on)); };
    // A fixed eye position, so passes that use it work without a camera having been loaded.
    g.camera_position = [](vec3* out) { *out = vec3{3072.0f, 10.0f, -3072.0f}; };
    shader_gfx_set(&g);
}

// Adds one for each line at error level that the log holds at the moment of the call; lines of
// other levels add zero.
int error_count_helper()
{
    int n = 0;
    for (const log_line_t& line : log_lines()) n += line.level == msg_error;
    return n;
}

// Gives each test a host, a fresh recorder and helpers to make materials and run one pass. A test
// sets its switches and any fog or light first, makes a material, then calls dispatch, which
// returns the calls of that one pass.
class shader_passes_test_t : public host_fixture_t {
protected:
    // The base fixture comes first because the rest works on the host it sets up. Fog and light
    // are reset since shdlib_proxy and shdlib_proxy_light leave them set for whoever draws next.
    // The record is cleared last, so calls made during the setup do not stay in it.
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        shd_fog_light_reset();
        install_recorder();
        recorded.clear();
    }
    // The materials are released through the host, so this has to come before the base fixture's
    // TearDown. The camera is reset because record_through_backend_camera loads one, and the
    // switches go back to their defaults so the next test starts from the plain recorder.
    void TearDown() override
    {
        for (c_item_t* m : materials) (void)host->ci_dec_refs(m);
        shader_gfx_set(nullptr);
        gfx_camera_reset();
        texture_units = 0;
        record_bound_streams = false;
        streams_refused = false;
        host_fixture_t::TearDown();
    }
    // A material item of the given shader and flags with texture0 "/t/a.tobj", texture1 "/t/n.tobj".
    c_item_t* material(const char* shader, u32 flags, const std::string& more_keys = "")
    {
        // The count of materials made so far names the file: /m/0.mat, then /m/1.mat. Two
        // materials in one test thus have files of their own, and the second does not overwrite
        // the first.
        const std::string path = "/m/" + std::to_string(materials.size()) + ".mat";
        write_file("/t/a.tobj", "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
        write_file("/t/n.tobj", "texture { descriptor = \"0 0 0 0 0 0 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\" }");
        // The flags are written in decimal, and more_keys goes inside the braces after the fixed
        // keys. The constants can be seen again in the water passes as "tconst 0 4 8 0 0".
        write_file(path, std::string("material { shader = \"") + shader + "\" shader_flags = " + std::to_string(flags) +
                             " texture0 = \"/t/a.tobj\" texture1 = \"/t/n.tobj\" constants = [4, 8, 0, 0] " + more_keys + "}");
        c_item_t* item = host->mm_map(path.c_str(), 0);
        EXPECT_NE(item, nullptr);
        // The list takes over the reference that mm_map gave, and TearDown drops it; callers must
        // not release the item themselves.
        materials.push_back(item);
        return item;
    }
    // Runs init of the shader on the path (its files written first), then one dispatch.
    calls_t dispatch(const char* shader, i32 path, c_item_t* mat, const mat4* world = nullptr, u32 extra = 0,
                     c_item_t* lmap = nullptr)
    {
        // The shader is looked up by this name and not by the shader key of the material, so one
        // material can be drawn by several shaders. The name must be in the table, since the loop
        // stops on a match and nothing else.
        const shader_record_t* r = shader_library_records();
        i32 index = 0;
        while (std::strcmp(r[index].name, shader) != 0) ++index;
        // Also empties the record, so what follows holds the calls of the dispatch alone. The
        // result of the dispatch is dropped: a pass that gave up shows itself by the calls that
        // are absent.
        init_all(path);
        fake_proto_t proto{mat, world, lmap};
        (void)r[index].dispatch(path, nullptr, &proto, extra);
        // Copied before shutdown_all, so calls made while shutting down cannot end up in the
        // result.
        calls_t out = recorded;
        shutdown_all(path);
        return out;
    }
    // Init of every shader on the path, with the files they map written first and the card
    // answering texture_units; the record is cleared after.
    void init_all(i32 path)
    {
        // The whole library is initialised and not just the shader under test, because a shader
        // may draw with another's programs: lit_offset_map on path 4 makes the same calls as lit,
        // texture shader included.
        const shader_record_t* r = shader_library_records();
        const char* names[shader_files_max];
        char storage[shader_files_max][64];
        const shader_caps_t caps{texture_units, false, false};
        for (i32 i = 0; i < shader_count; ++i) {
            // The files have to exist before init maps them. A shader without an init still gets
            // its files written.
            const i32 n = shader_files(i, path, &caps, names, storage);
            for (i32 k = 0; k < n; ++k) write_file(names[k], "program\n");
            if (r[i].init) r[i].init(path, nullptr);
        }
        recorded.clear();
    }
    // Needs the path that was given to init_all. Shaders without a shutdown are passed over.
    void shutdown_all(i32 path)
    {
        const shader_record_t* r = shader_library_records();
        for (i32 i = 0; i < shader_count; ++i)
            if (r[i].shutdown) r[i].shutdown(path);
    }
    // Holds one reference per material until TearDown; its length also names the next material
    // file.
    std::vector<c_item_t*> materials;
};

// Path 5 has a vertex program and takes the transform as four constant registers; path 1 has none
// and loads a matrix in mode 1. Both ask for fibres 0 and 8 (0x101) and put their state between
// begin and end, before the draw.
TEST_F(shader_passes_test_t, zfill_on_a_programmable_and_a_fixed_path)
{
    c_item_t* m = material("zfill", 0);
    EXPECT_EQ(dispatch("zfill", 5, m), (calls_t{"lock_proto", "vertex_shader /shaders/arb2/zfill.vp",
                                                "texture_shader /shaders/arb2/zfill.fp", "streams 0x101 0x8", "begin",
                                                "texture 0 /t/a.tobj", "cull 1", "vconst 0 4", "end", "draw",
                                                "unlock_proto"}));
    // An identity matrix, but passed as a real pointer: the pass then loads it with matrix_load,
    // where a null world would give "matrix_identity 1".
    const mat4 world = mat4::identity();
    EXPECT_EQ(dispatch("zfill", 1, m, &world), (calls_t{"lock_proto", "vertex_shader null",
                                                        "texture_shader /shaders/gl1x/zfill.fgl", "streams 0x101 0x8",
                                                        "begin", "texture 0 /t/a.tobj", "cull 1", "matrix_load 1", "end",
                                                        "draw", "unlock_proto"}));
}

TEST_F(shader_passes_test_t, unlit_darkens_and_loads_the_fog_colour_on_fog_constant_paths)
{
    // The record is an array of 32-bit words, so the floats are copied in bit for bit with memcpy.
    // The pass reorders them: the colour 0.5, 0.25, 0.125 comes first and the scalar 2 goes into
    // the fourth place, giving "tconst 0 0.5 0.25 0.125 2". The colour's own fourth value, 1, does
    // not show.
    u32 fog[fog_record_words] = {1};
    const f32 colour[5] = {2.0f, 0.5f, 0.25f, 0.125f, 1.0f};   // word 4 scalar, 5-8 colour
    std::memcpy(fog + 4, colour, sizeof colour);
    shdlib_proxy(nullptr, fog);                                 // path 3 from the recorder: gfx_fog too
    // With both flags set the blend is "0 7"; the material below has 0x200 alone and gets "3 0".
    c_item_t* m = material("unlit", 0x10 | 0x200);              // darken wins over modulate
    EXPECT_EQ(dispatch("unlit", 4, m), (calls_t{"lock_proto", "vertex_shader null",
                                                "texture_shader /shaders/arb2_fvp/unlit.fp", "streams 0x101 0x8", "begin",
                                                "texture 0 /t/a.tobj", "cull 1", "matrix_identity 1", "blend 0 7",
                                                "tconst 0 0.5 0.25 0.125 2", "end", "draw", "unlock_proto"}));
    // On path 10 the fog does not go through a texture constant: there is no tconst line, and
    // registers 4 to 7 are loaded as vertex constants instead.
    c_item_t* plain = material("unlit", 0x200);
    const calls_t calls = dispatch("unlit", 10, plain);
    EXPECT_EQ(calls, (calls_t{"lock_proto", "vertex_shader /shaders/nv3x/unlit.vp", "texture_shader /shaders/nv3x/unlit.nvfp",
                              "streams 0x101 0x8", "begin", "texture 0 /t/a.tobj", "cull 1", "vconst 0 4", "blend 3 0",
                              "vconst 4 4", "end", "draw", "unlock_proto"}));
}

// The fog colour is global state, so the pass must undo its change after the draw, or whatever is
// drawn next would fog to black too. The order to keep is fog red 0 inside the state change, then
// the draw, then the old fog again, before the prototype is unlocked.
TEST_F(shader_passes_test_t, a_shadow_blob_fogs_to_black_and_restores_the_fog)
{
    u32 fog[fog_record_words] = {1};
    // The recorder prints red times ten, cut to an integer, so 0.8 comes back as "fog red 8" once
    // the fog is restored.
    const f32 red = 0.8f;
    std::memcpy(fog + 5, &red, 4);
    shdlib_proxy(nullptr, fog);
    c_item_t* shadow = material("unlit_blob", 0x10 | 0x40);
    EXPECT_EQ(dispatch("unlit_blob", 3, shadow),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/arb/unlit.fgl", "streams 0x101 0x8",
                       "begin", "texture 0 /t/a.tobj", "matrix_identity 1", "depth_offset", "cull 1", "blend 0 7",
                       "fog red 0", "depth_mask 0", "end", "draw", "fog red 8", "unlock_proto"}));
    // With flag 0x1 and neither of the shadow's two flags there is no depth offset, no culling and
    // no fog change, and the blend is "4 6". Depth writes stay off in both cases.
    c_item_t* soft = material("unlit_blob", 0x1);
    EXPECT_EQ(dispatch("unlit_blob", 3, soft),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/arb/unlit.fgl", "streams 0x101 0x8",
                       "begin", "texture 0 /t/a.tobj", "matrix_identity 1", "blend 4 6", "depth_mask 0", "end", "draw",
                       "unlock_proto"}));
}

// With flag 0x80 the texture coordinates are generated, so the pass does not ask for fibre 8: the
// mask falls from 0x105 to 0x5, which is fibres 0 and 2.
TEST_F(shader_passes_test_t, lit_with_texgen0_drops_fibre_8_and_uses_the_texgen_program)
{
    c_item_t* gen = material("lit", 0x80);
    EXPECT_EQ(dispatch("lit", 8, gen),
              (calls_t{"lock_proto", "vertex_shader /shaders/nv2x/lit_texgen.vp", "texture_shader /shaders/nv2x/lit.nvrc",
                       "streams 0x5 0x8", "begin", "texture 0 /t/a.tobj", "cull 1", "vconst 0 4", "vconst 4 4",
                       "vconst 8 1", "vconst 9 1", "vconst 10 1", "vconst 11 1", "vconst 12 1", "end", "draw",
                       "unlock_proto"}));
    // Flag 0x1 makes the surface two-sided, which shows as a missing "cull 1" after the texture.
    c_item_t* two_sided = material("lit", 0x1);
    EXPECT_EQ(dispatch("lit", 6, two_sided),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/nv1x/lit.nvrc", "streams 0x105 0x8",
                       "begin", "texture 0 /t/a.tobj", "matrix_identity 1", "color_material 1", "material", "end", "draw",
                       "unlock_proto"}));
    // Path 1 has no vertex program to generate coordinates, so it uses the fixed texgen calls. Ten
    // calls come before the first of them, from the lock through the material state.
    EXPECT_EQ(dispatch("lit", 1, gen, nullptr, 0)[10], "texgen 0 0 0");
}

// A prototype that carries a light map is drawn as one without, except that its streams also
// carry the second texture coordinates (fibre 9, 0x200) and the light map goes on texture unit 1
// right after the material's texture on unit 0.
TEST_F(shader_passes_test_t, a_light_map_goes_on_unit_1_with_the_second_coordinates)
{
    const u32 descriptor[texobj_words] = {0, 0, 0, 0, 0, 0, 8, 8};
    // Made at run time from a descriptor, with no file written for it; its name is what the
    // recorder prints for unit 1. The test holds this reference itself, as the item is not in the
    // materials list.
    c_item_t* lmap = r_texobj_create("/maps/m/lmap0000#0", descriptor);
    ASSERT_NE(lmap, nullptr);
    struct lmap_case_t {
        const char* shader;
        i32 path;
        u32 flags;
        const char* streams;       // the streams line without the light map
        const char* lmap_streams;  // and with it
    };
    // The light map adds bit 0x200 to the first mask and leaves the second alone: 0x101 becomes
    // 0x301, and 0x5 becomes 0x205. The flags 0x200 and 0x80 bring in the modulated and the
    // generated-coordinate variants.
    const lmap_case_t cases[] = {
        {"unlit", 3, 0, "streams 0x101 0x8", "streams 0x301 0x8"},
        {"unlit", 10, 0x200, "streams 0x101 0x8", "streams 0x301 0x8"},
        {"lit", 3, 0, "streams 0x105 0x8", "streams 0x305 0x8"},
        {"lit", 8, 0x80, "streams 0x5 0x8", "streams 0x205 0x8"},   // texgen0: no fibre 8, still fibre 9
        {"lit_offset_map", 3, 0, "streams 0x105 0x8", "streams 0x305 0x8"},   // drawn as lit on path 3
    };
    for (const lmap_case_t& c : cases) {
        SCOPED_TRACE(std::string(c.shader) + " on path " + std::to_string(c.path));
        c_item_t* m = material(c.shader, c.flags);
        // The expected list is a real run without the light map, changed in two places. The test
        // therefore fixes the difference a light map makes and does not need updating when the
        // rest of the pass changes.
        calls_t expected = dispatch(c.shader, c.path, m);
        auto streams = std::find(expected.begin(), expected.end(), c.streams);
        ASSERT_NE(streams, expected.end());
        *streams = c.lmap_streams;
        auto unit0 = std::find(expected.begin(), expected.end(), "texture 0 /t/a.tobj");
        ASSERT_NE(unit0, expected.end());
        // Inserting may move the vector's storage, so the streams line has to be edited before
        // this and its iterator not used afterwards.
        expected.insert(unit0 + 1, "texture 1 /maps/m/lmap0000#0");
        EXPECT_EQ(dispatch(c.shader, c.path, m, nullptr, 0, lmap), expected);
    }
    // The depth fill draws no colour: it takes no light map.
    c_item_t* z = material("zfill", 0);
    EXPECT_EQ(dispatch("zfill", 3, z, nullptr, 0, lmap), dispatch("zfill", 3, z));
    (void)host->ci_dec_refs(lmap);
}

// The three shaders share one material, as dispatch chooses by name. Comparing whole sequences
// proves the fallback; the single entries checked after that make sure that the shared sequence is
// the right one, and not just two equal failures.
TEST_F(shader_passes_test_t, lit_offset_map_falls_back_to_lit_normal_map_on_path_8_and_to_lit_on_path_4)
{
    c_item_t* m = material("lit_offset_map", 0);
    const calls_t offset8 = dispatch("lit_offset_map", 8, m);
    const calls_t normal8 = dispatch("lit_normal_map", 8, m);
    EXPECT_EQ(offset8, normal8);
    EXPECT_EQ(offset8[1], "vertex_shader /shaders/nv2x/lit_normal_map.vp");
    // 0x905 is fibres 0, 2, 8 and 11; plain lit asks for 0x105, so the normal map adds fibre 11.
    EXPECT_EQ(offset8[3], "streams 0x905 0x8");
    EXPECT_EQ(offset8[7], "texture 2 /materials/builtin/normcube.tobj");
    EXPECT_EQ(dispatch("lit_offset_map", 4, m), dispatch("lit", 4, m));
    EXPECT_EQ(dispatch("lit_offset_map", 4, m)[1], "vertex_shader null");
}

// Path 1 stops after the first pass. Path 3 goes on with a second one that writes no depth and
// uses another alpha test, with the same programs and streams, so neither is bound or built again.
TEST_F(shader_passes_test_t, the_two_pass_translucent_shader_draws_once_on_path_1_and_twice_on_path_3)
{
    c_item_t* m = material("unlit_translucent_two_pass", 0);
    // Shared by both expected lists, because the first pass sets the same state on either path;
    // just the texture shader's name differs.
    const calls_t pass0 = {"texture 0 /t/a.tobj", "blend 4 6", "depth_func 1", "alpha_func 5 0.7", "matrix_identity 1"};
    calls_t one = {"lock_proto", "vertex_shader null", "texture_shader /shaders/gl1x/unlit_translucent.fgl",
                   "streams 0x101 0x8", "begin"};
    one.insert(one.end(), pass0.begin(), pass0.end());
    for (const char* c : {"end", "draw", "unlock_proto"}) one.push_back(c);
    EXPECT_EQ(dispatch("unlit_translucent_two_pass", 1, m), one);
    calls_t two = {"lock_proto", "vertex_shader null", "texture_shader /shaders/arb/unlit_translucent.fgl",
                   "streams 0x101 0x8", "begin"};
    two.insert(two.end(), pass0.begin(), pass0.end());
    // The second pass opens its own begin and end and sets its texture, blend and matrix again.
    // The changes are the depth mask and the alpha test, which goes from "5 0.7" to "6 0.01".
    for (const char* c : {"end", "draw", "begin", "depth_mask 0", "texture 0 /t/a.tobj", "blend 4 6", "depth_func 1",
                          "alpha_func 6 0.01", "matrix_identity 1", "end", "draw", "unlock_proto"})
        two.push_back(c);
    EXPECT_EQ(dispatch("unlit_translucent_two_pass", 3, m), two);
}

TEST_F(shader_passes_test_t, ui_and_translucent_passes_follow_their_flags)
{
    c_item_t* flat = material("ui", 0);
    EXPECT_EQ(dispatch("ui", 6, flat), (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/nv1x/ui_colored.nvrc",
                                                "streams 0x101 0x8", "begin", "texture 0 /t/a.tobj", "disable 4",
                                                "blend 4 6", "matrix_identity 1", "end", "draw", "unlock_proto"}));
    // The mask goes first, from texture1 on unit 1 with blend "3 0", and the picture is then added
    // from unit 0 with blend "1 1". The matrix is set in the first pass alone.
    c_item_t* masked = material("ui_masked", 0x400);
    EXPECT_EQ(dispatch("ui_masked", 6, masked),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/nv1x/ui_colored.nvrc", "streams 0x101 0x8",
                       "begin", "texture 1 /t/n.tobj", "blend 3 0", "cull 1", "matrix_identity 1", "end", "draw", "begin",
                       "texture 0 /t/a.tobj", "blend 1 1", "cull 1", "end", "draw", "unlock_proto"}));
    // Flag 0x2 replaces the "depth_mask 0" of the soft variant with an alpha test at 0.5, and flag
    // 0x1 removes the culling.
    c_item_t* tested = material("unlit_translucent", 0x2 | 0x1);
    EXPECT_EQ(dispatch("unlit_translucent", 3, tested),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/arb/unlit_translucent.fgl",
                       "streams 0x101 0x8", "begin", "texture 0 /t/a.tobj", "blend 4 6", "alpha_func 6 0.5",
                       "matrix_identity 1", "end", "draw", "unlock_proto"}));
    c_item_t* soft = material("unlit_translucent", 0);
    // Entry 8 follows "cull 1" at entry 7, since this material is not two-sided. The same slot
    // holds the alpha test when the caller adds 0x2 and the depth mask when it does not, so the
    // material's flags and the extra bits are combined.
    EXPECT_EQ(dispatch("unlit_translucent", 3, soft, nullptr, 0x2)[8], "alpha_func 6 0.5");   // the extra bits count
    EXPECT_EQ(dispatch("unlit_translucent", 3, soft)[8], "depth_mask 0");
}

// The fade comes from a second texture, attn.tobj on unit 1, whose two coordinates are generated
// from planes on path 3. Path 1 locks and unlocks the prototype and does nothing between.
TEST_F(shader_passes_test_t, attenuated_shaders_fade_by_distance_and_draw_nothing_on_path_1)
{
    c_item_t* m = material("unlit_translucent_attenuated", 0);
    EXPECT_EQ(dispatch("unlit_translucent_attenuated", 1, m), (calls_t{"lock_proto", "unlock_proto"}));
    // Drawing nothing on path 1 is the intended result and must not be logged as an error.
    EXPECT_EQ(error_count_helper(), 0);
    EXPECT_EQ(dispatch("unlit_translucent_attenuated", 3, m),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/arb/unlit_translucent_attenuated.fgl",
                       "streams 0x101 0x8", "begin", "blend 4 6", "cull 1", "depth_mask 0", "matrix_identity 1",
                       "texture 0 /t/a.tobj", "texture 1 /materials/effects/attn.tobj", "texgen 1 0 0",
                       "texgen_plane 1 0 1", "texgen 1 1 0", "texgen_plane 1 1 1", "end", "draw", "unlock_proto"}));
    // Flag 0x2 turns the depth mask into an alpha test here as well. The lit variant also asks for
    // a second mask of 0xc, bits 2 and 3, where the unlit one has 0x8.
    c_item_t* lit = material("lit_translucent_attenuated", 0x2);
    EXPECT_EQ(dispatch("lit_translucent_attenuated", 14, lit),
              (calls_t{"lock_proto", "vertex_shader /shaders/r2xx/lit_translucent_attenuated.vp",
                       "texture_shader /shaders/r2xx/lit_translucent_attenuated.atifs", "streams 0x101 0xc", "begin",
                       "blend 4 6", "cull 1", "alpha_func 5 0.5", "vconst 0 4", "texture 0 /t/a.tobj", "vconst 4 4",
                       "vconst 8 1", "vconst 9 1", "vconst 10 1", "vconst 11 1", "end", "draw", "unlock_proto"}));
}

// Query 3 decides between two blends: with 1 the pass sets a constant colour of 0.7 and blends "1
// 10", with 0 it adds with "1 1". The calls after that are the same in both cases.
TEST_F(shader_passes_test_t, glass_blends_with_a_colour_only_when_the_card_reports_it)
{
    c_item_t* m = material("glass", 0);
    for (const u8 byte : {u8(0), u8(1)}) {
        // Converted to int because a u8 would be printed as a character.
        SCOPED_TRACE(int(byte));
        // Has to be set before dispatch, which runs both the init and the draw.
        glass_byte = byte;
        calls_t want = {"lock_proto", "vertex_shader null", "texture_shader /shaders/nv1x/glass.nvrc", "streams 0x5 0x0",
                        "begin"};
        if (byte) {
            want.push_back("blend_color 0.7 0.7 0.7 1");
            want.push_back("blend 1 10");
        } else {
            want.push_back("blend 1 1");
        }
        for (const char* c : {"light_model_color 1", "depth_mask 0", "cull 1", "matrix_identity 1", "material",
                              "texgen 0 0 4", "texgen 0 1 4", "texgen 0 2 4", "matrix_load 4", "texture 0 null", "end",
                              "draw", "unlock_proto"})
            want.push_back(c);
        EXPECT_EQ(dispatch("glass", 6, m), want);
    }
    glass_byte = 0;
}

// A lit pass reads its material's flags before it chooses its streams and holds the material
// locked through the draw: however the pass ends, the lock is given back, or the material stays
// pinned in memory for good.
TEST_F(shader_passes_test_t, a_lit_pass_gives_its_material_lock_back_however_it_ends)
{
    // One way for the pass to end, with the flags that lead there. The calls before the streams
    // are not compared.
    struct row_t {
        const char* name;
        u32 flags;
        bool refused;   // the streams cannot be built
        calls_t tail;   // the calls after the streams
    };
    // Two rows draw, with and without generated coordinates; the third loses its streams. In that
    // case the pass has to go straight to unlock_proto, with no begin, since an opened state
    // change would have no end.
    const row_t rows[] = {
        {"drawn", 0x0, false, {"begin", "texture 0 /t/a.tobj", "cull 1", "matrix_identity 1", "color_material 1",
                               "material", "end", "draw", "unlock_proto"}},
        {"drawn_with_texgen", 0x80, false, {"begin", "texture 0 /t/a.tobj", "cull 1", "matrix_identity 1",
                                            "color_material 1", "material", "texgen 0 0 0", "texgen_plane 0 0 1",
                                            "texgen 0 1 0", "texgen_plane 0 1 1", "end", "draw", "unlock_proto"}},
        {"streams_refused", 0x0, true, {"unlock_proto"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        c_item_t* mat = material("lit", row.flags);
        // Switched on for this one dispatch and off again straight after, so the next row starts
        // with a builder that works.
        streams_refused = row.refused;
        const calls_t calls = dispatch("lit", 6, mat);
        streams_refused = false;
        // rfind with position 0 is a prefix test: it matches strings that start with "streams".
        // The mask is then compared apart from the tail, because it depends on the flags.
        const auto streams = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("streams", 0) == 0; });
        ASSERT_NE(streams, calls.end());
        EXPECT_EQ(*streams, row.flags & 0x80 ? "streams 0x5 0x8" : "streams 0x105 0x8");
        EXPECT_EQ(calls_t(streams + 1, calls.end()), row.tail);
        // Read after the dispatch has returned and the shaders are shut down, so a count above
        // zero is a lock the pass took and did not give back.
        EXPECT_EQ(mat->locks, 0u) << "the material is left locked";
        EXPECT_EQ(error_count_helper(), 0);
    }
}

// The prototype has no material, so the pass has no flags or textures to work from. It still sets
// its programs and builds its streams, then leaves without a begin or a draw, and the prototype is
// unlocked all the same.
TEST_F(shader_passes_test_t, a_material_without_data_skips_the_pass)
{
    fake_proto_t proto{nullptr, nullptr};
    // init_all is not run here, so the record is emptied by hand, and both programs are recorded
    // as null. The shader is picked by its place in the table, so reordering the table changes
    // which one this tests.
    recorded.clear();
    (void)shader_library_records()[24].dispatch(3, nullptr, &proto, 0);
    EXPECT_EQ(recorded, (calls_t{"lock_proto", "vertex_shader null", "texture_shader null", "streams 0x101 0x8",
                                 "unlock_proto"}));
}

// Path 6 draws an ordinary blended surface from fibres 0, 2 and 8. The reflecting paths ask the
// engine for fibre 0 alone and get the rest from generated coordinates, constants or a vertex
// program.
TEST_F(shader_passes_test_t, water_draws_plain_on_old_cards_and_reflects_elsewhere)
{
    c_item_t* m = material("water_reflective", 0, "texture7 = \"/t/n.tobj\" texture8 = \"/t/a.tobj\" ");
    EXPECT_EQ(dispatch("water_reflective", 6, m),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/nv1x/water_reflective.nvrc",
                       "streams 0x105 0x8", "begin", "material", "texture 0 /t/a.tobj", "cull 1", "blend 4 6",
                       "matrix_identity 1", "end", "draw", "unlock_proto"}));
    // Path 7 maps fibre 0 and three constant rows, and spreads the reflection over the q of units 1-3.
    record_bound_streams = true;
    // The engine was asked for fibre 0 (0x1); fibres 9, 10 and 11 are the constant rows added by
    // the remapping, which is why they appear in the bound stream and not in the mask. The stream
    // is bound before the state change begins.
    EXPECT_EQ(dispatch("water_reflective", 7, m),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/nv2x_fvp/water_reflective.nvrc",
                       "streams 0x1 0x0", "bound constant fibres 9 10 11", "begin", "texture 0 /t/a.tobj",
                       "texture 3 /t/n.tobj", "cull 1", "depth_func 2", "matrix_identity 1", "tconst 0 4 8 0 0",
                       "texgen 0 0 0", "texgen_plane 0 0 1", "texgen 0 1 0", "texgen_plane 0 1 1", "texgen 1 3 1",
                       "texgen_plane 1 3 0", "texgen 2 3 1", "texgen_plane 2 3 0", "texgen 3 3 1", "texgen_plane 3 3 0",
                       "end", "draw", "unlock_proto"}));
    // Path 13: the cube at unit 1, unit 3's s, t and r, the fog colour as constant 1.
    u32 fog[fog_record_words] = {1};
    // The same fog values as in the unlit test, so constant 1 again has the colour first and the
    // scalar 2 last. On this path the bound stream has no constant rows, and the line ends without
    // numbers.
    const f32 colour[5] = {2.0f, 0.5f, 0.25f, 0.125f, 1.0f};
    std::memcpy(fog + 4, colour, sizeof colour);
    shdlib_proxy(nullptr, fog);
    recorded.clear();
    EXPECT_EQ(dispatch("water_reflective", 13, m),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/r2xx_fvp/water_reflective.atifs",
                       "streams 0x1 0x0", "bound constant fibres", "begin", "texture 0 /t/a.tobj", "texture 3 /t/n.tobj",
                       "texture 1 /materials/builtin/normcube.tobj", "cull 1", "depth_func 2", "matrix_identity 1",
                       "tconst 0 4 8 0 0", "texgen 0 0 0", "texgen_plane 0 0 1", "texgen 0 1 0", "texgen_plane 0 1 1",
                       "texgen 3 0 1", "texgen_plane 3 0 0", "texgen 3 1 1", "texgen_plane 3 1 0", "texgen 3 2 1",
                       "texgen_plane 3 2 0", "tconst 1 0.5 0.25 0.125 2", "end", "draw", "unlock_proto"}));
    // The sequence for path 10 has no line about the bound stream, so the extra recording must be
    // off by now.
    record_bound_streams = false;
    EXPECT_EQ(dispatch("water_reflective", 10, m),
              (calls_t{"lock_proto", "vertex_shader /shaders/nv3x/water_reflective.nvvp",
                       "texture_shader /shaders/nv3x/water_reflective.nvfp", "streams 0x1 0x0", "begin",
                       "texture 0 /t/a.tobj", "texture 3 /t/n.tobj", "cull 1", "depth_func 2", "vconst 0 4",
                       "tconst 0 4 8 0 0", "vconst 4 4", "vconst 8 1", "end", "draw", "unlock_proto"}));
}

// On path 3 the second pass changes the texture shader and draws again from the streams already
// built, so "streams" appears once. Its reflection coordinates are generated on unit 1 for three
// components and turned by the texture matrix in mode 5.
TEST_F(shader_passes_test_t, gloss_adds_its_reflection_in_a_second_pass_on_path_3_and_is_lit_on_path_1)
{
    c_item_t* m = material("lit_shiny_gloss_alpha", 0);
    EXPECT_EQ(dispatch("lit_shiny_gloss_alpha", 3, m),
              (calls_t{"lock_proto", "vertex_shader null", "texture_shader /shaders/arb/lit.fgl", "streams 0x105 0x0",
                       "begin", "texture 0 /t/a.tobj", "cull 1", "matrix_identity 1", "material", "end", "draw",
                       "texture_shader /shaders/arb/lit_shiny_gloss_reflection.fgl", "begin", "texture 0 /t/a.tobj",
                       "texture 1 /t/n.tobj", "texgen 1 0 4", "texgen 1 1 4", "texgen 1 2 4", "matrix_load 5",
                       "light_model_color 1", "blend 4 1", "material", "end", "draw", "unlock_proto"}));
    // Compared as a whole with lit, and then by name, so that the test would notice if both drew
    // with a wrong program.
    const calls_t gloss1 = dispatch("lit_shiny_gloss_alpha", 1, m);
    EXPECT_EQ(gloss1, dispatch("lit", 1, m));
    EXPECT_EQ(gloss1[2], "texture_shader /shaders/gl1x/lit.fgl");
    // Two-sided through the extra bits: no culling; the programmable constants 4 to 17.
    EXPECT_EQ(dispatch("lit_shiny_gloss_alpha", 10, m, nullptr, 0x1),
              (calls_t{"lock_proto", "vertex_shader /shaders/nv3x/lit_shiny_gloss_alpha.vp",
                       "texture_shader /shaders/nv3x/lit_shiny_gloss_alpha.nvfp", "streams 0x105 0x8", "begin",
                       "texture 0 /t/a.tobj", "texture 1 /t/n.tobj", "vconst 0 4", "material", "light_model_color 1",
                       "vconst 4 4", "vconst 8 4", "vconst 12 1", "vconst 13 1", "vconst 14 1", "vconst 15 1",
                       "vconst 16 1", "vconst 17 1", "end", "draw", "unlock_proto"}));
    // Without the extra bit entry 7 is the culling; in the path 10 run above, where 0x1 is passed,
    // the same place already holds "vconst 0 4".
    EXPECT_EQ(dispatch("lit_shiny_gloss_alpha", 6, m)[7], "cull 1");
}

// The number of texture units and the path together decide how many passes are needed and which
// programs are used. The rows go from one unit, where the base layer is drawn alone, to the paths
// that blend both layers in a single pass.
TEST_F(shader_passes_test_t, lit_transition_draws_the_variant_its_init_chose)
{
    c_item_t* m = material("lit_transition", 0, "texture2 = \"/t/n.tobj\" ");
    // Common ending of the last or sole pass, left out of the rows and appended in the loop. The
    // "end" and "draw" inside a row belong to the first of two passes.
    const calls_t tail = {"end", "draw", "unlock_proto"};
    struct row_t {
        const char* name;
        i32 path;
        i32 units;
        calls_t want;
    };
    // The second layer adds bit 10 to both masks: 0x10d becomes 0x50d, and 0x8 becomes 0x408. In
    // the two-pass rows the streams are therefore built again between the passes.
    const row_t rows[] = {
        {"one unit: lit alone", 1, 1,
         {"lock_proto", "vertex_shader null", "texture_shader /shaders/gl1x/lit.fgl", "streams 0x105 0x8", "begin",
          "texture 0 /t/a.tobj", "cull 1", "color_material 1", "material", "matrix_identity 1"}},
        // Fibres 0, 2, 3, 8 for the base; 10 joins them for the blended layer.
        {"two units: two passes", 1, 2,
         {"lock_proto", "vertex_shader null", "texture_shader /shaders/gl1x/lit.fgl", "streams 0x10d 0x8", "begin",
          "texture 0 /t/a.tobj", "cull 1", "matrix_identity 1", "color_material 1", "material", "end", "draw",
          "texture_shader /shaders/gl1x/lit_transition_1.2tmu.fgl", "streams 0x50d 0x408", "begin",
          "texture 0 /t/a.tobj", "texture 1 /t/n.tobj", "matrix_identity 1", "cull 1", "blend 4 6", "color_material 1",
          "material"}},
        {"four units: slots 2, 0, 1, 2", 3, 4,
         {"lock_proto", "vertex_shader null", "texture_shader /shaders/arb/lit_transition.4tmu.fgl", "streams 0x50d 0x408",
          "begin", "texture 0 /t/n.tobj", "texture 1 /t/a.tobj", "texture 2 /t/n.tobj", "texture 3 /t/n.tobj", "cull 1",
          "matrix_identity 1", "color_material 1", "material"}},
        {"path 6: two register-combiner passes", 6, 4,
         {"lock_proto", "vertex_shader null", "texture_shader /shaders/nv1x/lit_transition_0.nvrc", "streams 0x10d 0x8",
          "begin", "texture 0 /t/a.tobj", "cull 1", "matrix_identity 1", "color_material 1", "material", "end", "draw",
          "texture_shader /shaders/nv1x/lit_transition_1.nvrc", "streams 0x50d 0x408", "begin", "texture 0 /t/a.tobj",
          "texture 1 /t/n.tobj", "matrix_identity 1", "cull 1", "blend 4 6", "color_material 1", "material"}},
        {"path 7: the three-texture table", 7, 4,
         {"lock_proto", "vertex_shader null", "texture_shader /shaders/nv2x_fvp/lit_transition.nvrc",
          "streams 0x50d 0x408", "begin", "texture 0 /t/a.tobj", "texture 1 /t/n.tobj", "texture 2 /t/n.tobj", "cull 1",
          "matrix_identity 1", "color_material 1", "material"}},
        {"path 8: the engine's streams and the light constants", 8, 4,
         {"lock_proto", "vertex_shader /shaders/nv2x/lit_transition.vp", "texture_shader /shaders/nv2x/lit_transition.nvrc",
          "streams 0x105 0x608", "begin", "texture 0 /t/a.tobj", "texture 1 /t/n.tobj", "texture 2 /t/n.tobj", "cull 1",
          "vconst 0 4", "vconst 4 4", "vconst 8 1", "vconst 9 1", "vconst 10 1"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        // Set before dispatch, because the variant is chosen in init and the program files are
        // written for the same number of units.
        texture_units = row.units;
        calls_t want = row.want;
        want.insert(want.end(), tail.begin(), tail.end());
        EXPECT_EQ(dispatch("lit_transition", row.path, m), want);
    }
}

// The normal-map shader needs two passes on path 8, and both draw from one set of streams. The
// later checks follow the fallbacks: from offset map to normal map on path 8, and to the plain
// transition on path 9.
TEST_F(shader_passes_test_t, transition_normal_and_offset_maps_fall_back_by_path)
{
    c_item_t* m = material("lit_transition_normal_map", 0, "texture3 = \"/t/a.tobj\" ");
    EXPECT_EQ(dispatch("lit_transition_normal_map", 8, m),
              (calls_t{"lock_proto", "vertex_shader /shaders/nv2x/lit_transition_normal_map.vp",
                       "texture_shader /shaders/nv2x/lit_transition_normal_map_0.nvrc", "streams 0x905 0x8", "begin",
                       "texture 0 /t/a.tobj", "texture 1 /t/n.tobj", "texture 2 /materials/builtin/normcube.tobj",
                       "cull 1", "vconst 0 4", "vconst 4 4", "vconst 8 1", "tconst 0 0 0 0 0", "tconst 1 0 0 0 0", "end",
                       "draw", "texture_shader /shaders/nv2x/lit_transition_normal_map_1.nvrc", "begin",
                       "texture 0 /t/a.tobj", "texture 1 /t/n.tobj", "texture 2 /materials/builtin/normcube.tobj",
                       "texture 3 /t/a.tobj", "blend 4 6", "tconst 0 0 0 0 0", "tconst 1 0 0 0 0", "end", "draw",
                       "unlock_proto"}));
    const calls_t on14 = dispatch("lit_transition_normal_map", 14, m);
    // Stops the test here if the pass was cut short, since the entries up to index 10 are read
    // next.
    ASSERT_GT(on14.size(), 10u);
    EXPECT_EQ(on14[3], "streams 0x905 0x8");
    EXPECT_EQ(on14[8], "texture 3 /t/a.tobj");
    // Unit 4 is explicitly bound to null, and the normalising cube follows on unit 5; on path 8
    // the same cube sits on unit 2.
    EXPECT_EQ(on14[9], "texture 4 null");
    EXPECT_EQ(on14[10], "texture 5 /materials/builtin/normcube.tobj");
    EXPECT_EQ(dispatch("lit_transition_normal_map", 4, m), dispatch("lit_transition", 4, m));
    EXPECT_EQ(dispatch("lit_transition_offset_map", 8, m), dispatch("lit_transition_normal_map", 8, m));
    EXPECT_EQ(dispatch("lit_transition_offset_map", 9, m), dispatch("lit_transition", 9, m));
    // Path 10 uses the offset map's own vertex program, so no fallback takes place there.
    const calls_t offset10 = dispatch("lit_transition_offset_map", 10, m);
    EXPECT_EQ(offset10[1], "vertex_shader /shaders/nv3x/lit_transition_offset_map.vp");
    EXPECT_EQ(offset10[13], "vconst 8 1");   // the eye position, then the light vector
    EXPECT_EQ(offset10[14], "vconst 9 1");
}

// This shader is drawn by a direct call in which the caller supplies the locked material and
// finished streams. Its sequences therefore have no lock_proto, streams or unlock_proto lines.
TEST_F(shader_passes_test_t, the_slider_scrolls_the_texture_with_the_streams_its_caller_built)
{
    c_item_t* item = material("unlit_translucent_slider", 0);
    // The lock keeps the material's data in place while m is used, and it lasts until the unlock
    // at the end of the test.
    const auto* m = static_cast<const material_t*>(cache_item_lock(item));
    ASSERT_NE(m, nullptr);
    // Empty streams are enough: the recorder does not follow what is in them, and the draw is not
    // expected to build its own.
    const vertex_stream_t vertices{};
    const uintptr_t indices[8] = {};
    const f32 offset[4] = {0.0f, -0.25f, 0.0f, 0.0f};
    fake_proto_t proto{item, nullptr};
    // Called directly because dispatch, which normally does it, is not used for this draw. Each
    // init_all has to be matched by a shutdown_all on the same path before the next one.
    init_all(3);
    // The extra bit 0x1 makes it two-sided, so "cull 1" is absent here and present in the path 10
    // call below, which passes 0. The fixed path scrolls by loading a texture matrix in mode 4;
    // path 10 loads no matrix and uses vertex constants.
    EXPECT_TRUE(unlit_translucent_slider_draw(3, nullptr, &proto, m, &vertices, indices, offset, 0x1));
    EXPECT_EQ(recorded, (calls_t{"vertex_shader null", "texture_shader /shaders/arb/unlit_translucent_slider.fgl", "begin",
                                 "texture 0 /t/a.tobj", "blend 4 6", "matrix_identity 1", "matrix_load 4", "end", "draw"}));
    shutdown_all(3);
    init_all(10);
    EXPECT_TRUE(unlit_translucent_slider_draw(10, nullptr, &proto, m, &vertices, indices, offset, 0));
    EXPECT_EQ(recorded, (calls_t{"vertex_shader /shaders/nv3x/unlit_translucent_slider.vp",
                                 "texture_shader /shaders/nv3x/unlit_translucent_slider.nvfp", "begin",
                                 "texture 0 /t/a.tobj", "blend 4 6", "cull 1", "vconst 0 4", "vconst 4 4", "vconst 8 1",
                                 "end", "draw"}));
    shutdown_all(10);
    // No init_all comes before the next call to empty the record, and the check that nothing was
    // recorded depends on it being empty.
    recorded.clear();
    // An unsupported path is refused before the first back-end call and logged once. The log text
    // carries the name unlit_translucent, without "slider".
    EXPECT_FALSE(unlit_translucent_slider_draw(2, nullptr, &proto, m, &vertices, indices, offset, 0));
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(log_count(msg_error, "[unlit_translucent] unsupported rendering path"), 1);
    // Its dispatch draws nothing: only instances draw through it.
    init_all(3);
    // It returns false without even locking the prototype. The index 21 is the shader's place in
    // the library table and must follow it if the table is reordered.
    EXPECT_FALSE(shader_library_records()[21].dispatch(3, nullptr, &proto, 0));
    EXPECT_TRUE(recorded.empty());
    shutdown_all(3);
    cache_item_unlock(item);
}

// --- fibre remapping ---

TEST_F(shader_passes_test_t, the_water_table_maps_fibre_0_and_the_three_constant_rows)
{
    // Fills the source so that a value tells where it came from: word w of fibre c holds 100 * c +
    // w + 1. Fibre 0 is thus 1, 2, 3 and so on, fibre 9 starts at 901, and no word is zero, so a
    // zero in the output was put there by the mapping.
    vertex_stream_t source{};
    source.header[0] = 77;
    source.header[1] = 88;
    for (int c = 0; c < fibre_count; ++c)
        for (int w = 0; w < fibre_words; ++w) source.fibres[c][w] = uintptr_t(100 * c + w + 1);
    // Each pair is a target slot and a source; a source of -1 ends the table. Sources 17, 18 and
    // 19 stand for the constant rows and not for engine fibres, so they add nothing to the mask,
    // which stays 0x1.
    const fibre_map_t water[] = {{0, 0}, {9, 17}, {10, 18}, {11, 19}, {0, -1}};
    EXPECT_EQ(fibre_mask_of(water), 0x1u);
    // Left uninitialised, so the zero expected in the unmapped fibre 1 has to be written by the
    // mapping itself.
    vertex_stream_t out;
    ASSERT_TRUE(shd_build_vertex_stream(&out, &source, water));
    // The first header word is carried over, while the second is zeroed and does not keep the
    // source's 88.
    EXPECT_EQ(out.header[0], 77u);
    EXPECT_EQ(out.header[1], 0u);
    EXPECT_EQ(out.fibres[0][0], 1u);
    EXPECT_EQ(out.fibres[0][5], 6u);
    EXPECT_EQ(out.fibres[1][0], 0u);
    const f32 want[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 3; ++k) {
        // For a constant fibre, word 1 is the address of the row's three floats and word 3 is the
        // format. The rows are the identity, one axis per fibre. As only the address is stored,
        // the floats must outlive the call.
        const uintptr_t* d = out.fibres[9 + k];
        EXPECT_EQ(d[0], 0u);
        EXPECT_EQ(d[3], 0x20000306u);
        const f32* row = reinterpret_cast<const f32*>(d[1]);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(row[i], want[k][i]);
    }
}

TEST_F(shader_passes_test_t, a_fibre_the_engine_does_not_build_stops_the_mapping)
{
    vertex_stream_t source{}, out;
    // The bad entry sits between two good ones, so a table is refused even when it starts
    // correctly. Resetting the messages each time lets the count be exactly one per bad source.
    for (i32 bad : {1, 5, 16, 20}) {
        SCOPED_TRACE(bad);
        host_messages_reset();
        const fibre_map_t table[] = {{0, 0}, {1, bad}, {2, 2}, {0, -1}};
        EXPECT_FALSE(shd_build_vertex_stream(&out, &source, table));
        EXPECT_EQ(log_count(msg_error, "shd_build_vertex_stream: wrong fibre mapping"), 1);
    }
    // Here the source is valid and the target is not: 16 lies outside the slots that can be
    // filled.
    const fibre_map_t slot_out_of_range[] = {{16, 0}, {0, -1}};
    EXPECT_FALSE(shd_build_vertex_stream(&out, &source, slot_out_of_range));
}

}  // namespace

namespace {

// Filled by the hooks of record_through_backend_camera. Values stay until overwritten, so a test
// clears the ones it is going to read before it dispatches.
f32 constants_taken[32][4];   // the last vertex constants given to each register
mat4 matrices_taken[8];       // the last matrix loaded in each mode

// The recorder, with the camera of the engine as the back end's hooks hand it over and the
// values of vertex constants and loaded matrices kept.
void record_through_backend_camera(const mat4& placement)
{
    static shader_gfx_hooks_t g{};
    g = *shader_gfx;
    // From here the camera position comes from the placement loaded below and not from the
    // recorder's fixed point.
    g.camera_matrix = shader_backend()->camera_matrix;
    g.camera_position = shader_backend()->camera_position;
    // Register reg + i takes four floats starting at values + 4 * i; registers from 32 up are
    // dropped to stay inside the array.
    g.vertex_const_block = [](void*, i32 reg, i32 count, const f32* values) {
        for (i32 i = 0; i < count && reg + i < 32; ++i) std::memcpy(constants_taken[reg + i], values + 4 * i, 4 * sizeof(f32));
    };
    g.matrix_load = [](void*, i32 mode, const mat4* m) {
        if (mode >= 0 && mode < 8) matrices_taken[mode] = *m;
    };
    shader_gfx_set(&g);
    gfx_camera_load(&placement.m[0][0]);
}

}  // namespace

// The light vector the programs get is the world's light seen from the camera: turned by the
// inverse of the camera's rotation, so its components lie along the camera's right, up and back
// axes.
TEST_F(shader_passes_test_t, the_eye_space_light_is_the_world_light_turned_back_by_the_camera)
{
    // Words 14 to 16 hold the direction towards the light. It is not of unit length on purpose:
    // its length is the root of 0.98, about 0.99, so the test also notices if the vector is passed
    // on without being normalised.
    u32 light[light_record_words] = {};
    const f32 towards[3] = {0.3f, 0.8f, -0.5f};
    std::memcpy(light + 14, towards, sizeof towards);
    shdlib_proxy_light(nullptr, 0, light);
    c_item_t* m = material("lit", 0);
    // The expected direction at unit length, about (0.303, 0.808, -0.505).
    const vec3 l = vec3{towards[0], towards[1], towards[2]} * (1.0f / vec3{towards[0], towards[1], towards[2]}.length());
    for (const camera_case_t& c : camera_cases) {
        SCOPED_TRACE(c.name);
        const mat4 placement = camera_placement(c.yaw, c.pitch, c.eye);
        record_through_backend_camera(placement);
        // Cleared for each camera, so a pass that did not load the light would be caught and not
        // pass on the vector of the camera before.
        std::memset(constants_taken, 0, sizeof constants_taken);
        (void)dispatch("lit", 5, m);
        // Register 8 is where lit has its light vector on path 5, after the two blocks of four
        // registers.
        const f32* got = constants_taken[8];
        // The inverse of a rotation is its transpose, so turning the light back comes down to a
        // dot product with each of the camera's axes. The fourth component is 0, as for a
        // direction, which the eye's position must not shift.
        EXPECT_NEAR(got[0], l.dot(matrix_axis(placement, 0)), 1e-4f);
        EXPECT_NEAR(got[1], l.dot(matrix_axis(placement, 1)), 1e-4f);
        EXPECT_NEAR(got[2], l.dot(matrix_axis(placement, 2)), 1e-4f);
        EXPECT_EQ(got[3], 0.0f);
    }
}

// Reflection vectors come in the eye's frame and the texture matrix takes them (with q = 1) to
// the world's, where the cube map lies: ahead of the camera is its -back axis, whatever its place.
TEST_F(shader_passes_test_t, the_reflection_texture_matrix_turns_eye_directions_into_the_world)
{
    struct reflection_case_t {
        const char* shader;
        i32 path, mode;   // the texture matrix of unit 0 (mode 4) or unit 1 (mode 5)
    };
    // Glass reflects on unit 0 and the second gloss pass on unit 1, hence the two modes.
    const reflection_case_t cases[] = {{"glass", 6, 4}, {"lit_shiny_gloss_alpha", 3, 5}};
    // Straight ahead, to the right, and a mixed direction of unit length (0.36 + 0.2304 + 0.4096 =
    // 1) that involves the three axes at once.
    const vec3 directions[] = {{0, 0, -1}, {1, 0, 0}, {0.6f, -0.48f, 0.64f}};
    for (const reflection_case_t& r : cases) {
        c_item_t* m = material(r.shader, 0);
        for (const camera_case_t& c : camera_cases) {
            SCOPED_TRACE(std::string(r.shader) + ", " + c.name);
            const mat4 placement = camera_placement(c.yaw, c.pitch, c.eye);
            record_through_backend_camera(placement);
            // Reset so that a matrix kept from the previous camera or shader cannot satisfy the
            // check.
            matrices_taken[r.mode] = mat4{};
            (void)dispatch(r.shader, r.path, m);
            for (const vec3& d : directions) {
                // mult_point applies the matrix to d as a point, with a fourth component of 1. A
                // translation left in the matrix would therefore show as an error, since the
                // expected sum is made of the camera's axes alone.
                const vec3 got = mult_point(matrices_taken[r.mode], d);
                const vec3 want = matrix_axis(placement, 0) * d.x + matrix_axis(placement, 1) * d.y +
                                  matrix_axis(placement, 2) * d.z;
                expect_near3(got, want);
            }
            EXPECT_EQ(matrices_taken[r.mode].m[3][3], 1.0f);
        }
    }
}

// The water noise takes each frame's time but writes its pixels only when a pass binds its
// texture object: a frame that draws no water leaves its image as it was, and the pass that draws
// it sees the pixels of the frame's time.
TEST_F(shader_passes_test_t, the_water_noise_writes_its_pixels_when_a_pass_binds_it_and_not_before)
{
    static shader_gfx_hooks_t hooks = *shader_gfx;
    // Creating a texture object is answered by mapping the file of that name, so the noise gets a
    // real item that a material can refer to as well. This is why the file is written before the
    // noise is constructed.
    hooks.texobj_create = [](const char* name, const u32*, c_item_t*) { return host->mm_map(name, 0); };
    shader_gfx_set(&hooks);
    write_file(water_noise_name, "texture { descriptor = \"0 0 0 0 0 0 64 64 0 0 0 0 0 0 0 0 0 0 0 0 2 2 1 1 0\" }");
    // Written by hand because the material helper fixes texture0 to /t/a.tobj. The flags value 512
    // is the 0x200 of the meadow material below, so the two draws differ in their texture and not
    // in their state.
    write_file("/m/water.mat", std::string("material { shader = \"unlit\" shader_flags = 512 texture0 = \"") +
                                   water_noise_name + "\" }");
    c_item_t* water_material = host->mm_map("/m/water.mat", 0);
    ASSERT_NE(water_material, nullptr);
    materials.push_back(water_material);
    c_item_t* meadow = material("unlit", 0x200);
    {
        // The inner block ends the life of the noise before its hooks are taken away at the end of
        // the test.
        water_noise_t noise(64, 64, water_noise_name);
        ASSERT_NE(noise.texture, nullptr);
        ASSERT_TRUE(dyn_texture_add(&noise));
        // Updated and then read through texels(), with no pass involved, it gives the pixels that
        // the bound texture must show for time 2.5.
        water_noise_t seen_at_once(64, 64, "/procedural/reference.tobj");   // the same seed and size
        seen_at_once.update(2.5f);
        // The image is a header followed by four bytes per pixel. The first comparison covers both
        // parts; the last one skips the header, which texels() does not include.
        const size_t bytes = water_noise_header_size + 4 * noise.pixel_count();
        const auto* image = static_cast<const u8*>(noise.image->data);
        // A copy taken before the update, as the image itself is written in place later.
        const std::vector<u8> unwritten(image, image + bytes);

        // Hands over the time only. The pass that follows binds /t/a.tobj, so the noise image must
        // still match the copy byte for byte.
        dyn_texture_update_all(2.5f);
        (void)dispatch("unlit", 4, meadow);
        EXPECT_EQ(std::memcmp(image, unwritten.data(), bytes), 0) << "written with no water drawn";
        EXPECT_EQ(noise.image->flags & 8u, 0u);   // nothing for the renderer to upload again

        // No second update is made: the pass has to use the time given before the meadow was
        // drawn.
        const calls_t calls = dispatch("unlit", 4, water_material);
        EXPECT_NE(std::find(calls.begin(), calls.end(), std::string("texture 0 ") + water_noise_name), calls.end());
        EXPECT_NE(noise.image->flags & 8u, 0u);
        EXPECT_EQ(std::memcmp(image + water_noise_header_size, seen_at_once.texels(), bytes - water_noise_header_size), 0)
            << "the drawn pixels are not those of the frame's time";
        // The registry was given the address of a local object, so it must be taken out before the
        // block ends and destroys it.
        dyn_texture_remove(&noise);
    }
    shader_gfx_set(nullptr);
}
