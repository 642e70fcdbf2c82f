#include "tools/psx_targets.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/psx_builder.h"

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

// A red squirrel on all fours, 32 units from nose to tail, its tail raised.
std::vector<uint8_t> squirrel_model()
{
    psx_builder_t b;
    psx_add_rest_bones(squirrel_bones, squirrel_bone_count, &b);
    const int fur = b.add_material("/materials/targets/squirrel_fur.mat", matter_flesh);
    add_parts(&b,
              {{"body", fur, 0, {-5, 3, -10}, {5, 13, 10}},
               {"head", fur, 0, {-4, 9, -18}, {4, 17, -10}},
               {"tail", fur, 1, {-4, 10, 10}, {4, 30, 16}}},
              matter_flesh);
    return b.bytes();
}

const psx_bone_rest_t eagle_bones[] = {
    {"root", -1, {0, 0, 0}},
    {"wing_l", 0, {-8, 2, 0}},
    {"wing_r", 0, {8, 2, 0}},
};
constexpr int eagle_bone_count = 3;

// An eagle in flight about its root: body, head and tail along z and wings 200 units across.
std::vector<uint8_t> eagle_model()
{
    psx_builder_t b;
    psx_add_rest_bones(eagle_bones, eagle_bone_count, &b);
    const int feathers = b.add_material("/materials/targets/eagle_feathers.mat", matter_flesh);
    const int head = b.add_material("/materials/targets/eagle_head.mat", matter_flesh);
    add_parts(&b,
              {{"body", feathers, 0, {-8, -6, -25}, {8, 6, 20}},
               {"head", head, 0, {-5, -2, -38}, {5, 8, -25}},
               {"tail", feathers, 0, {-10, -2, 20}, {10, 2, 40}},
               {"wing_l", feathers, 1, {-100, 0, -12}, {-8, 4, 14}},
               {"wing_r", feathers, 2, {8, 0, -12}, {100, 4, 14}}},
              matter_flesh);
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

// A deer standing on the origin, looking along -z: body, neck, head, four legs and the tail; the
// buck carries the two antler bones on its head. The tail comes first: the level gives it the
// first skin and every other part the second.
std::vector<uint8_t> deer_model(bool buck)
{
    psx_builder_t b;
    psx_add_rest_bones(deer_bones, buck ? deer_bone_count : doe_bone_count, &b);
    const int hide = b.add_material("/materials/targets/deer_hide.mat", matter_flesh);
    const int belly = b.add_material("/materials/targets/deer_belly.mat", matter_flesh);
    add_parts(&b,
              {{"tail", belly, 0, {-5, 72, 45}, {5, 88, 52}},
               {"body", hide, 0, {-15, 55, -45}, {15, 90, 45}},
               {"neck", hide, 0, {-8, 80, -62}, {8, 112, -40}},
               {"head", hide, 1, {-7, 104, -88}, {7, 120, -58}},
               {"leg", hide, 0, {-13, 0, -40}, {-6, 58, -32}},
               {"leg", hide, 0, {6, 0, -40}, {13, 58, -32}},
               {"leg", hide, 0, {-13, 0, 32}, {-6, 58, 40}},
               {"leg", hide, 0, {6, 0, 32}, {13, 58, 40}}},
              matter_flesh);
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

int psx_targets_write(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const psx_targets_file_t& f : psx_targets_files()) {
        const std::string path = folder + "/" + f.name;
        if (!psx_write_file(path.c_str(), f.bytes)) {
            std::fprintf(stderr, "psm_build: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
