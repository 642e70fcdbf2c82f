// First-person arms for the hand-item tests: a model of six parts on the hunter data's two bones
// and a behaviour file whose "raise" and "lower" play the hunter's one-second idle, so a change
// of hands settles one second after it starts. Written beside the hunter data.
#pragma once

#include <string>

#include "tests/actors/hunter/hunter_data.h"

constexpr int arms_data_parts = 6;

inline std::string arms_model_bytes()
{
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, eye[3] = {0, hunter_data_eye, 0}, none[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, zero, none);
    (void)b.add_bone("camera", root, eye, none);
    const int skin = b.add_material("/materials/skin", 1);
    for (int p = 0; p < arms_data_parts; ++p) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        const float lo[3] = {static_cast<float>(p), 0, 0}, hi[3] = {static_cast<float>(p) + 1, 1, 1};
        psx_box_vertices(lo, hi, root, &v, &idx);
        b.add_part(("part" + std::to_string(p)).c_str(), psx::part_visible, skin, 0, root, v, idx);
    }
    b.add_variant("default", 0, arms_data_parts);
    return hunter_bytes(b.bytes());
}

// The arms' behaviours: "raise", "lower" and any extra names, each one second of idle.
inline std::string arms_pba_text(const std::vector<std::string>& names = {"raise", "lower"})
{
    std::string text = "\"arms\" : \"arms.psx\" {\nfeatures { \"posture\" { \"any\" } }\n"
                       "animations { \"idle\" : \"/models/hunter/idle.psa\" }\nbehaviors {\n";
    for (const std::string& n : names) text += "  \"" + n + "\" { channels { \"c\" { 0 anim { anim : \"idle\" } } } }\n";
    return text + "}\n}\n";
}

inline void write_arms_data(const hunter_file_writer_t& write, const std::string& pba = arms_pba_text())
{
    write("/models/arms/arms.psx", arms_model_bytes());
    write("/models/arms/arms.pba", pba);
    write("/scripts/items/call.esc", "entity \"equip.call\" { }\n");
}
