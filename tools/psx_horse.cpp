#include "tools/psx_horse.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/psx_builder.h"
#include "tools/psx_description.h"

namespace {

constexpr float frame_rate = 30.0f;   // frames per second of every animation
constexpr float body_yaw = 90.0f;     // turn of "Bone84" in every pose: its x axis points ahead, along -z

// The body's shapes, sizes, bones and materials (tools/models/horse.desc).
const char* const description_file = "horse.desc";

const char* const moving_state = "moving";
const char* const still_state = "still";

// The skeleton of the description, as the animations key it: names, parents and rest places.
struct skeleton_t {
    std::vector<psx_bone_rest_t> rest;
    int body = -1, neck = -1, tail = -1;
    int legs[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};   // upper leg and shin: lf, rf, lr, rr
};

bool skeleton_of(const psx_description_t& d, skeleton_t* out)
{
    for (const psx_description_t::bone_t& b : d.bones)
        out->rest.push_back({b.name.c_str(), b.parent, {b.position[0], b.position[1], b.position[2]}});
    out->body = d.find_bone("Bone84");
    out->neck = d.find_bone("neck");
    out->tail = d.find_bone("tail");
    const char* const legs[4] = {"lf", "rf", "lr", "rr"};
    for (int i = 0; i < 4; ++i) {
        out->legs[i][0] = d.find_bone(std::string(legs[i]) + "_leg");
        out->legs[i][1] = d.find_bone(std::string(legs[i]) + "_shin");
    }
    const bool found = out->body >= 0 && out->neck >= 0 && out->tail >= 0 && d.find_bone("f00k") >= 0;
    if (!found) std::fprintf(stderr, "psm_build: %s lacks a bone the horse needs\n", d.path.c_str());
    return found;
}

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

// The keys of every bone at time t: the root travels, "Bone84" turns through the behaviour's turn
// (the game reads the yaw of its x axis, ahead along -z in every pose, as that turn), and while moving the neck nods, the tail swings and the legs step: the diagonal pairs
// (left fore with right hind) swing together, each shin folding back as its leg comes forward.
void pose_keys(const skeleton_t& sk, const psx_horse_behavior_t& b, float t, std::vector<psx::key_t>* keys)
{
    const float phase = t / b.seconds;
    const float wave = std::sin(6.2831853f * phase);
    const bool moving = b.kind == 1;
    const float reach = moving ? (std::fabs(b.velocity_z) > 200.0f ? 0.55f : 0.35f) : 0.0f;   // radians
    for (int i = 0; i < static_cast<int>(sk.rest.size()); ++i) {
        const float* at = sk.rest[static_cast<size_t>(i)].position;
        float angle = 0.0f;
        if (i == 0) {
            const float travel[3] = {0, 0, b.velocity_z * t};
            keys->push_back(psx_key_x(travel, 0.0f));
            continue;
        }
        if (i == sk.body) {
            keys->push_back(key_y(at, body_yaw + b.turn * phase));
            continue;
        }
        if (moving && i == sk.neck) angle = 0.3f * wave;
        if (moving && i == sk.tail) angle = -0.3f * wave;
        for (int leg = 0; leg < 4; ++leg) {
            const float side = leg == 0 || leg == 3 ? 1.0f : -1.0f;   // the diagonal pairs
            const float step = side * wave;
            if (i == sk.legs[leg][0]) angle = reach * step;
            if (i == sk.legs[leg][1]) angle = -reach * std::max(0.0f, step) * (leg < 2 ? -1.2f : 1.2f);
        }
        keys->push_back(psx_key_x(at, angle));
    }
}

std::vector<uint8_t> anim_bytes(const skeleton_t& sk, const psx_horse_behavior_t& beh)
{
    if (beh.kind == 2) {
        // A twitch moves the neck and the tail only, so it can play over any gait.
        psa_builder_t a;
        a.frame_rate = frame_rate;
        a.tracks = {"neck", "tail"};
        const int frames = static_cast<int>(std::lround(beh.seconds * frame_rate)) + 1;
        for (int f = 0; f < frames; ++f) {
            const float angle = 0.4f * std::sin(3.14159265f * static_cast<float>(f) / static_cast<float>(frames - 1));
            a.keys.push_back(psx_key_x(sk.rest[static_cast<size_t>(sk.neck)].position, angle));
            a.keys.push_back(psx_key_x(sk.rest[static_cast<size_t>(sk.tail)].position, angle));
        }
        return a.bytes();
    }
    return psx_root_motion_anim(sk.rest.data(), static_cast<int>(sk.rest.size()), beh.seconds, frame_rate,
                                [&](float t, std::vector<psx::key_t>* keys) { pose_keys(sk, beh, t, keys); });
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
    psx_description_t d;
    skeleton_t sk;
    if (!d.read(psx_description_path(description_file)) || !skeleton_of(d, &sk)) return {};
    std::vector<uint8_t> model = d.model("");
    if (model.empty()) return {};
    const std::string pba = pba_text();
    std::vector<psx_horse_file_t> files = {{"horse.psx", std::move(model)}, {"horse.pba", {pba.begin(), pba.end()}}};
    for (int i = 0; i < psx_horse_behavior_count; ++i)
        files.push_back({std::string(psx_horse_behaviors[i].name) + ".psa", anim_bytes(sk, psx_horse_behaviors[i])});
    return files;
}
