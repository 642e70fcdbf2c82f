#include "tools/psx_horse.h"

#include <cmath>

#include "tools/psx_builder.h"

namespace {

constexpr float frame_rate = 30.0f;   // frames per second of every animation
constexpr float body_yaw = 90.0f;     // rest turn of "Bone84": its x axis points along -z

enum bone_e { root, body, saddle, neck, tail, bone_count };

// Standing at rest the hooves are at y 0, the back at about 95 and the head reaches forward to
// z -90; the body faces -z. Units are world units (2 cm).
const psx_bone_rest_t rest[bone_count] = {
    {"root", -1, {0, 0, 0}},        {"Bone84", root, {0, 70, 0}}, {"f00k", root, {0, 95, 0}},
    {"neck", root, {0, 95, -45}},   {"tail", root, {0, 85, 50}},
};

const char* const moving_state = "moving";
const char* const still_state = "still";

// A key at a position turned by degrees about y.
psx::key_t key_y(const float position[3], float degrees)
{
    psx::key_t k{};
    for (int i = 0; i < 3; ++i) k.position[i] = position[i];
    const float half = degrees * 3.14159265f / 360.0f;
    k.rotation[1] = std::sin(half);
    k.rotation[3] = std::cos(half);
    return k;
}

// The keys of every bone at time t: the root travels, "Bone84" turns through the behaviour's
// turn, the neck nods and the tail swings while moving.
void pose_keys(const psx_horse_behavior_t& b, float t, std::vector<psx::key_t>* keys)
{
    const float phase = t / b.seconds;
    const float swing = b.kind == 1 ? 0.3f * std::sin(6.2831853f * phase) : 0.0f;
    float at[3] = {0, 0, b.velocity_z * t};
    keys->push_back(psx_key_x(at, 0.0f));
    keys->push_back(key_y(rest[body].position, body_yaw + b.turn * phase));
    keys->push_back(psx_key_x(rest[saddle].position, 0.0f));
    keys->push_back(psx_key_x(rest[neck].position, swing));
    keys->push_back(psx_key_x(rest[tail].position, -swing));
}

std::vector<uint8_t> model_bytes()
{
    psx_builder_t b;
    const float upright[4] = {0, 0, 0, 1};
    const float half = body_yaw * 3.14159265f / 360.0f;
    const float turned[4] = {0, std::sin(half), 0, std::cos(half)};
    for (int i = 0; i < bone_count; ++i) (void)b.add_bone(rest[i].name, rest[i].parent, rest[i].position, i == body ? turned : upright);
    // Body, neck with head, four legs and the tail, one box each.
    struct box_t { float lo[3], hi[3]; int bone; };
    const box_t boxes[] = {
        {{-15, 55, -45}, {15, 95, 45}, root},     {{-8, 80, -95}, {8, 130, -40}, neck},
        {{-14, 0, -40}, {-6, 55, -30}, root},     {{6, 0, -40}, {14, 55, -30}, root},
        {{-14, 0, 30}, {-6, 55, 40}, root},       {{6, 0, 30}, {14, 55, 40}, root},
        {{-3, 50, 45}, {3, 85, 55}, tail},
    };
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    for (const box_t& x : boxes) psx_box_faces(x.lo, x.hi, x.bone, 32.0f, &v, &idx);
    b.add_part("body", psx::part_visible, b.add_material("/materials/animals/horse_coat.mat", 12), 0, root, v, idx);
    b.add_variant("default", 0, 1);
    return b.bytes();
}

std::vector<uint8_t> anim_bytes(const psx_horse_behavior_t& beh)
{
    if (beh.kind == 2) {
        // A twitch moves the neck and the tail only, so it can play over any gait.
        psa_builder_t a;
        a.frame_rate = frame_rate;
        a.tracks = {"neck", "tail"};
        const int frames = static_cast<int>(std::lround(beh.seconds * frame_rate)) + 1;
        for (int f = 0; f < frames; ++f) {
            const float angle = 0.4f * std::sin(3.14159265f * static_cast<float>(f) / static_cast<float>(frames - 1));
            a.keys.push_back(psx_key_x(rest[neck].position, angle));
            a.keys.push_back(psx_key_x(rest[tail].position, angle));
        }
        return a.bytes();
    }
    return psx_root_motion_anim(rest, bone_count, beh.seconds, frame_rate,
                                [&beh](float t, std::vector<psx::key_t>* keys) { pose_keys(beh, t, keys); });
}

std::string pba_text()
{
    std::string text = "\"horse\" : \"horse.psx\" {\n"
                       "features { \"gait\" { \"still\" \"moving\" } }\n"
                       "animations {\n";
    for (int i = 0; i < psx_horse_behavior_count; ++i) text += psx_pba_animation(psx_horse_behaviors[i].name);
    text += "}\nbehaviors {\n";
    for (int i = 0; i < psx_horse_behavior_count; ++i) {
        const psx_horse_behavior_t& b = psx_horse_behaviors[i];
        text += "  \"" + std::string(b.name) + "\" {";
        if (b.kind != 2)
            text += std::string(" features { \"gait\" : \"") + (b.kind == 1 ? moving_state : still_state) + "\" . }";
        text += std::string(" channels { \"body\" { 0 anim { anim : \"") + b.name + "\" length : \"" +
                psx_pba_time(b.seconds) + "\" }";
        for (int f = 0; f < b.hoofs; ++f)
            text += " " + psx_pba_time(b.seconds * static_cast<float>(f) / static_cast<float>(b.hoofs)) +
                    " info { info : \"" + psx_horse_hoof_event + "\" }";
        text += " } } }\n";
    }
    // Between standing still and moving the horse shifts its weight for a moment (a stand),
    // so the owner hears the end of that transition (kind 1) before the gait starts.
    text += "}\ntransitions { simple {\n"
            "  \"gait\" : \"still\" { anim : \"stand\" length : \"0.3\" }\n"
            "  \"gait\" : \"moving\" { anim : \"stand\" length : \"0.3\" }\n";
    return text + "} }\n}\n";
}

}  // namespace

const char* const psx_horse_hoof_event = "s:4/sounds/vehicles/horse/hoof";

// Walking covers 80 units (1.6 m) a second, galloping 500; backing off and walking backwards
// move along +z; a turn in place turns the body bone 45 degrees over its cycle.
const psx_horse_behavior_t psx_horse_behaviors[] = {
    {"mount", 0, 0, 0, 1.0f, 0},          {"dismount", 0, 0, 0, 1.0f, 0},
    {"stand", 0, 0, 0, 2.0f, 0},          {"walk", 1, -80, 0, 1.2f, 4},
    {"backwalk", 1, 40, 0, 1.4f, 4},      {"gallop", 1, -500, 0, 0.6f, 4},
    {"gallop_leap", 1, -550, 0, 0.9f, 2}, {"turn_left", 0, 0, 45, 1.0f, 2},
    {"turn_right", 0, 0, -45, 1.0f, 2},   {"bolt", 1, -300, 0, 1.0f, 4},
    {"backoff", 1, 60, 0, 1.0f, 4},       {"backoff_fwd", 1, -60, 0, 1.0f, 4},
    {"shake", 2, 0, 0, 1.0f, 0},          {"tail_flip", 2, 0, 0, 0.6f, 0},
    {"tail_flip1", 2, 0, 0, 0.6f, 0},     {"ears", 2, 0, 0, 0.5f, 0},
    {"chew", 2, 0, 0, 1.0f, 0},           {"earl", 2, 0, 0, 0.5f, 0},
    {"earr", 2, 0, 0, 0.5f, 0},           {"eyes", 2, 0, 0, 0.4f, 0},
    {"eyel", 2, 0, 0, 0.4f, 0},           {"eyer", 2, 0, 0, 0.4f, 0},
    {"sniff", 2, 0, 0, 0.8f, 0},          {"stand_ll", 0, 0, 0, 2.0f, 0},
    {"stand_lr", 0, 0, 0, 2.0f, 0},       {"stand_scrape", 0, 0, 0, 2.0f, 2},
    {"stand_graze_scrape", 0, 0, 0, 3.0f, 2}, {"stand_graze", 0, 0, 0, 3.0f, 0},
};
const int psx_horse_behavior_count = static_cast<int>(sizeof psx_horse_behaviors / sizeof psx_horse_behaviors[0]);

std::vector<psx_horse_file_t> psx_horse_files()
{
    const std::string pba = pba_text();
    std::vector<psx_horse_file_t> files = {{"horse.psx", model_bytes()}, {"horse.pba", {pba.begin(), pba.end()}}};
    for (int i = 0; i < psx_horse_behavior_count; ++i)
        files.push_back({std::string(psx_horse_behaviors[i].name) + ".psa", anim_bytes(psx_horse_behaviors[i])});
    return files;
}
