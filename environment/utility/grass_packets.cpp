#include "environment/utility/grass_packets.h"

#include "module/base/host_table.h"
#include "tolv/c_item.h"
#include "tolv/render_queue.h"

namespace {

constexpr i32 texgen_unit = 1;        // the unit the grass's planes drive
constexpr i32 texgen_object_linear = 0;
constexpr i32 texgen_kind_plane = 1;
constexpr u32 colour_white = 0xFFFFFFFFu;

// The item's memory while it is resident, else null.
const u8* memory_of(const r_packet_t* p)
{
    const c_item_t* item = p ? p->item : nullptr;
    return item && (item->flags & ci_resident) && item->data ? static_cast<const u8*>(item->data) : nullptr;
}

const void* positions(const r_packet_t* p)
{
    const grass_packet_t* r = grass_packet_of(p);
    return r && r->vertex_count ? memory_of(p) + r->position_offset : nullptr;
}
const void* coordinates(const r_packet_t* p)
{
    const grass_packet_t* r = grass_packet_of(p);
    return r && r->vertex_count ? memory_of(p) + r->uv_offset : nullptr;
}
// The packet's ground normal and light colour: one value for every vertex of the packet. The
// colour word is the light itself (the light level ground takes from the sun and the sky), so
// the grass materials draw with an unlit shader that multiplies their texture by it; a lit one
// would light the blades a second time, with the light's square.
const void* normal(const r_packet_t* p)
{
    const grass_packet_t* r = grass_packet_of(p);
    return r && r->vertex_count ? &r->normal : nullptr;
}
const void* colour(const r_packet_t* p)
{
    const grass_packet_t* r = grass_packet_of(p);
    return r && r->vertex_count ? &r->colour : nullptr;
}
const void* indices(const r_packet_t* p)
{
    const grass_packet_t* r = grass_packet_of(p);
    return r && r->index_count ? memory_of(p) + r->index_offset : nullptr;
}
u32 vertex_count(const r_packet_t* p)
{
    const grass_packet_t* r = grass_packet_of(p);
    return r ? r->vertex_count : 0u;
}
u32 index_count(const r_packet_t* p)
{
    const grass_packet_t* r = grass_packet_of(p);
    return r ? r->index_count : 0u;
}
void bounds(const r_packet_t* p, vec3* centre, f32* radius)
{
    const grass_packet_t* r = grass_packet_of(p);
    *centre = r ? r->centre : vec3();
    *radius = r ? r->radius : 0.0f;
}

// Attribute codes, bytes in memory order: three floats, two floats, one u16; a constant one
// holds one value for every vertex.
constexpr u32 code_float3 = 0x01000306u;
constexpr u32 code_float2 = 0x01000206u;
constexpr u32 code_u16 = 0x01000103u;
constexpr u32 code_constant = 0x20000000u;
constexpr u32 code_colour = 0x01000401u;
constexpr gfx_packet_slot_t empty = {0, nullptr};

}  // namespace

const r_packet_desc_t grass_pt1 = {"grass_pt1",
                                   {{code_float3, &positions}, empty, {code_float3 | code_constant, &normal},
                                    {code_colour | code_constant, &colour}, empty, empty, empty, empty,
                                    {code_float2, &coordinates}},
                                   &vertex_count,
                                   &bounds};
const r_packet_desc_t grass_ipd = {"grass_ipd", {{code_u16, &indices}}, &index_count, nullptr};

const grass_packet_t* grass_packet_of(const r_packet_t* packet)
{
    const u8* memory = memory_of(packet);
    if (!memory || packet->item->size < sizeof(grass_item_head_t)) return nullptr;
    const auto* head = reinterpret_cast<const grass_item_head_t*>(memory);
    if (packet->index >= head->packet_count) return nullptr;
    return reinterpret_cast<const grass_packet_t*>(memory + sizeof(grass_item_head_t)) + packet->index;
}

vec3 grass_packet_normal(const r_packet_t* packet)
{
    const grass_packet_t* r = grass_packet_of(packet);
    return r ? r->normal : vec3(0.0f, 1.0f, 0.0f);
}

u32 grass_packet_colour(const r_packet_t* packet)
{
    const grass_packet_t* r = grass_packet_of(packet);
    return r ? r->colour : colour_white;
}

void grass_state_drv(gfx_fbuffer_t* context, const r_proto_t* proto)
{
    const r_packet_t* packet = proto ? proto->vpackets[0] : nullptr;
    const auto* planes = packet && packet->desc == &grass_pt1 ? static_cast<const grass_planes_t*>(packet->owner) : nullptr;
    if (!planes) return;
    f32 s[4], t[4];
    if (!planes->get_texgen_plane(0, s) || !planes->get_texgen_plane(1, t)) return;
    if (!host->gfx_texgen || !host->gfx_texgen_plane) return;
    host->gfx_texgen(context, texgen_unit, 0, texgen_object_linear);
    host->gfx_texgen_plane(context, texgen_unit, 0, texgen_kind_plane, s);
    host->gfx_texgen(context, texgen_unit, 1, texgen_object_linear);
    host->gfx_texgen_plane(context, texgen_unit, 1, texgen_kind_plane, t);
}

const r_state_drv_t grass_state_driver = {"grass_state_drv", &grass_state_drv};
