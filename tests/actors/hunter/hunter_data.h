// The smallest data a hunter loads: "/defs/player.def" with its sections, a body model with the
// "camera" bone 90 units up, the 22 body behaviours (the walking ones with root motion along
// -z), the voice and effect sounds, and "/scripts/profiles/player.esc". Written through the
// test's own file writer, so that a level test and the hunter's tests share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/ogg_writer.h"
#include "tools/psx_builder.h"

using hunter_file_writer_t = std::function<void(const std::string& path, const std::string& bytes)>;

constexpr float hunter_data_eye = 90.0f;          // height of the "camera" bone
constexpr float hunter_data_walk = 60.0f;         // root motion of "walk.psa" per second, along -z

inline std::string hunter_bytes(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}

// A model of two bones ("root" at the feet, "camera" 90 up) and one box of a body.
inline std::string hunter_model_bytes()
{
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, eye[3] = {0, hunter_data_eye, 0}, none[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, zero, none);
    (void)b.add_bone("camera", root, eye, none);
    const int cloth = b.add_material("/materials/cloth", 1);
    std::vector<psx::vertex_t> v;
    for (int i = 0; i < 8; ++i) v.push_back(psx_vertex(i & 1 ? 20.0f : -20.0f, i & 2 ? 100.0f : 0.0f, i & 4 ? 10.0f : -10.0f, root));
    const std::vector<uint16_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    b.add_part("body", psx::part_visible, cloth, 0, root, v, idx);
    b.add_part("hat_a", psx::part_visible, cloth, 0, root, v, idx);
    b.add_part("hat_b", psx::part_visible, cloth, 0, root, v, idx);
    b.add_variant("default", 0, 3);
    return hunter_bytes(b.bytes());
}

// One second of the root bone: travelling along -z by units (0: standing).
inline std::string hunter_anim_bytes(float units)
{
    psa_builder_t a;
    a.flags = units != 0.0f ? psx::anim_root_motion : 0;
    a.tracks = {"root", "camera"};
    for (int f = 0; f <= 30; ++f) {
        psx::key_t root{}, eye{};
        root.position[2] = -units * static_cast<float>(f) / 30.0f;
        root.rotation[3] = 1.0f;
        eye.position[1] = hunter_data_eye;
        eye.rotation[3] = 1.0f;
        a.keys.push_back(root);
        a.keys.push_back(eye);
    }
    return hunter_bytes(a.bytes());
}

// The behaviour file: every body behaviour plays one second of "walk" (the moving ones) or
// "idle", and says "f" (a footstep) half way.
inline std::string hunter_pba_text(const std::vector<std::string>& left_out = {})
{
    static const char* const names[] = {"walk", "walk1", "walk2", "walk3", "backwalk", "stand", "run", "run1",
                                        "run2", "run3", "crouch", "crouch_idle", "crawl", "crawl_idle",
                                        "strafe_left", "strafe_right", "run_strafe_left", "run_strafe_right",
                                        "death", "photopose", "crouch_back", "crawl_back"};
    std::string text = "\"hunter\" : \"hunter.psx\" {\nfeatures { \"posture\" { \"any\" } }\nanimations { \"walk\" : \"walk.psa\" \"idle\" : \"idle.psa\" }\nbehaviors {\n";
    for (const char* n : names) {
        bool skip = false;
        for (const std::string& l : left_out) skip = skip || l == n;
        if (skip) continue;
        const std::string name = n;
        const bool moves = name.rfind("walk", 0) == 0 || name.rfind("run", 0) == 0 || name == "crouch" || name == "crawl";
        text += "  \"" + name + "\" { channels { \"c\" { 0 anim { anim : \"" + (moves ? "walk" : "idle") +
                "\" } 0.5 info { info : \"f\" } } } }\n";
    }
    return text + "}\n}\n";
}

// The behaviour file with the riding behaviours added: getting on and off the bike and the
// horse, each one second of "idle".
inline std::string hunter_riding_pba_text()
{
    std::string text = hunter_pba_text();
    text.resize(text.size() - 4);   // the closing "}\n}\n"
    for (const char* n : {"atv_on", "atv_off", "atv_sit", "horse_on", "horse_off"})
        text += std::string("  \"") + n + "\" { channels { \"c\" { 0 anim { anim : \"idle\" } } } }\n";
    return text + "}\n}\n";
}

inline std::string hunter_player_def(const std::string& hat_parts = "1,2")
{
    return "wobble { walk = 1.0 run = 1.5 crouch = 0.75 prone = 0.5 }\n"
           "death { sound00 = \"/sounds/player/death.ogg\" }\n"
           "ricochet { sound00 = \"/sounds/player/ricochet.ogg\" }\n"
           "bullet_hit { }\n"
           "bullet_wood { }\n"
           "carcass { fadeout_time = 60 attract_type = \"smell\" effect_range = 100 }\n"
           "hunters {\n"
           "  models { model00 { model = \"/models/hunter/hunter.pba\" hat_parts = \"" + hat_parts + "\" } }\n"
           "  camo_types { camo00 { look = 0 } }\n"
           "  voices {\n"
           "    timeouts { hit = 2 miss = 2 hit_animal = 2 action = 10 attacked = 10 monster = 10 small = 10 trail = 10 trophy = 10 }\n"
           "    voice00 { miss { sound00 = \"/sounds/player/v.ogg\" } hit_animal { sound00 = \"/sounds/player/v.ogg\" }\n"
           "              action { sound00 = \"/sounds/player/v.ogg\" } trophy { sound00 = \"/sounds/player/v.ogg\" } }\n"
           "  }\n"
           "}\n";
}

inline void write_hunter_data(const hunter_file_writer_t& write, const std::string& player_def = hunter_player_def(),
                              const std::string& pba = hunter_pba_text())
{
    write("/defs/player.def", player_def);
    write("/scripts/profiles/player.esc", "entity \"actors.hunter\" { }\n");
    write("/models/hunter/hunter.psx", hunter_model_bytes());
    write("/models/hunter/walk.psa", hunter_anim_bytes(hunter_data_walk));
    write("/models/hunter/idle.psa", hunter_anim_bytes(0.0f));
    write("/models/hunter/hunter.pba", pba);
    const std::string sound = ogg_of_silence(4410);
    for (const char* s : {"/sounds/player/climb_ladder.ogg", "/sounds/player/pl_crawl01.ogg", "/sounds/player/pl_crawl02.ogg",
                          "/sounds/player/death.ogg", "/sounds/player/ricochet.ogg", "/sounds/player/v.ogg"})
        write(s, sound);
}
