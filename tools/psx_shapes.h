// Closed solids and two-sided sheets for the model builder: tubes through rings (trunks, cones,
// towers, bodies, rocks) and cards of foliage. Every triangle runs clockwise seen from outside,
// as the map's and every model's do, and the vertex normals point out of the side they light.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/psm/psx_format.h"

// A ring of a tube: its centre and its half widths along the tube's two side axes; both half
// widths 0 make the ring one point, a tip.
struct psx_ring_t {
    float centre[3];
    float ru, rv;
};

// Moves corner `corner` of ring `ring` (position in and out), for shapes that are not round.
using psx_corner_fn = std::function<void(int ring, int corner, float p[3])>;

// Appends a closed tube through rings (two or more) of `sides` corners each: corner k of a ring
// stands at centre + cos(a) ru u + sin(a) rv v with a = 2 pi k / sides. Two tips in a row leave
// the tube out, with a message on stderr.
// An end that is not a tip is closed by a flat cap. The sides are smoothly lit, the caps flat;
// texture coordinates repeat every tile units. Every vertex is on bone (-1: none).
void psx_tube(const std::vector<psx_ring_t>& rings, int sides, const float u[3], const float v[3], int bone, float tile,
              std::vector<psx::vertex_t>* out, std::vector<uint16_t>* idx, const psx_corner_fn& shape = {});
// An upright tube (u along x, v along z): a trunk, a cone, a tower.
void psx_upright_tube(const std::vector<psx_ring_t>& rings, int sides, int bone, float tile, std::vector<psx::vertex_t>* out,
                      std::vector<uint16_t>* idx, const psx_corner_fn& shape = {});
// A tube lying along z (u along x, v along y): a body, a neck, a beam.
void psx_lying_tube(const std::vector<psx_ring_t>& rings, int sides, int bone, float tile, std::vector<psx::vertex_t>* out,
                    std::vector<uint16_t>* idx, const psx_corner_fn& shape = {});

// Appends a closed sweep through rings (two or more): unlike psx_tube each ring stands across
// the path where it lies (its plane turned with the path's direction there), so a curved path
// (a bow's limb, a finger round a grip) keeps its thickness. A ring's ru runs along `side` (made
// square to the path), rv across both. `squareness` shapes the section: 2 an ellipse, larger
// values a rectangle with rounded corners (4 a rounded box, 8 nearly sharp). Lit smoothly, the
// ends capped flat unless they are tips; texture coordinates repeat every tile units.
void psx_sweep(const std::vector<psx_ring_t>& rings, int sides, float squareness, const float side[3], int bone, float tile,
               std::vector<psx::vertex_t>* out, std::vector<uint16_t>* idx);

// Appends a strip of quads between the pairs of points left[i] and right[i] (two or more pairs)
// as a sheet of two sides, each side with its own vertices and normals; the texture runs from
// v 1 at the first pair to v 0 at the last, u 0 on the left and 1 on the right.
void psx_sheet(const std::vector<std::array<float, 3>>& left, const std::vector<std::array<float, 3>>& right, int bone,
               std::vector<psx::vertex_t>* out, std::vector<uint16_t>* idx);
