#include "tools/psx_weapon.h"

#include <string>
#include <utility>

#include "tools/psx_builder.h"
#include "tools/psx_hunter.h"

namespace {

constexpr float frame_rate = 30.0f;

struct box_t {
    const char* part;
    float lo[3], hi[3];
    int bone;
    const char* material;
};

constexpr float texture_tile = 16.0f;   // centimetres a texture repeat covers on a part

// A model of the bones (each a child of the first, at its offset) and one box part per row,
// each with its material.
std::vector<uint8_t> boxes_model(const std::vector<const char*>& bones, const std::vector<std::vector<float>>& at,
                                 const std::vector<box_t>& boxes)
{
    psx_builder_t b;
    const float upright[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < bones.size(); ++i) {
        const float position[3] = {at[i][0], at[i][1], at[i][2]};
        (void)b.add_bone(bones[i], i == 0 ? -1 : 0, position, upright);
    }
    for (const box_t& x : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_faces(x.lo, x.hi, x.bone, texture_tile, &v, &idx);
        b.add_part(x.part, psx::part_visible, b.use_material(x.material, 0), 0, x.bone, v, idx);
    }
    b.add_variant("default", 0, static_cast<uint32_t>(boxes.size()));
    return b.bytes();
}

// The bolt slides back along +z by travel over one second (0: stays shut).
std::vector<uint8_t> bolt_anim(float from, float to)
{
    psa_builder_t a;
    a.frame_rate = frame_rate;
    a.tracks = {"root", "bolt", "scope"};
    for (int f = 0; f <= 15; ++f) {
        psx::key_t root{}, bolt{}, scope{};
        root.rotation[3] = bolt.rotation[3] = scope.rotation[3] = 1.0f;
        bolt.position[1] = 3.0f;
        bolt.position[2] = from + (to - from) * static_cast<float>(f) / 15.0f;
        scope.position[1] = 5.0f;
        a.keys.push_back(root);
        a.keys.push_back(bolt);
        a.keys.push_back(scope);
    }
    return a.bytes();
}

// One second of every bone of a first-person model at rest, at the bones' own offsets.
std::vector<uint8_t> rest_anim(const std::vector<const char*>& bones, const std::vector<std::vector<float>>& at)
{
    psa_builder_t a;
    a.frame_rate = frame_rate;
    for (const char* b : bones) a.tracks.push_back(b);
    for (int f = 0; f <= 30; ++f) {
        for (size_t i = 0; i < bones.size(); ++i) {
            psx::key_t k{};
            k.rotation[3] = 1.0f;
            for (int c = 0; c < 3; ++c) k.position[c] = i == 0 ? 0.0f : at[i][c];
            a.keys.push_back(k);
        }
    }
    return a.bytes();
}

// A first-person behaviour file: every named behaviour plays "rest" once; a behaviour listed
// with a text says it half way through ("arrow": the bow looses its arrow there).
std::vector<uint8_t> first_person_pba(const char* model, const std::vector<std::pair<const char*, const char*>>& behaviours,
                                      const char* file = "weapon.psx")
{
    std::string text = std::string("\"") + model + "\" : \"" + file + "\" {\n"
                       "features { \"hands\" { \"any\" } }\n"
                       "animations { \"rest\" : \"rest.psa\" }\n"
                       "behaviors {\n";
    for (const auto& [name, info] : behaviours) {
        text += std::string("  \"") + name + "\" { channels { \"c\" { 0 anim { anim : \"rest\" }";
        if (info) text += std::string(" 0.5 info { info : \"") + info + "\" }";
        text += " } } }\n";
    }
    text += "}\n}\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The behaviour file of a held call or spray: raised and lowered like any arms model, its sound
// (the item's "use_sound") heard as the raise begins.
std::vector<uint8_t> sounding_pba(const char* model, const char* sound)
{
    const std::string text = std::string("\"") + model + "\" : \"arms.psx\" {\n"
                             "features { \"hands\" { \"any\" } }\n"
                             "animations { \"rest\" : \"rest.psa\" }\n"
                             "behaviors {\n"
                             "  \"raise\" { channels { \"c\" { 0 anim { anim : \"rest\" } 0.02 sound { sound : \"" + sound + "\" } } } }\n"
                             "  \"lower\" { channels { \"c\" { 0 anim { anim : \"rest\" } } } }\n"
                             "}\n}\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// A showroom behaviour file of a weapon with no moving parts: "idle" alone.
std::vector<uint8_t> showroom_pba(const char* model)
{
    const std::string text = std::string("\"") + model + "\" : \"weapon.psx\" {\n"
                             "animations { \"idle\" : \"idle.psa\" }\n"
                             "behaviors {\n"
                             "  \"idle\" { channels { \"c\" { 0 anim { anim : \"idle\" } } } }\n"
                             "}\n}\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

}  // namespace

// Units are centimetres; the barrel points along -z.
std::vector<psx_weapon_file_t> psx_weapon_files()
{
    const char* const stock = "/materials/weapons/stock.mat";
    const char* const steel = "/materials/weapons/steel.mat";
    const char* const scope = "/materials/weapons/scope.mat";
    const char* const bow = "/materials/weapons/bow.mat";
    const char* const string = "/materials/weapons/string.mat";
    const char* const arrow = "/materials/bits/arrow_shaft.mat";
    const std::vector<box_t> rifle = {{"stock", {-2, -6, 0}, {2, 2, 40}, 0, stock}, {"barrel", {-1, 0, -70}, {1, 2, 0}, 0, steel}};
    const std::string pba =
        "\"30-06_bolt\" : \"weapon.psx\" {\n"
        "features { \"bolt\" { \"shut\" \"back\" } }\n"
        "animations { \"idle\" : \"idle.psa\" \"open\" : \"open.psa\" \"close\" : \"close.psa\" }\n"
        "behaviors {\n"
        "  \"idle\" { channels { \"c\" { 0 anim { anim : \"idle\" } } } }\n"
        "  \"open\" { channels { \"c\" { 0 anim { anim : \"open\" } } } }\n"
        "  \"close\" { channels { \"c\" { 0 anim { anim : \"close\" } } } }\n"
        "}\n}\n";
    std::vector<box_t> showroom = rifle;
    showroom.push_back({"bolt", {-0.5f, 2, -2}, {0.5f, 4, 2}, 1, steel});
    return {
        {"30-06_bolt/attach.psx", boxes_model({"root", "grip"}, {{0, 0, 0}, {0, 0, 10}}, rifle)},
        {"30-06_bolt/showroom/weapon.psx",
         boxes_model({"root", "bolt", "scope"}, {{0, 0, 0}, {0, 3, 0}, {0, 5, 0}}, showroom)},
        {"30-06_bolt/showroom/idle.psa", bolt_anim(0.0f, 0.0f)},
        {"30-06_bolt/showroom/open.psa", bolt_anim(0.0f, 8.0f)},
        {"30-06_bolt/showroom/close.psa", bolt_anim(8.0f, 0.0f)},
        {"30-06_bolt/showroom/_weapon.pba", std::vector<uint8_t>(pba.begin(), pba.end())},
        // The rifle in the hunter's hands: "root", "bolt", "scope" on the receiver and "flash" at
        // the muzzle. Its behaviours leave out "s_open", "s_close", "special", "i_special" and
        // "i_reload": the rifle plays the plain ones or completes at once instead.
        {"30-06_bolt/weapon.psx", boxes_model({"root", "bolt", "scope", "flash"},
                                              {{0, 0, 0}, {0, 3, 0}, {0, 5, 0}, {0, 1, -70}}, showroom)},
        {"30-06_bolt/rest.psa", rest_anim({"root", "bolt", "scope", "flash"}, {{0, 0, 0}, {0, 3, 0}, {0, 5, 0}, {0, 1, -70}})},
        {"30-06_bolt/weapon.pba",
         first_person_pba("30-06_bolt", {{"raise", nullptr}, {"lower", nullptr}, {"fire", nullptr}, {"reload", nullptr},
                                         {"open", nullptr}, {"close", nullptr}, {"load", nullptr}, {"s_raise", nullptr},
                                         {"s_lower", nullptr}, {"s_reload", nullptr}, {"i_raise", nullptr},
                                         {"i_lower", nullptr}, {"i_open", nullptr}, {"i_close", nullptr},
                                         {"i_fire", nullptr}, {"up2hold", nullptr}, {"hold2up", nullptr}})},
        // The recurve bow: part 2 is the nocked arrow; "fire" and "i_fire" loose it half way.
        // No magazine behaviours, no "s_" ones but the raise and lower.
        {"recurve/weapon.psx", boxes_model({"root", "scope"}, {{0, 0, 0}, {0, 4, 0}},
                                           {{"riser", {-1, -30, -2}, {1, 30, 2}, 0, bow},
                                            {"string", {-0.2f, -28, 4}, {0.2f, 28, 5}, 0, string},
                                            {"arrow", {-0.3f, 0, -60}, {0.3f, 0.6f, 8}, 0, arrow}})},
        {"recurve/rest.psa", rest_anim({"root", "scope"}, {{0, 0, 0}, {0, 4, 0}})},
        // The bow's showroom model for the equipment screens: the bow without its arrow, at
        // rest; it has nothing to open or close.
        {"recurve/showroom/weapon.psx", boxes_model({"root", "scope"}, {{0, 0, 0}, {0, 4, 0}},
                                                    {{"riser", {-1, -30, -2}, {1, 30, 2}, 0, bow},
                                                     {"string", {-0.2f, -28, 4}, {0.2f, 28, 5}, 0, string}})},
        {"recurve/showroom/idle.psa", rest_anim({"root", "scope"}, {{0, 0, 0}, {0, 4, 0}})},
        {"recurve/showroom/_weapon.pba", showroom_pba("recurve")},
        {"recurve/weapon.pba",
         first_person_pba("recurve", {{"raise", nullptr}, {"lower", nullptr}, {"fire", "arrow"}, {"special", nullptr},
                                      {"s_raise", nullptr}, {"s_lower", nullptr}, {"i_raise", nullptr},
                                      {"i_lower", nullptr}, {"i_fire", "arrow"}, {"up2hold", nullptr},
                                      {"hold2up", nullptr}})},
        // The grunt call held in the hunter's hands: his forearms with the call, raised and
        // lowered.
        {"grunt_call/arms.psx", psx_hunter_arms()},
        {"grunt_call/rest.psa", rest_anim({"root", "l_hand", "r_hand"}, {{0, 0, 0}, {-12, -14, -30}, {12, -14, -30}})},
        {"grunt_call/arms.pba", first_person_pba("grunt_call", {{"raise", nullptr}, {"lower", nullptr}}, "arms.psx")},
        // The same arms blowing the grunt call, and spraying a scent.
        {"grunt_call/call.pba", sounding_pba("grunt_call", "/sounds/equipment/grunt_call.ogg")},
        {"grunt_call/spray.pba", sounding_pba("grunt_call", "/sounds/equipment/spray.ogg")},
        {"scope_4x/scope.psx",
         boxes_model({"root", "scope"}, {{0, 0, 0}, {0, -2, 0}}, {{"tube", {-2, -2, -15}, {2, 2, 15}, 0, scope}})},
    };
}
