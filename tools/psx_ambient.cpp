#include "tools/psx_ambient.h"

#include <cmath>

#include "tools/psx_builder.h"

// Speeds are world units per second (50 to the metre): a bird flies at 10 m/s, glides at 8 and
// soars at 7; a hare runs at 6 m/s.
const psx_ambient_anim_t psx_bird_anims[] = {
    {"dying", 0.0f, 1.0f, 0.0f},    {"falling", 0.0f, 1.0f, 0.9f},  {"flying", 500.0f, 0.5f, 0.8f},
    {"gliding", 400.0f, 2.0f, 0.05f}, {"soaring", 350.0f, 2.0f, 0.1f}, {"swimming", 30.0f, 1.0f, 0.05f},
    {"walking", 40.0f, 0.6f, 0.0f}, {"running", 120.0f, 0.4f, 0.1f}, {"sitting", 0.0f, 1.0f, 0.0f},
    {"standing", 0.0f, 1.0f, 0.0f},
};
const int psx_bird_anim_count = static_cast<int>(sizeof psx_bird_anims / sizeof psx_bird_anims[0]);

const psx_ambient_anim_t psx_hare_anims[] = {
    {"dying", 0.0f, 1.0f, 0.0f},      {"walking", 60.0f, 0.8f, 0.1f}, {"running", 300.0f, 0.4f, 0.3f},
    {"sitting", 0.0f, 1.5f, 0.2f},    {"standing", 0.0f, 1.0f, 0.1f},
};
const int psx_hare_anim_count = static_cast<int>(sizeof psx_hare_anims / sizeof psx_hare_anims[0]);

namespace {

constexpr uint32_t matter_flesh = 12;     // data/materials/matters.txt
constexpr uint32_t shown = psx::part_visible;

// The bones of both bodies: the root carries the root motion, the two side bones the wings
// (the bird) or the ears (the hare).
const psx_bone_rest_t bird_bones[] = {
    {"root", -1, {0, 0, 0}},
    {"wing_l", 0, {-5, 12, 0}},
    {"wing_r", 0, {5, 12, 0}},
};
const psx_bone_rest_t hare_bones[] = {
    {"root", -1, {0, 0, 0}},
    {"ear_l", 0, {-2, 18, -14}},
    {"ear_r", 0, {2, 18, -14}},
};
constexpr int bone_count = 3;

void add_box(psx_builder_t* b, const char* name, int material, int bone, const float lo[3], const float hi[3])
{
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    psx_box_faces(lo, hi, bone, 8.0f, &v, &idx);
    (void)b->add_part(name, shown, material, matter_flesh, bone, v, idx);
}

// A crow-sized bird standing on the origin, looking along -z: tail, body, head, beak and wings.
std::vector<uint8_t> bird_model()
{
    psx_builder_t b;
    psx_add_rest_bones(bird_bones, bone_count, &b);
    const int feathers = b.add_material("/materials/animals/bird_feathers.mat", matter_flesh);
    const int beak = b.add_material("/materials/animals/bird_beak.mat", matter_flesh);
    const float tail_lo[3] = {-3, 9, 10}, tail_hi[3] = {3, 11, 20};
    const float body_lo[3] = {-5, 6, -8}, body_hi[3] = {5, 15, 10};
    const float head_lo[3] = {-3, 12, -15}, head_hi[3] = {3, 18, -8};
    const float beak_lo[3] = {-1, 14, -20}, beak_hi[3] = {1, 16, -15};
    const float wing_l_lo[3] = {-35, 11, -4}, wing_l_hi[3] = {-5, 13, 6};
    const float wing_r_lo[3] = {5, 11, -4}, wing_r_hi[3] = {35, 13, 6};
    add_box(&b, "tail", feathers, 0, tail_lo, tail_hi);
    add_box(&b, "body", feathers, 0, body_lo, body_hi);
    add_box(&b, "head", feathers, 0, head_lo, head_hi);
    add_box(&b, "beak", beak, 0, beak_lo, beak_hi);
    add_box(&b, "wing_l", feathers, 1, wing_l_lo, wing_l_hi);
    add_box(&b, "wing_r", feathers, 2, wing_r_lo, wing_r_hi);
    b.add_variant("high", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

// A hare crouched on the origin, looking along -z: tail, body, head and ears.
std::vector<uint8_t> hare_model()
{
    psx_builder_t b;
    psx_add_rest_bones(hare_bones, bone_count, &b);
    const int fur = b.add_material("/materials/animals/hare_fur.mat", matter_flesh);
    const float tail_lo[3] = {-2, 8, 12}, tail_hi[3] = {2, 12, 15};
    const float body_lo[3] = {-7, 2, -10}, body_hi[3] = {7, 16, 12};
    const float head_lo[3] = {-5, 10, -20}, head_hi[3] = {5, 19, -9};
    const float ear_l_lo[3] = {-4, 18, -15}, ear_l_hi[3] = {-1, 32, -12};
    const float ear_r_lo[3] = {1, 18, -15}, ear_r_hi[3] = {4, 32, -12};
    add_box(&b, "tail", fur, 0, tail_lo, tail_hi);
    add_box(&b, "body", fur, 0, body_lo, body_hi);
    add_box(&b, "head", fur, 0, head_lo, head_hi);
    add_box(&b, "ear_l", fur, 1, ear_l_lo, ear_l_hi);
    add_box(&b, "ear_r", fur, 2, ear_r_lo, ear_r_hi);
    b.add_variant("high", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

// The root travels ahead at the animation's speed; the side bones swing about z, mirrored, once
// a cycle (a flap, an ear twitch).
std::vector<uint8_t> anim(const psx_bone_rest_t* bones, const psx_ambient_anim_t& a)
{
    return psx_root_motion_anim(bones, bone_count, a.seconds, 30.0f, [&](float t, std::vector<psx::key_t>* keys) {
        psx::key_t root{};
        root.position[2] = -a.speed * t;
        root.rotation[3] = 1.0f;
        keys->push_back(root);
        const float swing = a.flap * std::sin(2.0f * static_cast<float>(M_PI) * t / a.seconds);
        for (int side = 1; side < bone_count; ++side) {
            psx::key_t k{};
            for (int i = 0; i < 3; ++i) k.position[i] = bones[side].position[i];
            const float angle = side == 1 ? swing : -swing;
            k.rotation[2] = std::sin(angle * 0.5f);
            k.rotation[3] = std::cos(angle * 0.5f);
            keys->push_back(k);
        }
    });
}

}  // namespace

std::vector<psx_ambient_file_t> psx_ambient_files()
{
    std::vector<psx_ambient_file_t> files = {{"bird/bird.psx", bird_model()}, {"hare/hare.psx", hare_model()}};
    for (int i = 0; i < psx_bird_anim_count; ++i)
        files.push_back({std::string("bird/") + psx_bird_anims[i].name + ".psa", anim(bird_bones, psx_bird_anims[i])});
    for (int i = 0; i < psx_hare_anim_count; ++i)
        files.push_back({std::string("hare/") + psx_hare_anims[i].name + ".psa", anim(hare_bones, psx_hare_anims[i])});
    return files;
}
