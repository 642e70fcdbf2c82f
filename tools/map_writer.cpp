#include "tools/map_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

struct v3 {
    float x = 0, y = 0, z = 0;
};
v3 operator-(v3 a, v3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
v3 cross(v3 a, v3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
v3 unit(v3 a)
{
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0 ? v3{a.x / l, a.y / l, a.z / l} : v3{0, 1, 0};
}
v3 mirror(v3 a) { return {a.x, a.y, -a.z}; }   // engine frame <-> the map files' frame

constexpr uint32_t flag_lightmapped = 1u << 1;
constexpr uint32_t flag_fallback = 1u << 2;
// The map builder's materials, by their names in the "textures" file; it lists the first two
// always and the others a mesh uses after them (textures_file below).
constexpr uint32_t material_terrain = 0;      // grass
constexpr uint32_t material_box = 1;
constexpr uint32_t material_dirt = 2;
constexpr uint32_t material_rock = 3;
constexpr uint32_t material_grass_dirt = 4;   // grass giving way to the dirt beside it
constexpr uint32_t material_water = 5;
constexpr uint32_t material_count = 6;
constexpr const char* material_names[material_count] = {
    "shaders/terrain.tga",     "shaders/box.tga",          "shaders/ground/dirt.tga",
    "shaders/ground/rock.tga", "shaders/ground/grass_dirt.tga", "shaders/water/pond.tga"};

struct mesh_t {
    uint32_t material = 0, matter = 0, flags = 0;
    std::vector<v3> pos, nrm;
    std::vector<float> uv0, uv1;
    std::vector<uint16_t> idx;
    v3 centre;
    float radius = 0;
    uint32_t ref = 0;   // index in the mesh reference table
};

struct chunk_t {
    std::vector<mesh_t> meshes;
};

// Little-endian writer.
struct out_t {
    std::string b;
    void u8(uint32_t v) { b.push_back(static_cast<char>(v & 0xFF)); }
    void u16(uint32_t v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void f32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        u32(bits);
    }
    void vec(v3 p)
    {
        f32(p.x);
        f32(p.y);
        f32(p.z);
    }
};

float height_at(const map_source_t& s, uint32_t i, uint32_t j) { return s.heights[j * s.width + i]; }

v3 normal_at(const map_source_t& s, uint32_t i, uint32_t j)
{
    const uint32_t i0 = i ? i - 1 : i, i1 = i + 1 < s.width ? i + 1 : i;
    const uint32_t j0 = j ? j - 1 : j, j1 = j + 1 < s.depth ? j + 1 : j;
    const float dx = (height_at(s, i1, j) - height_at(s, i0, j)) / (s.spacing * static_cast<float>(i1 - i0));
    const float dz = (height_at(s, i, j1) - height_at(s, i, j0)) / (s.spacing * static_cast<float>(j1 - j0));
    return unit({-dx, 1.0f, -dz});
}

void bound_sphere(mesh_t* m)
{
    v3 lo = m->pos[0], hi = m->pos[0];
    for (const v3& p : m->pos) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    m->centre = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    m->radius = 0;
    for (const v3& p : m->pos) {
        const v3 d = p - m->centre;
        m->radius = std::max(m->radius, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
}

// Corners of a triangle (c0, c1, c2) face the side of (c2 - c0) x (c1 - c0), as the collision's
// plane of (c0, c2, c1) does: the terrain's quads are split so that their faces look up.
// The matter of quad (i, j): its own, else its chunk's, else the terrain's.
uint32_t quad_matter(const map_source_t& s, uint32_t i, uint32_t j, uint32_t chunk_matter)
{
    return s.quad_matters.empty() ? chunk_matter : s.quad_matters[size_t{j} * (s.width - 1) + i];
}

// The material of a matter's ground: dirt for dirt, mud, sand and gravel (2-5), rock for rock
// (6), water for water (13), the terrain's grass for any other.
uint32_t ground_material(uint32_t matter)
{
    if (matter >= 2 && matter <= 5) return material_dirt;
    if (matter == 13) return material_water;
    return matter == 6 ? material_rock : material_terrain;
}

// The material of quad (i, j): with matters per quad, a grass quad with dirt among its eight
// neighbours blends into it.
uint32_t quad_material(const map_source_t& s, uint32_t i, uint32_t j, uint32_t chunk_matter)
{
    const uint32_t own = ground_material(quad_matter(s, i, j, chunk_matter));
    if (own != material_terrain || s.quad_matters.empty()) return own;
    for (uint32_t nj = j ? j - 1 : j; nj <= j + 1 && nj + 1 < s.depth; ++nj)
        for (uint32_t ni = i ? i - 1 : i; ni <= i + 1 && ni + 1 < s.width; ++ni)
            if (ground_material(quad_matter(s, ni, nj, chunk_matter)) == material_dirt) return material_grass_dirt;
    return own;
}

// The terrain of one chunk over samples [i0, i1] x [j0, j1] whose quads are of the matter and
// the material; the chunk's whole grid of vertices is kept so that its light-map coordinates
// stay as they were.
mesh_t terrain_mesh(const map_source_t& s, uint32_t i0, uint32_t j0, uint32_t i1, uint32_t j1, uint32_t matter,
                    uint32_t material, uint32_t chunk_matter)
{
    mesh_t m;
    m.material = material;
    m.matter = matter;
    m.flags = flag_lightmapped | flag_fallback;
    const uint32_t row = i1 - i0 + 1;
    for (uint32_t j = j0; j <= j1; ++j)
        for (uint32_t i = i0; i <= i1; ++i) {
            m.pos.push_back({static_cast<float>(i) * s.spacing, height_at(s, i, j), static_cast<float>(j) * s.spacing});
            m.nrm.push_back(normal_at(s, i, j));
            m.uv0.push_back(static_cast<float>(i) * 0.25f);
            m.uv0.push_back(static_cast<float>(j) * 0.25f);
            m.uv1.push_back(static_cast<float>(i - i0) / static_cast<float>(i1 - i0));
            m.uv1.push_back(static_cast<float>(j - j0) / static_cast<float>(j1 - j0));
        }
    for (uint32_t j = 0; j < j1 - j0; ++j)
        for (uint32_t i = 0; i < i1 - i0; ++i) {
            if (quad_matter(s, i0 + i, j0 + j, chunk_matter) != matter ||
                quad_material(s, i0 + i, j0 + j, chunk_matter) != material)
                continue;
            const auto v00 = static_cast<uint16_t>(j * row + i), v10 = static_cast<uint16_t>(v00 + 1);
            const auto v01 = static_cast<uint16_t>(v00 + row), v11 = static_cast<uint16_t>(v01 + 1);
            for (uint16_t v : {v00, v10, v01, v10, v11, v01}) m.idx.push_back(v);
        }
    bound_sphere(&m);
    return m;
}

mesh_t box_mesh(const map_box_t& b)
{
    mesh_t m;
    m.material = material_box;
    m.matter = b.matter;
    m.flags = flag_fallback;
    const v3 lo{b.min[0], b.min[1], b.min[2]}, hi{b.max[0], b.max[1], b.max[2]};
    const v3 size = hi - lo;
    // Per face: a corner and the two edges u, v with u x v the outward normal.
    struct face_t { v3 p, u, v; };
    const face_t faces[6] = {
        {{hi.x, lo.y, lo.z}, {0, size.y, 0}, {0, 0, size.z}},   // +x
        {{lo.x, lo.y, lo.z}, {0, 0, size.z}, {0, size.y, 0}},   // -x
        {{lo.x, hi.y, lo.z}, {0, 0, size.z}, {size.x, 0, 0}},   // +y
        {{lo.x, lo.y, lo.z}, {size.x, 0, 0}, {0, 0, size.z}},   // -y
        {{lo.x, lo.y, hi.z}, {size.x, 0, 0}, {0, size.y, 0}},   // +z
        {{lo.x, lo.y, lo.z}, {0, size.y, 0}, {size.x, 0, 0}},   // -z
    };
    for (const face_t& f : faces) {
        const auto base = static_cast<uint16_t>(m.pos.size());
        const v3 n = unit(cross(f.u, f.v));
        const v3 c[4] = {f.p, {f.p.x + f.u.x, f.p.y + f.u.y, f.p.z + f.u.z},
                         {f.p.x + f.v.x, f.p.y + f.v.y, f.p.z + f.v.z},
                         {f.p.x + f.u.x + f.v.x, f.p.y + f.u.y + f.v.y, f.p.z + f.u.z + f.v.z}};
        for (int k = 0; k < 4; ++k) {
            m.pos.push_back(c[k]);
            m.nrm.push_back(n);
            m.uv0.push_back(static_cast<float>(k & 1));
            m.uv0.push_back(static_cast<float>(k >> 1));
        }
        // Corner order p, p+v, p+u faces along u x v.
        for (int k : {0, 2, 1, 1, 2, 3}) m.idx.push_back(static_cast<uint16_t>(base + k));
    }
    bound_sphere(&m);
    return m;
}

std::string gdt_file(const chunk_t& c)
{
    out_t o;
    o.b = "GEOM0007";
    o.u32(static_cast<uint32_t>(c.meshes.size()));
    for (const mesh_t& m : c.meshes) {
        const auto vc = static_cast<uint32_t>(m.pos.size());
        o.u32(0);   // no view distance limit
        o.u32(m.material);
        o.u32(m.matter);
        o.u32(m.flags);
        o.u32(vc);
        o.u32(static_cast<uint32_t>(m.idx.size()));
        o.vec(m.centre);
        o.f32(m.radius);
        for (const v3& p : m.pos) o.vec(p);
        for (const v3& n : m.nrm) o.vec(n);
        for (uint32_t v = 0; v < vc; ++v) o.u32(0xFFFFFFFFu);
        for (float f : m.uv0) o.f32(f);
        if (m.flags & flag_lightmapped)
            for (float f : m.uv1) o.f32(f);
        for (uint32_t v = 0; v < 4 * vc; ++v) o.f32(0.0f);
        for (uint16_t i : m.idx) o.u16(i);
    }
    return o.b;
}

// One light map per light-mapped mesh: the mesh's vertex normals lit from a low sun.
std::string lmap_file(const chunk_t& c, uint32_t size)
{
    const v3 sun = unit({0.4f, 0.8f, 0.3f});
    out_t o;
    for (const mesh_t& m : c.meshes) {
        if (!(m.flags & flag_lightmapped)) continue;
        o.u16(m.ref);
        o.u16(1);
        o.u16(size);
        o.u16(size);
        o.u16(0);
        o.u16(0);
        o.u32(0xFFFFFFFFu);
        const auto row = static_cast<uint32_t>(std::lround(std::sqrt(static_cast<double>(m.pos.size()))));
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                const uint32_t vi = std::min(y * row / size, row - 1) * row + std::min(x * row / size, row - 1);
                const v3 n = m.nrm[std::min<size_t>(vi, m.nrm.size() - 1)];
                const float lit = std::clamp(n.x * sun.x + n.y * sun.y + n.z * sun.z, 0.2f, 1.0f);
                const auto v = static_cast<uint32_t>(lit * 255.0f);
                o.u8(v);
                o.u8(v);
                o.u8(v * 15 / 16);
            }
    }
    return o.b;
}

// The material list: terrain and box, then the other materials the meshes use, in the order
// of material_names; each mesh's material becomes its index in the list.
std::string textures_file(std::vector<chunk_t>* chunks)
{
    bool used[material_count] = {true, true};
    for (const chunk_t& c : *chunks)
        for (const mesh_t& m : c.meshes) used[m.material] = true;
    uint32_t index[material_count] = {};
    std::vector<const char*> names;
    for (uint32_t k = 0; k < material_count; ++k)
        if (used[k]) {
            index[k] = static_cast<uint32_t>(names.size());
            names.push_back(material_names[k]);
        }
    for (chunk_t& c : *chunks)
        for (mesh_t& m : c.meshes) m.material = index[m.material];
    out_t o;
    o.u32(static_cast<uint32_t>(names.size()));
    for (const char* n : names) {
        std::string entry(64, '\0');
        std::memcpy(entry.data(), n, std::strlen(n));
        o.b += entry;
        o.u32(0);
    }
    return o.b;
}

// Area tree over meshes [first, last) of a chunk: spheres in the files' frame.
void area_node(out_t* o, const std::vector<const mesh_t*>& ms, size_t first, size_t last)
{
    v3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (size_t k = first; k < last; ++k) {
        const mesh_t& m = *ms[k];
        lo = {std::min(lo.x, m.centre.x - m.radius), std::min(lo.y, m.centre.y - m.radius),
              std::min(lo.z, m.centre.z - m.radius)};
        hi = {std::max(hi.x, m.centre.x + m.radius), std::max(hi.y, m.centre.y + m.radius),
              std::max(hi.z, m.centre.z + m.radius)};
    }
    const v3 centre{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const v3 half = hi - centre;
    o->u8(last - first > 1 ? 1 : 0);
    o->vec(mirror(centre));
    o->f32(std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z));
    if (last - first == 1) {
        o->u16(1);
        o->u16(ms[first]->ref);
        return;
    }
    const size_t mid = (first + last) / 2;
    area_node(o, ms, first, mid);
    area_node(o, ms, mid, last);
}

// Every area is listed in both leaves of the location tree (split at the map's middle in x):
// the builder knows no occlusion.
std::string vtree_file(const std::vector<chunk_t>& chunks, float mid_x)
{
    out_t o;
    o.u32(static_cast<uint32_t>(chunks.size()));
    for (const chunk_t& c : chunks) {
        std::vector<const mesh_t*> ms;
        for (const mesh_t& m : c.meshes) ms.push_back(&m);
        area_node(&o, ms, 0, ms.size());
    }
    o.u8(1);
    o.vec({1, 0, 0});
    o.f32(mid_x);
    for (int leaf = 0; leaf < 2; ++leaf) {
        o.u8(0);
        o.u16(static_cast<uint32_t>(chunks.size()));
        for (size_t a = 0; a < chunks.size(); ++a) o.u16(static_cast<uint32_t>(a));
    }
    return o.b;
}

struct tri_t {
    uint32_t feature;
    v3 lo, hi, centre;   // the files' frame
};

void btr_node(out_t* o, std::vector<tri_t>* tris, size_t first, size_t last)
{
    constexpr size_t leaf_limit = 4;
    if (last - first <= leaf_limit) {
        v3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
        for (size_t k = first; k < last; ++k) {
            const tri_t& t = (*tris)[k];
            lo = {std::min(lo.x, t.lo.x), std::min(lo.y, t.lo.y), std::min(lo.z, t.lo.z)};
            hi = {std::max(hi.x, t.hi.x), std::max(hi.y, t.hi.y), std::max(hi.z, t.hi.z)};
        }
        o->u8(0);
        o->vec(lo);
        o->vec(hi);
        o->u16(static_cast<uint32_t>(last - first));
        for (size_t k = first; k < last; ++k) o->u32((*tris)[k].feature);
        return;
    }
    v3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (size_t k = first; k < last; ++k) {
        const v3 c = (*tris)[k].centre;
        lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
        hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
    }
    const v3 ext = hi - lo;
    const int axis = ext.x >= ext.y && ext.x >= ext.z ? 0 : (ext.y >= ext.z ? 1 : 2);
    auto key = [axis](const tri_t& t) { return axis == 0 ? t.centre.x : axis == 1 ? t.centre.y : t.centre.z; };
    const size_t mid = (first + last) / 2;
    std::nth_element(tris->begin() + static_cast<long>(first), tris->begin() + static_cast<long>(mid),
                     tris->begin() + static_cast<long>(last),
                     [&](const tri_t& a, const tri_t& b) { return key(a) < key(b); });
    o->u8(1);
    btr_node(o, tris, mid, last);    // becomes the right child
    btr_node(o, tris, first, mid);   // becomes the left child
}

void add_file(std::vector<map_file_t>* files, std::string name, std::string bytes)
{
    files->push_back({std::move(name), std::move(bytes)});
}

char hex_name_buf[64];
const char* hex_name(const char* fmt, uint32_t a, uint32_t b = 0, uint32_t c = 0)
{
    std::snprintf(hex_name_buf, sizeof(hex_name_buf), fmt, a, b, c);
    return hex_name_buf;
}

}  // namespace

bool map_build(const map_source_t& s, std::vector<map_file_t>* files, std::string* why)
{
    files->clear();
    if (s.width < 2 || s.depth < 2 || s.heights.size() != size_t{s.width} * s.depth || !(s.spacing > 0) ||
        s.tile_quads < 1 || s.tile_quads > 255 || s.cell_size < 1 || s.lmap_size < 1 || s.lmap_size > 256) {
        *why = "bad height field or settings";
        return false;
    }
    const uint32_t qx = s.width - 1, qz = s.depth - 1;
    const uint32_t tiles_x = (qx + s.tile_quads - 1) / s.tile_quads;
    const uint32_t tiles_z = (qz + s.tile_quads - 1) / s.tile_quads;
    if (tiles_x * tiles_z > 0xFFFF) {
        *why = "too many chunks";
        return false;
    }
    if (!s.chunk_matters.empty() && s.chunk_matters.size() != size_t{tiles_x} * tiles_z) {
        *why = "chunk matters do not match the chunks";
        return false;
    }
    if (!s.quad_matters.empty() && s.quad_matters.size() != size_t{qx} * qz) {
        *why = "quad matters do not match the quads";
        return false;
    }
    std::vector<chunk_t> chunks(tiles_x * tiles_z);
    for (uint32_t tz = 0; tz < tiles_z; ++tz)
        for (uint32_t tx = 0; tx < tiles_x; ++tx) {
            const uint32_t c = tz * tiles_x + tx;
            const uint32_t i0 = tx * s.tile_quads, j0 = tz * s.tile_quads;
            const uint32_t i1 = std::min(qx, (tx + 1) * s.tile_quads), j1 = std::min(qz, (tz + 1) * s.tile_quads);
            const uint32_t chunk_matter = s.chunk_matters.empty() ? s.terrain_matter : s.chunk_matters[c];
            // One terrain mesh per matter and material of the chunk's quads, in the order they
            // first appear.
            std::vector<std::pair<uint32_t, uint32_t>> kinds;
            for (uint32_t j = j0; j < j1; ++j)
                for (uint32_t i = i0; i < i1; ++i) {
                    const std::pair<uint32_t, uint32_t> k{quad_matter(s, i, j, chunk_matter),
                                                          quad_material(s, i, j, chunk_matter)};
                    if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
                }
            for (const auto& [matter, material] : kinds)
                chunks[c].meshes.push_back(terrain_mesh(s, i0, j0, i1, j1, matter, material, chunk_matter));
        }
    const float tile_metres = static_cast<float>(s.tile_quads) * s.spacing;
    for (const map_box_t& b : s.boxes) {
        const float cx = (b.min[0] + b.max[0]) / 2, cz = (b.min[2] + b.max[2]) / 2;
        const auto tx = static_cast<uint32_t>(std::clamp(cx / tile_metres, 0.0f, static_cast<float>(tiles_x - 1)));
        const auto tz = static_cast<uint32_t>(std::clamp(cz / tile_metres, 0.0f, static_cast<float>(tiles_z - 1)));
        chunks[tz * tiles_x + tx].meshes.push_back(box_mesh(b));
    }
    // mesh.dat, and every triangle with its feature id in the files' frame.
    out_t index;
    index.u32(static_cast<uint32_t>(chunks.size()));
    uint32_t refs = 0;
    for (const chunk_t& c : chunks) refs += static_cast<uint32_t>(c.meshes.size());
    if (refs > 0xFFFF) {
        *why = "too many meshes";
        return false;
    }
    index.u32(refs);
    std::vector<tri_t> tris;
    v3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    uint32_t ref = 0;
    for (size_t ci = 0; ci < chunks.size(); ++ci)
        for (size_t mi = 0; mi < chunks[ci].meshes.size(); ++mi) {
            mesh_t& m = chunks[ci].meshes[mi];
            m.ref = ref++;
            index.u16(static_cast<uint32_t>(ci));
            index.u16(static_cast<uint32_t>(mi));
            for (size_t t = 0; t + 2 < m.idx.size(); t += 3) {
                tri_t tri{(m.ref << 16) | static_cast<uint32_t>(t), {1e30f, 1e30f, 1e30f}, {-1e30f, -1e30f, -1e30f}, {}};
                for (int k = 0; k < 3; ++k) {
                    const v3 p = mirror(m.pos[m.idx[t + static_cast<size_t>(k)]]);
                    tri.lo = {std::min(tri.lo.x, p.x), std::min(tri.lo.y, p.y), std::min(tri.lo.z, p.z)};
                    tri.hi = {std::max(tri.hi.x, p.x), std::max(tri.hi.y, p.y), std::max(tri.hi.z, p.z)};
                }
                tri.centre = {(tri.lo.x + tri.hi.x) / 2, (tri.lo.y + tri.hi.y) / 2, (tri.lo.z + tri.hi.z) / 2};
                lo = {std::min(lo.x, tri.lo.x), std::min(lo.y, tri.lo.y), std::min(lo.z, tri.lo.z)};
                hi = {std::max(hi.x, tri.hi.x), std::max(hi.y, tri.hi.y), std::max(hi.z, tri.hi.z)};
                tris.push_back(tri);
            }
        }
    add_file(files, "mesh.dat", index.b);
    add_file(files, "textures", textures_file(&chunks));
    for (size_t ci = 0; ci < chunks.size(); ++ci) {
        add_file(files, hex_name("mesh%04x.gdt", static_cast<uint32_t>(ci)), gdt_file(chunks[ci]));
        add_file(files, hex_name("lmap%04x", static_cast<uint32_t>(ci)), lmap_file(chunks[ci], s.lmap_size));
    }
    add_file(files, "vtree.bsp", vtree_file(chunks, static_cast<float>(qx) * s.spacing / 2));
    // Collision: sectors on the grid, in the files' frame, with the offset making cells positive.
    const float off[3] = {-std::floor(lo.x), -std::floor(lo.y), -std::floor(lo.z)};
    auto cell = [&](float v, int axis) {
        return static_cast<uint32_t>((static_cast<int64_t>(std::floor(v)) + static_cast<int64_t>(off[axis])) /
                                     s.cell_size);
    };
    // A triangle is filed in every sector its box reaches: the reader opens only the sectors
    // around a query, so a wall longer than a sector must be found from each of them.
    std::vector<std::pair<uint64_t, std::vector<tri_t>>> sectors;
    for (const tri_t& t : tris) {
        const uint32_t a0 = cell(t.lo.x, 0), b0 = cell(t.lo.y, 1), c0 = cell(t.lo.z, 2);
        const uint32_t a1 = cell(t.hi.x, 0), b1 = cell(t.hi.y, 1), c1 = cell(t.hi.z, 2);
        if (a1 > 0xFFFF || b1 > 0xFFFF || c1 > 0xFFFF) {
            *why = "map too large for the sector grid";
            return false;
        }
        for (uint32_t a = a0; a <= a1; ++a)
            for (uint32_t b = b0; b <= b1; ++b)
                for (uint32_t c = c0; c <= c1; ++c) {
                    const uint64_t key = (uint64_t{a} << 32) | (uint64_t{b} << 16) | c;
                    auto it = std::find_if(sectors.begin(), sectors.end(), [key](const auto& e) { return e.first == key; });
                    if (it == sectors.end()) {
                        sectors.push_back({key, {}});
                        it = sectors.end() - 1;
                    }
                    it->second.push_back(t);
                }
    }
    out_t aabb;
    aabb.vec(lo);
    aabb.vec(hi);
    aabb.vec({off[0], off[1], off[2]});
    aabb.f32(static_cast<float>(s.cell_size));
    aabb.u32(static_cast<uint32_t>(sectors.size()));
    for (auto& [key, list] : sectors) {
        const auto a = static_cast<uint32_t>(key >> 32), b = static_cast<uint32_t>((key >> 16) & 0xFFFF),
                   c = static_cast<uint32_t>(key & 0xFFFF);
        aabb.u16(a);
        aabb.u16(b);
        aabb.u16(c);
        out_t tree;
        btr_node(&tree, &list, 0, list.size());
        add_file(files, hex_name("aabb%04x%04x%04x.btr", a, b, c), tree.b);
    }
    add_file(files, "aabb.dat", aabb.b);
    return true;
}

bool map_write_folder(const std::vector<map_file_t>& files, const std::string& folder, std::string* why)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        *why = "cannot create " + folder + " (" + ec.message() + ")";
        return false;
    }
    for (const map_file_t& f : files) {
        std::ofstream out(folder + "/" + f.name, std::ios::binary);
        out.write(f.bytes.data(), static_cast<std::streamsize>(f.bytes.size()));
        if (!out) {
            *why = "cannot write " + folder + "/" + f.name;
            return false;
        }
    }
    return true;
}

bool map_read_source(const std::string& text, map_source_t* s, std::string* why)
{
    std::istringstream in(text);
    std::string word;
    *s = map_source_t{};
    if (!(in >> word) || word != "heights" || !(in >> s->width >> s->depth >> s->spacing) || s->width > 4096 ||
        s->depth > 4096) {
        *why = "expected \"heights W D SPACING\" (W, D at most 4096)";
        return false;
    }
    s->heights.resize(size_t{s->width} * s->depth);
    for (float& h : s->heights)
        if (!(in >> h) || !std::isfinite(h)) {
            *why = "too few or bad heights";
            return false;
        }
    while (in >> word) {
        map_box_t b;
        if (word != "box" || !(in >> b.min[0] >> b.min[1] >> b.min[2] >> b.max[0] >> b.max[1] >> b.max[2])) {
            *why = "expected \"box X0 Y0 Z0 X1 Y1 Z1 [MATTER]\"";
            return false;
        }
        const std::streampos at = in.tellg();
        uint32_t matter;
        if (in >> matter)
            b.matter = matter;
        else {
            in.clear();
            in.seekg(at);
        }
        s->boxes.push_back(b);
    }
    return true;
}

map_source_t map_rolling_source(uint32_t width, uint32_t depth, float spacing)
{
    map_source_t s;
    s.width = width;
    s.depth = depth;
    s.spacing = spacing;
    s.heights.resize(size_t{width} * depth);
    for (uint32_t j = 0; j < depth; ++j)
        for (uint32_t i = 0; i < width; ++i)
            s.heights[j * width + i] = 2.0f * std::sin(static_cast<float>(i) * 0.15f) +
                                       1.5f * std::cos(static_cast<float>(j) * 0.11f) + 5.0f;
    return s;
}

namespace {

constexpr uint32_t valley_rim_band = 6;       // samples of the valleys' rim
constexpr float valley_rim_height = 1200.0f;  // units the rim rises to at the edge
constexpr float valley_rim_foot = 8.0f;       // the rim's foot rises this many sample spacings
constexpr uint32_t wide_rim_band = 3;         // samples of the wide valley's rim (80 apart)
constexpr uint32_t range_rim_band = 4;        // samples of the range's bank
constexpr float range_rim_height = 600.0f;

// Raises the outer band of samples of a height field into a rim that no walker climbs. Without
// a foot, a sample d samples in from the nearest edge (d < band) rises by height x ((band - d) /
// band)^2: a gentle first step and steeper ones outside it. With a foot (in sample spacings), the
// innermost raised sample rises by foot x spacing at once, a wall whose faces (normal y about
// 0.12 for 8) no wheel stands on and no mover climbs, and the samples outside it go on up to
// height in even steps, none of them a shelf to stand on: a vehicle driven at it meets the wall
// square with its wheels on the flat and is stopped, where a slope would lift its nose until it
// tipped. The hunter, the vehicles and the animals' navigation keep inside, on the ground that
// is drawn, with the rim standing against the sky beyond them.
void raise_rim(map_source_t* s, uint32_t band, float height, float foot = 0.0f)
{
    const float wall = foot * s->spacing;
    for (uint32_t j = 0; j < s->depth; ++j)
        for (uint32_t i = 0; i < s->width; ++i) {
            const uint32_t d = std::min(std::min(i, j), std::min(s->width - 1 - i, s->depth - 1 - j));
            if (d >= band) continue;
            float& h = s->heights[size_t{j} * s->width + i];
            if (wall <= 0.0f || band < 2) {
                const float t = static_cast<float>(band - d) / static_cast<float>(band);
                h += height * t * t;
                continue;
            }
            h += wall + (height - wall) * static_cast<float>(band - 1 - d) / static_cast<float>(band - 1);
        }
}

// The valleys' matters: grass (1) on the low ground, dirt (2) where a quad's first corner stands
// above 70 (the hilltops and the rim; the player start at height 58 stands on grass).
void hunt_matters(map_source_t* s)
{
    s->quad_matters.resize(size_t{128} * 128);
    for (uint32_t j = 0; j < 128; ++j)
        for (uint32_t i = 0; i < 128; ++i) s->quad_matters[size_t{j} * 128 + i] = s->heights[size_t{j} * 129 + i] > 70.0f ? 2 : 1;
}

// A flat ground of 17 x 17 samples 50 units apart (800 units square), cut into 2 x 2 chunks.
map_source_t flat_test_ground()
{
    map_source_t s;
    s.width = 17;
    s.depth = 17;
    s.spacing = 50.0f;
    s.heights.assign(size_t{s.width} * s.depth, 0.0f);
    s.tile_quads = 8;
    s.cell_size = 256;
    return s;
}

}  // namespace

bool map_named_source(const std::string& name, map_source_t* s)
{
    if (name == "demo_water") {
        // The demo map's pond: one flat quad at y 6 over the demo map's 128 units square, of
        // matter 13 (water); the hollows of the rolling ground below it hold the water.
        *s = map_source_t{};
        s->width = 2;
        s->depth = 2;
        s->spacing = 128.0f;
        s->heights.assign(4, 6.0f);
        s->terrain_matter = 13;
        return true;
    }
    if (name == "hunt") {
        // The rolling field of the demo map, 40 units between samples and ten times as high:
        // hills of some 70 units over 1700, slopes below 0.1. The rim: six samples (240 units)
        // rising 1200 to the edge, its foot a wall 320 high; the starts and the mission's ground
        // lie far inside it.
        *s = map_rolling_source(129, 129, 40.0f);
        for (float& h : s->heights) h *= 10.0f;
        raise_rim(s, valley_rim_band, valley_rim_height, valley_rim_foot);
        hunt_matters(s);
        s->cell_size = 1024;
        return true;
    }
    if (name == "wide") {
        // The valley's field stretched to 80 units between samples: 10240 units square, room for
        // herds beyond the free hunt's least distance from the hunter. The same samples and
        // triangles as "hunt", and sectors twice as wide, so it loads at the same cost; the same
        // matters on the same samples. Its rim takes the outer three samples (240 units), its foot
        // a wall 640 high, so that the starts, 640 units in from the edges, stand 400 units from
        // its foot.
        *s = map_rolling_source(129, 129, 80.0f);
        for (float& h : s->heights) h *= 10.0f;
        raise_rim(s, wide_rim_band, valley_rim_height, valley_rim_foot);
        hunt_matters(s);
        s->cell_size = 2048;
        return true;
    }
    if (name == "menu") {
        // The front end's valley behind the menus: 7680 units square (about 150 m), a flat
        // clearing at y 0 where the pines and the windmill stand, opening south; mountains rise
        // to some 2400 along the north edge, hills to 900 along the east and west edges and a
        // low bank of 300 along the south edge, so that a camera on the bank looking north sees
        // ground up to its horizon. Grass (1) below 700, dirt (2) above.
        *s = map_source_t{};
        s->width = 129;
        s->depth = 129;
        s->spacing = 60.0f;
        s->cell_size = 2048;
        s->heights.resize(size_t{129} * 129);
        const auto ramp = [](float v) { return std::clamp(v, 0.0f, 1.0f) * std::clamp(v, 0.0f, 1.0f); };
        for (uint32_t j = 0; j < 129; ++j)
            for (uint32_t i = 0; i < 129; ++i) {
                const float x = 60.0f * static_cast<float>(i), z = 60.0f * static_cast<float>(j);
                const float north = 2400.0f * ramp((3200.0f - z) / 3200.0f) * (0.75f + 0.25f * std::sin(x * 0.0016f));
                const float sides = 900.0f * ramp((std::fabs(x - 3840.0f) - 1600.0f) / 2240.0f) *
                                    (0.8f + 0.2f * std::cos(z * 0.0021f));
                const float south = 300.0f * ramp((z - 6000.0f) / 1680.0f);
                s->heights[size_t{j} * 129 + i] = north + sides + south;
            }
        s->quad_matters.resize(size_t{128} * 128);
        for (uint32_t j = 0; j < 128; ++j)
            for (uint32_t i = 0; i < 128; ++i) s->quad_matters[size_t{j} * 128 + i] = s->heights[size_t{j} * 129 + i] > 700.0f ? 2 : 1;
        return true;
    }
    if (name == "range") {
        // The shooting range of the test range and the mini games: flat ground 2000 units across
        // (x) and 6000 along the line of fire (z), grass (1) with three dirt (2) lanes running
        // from the bench to the backstop; the bench (wood, 9) across the middle lane near the
        // +z end, a post (wood) beside each lane at 25, 50 and 100 m from the bench, and an earth
        // backstop (dirt) 400 high across the far end.
        *s = map_source_t{};
        s->width = 41;
        s->depth = 121;
        s->spacing = 50.0f;
        s->heights.assign(size_t{s->width} * s->depth, 0.0f);
        // A bank round the range, four samples (200 units) rising 600 to the edge: the hunter
        // behind the bench and on the lanes stays on the range's ground.
        raise_rim(s, range_rim_band, range_rim_height);
        s->cell_size = 1024;
        s->quad_matters.assign(size_t{40} * 120, 1);
        for (uint32_t j = 6; j < 110; ++j)
            for (uint32_t i : {12u, 13u, 14u, 15u, 18u, 19u, 20u, 21u, 24u, 25u, 26u, 27u})
                s->quad_matters[size_t{j} * 40 + i] = 2;
        s->boxes.push_back({{940, 0, 5530}, {1060, 40, 5570}, 9});
        for (float z : {4370.0f, 3120.0f, 620.0f})
            for (float x : {560.0f, 1440.0f}) s->boxes.push_back({{x - 5, 0, z - 5}, {x + 5, 120, z + 5}, 9});
        s->boxes.push_back({{100, 0, 150}, {1900, 400, 400}, 2});
        return true;
    }
    *s = flat_test_ground();
    if (name == "two_matters") {
        // Matter 1 where x < 400, matter 2 beyond.
        s->chunk_matters = {1, 2, 1, 2};
    } else if (name == "steep") {
        // Flat where x <= 400, then rising 75 per 50 along x up to 600 at x 800: a slope whose
        // normal has y = 0.555, too steep to stand on.
        for (uint32_t j = 0; j < s->depth; ++j)
            for (uint32_t i = 9; i < s->width; ++i) s->heights[j * s->width + i] = 75.0f * static_cast<float>(i - 8);
    } else if (name == "wet") {
        // A basin 40 deep under x and z 300..500, its water at y -10.
        for (uint32_t j = 6; j <= 10; ++j)
            for (uint32_t i = 6; i <= 10; ++i) s->heights[j * s->width + i] = -40.0f;
        s->water_level = -10.0f;
    } else if (name == "trophy_room") {
        // The trophy room: walls of 300 round the floor (matter 6) and two plinths 20 high
        // (matter 2) in its middle, 200 apart along x, the stands the room's player starts name.
        s->boxes.push_back({{0, 0, 0}, {20, 300, 800}, 6});
        s->boxes.push_back({{780, 0, 0}, {800, 300, 800}, 6});
        s->boxes.push_back({{20, 0, 0}, {780, 300, 20}, 6});
        s->boxes.push_back({{20, 0, 780}, {780, 300, 800}, 6});
        s->boxes.push_back({{250, 0, 350}, {350, 20, 450}, 2});
        s->boxes.push_back({{450, 0, 350}, {550, 20, 450}, 2});
    } else if (name == "room") {
        // A wall across the ground at x 500..540, 300 high (matter 6), and a low ceiling: a
        // floating slab over x 150..350, z 300..500 whose underside is 80 above the ground, room
        // for a crouching hunter (75) but not for a standing one (100) (matter 10).
        s->boxes.push_back({{500, 0, 0}, {540, 300, 800}, 6});
        s->boxes.push_back({{150, 80, 300}, {350, 130, 500}, 10});
    } else {
        return false;
    }
    return true;
}
