#include "tools/psx_hunter.h"

#include <cmath>

#include "tools/psx_builder.h"

namespace {

constexpr float pi = 3.14159265f;
constexpr float frame_rate = 30.0f;   // frames per second of every animation

enum bone_e { root, pelvis, spine, head, camera, l_leg, r_leg, l_arm, r_arm, r_hand, l_hand, back, hip, bone_count };

// Standing at rest the feet are at y 0, the hips at 50 and the eye (bone "camera") at 90, a
// little in front of the head's centre; the body faces -z.
const psx_bone_rest_t rest[bone_count] = {
    {"root", -1, {0, 0, 0}},        {"pelvis", root, {0, 50, 0}},    {"spine", pelvis, {0, 20, 0}},
    {"head", spine, {0, 20, 0}},    {"camera", head, {0, 0, -6}},    {"l_leg", pelvis, {-8, 0, 0}},
    {"r_leg", pelvis, {8, 0, 0}},   {"l_arm", spine, {-14, 18, 0}},  {"r_arm", spine, {14, 18, 0}},
    {"r_hand", r_arm, {0, -30, 0}}, {"l_hand", l_arm, {0, -30, 0}},  {"back", spine, {0, 10, 10}},
    {"hip", pelvis, {10, 0, 0}},
};

// A posture as a few joint settings; angles are radians about x (positive tips the bone's
// upper end backwards, so a leg at a positive angle points forward).
struct pose_t {
    float pelvis_y;      // hip height
    float pelvis_angle;  // whole body: -pi/2 lies face down, +pi/2 on the back
    float spine_angle;
    float head_angle;
    float leg_angle;     // both legs
    float arm_angle;     // both arms
    float swing;         // amplitude of the gait's leg and arm swing
};

const pose_t poses[] = {
    {50.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.45f},            // 0 stand
    {28.0f, 0.0f, -0.35f, 0.0f, 1.0f, -0.3f, 0.3f},          // 1 crouch: eye near 65
    {12.0f, -pi / 2, 0.0f, 1.3f, 0.0f, -2.6f, 0.25f},        // 2 prone, looking ahead
    {10.0f, pi / 2, 0.0f, 0.0f, 0.0f, 0.4f, 0.0f},           // 3 dead on the back
    {60.0f, 0.0f, 0.1f, 0.0f, 1.4f, -0.9f, 0.0f},            // 4 seated on a vehicle
};

float mix(float a, float b, float s)
{
    return a + (b - a) * s;
}

// The keys of every bone at time t of a behaviour.
void pose_keys(const psx_hunter_behavior_t& b, float t, std::vector<psx::key_t>* keys)
{
    const pose_t& from = poses[b.posture];
    const pose_t& to = poses[b.end_posture < 0 ? b.posture : b.end_posture];
    const float s = b.end_posture < 0 ? 0.0f : std::fmin(t / b.seconds, 1.0f);
    // Moving behaviours swing the limbs once per footfall pair; idles breathe slowly.
    const float cycle = 2.0f * pi * t / b.seconds;
    const bool moving = b.velocity[0] != 0.0f || b.velocity[2] != 0.0f;
    const float swing = moving ? from.swing * std::sin(cycle) : 0.0f;
    const float breath = moving ? 0.0f : 0.03f * std::sin(cycle);
    const float bob = moving && b.posture == 0 ? 1.5f * std::cos(2.0f * cycle) : 0.0f;

    float angle[bone_count] = {};
    float at[bone_count][3];
    for (int i = 0; i < bone_count; ++i)
        for (int k = 0; k < 3; ++k) at[i][k] = rest[i].position[k];
    for (int k = 0; k < 3; ++k) at[root][k] = b.velocity[k] * t;
    at[pelvis][1] = mix(from.pelvis_y, to.pelvis_y, s) + bob;
    angle[pelvis] = mix(from.pelvis_angle, to.pelvis_angle, s);
    angle[spine] = mix(from.spine_angle, to.spine_angle, s) + breath;
    angle[head] = mix(from.head_angle, to.head_angle, s);
    const float leg = mix(from.leg_angle, to.leg_angle, s), arm = mix(from.arm_angle, to.arm_angle, s);
    angle[l_leg] = leg + swing;
    angle[r_leg] = leg - swing;
    angle[l_arm] = arm - swing;
    angle[r_arm] = arm + swing;
    for (int i = 0; i < bone_count; ++i) keys->push_back(psx_key_x(at[i], angle[i]));
}

// Twelve triangles of an axis-aligned box (model frame at rest), every vertex on one bone.
struct part_box_t {
    float lo[3], hi[3];
    int bone;
};

struct part_def_t {
    const char* name;
    bool visible;          // hats and carried gear start hidden; the hunter shows them
    int bone;              // bone moving the whole part; -1 when its boxes have bones of their own
    part_box_t boxes[2];
    int box_count;
    const char* material;
};

constexpr const char* camo = "/materials/hunter/camo.mat";
constexpr const char* pack = "/materials/hunter/pack.mat";
constexpr uint32_t matter_flesh = 12;   // data/materials/matters.txt
constexpr float texture_tile = 32.0f;   // world units a texture repeat covers on a part

// Parts in index order: the "hat_parts", "frms_parts" and "bows_parts" of player.def name
// 6 and 7, 8, and 9.
const part_def_t parts[] = {
    {"hips", true, pelvis, {{{-12, 40, -8}, {12, 55, 8}, pelvis}}, 1, camo},
    {"torso", true, spine, {{{-13, 55, -8}, {13, 88, 8}, spine}}, 1, camo},
    {"head", true, head, {{{-7, 88, -8}, {7, 104, 6}, head}}, 1, "/materials/hunter/face.mat"},
    {"legs", true, -1, {{{-13, 0, -6}, {-3, 50, 6}, l_leg}, {{3, 0, -6}, {13, 50, 6}, r_leg}}, 2, camo},
    {"arms", true, -1, {{{-19, 58, -4}, {-11, 88, 4}, l_arm}, {{11, 58, -4}, {19, 88, 4}, r_arm}}, 2, camo},
    {"pack", true, spine, {{{-10, 65, 8}, {10, 85, 16}, spine}}, 1, pack},
    {"hat_cap", false, head, {{{-8, 104, -12}, {8, 108, 6}, head}}, 1, "/materials/hunter/blaze.mat"},
    {"hat_boonie", false, head, {{{-11, 104, -11}, {11, 110, 11}, head}}, 1, camo},
    {"rifle_back", false, back, {{{-2, 50, 10}, {2, 100, 13}, back}}, 1, "/materials/weapons/stock.mat"},
    {"quiver", false, back, {{{4, 60, 10}, {9, 95, 15}, back}}, 1, pack},
};
constexpr int part_count = static_cast<int>(sizeof parts / sizeof parts[0]);

}  // namespace

// Forward is -z. Walking covers 75 units (1.5 m) a second, running about 180, crouching 40,
// crawling 20 and side-stepping 60, the pushes of the movement keys coming on top; idles, death
// and the vehicle behaviours stay on the spot.
const psx_hunter_behavior_t psx_hunter_behaviors[] = {
    {"walk", 0, -1, {0, 0, -75}, 1.0f, 2},
    {"walk1", 0, -1, {0, 0, -70}, 1.1f, 2},
    {"walk2", 0, -1, {0, 0, -80}, 0.95f, 2},
    {"walk3", 0, -1, {0, 0, -75}, 1.0f, 2},
    {"backwalk", 0, -1, {0, 0, 50}, 1.2f, 2},
    {"stand", 0, -1, {0, 0, 0}, 1.0f, 0},
    {"run", 0, -1, {0, 0, -180}, 0.7f, 2},
    {"run1", 0, -1, {0, 0, -170}, 0.7f, 2},
    {"run2", 0, -1, {0, 0, -190}, 0.65f, 2},
    {"run3", 0, -1, {0, 0, -180}, 0.7f, 2},
    {"crouch", 1, -1, {0, 0, -40}, 1.2f, 2},
    {"crouch_idle", 1, -1, {0, 0, 0}, 1.0f, 0},
    {"crawl", 2, -1, {0, 0, -20}, 1.5f, 2},
    {"crawl_idle", 2, -1, {0, 0, 0}, 1.0f, 0},
    {"strafe_left", 0, -1, {-60, 0, 0}, 1.0f, 2},
    {"strafe_right", 0, -1, {60, 0, 0}, 1.0f, 2},
    {"run_strafe_left", 0, -1, {-120, 0, 0}, 0.7f, 2},
    {"run_strafe_right", 0, -1, {120, 0, 0}, 0.7f, 2},
    {"death", 0, 3, {0, 0, 0}, 1.5f, 0},
    {"photopose", 1, -1, {0, 0, 0}, 2.0f, 0},
    {"crouch_back", 1, -1, {0, 0, 30}, 1.2f, 2},
    {"crawl_back", 2, -1, {0, 0, 15}, 1.5f, 2},
    {"atv_on", 0, 4, {0, 0, 0}, 1.0f, 0},
    {"atv_off", 4, 0, {0, 0, 0}, 1.0f, 0},
    {"atv_sit", 4, -1, {0, 0, 0}, 1.0f, 0},
    {"atv_turn", 4, -1, {0, 0, 0}, 1.0f, 0},
    {"horse_on", 0, 4, {0, 0, 0}, 1.0f, 0},
    {"horse_off", 4, 0, {0, 0, 0}, 1.0f, 0},
    {"horse_sit", 4, -1, {0, 0, 0}, 1.0f, 0},
    {"horse_walk", 4, -1, {0, 0, 0}, 1.0f, 0},
    {"horse_gallop", 4, -1, {0, 0, 0}, 0.6f, 0},
    {"horse_leap", 4, -1, {0, 0, 0}, 0.9f, 0},
    {"horse_bolt", 4, -1, {0, 0, 0}, 1.0f, 0},
    {"horse_backoff", 4, -1, {0, 0, 0}, 1.0f, 0},
};
const int psx_hunter_behavior_count = static_cast<int>(sizeof psx_hunter_behaviors / sizeof psx_hunter_behaviors[0]);

std::vector<uint8_t> psx_hunter_model()
{
    psx_builder_t b;
    psx_add_rest_bones(rest, bone_count, &b);
    for (const part_def_t& p : parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        for (int i = 0; i < p.box_count; ++i)
            psx_box_faces(p.boxes[i].lo, p.boxes[i].hi, p.boxes[i].bone, texture_tile, &v, &idx);
        b.add_part(p.name, p.visible ? psx::part_visible : 0u, b.use_material(p.material, matter_flesh), 0, p.bone, v, idx);
    }
    b.add_variant("woodland", 0, part_count);
    b.add_variant("blaze", 0, part_count);
    return b.bytes();
}

std::vector<uint8_t> psx_hunter_anim(const psx_hunter_behavior_t& beh)
{
    return psx_root_motion_anim(rest, bone_count, beh.seconds, frame_rate,
                                [&beh](float t, std::vector<psx::key_t>* keys) { pose_keys(beh, t, keys); });
}

std::string psx_hunter_pba()
{
    // Each behaviour needs the posture it is played in; reaching another one plays that
    // posture's idle for half a second as the transition. The strafes (which the hunter plays
    // crouched and prone too), death, the photo pose and the vehicle behaviours run in any.
    static const char* const posture_names[] = {"stand", "crouch", "prone"};
    std::string text = "\"hunter\" : \"hunter.psx\" {\nfeatures { \"posture\" { \"stand\" \"crouch\" \"prone\" } }\nanimations {\n";
    for (int i = 0; i < psx_hunter_behavior_count; ++i) text += psx_pba_animation(psx_hunter_behaviors[i].name);
    text += "}\nbehaviors {\n";
    for (int i = 0; i < psx_hunter_behavior_count; ++i) {
        const psx_hunter_behavior_t& b = psx_hunter_behaviors[i];
        const std::string name = b.name;
        const bool needs_posture = b.end_posture < 0 && b.posture <= 2 && name != "photopose" &&
                                   name.find("strafe") == std::string::npos;
        text += "  \"" + std::string(b.name) + "\" {";
        if (needs_posture)
            text += std::string(" features { \"posture\" : \"") + posture_names[b.posture] + "\" . }";
        text += psx_pba_body_channel(b.name, b.seconds, b.footfalls);
        text += " } } }\n";
    }
    text += "}\ntransitions { simple {\n";
    const char* const idles[] = {"stand", "crouch_idle", "crawl_idle"};
    for (int p = 0; p < 3; ++p)
        text += std::string("  \"posture\" : \"") + posture_names[p] + "\" { anim : \"" + idles[p] + "\" length : \"0.5\" }\n";
    return text + "} }\n}\n";
}
