#include "tools/psx_scenery.h"

#include <array>
#include <cmath>

#include "tools/psx_builder.h"
#include "tools/psx_shapes.h"

namespace {

constexpr float texture_tile = 64.0f;   // world units a texture repeat covers on a part

// Matter ids of data/materials/matters.txt.
constexpr uint32_t matter_rock = 6;
constexpr uint32_t matter_wood = 9;
constexpr uint32_t matter_metal = 10;
constexpr uint32_t matter_glass = 11;
constexpr uint32_t matter_foliage = 14;
constexpr uint32_t matter_leaves = 15;

constexpr uint32_t solid = psx::part_visible | psx::part_collide;
constexpr uint32_t shown = psx::part_visible;

struct box_t {
    const char* part;
    uint32_t flags;     // psx::part_visible, psx::part_collide
    int material;       // index in the model's material table
    float lo[3], hi[3];
};

const float origin[3] = {0, 0, 0};
const float upright[4] = {0, 0, 0, 1};

// Adds one box part per row on bone (-1, no bone: the part stays where it is built; a bone
// bends it as a deformed part).
void add_boxes(psx_builder_t* b, const std::vector<box_t>& boxes, int bone = -1)
{
    for (const box_t& x : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_faces(x.lo, x.hi, bone, texture_tile, &v, &idx);
        b->add_part(x.part, x.flags, x.material, 0, bone, v, idx);
    }
}

// Variant "high" over the first high_parts parts, "low" over the rest.
void add_levels(psx_builder_t* b, uint32_t high_parts)
{
    b->add_variant("high", 0, high_parts);
    b->add_variant("low", high_parts, static_cast<uint32_t>(b->parts.size()) - high_parts);
}

std::vector<uint8_t> lamp_post()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int wood = b.add_material("/materials/scenery/wood.mat", matter_wood);
    const int metal = b.add_material("/materials/scenery/metal.mat", matter_metal);
    const int dark = b.add_material("/materials/scenery/lamp_day.mat", matter_glass);
    const int lit = b.add_material("/materials/scenery/lamp_night.mat", matter_glass);
    const std::vector<box_t> high = {
        {"post", solid, wood, {-6, 0, -6}, {6, 200, 6}},
        {"arm", solid, metal, {-2, 190, -2}, {2, 194, 40}},
        {"day_lamp", shown, dark, {-6, 176, 32}, {6, 190, 44}},
        {"night_lamp", shown, lit, {-6, 176, 32}, {6, 190, 44}},
    };
    const std::vector<box_t> low = {
        {"post", solid, wood, {-6, 0, -6}, {6, 200, 6}},
        {"day_lamp", shown, dark, {-6, 176, 32}, {6, 194, 44}},
        {"night_lamp", shown, lit, {-6, 176, 32}, {6, 194, 44}},
    };
    add_boxes(&b, high);
    add_boxes(&b, low);
    add_levels(&b, static_cast<uint32_t>(high.size()));
    return b.bytes();
}

// A part of one or more closed solids on bone (-1: none).
struct solid_t {
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
};

void add_solid(psx_builder_t* b, const char* name, uint32_t flags, int material, int bone, const solid_t& s)
{
    b->add_part(name, flags, material, 0, bone, s.v, s.idx);
}

void add_box_to(solid_t* s, const float lo[3], const float hi[3], int bone)
{
    psx_box_faces(lo, hi, bone, texture_tile, &s->v, &s->idx);
}

// A ring round the y axis at height y.
psx_ring_t level(float y, float r) { return {{0, y, 0}, r, r}; }

// The corners of a rock: each pulled in or out by a fixed pattern, so that the stone is lumpy
// but the same in every build.
void lumpy(int ring, int corner, float p[3])
{
    const float f = 1.0f + 0.13f * std::sin(static_cast<float>(corner) * 2.3f + static_cast<float>(ring) * 1.7f) +
                    0.07f * std::cos(static_cast<float>(corner) * 5.1f + static_cast<float>(ring) * 0.6f);
    p[0] *= f;
    p[2] *= f;
}

constexpr float hub_at[3] = {0, 400, -72};   // the sails' centre, in front of the cap

// Four sails on the bone "hub" at the front of the cap: each a spar from the hub and a lattice
// frame, trailing on one side of it, in a plane across z.
void add_sails(psx_builder_t* b, int hub, int material, bool detailed)
{
    solid_t s;
    const float hub_lo[3] = {-6, 394, -76}, hub_hi[3] = {6, 406, -48};
    if (detailed) add_box_to(&s, hub_lo, hub_hi, hub);
    for (int blade = 0; blade < 4; ++blade) {
        // Blade k points along (c, d) in the x-y plane; its frame trails along (-d, c).
        const float c = blade == 0 ? 1.0f : blade == 2 ? -1.0f : 0.0f, d = blade == 1 ? 1.0f : blade == 3 ? -1.0f : 0.0f;
        const auto box = [&](float along0, float along1, float side0, float side1, float z0, float z1) {
            const float x0 = c * along0 - d * side0, x1 = c * along1 - d * side1;
            const float y0 = d * along0 + c * side0, y1 = d * along1 + c * side1;
            const float lo[3] = {hub_at[0] + std::fmin(x0, x1), hub_at[1] + std::fmin(y0, y1), hub_at[2] + z0};
            const float hi[3] = {hub_at[0] + std::fmax(x0, x1), hub_at[1] + std::fmax(y0, y1), hub_at[2] + z1};
            add_box_to(&s, lo, hi, hub);
        };
        if (detailed) box(4, 150, -3, 3, -3, 3);        // the spar
        box(30, 148, 3, 34, -1, 1);                     // the sail cloth on its frame
        if (detailed) box(30, 148, 34, 37, -2, 2);      // the frame's outer rail
    }
    add_solid(b, "sails", shown, material, hub, s);
}

// A windmill: a tapering eight-sided tower, a pointed cap, and four sails on the bone "hub" in
// front of the cap, which windmill_turn.psa turns.
std::vector<uint8_t> windmill()
{
    psx_builder_t b;
    const int root = b.add_bone("root", -1, origin, upright);
    const int hub = b.add_bone("hub", root, hub_at, upright);
    const int wood = b.add_material("/materials/scenery/wood.mat", matter_wood);
    for (int detail = 1; detail >= 0; --detail) {
        const int sides = detail ? 8 : 6;
        solid_t tower;
        psx_upright_tube({level(-10, 72), level(380, 48)}, sides, -1, texture_tile, &tower.v, &tower.idx);
        add_solid(&b, "tower", solid, wood, -1, tower);
        solid_t cap;
        psx_upright_tube({level(372, 60), level(480, 0)}, sides, -1, texture_tile, &cap.v, &cap.idx);
        const float axle_lo[3] = {-5, 395, -50}, axle_hi[3] = {5, 405, -30};
        add_box_to(&cap, axle_lo, axle_hi, -1);
        add_solid(&b, "cap", shown, wood, -1, cap);
        add_sails(&b, hub, wood, detail != 0);
    }
    add_levels(&b, 3);
    return b.bytes();
}

std::vector<uint8_t> windmill_turn()
{
    psa_builder_t a;
    a.frame_rate = 8.0f;
    a.tracks = {"root", "hub"};
    constexpr int frames = 64;   // eight seconds a turn
    for (int f = 0; f <= frames; ++f) {
        psx::key_t root{};
        root.rotation[3] = 1.0f;
        psx::key_t turn{};
        const float half = static_cast<float>(M_PI) * static_cast<float>(f) / frames;
        for (int k = 0; k < 3; ++k) turn.position[k] = hub_at[k];
        turn.rotation[2] = std::sin(half);
        turn.rotation[3] = std::cos(half);
        a.keys.push_back(root);
        a.keys.push_back(turn);
    }
    return a.bytes();
}

// A boulder: a lumpy rounded stone, wider than high, its foot a little under the ground.
std::vector<uint8_t> boulder()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int stone = b.add_material("/materials/scenery/stone.mat", matter_rock);
    solid_t high, low;
    psx_upright_tube({{{0, -8, 0}, 48, 38}, {{2, 18, -1}, 56, 45}, {{0, 40, 2}, 47, 37}, {{-3, 54, 0}, 28, 22}, {{-2, 60, 1}, 8, 6}},
                     9, -1, texture_tile, &high.v, &high.idx, lumpy);
    psx_upright_tube({{{0, -8, 0}, 50, 40}, {{0, 30, 0}, 54, 43}, {{-2, 60, 0}, 16, 12}}, 6, -1, texture_tile, &low.v, &low.idx,
                     lumpy);
    add_solid(&b, "rock", solid, stone, -1, high);
    add_solid(&b, "rock", solid, stone, -1, low);
    add_levels(&b, 1);
    return b.bytes();
}

// A pine crown of layered cones, each narrower and higher than the one below: bottom height,
// base radius, top height.
struct tier_t {
    float base, radius, top;
};

// A pine: a colliding, tapering "trunk" and a "crown" of layered cones on the bone "sway" that
// the wind turns; the bone "t_stand" marks where a tree stand hangs on the trunk, 2.4 m up on
// its +z side.
std::vector<uint8_t> pine()
{
    psx_builder_t b;
    const int root = b.add_bone("root", -1, origin, upright);
    const float sway_at[3] = {0, 200, 0};
    const float stand_at[3] = {0, 120, 14};
    const int sway = b.add_bone("sway", root, sway_at, upright);
    (void)b.add_bone("t_stand", root, stand_at, upright);
    const int bark = b.add_material("/materials/plants/bark.mat", matter_wood);
    const int needles = b.add_material("/materials/plants/needles.mat", matter_foliage);
    const std::vector<tier_t> tiers[2] = {{{190, 150, 400}, {320, 124, 520}, {440, 94, 640}, {560, 60, 790}},
                                          {{190, 145, 480}, {420, 100, 790}}};
    for (int level_of_detail = 0; level_of_detail < 2; ++level_of_detail) {
        const int sides = level_of_detail == 0 ? 7 : 5;
        solid_t trunk, crown;
        psx_upright_tube({level(-10, 15), level(640, 6)}, level_of_detail == 0 ? 6 : 4, -1, texture_tile, &trunk.v, &trunk.idx);
        for (const tier_t& t : tiers[level_of_detail])
            psx_upright_tube({level(t.base, t.radius), level(t.top, 0)}, sides, sway, texture_tile, &crown.v, &crown.idx);
        add_solid(&b, "trunk", solid, bark, -1, trunk);
        add_solid(&b, "crown", shown, needles, sway, crown);
    }
    add_levels(&b, 2);
    return b.bytes();
}

// A fern: "fronds" arching out from the middle and drooping at their tips, cards of two sides;
// nothing that collides.
std::vector<uint8_t> fern()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int leaves = b.add_material("/materials/plants/fern.mat", matter_leaves);
    for (int level_of_detail = 0; level_of_detail < 2; ++level_of_detail) {
        const int fronds = level_of_detail == 0 ? 7 : 4;
        // Along the frond: distance out, height and half width at each station.
        const std::vector<std::array<float, 3>> stations =
            level_of_detail == 0 ? std::vector<std::array<float, 3>>{{0, 2, 2}, {22, 30, 9}, {46, 40, 8}, {66, 26, 2}}
                                 : std::vector<std::array<float, 3>>{{0, 2, 2}, {34, 36, 9}, {66, 26, 2}};
        solid_t s;
        for (int f = 0; f < fronds; ++f) {
            const float a = 6.2831853f * (static_cast<float>(f) + 0.3f * static_cast<float>(f % 2)) / static_cast<float>(fronds);
            const float dx = std::cos(a), dz = std::sin(a);
            // Longer and shorter fronds in turn.
            const float reach = f % 2 ? 0.8f : 1.0f;
            std::vector<std::array<float, 3>> left, right;
            for (const auto& st : stations) {
                const float out = st[0] * reach, up = st[1] * reach, half = st[2];
                left.push_back({dx * out - dz * half, up, dz * out + dx * half});
                right.push_back({dx * out + dz * half, up, dz * out - dx * half});
            }
            psx_sheet(left, right, -1, &s.v, &s.idx);
        }
        add_solid(&b, "fronds", shown, leaves, -1, s);
    }
    add_levels(&b, 1);
    return b.bytes();
}

// A tree stump: one colliding "stump" of wood, flared at its foot.
std::vector<uint8_t> stump()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int bark = b.add_material("/materials/plants/bark.mat", matter_wood);
    solid_t high, low;
    psx_upright_tube({level(-6, 36), level(8, 31), level(45, 27)}, 8, -1, texture_tile, &high.v, &high.idx, lumpy);
    psx_upright_tube({level(-6, 34), level(45, 27)}, 5, -1, texture_tile, &low.v, &low.idx);
    add_solid(&b, "stump", solid, bark, -1, high);
    add_solid(&b, "stump", solid, bark, -1, low);
    add_levels(&b, 1);
    return b.bytes();
}

// A hunting hide of boards, 2.6 m square and 2 m to the eaves: a shooting slot across its front
// (-z), a door in its back, a pitched roof. Every part collides, so a hunter walks round it or
// in through the door.
std::vector<uint8_t> hide()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int wood = b.add_material("/materials/scenery/wood.mat", matter_wood);
    const std::vector<box_t> walls = {
        {"front", solid, wood, {-65, -14, -65}, {65, 62, -60}},     // below the slot
        {"front", solid, wood, {-65, 84, -65}, {65, 100, -60}},     // above it
        {"post", solid, wood, {-65, 62, -65}, {-55, 84, -60}},      // either side of it
        {"post", solid, wood, {55, 62, -65}, {65, 84, -60}},
        {"side", solid, wood, {-65, -14, -60}, {-60, 100, 65}},
        {"side", solid, wood, {60, -14, -60}, {65, 100, 65}},
        {"back", solid, wood, {-60, -14, 60}, {-18, 100, 65}},      // either side of the door
        {"back", solid, wood, {18, -14, 60}, {60, 100, 65}},
        {"back", solid, wood, {-18, 90, 60}, {18, 100, 65}},        // over it
        {"bench", solid, wood, {-55, 40, -20}, {55, 46, 0}},
    };
    add_boxes(&b, walls);
    // The roof: a ridge along x over the middle, its eaves over the walls.
    solid_t roof;
    const auto gable = [](int ring, int corner, float p[3]) {
        const float z[3] = {-72, 0, 72}, y[3] = {98, 132, 98};
        p[0] = ring == 0 ? -72.0f : 72.0f;
        p[1] = y[corner];
        p[2] = z[corner];
    };
    const float up[3] = {0, 1, 0}, across[3] = {0, 0, 1};
    psx_tube({{{-72, 109, 0}, 1, 1}, {{72, 109, 0}, 1, 1}}, 3, up, across, -1, texture_tile, &roof.v, &roof.idx, gable);
    add_solid(&b, "roof", solid, wood, -1, roof);
    b.add_variant("high", 0, static_cast<uint32_t>(b.parts.size()));
    b.add_variant("low", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

}  // namespace

std::vector<psx_scenery_file_t> psx_scenery_files()
{
    return {
        {"lamp_post.psx", lamp_post()},
        {"windmill.psx", windmill()},
        {"windmill_turn.psa", windmill_turn()},
        {"boulder.psx", boulder()},
        {"pine.psx", pine()},
        {"fern.psx", fern()},
        {"stump.psx", stump()},
        {"hide.psx", hide()},
    };
}
