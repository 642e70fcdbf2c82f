// Draw routines of the shaders, in the pattern every pass follows: programs, streams, material
// lock, state change, draw.
#include "render/shader_passes.h"

#include <cmath>

#include "module/base/cache_item.h"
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

void vconst(const shader_pass_args_t& a, i32 reg, const f32* four)
{
    if (shader_gfx->vertex_const_block) shader_gfx->vertex_const_block(a.context, reg, 1, four);
}

// Steps 1-3 of a pass: programs, streams, material. Null when the pass is skipped.
const material_t* begin_pass(const shader_pass_args_t& a, c_item_t* vp, u32 mask, u32 second, c_item_t** item)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    if (g.vertex_shader) g.vertex_shader(a.context, vp);
    if (g.texture_shader) g.texture_shader(a.context, a.fp);
    if (!shd_set_streams(a.context, a.proto, mask, second)) return nullptr;
    *item = g.proto_material ? g.proto_material(a.proto) : nullptr;
    const auto* m = static_cast<const material_t*>(*item ? cache_item_lock(*item) : nullptr);
    if (!m) return nullptr;
    if (g.begin_statechange) g.begin_statechange(a.context);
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

// The zfill pass up to its state: programs, streams 0x101/0x8, texture 0, back faces culled,
// transform. Null when the pass is skipped; otherwise the material is locked in *item.
const material_t* zfill_state(const shader_pass_args_t& a, c_item_t** item)
{
    const material_t* m = begin_pass(a, a.vp, 0x101, 0x8, item);
    if (!m) return nullptr;
    texture(a, 0, m->textures[0]);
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
    const material_t* m = zfill_state(a, &item);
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
    // The flag word decides the streams and the program before the material is locked here.
    c_item_t* peek = g.proto_material ? g.proto_material(a.proto) : nullptr;
    const auto* pm = static_cast<const material_t*>(peek ? cache_item_lock(peek) : nullptr);
    const u32 flags = (pm ? pm->shader_flags : 0u) | a.extra_flags;
    if (peek && pm) cache_item_unlock(peek);
    const bool gen = (flags & texgen0) != 0;
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, gen && a.vp_alt ? a.vp_alt : a.vp, gen ? 0x5u : 0x105u, 0x8, &item);
    if (!m) return false;
    const bool vp_path = shader_path_has_vertex_program(a.path);
    texture(a, 0, m->textures[0]);
    if (!(flags & two_sided)) cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    f32 pair[2][4];
    lit_pair(m, pair);
    if (!vp_path) {
        if (g.color_material) g.color_material(a.context, 1);
        if (g.material) g.material(a.context, &m->colors);
    } else {
        f32 light[4];
        eye_light(light);
        shd_set_modelview(a.path, a.context, a.proto, 4);
        vconst(a, 8, light);
        vconst(a, 9, pair[0]);
        vconst(a, 10, pair[1]);
    }
    fog_constant(a, 0, shd_fog_state());
    if (gen) {
        // The texture is projected on the x-z plane, scaled by the material's first two constants.
        const f32 s_plane[4] = {m->constants[0] != 0.0f ? 1.0f / m->constants[0] : 0.0f, 0.0f, 0.0f, 0.0f};
        const f32 t_plane[4] = {0.0f, 0.0f, m->constants[1] != 0.0f ? 1.0f / m->constants[1] : 0.0f, 0.0f};
        if (!vp_path) {
            if (g.texgen) g.texgen(a.context, 0, 0, 0);
            if (g.texgen_plane) g.texgen_plane(a.context, 0, 0, 1, s_plane);
            if (g.texgen) g.texgen(a.context, 0, 1, 0);
            if (g.texgen_plane) g.texgen_plane(a.context, 0, 1, 1, t_plane);
        } else {
            vconst(a, 11, s_plane);
            vconst(a, 12, t_plane);
        }
    }
    return end_pass(a, item);
}

namespace {

bool bump_pass(const shader_pass_args_t& a, bool offset)
{
    c_item_t* item = nullptr;
    const material_t* m = begin_pass(a, a.vp, 0x905, 0x8, &item);
    if (!m) return false;
    texture(a, 0, m->textures[0]);
    texture(a, 1, m->textures[1]);
    if (a.cube) texture(a, 2, a.cube);
    cull(a);
    shd_set_transform(a.path, a.context, a.proto, 0);
    shd_set_modelview(a.path, a.context, a.proto, 4);
    const u32* light = shd_light(0);
    const f32 vector[4] = {word_real(light, 14), word_real(light, 15), word_real(light, 16), 0.0f};
    if (offset) {
        vec3 eye{0.0f, 0.0f, 0.0f};
        mat4 camera = mat4::identity();
        mat4 inverse;
        if (shader_gfx->camera_matrix) shader_gfx->camera_matrix(&camera);
        if (mat4_invert(&camera, &inverse)) eye = vec3{inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]};
        const f32 eye4[4] = {eye.x, eye.y, eye.z, 1.0f};
        vconst(a, 8, eye4);
        vconst(a, 9, vector);
    } else {
        vconst(a, 8, vector);
    }
    f32 pair[2][4];
    lit_pair(m, pair);
    if (shader_gfx->texture_const) {
        shader_gfx->texture_const(a.context, 0, pair[0]);
        shader_gfx->texture_const(a.context, 1, pair[1]);
    }
    const u32* fog = shd_fog_state();
    const f32 c[4] = {word_real(fog, 5), word_real(fog, 6), word_real(fog, 7), word_real(fog, 4)};
    if (shader_gfx->texture_const) shader_gfx->texture_const(a.context, 2, c);
    return end_pass(a, item);
}

}  // namespace

bool normal_map_pass(const shader_pass_args_t& a)
{
    return bump_pass(a, false);
}

bool offset_map_pass(const shader_pass_args_t& a)
{
    return bump_pass(a, true);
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

// Light 0 for the lit passes: colour material and material on fixed-vertex paths, the eye-space
// light vector and the lit pair at 8, 9 and 10 on programmable ones.
void lit_constants(const shader_pass_args_t& a, const material_t* m)
{
    const shader_gfx_hooks_t& g = *shader_gfx;
    if (!shader_path_has_vertex_program(a.path)) {
        if (g.color_material) g.color_material(a.context, 1);
        if (g.material) g.material(a.context, &m->colors);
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
        if (g.texgen) g.texgen(a.context, 1, 0, 0);
        if (g.texgen_plane) g.texgen_plane(a.context, 1, 0, 1, s_plane);
        if (g.texgen) g.texgen(a.context, 1, 1, 0);
        if (g.texgen_plane) g.texgen_plane(a.context, 1, 1, 1, t_plane);
        if (lit && g.material) g.material(a.context, &m->colors);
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
        // Reflection vectors come in eye space: the inverse camera turns them back to the world.
        mat4 camera = mat4::identity(), inverse = mat4::identity();
        if (g.camera_matrix) g.camera_matrix(&camera);
        (void)mat4_invert(&camera, &inverse);
        inverse.m[0][3] = inverse.m[1][3] = inverse.m[2][3] = 0.0f;
        inverse.m[3][3] = 1.0f;
        if (g.matrix_load) g.matrix_load(a.context, 4, &inverse);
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
