/*
 * Gathers world-space quads into a fixed set of batches and queues each batch as one draw. After
 * setup, a frame runs begin_frame, then add_quad for each quad, then flush for the last open
 * batch; add_quad itself flushes when the material changes or the batch is full. A batch owns only
 * its positions, while colours, texture coordinates and indices are shared by the whole pool. The
 * packets reach this data through callbacks on their owner pointer, so the batch memory must stay
 * in place while packets point to it.
 */
#include "environment/vegetation/plant_bboard_pool.h"

#include <cstring>
#include <new>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "tolv/c_item.h"
#include "tolv/material.h"
#include "tolv/r_packet.h"
#include "tolv/render_queue.h"

namespace {

const plant_bboard_batch_t* batch_of(const r_packet_t* p)
{
    // The owner is null once the pool has been released; the callbacks below then report no data
    // and zero counts.
    return static_cast<const plant_bboard_batch_t*>(p->owner);
}
const void* batch_positions(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->positions : nullptr; }
const void* batch_colours(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->shared->colours : nullptr; }
const void* batch_texcoords(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->shared->texcoords : nullptr; }
const void* batch_indices(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->shared->indices : nullptr; }
u32 batch_vertex_count(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->vertex_count : 0u; }
u32 batch_index_count(const r_packet_t* p) { return batch_of(p) ? batch_of(p)->index_count : 0u; }
void batch_bounds(const r_packet_t* p, vec3* centre, f32* radius)
{
    *centre = batch_of(p) ? batch_of(p)->centre : vec3();
    *radius = batch_of(p) ? batch_of(p)->radius : 0.0f;
}

// Attribute codes, bytes in memory order: three floats (slot 0, positions), four bytes of colour
// (slot 3), two floats (slot 8, first texture coordinates); 16-bit indices.
const r_packet_desc_t bboard_vpd_vertex = {"bboard_vpd_vertex",
                                           {{0x01000306u, &batch_positions},
                                            {0, nullptr},
                                            {0, nullptr},
                                            {0x11000401u, &batch_colours},
                                            {0, nullptr},
                                            {0, nullptr},
                                            {0, nullptr},
                                            {0, nullptr},
                                            {0x01000206u, &batch_texcoords}},
                                           &batch_vertex_count,
                                           &batch_bounds};
const r_packet_desc_t bboard_ipd = {"bboard_ipd", {{0x01000103u, &batch_indices}}, &batch_index_count, nullptr};

// The corners' texture coordinates, bottom left first as the plant kinds give their corners.
constexpr f32 quad_texcoords[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
constexpr u16 quad_indices[6] = {0, 1, 2, 0, 2, 3};

}  // namespace

// The fallback is used for a null material, one that is not resident, and one whose shader has no
// instance.
const r_shader_inst_t* material_instance(const c_item_t* material, const char* fallback)
{
    const auto* m = material && (material->flags & ci_resident) ? static_cast<const material_t*>(material->data) : nullptr;
    const r_shader_inst_t* inst = m ? gfx_shader_inst_find(m->shader) : nullptr;
    return inst ? inst : gfx_shader_inst_find(fallback);
}

plant_bboard_pool_t::plant_bboard_pool_t()
{
    // The same four corner coordinates repeat for each quad, so corners must be added in the order
    // of quad_texcoords.
    for (u32 v = 0; v < bboard_batch_vertices; ++v) {
        shared.colours[v] = 0xFFFFFFFFu;
        shared.texcoords[v][0] = quad_texcoords[v % 4][0];
        shared.texcoords[v][1] = quad_texcoords[v % 4][1];
    }
    // Quad 1 gets the indices 4, 5, 6, 4, 6, 7. Indices are 16 bits wide, so a batch limit above
    // 65536 vertices would make them wrap.
    for (u32 q = 0; q < bboard_batch_quads; ++q)
        for (u32 i = 0; i < 6; ++i) shared.indices[6 * q + i] = static_cast<u16>(4 * q + quad_indices[i]);
}

plant_bboard_pool_t::~plant_bboard_pool_t()
{
    release();
}

bool plant_bboard_pool_t::setup(u32 batch_count)
{
    // Whatever an earlier setup made is given back first. A count of 0 then succeeds with an empty
    // pool, in which add_quad answers false.
    release();
    if (batch_count == 0) return true;
    const size_t bytes = sizeof(plant_bboard_batch_t) * batch_count;
    batches = static_cast<plant_bboard_batch_t*>(host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr);
    if (!batches) {
        host->error("[plant_bboard_pool_t] cannot allocate %u billboard batches (%zu bytes)", batch_count, bytes);
        return false;
    }
    // The zeroes matter for a setup that fails half way: release walks all batches and must find
    // null handles in those not reached yet. For the same reason capacity is set before the loop.
    std::memset(static_cast<void*>(batches), 0, bytes);
    capacity = batch_count;
    const r_shader_inst_t* none = nullptr;   // the material's instance is taken at submission
    for (u32 i = 0; i < capacity; ++i) {
        plant_bboard_batch_t& b = batches[i];
        b.shared = &shared;
        b.vpacket = host->gfx_alloc_packet ? host->gfx_alloc_packet(&bboard_vpd_vertex, &b) : nullptr;
        // Each step runs only if the one before succeeded, so the single test of proto covers all
        // three allocations.
        b.ipacket = b.vpacket ? host->gfx_alloc_packet(&bboard_ipd, &b) : nullptr;
        b.proto = b.ipacket ? gfx_proto_alloc(none, 0, 0) : nullptr;
        if (!b.proto) {
            host->error("[plant_bboard_pool_t] cannot set up billboard batch %u", i);
            release();
            return false;
        }
        (void)b.proto->set_vpacket(0, b.vpacket);
        b.proto->set_ipacket(b.ipacket);
    }
    return true;
}

void plant_bboard_pool_t::release()
{
    // Both packets are cut off from their batch before the block holding the batches is freed
    // below.
    for (u32 i = 0; i < capacity; ++i) {
        plant_bboard_batch_t& b = batches[i];
        // A prototype still queued finds no batch behind its packets.
        if (b.vpacket) b.vpacket->owner = nullptr;
        if (b.ipacket) b.ipacket->owner = nullptr;
        if (b.proto) {
            gfx_proto_set_material(b.proto, nullptr);
            (void)gfx_proto_release(b.proto);
        }
        (void)gfx_packet_release(b.vpacket);
        (void)gfx_packet_release(b.ipacket);
    }
    if (batches) host->mem_sys_free(batches);
    batches = nullptr;
    // With capacity back at 0, a second release, such as the destructor's after a failed setup,
    // has nothing to walk.
    capacity = used = 0;
    current = nullptr;
}

void plant_bboard_pool_t::set_colour(u32 colour)
{
    // The one colour array serves every batch, so the change also reaches batches filled earlier
    // whose colours are read after this call.
    for (u32& c : shared.colours) c = colour;
}

void plant_bboard_pool_t::begin_frame()
{
    used = 0;
    // The open batch is dropped without being queued, so the last flush has to come before the
    // next begin_frame.
    current = nullptr;
}

void plant_bboard_pool_t::flush(game_world_t* world)
{
    plant_bboard_batch_t* b = current;
    // Cleared before the tests, so the next add_quad opens a new batch in any case. Without a
    // world the gathered quads are lost, and their batch stays used until begin_frame.
    current = nullptr;
    if (!b || b->vertex_count == 0 || !world) return;
    // The count is known to be above zero here, so vertex 0 can start the bounds.
    vec3 lo = b->positions[0], hi = b->positions[0];
    for (u32 v = 1; v < b->vertex_count; ++v) {
        lo = vec3::min(lo, b->positions[v]);
        hi = vec3::max(hi, b->positions[v]);
    }
    b->centre = (lo + hi) * 0.5f;
    // Half the box's diagonal: corners (0,0,0) and (6,8,0) give the centre (3,4,0) and radius 5.
    b->radius = (hi - b->centre).length();
    gfx_proto_set_material(b->proto, b->material);
    // Looked up at each flush, so a material that has become resident since the last one gets its
    // own shader in place of the fallback.
    b->proto->inst = material_instance(b->material, bboard_fallback_instance);
    b->proto->world = nullptr;   // the corners are in the world already
    b->proto->vertices = static_cast<i32>(b->vertex_count);
    b->proto->indices = static_cast<i32>(b->index_count);
    ++b->use_count;
    (void)world->queue_proto(b->proto);
}

bool plant_bboard_pool_t::add_quad(game_world_t* world, c_item_t* material, const vec3 corners[4])
{
    // Room is checked before writing, so a quad is never split between batches. Materials are
    // compared by pointer and only with the open batch: the order A, B, A takes three batches,
    // while A, A, B takes two.
    if (current && (current->material != material || current->vertex_count + 4 > bboard_batch_vertices)) flush(world);
    if (!current) {
        // False means this quad is not drawn; a batch flushed just above has still been queued.
        if (used >= capacity) return false;
        current = &batches[used++];
        current->material = material;
        current->vertex_count = 0;
        current->index_count = 0;
    }
    for (u32 i = 0; i < 4; ++i) current->positions[current->vertex_count + i] = corners[i];
    current->vertex_count += 4;
    // Keeps the counts in step with the shared index pattern: three quads are 12 vertices and 18
    // indices, the highest being 11.
    current->index_count += 6;
    return true;
}
