#include "environment/vegetation/plant_shadow_pool.h"

#include <new>

#include "environment/scenery/shadow_decal.h"
#include "module/base/host_table.h"
#include "tolv/r_packet.h"
#include "tolv/render_queue.h"

namespace {

const shadow_decal_t* node_of(const r_packet_t* p)
{
    return static_cast<const shadow_decal_t*>(p->owner);
}
const void* node_positions(const r_packet_t* p) { return node_of(p) ? node_of(p)->positions : nullptr; }
const void* node_colours(const r_packet_t* p) { return node_of(p) ? node_of(p)->colours : nullptr; }
const void* node_uvs(const r_packet_t* p) { return node_of(p) ? node_of(p)->uvs : nullptr; }
const void* node_indices(const r_packet_t* p) { return node_of(p) ? node_of(p)->indices : nullptr; }
u32 node_vertex_count(const r_packet_t* p) { return node_of(p) ? node_of(p)->vertex_count : 0u; }
u32 node_index_count(const r_packet_t* p) { return node_of(p) ? node_of(p)->index_count : 0u; }
void node_bounds(const r_packet_t* p, vec3* centre, f32* radius)
{
    *centre = node_of(p) ? node_of(p)->sphere.centre : vec3();
    *radius = node_of(p) ? node_of(p)->sphere.radius : 0.0f;
}

// Positions (slot 0, three floats), colours (slot 3, four bytes), texture coordinates across the
// shadow's box (slot 8, two floats); 16-bit indices.
const r_packet_desc_t plant_shadow_vpd = {"plant_shadow_vpd",
                                          {{0x01000306u, &node_positions},
                                           {0, nullptr},
                                           {0, nullptr},
                                           {0x11000401u, &node_colours},
                                           {0, nullptr},
                                           {0, nullptr},
                                           {0, nullptr},
                                           {0, nullptr},
                                           {0x01000206u, &node_uvs}},
                                          &node_vertex_count,
                                          &node_bounds};
const r_packet_desc_t plant_shadow_ipd = {"plant_shadow_ipd", {{0x01000103u, &node_indices}}, &node_index_count,
                                          nullptr};

}  // namespace

plant_shadow_pool_t::~plant_shadow_pool_t()
{
    release();
}

bool plant_shadow_pool_t::setup(u32 count)
{
    release();
    if (count > plant_shadow_pool_limit) count = plant_shadow_pool_limit;
    if (count == 0) return true;
    nodes = static_cast<shadow_decal_t*>(host->mem_sys_calloc(count, sizeof(shadow_decal_t)));
    packets = static_cast<r_packet_t**>(host->mem_sys_calloc(2 * count, sizeof(r_packet_t*)));
    protos = static_cast<r_proto_t**>(host->mem_sys_calloc(count, sizeof(r_proto_t*)));
    free_list = static_cast<u32*>(host->mem_sys_calloc(count, sizeof(u32)));
    if (!nodes || !packets || !protos || !free_list) {
        host->error("[plant_shadow_pool_t] cannot allocate %u shadow nodes", count);
        if (nodes) host->mem_sys_free(nodes);
        nodes = nullptr;
        release();
        return false;
    }
    for (u32 i = 0; i < count; ++i) new (&nodes[i]) shadow_decal_t();
    capacity = count;
    for (u32 i = 0; i < count; ++i) {
        shadow_decal_t& node = nodes[i];
        r_packet_t*& vp = packets[2 * i];
        r_packet_t*& ip = packets[2 * i + 1];
        vp = host->gfx_alloc_packet ? host->gfx_alloc_packet(&plant_shadow_vpd, &node) : nullptr;
        ip = vp ? host->gfx_alloc_packet(&plant_shadow_ipd, &node) : nullptr;
        protos[i] = ip ? gfx_proto_alloc(nullptr, 0, 0) : nullptr;
        if (!protos[i] || !node.reserve(plant_shadow_node_vertices)) {
            host->error("[plant_shadow_pool_t] cannot set up shadow node %u", i);
            release();
            return false;
        }
        (void)protos[i]->set_vpacket(0, vp);
        protos[i]->set_ipacket(ip);
        free_list[free_count++] = count - 1 - i;   // the first node is handed out first
    }
    return true;
}

void plant_shadow_pool_t::release()
{
    for (u32 i = 0; i < capacity; ++i) {
        for (u32 k = 0; k < 2; ++k) {
            r_packet_t* p = packets[2 * i + k];
            if (p) p->owner = nullptr;   // a prototype still queued finds no node behind it
            (void)gfx_packet_release(p);
        }
        if (protos[i]) {
            gfx_proto_set_material(protos[i], nullptr);
            (void)gfx_proto_release(protos[i]);
        }
        nodes[i].~shadow_decal_t();
    }
    if (nodes) host->mem_sys_free(nodes);
    if (packets) host->mem_sys_free(packets);
    if (protos) host->mem_sys_free(protos);
    if (free_list) host->mem_sys_free(free_list);
    nodes = nullptr;
    packets = nullptr;
    protos = nullptr;
    free_list = nullptr;
    free_count = capacity = 0;
}

shadow_decal_t* plant_shadow_pool_t::take()
{
    return free_count > 0 ? &nodes[free_list[--free_count]] : nullptr;
}

void plant_shadow_pool_t::give(shadow_decal_t* node)
{
    if (!node || node < nodes || node >= nodes + capacity || free_count >= capacity) return;
    node->clear();
    free_list[free_count++] = static_cast<u32>(node - nodes);
}

r_proto_t* plant_shadow_pool_t::proto_of(const shadow_decal_t* node) const
{
    if (!node || node < nodes || node >= nodes + capacity) return nullptr;
    return protos[node - nodes];
}
