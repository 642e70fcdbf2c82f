#include "tools/psx_scenery.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/psx_builder.h"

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

// Four sails on the bone "hub" at the front of the tower's top: a cross in the x-y plane.
void add_sails(psx_builder_t* b, int hub, int material)
{
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const float blades[4][2][3] = {{{-4, 0, -2}, {4, 120, 2}}, {{-4, -120, -2}, {4, 0, 2}},
                                   {{0, -4, -2}, {120, 4, 2}}, {{-120, -4, -2}, {0, 4, 2}}};
    for (const auto& blade : blades) psx_box_faces(blade[0], blade[1], hub, texture_tile, &v, &idx);
    b->add_part("sails", shown, material, 0, hub, v, idx);
}

std::vector<uint8_t> windmill()
{
    psx_builder_t b;
    const int root = b.add_bone("root", -1, origin, upright);
    const float hub_at[3] = {0, 400, -64};
    const int hub = b.add_bone("hub", root, hub_at, upright);
    const int wood = b.add_material("/materials/scenery/wood.mat", matter_wood);
    add_boxes(&b, {{"tower", solid, wood, {-60, 0, -60}, {60, 420, 60}}});
    add_sails(&b, hub, wood);
    add_boxes(&b, {{"tower", solid, wood, {-60, 0, -60}, {60, 420, 60}}});
    add_sails(&b, hub, wood);
    add_levels(&b, 2);
    return b.bytes();
}

std::vector<uint8_t> windmill_turn()
{
    psa_builder_t a;
    a.frame_rate = 8.0f;
    a.tracks = {"root", "hub"};
    constexpr int frames = 32;   // four seconds a turn
    for (int f = 0; f <= frames; ++f) {
        psx::key_t root{};
        root.rotation[3] = 1.0f;
        psx::key_t turn{};
        const float half = static_cast<float>(M_PI) * static_cast<float>(f) / frames;
        turn.position[1] = 400.0f;
        turn.position[2] = -64.0f;
        turn.rotation[2] = std::sin(half);
        turn.rotation[3] = std::cos(half);
        a.keys.push_back(root);
        a.keys.push_back(turn);
    }
    return a.bytes();
}

std::vector<uint8_t> boulder()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int stone = b.add_material("/materials/scenery/stone.mat", matter_rock);
    add_boxes(&b, {{"rock", solid, stone, {-50, 0, -40}, {50, 60, 40}}, {"rock", solid, stone, {-50, 0, -40}, {50, 60, 40}}});
    add_levels(&b, 1);
    return b.bytes();
}

// A pine: a colliding "trunk" and a "crown" on the bone "sway" that the wind turns; the bone
// "t_stand" marks where a tree stand hangs on the trunk, 2.4 m up on its +z side.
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
    for (int level = 0; level < 2; ++level) {
        add_boxes(&b, {{"trunk", solid, bark, {-12, 0, -12}, {12, 700, 12}}});
        add_boxes(&b, {{"crown", shown, needles, {-130, 220, -130}, {130, 760, 130}}}, sway);
    }
    add_levels(&b, 2);
    return b.bytes();
}

// A fern: one "fronds" part, nothing that collides.
std::vector<uint8_t> fern()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int leaves = b.add_material("/materials/plants/fern.mat", matter_leaves);
    add_boxes(&b, {{"fronds", shown, leaves, {-40, 0, -40}, {40, 50, 40}}, {"fronds", shown, leaves, {-40, 0, -40}, {40, 50, 40}}});
    add_levels(&b, 1);
    return b.bytes();
}

// A tree stump: one colliding "stump" of wood.
std::vector<uint8_t> stump()
{
    psx_builder_t b;
    (void)b.add_bone("root", -1, origin, upright);
    const int bark = b.add_material("/materials/plants/bark.mat", matter_wood);
    add_boxes(&b, {{"stump", solid, bark, {-30, 0, -30}, {30, 45, 30}}, {"stump", solid, bark, {-30, 0, -30}, {30, 45, 30}}});
    add_levels(&b, 1);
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
    };
}

int psx_scenery_write(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const psx_scenery_file_t& f : psx_scenery_files()) {
        const std::string path = folder + "/" + f.path;
        if (!psx_write_file(path.c_str(), f.bytes)) {
            std::fprintf(stderr, "psm_build: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
