/*
 * Turns the meshes of a resident geometry chunk into render packets and gives them back. A packet
 * is tied to its mesh only by the chunk's item and a mesh index; the descriptor tables hold
 * getters that go through mesh_of to fetch a stream, a count or the bounds. map_packets_make pairs
 * a vertex packet with an index packet for each mesh, and map_packets_free serves both the normal
 * release and the clean-up after a failed make.
 */
#include "world/map/map_packets.h"

#include <initializer_list>

#include "module/base/host_table.h"
#include "tolv/c_item.h"
#include "tolv/render_queue.h"
#include "world/map/gdt_chunk.h"
#include "world/map/map_reader.h"

namespace {

// The mesh a packet reads: entry index of the chunk its item holds. The chunk store keeps the
// item locked, so resident, for as long as the packet is attached; a detached packet answers no
// mesh.
const gdt_mesh_t* mesh_of(const r_packet_t* p)
{
    const c_item_t* item = p->item;
    if (!item || !(item->flags & ci_resident) || !item->data) return nullptr;
    const auto* chunk = static_cast<const gdt_chunk_t*>(item->data);
    // An index past the chunk's meshes also answers null: with 5 meshes, 4 is the last index
    // accepted.
    return p->index < chunk->count ? chunk->meshes[p->index] : nullptr;
}

// These getters look the mesh up anew on each call, since a kept pointer would go stale when the
// chunk moves. Without a mesh they answer null or 0.
const void* positions(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->positions : nullptr; }
const void* normals(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->normals : nullptr; }
const void* colours(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->colours : nullptr; }
const void* first_coordinates(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->uv0 : nullptr; }
const void* second_coordinates(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->uv1 : nullptr; }
const void* attribute(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->attr : nullptr; }
const void* indices(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->indices : nullptr; }
u32 vertex_count(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->vertex_count : 0u; }
u32 index_count(const r_packet_t* p) { return mesh_of(p) ? mesh_of(p)->index_count : 0u; }

// Both outputs are written in either case; a packet without a mesh gets a sphere of radius 0 at
// the origin.
void bounds(const r_packet_t* p, vec3* centre, f32* radius)
{
    const gdt_mesh_t* m = mesh_of(p);
    *centre = m ? m->centre : vec3(0.0f, 0.0f, 0.0f);
    *radius = m ? m->radius : 0.0f;
}

// Attribute codes, bytes in memory order: 06 03 00 01 three floats, 01 04 00 11 four bytes of
// colour, 06 02 00 01 two floats, 06 04 00 01 four floats, 03 01 00 01 one u16.
constexpr u32 code_float3 = 0x01000306u;
// In little-endian memory 0x11000401 lies as 01 04 00 11, the order used in the list above.
constexpr u32 code_colour = 0x11000401u;
constexpr u32 code_float2 = 0x01000206u;
constexpr u32 code_float4 = 0x01000406u;
constexpr u32 code_u16 = 0x01000103u;
// Keeps an unused slot's place in the descriptors, where a stream is known by its position.
constexpr gfx_packet_slot_t empty = {0, nullptr};

// Drops the chunk's count on a packet after cutting it loose from the chunk.
void detach(r_packet_t*& packet)
{
    if (!packet) return;
    // The item must be cleared before the release: another holder may keep the packet alive, and
    // after the release it may no longer exist.
    packet->set_item(nullptr);
    (void)gfx_packet_release(packet);
    packet = nullptr;
}

}  // namespace

// Counted from 0, the filled slots are 0, 2, 3, 8 and 11; removing a placeholder would shift every
// later stream.
const r_packet_desc_t map_vpd_vertex = {"map_vpd_vertex",
                                        {{code_float3, &positions},
                                         empty,
                                         {code_float3, &normals},
                                         {code_colour, &colours},
                                         empty,
                                         empty,
                                         empty,
                                         empty,
                                         {code_float2, &first_coordinates},
                                         empty,
                                         empty,
                                         {code_float4, &attribute}},
                                        &vertex_count,
                                        &bounds};
// Differs from map_vpd_vertex in two slots: 3 is left empty and 9 carries the second coordinates.
const r_packet_desc_t map_vpd_lmap = {"map_vpd_lmap",
                                      {{code_float3, &positions},
                                       empty,
                                       {code_float3, &normals},
                                       empty,
                                       empty,
                                       empty,
                                       empty,
                                       empty,
                                       {code_float2, &first_coordinates},
                                       {code_float2, &second_coordinates},
                                       empty,
                                       {code_float4, &attribute}},
                                      &vertex_count,
                                      &bounds};
// Indices have no bounds of their own, so that getter is null.
const r_packet_desc_t map_ipd = {"map_ipd", {{code_u16, &indices}}, &index_count, nullptr};

bool map_packets_make(c_item_t* geometry, u32 chunk, map_packets_t* out)
{
    *out = map_packets_t{};
    const auto* data = geometry && (geometry->flags & ci_resident) ? static_cast<const gdt_chunk_t*>(geometry->data)
                                                                   : nullptr;
    // A resident chunk without meshes succeeds with out empty, while a chunk that is not resident
    // fails here without a message.
    if (!data || data->count == 0) return data != nullptr;
    const u64 bytes = sizeof(r_packet_t*) * u64{data->count};
    out->vertex = static_cast<r_packet_t**>(map_alloc(bytes));
    out->index = static_cast<r_packet_t**>(map_alloc(bytes));
    bool ok = out->vertex && out->index && host->gfx_alloc_packet;
    if (out->vertex && out->index) {
        // The count is set only when both arrays exist, and the entries are nulled before the
        // first packet is made, so map_packets_free can walk them after a failure at any point.
        out->count = data->count;
        for (u32 m = 0; m < data->count; ++m) out->vertex[m] = out->index[m] = nullptr;
    }
    for (u32 m = 0; ok && m < data->count; ++m) {
        const bool lit = data->meshes[m]->flags & gdt_mesh_lightmapped;
        out->vertex[m] = host->gfx_alloc_packet(lit ? &map_vpd_lmap : &map_vpd_vertex, nullptr);
        // The index packet is requested only after its vertex packet was made, so testing the
        // index packet alone covers both.
        out->index[m] = out->vertex[m] ? host->gfx_alloc_packet(&map_ipd, nullptr) : nullptr;
        ok = out->index[m] != nullptr;
        for (r_packet_t* p : {out->vertex[m], out->index[m]}) {
            if (!p) continue;
            // A vertex packet whose index partner failed is still attached here; the clean-up
            // below then detaches and releases it like the others.
            p->set_item(geometry);
            p->index = m;
        }
    }
    if (ok) return true;
    host->error("[map_chunks_t] cannot allocate the render packets of chunk %u", chunk);
    map_packets_free(out);
    return false;
}

void map_packets_free(map_packets_t* packets)
{
    for (u32 m = 0; m < packets->count; ++m) {
        detach(packets->vertex[m]);
        detach(packets->index[m]);
    }
    map_free(packets->vertex);
    map_free(packets->index);
    *packets = map_packets_t{};
}
