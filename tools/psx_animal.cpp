#include "tools/psx_animal.h"

#include <cmath>
#include <string>

#include "tools/psx_builder.h"

namespace {

constexpr float frame_rate = 30.0f;   // frames per second of every animation

enum bone_e { root, pelvis, spine, neck, head, steam, l_antler, r_antler, lf_leg, rf_leg, lr_leg, rr_leg, bone_count };

// Standing at rest the hooves are at y 0, the back at about 68 and the muzzle (bone "steam") at
// (0, 72, -56); the body faces -z. Units are world units (2 cm).
const psx_bone_rest_t rest[bone_count] = {
    {"root", -1, {0, 0, 0}},          {"pelvis", root, {0, 45, 0}},     {"spine", pelvis, {0, 10, -20}},
    {"neck", spine, {0, 8, -10}},     {"head", neck, {0, 12, -10}},     {"steam", head, {0, -3, -16}},
    {"l_antler", head, {-3, 7, 2}},   {"r_antler", head, {3, 7, 2}},    {"lf_leg", pelvis, {-6, -3, -27}},
    {"rf_leg", pelvis, {6, -3, -27}}, {"lr_leg", pelvis, {-6, -3, 25}}, {"rr_leg", pelvis, {6, -3, 25}},
};

struct part_def_t {
    const char* name;
    int bone;
    float lo[3], hi[3];   // model frame at rest
};

constexpr const char* coat = "/materials/animals/deer_body.mat";
constexpr const char* face = "/materials/animals/deer_face.mat";
constexpr const char* belly = "/materials/animals/deer_belly.mat";
constexpr const char* hooves = "/materials/animals/deer_hooves.mat";
constexpr uint32_t matter_flesh = 12;   // data/materials/matters.txt
constexpr float texture_tile = 32.0f;   // world units a texture repeat covers on a part

// The material of each hit part: the head's and the legs' own, the coat for the rest (the
// animal shows only "body" and "head" of them).
const char* hit_part_material(const char* name)
{
    const std::string n = name;
    if (n == "head" || n == "c_head" || n == "c_brain") return face;
    if (n.find("_leg") != std::string::npos) return hooves;
    return coat;
}

// What the animal shows besides its "body" and "head": neck, legs, hooves, belly, tail and
// ears, each a part the hit parts do not name, on the bones that move them.
struct look_box_t {
    float lo[3], hi[3];
    int bone;
};
struct look_part_t {
    const char* name;
    const char* material;
    look_box_t boxes[4];
    int box_count;
};
const look_part_t look_parts[] = {
    {"neck", face, {{{-4, 58, -40}, {4, 74, -28}, neck}}, 1},
    {"legs", face, {{{-8.5f, 5, -29.5f}, {-3.5f, 42, -24.5f}, lf_leg}, {{3.5f, 5, -29.5f}, {8.5f, 42, -24.5f}, rf_leg},
                    {{-8.5f, 5, 22.5f}, {-3.5f, 42, 27.5f}, lr_leg}, {{3.5f, 5, 22.5f}, {8.5f, 42, 27.5f}, rr_leg}}, 4},
    {"hooves", hooves, {{{-9, 0, -30}, {-3, 5, -24}, lf_leg}, {{3, 0, -30}, {9, 5, -24}, rf_leg},
                        {{-9, 0, 22}, {-3, 5, 28}, lr_leg}, {{3, 0, 22}, {9, 5, 28}, rr_leg}}, 4},
    {"belly", belly, {{{-9.5f, 39.5f, -28}, {9.5f, 41, 28}, pelvis}, {{-2.5f, 56, 32}, {2.5f, 67, 35}, pelvis}}, 2},
    {"ears", face, {{{-10, 78, -40}, {-4, 83, -38}, head}, {{4, 78, -40}, {10, 83, -38}, head}}, 2},
};

// The fourteen hit parts in the order the animal looks them up: the outer "body" and "head",
// the whole-body "lod", then the inner collision parts.
const part_def_t parts[] = {
    {"body", pelvis, {-10, 40, -32}, {10, 68, 32}},    {"head", head, {-5, 62, -56}, {5, 82, -34}},
    {"lod", pelvis, {-10, 40, -56}, {10, 82, 32}},     {"c_lungs", pelvis, {-8, 46, -28}, {8, 64, -12}},
    {"c_bowls", pelvis, {-8, 44, -10}, {8, 62, 20}},   {"c_lf_leg", lf_leg, {-9, 0, -30}, {-3, 42, -24}},
    {"c_rf_leg", rf_leg, {3, 0, -30}, {9, 42, -24}},   {"c_lr_leg", lr_leg, {-9, 0, 22}, {-3, 42, 28}},
    {"c_rr_leg", rr_leg, {3, 0, 22}, {9, 42, 28}},     {"c_butt", pelvis, {-9, 46, 22}, {9, 66, 32}},
    {"c_head", head, {-4, 64, -54}, {4, 80, -36}},     {"c_heart", pelvis, {-3, 48, -26}, {3, 54, -20}},
    {"c_spine", pelvis, {-2, 62, -30}, {2, 67, 30}},   {"c_brain", head, {-2, 72, -44}, {2, 78, -38}},
};

// The keys of every bone at time t: the root travels, the legs swing while moving, the neck
// lowers the head for "down" and the pelvis sinks when lying or dead.
void pose_keys(const psx_animal_behavior_t& b, float t, std::vector<psx::key_t>* keys)
{
    const float cycle = 6.2831853f * t / b.seconds;
    const bool moving = b.velocity_z != 0.0f;
    const std::string body = b.body;
    const float swing = moving ? 0.5f * std::sin(cycle) : 0.0f;
    float at[bone_count][3];
    float angle[bone_count] = {};
    for (int i = 0; i < bone_count; ++i)
        for (int k = 0; k < 3; ++k) at[i][k] = rest[i].position[k];
    at[root][2] = b.velocity_z * t;
    if (body == "lay") at[pelvis][1] = 20.0f;
    if (body == "dead") at[pelvis][1] = 12.0f;
    if (std::string(b.head) == "down") angle[neck] = -1.0f;
    angle[lf_leg] = swing;
    angle[rr_leg] = swing;
    angle[rf_leg] = -swing;
    angle[lr_leg] = -swing;
    for (int i = 0; i < bone_count; ++i) keys->push_back(psx_key_x(at[i], angle[i]));
}

std::vector<uint8_t> model_bytes()
{
    psx_builder_t b;
    psx_add_rest_bones(rest, bone_count, &b);
    for (const part_def_t& p : parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_faces(p.lo, p.hi, p.bone, texture_tile, &v, &idx);
        b.add_part(p.name, psx::part_visible, b.use_material(hit_part_material(p.name), matter_flesh), 0, p.bone, v, idx);
    }
    for (const look_part_t& p : look_parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        for (int i = 0; i < p.box_count; ++i)
            psx_box_faces(p.boxes[i].lo, p.boxes[i].hi, p.boxes[i].bone, texture_tile, &v, &idx);
        b.add_part(p.name, psx::part_visible, b.use_material(p.material, matter_flesh), 0, -1, v, idx);
    }
    const auto all = static_cast<uint32_t>(b.parts.size());
    b.add_variant("default", 0, all);
    b.add_variant("winter", 0, all);
    return b.bytes();
}

std::vector<uint8_t> anim_bytes(const psx_animal_behavior_t& beh)
{
    return psx_root_motion_anim(rest, bone_count, beh.seconds, frame_rate,
                                [&beh](float t, std::vector<psx::key_t>* keys) { pose_keys(beh, t, keys); });
}

// The simple transitions: one into each state of each feature, so every state reaches every
// other. The animation shows the state's pose (a head lowered to graze, turned to a side, a body
// lying or dead, a gait), brought in over the transition's length; a head turns quicker than
// the body settles.
struct state_transition_t {
    const char* feature;
    const char* state;
    const char* anim;
};
const state_transition_t state_transitions[] = {
    {"body", "stand", "stand"}, {"body", "lay", "lay"},       {"body", "dead", "wound2dead"},
    {"body", "walk", "walk"},    {"body", "trott", "trott"},   {"body", "gallop", "gallop"},
    {"body", "ramp", "ramp"},    {"body", "wound", "wound"},   {"head", "up", "look"},
    {"head", "down", "stand_graze"}, {"head", "left", "look_nw"}, {"head", "right", "look_ne"},
    {"head", "lay", "lay_look"},
};
constexpr const char* body_transition_length = "0.5";   // seconds
constexpr const char* head_transition_length = "0.25";

std::string pba_text(const std::string& model)
{
    std::string text = "\"" + model + "\" : \"" + model + ".psx\" {\n"
                       "features { \"body\" { \"stand\" \"lay\" \"dead\" \"walk\" \"trott\" \"gallop\" \"ramp\" \"wound\" }\n"
                       "           \"head\" { \"up\" \"down\" \"left\" \"right\" \"lay\" } }\n"
                       "attributes { \"label\" : \"string\" { } }\n"
                       "animations {\n";
    for (int i = 0; i < psx_animal_behavior_count; ++i) text += psx_pba_animation(psx_animal_behaviors[i].name);
    text += "}\nbehaviors {\n";
    for (int i = 0; i < psx_animal_behavior_count; ++i) {
        const psx_animal_behavior_t& b = psx_animal_behaviors[i];
        text += "  \"" + std::string(b.name) + "\" {";
        if (b.label) text += std::string(" attributes { \"label\" : \"") + b.label + "\" }";
        text += std::string(" features { \"body\" : \"") + b.body + "\" . \"head\" : \"" + b.head + "\" . }";
        text += psx_pba_body_channel(b.name, b.seconds, b.footfalls);
        if (b.event) text += " " + psx_pba_time(b.seconds * 0.5f) + " info { info : \"" + b.event + "\" }";
        text += " } } }\n";
    }
    text += "}\ntransitions { simple {\n";
    for (const state_transition_t& t : state_transitions) {
        const bool body = std::string(t.feature) == "body";
        text += std::string("  \"") + t.feature + "\" : \"" + t.state + "\" { anim : \"" + t.anim + "\" length : \"" +
                (body ? body_transition_length : head_transition_length) + "\" }\n";
    }
    return text + "} }\n}\n";
}

}  // namespace

// Walking covers 60 units (1.2 m) a second, trotting 200 and galloping 450; the manners on the
// spot keep the root still. Falls carry the event "d", the call "p". The manners a mission's
// script may ask for ("play behavior") carry a label, the localisation key the editor lists.
const psx_animal_behavior_t psx_animal_behaviors[] = {
    {"stand", "stand", "up", 0, 2.0f, 0, nullptr, nullptr},
    {"walk", "stand", "up", -60, 1.2f, 4, nullptr, nullptr},
    {"trott", "stand", "up", -200, 0.8f, 4, nullptr, nullptr},
    {"gallop", "stand", "up", -450, 0.6f, 4, nullptr, nullptr},
    {"gallop_leap", "stand", "up", -500, 0.8f, 2, nullptr, nullptr},
    {"walk_graze", "stand", "down", -30, 2.0f, 4, nullptr, nullptr},
    {"walk_look", "stand", "up", -50, 1.5f, 4, nullptr, nullptr},
    {"stand_graze", "stand", "down", 0, 3.0f, 0, nullptr, "@@ab_graze@@"},
    {"stand_look", "stand", "up", 0, 2.0f, 0, nullptr, "@@ab_look_around@@"},
    {"stand_sniff", "stand", "up", 0, 2.0f, 0, nullptr, "@@ab_sniff@@"},
    {"stand_scrape", "stand", "down", 0, 2.0f, 2, nullptr, "@@ab_scrape@@"},
    {"look", "stand", "up", 0, 1.5f, 0, nullptr, nullptr},
    {"look_ne", "stand", "up", 0, 1.5f, 0, nullptr, nullptr},
    {"look_nw", "stand", "up", 0, 1.5f, 0, nullptr, nullptr},
    {"look_se", "stand", "up", 0, 1.5f, 0, nullptr, nullptr},
    {"look_sw", "stand", "up", 0, 1.5f, 0, nullptr, nullptr},
    {"alert", "stand", "up", 0, 1.0f, 0, nullptr, "@@ab_alert@@"},
    {"call", "stand", "up", 0, 2.0f, 0, "p", "@@ab_call@@"},
    {"ramp", "stand", "up", 0, 1.5f, 0, nullptr, nullptr},
    {"lay", "lay", "up", 0, 2.0f, 0, nullptr, "@@ab_lie_down@@"},
    {"lay_look", "lay", "up", 0, 2.0f, 0, nullptr, nullptr},
    {"sstand", "stand", "up", 0, 1.5f, 0, nullptr, nullptr},
    {"wound", "stand", "up", 0, 1.0f, 0, nullptr, nullptr},
    {"wound2dead", "dead", "down", 0, 2.0f, 0, "d", nullptr},
    {"headshot", "dead", "down", 0, 1.5f, 0, "d", nullptr},
    {"heartshot", "dead", "down", 0, 1.5f, 0, "d", nullptr},
    {"lungshot", "dead", "down", 0, 1.5f, 0, "d", nullptr},
    {"spineshot", "dead", "down", 0, 1.5f, 0, "d", nullptr},
    {"attack_hunter", "stand", "down", -300, 1.0f, 2, nullptr, nullptr},
    {"kill_hunter", "stand", "down", 0, 2.0f, 0, nullptr, nullptr},
    {"food_appetite", "stand", "down", 0, 2.0f, 0, nullptr, nullptr},
    {"trophy0", "dead", "down", 0, 1.0f, 0, nullptr, nullptr},
    {"trophy1", "dead", "down", 0, 1.0f, 0, nullptr, nullptr},
    {"trophy2", "lay", "up", 0, 1.0f, 0, nullptr, nullptr},
    {"trophy3", "stand", "up", 0, 1.0f, 0, nullptr, nullptr},
};
const int psx_animal_behavior_count = static_cast<int>(sizeof psx_animal_behaviors / sizeof psx_animal_behaviors[0]);

std::vector<psx_animal_file_t> psx_animal_files(const std::string& model)
{
    const std::string pba = pba_text(model);
    std::vector<psx_animal_file_t> files = {{model + ".psx", model_bytes()}, {model + ".pba", {pba.begin(), pba.end()}}};
    for (int i = 0; i < psx_animal_behavior_count; ++i)
        files.push_back({std::string(psx_animal_behaviors[i].name) + ".psa", anim_bytes(psx_animal_behaviors[i])});
    return files;
}
