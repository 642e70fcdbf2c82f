#include "tools/map_picture.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/psm/psx_format.h"

namespace {

// Matters of data/materials/matters.txt the map tells apart.
constexpr uint32_t matter_dirt = 2, matter_gravel = 5;   // 2 to 5: dirt, mud, sand, gravel
constexpr uint32_t matter_rock = 6;
constexpr uint32_t matter_water = 13;
constexpr uint32_t matter_foliage = 14, matter_branches = 16;   // foliage, leaves, branches

constexpr float tree_least_height = 300.0f;       // units: a foliage model lower than this is undergrowth
constexpr float building_least_height = 100.0f;   // units: a colliding model lower than this is not drawn
constexpr float walk_slope = 1.02f;               // height over distance of the steepest walkable ground
                                                  //   (a face whose normal's y is 0.7)
constexpr float line_step = 10.0f;                // units of height between two height lines
constexpr int bold_every = 5;                     // every fifth height line is bolder
constexpr float flat_rise = 1e-3f;                // units of height across a texel below which ground is flat
constexpr float wood_spacing = 550.0f;            // units (11 m): trees standing closer stand together
constexpr int wood_least_trees = 3;               // trees standing together that make a wood
constexpr float crown_reach = 1.2f;               // a wood spreads this far round its trees' crowns...
constexpr float gap_reach = 0.6f;                 // ...and over this much of the way to the nearest tree
constexpr float wood_merge = 80.0f;               // units over which the trees of a wood blend

// The legend's colours.
const rgba_t meadow = rgb(0.80f, 0.86f, 0.62f);
const rgba_t open_ground = rgb(0.87f, 0.75f, 0.53f);
const rgba_t cliff = rgb(0.62f, 0.60f, 0.56f);
const rgba_t cliff_hatch = rgb(0.50f, 0.48f, 0.45f);
const rgba_t water = rgb(0.56f, 0.74f, 0.92f);
const rgba_t shore = rgb(0.22f, 0.42f, 0.72f);
const rgba_t height_line = rgb(0.55f, 0.38f, 0.22f);
const rgba_t wood = rgb(0.33f, 0.52f, 0.28f);
const rgba_t wood_dark = rgb(0.17f, 0.35f, 0.15f);
const rgba_t stone = rgb(0.34f, 0.33f, 0.32f);
const rgba_t building = rgb(0.80f, 0.14f, 0.10f);
const rgba_t ink = rgb(0.08f, 0.07f, 0.06f);

// ---- what the level places ----

// What a definition's model shows on the map, in the model's frame.
struct look_t {
    bool drawn = false;
    map_mark_t::kind_t kind = map_mark_t::tree;
    float centre[2] = {};   // x, z of its middle
    float half[2] = {};     // half extents along x and z; a radius in half[0]
};

look_t look_of(const std::vector<map_model_part_t>& parts)
{
    look_t look;
    float top = -1e30f, crown = 0.0f, lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
    bool foliage = false, collides = false, all_rock = true;
    for (const map_model_part_t& part : parts) {
        const bool leafy = part.matter >= matter_foliage && part.matter <= matter_branches;
        const bool solid = (part.flags & psx::part_collide) != 0;
        foliage = foliage || (leafy && (part.flags & psx::part_visible));
        collides = collides || solid;
        if (solid && part.matter != matter_rock) all_rock = false;
        for (const auto& p : part.positions) {
            top = std::max(top, p[1]);
            if (leafy) crown = std::max(crown, std::hypot(p[0], p[2]));
            if (!solid) continue;
            lo[0] = std::min(lo[0], p[0]);
            lo[1] = std::min(lo[1], p[2]);
            hi[0] = std::max(hi[0], p[0]);
            hi[1] = std::max(hi[1], p[2]);
        }
    }
    if (foliage && top >= tree_least_height && crown > 0.0f) {
        look.drawn = true;
        look.kind = map_mark_t::tree;
        look.half[0] = look.half[1] = crown;
    } else if (collides && (all_rock || top >= building_least_height)) {
        look.drawn = true;
        look.kind = all_rock ? map_mark_t::rock : map_mark_t::building;
        for (int a = 0; a < 2; ++a) {
            look.centre[a] = (lo[a] + hi[a]) * 0.5f;
            look.half[a] = (hi[a] - lo[a]) * 0.5f;
        }
        if (all_rock) look.half[0] = look.half[1] = std::max(look.half[0], look.half[1]);
    }
    return look;
}

// ---- the ground ----

// The field a picture is painted from: the source's heights in world units, and its matters.
class field_t {
public:
    const map_source_t& s;   // borrowed from the caller of map_picture_paint

    explicit field_t(const map_source_t& source) : s(source) {}

    float width() const { return s.spacing * static_cast<float>(s.width - 1); }   // units along x
    float depth() const { return s.spacing * static_cast<float>(s.depth - 1); }   // units along z

    // The height at (x, z), bilinear between the samples, held at the field's edges.
    float height(float x, float z) const
    {
        const float gx = std::clamp(x / s.spacing, 0.0f, static_cast<float>(s.width - 1));
        const float gz = std::clamp(z / s.spacing, 0.0f, static_cast<float>(s.depth - 1));
        const uint32_t i = std::min(static_cast<uint32_t>(gx), s.width - 2), j = std::min(static_cast<uint32_t>(gz), s.depth - 2);
        const float fx = gx - static_cast<float>(i), fz = gz - static_cast<float>(j);
        const float near = at(i, j) + (at(i + 1, j) - at(i, j)) * fx;
        const float far = at(i, j + 1) + (at(i + 1, j + 1) - at(i, j + 1)) * fx;
        return near + (far - near) * fz;
    }

    // How steep the ground is at (x, z): height over distance across the spacing round it.
    float slope(float x, float z) const
    {
        const float d = s.spacing * 0.5f;
        const float sx = (height(x + d, z) - height(x - d, z)) / (2.0f * d);
        const float sz = (height(x, z + d) - height(x, z - d)) / (2.0f * d);
        return std::sqrt(sx * sx + sz * sz);
    }

    // The matter of the quad under (x, z): its own, else its chunk's, else the terrain's.
    uint32_t matter(float x, float z) const
    {
        const uint32_t qx = s.width - 1, qz = s.depth - 1;
        const auto i = static_cast<uint32_t>(std::clamp(x / s.spacing, 0.0f, static_cast<float>(qx - 1)));
        const auto j = static_cast<uint32_t>(std::clamp(z / s.spacing, 0.0f, static_cast<float>(qz - 1)));
        if (s.quad_matters.size() == size_t{qx} * qz) return s.quad_matters[size_t{j} * qx + i];
        const uint32_t tiles_x = (qx + s.tile_quads - 1) / s.tile_quads, tiles_z = (qz + s.tile_quads - 1) / s.tile_quads;
        const size_t chunk = size_t{j / s.tile_quads} * tiles_x + i / s.tile_quads;
        if (s.chunk_matters.size() == size_t{tiles_x} * tiles_z) return s.chunk_matters[chunk];
        return s.terrain_matter;
    }

private:
    float at(uint32_t i, uint32_t j) const { return s.heights[size_t{j} * s.width + i]; }
};

// The distance in texels from (x, z) to where f crosses 0, by f over its change across one
// texel: negative where f is negative. texel is the world units a texel covers.
template <typename F>
float edge_texels(const F& f, float x, float z, float texel)
{
    const float h = texel * 0.5f;
    const float value = f(x, z);
    const float dx = f(x + h, z) - f(x - h, z), dz = f(x, z + h) - f(x, z - h);
    const float change = std::sqrt(dx * dx + dz * dz);
    return change > 1e-6f ? value / change : (value < 0.0f ? -1e9f : 1e9f);
}

// The polynomial smooth minimum of a and b, blending over k.
float smooth_min(float a, float b, float k)
{
    const float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return b + (a - b) * h - k * h * (1.0f - h);
}

// A shape at signed distance d (texels) filled with fill and edged with a line of width edge.
rgba_t shape(const rgba_t& below, float d, const rgba_t& fill, const rgba_t& line, float edge)
{
    const rgba_t c = over(below, line, cover(d));
    return over(c, fill, cover(d + edge));
}

// Paints the texels of one picture: the ground, then the woods, then the single things.
class painter_t {
    field_t field;
    const std::vector<map_mark_t>& marks;   // borrowed from the caller of map_picture_paint
    float texel;                   // world units a texel covers
    std::vector<float> cover_of;   // per mark: the radius a tree of a wood covers, units; 0 for others

public:
    painter_t(const map_source_t& ground, const std::vector<map_mark_t>& placed, int side)
        : field(ground), marks(placed), texel(field.width() / static_cast<float>(side))
    {
        // Trees standing within wood_spacing of each other, directly or through others, stand
        // together; wood_least_trees or more of them make a wood. Each tree of a wood covers its
        // crown spread by crown_reach, or gap_reach of the way to its nearest neighbour when that
        // is more, so that the wood closes over the gaps between its trees.
        std::vector<int> group(marks.size());
        for (size_t i = 0; i < marks.size(); ++i) group[i] = static_cast<int>(i);
        const auto root = [&](int i) {
            while (group[static_cast<size_t>(i)] != i) i = group[static_cast<size_t>(i)];
            return i;
        };
        std::vector<float> nearest(marks.size(), 1e30f);
        for (size_t i = 0; i < marks.size(); ++i)
            for (size_t j = i + 1; j < marks.size(); ++j) {
                const map_mark_t &a = marks[i], &b = marks[j];
                if (a.kind != map_mark_t::tree || b.kind != map_mark_t::tree) continue;
                const float apart = std::hypot(a.x - b.x, a.z - b.z);
                nearest[i] = std::min(nearest[i], apart);
                nearest[j] = std::min(nearest[j], apart);
                if (apart <= wood_spacing) group[static_cast<size_t>(root(static_cast<int>(i)))] = root(static_cast<int>(j));
            }
        std::map<int, int> sizes;
        for (size_t i = 0; i < marks.size(); ++i) ++sizes[root(static_cast<int>(i))];
        cover_of.assign(marks.size(), 0.0f);
        for (size_t i = 0; i < marks.size(); ++i)
            if (marks[i].kind == map_mark_t::tree && sizes[root(static_cast<int>(i))] >= wood_least_trees)
                cover_of[i] = std::max(marks[i].half[0] * crown_reach, nearest[i] * gap_reach);
    }

    rgba_t paint(const texel_t& t) const
    {
        const float x = t.u * field.width(), z = t.v * field.depth();
        const rgba_t paper = scale(rgb(1, 1, 1), 0.97f + 0.06f * fbm(t.u, t.v, 16, 16, 2, 172));
        rgba_t c = ground(x, z, t);
        c = rgb(c.r * paper.r, c.g * paper.g, c.b * paper.b);
        c = woods(c, x, z);
        return things(c, x, z);
    }

private:
    // The ground at (x, z) without what stands on it.
    rgba_t ground(float x, float z, const texel_t& t) const
    {
        const map_source_t& s = field.s;
        const uint32_t matter = field.matter(x, z);
        const float h = field.height(x, z);
        // The height's change across one texel, which turns heights into texels.
        const float half = texel * 0.5f;
        const float rise_x = field.height(x + half, z) - field.height(x - half, z);
        const float rise_z = field.height(x, z + half) - field.height(x, z - half);
        const float rise = std::sqrt(rise_x * rise_x + rise_z * rise_z);
        // Water: the source's standing water over lower ground, or water's own matter.
        if (matter == matter_water) return water;
        if (s.water_level > map_no_water) {
            // Texels to the shore, negative in the water; flat ground is all one or the other.
            const float wet = rise > flat_rise ? (h - s.water_level) / rise : (h < s.water_level ? -1e9f : 1e9f);
            if (wet < 0.5f) return over(water, shore, cover(std::fabs(wet + 0.5f) - 0.6f));
        }
        // Too steep to walk: grey, hatched across, with a dark line along its foot.
        const float steep = edge_texels([&](float px, float pz) { return walk_slope - field.slope(px, pz); }, x, z, texel);
        if (matter == matter_rock || steep < 0.0f) {
            const float hatch = std::fabs(std::fmod(t.x() + t.y(), 4.0f) - 2.0f) - 0.6f;
            rgba_t c = over(cliff, cliff_hatch, cover(hatch));
            return matter == matter_rock ? c : over(c, ink, 0.85f * cover(-steep - 1.0f));
        }
        rgba_t c = matter >= matter_dirt && matter <= matter_gravel ? open_ground : meadow;
        // A height line every line_step units, every bold_every-th bolder: the texels to the
        // nearest line's height. Flat ground has none.
        if (rise > flat_rise) {
            const float steps = h / line_step;
            const float line = std::fabs(steps - std::round(steps)) * line_step / rise;
            const bool bold = std::lround(steps) % bold_every == 0;
            c = over(c, height_line, (bold ? 0.95f : 0.75f) * cover(line - (bold ? 0.85f : 0.45f)));
        }
        // The near side of the steep ground's foot keeps its line.
        return over(c, ink, 0.85f * cover(steep - 1.0f));
    }

    // The woods over the ground: the blended crowns of their trees, each crown marked inside.
    rgba_t woods(const rgba_t& below, float x, float z) const
    {
        float d = 1e30f, crown = 1e30f;
        for (size_t i = 0; i < marks.size(); ++i) {
            if (cover_of[i] <= 0.0f) continue;
            const map_mark_t& m = marks[i];
            const float to = std::hypot(x - m.x, z - m.z);
            if (to > cover_of[i] + 4.0f * wood_merge + 4.0f * texel) continue;
            d = smooth_min(d, to - cover_of[i], wood_merge);
            crown = std::min(crown, to - m.half[0] * 0.45f);
        }
        if (d > 4.0f * texel) return below;
        rgba_t c = shape(below, d / texel, rgb(wood.r, wood.g, wood.b, 0.9f), wood_dark, 1.2f);
        return over(c, wood_dark, 0.55f * cover(crown / texel));
    }

    // The single trees, rocks, walls and buildings.
    rgba_t things(rgba_t c, float x, float z) const
    {
        for (const map_box_t& b : field.s.boxes) {
            const float cx = (b.min[0] + b.max[0]) * 0.5f, cz = (b.min[2] + b.max[2]) * 0.5f;
            const float hx = std::max((b.max[0] - b.min[0]) * 0.5f, 0.75f * texel);
            const float hz = std::max((b.max[2] - b.min[2]) * 0.5f, 0.75f * texel);
            c = over(c, ink, cover(sd_box(x, z, cx, cz, hx, hz) / texel));
        }
        for (size_t i = 0; i < marks.size(); ++i) {
            const map_mark_t& m = marks[i];
            if (cover_of[i] > 0.0f) continue;
            // Each mark is drawn at least a few texels across, so that it reads at the map's scale.
            const float reach = std::max(std::max(m.half[0], m.half[1]) * 2.0f, 8.0f * texel);
            if (std::fabs(x - m.x) > reach + 2.0f * texel || std::fabs(z - m.z) > reach + 2.0f * texel) continue;
            if (m.kind == map_mark_t::tree) {
                const float r = std::max(m.half[0], 2.5f * texel);
                c = shape(c, std::hypot(x - m.x, z - m.z) / texel - r / texel, wood, wood_dark, 1.2f);
                c = over(c, wood_dark, cover(std::hypot(x - m.x, z - m.z) / texel - 0.8f));
            } else if (m.kind == map_mark_t::rock) {
                const float r = std::max(m.half[0], 3.0f * texel);
                c = shape(c, std::hypot(x - m.x, z - m.z) / texel - r / texel, stone, ink, 1.0f);
            } else {
                // In the building's own frame (its front, -z, the side its model faces); drawn twice
                // its size, and no smaller than five texels across the half.
                const float yaw = m.yaw * 0.017453293f;
                const float dx = x - m.x, dz = z - m.z;
                const float across = dx * std::cos(yaw) - dz * std::sin(yaw);
                const float back = dx * std::sin(yaw) + dz * std::cos(yaw);
                const float hx = std::max(m.half[0] * 2.0f, 5.0f * texel) / texel, hz = std::max(m.half[1] * 2.0f, 5.0f * texel) / texel;
                const float ax = across / texel, az = back / texel;
                c = shape(c, sd_box(ax, az, 0, 0, hx, hz), building, ink, 1.0f);
                c = over(c, ink, cover(sd_box(ax, az, 0, -hz + 1.5f, hx - 1.0f, 1.0f)));
            }
        }
        return c;
    }
};

}  // namespace

bool map_marks_of(const std::string& data_dir, const std::vector<map_placement_t>& placements, std::vector<map_mark_t>* out,
                  std::string* why)
{
    std::map<std::string, std::vector<map_model_part_t>> models;   // by definition path
    if (!map_read_models(data_dir, placements, &models, why)) return false;
    std::map<std::string, look_t> looks;
    for (const auto& [def, parts] : models) looks[def] = look_of(parts);
    for (const map_placement_t& p : placements) {
        const look_t& look = looks[p.def];
        if (!look.drawn) continue;
        map_mark_t m;
        m.kind = look.kind;
        m.yaw = p.yaw;
        const float sx = std::fabs(p.scale[0]), sz = std::fabs(p.scale[2]);
        // The model's middle, scaled and turned with it (yaw 90 turns its forward, -z, to -x).
        const float yaw = p.yaw * 0.017453293f;
        const float cx = look.centre[0] * sx, cz = look.centre[1] * sz;
        m.x = p.position[0] + cx * std::cos(yaw) + cz * std::sin(yaw);
        m.z = p.position[2] - cx * std::sin(yaw) + cz * std::cos(yaw);
        if (look.kind == map_mark_t::building) {
            m.half[0] = look.half[0] * sx;
            m.half[1] = look.half[1] * sz;
        } else {
            m.half[0] = m.half[1] = look.half[0] * std::max(sx, sz);
        }
        out->push_back(m);
    }
    return true;
}

texture_image_t map_picture_paint(const map_source_t& ground, const std::vector<map_mark_t>& marks, int side)
{
    const bool usable = ground.width >= 2 && ground.depth >= 2 && ground.heights.size() == size_t{ground.width} * ground.depth &&
                        ground.spacing > 0.0f && std::isfinite(ground.spacing) && ground.tile_quads >= 1;
    if (!usable || side < 16 || side > 4096 || (side & (side - 1)) != 0) return {};
    const painter_t painter(ground, marks, side);
    return texture_paint_with(side, side, [&](const texel_t& t) { return painter.paint(t); });
}

bool map_picture_files(const map_source_t& ground, const std::vector<map_mark_t>& marks, int side, const std::string& folder,
                       std::vector<map_file_t>* files, std::string* why)
{
    const texture_image_t picture = map_picture_paint(ground, marks, side);
    const std::string png = picture.rgba.empty() ? std::string() : texture_png_bytes(picture);
    if (png.empty()) {
        *why = "cannot paint the map picture of " + std::to_string(side) + " texels";
        return false;
    }
    files->push_back({"map.png", png});
    files->push_back({"map.tobj", "# The area's map, drawn by the map builder (tools/map_picture.cpp).\n" +
                                      texture_tobj_of(folder + "/map.png", side, side, false)});
    return true;
}
