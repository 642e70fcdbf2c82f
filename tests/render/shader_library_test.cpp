// The shader library: registration order and option tables, the files each shader maps per
// rendering path (and that the data folder holds them), unknown paths, fog and the light table.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "tests/support/module_host.h"
#include "tolv/tobj_file.h"

namespace {

// Checks the shader library against written-out expectations: its records, the files each shader
// maps on a rendering path, the handles held between init and shutdown, its error messages, and
// the fog and light records it keeps. The registration, fog and light tests swap the library's
// back end for a static table of recording lambdas, call the library, then compare what was
// recorded with what it kept. That state is shared by the whole process, so the fixture resets the
// kept records before a test and removes the table after it. Paths 2, 11 and 12 are left out of
// this list because the inits refuse them.
const i32 known_paths[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14};

class shader_library_test_t : public host_fixture_t {
protected:
    // The host has to be up before the module can be bound to it. Resetting fog and lights last
    // keeps one test's records from passing for another's.
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        shd_fog_light_reset();
    }
    void TearDown() override
    {
        // The tables installed by these tests write into static logs, so they are taken out here,
        // before the host goes down, and cannot record calls made by a later test.
        shader_gfx_set(nullptr);
        host_fixture_t::TearDown();
    }
    // Exact, case-sensitive search of the records; -1 when no name matches. files() passes the
    // result on unchecked, so its callers must name a registered shader.
    i32 index_of(const char* name) const
    {
        for (i32 i = 0; i < shader_count; ++i)
            if (std::strcmp(shader_library_records()[i].name, name) == 0) return i;
        return -1;
    }
    // Asks for the file list without mapping anything. The names are copied into strings before
    // the two local arrays go away, so the result stays valid even where a name lies in storage. A
    // shader with no files on the path gives an empty list.
    std::vector<std::string> files(const char* shader, i32 path, const shader_caps_t* caps = nullptr) const
    {
        const char* names[shader_files_max];
        char storage[shader_files_max][64];
        const i32 n = shader_files(index_of(shader), path, caps, names, storage);
        return std::vector<std::string>(names, names + n);
    }
};

using list_t = std::vector<std::string>;

TEST_F(shader_library_test_t, registers_the_25_shaders_in_order_with_their_options)
{
    // Static because a lambda used as a plain function pointer cannot capture a local; cleared
    // because a static keeps its entries if the test is repeated in one process.
    static std::vector<const shader_record_t*> registered;
    registered.clear();
    static shader_gfx_hooks_t hooks{};
    hooks.shader_register = [](const shader_record_t* r) {
        registered.push_back(r);
        return registered.size() == 25;       // only the last result is returned
    };
    shader_gfx_set(&hooks);
    // The hook answers false for the first 24 records and true for the 25th. A true result
    // together with 25 recorded entries shows that a refused record does not stop the ones after
    // it.
    EXPECT_TRUE(shader_library_register());
    const char* order[] = {"glass", "invisible", "lit", "lit_alpha_transition", "lit_const_colored_shiny",
                           "lit_offset_map", "lit_normal_map", "lit_shiny_const_colored_gloss", "lit_shiny_gloss_alpha",
                           "lit_transition", "lit_transition_normal_map", "lit_transition_offset_map", "lit_translucent",
                           "lit_translucent_attenuated", "ui", "ui_masked", "unlit", "unlit_alpha_transition",
                           "unlit_blob", "unlit_translucent", "unlit_translucent_attenuated", "unlit_translucent_slider",
                           "unlit_translucent_two_pass", "water_reflective", "zfill"};
    // An assertion that ends the test, since the checks below index up to entry 24.
    ASSERT_EQ(registered.size(), 25u);
    for (int i = 0; i < 25; ++i) EXPECT_STREQ(registered[size_t(i)]->name, order[i]);
    const shader_record_t& invisible = *registered[1];
    EXPECT_EQ(invisible.init, nullptr);
    EXPECT_EQ(invisible.shutdown, nullptr);
    EXPECT_NE(invisible.dispatch, nullptr);
    // lit_alpha_transition, lit_const_colored_shiny, lit_shiny_const_colored_gloss and
    // unlit_alpha_transition have an init but no dispatch, the reverse of "invisible". Code that
    // walks the records must therefore test each function pointer before calling it.
    for (int i : {3, 4, 7, 17}) {
        SCOPED_TRACE(order[i]);
        EXPECT_NE(registered[size_t(i)]->init, nullptr);
        EXPECT_EQ(registered[size_t(i)]->dispatch, nullptr);
    }
    // "unlit_blob": "model" shares bit 0x1 with "two_sided", "shadow" is 0x10.
    const shader_param_t* p = registered[18]->parameters;
    const shader_param_t want[] = {{"shadow", 0x10}, {"alpha_test", 0x2}, {"blend_oneone", 0x20}, {"depth_offset", 0x40},
                                   {"noz", 0x800}, {"two_sided", 0x1}, {"model", 0x1}};
    // Walks the option table in step with the expected list. The null check stops a table that is
    // too short from being read past its end, and the null name expected after the loop catches
    // one that is too long.
    for (const shader_param_t& w : want) {
        ASSERT_NE(p->name, nullptr);
        EXPECT_STREQ(p->name, w.name);
        EXPECT_EQ(p->bit, w.bit);
        ++p;
    }
    EXPECT_EQ(p->name, nullptr);
    EXPECT_STREQ(registered[4]->description,
                 "lit shiny const color and alpha channel color weight factor. expect separate specular color");
    // A shader without options has no table at all, not an empty one, so the pointer must be
    // tested before its first name is read.
    EXPECT_EQ(registered[24]->parameters, nullptr);
}

TEST_F(shader_library_test_t, zfill_maps_one_file_or_a_vertex_program_and_a_fragment_per_path)
{
    // Where a path has a vertex program (5, 8, 10 and 14) it comes first and the fragment file
    // second. The order matters because handles are looked up by position: slot 0 on path 5 is the
    // .vp.
    const struct { i32 path; list_t files; } rows[] = {
        {1, {"/shaders/gl1x/zfill.fgl"}},
        {3, {"/shaders/arb/zfill.fgl"}},
        {4, {"/shaders/arb2_fvp/zfill.fp"}},
        {5, {"/shaders/arb2/zfill.vp", "/shaders/arb2/zfill.fp"}},
        {6, {"/shaders/nv1x/zfill.nvrc"}},
        {7, {"/shaders/nv2x_fvp/zfill.nvrc"}},
        {8, {"/shaders/nv2x/zfill.vp", "/shaders/nv2x/zfill.nvrc"}},
        {9, {"/shaders/nv3x_fvp/zfill.nvfp"}},
        {10, {"/shaders/nv3x/zfill.vp", "/shaders/nv3x/zfill.nvfp"}},
        {13, {"/shaders/r2xx_fvp/zfill.atifs"}},
        {14, {"/shaders/r2xx/zfill.vp", "/shaders/r2xx/zfill.atifs"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(files("zfill", row.path), row.files);
    }
}

TEST_F(shader_library_test_t, the_exceptions_of_the_file_scheme)
{
    // These drive the lit_transition rows. On path 3, four units pick the .4tmu file, three units
    // with the first flag set pick the .cb file, and null capabilities fall back to the _0 and _1
    // pair. On path 1, two units add a second file to lit.fgl.
    const shader_caps_t two_units{2, false, false}, four_units{4, false, false}, combiner{3, true, false};
    const struct { const char* name; const char* shader; i32 path; const shader_caps_t* caps; list_t files; } rows[] = {
        {"blob_shares_unlit", "unlit_blob", 6, nullptr, {"/shaders/nv1x/unlit.nvrc"}},
        {"ui_colored", "ui_masked", 5, nullptr, {"/shaders/arb2/ui_colored.vp", "/shaders/arb2/ui_colored.fp"}},
        {"attenuated_path_1_uses_arb", "unlit_translucent_attenuated", 1, nullptr,
         {"/shaders/arb/unlit_translucent_attenuated.fgl", "/materials/effects/attn.tobj"}},
        {"attenuated_fixed_vertex", "lit_translucent_attenuated", 9, nullptr,
         {"/shaders/nv3x_fvp/lit_translucent_attenuated.nvfp", "/materials/effects/attn.tobj"}},
        {"attenuated_vertex_program", "unlit_translucent_attenuated", 14, nullptr,
         {"/shaders/r2xx/unlit_translucent_attenuated.vp", "/shaders/r2xx/unlit_translucent_attenuated.atifs"}},
        {"lit_texgen_after_lit_vp", "lit", 8, nullptr,
         {"/shaders/nv2x/lit.vp", "/shaders/nv2x/lit_texgen.vp", "/shaders/nv2x/lit.nvrc"}},
        {"water_nv3x_vertex_program", "water_reflective", 10, nullptr,
         {"/shaders/nv3x/water_reflective.nvvp", "/shaders/nv3x/water_reflective.nvfp"}},
        {"water_cube", "water_reflective", 13, nullptr,
         {"/shaders/r2xx_fvp/water_reflective.atifs", "/materials/builtin/normcube.tobj"}},
        {"gloss_path_3", "lit_shiny_gloss_alpha", 3, nullptr,
         {"/shaders/arb/lit.fgl", "/shaders/arb/lit_shiny_gloss_reflection.fgl"}},
        {"gloss_path_1_nothing", "lit_shiny_gloss_alpha", 1, nullptr, {}},
        {"normal_map_fixed_nothing", "lit_normal_map", 4, nullptr, {}},
        {"normal_map_path_8_cube", "lit_normal_map", 8, nullptr,
         {"/shaders/nv2x/lit_normal_map.vp", "/shaders/nv2x/lit_normal_map.nvrc", "/materials/builtin/normcube.tobj"}},
        {"offset_map_only_5_and_10", "lit_offset_map", 8, nullptr, {}},
        {"transition_normal_map_two_passes", "lit_transition_normal_map", 8, nullptr,
         {"/shaders/nv2x/lit_transition_normal_map.vp", "/shaders/nv2x/lit_transition_normal_map_0.nvrc",
          "/shaders/nv2x/lit_transition_normal_map_1.nvrc", "/materials/builtin/normcube.tobj"}},
        {"transition_one_unit", "lit_transition", 1, nullptr, {"/shaders/gl1x/lit.fgl"}},
        {"transition_two_units", "lit_transition", 1, &two_units,
         {"/shaders/gl1x/lit.fgl", "/shaders/gl1x/lit_transition_1.2tmu.fgl"}},
        {"transition_arb_two_pass", "lit_transition", 3, nullptr,
         {"/shaders/arb/lit_transition_0.fgl", "/shaders/arb/lit_transition_1.fgl"}},
        {"transition_arb_combiner", "lit_transition", 3, &combiner, {"/shaders/arb/lit_transition.cb.fgl"}},
        {"transition_arb_four_units", "lit_transition", 3, &four_units, {"/shaders/arb/lit_transition.4tmu.fgl"}},
        {"transition_nv1x", "lit_transition", 6, nullptr,
         {"/shaders/nv1x/lit_transition_0.nvrc", "/shaders/nv1x/lit_transition_1.nvrc"}},
        {"alpha_transition_texgen_variants", "lit_alpha_transition", 5, nullptr,
         {"/shaders/arb2/lit_alpha_transition.vp", "/shaders/arb2/lit_alpha_transition_texgen_01.vp",
          "/shaders/arb2/lit_alpha_transition_texgen_10.vp", "/shaders/arb2/lit_alpha_transition_texgen_11.vp",
          "/shaders/arb2/lit_alpha_transition.fp"}},
        {"unlit_alpha_transition_x", "unlit_alpha_transition", 3, nullptr, {"/shaders/arb/unlit_alpha_transition_x.fgl"}},
        {"unlit_alpha_transition_3tmu", "unlit_alpha_transition", 3, &combiner,
         {"/shaders/arb/unlit_alpha_transition.cb.fgl"}},
        {"const_colored_outside_the_folders", "lit_shiny_const_colored_gloss", 3, nullptr,
         {"/shaders/lit_const_colored_0.fgl", "/shaders/lit_shiny_gloss_reflection.fgl"}},
        {"invisible_maps_nothing", "invisible", 5, nullptr, {}},
    };
    for (const auto& row : rows) {
        // Traced by row name because shader and path do not identify a row: lit_transition on path
        // 3 appears three times with different capabilities.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(files(row.shader, row.path, row.caps), row.files);
    }
}

// Every file any shader maps on any path, with any capabilities, is in the data folder.
TEST_F(shader_library_test_t, the_data_folder_holds_every_mapped_file)
{
    // The unit counts are tried with both flags off, then each flag alone at three units, so that
    // the files chosen by capability are looked up as well as the fallbacks.
    const shader_caps_t variants[] = {{0, false, false}, {2, false, false}, {3, false, false}, {4, false, false},
                                      {3, true, false}, {3, false, true}};
    int checked = 0;
    for (i32 s = 0; s < shader_count; ++s)
        for (i32 path : known_paths)
            for (const shader_caps_t& caps : variants) {
                const char* names[shader_files_max];
                char storage[shader_files_max][64];
                const i32 n = shader_files(s, path, &caps, names, storage);
                for (i32 i = 0; i < n; ++i, ++checked)
                    EXPECT_TRUE(std::filesystem::exists(std::string(TW_SOURCE_DIR "/data") + names[i])) << names[i];
            }
    // Guards against a hollow pass: if shader_files returned nothing, the loops would check no
    // file and still succeed. The count is of lookups, so a file mapped under several capability
    // sets counts each time.
    EXPECT_GT(checked, 300);
    for (const char* texture : {"/materials/effects/attn.tobj", "/materials/builtin/normcube.tobj"}) {
        // Existence alone does not show that a texture can be read, so these two are copied byte
        // for byte into the host's files under the same name and loaded from there.
        std::ifstream in(std::string(TW_SOURCE_DIR "/data") + texture, std::ios::binary);
        write_file(texture, std::string(std::istreambuf_iterator<char>(in), {}));
        tobj_file_t t;
        EXPECT_TRUE(tobj_file_load(texture, &t)) << texture;
    }
}

TEST_F(shader_library_test_t, init_maps_and_shutdown_releases_the_files_of_a_path)
{
    // Both files that path 5 maps for zfill must be in place before init runs, because init is
    // what maps them.
    write_file("/shaders/arb2/zfill.vp", "!!ARBvp1.0\n");
    write_file("/shaders/arb2/zfill.fp", "!!ARBfp1.0\n");
    const shader_record_t& zfill = shader_library_records()[24];
    zfill.init(5, nullptr);
    c_item_t* vp = shader_handle(24, 5, 0);
    ASSERT_NE(vp, nullptr);
    EXPECT_STREQ(host->ci_get_name(vp), "/shaders/arb2/zfill.vp");
    EXPECT_NE(shader_handle(24, 5, 1), nullptr);
    // A slot past the last mapped file reads as null, so the two files fill slots 0 and 1 only.
    EXPECT_EQ(shader_handle(24, 5, 2), nullptr);
    // After this the vp pointer must not be used: shutdown gives the files back and clears the
    // slots, which is why the handles are looked up afresh.
    zfill.shutdown(5);
    EXPECT_EQ(shader_handle(24, 5, 0), nullptr);
    EXPECT_EQ(shader_handle(24, 5, 1), nullptr);
}

TEST_F(shader_library_test_t, paths_2_11_and_12_are_refused_with_the_shaders_tag)
{
    for (i32 path : {2, 11, 12, 0, 15}) {
        SCOPED_TRACE(path);
        // The counts below are per path, so messages from the previous one must go first.
        host_messages_reset();
        const shader_record_t* r = shader_library_records();
        for (i32 i = 0; i < shader_count; ++i)
            if (r[i].init) r[i].init(path, nullptr);
        EXPECT_EQ(log_count(msg_error, "[unlit] init: unknown path"), 3);     // zfill, unlit, unlit_blob
        EXPECT_EQ(log_count(msg_error, "[unlit_translucent] init: unknown path"), 5);
        // Has to be checked before the dispatch loop, which logs one message with this shader's
        // tag.
        EXPECT_EQ(log_count_containing(msg_error, "water_reflective"), 0);     // its init stays silent
        for (i32 i = 0; i < shader_count; ++i)
            if (r[i].dispatch) (void)r[i].dispatch(path, nullptr, nullptr, 0);
        EXPECT_EQ(log_count(msg_error, "[ui] unsupported rendering path"), 2);  // ui and ui_masked
        EXPECT_EQ(log_count(msg_error, "[water_reflective] unsupported rendering path"), 1);
        // Covers both loops, since the log has not been reset between them: the slider never
        // reports under its own name.
        EXPECT_EQ(log_count_containing(msg_error, "unlit_translucent_slider"), 0);
        r[15].shutdown(path);
        EXPECT_EQ(log_count(msg_error, "[ui_masked] shutdown: unknown path"), 1);
    }
    EXPECT_FALSE(shader_path_known(2));
    // Path 12 is refused by the inits above and still counts as having a vertex program, so this
    // function cannot stand in for a check that a path is known.
    EXPECT_TRUE(shader_path_has_vertex_program(12));
    EXPECT_FALSE(shader_path_has_vertex_program(13));
}

// --- fog and lights ---

struct gfx_log_t {
    static inline i32 path = 0;
    static inline std::vector<std::string> calls;
    // Words of the last light that was not null. Clearing the calls leaves it alone, so it only
    // means something when the calls show that a light was sent.
    static inline u32 last_light[light_record_words];
};

// Installs a table that records fog and light calls and answers with the given path. The table is
// static, so the pointer stays valid after the return; each call starts an empty log. Hooks other
// than these three stay null.
void install_gfx_log(i32 path)
{
    gfx_log_t::path = path;
    gfx_log_t::calls.clear();
    static shader_gfx_hooks_t hooks{};
    hooks.get_path = [](void*) { return gfx_log_t::path; };
    hooks.fog = [](void*, const u32* fog) { gfx_log_t::calls.push_back(fog ? "fog" : "fog null"); };
    hooks.light = [](void*, i32 index, const u32* light) {
        gfx_log_t::calls.push_back("light " + std::to_string(index) + (light ? "" : " null"));
        if (light) std::memcpy(gfx_log_t::last_light, light, sizeof gfx_log_t::last_light);
    };
    shader_gfx_set(&hooks);
}

// The float's bit pattern as a record word, copied with memcpy because reading it through a cast
// pointer would break the aliasing rules. For example, 1.0f gives 0x3F800000. real() is the
// inverse.
u32 bits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

f32 real(u32 u)
{
    f32 f;
    std::memcpy(&f, &u, 4);
    return f;
}

TEST_F(shader_library_test_t, fog_goes_to_the_engine_on_fixed_fog_paths_and_is_always_kept)
{
    const u32 fog[fog_record_words] = {1, 2, 3, 4, bits(0.5f), bits(0.1f), bits(0.2f), bits(0.3f), bits(1.0f)};
    // Paths 5 and 10 only keep the fog, while 3 and 14 also pass it on, so having a vertex program
    // does not decide it: 14 has one. An unknown path logs an error but still keeps the record.
    const struct { i32 path; list_t calls; const char* message; } rows[] = {
        {5, {}, nullptr}, {10, {}, nullptr}, {3, {"fog"}, nullptr}, {14, {"fog"}, nullptr},
        {12, {}, "[shdlib_proxy] unknown path"}, {2, {}, "[shdlib_proxy] unknown path"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        host_messages_reset();
        // Without this, the copy kept for the previous row would satisfy the comparison even if
        // this call stored nothing.
        shd_fog_light_reset();
        install_gfx_log(row.path);
        shdlib_proxy(nullptr, fog);
        EXPECT_EQ(gfx_log_t::calls, row.calls);
        EXPECT_EQ(std::memcmp(shd_fog_state(), fog, sizeof fog), 0);
        if (row.message) { EXPECT_EQ(log_count(msg_error, row.message), 1); }
    }
    install_gfx_log(3);
    // A null fog is passed on as null and zeroes the kept record, which still held the last row's
    // values. Lights differ: a null there leaves the entry as it was.
    shdlib_proxy(nullptr, nullptr);
    EXPECT_EQ(gfx_log_t::calls, list_t{"fog null"});
    for (i32 i = 0; i < fog_record_words; ++i) EXPECT_EQ(shd_fog_state()[i], 0u);
}

TEST_F(shader_library_test_t, lights_are_halved_on_programmable_paths_and_a_null_keeps_the_table)
{
    u32 light[light_record_words] = {};
    const f32 first[4] = {0.8f, 0.6f, 0.4f, 1.0f}, second[4] = {0.2f, 0.4f, 1.0f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        // Words 2 to 5 hold the first colour and 6 to 9 the second, alpha last in each; the third
        // colour starts at word 10.
        light[2 + i] = bits(first[i]);
        light[6 + i] = bits(second[i]);
    }
    light[10] = bits(0.9f);
    light[14] = bits(-1.0f);
    // Only path 1 keeps full strength. On path 3 a red of 0.8 is kept and sent as 0.4; on paths 8
    // and 14 it is kept as 0.4 and nothing is sent.
    const struct { i32 path; list_t calls; f32 scale; } rows[] = {
        {1, {"light 0"}, 1.0f}, {3, {"light 0"}, 0.5f}, {13, {"light 0"}, 0.5f}, {8, {}, 0.5f}, {14, {}, 0.5f},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        shd_fog_light_reset();
        install_gfx_log(row.path);
        shdlib_proxy_light(nullptr, 0, light);
        EXPECT_EQ(gfx_log_t::calls, row.calls);
        const u32* kept = shd_light(0);
        // Stops at three because the fourth word of each colour is its alpha, which is not scaled.
        for (int i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(real(kept[2 + i]), first[i] * row.scale);
            EXPECT_FLOAT_EQ(real(kept[6 + i]), second[i] * row.scale);
        }
        EXPECT_EQ(real(kept[5]), 1.0f);                  // alphas unchanged
        EXPECT_EQ(real(kept[9]), 0.5f);
        EXPECT_EQ(real(kept[10]), 0.9f);                 // third colour unchanged
        EXPECT_EQ(real(kept[14]), -1.0f);
        EXPECT_EQ(real(light[2]), 0.8f);                 // the caller's record untouched
        if (!row.calls.empty()) { EXPECT_FLOAT_EQ(real(gfx_log_t::last_light[2]), 0.8f * row.scale); }
        // Emptied so that the list compared next holds only what the null light causes.
        gfx_log_t::calls.clear();
        shdlib_proxy_light(nullptr, 0, nullptr);         // off: the kept entry stays
        EXPECT_EQ(gfx_log_t::calls, row.calls.empty() ? list_t{} : list_t{"light 0 null"});
        EXPECT_FLOAT_EQ(real(shd_light(0)[2]), 0.8f * row.scale);
    }
}

TEST_F(shader_library_test_t, light_indices_outside_0_to_7_are_refused)
{
    u32 light[light_record_words] = {};
    install_gfx_log(1);
    for (i32 index : {-1, 8, 1000}) {
        SCOPED_TRACE(index);
        host_messages_reset();
        shdlib_proxy_light(nullptr, index, light);
        EXPECT_EQ(log_count(msg_error, "[shdlib_proxy] light index " + std::to_string(index) + " out of 0..7"), 1);
    }
    // The log was not cleared between the three indices, so being empty shows that each was
    // refused before it reached the hook.
    EXPECT_TRUE(gfx_log_t::calls.empty());
    shdlib_proxy_light(nullptr, 7, light);
    EXPECT_EQ(gfx_log_t::calls, list_t{"light 7"});
    // Reading has the same upper bound as writing and answers null beyond it, so a caller with an
    // unchecked index must test the result.
    EXPECT_EQ(shd_light(8), nullptr);
    install_gfx_log(12);
    host_messages_reset();
    shdlib_proxy_light(nullptr, 0, light);
    EXPECT_EQ(log_count(msg_error, "[shdlib_proxy] unknown path"), 1);
}

// The graphics options list a path by its description: every number the game runs has one of
// its own, and a number without a row reads as unknown.
TEST(shd_path_description, every_game_path_has_its_own_text_and_others_read_unknown)
{
    const std::string unknown = "unknown rendering path";
    std::vector<std::string> seen;
    // Path 2 has a text of its own although the library refuses to set it up, so a description
    // does not show that a path can run.
    for (i32 path : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14}) {
        const std::string text = shd_path_description(path);
        EXPECT_NE(text, unknown) << path;
        // Each text is compared with those before it, which covers every pair once. Comparing
        // strings catches equal texts stored at different addresses.
        for (const std::string& other : seen) EXPECT_NE(text, other) << path;
        seen.push_back(text);
    }
    for (i32 path : {-1, 0, 11, 12, 15, 1000}) EXPECT_EQ(shd_path_description(path), unknown) << path;
}

}  // namespace

