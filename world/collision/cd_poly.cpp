/*
 * Cuts triangles to a box-shaped cell and gathers the pieces in one buffer that the renderer draws
 * through a vertex and an index packet. cd_fit_axial can supply a frame from a direction,
 * cd_clip_polygon_to_cell adds one triangle per call, and cd_shade_bytes then turns the stored
 * intensities into colours. The packet callbacks read arrays and counts straight from the buffer,
 * so it must stay in place while its packets live.
 */
#include "world/collision/cd_poly.h"

#include <cmath>

#include "module/base/host_table.h"
#include "tolv/render_queue.h"

bool cd_clip_polygon_to_cell(const axial_t* frame, const vec3* h, const vec3 triangle[3], cd_poly_buffer_t* buffer,
                             float fade)
{
    if (buffer->vertex_count >= cd_poly_max_vertices) return false;
    const u32 room = cd_poly_max_vertices - buffer->vertex_count;
    vec3 points[cd_clip_max_points];
    for (int i = 0; i < 3; ++i) points[i] = frame->inverse_point(triangle[i]);
    u32 n = 3;
    const float half[3] = {h->x, h->y, h->z};
    // In the cell's own frame the box runs from -half to +half, so each axis needs two cuts; the
    // loop ends once nothing is left.
    for (u32 axis = 0; axis < 3 && n > 0; ++axis) {
        n = cd_clip_polygon_axis(axis, -half[axis], 0, n, points, room, nullptr);
        if (n > 0) n = cd_clip_polygon_axis(axis, half[axis], 1, n, points, room, nullptr);
    }
    // h->x and h->y are divisors for the uvs below, so a zero in either is turned away first.
    if (n < 3 || h->x == 0.0f || h->y == 0.0f) return false;
    // The vertices are written past the current counts, which move only at the end, so a polygon
    // rejected as too faint adds nothing.
    const u32 base = buffer->vertex_count;
    float strongest = 0.0f;
    for (u32 i = 0; i < n; ++i) {
        const vec3& p = points[i];
        // Maps -h to 0 and +h to 1: with h->x 4, p.x 2 gives 0.75.
        buffer->uvs[base + i][0] = (p.x / h->x + 1.0f) * 0.5f;
        buffer->uvs[base + i][1] = (p.y / h->y + 1.0f) * 0.5f;
        buffer->colours[base + i] = 0;
        // Scaled squared distance from the cell's centre: full intensity up to 1, then a straight
        // fall to zero at 2, so d 1.25 gives 0.75.
        const float d = (p.x * p.x + p.y * p.y + p.z * p.z) * fade;
        const float in = d < 1.0f ? 1.0f : std::fmax(0.0f, 2.0f - d);
        buffer->intensity[base + i] = in;
        strongest = std::fmax(strongest, in);
        buffer->positions[base + i] = frame->transform_point(p);
    }
    if (!(strongest > 0.01f)) return false;
    u16* idx = buffer->indices + buffer->index_count;
    // A fan round the first point, which works because a clipped triangle stays convex. Five
    // points give 3 triangles and 9 indices, matching 3 * n - 6.
    for (u32 i = 0; i + 2 < n; ++i) {
        *idx++ = static_cast<u16>(base);
        *idx++ = static_cast<u16>(base + i + 1);
        *idx++ = static_cast<u16>(base + i + 2);
    }
    buffer->vertex_count += n;
    buffer->index_count += 3 * n - 6;
    return true;
}

bool cd_fit_axial(axial_t* out, const vec3* direction)
{
    const float len = std::sqrt(direction->x * direction->x + direction->y * direction->y + direction->z * direction->z);
    if (!(len > 0.0f)) return false;
    const vec3 z = {direction->x / len, direction->y / len, direction->z / len};
    const bool vertical = std::fabs(z.x) < 0.02f && std::fabs(z.z) < 0.02f;
    // The helper axis must not be nearly parallel to z, or the cross product would shrink towards
    // zero and xl could not divide it. Direction (0, 0, 2) takes (0, 1, 0) and gives x (1, 0, 0),
    // y (0, 1, 0).
    const vec3 aux = vertical ? vec3{1, 0, 0} : vec3{0, 1, 0};
    vec3 x = {aux.y * z.z - aux.z * z.y, aux.z * z.x - aux.x * z.z, aux.x * z.y - aux.y * z.x};
    const float xl = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    x = {x.x / xl, x.y / xl, x.z / xl};
    const vec3 y = {z.y * x.z - z.z * x.y, z.z * x.x - z.x * x.z, z.x * x.y - z.y * x.x};
    return out->set(x, y, z);
}

u8 cd_shade_bytes(cd_poly_buffer_t* buffer, float factor)
{
    u8 largest = 0;
    for (u32 i = 0; i < buffer->vertex_count; ++i) {
        // Intensities are only read, so the buffer can be shaded again with another factor.
        // Intensity 0.5 with factor 255 rounds to 128 and is stored as 0x808080, an equal byte in
        // each of the three low places.
        const float v = std::round(buffer->intensity[i] * factor);
        const u8 b = v <= 0.0f ? 0 : (v >= 255.0f ? 255 : static_cast<u8>(v));
        buffer->colours[i] = 0x010101u * b;
        if (b > largest) largest = b;
    }
    return largest;
}

namespace {

const cd_poly_buffer_t* buffer_of(const r_packet_t* packet)
{
    return static_cast<const cd_poly_buffer_t*>(packet->owner);
}
const void* poly_positions(const r_packet_t* packet) { return buffer_of(packet)->positions; }
const void* poly_colours(const r_packet_t* packet) { return buffer_of(packet)->colours; }
const void* poly_uvs(const r_packet_t* packet) { return buffer_of(packet)->uvs; }
const void* poly_indices(const r_packet_t* packet) { return buffer_of(packet)->indices; }
u32 poly_vertex_count(const r_packet_t* packet) { return buffer_of(packet)->vertex_count; }
u32 poly_index_count(const r_packet_t* packet) { return buffer_of(packet)->index_count; }

// Attribute codes, bytes in memory order: 06 03 00 01 three floats, 01 04 00 11 four bytes of
// colour, 06 02 00 01 two floats, 03 01 00 01 one u16.
const r_packet_desc_t poly_vpd = {"cd_poly_vpd",
                                  {{0x01000306u, &poly_positions},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0x11000401u, &poly_colours},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0, nullptr},
                                   {0x01000206u, &poly_uvs}},
                                  &poly_vertex_count,
                                  nullptr};
const r_packet_desc_t poly_ipd = {"cd_poly_ipd", {{0x01000103u, &poly_indices}}, &poly_index_count, nullptr};

}  // namespace

bool cd_poly_packets_alloc(cd_poly_buffer_t* buffer)
{
    // Drops packets from an earlier call, so both fields must be null or hold live packets on
    // entry. Afterwards the buffer has both packets or neither.
    cd_poly_packets_free(buffer);
    buffer->vpacket = host->gfx_alloc_packet(&poly_vpd, buffer);
    buffer->ipacket = buffer->vpacket ? host->gfx_alloc_packet(&poly_ipd, buffer) : nullptr;
    if (buffer->ipacket) return true;
    cd_poly_packets_free(buffer);
    return false;
}

void cd_poly_packets_free(cd_poly_buffer_t* buffer)
{
    (void)gfx_packet_release(buffer->vpacket);
    (void)gfx_packet_release(buffer->ipacket);
    // Cleared so that a later free or alloc does not release the same packets twice.
    buffer->vpacket = buffer->ipacket = nullptr;
}
