// The shader library's tables and the init/shutdown contract: which program files each shader
// maps on each rendering path, kept as cache-item handles between init and shutdown.
#include "render/shader_library.h"

#include "render/render.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "module/base/host_table.h"
#include "render/shader_passes.h"

namespace {

// --- rendering paths ---

struct path_info_t {
    // Null marks the path as unknown to shader_path_known, which must be asked before a file name
    // is built from the row.
    const char* folder;       // below "/shaders/"
    const char* vertex;       // extension of the vertex program, or null (fixed-function)
    const char* fragment;     // extension of the fragment part
};

// Indexed by path number; a null folder is a path the library does not draw.
const path_info_t paths[shader_path_max + 1] = {
    {nullptr, nullptr, nullptr},
    {"gl1x", nullptr, ".fgl"},        // 1
    {nullptr, nullptr, nullptr},      // 2: no shader draws it
    {"arb", nullptr, ".fgl"},         // 3
    {"arb2_fvp", nullptr, ".fp"},     // 4
    {"arb2", ".vp", ".fp"},           // 5
    {"nv1x", nullptr, ".nvrc"},       // 6
    {"nv2x_fvp", nullptr, ".nvrc"},   // 7
    {"nv2x", ".vp", ".nvrc"},         // 8
    {"nv3x_fvp", nullptr, ".nvfp"},   // 9
    {"nv3x", ".vp", ".nvfp"},         // 10
    {nullptr, nullptr, nullptr},      // 11
    {nullptr, nullptr, nullptr},      // 12
    {"r2xx_fvp", nullptr, ".atifs"},  // 13
    {"r2xx", ".vp", ".atifs"},        // 14
};

// What the graphics options show for each path the game runs, by path number; null where the
// game has no path of that number.
const char* const path_descriptions[shader_path_max + 1] = {
    nullptr,
    "OpenGL 1.x, fixed function",                          // 1
    "OpenGL 1.x, texture combiners",                       // 2
    "ARB fragment programs",                               // 3
    "ARB2 fragment programs, fixed vertex pipeline",       // 4
    "ARB2 vertex and fragment programs",                   // 5
    "NVIDIA register combiners",                           // 6
    "NVIDIA texture shaders, fixed vertex pipeline",       // 7
    "NVIDIA texture shaders and vertex programs",          // 8
    "NVIDIA fragment programs, fixed vertex pipeline",     // 9
    "NVIDIA vertex and fragment programs",                 // 10
    nullptr,                                               // 11
    nullptr,                                               // 12
    "ATI fragment shaders, fixed vertex pipeline",         // 13
    "ATI fragment shaders and vertex programs",            // 14
};

// Listed for the attenuated shaders on paths whose row has no vertex program.
constexpr const char* attn_texture = "/materials/effects/attn.tobj";
constexpr const char* normcube_texture = "/materials/builtin/normcube.tobj";

// --- parameter tables ---

const shader_param_t glass_params[] = {{"two_sided", 0x1}, {nullptr, 0}};
// Each row pairs a parameter name with its bit, and the null name ends the table. A name that
// appears in several tables has the same bit in each, such as two_sided with 0x1.
const shader_param_t lit_params[] = {{"two_sided", 0x1}, {"texgen0", 0x80}, {nullptr, 0}};
const shader_param_t transition_params[] = {{"two_sided", 0x1}, {"texgen0", 0x80}, {"texgen1", 0x100}, {nullptr, 0}};
const shader_param_t gloss_params[] = {{"alpha_test", 0x2}, {"two_sided", 0x1}, {nullptr, 0}};
const shader_param_t lit_translucent_params[] = {{"alpha_test", 0x2}, {"two_sided", 0x1}, {"depth_false", 0x1000}, {nullptr, 0}};
const shader_param_t attenuated_params[] = {{"alpha_test", 0x2}, {"two_sided", 0x1}, {"zwrite", 0x2000}, {nullptr, 0}};
const shader_param_t ui_params[] = {{"darken", 0x10}, {"modulate", 0x200}, {"3d", 0x400}, {nullptr, 0}};
const shader_param_t ui_masked_params[] = {{"3d", 0x400}, {nullptr, 0}};
const shader_param_t unlit_params[] = {{"darken", 0x10}, {"modulate", 0x200}, {"two_sided", 0x1}, {"blend_oneone", 0x20}, {nullptr, 0}};
// Bits can have two names here: "model" and "two_sided" are both 0x1, and "shadow" is the 0x10
// that unlit_params calls "darken".
const shader_param_t blob_params[] = {{"shadow", 0x10}, {"alpha_test", 0x2}, {"blend_oneone", 0x20}, {"depth_offset", 0x40},
                                      {"noz", 0x800}, {"two_sided", 0x1}, {"model", 0x1}, {nullptr, 0}};
const shader_param_t translucent_params[] = {{"alpha_test", 0x2}, {"two_sided", 0x1}, {nullptr, 0}};
const shader_param_t slider_params[] = {{"two_sided", 0x1}, {nullptr, 0}};

// --- what each shader maps ---

enum class files_t : u8 {
    // Each value selects one case of list_files, the rule that turns a shader and a path into an
    // ordered list of files.
    none, standard, attenuated, lit, water, gloss, normal_map, offset_map, transition,
    transition_normal_map, transition_offset_map, alpha_transition, unlit_alpha_transition,
    const_colored_shiny, shiny_const_colored_gloss,
};

// How a shader is dispatched: real locks the prototype and runs a pass, empty returns false before
// touching the prototype, and none leaves the record without a dispatch function.
enum class draw_t : u8 { real, empty, none };

struct shader_def_t {
    const char* name;
    const char* description;
    const shader_param_t* parameters;
    files_t files;
    // Two shaders may share a base: "ui" and "ui_masked" both use "ui_colored", and "unlit_blob"
    // uses the files of "unlit". Each still maps its own handles.
    const char* base;          // file base name of the standard files
    const char* init_tag;      // null: unknown paths in init are not reported
    const char* shutdown_tag;
    const char* dispatch_tag;
    draw_t draw;
};

const shader_def_t defs[shader_count] = {
    {"glass", "lit glass shader", glass_params, files_t::standard, "glass", "[glass]", "[glass]", "[glass]", draw_t::real},
    {"invisible", "Invisible material... will not render", nullptr, files_t::none, nullptr, nullptr, nullptr, nullptr, draw_t::empty},
    {"lit", "lit shader (+diffuse colormaterial)", lit_params, files_t::lit, "lit", "[lit]", "[lit]", "[lit]", draw_t::real},
    {"lit_alpha_transition", "lit transition (+diffuse colormaterial, alpha factor)", transition_params,
     files_t::alpha_transition, "lit_alpha_transition", "[lit_alpha_transition]", "[lit_alpha_transition]",
     "[lit_alpha_transition]", draw_t::none},
    {"lit_const_colored_shiny",
     "lit shiny const color and alpha channel color weight factor. expect separate specular color", nullptr,
     files_t::const_colored_shiny, "lit_const_colored_shiny", "[lit]", "[lit]", "[lit]", draw_t::none},
    {"lit_offset_map", "lit offset mapped shader (+diffuse colormaterial)", nullptr, files_t::offset_map,
     "lit_offset_map", "[lit]", "[lit]", "[lit]", draw_t::real},
    {"lit_normal_map", "lit normal mapped shader (+diffuse colormaterial)", nullptr, files_t::normal_map,
     "lit_normal_map", "[lit]", "[lit]", "[lit]", draw_t::real},
    {"lit_shiny_const_colored_gloss",
     "lit shiny shader with color alpha factor and gloss factor stored secondary alpha texture", nullptr,
     files_t::shiny_const_colored_gloss, "lit_shiny_const_colored_gloss", "[lit]", "[lit]", "[lit]", draw_t::none},
    {"lit_shiny_gloss_alpha", "lit shiny shader with gloss factor stored in alpha channel", gloss_params,
     files_t::gloss, "lit_shiny_gloss_alpha", "[lit]", "[lit]", "[lit]", draw_t::real},
    {"lit_transition", "lit transition (+diffuse colormaterial)", nullptr, files_t::transition, "lit_transition",
     "[lit]", "[lit]", "[lit]", draw_t::real},
    {"lit_transition_normal_map", "lit normal mapped transition (+diffuse colormaterial)", nullptr,
     files_t::transition_normal_map, "lit_transition_normal_map", "[lit]", "[lit]", "[lit]", draw_t::real},
    {"lit_transition_offset_map", "lit offset mapped transition (+diffuse colormaterial)", nullptr,
     files_t::transition_offset_map, "lit_transition_offset_map", "[lit]", "[lit]", "[lit]", draw_t::real},
    {"lit_translucent", "lit translucent shader", lit_translucent_params, files_t::standard, "lit_translucent",
     "[unlit_translucent]", "[unlit_translucent]", "[unlit_translucent]", draw_t::real},
    {"lit_translucent_attenuated", "lit translucent distance attenuated shader", attenuated_params,
     files_t::attenuated, "lit_translucent_attenuated", "[lit_translucent]", "[lit_translucent_attenuated]",
     "[lit_translucent_attenuated]", draw_t::real},
    {"ui", "UI shader. 1 pass, no light, w/wo color, z-write", ui_params, files_t::standard, "ui_colored", "[ui]",
     "[ui]", "[ui]", draw_t::real},
    {"ui_masked", "Replacement for UI shader with binary masking. 2 pass, no light, w/wo color, z-write",
     ui_masked_params, files_t::standard, "ui_colored", "[ui_masked]", "[ui_masked]", "[ui]", draw_t::real},
    {"unlit", "unlit plain shader", unlit_params, files_t::standard, "unlit", "[unlit]", "[unlit]", "[unlit]", draw_t::real},
    {"unlit_alpha_transition", "unlit transition (+diffuse colormaterial, alpha factor)", transition_params,
     files_t::unlit_alpha_transition, "unlit_alpha_transition", "[lit_alpha_transition]", "[lit_alpha_transition]",
     "[lit_alpha_transition]", draw_t::none},
    {"unlit_blob", "unlit blob shader", blob_params, files_t::standard, "unlit", "[unlit]", "[unlit]", "[unlit]", draw_t::real},
    {"unlit_translucent", "unlit translucent shader", translucent_params, files_t::standard, "unlit_translucent",
     "[unlit_translucent]", "[unlit_translucent]", "[unlit_translucent]", draw_t::real},
    {"unlit_translucent_attenuated", "unlit translucent distance attenuated shader", attenuated_params,
     files_t::attenuated, "unlit_translucent_attenuated", "[unlit_translucent]", "[unlit_translucent_attenuated]",
     "[unlit_translucent_attenuated]", draw_t::real},
    {"unlit_translucent_slider", "unlit translucent slider shader", slider_params, files_t::standard,
     "unlit_translucent_slider", "[unlit_translucent]", "[unlit_translucent]", "[unlit_translucent]", draw_t::empty},
    {"unlit_translucent_two_pass", "unlit translucent shader (2pass method)", nullptr, files_t::standard,
     "unlit_translucent", "[unlit_translucent]", "[unlit_translucent]", "[unlit_translucent]", draw_t::real},
    {"water_reflective", "water reflective shader", nullptr, files_t::water, "water_reflective", nullptr,
     "[unlit_translucent]", "[water_reflective]", draw_t::real},
    {"zfill", "zfill", nullptr, files_t::standard, "zfill", "[unlit]", "[unlit]", "[unlit]", draw_t::real},
};

// Handles init stored, per shader, path and file; null where nothing is mapped.
c_item_t* handles[shader_count][shader_path_max + 1][shader_files_max];
// Stays 0 for a path until "glass" is initialised on it; pass_args hands it to the passes of all
// shaders.
u8 glass_capability[shader_path_max + 1];   // gfx_query 3 as "glass" init read it, per path
// Kept from init because pass_args needs it at draw time to know whether the second stored file is
// a second fragment part.
transition_mode_t transition_modes[shader_path_max + 1];   // the variant "lit_transition" init chose

// Collects the file list of one shader on one path.
struct file_list_t {
    // Both arrays belong to the caller. Each entry of out points into storage, so the names last
    // only as long as storage does.
    const char** out;
    char (*storage)[64];
    i32 count = 0;

    void add(const char* text)
    {
        // Names beyond the capacity are dropped without a report, so a longer list needs a larger
        // shader_files_max.
        if (count >= shader_files_max) return;
        std::snprintf(storage[count], 64, "%s", text);
        out[count] = storage[count];
        ++count;
    }
    void add_in(i32 path, const char* base, const char* extension)
    {
        char name[64];
        // Path 5 with base "lit" and extension ".vp" gives "/shaders/arb2/lit.vp". The path must
        // have a folder, which shader_files checks before any list is built. A name that would not
        // fit is left out instead of being cut short.
        const int length = std::snprintf(name, sizeof name, "/shaders/%s/%s%s", paths[path].folder, base, extension);
        if (length < 0 || length >= static_cast<int>(sizeof name)) return;   // no such file: our names fit
        add(name);
    }
    void add_vertex(i32 path, const char* base)
    {
        // On a fixed-function path nothing is added, so the fragment part becomes entry 0 instead
        // of entry 1. pass_args counts on this shift.
        if (paths[path].vertex) add_in(path, base, paths[path].vertex);
    }
    void add_fragment(i32 path, const char* base) { add_in(path, base, paths[path].fragment); }
    void standard(i32 path, const char* base)
    {
        add_vertex(path, base);
        add_fragment(path, base);
    }
};

// The paths whose row in the table names a vertex extension. shader_path_has_vertex_program also
// accepts numbers this library has no row for, so the two are not interchangeable.
bool is_vp_path(i32 path) { return path == 5 || path == 8 || path == 10 || path == 14; }

// Path 3's four-way choice of the transition shaders by the card's capabilities.
const char* path3_variant(const shader_caps_t& caps)
{
    // Both variants need three texture units, and combiner wins when the card has both
    // capabilities. Null leaves the choice to the caller, which then goes by the number of units.
    if (caps.texture_units >= 3 && caps.combiner) return ".cb.fgl";
    if (caps.texture_units >= 3 && caps.nv_combiner) return ".nvx.fgl";
    return nullptr;
}

// The order of the add calls is a contract: entry i becomes handles[index][path][i], and pass_args
// picks programs by that position. A change of order here needs the same change there.
void list_files(i32 index, i32 path, const shader_caps_t& caps, file_list_t* f)
{
    const shader_def_t& d = defs[index];
    switch (d.files) {
    case files_t::none:
        return;
    case files_t::standard:
        f->standard(path, d.base);
        return;
    case files_t::attenuated:
        // Path 1 borrows the file from path 3's folder, as add_fragment would look for it under
        // gl1x.
        if (path == 1 || path == 3) {
            char name[64];
            std::snprintf(name, sizeof name, "/shaders/arb/%s.fgl", d.base);
            f->add(name);
        } else {
            f->standard(path, d.base);
        }
        // Without a vertex program the texture lands in entry 1, which pass_args passes on as
        // cube. On path 4 the list is the .fp file, then this texture.
        if (!paths[path].vertex) f->add(attn_texture);
        return;
    case files_t::lit:
        f->add_vertex(path, "lit");
        // Gives the programmable paths three entries: the plain vertex program, the texgen one and
        // the fragment part. pass_args reads them as vp, vp_alt and fp.
        if (is_vp_path(path)) f->add_in(path, "lit_texgen", ".vp");
        f->add_fragment(path, "lit");
        return;
    case files_t::water:
        // Path 10 takes a vertex program with its own extension, .nvvp, where the path table would
        // give .vp. The order stays vertex, then fragment.
        if (path == 10) {
            f->add("/shaders/nv3x/water_reflective.nvvp");
            f->add_fragment(path, d.base);
        } else {
            f->standard(path, d.base);
        }
        // The entry differs by path: 1 on path 13, which has no vertex program, and 2 on path 14.
        // pass_args reads cube from the matching place in each case.
        if (path == 13 || path == 14) f->add(normcube_texture);
        return;
    case files_t::gloss:
        // Nothing to map: draw_by_path draws this shader as "lit" on path 1.
        if (path == 1) return;
        // Two fragment parts and no vertex program; pass_args has a case for this pair and hands
        // them over as fp and fp2.
        if (path == 3) {
            f->add("/shaders/arb/lit.fgl");
            f->add("/shaders/arb/lit_shiny_gloss_reflection.fgl");
            return;
        }
        f->standard(path, d.base);
        return;
    case files_t::normal_map:
        // Paths without a vertex program draw "lit" in place of this shader, so they need no files
        // of its own.
        if (!is_vp_path(path)) return;
        f->standard(path, d.base);
        if (path == 8 || path == 14) f->add(normcube_texture);
        return;
    case files_t::offset_map:
    case files_t::transition_offset_map:
        // On other paths draw_by_path switches to a normal-map or plain shader and uses that
        // shader's handles, so an empty list is right here.
        if (path == 5 || path == 10) f->standard(path, d.base);
        return;
    case files_t::transition_normal_map:
        // Path 8 has two fragment parts, which pushes the cube texture to entry 3. pass_args
        // treats this shader and path as a special case.
        if (path == 8) {
            f->add("/shaders/nv2x/lit_transition_normal_map.vp");
            f->add("/shaders/nv2x/lit_transition_normal_map_0.nvrc");
            f->add("/shaders/nv2x/lit_transition_normal_map_1.nvrc");
            f->add(normcube_texture);
            return;
        }
        if (!is_vp_path(path)) return;
        f->standard(path, d.base);
        if (path == 14) f->add(normcube_texture);
        return;
    case files_t::transition:
        if (path == 1) {
            f->add("/shaders/gl1x/lit.fgl");
            // With a single texture unit the list ends after the first file.
            if (caps.texture_units >= 2) f->add("/shaders/gl1x/lit_transition_1.2tmu.fgl");
        } else if (path == 3) {
            // The capability variants come first, then the unit count. With four units and neither
            // combiner flag the one 4tmu file is listed; with two units the _0 and _1 files are
            // listed as a pair.
            if (const char* variant = path3_variant(caps)) {
                f->add_in(path, "lit_transition", variant);
            } else if (caps.texture_units >= 4) {
                f->add("/shaders/arb/lit_transition.4tmu.fgl");
            } else {
                f->add("/shaders/arb/lit_transition_0.fgl");
                f->add("/shaders/arb/lit_transition_1.fgl");
            }
        } else if (path == 6) {
            f->add("/shaders/nv1x/lit_transition_0.nvrc");
            f->add("/shaders/nv1x/lit_transition_1.nvrc");
        } else {
            f->standard(path, d.base);
        }
        return;
    case files_t::alpha_transition:
    case files_t::unlit_alpha_transition:
        // The lit and unlit shaders share one file on path 1, so the base name is not used.
        if (path == 1) {
            f->add("/shaders/gl1x/unlit_alpha_transition_x.fgl");
        } else if (path == 3) {
            const char* variant = path3_variant(caps);
            // Reached when neither combiner variant fits. With three units and the base
            // "lit_alpha_transition" the name is "/shaders/arb/lit_alpha_transition.3tmu.fgl";
            // with two it ends in "_x.fgl".
            if (!variant) variant = caps.texture_units >= 3 ? ".3tmu.fgl" : "_x.fgl";
            f->add_in(path, d.base, variant);
        } else {
            f->add_vertex(path, d.base);
            // Only the lit shader gets the three texgen files, placed between the vertex program
            // and the fragment part. Its row has draw_t::none, so pass_args never has to read this
            // layout.
            if (d.files == files_t::alpha_transition && is_vp_path(path)) {
                const char* extension = path == 5 ? ".vp" : (path == 14 ? ".atifs" : ".nvrc");
                for (const char* suffix : {"_texgen_01", "_texgen_10", "_texgen_11"}) {
                    char base[64];
                    std::snprintf(base, sizeof base, "%s%s", d.base, suffix);
                    f->add_in(path, base, extension);
                }
            }
            f->add_fragment(path, d.base);
        }
        return;
    case files_t::const_colored_shiny:
        if (path == 1) return;
        if (path == 3) f->add("/shaders/arb/lit_const_colored_0.fgl");
        else if (path == 6) f->add("/shaders/nv1x/lit_const_colored.nvrc");
        else f->standard(path, d.base);
        return;
    case files_t::shiny_const_colored_gloss:
        if (path == 1) return;
        if (path == 3) {
            f->add("/shaders/lit_const_colored_0.fgl");
            f->add("/shaders/lit_shiny_gloss_reflection.fgl");
        } else if (path == 6) {
            f->add("/shaders/nv1x/lit_const_colored.nvrc");
            f->add("/shaders/nv1x/lit_gloss_alpha_reflection.nvrc");
        } else {
            f->standard(path, d.base);
        }
        return;
    }
}

shader_caps_t query_caps(void* context)
{
    shader_caps_t caps{0, false, false};
    // Zero units and no capabilities lead list_files to the variants that ask least of the card.
    if (!shader_gfx->query) return caps;
    shader_gfx->query(context, 0, &caps.texture_units);
    // The answer for numbers 5 and 8 is a single byte, unlike the i32 of number 0, so the output
    // type must match the number. Clearing it before each query makes a hook that writes nothing
    // count as no capability.
    u8 byte = 0;
    shader_gfx->query(context, 5, &byte);
    caps.combiner = byte != 0;
    byte = 0;
    shader_gfx->query(context, 8, &byte);
    caps.nv_combiner = byte != 0;
    return caps;
}

// Row numbers in defs, to be changed together with that table: transition_index is 9 because
// "lit_transition" is the tenth row.
constexpr i32 glass_index = 0, lit_index = 2, offset_map_index = 5, normal_map_index = 6, ui_index = 14, ui_masked_index = 15,
              unlit_index = 16, blob_index = 18, translucent_index = 19, two_pass_index = 22, zfill_index = 24,
              lit_translucent_index = 12, lit_attenuated_index = 13, unlit_attenuated_index = 20, gloss_index = 8,
              transition_index = 9, transition_normal_map_index = 10, transition_offset_map_index = 11,
              water_index = 23;

// The init callback receives only a path and a context, so the shader's index is built in as a
// template argument, giving each row a function of its own.
template <int I>
void init_shader(i32 path, void* context)
{
    // Leaves the stored handles alone. A row without an init tag, such as "water_reflective",
    // returns silently.
    if (!shader_path_known(path)) {
        if (defs[I].init_tag) host->error("%s init: unknown path", defs[I].init_tag);
        return;
    }
    const shader_caps_t caps = query_caps(context);
    if (I == glass_index) {
        u8 byte = 0;
        if (shader_gfx->query) shader_gfx->query(context, 3, &byte);
        glass_capability[path] = byte;
    }
    // Uses the same capabilities as the file list below, so the stored mode and the stored files
    // describe the same variant.
    if (I == transition_index)
        transition_modes[path] = transition_mode(path, caps.texture_units, caps.combiner, caps.nv_combiner);
    const char* names[shader_files_max];
    char storage[shader_files_max][64];
    // The names point into storage, which therefore has to stay in scope until the mapping loop is
    // done.
    const i32 n = shader_files(I, path, &caps, names, storage);
    // A repeated init on a path gives back the reference held in a slot before filling it again,
    // so a slot never owns more than one.
    for (i32 i = 0; i < n; ++i) {
        // The handle is kept as the cache gives it: the back end receives it unchanged.
        if (handles[I][path][i]) (void)host->ci_dec_refs(handles[I][path][i]);
        handles[I][path][i] = host->mm_map(names[i], shader_map_flags);
    }
}

template <int I>
void shutdown_shader(i32 path)
{
    if (!shader_path_known(path)) {
        host->error("%s shutdown: unknown path", defs[I].shutdown_tag);
        return;
    }
    // Goes through all slots of the path instead of asking shader_files for a count. Each is set
    // to null after its reference is dropped, so a second shutdown has nothing left to release.
    for (c_item_t*& h : handles[I][path]) {
        if (h) (void)host->ci_dec_refs(h);
        h = nullptr;
    }
}

// Decides how pass_args reads the stored handles. It has to name the same paths as is_vp_path,
// which decided how they were listed, or programs would be taken from the wrong slots.
bool is_vp_draw_path(i32 path) { return path == 5 || path == 8 || path == 10 || path == 14; }

// The pass arguments with the handles init stored for the path: vertex program first on the
// programmable paths, then the fragment part, then any texture.
shader_pass_args_t pass_args(i32 index, i32 path, void* context, void* proto, u32 extra)
{
    // The five nulls are the program and texture fields; those that the chosen layout does not use
    // stay null.
    shader_pass_args_t a{path, context, proto, nullptr, nullptr, nullptr, nullptr, nullptr, extra, glass_capability[path]};
    c_item_t* const* h = handles[index][path];
    // The layouts with two fragment parts and no vertex program. For the gloss shader on path 3,
    // fp is arb/lit.fgl and fp2 is arb/lit_shiny_gloss_reflection.fgl.
    const bool second_file = (index == gloss_index && path == 3) ||
                             (index == transition_index && transition_modes[path] == transition_mode_t::two_pass);
    if (second_file) {
        a.fp = h[0];
        a.fp2 = h[1];
    } else if (index == transition_normal_map_index && path == 8) {
        // Follows the four files listed for path 8: the vertex program, the _0 part, the _1 part
        // and the cube texture.
        a.vp = h[0];
        a.fp = h[1];
        a.fp2 = h[2];
        a.cube = h[3];
    } else if (index == lit_index && is_vp_draw_path(path)) {
        a.vp = h[0];
        a.vp_alt = h[1];
        a.fp = h[2];
    } else if (is_vp_draw_path(path)) {
        a.vp = h[0];
        a.fp = h[1];
        // Null unless a third file was listed, as the normal-map shader does on paths 8 and 14.
        a.cube = h[2];
    } else {
        a.fp = h[0];
        // Holds whatever texture follows the fragment part: the attenuation texture for the
        // attenuated shaders, the cube texture for water on path 13.
        a.cube = h[1];
    }
    return a;
}

using pass_fn = bool (*)(const shader_pass_args_t&);

// The pass of a shader that draws the same way on every path it knows.
pass_fn single_pass(i32 index)
{
    switch (index) {
    case zfill_index: return &zfill_pass;
    case unlit_index: return &unlit_pass;
    case blob_index: return &blob_pass;
    case lit_index: return &lit_pass;
    case ui_index: return &ui_pass;
    case ui_masked_index: return &ui_masked_pass;
    case translucent_index: return &translucent_pass;
    case two_pass_index: return &two_pass_translucent;
    case glass_index: return &glass_pass;
    case lit_translucent_index: return &lit_translucent_pass;
    // attenuated_pass takes a second argument that pass_fn has no room for. A lambda without
    // captures supplies it and still converts to a plain function pointer.
    case lit_attenuated_index: return [](const shader_pass_args_t& a) { return attenuated_pass(a, true); };
    case unlit_attenuated_index: return [](const shader_pass_args_t& a) { return attenuated_pass(a, false); };
    // Null for shaders that draw_by_path handles by name and for those with no pass, which then
    // draw nothing.
    default: return nullptr;
    }
}

// The shader's draw on a known path, with the fallbacks of the normal- and offset-map shaders;
// shaders without a draw routine of their own here draw nothing.
void draw_by_path(i32 index, i32 path, void* context, void* proto, u32 extra)
{
    // Each fallback replaces the index before pass_args runs, so the draw uses the handles of the
    // substitute, which must have been initialised on this path too. An offset map on path 8
    // becomes the normal-map shader, and on path 3 it becomes "lit".
    if (index == normal_map_index && !is_vp_draw_path(path)) index = lit_index;
    if (index == offset_map_index && path != 5 && path != 10)
        index = (path == 8 || path == 14) ? normal_map_index : lit_index;
    if (index == gloss_index && path == 1) index = lit_index;
    // Placed before the normal-map transition test so that a substitute chosen here is still
    // checked by it. Paths 8 and 14 pass that test; the others go straight to the plain
    // transition.
    if (index == transition_offset_map_index && path != 5 && path != 10)
        index = (path == 8 || path == 14) ? transition_normal_map_index : transition_index;
    if (index == transition_normal_map_index && !is_vp_draw_path(path)) index = transition_index;
    const shader_pass_args_t args = pass_args(index, path, context, proto, extra);
    if (index == water_index)
        (void)water_pass(args);
    else if (index == gloss_index)
        (void)gloss_pass(args);
    else if (index == transition_index)
        (void)transition_pass(args, transition_modes[path]);
    else if (index == transition_normal_map_index)
        (void)transition_normal_map_pass(args);
    else if (index == transition_offset_map_index)
        (void)transition_offset_map_pass(args);
    else if (index == normal_map_index)
        (void)normal_map_pass(args);
    else if (index == offset_map_index)
        (void)offset_map_pass(args);
    else if (const pass_fn pass = single_pass(index))
        (void)pass(args);
}

template <int I>
bool dispatch_shader(i32 path, void* context, void* proto, u32 extra)
{
    // Returns before the lock, so no unlock is owed.
    if (defs[I].draw == draw_t::empty) return false;
    // An unknown path is reported between lock and unlock as well, so the two calls stay paired.
    // An early return added in between would break that.
    if (shader_gfx->lock_proto) shader_gfx->lock_proto(proto);
    if (!shader_path_known(path))
        host->error("%s unsupported rendering path", defs[I].dispatch_tag);
    else
        draw_by_path(I, path, context, proto, extra);
    if (shader_gfx->unlock_proto) shader_gfx->unlock_proto(proto);
    // The same result whether a pass ran or the path was unknown; the passes' own results are
    // dropped in draw_by_path.
    return false;
}

// Fills in the callbacks a row calls for. "invisible" has no files, so it gets no init or shutdown
// but keeps a dispatch, while a draw_t::none row gets init and shutdown and a null dispatch.
template <int I>
constexpr shader_record_t make_record()
{
    const shader_def_t& d = defs[I];
    if (d.files == files_t::none)
        return {d.name, d.description, d.parameters, nullptr, nullptr, &dispatch_shader<I>};
    return {d.name, d.description, d.parameters, &init_shader<I>, &shutdown_shader<I>,
            d.draw == draw_t::none ? nullptr : &dispatch_shader<I>};
}

// The pack expands in ascending order, so record i is built from row i of defs and shader indices
// hold for the records too.
template <int... I>
constexpr auto make_records(std::integer_sequence<int, I...>)
{
    return std::array<shader_record_t, sizeof...(I)>{make_record<I>()...};
}

const auto records = make_records(std::make_integer_sequence<int, shader_count>{});

}  // namespace

const char* shd_path_description(i32 path)
{
    // A description does not mean the library can draw the path: path 2 has a text here, yet
    // shader_path_known refuses it.
    if (path < 1 || path > shader_path_max || !path_descriptions[path]) return "unknown rendering path";
    return path_descriptions[path];
}

bool shader_path_known(i32 path)
{
    // The range test comes first because it guards the table access. Numbers 2, 11 and 12 are in
    // range but have no folder, so they are unknown.
    return path >= 1 && path <= shader_path_max && paths[path].folder != nullptr;
}

bool shader_path_has_vertex_program(i32 path)
{
    // A fixed list that is independent of the paths table. It answers true for 12 and for numbers
    // above 14, so true does not mean the library draws the path.
    switch (path) {
    case 5: case 8: case 10: case 12: case 14: case 16: case 18: case 20: case 21: case 22:
        return true;
    default:
        return false;
    }
}

const shader_record_t* shader_library_records()
{
    return records.data();
}

bool shader_library_register()
{
    bool result = false;
    // The loop goes on after a refusal, and the value returned is that of the last record.
    // shader_backend_install compares the engine's shader count instead.
    for (const shader_record_t& r : records)
        result = shader_gfx->shader_register ? shader_gfx->shader_register(&r) : false;
    return result;
}

i32 shader_files(i32 index, i32 path, const shader_caps_t* caps, const char** out, char (*storage)[64])
{
    // On bad input the count is 0 and the output arrays are left untouched.
    if (index < 0 || index >= shader_count || !shader_path_known(path) || !out || !storage) return 0;
    // Null caps count as a card without units or capabilities; for "lit_transition" on path 3 that
    // gives the two-file _0 and _1 list.
    const shader_caps_t none{0, false, false};
    file_list_t list{out, storage};
    list_files(index, path, caps ? *caps : none, &list);
    return list.count;
}

// The handle is lent without a new reference, so it holds only until the shader is shut down or
// initialised again on that path.
c_item_t* shader_handle(i32 index, i32 path, i32 file)
{
    // Path 0 passes the test because the table has a row for it, but init never fills that row, so
    // the answer is null.
    if (index < 0 || index >= shader_count || path < 0 || path > shader_path_max || file < 0 || file >= shader_files_max)
        return nullptr;
    return handles[index][path][file];
}
