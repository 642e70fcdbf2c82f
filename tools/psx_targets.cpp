#include "tools/psx_targets.h"

#include <cmath>

#include "tools/psx_builder.h"
#include "tools/psx_shapes.h"

namespace {

constexpr uint32_t matter_wood = 9;     // data/materials/matters.txt
constexpr uint32_t matter_flesh = 12;
constexpr uint32_t shown = psx::part_visible;
constexpr float pi = 3.14159265f;

struct box_part_t {
    const char* name;
    int material;         // index into the model's materials
    int bone;
    float lo[3], hi[3];
};

void add_parts(psx_builder_t* b, const std::vector<box_part_t>& parts, uint32_t matter)
{
    for (const box_part_t& p : parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_vertices(p.lo, p.hi, p.bone, &v, &idx);
        (void)b->add_part(p.name, shown, p.material, matter, p.bone, v, idx);
    }
    b->add_variant("default", 0, static_cast<uint32_t>(b->parts.size()));
}

// A ring of a scoring face: a square of the given half size round (0, centre_y), standing out
// of the face by depth units towards -z; the smaller rings stand further out, so that a shot
// meets the smallest ring that covers its point first.
box_part_t ring(const char* name, int material, float half, float centre_y, float depth)
{
    return {name, material, 0, {-half, centre_y - half, -depth}, {half, centre_y + half, 1.0f - depth}};
}

// The test range's board: a white backing 100 units square on two posts, its face 50 to 150
// above the ground, five rings scoring 2 to 10: the black 2 to 6, the white 8 and the red bull.
// The parts come in the order of the level's skins (white, red, white, black for the rest).
std::vector<uint8_t> board_model()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0}, upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    const int white = b.add_material("/materials/targets/board_white.mat", matter_wood);
    const int red = b.add_material("/materials/targets/ring_red.mat", matter_wood);
    const int black = b.add_material("/materials/targets/board_black.mat", matter_wood);
    add_parts(&b,
              {{"board", white, 0, {-50, 50, 0}, {50, 150, 4}},
               ring("10", red, 9.0f, 100.0f, 5.0f),
               ring("8", white, 18.0f, 100.0f, 4.0f),
               ring("6", black, 27.0f, 100.0f, 3.0f),
               ring("4", black, 36.0f, 100.0f, 2.0f),
               ring("2", black, 45.0f, 100.0f, 1.0f),
               {"post", black, 0, {-46, 0, 4}, {-40, 50, 10}},
               {"post", black, 0, {40, 0, 4}, {46, 50, 10}}},
              matter_wood);
    return b.bytes();
}

// The archery target: a straw butt 120 units wide on a wooden stand, its rings scoring 10, 25,
// 50 and 100 from the outside in, the gold at 80 above the ground. The level draws the whole
// target in one fading skin and the ring just hit in the flash skin.
std::vector<uint8_t> archery_model()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0}, upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    const int straw = b.add_material("/materials/targets/straw.mat", matter_wood);
    const int blue = b.add_material("/materials/targets/ring_blue.mat", matter_wood);
    const int red = b.add_material("/materials/targets/ring_red.mat", matter_wood);
    const int gold = b.add_material("/materials/targets/ring_gold.mat", matter_wood);
    add_parts(&b,
              {{"butt", straw, 0, {-60, 20, 0}, {60, 140, 30}},
               ring("100", gold, 13.0f, 80.0f, 4.0f),
               ring("50", red, 26.0f, 80.0f, 3.0f),
               ring("25", blue, 39.0f, 80.0f, 2.0f),
               ring("10", straw, 52.0f, 80.0f, 1.0f),
               {"stand", straw, 0, {-50, 0, 30}, {-44, 130, 36}},
               {"stand", straw, 0, {44, 0, 30}, {50, 130, 36}}},
              matter_wood);
    return b.bytes();
}

// ---- the running and flying targets ----

// An animation of a body: the root travels speed units a second along -z and bobs by bob units
// twice a cycle; the other bones swing about z by swing radians either way, mirrored in pairs.
struct body_anim_t {
    float speed;
    float seconds;
    float bob;
    float swing;
};

std::vector<uint8_t> run_anim(const psx_bone_rest_t* bones, int count, const body_anim_t& a)
{
    return psx_root_motion_anim(bones, count, a.seconds, 30.0f, [&](float t, std::vector<psx::key_t>* keys) {
        const float phase = 2.0f * pi * t / a.seconds;
        psx::key_t root{};
        root.position[1] = a.bob * std::fabs(std::sin(phase));
        root.position[2] = -a.speed * t;
        root.rotation[3] = 1.0f;
        keys->push_back(root);
        for (int i = 1; i < count; ++i) {
            psx::key_t k{};
            for (int c = 0; c < 3; ++c) k.position[c] = bones[i].position[c];
            const float angle = (i % 2 ? 1.0f : -1.0f) * a.swing * std::sin(phase);
            k.rotation[2] = std::sin(angle * 0.5f);
            k.rotation[3] = std::cos(angle * 0.5f);
            keys->push_back(k);
        }
    });
}

// A death: the body rolls onto its side about z over the given time and stays there; the other
// bones keep their rest.
std::vector<uint8_t> death_anim(const psx_bone_rest_t* bones, int count, float seconds)
{
    return psx_root_motion_anim(bones, count, seconds, 30.0f, [&](float t, std::vector<psx::key_t>* keys) {
        const float angle = 0.5f * pi * (t < seconds ? t / seconds : 1.0f);
        psx::key_t root{};
        root.rotation[2] = std::sin(angle * 0.5f);
        root.rotation[3] = std::cos(angle * 0.5f);
        keys->push_back(root);
        for (int i = 1; i < count; ++i) {
            psx::key_t k{};
            for (int c = 0; c < 3; ++c) k.position[c] = bones[i].position[c];
            k.rotation[3] = 1.0f;
            keys->push_back(k);
        }
    });
}

const psx_bone_rest_t squirrel_bones[] = {
    {"root", -1, {0, 0, 0}},
    {"tail", 0, {0, 10, 10}},
};
constexpr int squirrel_bone_count = 2;

// A mesh of one part: vertices and triangles.
struct mesh_t {
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
};

// A red squirrel on all fours, 32 units from nose to tail: a rounded body on four short legs, a
// head narrowing to the nose with two ears, and a bushy tail raised on its bone.
std::vector<uint8_t> squirrel_model()
{
    psx_builder_t b;
    psx_add_rest_bones(squirrel_bones, squirrel_bone_count, &b);
    const int fur = b.add_material("/materials/targets/squirrel_fur.mat", matter_flesh);
    constexpr float tile = 8.0f;
    mesh_t body, head, tail;
    psx_lying_tube({{{0, 7, 10}, 3.5f, 4}, {{0, 8, 3}, 5, 5.5f}, {{0, 9, -7}, 3.5f, 4}}, 6, 0, tile, &body.v, &body.idx);
    const float feet[4][2] = {{-3, -6}, {3, -6}, {-3, 7}, {3, 7}};
    for (const auto& at : feet) {
        const float lo[3] = {at[0] - 1.2f, 0, at[1] - 1.2f}, hi[3] = {at[0] + 1.2f, 6, at[1] + 1.2f};
        psx_box_faces(lo, hi, 0, tile, &body.v, &body.idx);
    }
    psx_lying_tube({{{0, 11, -9}, 3.5f, 3.5f}, {{0, 10.5f, -14}, 2.5f, 2.5f}, {{0, 10, -18}, 1, 1}}, 6, 0, tile, &head.v,
                   &head.idx);
    for (float side : {-1.0f, 1.0f}) {
        const float lo[3] = {side * 2.8f - 0.8f, 13.5f, -10}, hi[3] = {side * 2.8f + 0.8f, 17, -9};
        psx_box_faces(lo, hi, 0, tile, &head.v, &head.idx);
    }
    const float across[3] = {1, 0, 0}, back[3] = {0, -0.2f, 0.98f};
    psx_tube({{{0, 10, 11}, 2.5f, 2.5f}, {{0, 18, 14}, 4.5f, 4.5f}, {{0, 26, 15}, 4, 4}, {{0, 31, 13}, 1.5f, 1.5f}}, 6, across,
             back, 1, tile, &tail.v, &tail.idx);
    (void)b.add_part("body", shown, fur, matter_flesh, 0, body.v, body.idx);
    (void)b.add_part("head", shown, fur, matter_flesh, 0, head.v, head.idx);
    (void)b.add_part("tail", shown, fur, matter_flesh, 1, tail.v, tail.idx);
    b.add_variant("default", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

const psx_bone_rest_t eagle_bones[] = {
    {"root", -1, {0, 0, 0}},
    {"wing_l", 0, {-8, 2, 0}},
    {"wing_r", 0, {8, 2, 0}},
};
constexpr int eagle_bone_count = 3;

// An eagle in flight about its root: a rounded body, a head with its hooked beak, a fanned tail,
// and wings 200 units across, thick at the shoulder and thin at the tips.
std::vector<uint8_t> eagle_model()
{
    psx_builder_t b;
    psx_add_rest_bones(eagle_bones, eagle_bone_count, &b);
    const int feathers = b.add_material("/materials/targets/eagle_feathers.mat", matter_flesh);
    const int white = b.add_material("/materials/targets/eagle_head.mat", matter_flesh);
    constexpr float tile = 16.0f;
    mesh_t body, head, tail, wing_l, wing_r;
    psx_lying_tube({{{0, 0, 20}, 4, 3}, {{0, 0, 4}, 8, 6}, {{0, 1, -14}, 7, 6}, {{0, 2, -24}, 4.5f, 4.5f}}, 7, 0, tile,
                   &body.v, &body.idx);
    psx_lying_tube({{{0, 2, -23}, 4.5f, 4.5f}, {{0, 3, -31}, 4, 4}, {{0, 1, -38}, 1.5f, 2}}, 6, 0, tile, &head.v, &head.idx);
    const float tail_lo[3] = {-10, -1, 18}, tail_hi[3] = {10, 1, 40};
    psx_box_faces(tail_lo, tail_hi, 0, tile, &tail.v, &tail.idx);
    const float up[3] = {0, 1, 0}, chord[3] = {0, 0, 1};
    for (float side : {-1.0f, 1.0f}) {
        mesh_t& wing = side < 0 ? wing_l : wing_r;
        psx_tube({{{side * 6, 2, 0}, 2.5f, 13}, {{side * 55, 2, -2}, 2, 14}, {{side * 100, 2, 2}, 0.8f, 6}}, 6, up, chord,
                 side < 0 ? 1 : 2, tile, &wing.v, &wing.idx);
    }
    (void)b.add_part("body", shown, feathers, matter_flesh, 0, body.v, body.idx);
    (void)b.add_part("head", shown, white, matter_flesh, 0, head.v, head.idx);
    (void)b.add_part("tail", shown, feathers, matter_flesh, 0, tail.v, tail.idx);
    (void)b.add_part("wing_l", shown, feathers, matter_flesh, 1, wing_l.v, wing_l.idx);
    (void)b.add_part("wing_r", shown, feathers, matter_flesh, 2, wing_r.v, wing_r.idx);
    b.add_variant("default", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

// The eagle flak's clay piece: a flat disc-like block 16 units across, the "flash" bone on its top
// where the sparks come from.
std::vector<uint8_t> clay_model()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0}, top[3] = {0, 3, 0}, upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    (void)b.add_bone("flash", 0, top, upright);
    const int clay = b.add_material("/materials/targets/clay.mat", matter_wood);
    add_parts(&b, {{"clay", clay, 0, {-8, -3, -8}, {8, 3, 8}}}, matter_wood);
    return b.bytes();
}

const psx_bone_rest_t deer_bones[] = {
    {"root", -1, {0, 0, 0}},
    {"head", 0, {0, 112, -68}},
    {"l_antler", 1, {-5, 8, 4}},
    {"r_antler", 1, {5, 8, 4}},
};
constexpr int deer_bone_count = 4;
constexpr int doe_bone_count = 2;   // the doe has no antler bones

// A deer standing on the origin, looking along -z, 1.8 m from chest to rump and 1.2 m at the
// shoulder: a rounded body, a neck rising forward, a head narrowing to the muzzle with two ears,
// four tapering legs and the tail; the buck carries the two antler bones on its head. The tail
// comes first: the level gives it the first skin and every other part the second.
std::vector<uint8_t> deer_model(bool buck)
{
    psx_builder_t b;
    psx_add_rest_bones(deer_bones, buck ? deer_bone_count : doe_bone_count, &b);
    const int hide = b.add_material("/materials/targets/deer_hide.mat", matter_flesh);
    const int belly = b.add_material("/materials/targets/deer_belly.mat", matter_flesh);
    constexpr float tile = 32.0f;
    mesh_t tail, body, neck, head;
    const float tail_lo[3] = {-4, 72, 44}, tail_hi[3] = {4, 88, 51};
    psx_box_faces(tail_lo, tail_hi, 0, tile, &tail.v, &tail.idx);
    psx_lying_tube({{{0, 72, 47}, 10, 12}, {{0, 73, 32}, 14, 17}, {{0, 72, 0}, 15, 18}, {{0, 75, -28}, 14, 17},
                    {{0, 80, -43}, 10, 12}},
                   7, 0, tile, &body.v, &body.idx);
    const float up_neck[3] = {1, 0, 0}, across_neck[3] = {0, 0.6f, 0.8f};
    psx_tube({{{0, 82, -38}, 8, 9}, {{0, 96, -52}, 7, 7}, {{0, 110, -62}, 5.5f, 6}}, 6, up_neck, across_neck, 0, tile, &neck.v,
             &neck.idx);
    psx_lying_tube({{{0, 115, -58}, 6, 7}, {{0, 112, -72}, 5, 6}, {{0, 108, -88}, 3, 3.5f}}, 6, 1, tile, &head.v, &head.idx);
    for (float side : {-1.0f, 1.0f}) {
        const float ear_lo[3] = {side < 0 ? -14.0f : 5.0f, 117, -62}, ear_hi[3] = {side < 0 ? -5.0f : 14.0f, 122, -59};
        psx_box_faces(ear_lo, ear_hi, 1, tile, &head.v, &head.idx);
    }
    const float legs[4][2] = {{-9, -34}, {9, -34}, {-9, 36}, {9, 36}};
    std::vector<mesh_t> leg_meshes(4);
    for (int i = 0; i < 4; ++i) {
        const float x = legs[i][0], z = legs[i][1];
        psx_upright_tube({{{x, 0, z}, 2.5f, 2.5f}, {{x, 30, z}, 3, 3}, {{x, 64, z}, 5, 6}}, 5, 0, tile, &leg_meshes[i].v,
                         &leg_meshes[i].idx);
    }
    (void)b.add_part("tail", shown, belly, matter_flesh, 0, tail.v, tail.idx);
    (void)b.add_part("body", shown, hide, matter_flesh, 0, body.v, body.idx);
    (void)b.add_part("neck", shown, hide, matter_flesh, 0, neck.v, neck.idx);
    (void)b.add_part("head", shown, hide, matter_flesh, 1, head.v, head.idx);
    for (const mesh_t& m : leg_meshes) (void)b.add_part("leg", shown, hide, matter_flesh, 0, m.v, m.idx);
    b.add_variant("default", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

}  // namespace

std::vector<psx_targets_file_t> psx_targets_files()
{
    // Speeds: a squirrel hops at 4 m/s, an eagle flies at 12 m/s, a deer runs at 9 m/s (50 units
    // to the metre).
    const body_anim_t squirrel_run = {200.0f, 0.4f, 4.0f, 0.4f};
    const body_anim_t eagle_fly = {600.0f, 0.8f, 6.0f, 0.6f};
    const body_anim_t deer_run = {450.0f, 0.6f, 8.0f, 0.0f};
    return {
        {"board.psx", board_model()},
        {"archery.psx", archery_model()},
        {"squirrel.psx", squirrel_model()},
        {"squirrel_run.psa", run_anim(squirrel_bones, squirrel_bone_count, squirrel_run)},
        {"squirrel_die.psa", death_anim(squirrel_bones, squirrel_bone_count, 0.5f)},
        {"eagle.psx", eagle_model()},
        {"eagle_fly.psa", run_anim(eagle_bones, eagle_bone_count, eagle_fly)},
        {"eagle_die.psa", death_anim(eagle_bones, eagle_bone_count, 0.6f)},
        {"clay.psx", clay_model()},
        {"buck.psx", deer_model(true)},
        {"doe.psx", deer_model(false)},
        {"deer_run.psa", run_anim(deer_bones, deer_bone_count, deer_run)},
        {"deer_die.psa", death_anim(deer_bones, deer_bone_count, 0.8f)},
    };
}
