// Render prototypes the host makes from a draw record (gfx_cache_data): the engine's counted
// prototype, with each stream copied into a packet of its own. A packet and its copy are one
// block of host memory with the packet first, so freeing the packet (gfx_free_packet, when the
// prototype drops it) frees the copy with it.
#include <cstring>
#include <new>

#include "platform/host/host.h"
#include "tolv/render_queue.h"

namespace {

constexpr i32 position_slot = 0;
constexpr i32 colour_slot = 3;
constexpr i32 uv_slot = 8;
constexpr u32 position_code = 0x01000306u;   // three floats a vertex
constexpr u32 colour_code = 0x01000401u;     // one colour word a vertex
constexpr u32 uv_code = 0x01000206u;         // two floats a vertex
constexpr u32 index_code = 0x01000103u;      // one u16 an index

// One copied stream: the packet the prototype holds, then where each slot's copy starts.
struct cached_stream_t {
    r_packet_t packet;                          // first: the block is freed through it
    u32 count;                                  // vertices or indices
    const void* data[gfx_packet_slots];         // into the block, behind this header
    vec3 centre;                                // bounds of the vertices, world units
    f32 radius;
};

const cached_stream_t* stream_of(const r_packet_t* packet)
{
    return reinterpret_cast<const cached_stream_t*>(packet);
}

template <i32 slot> const void* stream_data(const r_packet_t* packet)
{
    return stream_of(packet)->data[slot];
}

u32 stream_count(const r_packet_t* packet)
{
    return stream_of(packet)->count;
}

void stream_bounds(const r_packet_t* packet, vec3* centre, f32* radius)
{
    *centre = stream_of(packet)->centre;
    *radius = stream_of(packet)->radius;
}

// Vertex descriptors by what the draw gives besides positions: [colours][uvs].
constexpr r_packet_desc_t make_vertex_desc(const char* name, bool colours, bool uvs)
{
    r_packet_desc_t d{name, {}, &stream_count, &stream_bounds};
    d.slots[position_slot] = {position_code, &stream_data<position_slot>};
    if (colours) d.slots[colour_slot] = {colour_code, &stream_data<colour_slot>};
    if (uvs) d.slots[uv_slot] = {uv_code, &stream_data<uv_slot>};
    return d;
}
const r_packet_desc_t vertex_descs[2][2] = {
    {make_vertex_desc("cache_vpd", false, false), make_vertex_desc("cache_vpd_uv", false, true)},
    {make_vertex_desc("cache_vpd_colour", true, false), make_vertex_desc("cache_vpd_colour_uv", true, true)},
};
const r_packet_desc_t index_desc = {"cache_ipd", {{index_code, &stream_data<0>}}, &stream_count, nullptr};

// A block holding the stream header and copies of the given arrays (count entries of the
// given sizes each; a null array takes no room). Null (reported) when memory is short.
cached_stream_t* new_stream(const r_packet_desc_t* desc, u32 count, const void* const* arrays, const u32* sizes,
                            const i32* slots, i32 array_count)
{
    size_t bytes = sizeof(cached_stream_t);
    for (i32 i = 0; i < array_count; ++i) bytes += arrays[i] ? sizes[i] * count : 0;
    void* block = tw_mem_sys_alloc(bytes);
    if (!block) {
        tw_error("[gfx] cannot cache a draw stream (%zu bytes)", bytes);
        return nullptr;
    }
    auto* s = new (block) cached_stream_t{r_packet_t{1, desc, nullptr, 0, nullptr}, count, {}, vec3(), 0.0f};
    auto* at = static_cast<u8*>(block) + sizeof(cached_stream_t);
    for (i32 i = 0; i < array_count; ++i) {
        if (!arrays[i]) continue;
        std::memcpy(at, arrays[i], sizes[i] * count);
        s->data[slots[i]] = at;
        at += sizes[i] * count;
    }
    return s;
}

void set_bounds(cached_stream_t* s, const float* positions, u32 count)
{
    vec3 low(positions[0], positions[1], positions[2]), high = low;
    for (u32 i = 1; i < count; ++i) {
        const vec3 p(positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]);
        low = vec3::min(low, p);
        high = vec3::max(high, p);
    }
    s->centre = (low + high) * 0.5f;
    s->radius = (high - s->centre).length();
}

}  // namespace

r_proto_t* tw_gfx_cache_data(const gfx_draw_desc_t* desc)
{
    if (!desc || desc->vertex_count < 1 || !desc->positions || desc->index_count < 0 ||
        (desc->index_count > 0 && !desc->indices)) {
        tw_error("[gfx] draw refused (no vertices, positions or indices)");
        return nullptr;
    }
    const u32 vertices = static_cast<u32>(desc->vertex_count);
    const bool indexed = desc->indices && desc->index_count > 0;
    // Without indices the draw list is the vertices in order: as many entries as vertices, so
    // that gfx_draw draws them all (a list of 0 draws nothing).
    r_proto_t* proto = gfx_proto_alloc(desc->inst, desc->vertex_count, indexed ? desc->index_count : desc->vertex_count);
    if (!proto) return nullptr;
    proto->sort_key = desc->mode;
    proto->world = desc->world;

    const void* arrays[] = {desc->positions, desc->colours, desc->uvs};
    const u32 sizes[] = {3 * sizeof(float), sizeof(u32), 2 * sizeof(float)};
    const i32 slots[] = {position_slot, colour_slot, uv_slot};
    const r_packet_desc_t* vdesc = &vertex_descs[desc->colours ? 1 : 0][desc->uvs ? 1 : 0];
    cached_stream_t* v = new_stream(vdesc, vertices, arrays, sizes, slots, 3);
    cached_stream_t* ix = nullptr;
    if (v && indexed) {
        const void* index_array[] = {desc->indices};
        const u32 index_size[] = {sizeof(u16)};
        const i32 index_slot[] = {0};
        ix = new_stream(&index_desc, static_cast<u32>(desc->index_count), index_array, index_size, index_slot, 1);
    }
    if (!v || (indexed && !ix)) {
        if (v) tw_gfx_free_packet(&v->packet);
        (void)gfx_proto_release(proto);
        return nullptr;
    }
    set_bounds(v, desc->positions, vertices);
    // The prototype takes its own count on each packet; the maker's count goes back at once.
    (void)proto->set_vpacket(0, &v->packet);
    (void)gfx_packet_release(&v->packet);
    if (ix) {
        proto->set_ipacket(&ix->packet);
        (void)gfx_packet_release(&ix->packet);
    }
    gfx_proto_set_material(proto, desc->material);
    return proto;
}

i32 tw_gfx_free_proto(r_proto_t* proto)
{
    return gfx_proto_release(proto);
}
