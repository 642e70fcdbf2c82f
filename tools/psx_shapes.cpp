/*
 * Builds tubes, bent sweeps and two-sided sheets by appending vertices and indices to lists the
 * caller owns, so several shapes can be gathered in one mesh. psx_tube does the solid work: it
 * lays out rows of side vertices, joins them with triangles, smooths their normals and adds the
 * caps last. The upright and lying tubes only choose its axes, while psx_sweep replaces its
 * corners through the shape callback. Triangles are pushed together with the direction they should
 * face. Indices are 16 bits wide, so one list may hold at most 65536 vertices.
 */
#include "tools/psx_shapes.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

#include "tools/psx_builder.h"

namespace {

constexpr float two_pi = 6.2831853f;

struct p3 {
    float x, y, z;
};
p3 sub(const p3& a, const p3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
p3 add(const p3& a, const p3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
p3 scale(const p3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const p3& a, const p3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
p3 cross(const p3& a, const p3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// A vector of length zero becomes straight up instead of dividing by zero, for example when the
// normals summed at a vertex cancel out.
p3 unit(const p3& a)
{
    const float l = std::sqrt(dot(a, a));
    return l > 0.0f ? scale(a, 1.0f / l) : p3{0.0f, 1.0f, 0.0f};
}
p3 pos(const psx::vertex_t& v) { return {v.position[0], v.position[1], v.position[2]}; }
p3 of(const float* f) { return {f[0], f[1], f[2]}; }

psx::vertex_t vertex_at(const p3& p, int bone, float s, float t)
{
    psx::vertex_t v = psx_vertex(p.x, p.y, p.z, bone);
    v.uv[0] = s;
    v.uv[1] = t;
    return v;
}

void set_normal(psx::vertex_t* v, const p3& n)
{
    v->normal[0] = n.x;
    v->normal[1] = n.y;
    v->normal[2] = n.z;
}

// Smooth normals over vertices [first, end): the outward normals of the triangles from index
// first_index on, summed (by area) at every place a vertex stands, so the seam of a tube's
// texture does not show in its light.
void smooth_normals(std::vector<psx::vertex_t>* v, const std::vector<uint16_t>& idx, size_t first, size_t first_index)
{
    std::map<std::tuple<float, float, float>, p3> sums;
    // Places match only when their floats are equal, with no tolerance, so vertices meant to share
    // light must be computed in exactly the same way.
    const auto key = [&](size_t i) {
        const float* q = (*v)[i].position;
        return std::make_tuple(q[0], q[1], q[2]);
    };
    for (size_t k = first_index; k + 2 < idx.size(); k += 3) {
        const p3 a = pos((*v)[idx[k]]), b = pos((*v)[idx[k + 1]]), c = pos((*v)[idx[k + 2]]);
        // This order of the factors points outward for a clockwise triangle: (0,0,0), (0,1,0),
        // (1,0,0) seen from +z gives (0,0,1), towards the viewer.
        const p3 n = cross(sub(c, a), sub(b, a));
        for (size_t j = 0; j < 3; ++j) {
            p3& s = sums[key(idx[k + j])];
            s = add(s, n);
        }
    }
    for (size_t i = first; i < v->size(); ++i) set_normal(&(*v)[i], unit(sums[key(i)]));
}

}  // namespace

void psx_tube(const std::vector<psx_ring_t>& rings, int sides, const float u_axis[3], const float v_axis[3], int bone,
              float tile, std::vector<psx::vertex_t>* out, std::vector<uint16_t>* idx, const psx_corner_fn& shape)
{
    if (rings.size() < 2 || sides < 3) return;
    const p3 u = of(u_axis), w = of(v_axis);
    const auto tip = [&](size_t r) { return rings[r].ru == 0.0f && rings[r].rv == 0.0f; };
    // Between two tips there is no side to build: a tip row has one vertex, not a ring's.
    for (size_t r = 0; r + 1 < rings.size(); ++r)
        if (tip(r) && tip(r + 1)) {
            std::fprintf(stderr, "psm_build: a tube's rings %zu and %zu are both tips; the tube is left out\n", r, r + 1);
            return;
        }
    const auto corner = [&](size_t r, int k) {
        // k % sides gives the seam vertex the very same angle as corner 0; an angle of 2 pi would
        // differ by rounding and split the smoothed normal there.
        const float a = two_pi * static_cast<float>(k % sides) / static_cast<float>(sides);
        p3 p = add(of(rings[r].centre), add(scale(u, std::cos(a) * rings[r].ru), scale(w, std::sin(a) * rings[r].rv)));
        if (shape && !tip(r)) {
            float q[3] = {p.x, p.y, p.z};
            shape(static_cast<int>(r), k % sides, q);
            p = of(q);
        }
        return p;
    };
    float around = 0.0f;
    for (const psx_ring_t& r : rings) around = std::fmax(around, two_pi * std::fmax(r.ru, r.rv));
    // The texture repeats a whole number of times round the widest ring, at least once, so its
    // edges meet at the seam. With a half width of 5.5, tile 8 and 6 sides, 34.6 / 8 rounds to 4
    // repeats, or 0.67 per corner. Narrower rings use the same step and squeeze the texture.
    const float s_step = std::fmax(1.0f, std::round(around / tile)) / static_cast<float>(sides);

    // The sides: a row of sides + 1 vertices per ring (the last repeats the first's place with the
    // texture's far edge), one vertex for a tip.
    const size_t first = out->size(), first_index = idx->size();
    std::vector<size_t> row(rings.size());
    float along = 0.0f;
    for (size_t r = 0; r < rings.size(); ++r) {
        // Measured between ring centres, not along the slanted surface, so a side that flares
        // steeply stretches the texture.
        if (r > 0) along += std::sqrt(dot(sub(of(rings[r].centre), of(rings[r - 1].centre)), sub(of(rings[r].centre), of(rings[r - 1].centre))));
        row[r] = out->size();
        const int count = tip(r) ? 1 : sides + 1;
        for (int k = 0; k < count; ++k) out->push_back(vertex_at(corner(r, k), bone, s_step * static_cast<float>(k), -along / tile));
    }
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        const p3 c0 = of(rings[r].centre), axis = sub(of(rings[r + 1].centre), c0);
        // Out of a triangle is away from the tube's axis at the triangle's middle.
        const auto push = [&](size_t a, size_t b, size_t c) {
            const p3 mid = scale(add(add(pos((*out)[a]), pos((*out)[b])), pos((*out)[c])), 1.0f / 3.0f);
            // The share of the way along the axis at which the middle lies; the floor keeps two
            // rings with one centre from dividing by zero, and t is then 0.
            const float t = dot(sub(mid, c0), axis) / std::fmax(dot(axis, axis), 1e-12f);
            const p3 away = sub(mid, add(c0, scale(axis, t)));
            const float o[3] = {away.x, away.y, away.z};
            psx_push_triangle(out, idx, static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(c), o);
        };
        // k + 1 needs no wrap, since each full row has sides + 1 vertices. A tip gives one
        // triangle per side, two full rings give two.
        for (int k = 0; k < sides; ++k) {
            if (tip(r)) {
                push(row[r], row[r + 1] + k, row[r + 1] + k + 1);
            } else if (tip(r + 1)) {
                push(row[r] + k, row[r] + k + 1, row[r + 1]);
            } else {
                push(row[r] + k, row[r] + k + 1, row[r + 1] + k);
                push(row[r] + k + 1, row[r + 1] + k + 1, row[r + 1] + k);
            }
        }
    }
    // This must run before the caps are added: their rims stand at the same places, and their
    // triangles would tilt the side normals at the ends.
    smooth_normals(out, *idx, first, first_index);

    // Flat caps on the ends that are not tips, facing away from the tube.
    for (size_t end : {size_t{0}, rings.size() - 1}) {
        if (tip(end)) continue;
        const size_t next = end == 0 ? 1 : end - 1;
        const p3 facing = unit(sub(of(rings[end].centre), of(rings[next].centre)));
        const float o[3] = {facing.x, facing.y, facing.z};
        const auto centre = static_cast<uint16_t>(out->size());
        // Caps get vertices of their own because the rim needs a flat normal here and a smooth one
        // on the sides.
        out->push_back(vertex_at(of(rings[end].centre), bone, 0.5f, 0.5f));
        for (int k = 0; k < sides; ++k) {
            const p3 p = corner(end, k);
            const p3 d = sub(p, of(rings[end].centre));
            // The texture is laid flat over the cap from its centre, so it keeps the scale of tile
            // units whatever the ring's size.
            out->push_back(vertex_at(p, bone, 0.5f + dot(d, u) / tile, 0.5f - dot(d, w) / tile));
        }
        for (size_t i = centre; i < out->size(); ++i) set_normal(&(*out)[i], facing);
        // A cap's rim has no repeated seam vertex, so the last triangle wraps to the first corner:
        // with 6 sides, k = 5 joins rim vertices 5 and 0.
        for (int k = 0; k < sides; ++k)
            psx_push_triangle(out, idx, centre, static_cast<uint16_t>(centre + 1 + k),
                              static_cast<uint16_t>(centre + 1 + (k + 1) % sides), o);
    }
}

void psx_sweep(const std::vector<psx_ring_t>& rings, int sides, float squareness, const float side[3], int bone, float tile,
               std::vector<psx::vertex_t>* out, std::vector<uint16_t>* idx)
{
    if (rings.size() < 2 || sides < 3) return;
    // Each ring's own frame: the path's direction through it, side made square to that, and up
    // square to both.
    std::vector<p3> across(rings.size()), up(rings.size());
    for (size_t r = 0; r < rings.size(); ++r) {
        // Inner rings take their direction from both neighbours, which halves the turn at a bend;
        // the end rings have only one neighbour to go by.
        const size_t before = r == 0 ? 0 : r - 1, after = r + 1 < rings.size() ? r + 1 : r;
        const p3 along = unit(sub(of(rings[after].centre), of(rings[before].centre)));
        const p3 s = of(side);
        // Taking away the part of side that runs along the path leaves the part across it. side
        // must therefore not be parallel to the path at a ring, or nothing is left to give a
        // direction.
        across[r] = unit(sub(s, scale(along, dot(s, along))));
        up[r] = unit(cross(along, across[r]));
    }
    // The exponent of a superellipse: squareness 2 gives 1 and leaves the ellipse alone, 4 gives
    // 0.5 and moves a 45 degree corner from 0.71 to 0.84 of each half width. The floor of 0.5 caps
    // the exponent at 4.
    const float power = 2.0f / std::fmax(squareness, 0.5f);
    // The power is taken of the size alone and the sign put back, since a negative number to a
    // fractional power is not a number.
    const auto bend = [power](float c) { return std::copysign(std::pow(std::fabs(c), power), c); };
    // Ignores the position psx_tube worked out and writes a new one in the ring's own frame. Tips
    // never come here, but they sit at their centre in either frame.
    const psx_corner_fn place = [&](int r, int k, float p[3]) {
        const float a = two_pi * static_cast<float>(k) / static_cast<float>(sides);
        const psx_ring_t& ring = rings[static_cast<size_t>(r)];
        const p3 q = add(of(ring.centre), add(scale(across[static_cast<size_t>(r)], bend(std::cos(a)) * ring.ru),
                                              scale(up[static_cast<size_t>(r)], bend(std::sin(a)) * ring.rv)));
        p[0] = q.x;
        p[1] = q.y;
        p[2] = q.z;
    };
    // With the corners replaced, the first ring's axes only serve to lay the texture on the caps,
    // at both ends.
    const p3 u = across[0], w = up[0];
    const float u3[3] = {u.x, u.y, u.z}, w3[3] = {w.x, w.y, w.z};
    psx_tube(rings, sides, u3, w3, bone, tile, out, idx, place);
}

void psx_upright_tube(const std::vector<psx_ring_t>& rings, int sides, int bone, float tile, std::vector<psx::vertex_t>* out,
                      std::vector<uint16_t>* idx, const psx_corner_fn& shape)
{
    const float u[3] = {1, 0, 0}, v[3] = {0, 0, 1};
    psx_tube(rings, sides, u, v, bone, tile, out, idx, shape);
}

void psx_lying_tube(const std::vector<psx_ring_t>& rings, int sides, int bone, float tile, std::vector<psx::vertex_t>* out,
                    std::vector<uint16_t>* idx, const psx_corner_fn& shape)
{
    const float u[3] = {1, 0, 0}, v[3] = {0, 1, 0};
    psx_tube(rings, sides, u, v, bone, tile, out, idx, shape);
}

void psx_sheet(const std::vector<std::array<float, 3>>& left, const std::vector<std::array<float, 3>>& right, int bone,
               std::vector<psx::vertex_t>* out, std::vector<uint16_t>* idx)
{
    // Points beyond the shorter list are left out, and fewer than two pairs add nothing, which
    // also keeps n - 1 below from being zero.
    const size_t n = left.size() < right.size() ? left.size() : right.size();
    if (n < 2) return;
    // One side faces along (right - left) x (next - this), the other the opposite way.
    for (float side : {1.0f, -1.0f}) {
        const size_t base = out->size();
        for (size_t i = 0; i < n; ++i) {
            const float t = 1.0f - static_cast<float>(i) / static_cast<float>(n - 1);
            // The last pair has no next one, so it borrows the direction of the strip's last quad.
            const size_t j = i + 1 < n ? i : i - 1;
            const p3 across = sub(of(right[i].data()), of(left[i].data()));
            // The step of both edges added together, so a strip whose edges differ is lit by their
            // mean direction.
            const p3 ahead = sub(add(of(left[j + 1].data()), of(right[j + 1].data())), add(of(left[j].data()), of(right[j].data())));
            const p3 n3 = scale(unit(cross(across, ahead)), side);
            psx::vertex_t a = vertex_at(of(left[i].data()), bone, 0.0f, t), b = vertex_at(of(right[i].data()), bone, 1.0f, t);
            set_normal(&a, n3);
            set_normal(&b, n3);
            out->push_back(a);
            out->push_back(b);
        }
        for (size_t i = 0; i + 1 < n; ++i) {
            const auto l0 = static_cast<uint16_t>(base + 2 * i), r0 = static_cast<uint16_t>(l0 + 1);
            const auto l1 = static_cast<uint16_t>(l0 + 2), r1 = static_cast<uint16_t>(l0 + 3);
            // Both sides list their corners in the same order, so this normal is what tells the
            // two facings apart.
            const float* f = (*out)[l0].normal;
            psx_push_triangle(out, idx, l0, r0, l1, f);
            psx_push_triangle(out, idx, r0, r1, l1, f);
        }
    }
}
