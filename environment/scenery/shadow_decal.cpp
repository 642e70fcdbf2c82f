/*
 * Turns the ground triangles under a model into a textured decal mesh and hands it to the world's
 * render queues. A node is sized first by reserve, which also makes its prototype; build then gets
 * a box from cast_box, walks the ground's collision triangles around it, and add_clipped cuts each
 * one to the box and appends it to the arrays. The packets reach the mesh through callbacks that
 * read the node's current pointers, counts and bounds, so a rebuild needs no new packets. For the
 * same reason release_proto has to cut the link from packet to node before the arrays are freed.
 */
#include "environment/scenery/shadow_decal.h"

#include <algorithm>
#include <cmath>

#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "tolv/c_item.h"
#include "tolv/gfx_types.h"
#include "tolv/gfx_view.h"
#include "tolv/material.h"
#include "tolv/render_queue.h"

namespace {

constexpr f32 shadow_height_factor = 6.0f;   // the box reaches this many half footprints up and down
constexpr f32 shadow_stretch = 0.3f;         // a cast shadow's depth factor at a sun of this height
constexpr u32 skipped_matter_a = 0;          // ground matters that take no shadow
constexpr u32 skipped_matter_b = 14;
constexpr u32 colour_white = 0x00FFFFFFu;
constexpr const char* shadow_instance = "decal.shadow";   // for a material without a shader of its own

// One polygon against one plane of the box: keeps the side where sign x p[axis] <= limit.
u32 clip_plane(const vec3* in, u32 n, int axis, f32 sign, f32 limit, vec3* out)
{
    // Walks the edges a-b of the polygon, with da and db the distances left to the plane, negative
    // outside. A corner on the plane is kept by the first test, and the strict signs of the second
    // stop it from being added again as a crossing. With limit 10, a at 4 and b at 16, da is 6 and
    // db is -6, so the new point lies halfway, at 10.
    u32 m = 0;
    for (u32 i = 0; i < n; ++i) {
        const vec3& a = in[i];
        const vec3& b = in[(i + 1) % n];
        const f32 da = limit - sign * (&a.x)[axis];
        const f32 db = limit - sign * (&b.x)[axis];
        if (da >= 0.0f && m < shadow_clip_points) out[m++] = a;
        if (((da > 0.0f && db < 0.0f) || (da < 0.0f && db > 0.0f)) && m < shadow_clip_points)
            out[m++] = a + (b - a) * (da / (da - db));
    }
    return m;
}

// A node's packets read the node they belong to; a packet whose node is gone has no owner and
// answers nothing.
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
    const shadow_decal_t* n = node_of(p);
    *centre = n ? n->sphere.centre : vec3();
    *radius = n ? n->sphere.radius : 0.0f;
}

// Attribute codes, bytes in memory order: three floats a vertex (slot 0), one colour word a vertex
// (slot 3), two floats a vertex (slot 8); one u16 an index.
const r_packet_desc_t shadow_vpd = {"shadow_vpd_vertex",
                                    {{0x01000306u, &node_positions},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0x01000401u, &node_colours},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0, nullptr},
                                     {0x01000206u, &node_uvs}},
                                    &node_vertex_count,
                                    &node_bounds};
const r_packet_desc_t shadow_ipd = {"shadow_ipd", {{0x01000103u, &node_indices}}, &node_index_count, nullptr};

// Turns a point by the geom's orientation before adding its position; collision corners come in
// the geom's own space, while the box and the node work in world space.
vec3 geom_to_world(const cd_geo_t* g, const vec3& p)
{
    return g->xf.orientation.rotate(p) + g->xf.position;
}

}  // namespace

shadow_decal_t::~shadow_decal_t()
{
    // The prototype goes first, since its packets read the arrays. One free is enough, because
    // positions is the start of the single block that holds all four arrays.
    release_proto();
    if (positions) host->mem_sys_free(positions);
}

bool shadow_decal_t::make_proto()
{
    // A second reserve keeps the prototype it finds: the callbacks fetch the array pointers anew,
    // so they follow the node to its new block.
    if (proto || !host->gfx_alloc_packet) return true;   // a host without a back end draws nothing
    proto = gfx_proto_alloc(nullptr, 0, 0);
    vpacket = host->gfx_alloc_packet(&shadow_vpd, this);
    ipacket = host->gfx_alloc_packet(&shadow_ipd, this);
    // Any of the three may be null here; release_proto copes with a half-made set.
    if (!proto || !vpacket || !ipacket || !proto->set_vpacket(0, vpacket)) {
        release_proto();
        host->error("[shadow_decal_t] cannot set up the prototype of a shadow");
        return false;
    }
    proto->set_ipacket(ipacket);
    proto->sort_key = shadow_draw_mode;
    return true;
}

void shadow_decal_t::release_proto()
{
    for (r_packet_t** packet : {&vpacket, &ipacket}) {
        if (!*packet) continue;
        (*packet)->owner = nullptr;   // a prototype still queued finds nothing behind it
        (void)gfx_packet_release(*packet);
        *packet = nullptr;
    }
    if (proto) {
        // The prototype is counted and may outlive this reference in a queue, so its material is
        // taken off before the release.
        gfx_proto_set_material(proto, nullptr);
        (void)gfx_proto_release(proto);
        proto = nullptr;
    }
}

bool shadow_decal_t::reserve(u32 max_vertices)
{
    // Indices are u16, so 65536 vertices, numbered 0 to 65535, are the most a node can address.
    // The lower bound keeps capacity - shadow_vertex_reserve in build from wrapping below zero.
    if (max_vertices < shadow_vertex_reserve + 3 || max_vertices > 65536u) return false;
    // Three indices a vertex are always enough, as a fan of n vertices uses 3 x (n - 2). The u16
    // array comes last in the block so that the arrays of wider elements before it stay aligned.
    const size_t bytes = max_vertices * (sizeof(vec3) + sizeof(f32[2]) + sizeof(u32) + 3 * sizeof(u16));
    auto* memory = static_cast<u8*>(host->mem_sys_alloc(bytes));
    if (!memory) {
        host->error("[shadow_decal_t] cannot allocate %u vertices", max_vertices);
        return false;
    }
    // The old block is freed only once the new one is held, so a failed allocation leaves the node
    // as it was.
    if (positions) host->mem_sys_free(positions);
    positions = reinterpret_cast<vec3*>(memory);
    uvs = reinterpret_cast<f32(*)[2]>(memory + max_vertices * sizeof(vec3));
    colours = reinterpret_cast<u32*>(memory + max_vertices * (sizeof(vec3) + sizeof(f32[2])));
    indices = reinterpret_cast<u16*>(memory + max_vertices * (sizeof(vec3) + sizeof(f32[2]) + sizeof(u32)));
    capacity = max_vertices;
    clear();
    return make_proto();
}

void shadow_decal_t::clear()
{
    vertex_count = 0;
    index_count = 0;
    sphere.set(vec3(), 0.0f);
}

bool shadow_decal_t::cast_box(const shadow_cast_t& c, axial_t* frame, vec3* half)
{
    // Written as a negated >= so that a sun height that is not a number is refused too.
    if (c.foot_width == 0 || !(c.sun.y >= shadow_min_sun_y)) return false;
    f32 hw = static_cast<f32>(c.foot_width) * c.scale * 0.5f;
    f32 hd = static_cast<f32>(c.foot_depth) * c.scale * 0.5f;
    // Taken before the depth is shortened below, so the vertical reach does not depend on the
    // sun's height.
    const f32 height = shadow_height_factor * std::max(hw, hd);
    vec3 centre;
    if (c.centered) {
        const f32 shift = static_cast<f32>(std::min(c.foot_width, c.foot_depth)) * 0.5f * c.scale;
        centre = c.position + c.away_from_sun * shift;
    } else {
        // A higher sun shortens the shadow, and at or below shadow_stretch it keeps its full
        // depth. For a 200 x 100 footprint at scale 1 and sun.y 0.6, hd goes from 50 to 25; moving
        // the centre by that same 25 keeps the near edge of the box at the model's origin.
        hd = hd * shadow_stretch / std::max(c.sun.y, shadow_stretch);
        centre = c.position + c.away_from_sun * hd;
    }
    const vec3 along(c.away_from_sun.x, 0.0f, c.away_from_sun.z);
    const vec3 across(-along.z, 0.0f, along.x);
    frame->identity();
    frame->translate(centre);
    if (!frame->set(across, along, vec3(0.0f, 1.0f, 0.0f))) return false;
    *half = vec3(std::fabs(hw), std::fabs(hd), height);
    // A zero half size, as from a foot_depth of 0, must stop here because add_clipped divides by
    // both.
    return half->x > 0.0f && half->y > 0.0f;
}

u8 shadow_decal_t::fade_alpha(f32 d2, f32 near_sq, f32 far_sq)
{
    // The two early answers also keep the division from meeting a zero range when near_sq equals
    // far_sq. The fade is linear in squared distance: between 9000000 and 16000000, a d2 of
    // 10750000 gives 191.
    if (d2 <= near_sq) return 255;
    if (d2 >= far_sq) return 0;
    return static_cast<u8>(std::lround((far_sq - d2) * 255.0f / (far_sq - near_sq)));
}

bool shadow_decal_t::build(const cd_geo_t* ground, const shadow_cast_t& cast)
{
    clear();
    axial_t frame;
    vec3 half;
    if (!ground || capacity == 0 || !cast_box(cast, &frame, &half)) return false;
    const f32 reach = half.length();
    const vec3 centre = frame.transform_point(vec3());
    // The ground is looked up in the turned box's own bounds: a shadow cast long and slanted by
    // a low sun fills a small part of the cube around its sphere.
    const vec3 extent = axial_box_extent(frame, half, reach);
    const vec3 lo = centre - extent, hi = centre + extent;
    cd_prim_cursor_t cursor;
    cursor.init();
    if (cursor.begin_box(ground, &lo, &hi, nullptr)) {
        cd_prim_t prim;
        prim.parts = cd_part_corners | cd_part_matter;
        // Room is tested before the cursor advances. Passing the test does not promise that the
        // next polygon fits: with capacity 256 and 253 vertices used, one of 3 corners goes in,
        // while one of 4 is dropped by add_clipped and the walk goes on.
        while (vertex_count < capacity - shadow_vertex_reserve && cursor.next(&prim, nullptr)) {
            const bool triangle = (prim.parts & cd_part_corners) && prim.corner_count == 3;
            const bool skipped = (prim.parts & cd_part_matter) &&
                                 (prim.matter == skipped_matter_a || prim.matter == skipped_matter_b);
            if (triangle && !skipped) {
                const vec3 tri[3] = {geom_to_world(ground, *prim.corners[0]), geom_to_world(ground, *prim.corners[1]),
                                     geom_to_world(ground, *prim.corners[2])};
                (void)add_clipped(frame, half, tri);
            }
            // The parts field is set before next and tested after it, so the request is made
            // afresh for each primitive.
            prim = cd_prim_t{};
            prim.parts = cd_part_corners | cd_part_matter;
        }
    }
    cursor.end();
    if (index_count == 0) {
        clear();
        return false;
    }
    // The sphere is centred on the vertices' bounding box with half its diagonal as radius, so it
    // holds every vertex but is not the tightest fit; queue culls by it.
    vec3 lo_v = positions[0], hi_v = positions[0];
    for (u32 i = 1; i < vertex_count; ++i) {
        lo_v = vec3::min(lo_v, positions[i]);
        hi_v = vec3::max(hi_v, positions[i]);
    }
    sphere.set((lo_v + hi_v) * 0.5f, (hi_v - lo_v).length() * 0.5f);
    const u8 a = alpha;
    alpha = static_cast<u8>(~a);   // forces the colours to be written
    set_alpha(a);
    return true;
}

bool shadow_decal_t::add_clipped(const axial_t& frame, const vec3& half, const vec3 triangle[3])
{
    vec3 a[shadow_clip_points], b[shadow_clip_points];
    u32 n = 3;
    // In the box's frame the six planes are plain limits on x, y and z. Each pass clips from a to
    // b and back to a, so the result is in a after every axis.
    for (u32 i = 0; i < 3; ++i) a[i] = frame.inverse_point(triangle[i]);
    const f32 limits[3] = {half.x, half.y, half.z};
    for (int axis = 0; axis < 3 && n >= 3; ++axis) {
        n = clip_plane(a, n, axis, 1.0f, limits[axis], b);
        n = clip_plane(b, n, axis, -1.0f, limits[axis], a);
    }
    if (n < 3 || vertex_count + n > capacity) return false;
    const u32 base = vertex_count;
    for (u32 i = 0; i < n; ++i) {
        positions[base + i] = frame.transform_point(a[i]);
        // Maps -half to 0, the centre to 0.5 and +half to 1; with half.x 100, an x of 50 gives
        // 0.75.
        uvs[base + i][0] = (a[i].x / half.x + 1.0f) * 0.5f;
        uvs[base + i][1] = (a[i].y / half.y + 1.0f) * 0.5f;
        colours[base + i] = (static_cast<u32>(alpha) << 24) | colour_white;
    }
    // A clipped triangle stays convex, so a fan from its first corner covers it: 5 corners give
    // (0,1,2), (0,2,3) and (0,3,4), each offset by base.
    for (u32 i = 1; i + 1 < n; ++i) {
        indices[index_count++] = static_cast<u16>(base);
        indices[index_count++] = static_cast<u16>(base + i);
        indices[index_count++] = static_cast<u16>(base + i + 1);
    }
    vertex_count += n;
    return true;
}

void shadow_decal_t::set_alpha(u8 value)
{
    if (value == alpha) return;
    alpha = value;
    for (u32 i = 0; i < vertex_count; ++i) colours[i] = (static_cast<u32>(value) << 24) | colour_white;
}

bool shadow_decal_t::queue(game_world_t* world, c_item_t* material) const
{
    // A successful build may still draw nothing, for instance when a single triangle left 5
    // corners.
    if (!world || !material || !proto || vertex_count < shadow_queue_min_vertices) return false;
    if (!gfx_sphere_visible(&sphere.centre.x, sphere.radius)) return false;
    // The shader instance is looked up only for a new material or while none is held, and then
    // stays with the prototype for later frames. The material's data is read only between lock and
    // unlock, and only when resident; otherwise the shared shadow instance is used.
    if (proto->material != material || !proto->inst) {
        gfx_proto_set_material(proto, material);
        const bool locked = cache_item_lock(material) != nullptr;
        const auto* m = locked && (material->flags & ci_resident) ? static_cast<const material_t*>(material->data) : nullptr;
        proto->inst = m ? gfx_shader_inst_find(m->shader) : nullptr;
        if (locked) cache_item_unlock(material);
        if (!proto->inst) proto->inst = gfx_shader_inst_find(shadow_instance);
    }
    return world->queue_proto(proto);
}

void shadow_sun_frame(const vec3& sun, vec3* away_from_sun, f32* yaw_away)
{
    vec3 away(-sun.x, 0.0f, -sun.z);
    // Dropping the sun's height leaves the ground direction: a sun of (0.6, 0.8, 0) gives (-1, 0,
    // 0). The caller's vector must already hold a usable direction, as a vertical sun does not
    // write it, though the yaw is written either way.
    if (away.normalize() > 0.0f) *away_from_sun = away;
    *yaw_away = cartes_2_ypr(vec3(sun.x, 0.0f, sun.z)).y + 180.0f;
}
