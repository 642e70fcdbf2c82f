#include "tools/psx_animal.h"

#include <cmath>
#include <string>

#include "tools/psx_builder.h"
#include "tools/psx_shapes.h"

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

// A rounded piece of the body: a closed tube through rings (psx_tube) on one bone. The rings of
// a lying tube stand across z (their half widths along x and y), those of an upright one across
// y (along x and z); a slanted tube runs from its first ring's centre to its last, its first
// half width across x as near as the slant allows.
enum tube_axis_e { lying, upright, slanted };
struct tube_def_t {
    tube_axis_e axis;
    int bone;
    int sides;
    std::vector<psx_ring_t> rings;
};

// The outer body: a barrel from the brisket to the rounded rump, deepest behind the shoulders, the
// back at about y 66 and the belly at 40. Ten sides, so that a shot's way through it is round.
const tube_def_t barrel = {lying, pelvis, 10, {
    {{0, 54, -36}, 5, 8},       {{0, 53, -30}, 9, 13},      {{0, 53, -18}, 10.5f, 14},
    {{0, 53, 0}, 10.5f, 13.5f}, {{0, 55, 18}, 10, 12},      {{0, 56, 28}, 9, 11},
    {{0, 57, 34}, 6, 8},        {{0, 57, 36.5f}, 3, 4.5f}}};
// The outer head: from the back of the skull (under the antlers) narrowing to the muzzle.
const tube_def_t skull = {lying, head, 8, {
    {{0, 76, -38}, 4.5f, 5},    {{0, 76, -42}, 5, 6},       {{0, 74, -48}, 4, 4.5f},
    {{0, 71.5f, -54}, 2.8f, 3.2f}, {{0, 70.5f, -57}, 1.8f, 2}}};

// The organs, each inside the outer part that holds it with room to spare (the polygons of the
// barrel and the skull reach 0.95 and 0.92 of their rings' half widths between the corners).
// The lungs fill the chest behind the shoulders; the heart sits low in it, between the front legs.
const tube_def_t lungs = {lying, pelvis, 8, {
    {{0, 54, -31}, 5, 7}, {{0, 54, -26}, 7.5f, 10}, {{0, 54, -16}, 7.5f, 10}, {{0, 54, -10}, 5, 7}}};
const tube_def_t heart = {lying, pelvis, 8, {{{0, 50, -26}, 2, 2.5f}, {{0, 50, -23}, 3, 3.5f}, {{0, 50, -20}, 2, 2.5f}}};
const tube_def_t bowels = {lying, pelvis, 8, {
    {{0, 52, -8}, 7, 9}, {{0, 52, 5}, 8, 9.5f}, {{0, 54, 16}, 7, 8}, {{0, 55, 21}, 5, 6}}};
const tube_def_t haunch = {lying, pelvis, 8, {
    {{0, 56, 22}, 5, 6}, {{0, 57, 26}, 7, 8}, {{0, 57, 30}, 6.5f, 7.5f}, {{0, 57, 33}, 3.5f, 4.5f}}};
// The spine runs under the back from the withers to the rump.
const tube_def_t backbone = {lying, pelvis, 6, {
    {{0, 61.5f, -31}, 1.8f, 2.2f}, {{0, 62.5f, -18}, 2, 2.5f}, {{0, 63, 18}, 2, 2.5f}, {{0, 62.5f, 31}, 1.8f, 2.2f}}};
const tube_def_t head_core = {lying, head, 8, {
    {{0, 76, -39}, 3.5f, 4}, {{0, 76, -42}, 4.2f, 5}, {{0, 74, -48}, 3.2f, 3.6f}, {{0, 72, -53}, 2, 2.3f}}};
const tube_def_t brain = {lying, head, 8, {{{0, 77, -39.5f}, 1.8f, 2.2f}, {{0, 77, -41.5f}, 2.6f, 3.2f}, {{0, 76.3f, -44.5f}, 1.8f, 2.2f}}};

// A leg from inside the body down to the ground, thinning from the upper leg to the cannon
// bone; the hind leg's thigh is deep and its hock bends back. The hoof is the last stretch,
// from y 5 to the ground.
const psx_ring_t front_leg_rings[] = {{{0, 46, -26}, 3.2f, 4.5f}, {{0, 34, -27}, 2.4f, 3}, {{0, 22, -27.5f}, 1.7f, 2.1f},
                                      {{0, 12, -27}, 1.4f, 1.7f}, {{0, 5, -27}, 1.5f, 1.8f}, {{0, 0, -27.5f}, 2, 2.6f}};
const psx_ring_t hind_leg_rings[] = {{{0, 50, 22}, 3.8f, 7}, {{0, 36, 26}, 2.8f, 3.8f}, {{0, 24, 29}, 1.8f, 2.3f},
                                     {{0, 12, 27}, 1.4f, 1.7f}, {{0, 5, 26.5f}, 1.5f, 1.8f}, {{0, 0, 26}, 2, 2.6f}};
constexpr int leg_ring_count = 6;
constexpr int hoof_ring = 4;                             // the ring at the top of the hoof
constexpr float front_leg_x = 6.0f, hind_leg_x = 6.5f;   // either side of the middle

// One leg's tube on its bone, from ring first to ring last.
tube_def_t leg_tube(int bone, int first, int last)
{
    const bool front = bone == lf_leg || bone == rf_leg;
    const float x = (bone == lf_leg || bone == lr_leg ? -1.0f : 1.0f) * (front ? front_leg_x : hind_leg_x);
    tube_def_t t{upright, bone, 6, {}};
    for (int i = first; i <= last; ++i) {
        psx_ring_t r = (front ? front_leg_rings : hind_leg_rings)[i];
        r.centre[0] = x;
        t.rings.push_back(r);
    }
    return t;
}

// The neck from the withers up into the back of the head, thinner at the throat.
const tube_def_t neck_tube = {slanted, neck, 8, {{{0, 58, -28}, 5.5f, 7.5f}, {{0, 66, -35}, 4.2f, 5.5f}, {{0, 74, -42}, 3.8f, 4.8f}}};
// The ears, flat leaves rising out and back from behind the eyes; the tail, white beneath.
const tube_def_t ear_tubes[] = {
    {slanted, head, 6, {{{-3.5f, 79, -40}, 1.2f, 0.5f}, {{-6.5f, 82.5f, -39}, 2.2f, 0.6f}, {{-9.5f, 85, -38}, 0, 0}}},
    {slanted, head, 6, {{{3.5f, 79, -40}, 1.2f, 0.5f}, {{6.5f, 82.5f, -39}, 2.2f, 0.6f}, {{9.5f, 85, -38}, 0, 0}}},
};
const tube_def_t tail_tube = {slanted, pelvis, 6, {{{0, 62, 35}, 1.6f, 0.9f}, {{0, 59, 38}, 1.9f, 1.0f}, {{0, 55.5f, 38.5f}, 0, 0}}};

void append_tube(const tube_def_t& t, std::vector<psx::vertex_t>* v, std::vector<uint16_t>* idx)
{
    if (t.axis == lying) return psx_lying_tube(t.rings, t.sides, t.bone, texture_tile, v, idx);
    if (t.axis == upright) return psx_upright_tube(t.rings, t.sides, t.bone, texture_tile, v, idx);
    const psx_ring_t& a = t.rings.front();
    const psx_ring_t& b = t.rings.back();
    float along[3] = {b.centre[0] - a.centre[0], b.centre[1] - a.centre[1], b.centre[2] - a.centre[2]};
    const float length = std::sqrt(along[0] * along[0] + along[1] * along[1] + along[2] * along[2]);
    for (float& c : along) c /= length;
    // u: the x axis less its share along the tube; w completes the frame across it.
    float u[3] = {1.0f - along[0] * along[0], -along[0] * along[1], -along[0] * along[2]};
    const float u_length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (float& c : u) c /= u_length;
    const float w[3] = {along[1] * u[2] - along[2] * u[1], along[2] * u[0] - along[0] * u[2], along[0] * u[1] - along[1] * u[0]};
    psx_tube(t.rings, t.sides, u, w, t.bone, texture_tile, v, idx);
}

// What the animal shows besides its "body" and "head": neck, legs, hooves, the tail (white
// beneath) and ears, each a part the hit parts do not name, on the bones that move them.
struct look_part_t {
    const char* name;
    const char* material;
    std::vector<tube_def_t> tubes;
};
const look_part_t look_parts[] = {
    {"neck", face, {neck_tube}},
    {"legs", face, {leg_tube(lf_leg, 0, hoof_ring), leg_tube(rf_leg, 0, hoof_ring), leg_tube(lr_leg, 0, hoof_ring),
                    leg_tube(rr_leg, 0, hoof_ring)}},
    {"hooves", hooves, {leg_tube(lf_leg, hoof_ring, leg_ring_count - 1), leg_tube(rf_leg, hoof_ring, leg_ring_count - 1),
                        leg_tube(lr_leg, hoof_ring, leg_ring_count - 1), leg_tube(rr_leg, hoof_ring, leg_ring_count - 1)}},
    {"belly", belly, {tail_tube}},
    {"ears", face, {ear_tubes[0], ear_tubes[1]}},
};

// The fourteen hit parts in the order the animal looks them up: the outer "body" and "head",
// the whole-body "lod" (a box round both), then the inner collision parts. Each leg's hit part
// is the whole leg with its hoof.
struct part_def_t {
    const char* name;
    std::vector<tube_def_t> tubes;   // none: the lod box
};
const part_def_t parts[] = {
    {"body", {barrel}},
    {"head", {skull}},
    {"lod", {}},
    {"c_lungs", {lungs}},
    {"c_bowls", {bowels}},
    {"c_lf_leg", {leg_tube(lf_leg, 0, leg_ring_count - 1)}},
    {"c_rf_leg", {leg_tube(rf_leg, 0, leg_ring_count - 1)}},
    {"c_lr_leg", {leg_tube(lr_leg, 0, leg_ring_count - 1)}},
    {"c_rr_leg", {leg_tube(rr_leg, 0, leg_ring_count - 1)}},
    {"c_butt", {haunch}},
    {"c_head", {head_core}},
    {"c_heart", {heart}},
    {"c_spine", {backbone}},
    {"c_brain", {brain}},
};
const float lod_lo[3] = {-11, 39, -58}, lod_hi[3] = {11, 83, 39};

// A dead deer lies on its left side: the whole body rolled a quarter turn about its long axis at
// the root, lifted by the barrel's half width (10.5) so that the flank rests on the ground, and
// moved across by the barrel's height so that the barrel lies where the deer stood; the legs
// stretch out sideways, the fore legs reaching forward and the hind legs back.
constexpr float dead_roll = 1.5707964f;        // radians about z: the deer's up turns onto -x
constexpr float dead_lift = 11.0f;             // units the root rises, the flank just clear
constexpr float dead_barrel_height = 53.0f;    // units the barrel's middle stands above the hooves
constexpr float dead_leg_reach = 0.35f;        // radians the legs turn out from the body

// The keys of every bone at time t: the root travels, the legs swing while moving, the neck
// lowers the head for "down", the pelvis sinks when lying and the body rolls over when dead.
void pose_keys(const psx_animal_behavior_t& b, float t, std::vector<psx::key_t>* keys)
{
    const float cycle = 6.2831853f * t / b.seconds;
    const bool moving = b.velocity_z != 0.0f;
    const std::string body = b.body;
    const bool dead = body == "dead";
    const float swing = moving ? 0.5f * std::sin(cycle) : 0.0f;
    float at[bone_count][3];
    float angle[bone_count] = {};
    for (int i = 0; i < bone_count; ++i)
        for (int k = 0; k < 3; ++k) at[i][k] = rest[i].position[k];
    at[root][2] = b.velocity_z * t;
    if (body == "lay") at[pelvis][1] = 20.0f;
    if (dead) {
        // Turned by the roll, the barrel's middle (0, h) goes to (-h, 0): the root moves it back.
        at[root][0] = dead_barrel_height;
        at[root][1] = dead_lift;
    }
    if (std::string(b.head) == "down") angle[neck] = -1.0f;
    angle[lf_leg] = dead ? dead_leg_reach : swing;
    angle[rf_leg] = dead ? dead_leg_reach : -swing;
    angle[lr_leg] = dead ? -dead_leg_reach : -swing;
    angle[rr_leg] = dead ? -dead_leg_reach : swing;
    for (int i = 0; i < bone_count; ++i) keys->push_back(psx_key_x(at[i], angle[i]));
    if (dead) {
        psx::key_t& r = (*keys)[keys->size() - bone_count + root];
        r.rotation[0] = 0.0f;
        r.rotation[2] = std::sin(dead_roll * 0.5f);
        r.rotation[3] = std::cos(dead_roll * 0.5f);
    }
}

// Whether the part is one of the fourteen hit parts, which move with their own bone.
bool is_hit_part(const char* name)
{
    for (const part_def_t& p : parts)
        if (std::string(p.name) == name) return true;
    return false;
}

// The body of the boxes given: each run of boxes of one part makes the part.
std::vector<uint8_t> box_model_bytes(const std::vector<psx_animal_box_t>& boxes)
{
    psx_builder_t b;
    psx_add_rest_bones(rest, bone_count, &b);
    const auto bone_of = [](const char* name) {
        for (int i = 0; i < bone_count; ++i)
            if (std::string(rest[i].name) == name) return i;
        return -1;
    };
    for (size_t i = 0; i < boxes.size();) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        size_t j = i;
        for (; j < boxes.size() && std::string(boxes[j].part) == boxes[i].part; ++j)
            psx_box_faces(boxes[j].lo, boxes[j].hi, bone_of(boxes[j].bone), texture_tile, &v, &idx);
        const int bone = is_hit_part(boxes[i].part) ? bone_of(boxes[i].bone) : -1;
        b.add_part(boxes[i].part, psx::part_visible, b.use_material(boxes[i].material, matter_flesh), 0, bone, v, idx);
        i = j;
    }
    const auto all = static_cast<uint32_t>(b.parts.size());
    b.add_variant("default", 0, all);
    b.add_variant("winter", 0, all);
    return b.bytes();
}

std::vector<uint8_t> model_bytes()
{
    psx_builder_t b;
    psx_add_rest_bones(rest, bone_count, &b);
    for (const part_def_t& p : parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        for (const tube_def_t& t : p.tubes) append_tube(t, &v, &idx);
        if (p.tubes.empty()) psx_box_faces(lod_lo, lod_hi, pelvis, texture_tile, &v, &idx);
        const int bone = p.tubes.empty() ? pelvis : p.tubes.front().bone;
        b.add_part(p.name, psx::part_visible, b.use_material(hit_part_material(p.name), matter_flesh), 0, bone, v, idx);
    }
    for (const look_part_t& p : look_parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        for (const tube_def_t& t : p.tubes) append_tube(t, &v, &idx);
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

std::vector<psx_animal_file_t> psx_animal_files(const std::string& model, const std::vector<psx_animal_box_t>* boxes)
{
    const std::string pba = pba_text(model);
    std::vector<psx_animal_file_t> files = {{model + ".psx", boxes ? box_model_bytes(*boxes) : model_bytes()},
                                            {model + ".pba", {pba.begin(), pba.end()}}};
    for (int i = 0; i < psx_animal_behavior_count; ++i)
        files.push_back({std::string(psx_animal_behaviors[i].name) + ".psa", anim_bytes(psx_animal_behaviors[i])});
    return files;
}
