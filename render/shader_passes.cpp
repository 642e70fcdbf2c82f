// Draw routines of the shaders, in the pattern every pass follows: programs, streams, material
// lock, state change, draw.
#include "render/shader_passes.h"

#include <cmath>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/dyn_texture.h"
#include "render/shader_fog_light.h"
#include "render/shader_gfx.h"
#include "render/shader_library.h"
#include "render/shader_streams.h"
#include "tolv/material.h"

namespace {

constexpr u32 two_sided = 0x1;
constexpr u32 darken = 0x10, shadow = 0x10;
constexpr u32 blend_oneone = 0x20;
constexpr u32 depth_offset_bit = 0x40;
constexpr u32 texgen0 = 0x80;
constexpr u32 modulate = 0x200;
constexpr u32 alpha_test = 0x2;
constexpr u32 three_d = 0x400;
constexpr i32 cap_cull = 4;             // gfx_disable: face culling

f32 word_real(const u32* words, i32 i)
{
    f32 f;
    __builtin_memcpy(&f, words + i, 4);
    return f;
}

// Fog colour as texture constant n on the paths whose fragment programs take it.
void fog_constant(const shader_pass_args_t& a, i32 n, const u32* fog)
{
    if (!shader_fog_constant_path(a.path) || !shader_gfx->texture_const) return;
    const f32 c[4] = {word_real(fog, 5), word_real(fog, 6), word_real(fog, 7), word_real(fog, 4)};
    shader_gfx->texture_const(a.context, n, c);
}

// Light 0's first two colours times the material's.
void lit_pair(const material_t* m, f32 out[2][4])
{
    const u32* light = shd_light(0);
    for (int i = 0; i < 4; ++i) {
        out[0][i] = word_real(light, 2 + i) * m->colors.ambient[i];
        out[1][i] = word_real(light, 6 + i) * m->colors.diffuse[i];
    }
}

// Light 0's vector turned into eye space and normalised as a four-vector.
void eye_light(f32 out[4])
{
    const u32* light = shd_light(0);
    mat4 camera = mat4::identity();
    if (shader_gfx->camera_matrix) shader_gfx->camera_matrix(&camera);
    const vec3 v = mult_normal(camera, vec3{word_real(light, 14), word_real(light, 15), word_real(light, 16)});
    const f32 l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const f32 s = l > 0.0f ? 1.0f / l : 0.0f;
    out[0] = v.x * s;
    out[1] = v.y * s;
    out[2] = v.z * s;
    out[3] = 0.0f;
}

// The camera's inverse: its placement, camera frame to world (identity when the camera cannot be
// inverted).
mat4 inverse_camera()
{
    mat4 camera = mat4::identity(), inverse = mat4::identity();
    if (shader_gfx->camera_matrix) shader_gfx->camera_matrix(&camera);
    if (!mat4_invert(&camera, &inverse)) inverse = mat4::identity();
    return inverse;
}

// The texture matrix of reflection vectors: they come in the eye's frame and the cube map lies in
// the world's, so the camera's rotation alone turns them. Generated coordinates carry q = 1,
// which would add any translation to every direction: the translation row is cleared with the
// projective column.
mat4 eye_to_world_turn()
{
    mat4 turn = inverse_camera();
    turn.m[0][3] = turn.m[1][3] = turn.m[2][3] = 0.0f;
    turn.m[3][0] = turn.m[3][1] = turn.m[3][2] = 0.0f;
    turn.m[3][3] = 1.0f;
    return turn;
}

void vconst(const shader_pass_args_t& a, i32 reg, const f32* four)
{
    if (shader_gfx->vertex_const_block) shader_gfx->vertex_const_block(a.context, reg, 1, four);
}

// Steps 1-2 of a pass: programs, streams (mapped by table where one is given). False when the
// streams cannot be built and the pass is skipped.
bool set_programs_and_streams(const shader_pass_args_t& a, c_item_t* vp, u32 mask, u32 second,
                              const fibre_map_t* table)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    if (g.vertex_shader) g.vertex_shader(a.context, vp);
    if (g.texture_shader) g.texture_shader(a.context, a.fp);
    return table ? shd_set_mapped_streams(a.context, a.proto, table, second)
                 : shd_set_streams(a.context, a.proto, mask, second);
}

// Steps 1-3 of a pass: programs, streams (mapped by table where one is given), material. Null
// when the pass is skipped.
const material_t* begin_pass(const shader_pass_args_t& a, c_item_t* vp, u32 mask, u32 second, c_item_t** item,
                             const fibre_map_t* table = nullptr)
{
    if (!set_programs_and_streams(a, vp, mask, second, table)) return nullptr;
    const shader_gfx_hooks_t& g = *shader_gfx;
    *item = g.proto_material ? g.proto_material(a.proto) : nullptr;
    const auto* m = static_cast<const material_t*>(*item ? cache_item_lock(*item) : nullptr);
    if (!m) return nullptr;
    if (g.begin_statechange) g.begin_statechange(a.context);
    return m;
}

// begin_pass for a pass that locked its material (item, m) before choosing its streams: the same
// steps, the lock kept for end_pass, or given back when the streams cannot be built.
const material_t* begin_locked_pass(const shader_pass_args_t& a, c_item_t* vp, u32 mask, u32 second,
                                    c_item_t* item, const material_t* m)
{
    if (!set_programs_and_streams(a, vp, mask, second, nullptr)) {
        if (m) cache_item_unlock(item);
        return nullptr;
    }
    if (!m) return nullptr;
    if (shader_gfx->begin_statechange) shader_gfx->begin_statechange(a.context);
    return m;
}

// Step 5: state change over, material unlocked, list drawn.
bool end_pass(const shader_pass_args_t& a, c_item_t* item)
{
    if (shader_gfx->end_statechange) shader_gfx->end_statechange(a.context);
    cache_item_unlock(item);
    if (shader_gfx->draw) shader_gfx->draw(a.context, a.proto);
    return true;
}

void texture(const shader_pass_args_t& a, i32 unit, c_item_t* t)
{
    dyn_texture_drawing(t);   // a dynamic texture writes the pixels of this frame before it is seen
    if (shader_gfx->texture) shader_gfx->texture(a.context, unit, t);
}

void cull(const shader_pass_args_t& a)
{
    if (shader_gfx->cull_mode) shader_gfx->cull_mode(a.context, 1);
}

void blend(const shader_pass_args_t& a, i32 s, i32 d)
{
    if (shader_gfx->blend_func) shader_gfx->blend_func(a.context, s, d);
}

// The first of two passes over: its state ended, its list drawn, the second pass's fragment part
// bound. The material stays locked.
void end_first_pass(const shader_pass_args_t& a)
{
    if (shader_gfx->end_statechange) shader_gfx->end_statechange(a.context);
    if (shader_gfx->draw) shader_gfx->draw(a.context, a.proto);
    if (shader_gfx->texture_shader) shader_gfx->texture_shader(a.context, a.fp2);
}

void material_colours(const shader_pass_args_t& a, const material_t* m)
{
    if (shader_gfx->material) shader_gfx->material(a.context, &m->colors);
}

// Colour material on and the material's colours (fixed-vertex lighting).
void fixed_lighting(const shader_pass_args_t& a, const material_t* m)
{
    if (shader_gfx->color_material) shader_gfx->color_material(a.context, 1);
    material_colours(a, m);
}

// Light 0 for the lit passes: fixed-vertex lighting on paths without vertex programs, the
// eye-space light vector and the lit pair at 8, 9 and 10 on programmable ones.
void lit_constants(const shader_pass_args_t& a, const material_t* m)
{
    if (!shader_path_has_vertex_program(a.path)) {
        fixed_lighting(a, m);
        return;
    }
    f32 light[4], pair[2][4];
    eye_light(light);
    lit_pair(m, pair);
    shd_set_modelview(a.path, a.context, a.proto, 4);
    vconst(a, 8, light);
    vconst(a, 9, pair[0]);
    vconst(a, 10, pair[1]);
}

// Object-linear texture coordinates s and t of a unit from two planes.
void plane_texgen(const shader_pass_args_t& a, i32 unit, const f32* s_plane, const f32* t_plane)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    if (g.texgen) g.texgen(a.context, unit, 0, 0);
    if (g.texgen_plane) g.texgen_plane(a.context, unit, 0, 1, s_plane);
    if (g.texgen) g.texgen(a.context, unit, 1, 0);
    if (g.texgen_plane) g.texgen_plane(a.context, unit, 1, 1, t_plane);
}

}  // namespace

bool shader_fog_constant_path(i32 path)
{
    switch (path) {
    case 2: case 4: case 5: case 9: case 11: case 13: case 15: case 17:
        return true;
    default:
        return false;
    }
}

namespace {

constexpr u32 lmap_fibre = 1u << 9;   // the second texture coordinates, which the light map reads
constexpr i32 lmap_unit = 1;

// The prototype's light-map texture object, or null.
c_item_t* proto_lmap(const shader_pass_args_t& a)
{
    return shader_gfx->proto_lmap ? shader_gfx->proto_lmap(a.proto) : nullptr;
}

// The zfill pass up to its state: programs, streams 0x101/0x8, texture 0, back faces culled,
// transform. With a light map (the unlit pass) the streams carry the second coordinates as well
// and unit 1 shows the light map. Null when the pass is skipped; otherwise the material is
// locked in *item.
const material_t* zfill_state(const shader_pass_args_t& a, c_item_t** item, c_item_t* lmap = nullptr)
{
    const material_t* m = begin_pass(a, a.vp, lmap ? 0x101 | lmap_fibre : 0x101, 0x8, item);
    if (!m) return nullptr;
    texture(a, 0, m->textures[0]);
    if (lmap) texture(a, lmap_unit, lmap);
    cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    return m;
}

}  // namespace

bool zfill_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    return zfill_state(a, &item) && end_pass(a, item);
}

bool unlit_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = zfill_state(a, &item, proto_lmap(a));
    if (!m) return false;
    if (m->shader_flags & darken)
        blend(a, 0, 7);
    else if (m->shader_flags & modulate)
        blend(a, 3, 0);
    shd_set_modelview(a.path, a.context, a.proto, 4);
    fog_constant(a, 0, shd_fog_state());
    return end_pass(a, item);
}

bool blob_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x101, 0x8, &item);
    if (!m) return false;
    const u32 flags = m->shader_flags | a.extra_flags;
    const shader_gfx_hooks_t& g = *shader_gfx;
    texture(a, 0, m->textures[0]);
    shd_set_transform(a.path, a.context, a.proto, 0);
    if ((flags & depth_offset_bit) && g.depth_offset) g.depth_offset(a.context, -5.0f, -1.0f);
    if (!(flags & two_sided)) cull(a);
    if (flags & shadow) blend(a, 0, 7);
    if (flags & blend_oneone) blend(a, 1, 1);
    const bool to_black = (flags & (shadow | blend_oneone)) != 0;
    if (!to_black) {
        blend(a, 4, 6);
        shd_set_modelview(a.path, a.context, a.proto, 4);
        fog_constant(a, 0, shd_fog_state());
    } else {
        // The blob darkens or adds light: it fogs to black, not to the fog colour.
        u32 black[fog_record_words];
        __builtin_memcpy(black, shd_fog_state(), sizeof black);
        for (int i = 5; i <= 8; ++i) black[i] = 0;
        shd_set_modelview(a.path, a.context, a.proto, 4);
        if (shader_fog_constant_path(a.path))
            fog_constant(a, 0, black);
        else if (g.fog)
            g.fog(a.context, black);
    }
    if (g.depth_mask) g.depth_mask(a.context, 0);
    (void)end_pass(a, item);
    if (to_black && g.fog) g.fog(a.context, shd_fog_state());
    return true;
}

bool lit_pass(const shader_pass_args_t& a)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    // The material's flag word decides the streams and the program: it is locked first, and the
    // lock is held through the draw.
    c_item_t* item = g.proto_material ? g.proto_material(a.proto) : nullptr;
    const auto* held = static_cast<const material_t*>(item ? cache_item_lock(item) : nullptr);
    const u32 flags = (held ? held->shader_flags : 0u) | a.extra_flags;
    const bool gen = (flags & texgen0) != 0;
    c_item_t* lmap = proto_lmap(a);
    const u32 mask = (gen ? 0x5u : 0x105u) | (lmap ? lmap_fibre : 0u);
    const material_t* m = begin_locked_pass(a, gen && a.vp_alt ? a.vp_alt : a.vp, mask, 0x8, item, held);
    if (!m) return false;
    const bool vp_path = shader_path_has_vertex_program(a.path);
    texture(a, 0, m->textures[0]);
    if (lmap) texture(a, lmap_unit, lmap);
    if (!(flags & two_sided)) cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    lit_constants(a, m);
    fog_constant(a, 0, shd_fog_state());
    if (gen) {
        // The texture is projected on the x-z plane, scaled by the material's first two constants.
        const f32 s_plane[4] = {m->constants[0] != 0.0f ? 1.0f / m->constants[0] : 0.0f, 0.0f, 0.0f, 0.0f};
        const f32 t_plane[4] = {0.0f, 0.0f, m->constants[1] != 0.0f ? 1.0f / m->constants[1] : 0.0f, 0.0f};
        if (!vp_path) {
            plane_texgen(a, 0, s_plane, t_plane);
        } else {
            vconst(a, 11, s_plane);
            vconst(a, 12, t_plane);
        }
    }
    return end_pass(a, item);
}

namespace {

// Material textures 0 .. count-1 at units 0 .. count-1.
void textures(const shader_pass_args_t& a, const material_t* m, i32 count)
{
    for (i32 unit = 0; unit < count; ++unit) texture(a, unit, m->textures[unit]);
}

// Texture constants 0 and 1: the lit pair.
void lit_pair_constants(const shader_pass_args_t& a, const material_t* m)
{
    f32 pair[2][4];
    lit_pair(m, pair);
    if (shader_gfx->texture_const) {
        shader_gfx->texture_const(a.context, 0, pair[0]);
        shader_gfx->texture_const(a.context, 1, pair[1]);
    }
}

// The normal- and offset-map pass: count material textures, the cube at cube_unit.
bool bump_pass(const shader_pass_args_t& a, bool offset, i32 count, i32 cube_unit)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x905, 0x8, &item);
    if (!m) return false;
    textures(a, m, count);
    if (a.cube) texture(a, cube_unit, a.cube);
    cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    shd_set_modelview(a.path, a.context, a.proto, 4);
    const u32* light = shd_light(0);
    const f32 vector[4] = {word_real(light, 14), word_real(light, 15), word_real(light, 16), 0.0f};
    if (offset) {
        const mat4 placement = inverse_camera();
        const f32 eye4[4] = {placement.m[3][0], placement.m[3][1], placement.m[3][2], 1.0f};
        vconst(a, 8, eye4);
        vconst(a, 9, vector);
    } else {
        vconst(a, 8, vector);
    }
    lit_pair_constants(a, m);
    const u32* fog = shd_fog_state();
    const f32 c[4] = {word_real(fog, 5), word_real(fog, 6), word_real(fog, 7), word_real(fog, 4)};
    if (shader_gfx->texture_const) shader_gfx->texture_const(a.context, 2, c);
    return end_pass(a, item);
}

}  // namespace

bool normal_map_pass(const shader_pass_args_t& a)
{
    return bump_pass(a, false, 2, 2);
}

bool offset_map_pass(const shader_pass_args_t& a)
{
    return bump_pass(a, true, 2, 2);
}

bool transition_offset_map_pass(const shader_pass_args_t& a)
{
    return bump_pass(a, true, 5, 5);
}

bool transition_normal_map_pass(const shader_pass_args_t& a)
{
    if (!a.fp2) return bump_pass(a, false, 5, 5);
    // Two passes with the same streams: the base layers, then texture 3 blended over them.
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x905, 0x8, &item);
    if (!m) return false;
    textures(a, m, 2);
    texture(a, 2, a.cube);
    cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    shd_set_modelview(a.path, a.context, a.proto, 4);
    const u32* light = shd_light(0);
    const f32 vector[4] = {word_real(light, 14), word_real(light, 15), word_real(light, 16), 0.0f};
    vconst(a, 8, vector);
    lit_pair_constants(a, m);
    end_first_pass(a);
    if (shader_gfx->begin_statechange) shader_gfx->begin_statechange(a.context);
    textures(a, m, 2);
    texture(a, 2, a.cube);
    texture(a, 3, m->textures[3]);
    blend(a, 4, 6);
    lit_pair_constants(a, m);
    return end_pass(a, item);
}

namespace {

// Back faces culled for "3d" UI, culling off for flat UI.
void ui_cull(const shader_pass_args_t& a, u32 flags)
{
    if (flags & three_d)
        cull(a);
    else if (shader_gfx->disable)
        shader_gfx->disable(a.context, cap_cull);
}

void alpha(const shader_pass_args_t& a, i32 function, f32 reference)
{
    if (shader_gfx->alpha_func) shader_gfx->alpha_func(a.context, function, reference);
}

void no_depth_writes(const shader_pass_args_t& a)
{
    if (shader_gfx->depth_mask) shader_gfx->depth_mask(a.context, 0);
}

void translucent_state(const shader_pass_args_t& a, u32 flags, i32 alpha_function, f32 reference);

// Between two passes of one material: the first pass's state is over and its list drawn; the
// material stays locked for the next.
void next_pass(const shader_pass_args_t& a)
{
    if (shader_gfx->end_statechange) shader_gfx->end_statechange(a.context);
    if (shader_gfx->draw) shader_gfx->draw(a.context, a.proto);
    if (shader_gfx->begin_statechange) shader_gfx->begin_statechange(a.context);
}

}  // namespace

bool ui_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x101, 0x8, &item);
    if (!m) return false;
    texture(a, 0, m->textures[0]);
    ui_cull(a, m->shader_flags);
    if (m->shader_flags & darken)
        blend(a, 0, 7);
    else if (m->shader_flags & modulate)
        blend(a, 3, 0);
    else
        blend(a, 4, 6);
    shd_set_transform(a.path, a.context, a.proto, 0);
    return end_pass(a, item);
}

bool ui_masked_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x101, 0x8, &item);
    if (!m) return false;
    // The mask (texture 1) multiplies what is behind, then the image (texture 0) is added.
    texture(a, 1, m->textures[1]);
    blend(a, 3, 0);
    ui_cull(a, m->shader_flags);
    shd_set_transform(a.path, a.context, a.proto, 0);
    next_pass(a);
    texture(a, 0, m->textures[0]);
    blend(a, 1, 1);
    ui_cull(a, m->shader_flags);
    return end_pass(a, item);
}

bool translucent_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x101, 0x8, &item);
    if (!m) return false;
    const u32 flags = m->shader_flags | a.extra_flags;
    texture(a, 0, m->textures[0]);
    translucent_state(a, flags, 6, m->alpha_ref);
    shd_set_transform(a.path, a.context, a.proto, 0);
    shd_set_modelview(a.path, a.context, a.proto, 4);
    fog_constant(a, 0, shd_fog_state());
    return end_pass(a, item);
}

bool two_pass_translucent(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x101, 0x8, &item);
    if (!m) return false;
    // Pass 0 draws the nearly opaque texels with depth writes; pass 1 blends the rest over them.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            if (a.path == 1) break;
            next_pass(a);
            no_depth_writes(a);
        }
        texture(a, 0, m->textures[0]);
        blend(a, 4, 6);
        if (shader_gfx->depth_func) shader_gfx->depth_func(a.context, 1);
        if (pass == 0)
            alpha(a, 5, 0.7f);
        else
            alpha(a, 6, 0.01f);
        shd_set_transform(a.path, a.context, a.proto, 0);
        shd_set_modelview(a.path, a.context, a.proto, 4);
        fog_constant(a, 0, shd_fog_state());
    }
    return end_pass(a, item);
}

namespace {

// Blending, culling unless two-sided, and the alpha test or no depth writes.
void translucent_state(const shader_pass_args_t& a, u32 flags, i32 alpha_function, f32 reference)
{
    blend(a, 4, 6);
    if (!(flags & two_sided)) cull(a);
    if (flags & alpha_test)
        alpha(a, alpha_function, reference);
    else
        no_depth_writes(a);
}

constexpr f32 attenuation_range = 3072.0f;      // world units from the eye to full fade
const f32 attenuation_constants[4] = {1228.8f, 1536.0f, 0.0f, 0.0f};

}  // namespace

bool lit_translucent_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x101, 0xc, &item);
    if (!m) return false;
    const u32 flags = m->shader_flags | a.extra_flags;
    texture(a, 0, m->textures[0]);
    shd_set_transform(a.path, a.context, a.proto, 0);
    lit_constants(a, m);
    fog_constant(a, 0, shd_fog_state());
    translucent_state(a, flags, 6, m->alpha_ref);
    return end_pass(a, item);
}

bool attenuated_pass(const shader_pass_args_t& a, bool lit)
{
    if (a.path == 1) return false;
    const shader_gfx_hooks_t& g = *shader_gfx;
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x101, lit ? 0xcu : 0x8u, &item);
    if (!m) return false;
    const u32 flags = m->shader_flags | a.extra_flags;
    translucent_state(a, flags, 5, m->alpha_ref);
    shd_set_transform(a.path, a.context, a.proto, 0);
    texture(a, 0, m->textures[0]);
    vec3 eye{0.0f, 0.0f, 0.0f};
    if (g.camera_position) g.camera_position(&eye);
    if (!shader_path_has_vertex_program(a.path)) {
        // Unit 1 fades with the horizontal distance from the eye: s and t run from 0 to 1 over
        // 3072 units either side of it.
        const f32 s_plane[4] = {1.0f / attenuation_range, 0.0f, 0.0f, 0.5f - eye.x / attenuation_range};
        const f32 t_plane[4] = {0.0f, 0.0f, 1.0f / attenuation_range, 0.5f - eye.z / attenuation_range};
        texture(a, 1, a.cube);
        plane_texgen(a, 1, s_plane, t_plane);
        if (lit) material_colours(a, m);
    } else if (lit) {
        lit_constants(a, m);
        vconst(a, 11, attenuation_constants);
    } else {
        const f32 eye4[4] = {eye.x, eye.y, eye.z, 1.0f};
        shd_set_modelview(a.path, a.context, a.proto, 4);
        vconst(a, 8, eye4);
        vconst(a, 11, attenuation_constants);
    }
    fog_constant(a, 0, shd_fog_state());
    return end_pass(a, item);
}

bool glass_pass(const shader_pass_args_t& a)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x5, 0, &item);
    if (!m) return false;
    if (a.capability) {
        const f32 colour[4] = {0.7f, 0.7f, 0.7f, 1.0f};
        if (g.blend_color) g.blend_color(a.context, colour);
        blend(a, 1, 10);
    } else {
        blend(a, 1, 1);
    }
    if (g.light_model_color) g.light_model_color(a.context, 1);
    no_depth_writes(a);
    cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    if (!shader_path_has_vertex_program(a.path)) {
        if (g.material) g.material(a.context, &m->colors);
        for (i32 coordinate = 0; coordinate < 3; ++coordinate)
            if (g.texgen) g.texgen(a.context, 0, coordinate, 4);
        const mat4 turn = eye_to_world_turn();
        if (g.matrix_load) g.matrix_load(a.context, 4, &turn);
    } else {
        const mat4* world = g.proto_world ? g.proto_world(a.proto) : nullptr;
        mat4 inverse = mat4::identity();
        if (world) (void)mat4_invert(world, &inverse);
        if (g.vertex_const_block) g.vertex_const_block(a.context, 4, 4, &inverse.m[0][0]);
        vec3 eye{0.0f, 0.0f, 0.0f};
        if (g.camera_position) g.camera_position(&eye);
        const vec3 local = mult_point(inverse, eye);
        const f32 eye4[4] = {local.x, local.y, local.z, 1.0f};
        vconst(a, 8, eye4);
    }
    texture(a, 0, m->textures[7]);
    return end_pass(a, item);
}

namespace {

constexpr i32 reflection_query = 18;    // gfx_query: the engine's reflection matrix
constexpr f32 water_repeat = 128.0f;    // world units per repeat of the water's base texture

// Rows 0-2 of the engine's reflection matrix mirrored through the origin (a scale by -1 on all
// three axes first).
void reflection_rows(const shader_pass_args_t& a, f32 rows[3][4])
{
    mat4 engine = mat4::identity();
    if (shader_gfx->query) shader_gfx->query(a.context, reflection_query, &engine);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) rows[r][c] = -engine.m[r][c];
}

// Reflection vectors on unit's s, t and r, turned back into the world by the camera's rotation.
void reflection_texgen(const shader_pass_args_t& a, i32 unit, i32 matrix_mode)
{
    for (i32 coordinate = 0; coordinate < 3; ++coordinate)
        if (shader_gfx->texgen) shader_gfx->texgen(a.context, unit, coordinate, 4);
    const mat4 turn = eye_to_world_turn();
    if (shader_gfx->matrix_load) shader_gfx->matrix_load(a.context, matrix_mode, &turn);
}

void eye_constant(const shader_pass_args_t& a, i32 reg)
{
    vec3 eye{0.0f, 0.0f, 0.0f};
    if (shader_gfx->camera_position) shader_gfx->camera_position(&eye);
    const f32 eye4[4] = {eye.x, eye.y, eye.z, 1.0f};
    vconst(a, reg, eye4);
}

const fibre_map_t water_table[] = {{0, 0}, {9, 17}, {10, 18}, {11, 19}, {0, -1}};

bool plain_water_pass(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x105, 0x8, &item);
    if (!m) return false;
    material_colours(a, m);
    texture(a, 0, m->textures[0]);
    cull(a);
    blend(a, 4, 6);
    shd_set_transform(a.path, a.context, a.proto, 0);
    return end_pass(a, item);
}

}  // namespace

bool water_pass(const shader_pass_args_t& a)
{
    if (a.path == 1 || a.path == 3 || a.path == 6) return plain_water_pass(a);
    const shader_gfx_hooks_t& g = *shader_gfx;
    const bool vp_path = shader_path_has_vertex_program(a.path);
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x1, 0, &item, a.path == 7 ? water_table : nullptr);
    if (!m) return false;
    texture(a, 0, m->textures[8]);
    texture(a, 3, m->textures[7]);
    if ((a.path == 13 || a.path == 14) && a.cube) texture(a, 1, a.cube);
    cull(a);
    if (g.depth_func) g.depth_func(a.context, 2);
    shd_set_transform(a.path, a.context, a.proto, 0);
    if (g.texture_const) g.texture_const(a.context, 0, m->constants);
    if (!vp_path) {
        const f32 s_plane[4] = {1.0f / water_repeat, 0.0f, 0.0f, 0.0f};
        const f32 t_plane[4] = {0.0f, 0.0f, 1.0f / water_repeat, 0.0f};
        plane_texgen(a, 0, s_plane, t_plane);
        f32 rows[3][4];
        reflection_rows(a, rows);
        for (i32 r = 0; r < 3; ++r) {
            // Path 7 spreads the projection over the q of units 1-3; the others use unit 3's s, t, r.
            const i32 unit = a.path == 7 ? 1 + r : 3;
            const i32 coordinate = a.path == 7 ? 3 : r;
            if (g.texgen) g.texgen(a.context, unit, coordinate, 1);
            if (g.texgen_plane) g.texgen_plane(a.context, unit, coordinate, 0, rows[r]);
        }
    } else {
        shd_set_modelview(a.path, a.context, a.proto, 4);
        eye_constant(a, 8);
    }
    fog_constant(a, 1, shd_fog_state());
    return end_pass(a, item);
}

bool gloss_pass(const shader_pass_args_t& a)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    c_item_t* item = nullptr;
    if (a.path == 3) {
        const material_t* m = begin_pass(a, a.vp, 0x105, 0, &item);
        if (!m) return false;
        texture(a, 0, m->textures[0]);
        cull(a);
        shd_set_transform(a.path, a.context, a.proto, 0);
        material_colours(a, m);
        // The reflection, weighted by the gloss in texture 0's alpha, added over the lit pass.
        end_first_pass(a);
        if (g.begin_statechange) g.begin_statechange(a.context);
        textures(a, m, 2);
        reflection_texgen(a, 1, 5);
        if (g.light_model_color) g.light_model_color(a.context, 1);
        blend(a, 4, 1);
        material_colours(a, m);
        return end_pass(a, item);
    }
    const material_t* m = begin_pass(a, a.vp, 0x105, 0x8, &item);
    if (!m) return false;
    const u32 flags = m->shader_flags | a.extra_flags;
    textures(a, m, 2);
    if (!(flags & two_sided)) cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    material_colours(a, m);
    if (g.light_model_color) g.light_model_color(a.context, 1);
    if (!shader_path_has_vertex_program(a.path)) {
        reflection_texgen(a, 1, 5);
    } else {
        shd_set_modelview(a.path, a.context, a.proto, 4);
        const mat4 inverse = inverse_camera();
        if (g.vertex_const_block) g.vertex_const_block(a.context, 8, 4, &inverse.m[0][0]);
        eye_constant(a, 12);
        f32 light[4], pair[2][4], shine[4];
        eye_light(light);
        lit_pair(m, pair);
        const u32* l = shd_light(0);
        for (int i = 0; i < 4; ++i) shine[i] = word_real(l, 10 + i) * m->colors.specular[i];
        const f32 exponent[4] = {m->colors.shininess, 0.0f, 0.0f, 0.0f};
        vconst(a, 13, light);
        vconst(a, 14, pair[0]);
        vconst(a, 15, pair[1]);
        vconst(a, 16, shine);
        vconst(a, 17, exponent);
    }
    fog_constant(a, 0, shd_fog_state());
    return end_pass(a, item);
}

namespace {

const fibre_map_t three_texture_table[] = {{0, 0}, {2, 2}, {3, 3}, {8, 8}, {9, 8}, {10, 10}, {0, -1}};
const fibre_map_t four_unit_table[] = {{0, 0}, {2, 2}, {3, 3}, {8, 10}, {9, 8}, {10, 8}, {0, -1}};
const fibre_map_t first_pass_table[] = {{0, 0}, {2, 2}, {3, 3}, {8, 8}, {0, -1}};
const fibre_map_t second_pass_table[] = {{0, 0}, {2, 2}, {3, 3}, {8, 8}, {9, 10}, {0, -1}};

bool transition_two_pass(const shader_pass_args_t& a)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0, 0x8, &item, first_pass_table);
    if (!m) return false;
    texture(a, 0, m->textures[0]);
    cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    fixed_lighting(a, m);
    // The second layer blended over the first by its alpha; a failed stream build leaves the first.
    end_first_pass(a);
    if (!shd_set_mapped_streams(a.context, a.proto, second_pass_table, 0x408)) {
        cache_item_unlock(item);
        return true;
    }
    if (g.begin_statechange) g.begin_statechange(a.context);
    textures(a, m, 2);
    shd_set_transform(a.path, a.context, a.proto, 0);
    cull(a);
    blend(a, 4, 6);
    fixed_lighting(a, m);
    return end_pass(a, item);
}

bool transition_lit_only(const shader_pass_args_t& a)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x105, 0x8, &item);
    if (!m) return false;
    texture(a, 0, m->textures[0]);
    cull(a);
    fixed_lighting(a, m);
    shd_set_transform(a.path, a.context, a.proto, 0);
    return end_pass(a, item);
}

bool transition_programmable(const shader_pass_args_t& a, const fibre_map_t* table, bool four_unit)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x105, table ? 0x408u : 0x608u, &item, table);
    if (!m) return false;
    if (four_unit) {
        const i32 slots[4] = {2, 0, 1, 2};
        for (i32 unit = 0; unit < 4; ++unit) texture(a, unit, m->textures[slots[unit]]);
    } else {
        textures(a, m, 3);
    }
    cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    lit_constants(a, m);
    fog_constant(a, 0, shd_fog_state());
    return end_pass(a, item);
}

}  // namespace

transition_mode_t transition_mode(i32 path, i32 texture_units, bool combiner, bool nv_combiner)
{
    switch (path) {
    case 1:
        return texture_units >= 2 ? transition_mode_t::two_pass : transition_mode_t::lit_only;
    case 3:
        if (texture_units >= 3 && (combiner || nv_combiner)) return transition_mode_t::three_texture;
        return texture_units >= 4 ? transition_mode_t::four_unit : transition_mode_t::two_pass;
    case 6:
        return transition_mode_t::two_pass;
    case 7:
        return transition_mode_t::three_texture;
    default:
        return transition_mode_t::programmable;
    }
}

bool transition_pass(const shader_pass_args_t& a, transition_mode_t mode)
{
    switch (mode) {
    case transition_mode_t::lit_only: return transition_lit_only(a);
    case transition_mode_t::two_pass: return transition_two_pass(a);
    case transition_mode_t::three_texture: return transition_programmable(a, three_texture_table, false);
    case transition_mode_t::four_unit: return transition_programmable(a, four_unit_table, true);
    case transition_mode_t::programmable: return transition_programmable(a, nullptr, false);
    }
    return false;
}

bool unlit_translucent_slider_draw(i32 path, void* context, const void* proto, const void* material,
                                   const vertex_stream_t* vertices, const uintptr_t* indices, const f32* offset,
                                   u32 flags)
{
    constexpr i32 slider_index = 21;
    if (!shader_path_known(path)) {
        host->error("[unlit_translucent] unsupported rendering path");
        return false;
    }
    const auto* m = static_cast<const material_t*>(material);
    if (!m || !vertices || !indices || !offset) return false;
    const shader_gfx_hooks_t& g = *shader_gfx;
    const bool vp_path = shader_path_has_vertex_program(path);
    const shader_pass_args_t a{path, context, proto, vp_path ? shader_handle(slider_index, path, 0) : nullptr, nullptr,
                               shader_handle(slider_index, path, vp_path ? 1 : 0), nullptr, nullptr, 0, 0};
    if (g.vertex_shader) g.vertex_shader(context, a.vp);
    if (g.texture_shader) g.texture_shader(context, a.fp);
    if (g.vertex_stream) g.vertex_stream(context, vertices);
    if (g.index_stream) g.index_stream(context, indices);
    if (g.begin_statechange) g.begin_statechange(context);
    texture(a, 0, m->textures[0]);
    blend(a, 4, 6);
    if (!((m->shader_flags | flags) & two_sided)) cull(a);
    shd_set_transform(path, context, proto, 0);
    if (!vp_path) {
        mat4 scroll = mat4::identity();
        scroll.m[3][0] = offset[0];
        scroll.m[3][1] = offset[1];
        scroll.m[3][2] = offset[2];
        if (g.matrix_load) g.matrix_load(context, 4, &scroll);
    } else {
        shd_set_modelview(path, context, proto, 4);
        vconst(a, 8, offset);
    }
    fog_constant(a, 0, shd_fog_state());
    if (g.end_statechange) g.end_statechange(context);
    if (g.draw) g.draw(context, proto);
    return true;
}

namespace {

constexpr u32 slider_fibres = 0x101, slider_second_fibres = 0x8;

}  // namespace

bool slider_draw_proto(void* context, void* proto, const f32* offset, u32 flags)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    c_item_t* item = g.proto_material ? g.proto_material(proto) : nullptr;
    const void* material = item ? cache_item_lock(item) : nullptr;
    if (!material) return false;
    if (g.lock_proto) g.lock_proto(proto);
    vertex_stream_t vertices{};
    uintptr_t indices[gfx_index_stream_words] = {};
    const bool built = g.build_vertex_stream && g.build_index_stream &&
                       g.build_vertex_stream(&vertices, proto, slider_fibres, slider_second_fibres) &&
                       g.build_index_stream(indices, proto);
    if (built) {
        const i32 path = g.get_path ? g.get_path(context) : 0;
        (void)unlit_translucent_slider_draw(path, context, proto, material, &vertices, indices, offset, flags);
    }
    if (g.unlock_proto) g.unlock_proto(proto);
    cache_item_unlock(item);
    return built;
}
