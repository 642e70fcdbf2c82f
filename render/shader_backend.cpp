#include "render/shader_backend.h"

#include <cstring>

#include "module/base/host_table.h"
#include "render/shader_fog_light.h"
#include "render/shader_gfx.h"
#include "render/shader_library.h"
#include "render/shader_streams.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "tolv/texobj.h"

namespace {

gfx_fbuffer_t* fb(void* context)
{
    return static_cast<gfx_fbuffer_t*>(context);
}

const r_proto_t* proto_of(const void* proto)
{
    return static_cast<const r_proto_t*>(proto);
}

void load_matrix(const f32* values, mat4* out)
{
    if (values) std::memcpy(&out->m[0][0], values, sizeof(f32) * 16);
    else *out = mat4::identity();
}

c_item_t* texobj_create(const char* name, const u32* descriptor, c_item_t* image)
{
    c_item_t* texture = r_texobj_create(name, descriptor);
    if (texture) (void)r_texobj_set_image(texture, image);
    return texture;
}

// The view: world to eye, the inverse of the camera's placement, which the engine inverts once
// when the camera is loaded. A placement that cannot be inverted (a degenerate matrix) gives the
// identity.
void view_of_placement(mat4* out)
{
    load_matrix(gfx_camera_inverse(), out);
}

void world_camera_matrix(mat4* out)
{
    mat4 world, view;
    load_matrix(gfx_world_matrix(), &world);
    view_of_placement(&view);
    mult_matrix_matrix_no(&world, &view, out);
}

bool shader_register(const shader_record_t* record)
{
    if (!record) return false;
    const r_shader_t shader = {record->name, record->description, record->parameters,
                               record->init, record->shutdown, record->dispatch};
    return gfx_shader_register(&shader);
}

constexpr i32 reflection_matrix_query = 18;

// Number 0 answers a count of texture units, the others a capability byte.
void query(void* context, i32 number, void* out)
{
    // The reflection matrix (18): the back end keeps none, the caller's identity stands.
    if (number == reflection_matrix_query) return;
    const u32 answer = host->gfx_query(fb(context), number);
    if (number == gfx_query_texture_units) {
        const i32 units = static_cast<i32>(answer);
        std::memcpy(out, &units, sizeof units);
    } else {
        *static_cast<u8*>(out) = answer ? 1 : 0;
    }
}

i32 get_path(void*)
{
    return host->gfx_get_path();
}

void fog(void* context, const u32* record)
{
    host->gfx_fog(fb(context), record);
}

// The library's 31-word light record is the engine's r_light_t word for word.
void light(void* context, i32 index, const u32* record)
{
    static_assert(sizeof(r_light_t) == light_record_words * sizeof(u32), "light records differ");
    r_light_t copy{};
    if (record) std::memcpy(&copy, record, sizeof copy);
    host->gfx_light(fb(context), index, record ? &copy : nullptr);
}

// A prototype is held for the length of its draw.
void lock_proto(void* proto)
{
    gfx_proto_add_ref(static_cast<r_proto_t*>(proto));
}

void unlock_proto(void* proto)
{
    (void)gfx_proto_release(static_cast<r_proto_t*>(proto));
}

c_item_t* proto_material(const void* proto)
{
    return proto_of(proto)->material;
}

c_item_t* proto_lmap(const void* proto)
{
    return proto_of(proto)->lmap;
}

const mat4* proto_world(const void* proto)
{
    static_assert(sizeof(mat4) == sizeof(f32) * 16, "a world matrix is 16 floats");
    return reinterpret_cast<const mat4*>(proto_of(proto)->world);
}

void draw(void* context, const void* proto)
{
    host->gfx_draw(fb(context), proto_of(proto)->vertices, proto_of(proto)->indices);
}

// Bytes of one value of a packet slot's format (its low 16 bits: element type, element count),
// 0 for an element type the streams do not carry.
u32 format_bytes(u32 format)
{
    const u32 type = format & 0xFFu, count = (format >> 8) & 0xFFu;
    const u32 element = type == 0x06u ? 4u : type == 0x03u ? 2u : type == 0x01u ? 1u : 0u;
    return element * count;
}

// The prototype's vertex stream: the first header word its vertex count, the second the fibres
// asked for; each fibre asked for below 16 names its code in word 0 and, where a vertex packet of
// the prototype fills the code's slot (the first packet that does), the packet's data, stride and
// format as the back end reads them (data 0 otherwise). The other fibres are 0: a back end may
// read any fibre's descriptor.
bool build_vertex_stream(vertex_stream_t* out, const void* proto, u32 mask, u32 second_mask)
{
    *out = vertex_stream_t{};
    const r_proto_t* p = proto_of(proto);
    const i32 vertices = p->vertices;
    if (vertices <= 0) return false;
    out->header[0] = static_cast<uintptr_t>(vertices);
    out->header[1] = mask | second_mask;
    // The descriptors of the bound packets in stream order, looked up once for all the fibres.
    const r_packet_t* packets[gfx_proto_streams];
    i32 packet_count = 0;
    for (const r_packet_t* packet : p->vpackets)
        if (packet && packet->desc) packets[packet_count++] = packet;
    for (u32 bits = (mask | second_mask) & ((1u << fibre_count) - 1u); bits; bits &= bits - 1) {
        const i32 code = __builtin_ctz(bits);
        uintptr_t* fibre = out->fibres[code];
        fibre[0] = static_cast<uintptr_t>(code);
        for (i32 i = 0; i < packet_count; ++i) {
            const gfx_packet_slot_t& slot = packets[i]->desc->slots[code];
            const u32 format = slot.code & 0xFFFFu;
            const u32 bytes = format_bytes(format);
            if (!slot.code || !slot.data || !bytes) continue;
            // A slot of one value for every vertex (a packet's normal, its colour) has no stride.
            const bool constant = (slot.code & gfx_format_constant) != 0;
            fibre[gfx_fibre_data_word] = reinterpret_cast<uintptr_t>(slot.data(packets[i]));
            fibre[gfx_fibre_stride_word] = constant ? 0u : bytes;
            fibre[gfx_fibre_format_word] = constant ? format | gfx_format_constant : format;
            break;
        }
    }
    return true;
}

// The index count and the triangle list primitive, with the index packet's data where it holds
// u16 indices.
bool build_index_stream(uintptr_t* out, const void* proto)
{
    const r_proto_t* p = proto_of(proto);
    const i32 indices = p->indices;
    std::memset(out, 0, sizeof(uintptr_t) * gfx_index_stream_words);
    out[0] = static_cast<uintptr_t>(indices > 0 ? indices : 0);
    const r_packet_t* ip = p->ipacket;
    const gfx_packet_slot_t* slot = ip && ip->desc ? &ip->desc->slots[0] : nullptr;
    if (slot && slot->data && (slot->code & 0xFFFFu) == gfx_format_u16)
        out[gfx_index_data_word] = reinterpret_cast<uintptr_t>(slot->data(ip));
    return indices > 0;
}

void vertex_stream(void* context, const vertex_stream_t* stream)
{
    host->gfx_vertex_stream(fb(context), stream->header);
}

void index_stream(void* context, const uintptr_t* stream)
{
    host->gfx_index_stream(fb(context), stream);
}

void vertex_shader(void* context, c_item_t* program)
{
    host->gfx_vertex_shader(fb(context), program);
}

void texture_shader(void* context, c_item_t* program)
{
    host->gfx_texture_shader(fb(context), program);
}

void begin_statechange(void* context)
{
    host->gfx_begin_statechange(fb(context));
}

void end_statechange(void* context)
{
    host->gfx_end_statechange(fb(context));
}

void texture(void* context, i32 unit, c_item_t* item)
{
    host->gfx_texture_object(fb(context), unit, item);
}

void cull_mode(void* context, i32 mode)
{
    host->gfx_cull_mode(fb(context), mode);
}

void blend_func(void* context, i32 source, i32 destination)
{
    host->gfx_blend_func(fb(context), source, destination);
}

void depth_mask(void* context, i32 write)
{
    host->gfx_depth_mask(fb(context), write != 0);
}

void depth_offset(void* context, f32 factor, f32 units)
{
    host->gfx_depth_offset(fb(context), factor, units);
}

void depth_func(void* context, i32 function)
{
    host->gfx_depth_func(fb(context), function);
}

void alpha_func(void* context, i32 function, f32 reference)
{
    host->gfx_alpha_func(fb(context), function, reference);
}

void disable(void* context, i32 capability)
{
    host->gfx_disable(fb(context), capability);
}

void matrix_load(void* context, i32 mode, const mat4* matrix)
{
    host->gfx_matrix_load(fb(context), mode, &matrix->m[0][0]);
}

void matrix_identity(void* context, i32 mode)
{
    host->gfx_matrix_identity(fb(context), mode);
}

void vertex_const_block(void* context, i32 reg, i32 count, const f32* values)
{
    host->gfx_vertex_const_block(fb(context), reg, count, values);
}

void texture_const(void* context, i32 index, const f32* four)
{
    host->gfx_texture_const(fb(context), index, four);
}

void color_material(void* context, i32 on)
{
    host->gfx_color_material(fb(context), on);
}

void blend_color(void* context, const f32* rgba)
{
    host->gfx_blend_color(fb(context), rgba);
}

void light_model_color(void* context, i32 separate_specular)
{
    host->gfx_light_model_color(fb(context), separate_specular);
}

void material(void* context, const void* colour_block)
{
    host->gfx_material(fb(context), colour_block);
}

void texgen(void* context, i32 unit, i32 coordinate, i32 mode)
{
    host->gfx_texgen(fb(context), unit, coordinate, mode);
}

void texgen_plane(void* context, i32 unit, i32 coordinate, i32 kind, const f32* plane)
{
    host->gfx_texgen_plane(fb(context), unit, coordinate, kind, plane);
}

// The eye in world space: the placement's translation.
void camera_position(vec3* out)
{
    const f32* m = gfx_camera_matrix();
    *out = m ? vec3{m[12], m[13], m[14]} : vec3{0.0f, 0.0f, 0.0f};
}

// The view carries no matrix of its own: the projection is the back end's, so the view matrix
// the programs multiply in is the identity.
void view_matrix(mat4* out)
{
    *out = mat4::identity();
}

r_packet_t* alloc_packet(const r_packet_desc_t* desc, void* owner)
{
    return host->gfx_alloc_packet ? host->gfx_alloc_packet(desc, owner) : nullptr;
}

const shader_gfx_hooks_t backend = {
    .texobj_create = &texobj_create,
    .world_camera_matrix = &world_camera_matrix,
    .shader_register = &shader_register,
    .query = &query,
    .get_path = &get_path,
    .fog = &fog,
    .light = &light,
    .lock_proto = &lock_proto,
    .unlock_proto = &unlock_proto,
    .proto_material = &proto_material,
    .proto_lmap = &proto_lmap,
    .proto_world = &proto_world,
    .draw = &draw,
    .build_vertex_stream = &build_vertex_stream,
    .build_index_stream = &build_index_stream,
    .vertex_stream = &vertex_stream,
    .index_stream = &index_stream,
    .vertex_shader = &vertex_shader,
    .texture_shader = &texture_shader,
    .begin_statechange = &begin_statechange,
    .end_statechange = &end_statechange,
    .texture = &texture,
    .cull_mode = &cull_mode,
    .blend_func = &blend_func,
    .depth_mask = &depth_mask,
    .depth_offset = &depth_offset,
    .depth_func = &depth_func,
    .alpha_func = &alpha_func,
    .disable = &disable,
    .matrix_load = &matrix_load,
    .matrix_identity = &matrix_identity,
    .vertex_const_block = &vertex_const_block,
    .texture_const = &texture_const,
    .color_material = &color_material,
    .blend_color = &blend_color,
    .light_model_color = &light_model_color,
    .material = &material,
    .texgen = &texgen,
    .texgen_plane = &texgen_plane,
    .camera_matrix = &view_of_placement,
    .camera_position = &camera_position,
    .view_matrix = &view_matrix,
    .alloc_packet = &alloc_packet,
};

}  // namespace

const shader_gfx_hooks_t* shader_backend()
{
    return &backend;
}

bool shader_backend_install()
{
    shader_gfx_set(&backend);
    (void)shader_library_register();
    return gfx_shader_count() == shader_count;
}

void shader_backend_remove()
{
    gfx_shader_clear();
    shader_gfx_set(nullptr);
}
