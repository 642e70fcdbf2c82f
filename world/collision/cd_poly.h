// Helpers of the plant generators: a polygon clipped into a cell box and emitted with texture
// coordinates and a fading intensity, a frame around a direction, and grey shading words.
#pragma once

#include "tolv/vmath.h"
#include "world/collision/cd_clip.h"

struct r_packet_t;

constexpr u32 cd_poly_max_vertices = 256;

// The emitter's output: vertices and a triangle list; the counts grow as polygons are committed.
struct cd_poly_buffer_t {
    vec3 positions[cd_poly_max_vertices];     // world (the frame's outer side)
    float uvs[cd_poly_max_vertices][2];       // cell texture coordinates [0, 1]
    u32 colours[cd_poly_max_vertices];        // 0 when emitted; cd_shade_bytes writes grey words
    float intensity[cd_poly_max_vertices];    // 1 near the cell centre, fading to 0
    u16 indices[3 * cd_poly_max_vertices];
    u32 vertex_count = 0;
    u32 index_count = 0;
    r_packet_t* vpacket = nullptr;            // counted: positions, colours and coordinates
    r_packet_t* ipacket = nullptr;            // counted: the triangle list
};

// Carries a triangle into the cell frame, clips it to the box [-h, h], writes its points with
// texture coordinates ((x / h.x + 1) / 2, (y / h.y + 1) / 2), colour 0 and an intensity of 1 where
// |p|^2 x fade < 1, else 2 - |p|^2 x fade (not below 0), and a fan of triangles, then carries the
// points back. The polygon is committed (true) only when its largest intensity exceeds 0.01.
bool cd_clip_polygon_to_cell(const axial_t* frame, const vec3* h, const vec3 triangle[3], cd_poly_buffer_t* buffer,
                             float fade);
// An orthonormal frame whose z axis is the normalised direction; the auxiliary axis is y unless
// the direction is within 0.02 of vertical on x and z, then x. False for a zero direction.
bool cd_fit_axial(axial_t* out, const vec3* direction);
// Every vertex's intensity times factor, rounded and clamped to a byte, becomes a grey colour
// word (the byte in the three colour channels); answers the largest byte.
u8 cd_shade_bytes(cd_poly_buffer_t* buffer, float factor);
// Gives the buffer its two render packets, which read its arrays and counts as they are when
// drawn: positions (stream 0), colours (3), texture coordinates (8) and the 16-bit indices. False
// when either cannot be made (the host reports it); then the buffer keeps none.
[[nodiscard]] bool cd_poly_packets_alloc(cd_poly_buffer_t* buffer);
// Drops the buffer's count on each packet (the last count frees it) and clears them; a
// prototype still drawing them keeps them alive.
void cd_poly_packets_free(cd_poly_buffer_t* buffer);
