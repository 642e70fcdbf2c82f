/*
 * Carries what falling particles in a moving box have in common: storage, render objects, random
 * placement, wrapping and the frame's draw. A derived class calls setup during its init; draw then
 * gathers the camera, wind and no-weather area into a frame record, passes it to update and
 * build_vertices, and queues the result. The renderer reads the vertices through callbacks on the
 * packet, whose owner is the box, so release cuts that link before freeing the storage.
 */
#include "environment/weather/precip_box.h"

#include <cmath>
#include <cstring>

#include "environment/weather/env_processor.h"
#include "environment/weather/no_weather_area.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/c_item.h"
#include "tolv/entity_proc.h"
#include "tolv/gfx_view.h"
#include "tolv/r_packet.h"
#include "tolv/render_queue.h"

const entity_stages_t precip_box_t::stages = {1, {0}};

namespace {

constexpr u32 vertex_bytes = sizeof(vec3) + 2 * sizeof(f32) + sizeof(u32);   // position, (u, v), colour

// The packet reads the box it belongs to; a packet its box let go of has no owner and answers
// nothing.
const precip_box_t* box_of(const r_packet_t* p)
{
    return static_cast<const precip_box_t*>(p->owner);
}
const void* box_positions(const r_packet_t* p) { return box_of(p) ? box_of(p)->positions : nullptr; }
const void* box_colours(const r_packet_t* p) { return box_of(p) ? box_of(p)->colours : nullptr; }
const void* box_texcoords(const r_packet_t* p) { return box_of(p) ? box_of(p)->texcoords : nullptr; }
u32 box_vertex_count(const r_packet_t* p) { return box_of(p) ? box_of(p)->vertex_count : 0u; }
void box_bounds(const r_packet_t* p, vec3* centre, f32* radius)
{
    *centre = vec3();
    *radius = box_of(p) ? box_of(p)->bounding_range.length() : 0.0f;
}

// Attribute codes, bytes in memory order: three floats (slot 0, positions), four bytes of colour
// (slot 3), two floats (slot 8, first texture coordinates).
const r_packet_desc_t precip_vpd = {"precip_vpd",
                                    {{0x01000306u, &box_positions},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0x11000401u, &box_colours},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0x01000206u, &box_texcoords}},
                                    &box_vertex_count,
                                    &box_bounds};

}  // namespace

precip_box_t::precip_box_t(const vec3& range, f32 speed) : bounding_range(range), falling_speed(speed)
{
    flags = entity_on_draw_list;
}

precip_box_t::~precip_box_t() { release(); }

void precip_box_t::set_color(const u8* rgba)
{
    if (!rgba) return;
    colour = env_colour_word(rgba);
    // Before setup there are no colours to fill; setup later fills them from the stored word.
    for (u32 i = 0; colours && i < vertex_capacity; ++i) colours[i] = colour;
}

void precip_box_t::wrap(vec3* p, const vec3& range)
{
    for (int axis = 0; axis < 3; ++axis) {
        const f32 r = range[axis];
        f32& v = (*p)[axis];
        // A point on a face stays (a drop put back on the top must not land on the bottom); one
        // outside goes back by the nearest whole number of box widths, however far it went.
        if (!(r > 0.0f) || (v <= r && v >= -r)) continue;
        // With a range of 400, -410 / 800 rounds to -1 and gives 390; 1300 / 800 rounds to 2 and
        // gives -300.
        v -= 2.0f * r * std::round(v / (2.0f * r));
    }
}

vec3 precip_box_t::inside_box(const vec3& range)
{
    vec3 p;
    for (int axis = 0; axis < 3; ++axis) p[axis] = (host->sys_rand() * 2.0f - 1.0f) * range[axis];
    return p;
}

vec3 precip_box_t::top_of_box(const vec3& range)
{
    const f32 x = (host->sys_rand() * 2.0f - 1.0f) * range.x;
    const f32 z = (host->sys_rand() * 2.0f - 1.0f) * range.z;
    return vec3(x, range.y, z);
}

vec3 precip_box_t::box_centre(const vec3& eye, const vec3& ahead, const vec3& range)
{
    const vec3 view = ahead - eye;
    // Looking along -z from the origin with a z range of 750, ahead is (0, 0, -1) and the centre
    // (0, 0, -751), so the box starts about at the eye and its depth lies in front.
    return vec3(ahead.x + view.x * range.x, ahead.y + view.y * range.y, ahead.z + view.z * range.z);
}

i32 precip_box_t::init(i32 stage)
{
    return entity_t::init(stage);
}

bool precip_box_t::setup(u32 vertices, u32 extra_bytes, void** extra)
{
    *extra = nullptr;
    // A repeated setup must first give back the old block, packet, prototype and material.
    release();
    material = host->mm_precache ? host->mm_precache(*material_name ? material_name : missing_material_path)
                                 : nullptr;
    // Angles go in and a vector comes out in the same member, so direction must hold angles on
    // entry.
    direction = ypr_2_cartes(direction);
    // Widened before the multiplication so that large counts don't overflow 32 bits. 12000
    // vertices of 24 bytes plus 32000 extra bytes make 320000.
    const size_t bytes = static_cast<size_t>(vertices) * vertex_bytes + extra_bytes;
    storage = bytes ? host->mem_sys_alloc(bytes) : nullptr;
    // No particles means no bytes, and a null block is then no failure.
    if (bytes && !storage) {
        error("cannot allocate the particles (%zu bytes)", bytes);
        return false;
    }
    auto* base = static_cast<u8*>(storage);
    // Separate arrays follow one another: for 12000 vertices, positions at 0, texture coordinates
    // at 144000, colours at 240000 and the extra data at 288000.
    positions = reinterpret_cast<vec3*>(base);
    texcoords = reinterpret_cast<f32*>(base + vertices * sizeof(vec3));
    colours = reinterpret_cast<u32*>(base + vertices * (sizeof(vec3) + 2 * sizeof(f32)));
    vertex_capacity = vertices;
    if (bytes) std::memset(storage, 0, bytes);
    for (u32 i = 0; i < vertices; ++i) colours[i] = colour;
    if (extra_bytes) *extra = base + static_cast<size_t>(vertices) * vertex_bytes;

    packet = host->gfx_alloc_packet ? host->gfx_alloc_packet(&precip_vpd, this) : nullptr;
    proto = gfx_proto_alloc(gfx_shader_inst_find(precip_instance), 0, 0);
    if (!packet || !proto) {
        error("cannot set up the particles' prototype");
        // Takes back whichever half was made, and the storage with it, so the caller must not use
        // extra after a false result.
        release();
        return false;
    }
    (void)proto->set_vpacket(0, packet);
    gfx_proto_set_material(proto, material);
    return true;
}

void precip_box_t::release()
{
    if (packet) {
        packet->owner = nullptr;   // a prototype still queued finds nothing behind it
        (void)gfx_packet_release(packet);
        packet = nullptr;
    }
    if (proto) {
        // Detached while the box's own reference still stands; that one is dropped below.
        gfx_proto_set_material(proto, nullptr);
        (void)gfx_proto_release(proto);
        proto = nullptr;
    }
    item_ref_reset(&material);
    if (storage) host->mem_sys_free(storage);
    // Cleared pointers let release run again from setup, destroy or the destructor without freeing
    // twice.
    storage = nullptr;
    positions = nullptr;
    texcoords = nullptr;
    colours = nullptr;
    vertex_capacity = vertex_count = 0;
}

void precip_box_t::destroy(i32 stage)
{
    if (stage == 0) release();
    entity_t::destroy(stage);
}

bool precip_box_t::read_environment(precip_frame_t* frame) const
{
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* item = bridge ? bridge->get(slot_environment) : nullptr;
    const auto* env = item ? dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    if (!env) return false;
    frame->wind = env->wind_dir * env->wind_speed;
    c_item_t* area = env->get_no_weather_area();
    // Having no area is a normal result and leaves null; only a missing environment makes the call
    // fail.
    frame->area = area ? dynamic_cast<const no_weather_area_t*>(static_cast<entity_base_t*>(area->data)) : nullptr;
    return true;
}

void precip_box_t::draw()
{
    // Cleared first, so an early return leaves the packet with nothing to draw.
    vertex_count = 0;
    if (!active || active_count == 0 || !proto) return;
    precip_frame_t frame{};
    if (!read_environment(&frame)) return;
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    std::memcpy(&frame.camera.m[0][0], gfx_camera_matrix(), sizeof frame.camera.m);
    frame.eye = vec3(frame.camera.m[3][0], frame.camera.m[3][1], frame.camera.m[3][2]);
    frame.ahead = mult_point(frame.camera, vec3(0.0f, 0.0f, -1.0f));   // the camera looks along -z
    frame.centre = box_centre(frame.eye, frame.ahead, bounding_range);
    // The first frame after a start has no earlier centre; using this one makes the movement zero.
    if (first_frame) {
        last_centre = frame.centre;
        first_frame = false;
    }
    if (!game_world_frozen()) update(frame.centre - last_centre, world->frame_time(), frame);
    // Also stored while the world is frozen, so camera travel during the freeze isn't applied to
    // the particles in one jump afterwards.
    last_centre = frame.centre;

    mat4 placed = mat4::identity();
    build_vertices(frame, &placed);
    if (vertex_count == 0) return;
    // The queued prototype keeps this pointer after draw returns, so it can't point at the local
    // matrix.
    const void* matrix = world->frame_copy(&placed.m[0][0], sizeof placed.m);
    if (!matrix) return;   // reported by the world
    if (!proto->inst) proto->inst = gfx_shader_inst_find(precip_instance);
    proto->world = static_cast<const f32*>(matrix);
    proto->vertices = proto->indices = static_cast<i32>(vertex_count);
    (void)world->queue_proto(proto);
}
