// Shared by the fuzz targets of the files a level is built from: a game world loads a level as
// the game starts a hunt, its helpers spawned from the shipped "/scripts/helpers/game_support.esc"
// (environment, ambient sounds, AI environment, ambient animals, grass, level controller) and the
// controller loading a mission in the demo valley from "/defs/game.def" (its area, weather, avatar,
// animals with their species, goals, ambient animals and containers). The hunter's profile takes
// the mission's gear first, as the missions screen has it take it (take_file_gear: the rifle with
// its scope, the calls and the map from "/defs/equipment.def"), and the hunter takes the rifle in
// hand and the items in his arms, in the camouflage of "/defs/player.def". The valley's map
// script is replaced by one holding only its player start, so that a run does not build the
// terrain. The target writes its input over one of the shipped files beforehand.
#pragma once

#include <initializer_list>

#include "fuzz/fuzz_world.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/menus/gear/gear_readers.h"

// A free hunt of a stag, a doe, a hunting tower, crows and a hare in the demo valley; its goals
// are a deer and an animal of any species.
constexpr const char* fuzz_level_mission = R"mission(general {
    area = "demo_hunt"
    time = 7
    weather = "clear"
}
gear {
    rifles = "*"
    "rifles(30-06_bolt)" = "*scope_4x"
    calls = "*"
    "calls(grunt_call)" = "*"
    misc = "*"
    "misc(map)" = "*"
}
goals {
    slot0 = "deer"
    slot1 = "*"
    bonus_vitalheart = true
}
start_positions {
    p { position = (2560, 60, 2560) orientation = (0, 0, -1) }
}
animals {
    stag {
        species = "deer"
        type = "buck"
        position = (1900, 60, 1950)
        orientation = (0, 0, -1)
        scale = (1.1, 1.1, 1.1)
        score = 0
        weight = 110
        left_antler { seed = 4711 main_beam_index = 0 typicality = 0.8 atypicality = 0.1 scale = (-1, 1, 1) rotation = (0, 0, 0) }
        right_antler { seed = 815 main_beam_index = 0 typicality = 0.8 atypicality = 0.1 scale = (1, 1, 1) rotation = (0, 0, 0) }
    }
    doe {
        species = "deer"
        type = "doe"
        position = (1960, 60, 1900)
        orientation = (1, 0, 0)
        score = 0
        weight = 60
        mate = "stag"
    }
}
containers {
    c { type = "high_seat" position = (2400, 60, 2400) orientation = (0, 0, 1) }
}
ambient_animals {
    a { type = "crow" position = (2500, 200, 2500) }
    b { type = "hare" position = (2600, 60, 2500) }
}
)mission";

constexpr const char* fuzz_level_map = R"(entity "player_start" {
    evalues {
        "position" : "2560 58 2560"
        "rotation" : "0 45 0"
    }
}
)";

// Runs the level for a few frames, then hands its world to during (when given); false when the
// world could not spawn its helpers.
inline bool fuzz_level_run(void (*during)(game_world_proc*) = nullptr)
{
    static const bool written = [] {
        fuzz_world_write("/missions/fuzz_level.def", fuzz_level_mission, std::strlen(fuzz_level_mission));
        fuzz_world_write("/maps/demo_hunt/world.esc", fuzz_level_map, std::strlen(fuzz_level_map));
        // The context, and the hunter's profile, saved in the home's "/saves" folder.
        std::error_code error;
        std::filesystem::create_directories(fuzz_world_overlay() + "/saves", error);
        (void)game_module_data_init();
        return true;
    }();
    (void)written;
    def_obj_t* context = game_get_context();
    if (!context || !context->set_value("start_params", "/missions/fuzz_level.def") || !context->set_int("game_type", 3))
        std::abort();
    def_pool_t mission;
    if (!mission.read_from(fuzz_level_mission, -1, "fuzz_level.def")) std::abort();
    (void)take_file_gear(&mission);
    return fuzz_world_run("/scripts/helpers", "/scripts/helpers/game_support.esc", 3, fuzz_spawn_t::game_support,
                          during);
}

// One run of a level target: the input written over the shipped file at path, the level run (and
// handed to during while it stands); the reader took the input when the level's helpers spawned
// and no message holds a refusal's text.
inline int fuzz_level_input(const char* path, const uint8_t* data, size_t size,
                            std::initializer_list<const char*> refusals, void (*during)(game_world_proc*) = nullptr)
{
    fuzz_world_write(path, data, size);
    fuzz_forget_messages();
    bool taken = fuzz_level_run(during);
    for (const char* refusal : refusals) taken = taken && !fuzz_said(refusal);
    if (taken) fuzz_accept();
    fuzz_forget_messages();
    return 0;
}
