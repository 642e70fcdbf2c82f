// libFuzzer target of the level load: the bytes are read as a mission text, which a level
// controller without a world loads (area, goals, checkpoints, containers: what runs without a
// map) and whose "trails" it lays with a fixed set of species and an impact-bits server of its
// own (the nodes, the anchors, the walk into the spoor rings; there is no ground to place them
// on). Whatever the nodes, bonds, intensities and positions, the load ends, the spoor rings are
// given back, and the checkpoints are the section's objects.
#include <cstddef>
#include <cstdint>

#include "environment/scenery/bits_server.h"
#include "fuzz/fuzz_psm.h"
#include "fuzz/map_fuzz.h"
#include "rules/level/level_ctrl.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* game_def =
    "map_areas { demo { name = \"Demo\" path = \"/maps/demo\" interactive = false weather_off = true } }\n"
    "species {\n"
    "  deer { index = 1 name = \"Deer\" trail_type = \"deer_spoor\" spoor_dist = 2.0 slot_empty = \"/e.mat\" }\n"
    "  boar { index = 2 trail_type = \"boar_spoor\" spoor_dist = 0.5 }\n"
    "  flat { index = 3 trail_type = \"deer_spoor\" spoor_dist = 0 }\n"
    "}\n";

constexpr const char* bits_def =
    "blood_trail { type = \"blood\" limits = \"8:4\" pattern = \"1:4\" size = 2.0 }\n"
    "nogore_blood_trail { type = \"blood\" limits = \"8\" pattern = \"0\" size = 2.0 }\n"
    "deer_spoor { type = \"trail\" limits = \"16:2\" pattern = \"1:3\" size = 2.5 }\n"
    "boar_spoor { type = \"trail\" limits = \"1\" pattern = \"1\" size = 2.5 }\n";

struct level_fuzz_t {
    bits_server_t bits;
    def_pool_t defs;
};

level_fuzz_t& setup()
{
    static level_fuzz_t* fuzz = nullptr;
    if (fuzz) return *fuzz;
    map_fuzz_bind();
    fuzz_mount_texts("/defs", {{"game.def", game_def}, {"containers.def", "crate { script = \"/none.esc\" }\n"}});
    fuzz = new level_fuzz_t;   // lives for the whole run
    def_pool_t bits_pool;
    if (!bits_pool.read_from(bits_def, -1, "bits_server.def") || !fuzz->defs.read_from(game_def, -1, "game.def"))
        __builtin_trap();
    fuzz->bits.load_defs(&bits_pool);
    return *fuzz;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    level_fuzz_t& fuzz = setup();
    def_pool_t mission;
    if (mission.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "mission.def")) {
        fuzz_accept();
        level_ctrl_t level;
        level.load_mission(&mission);
        const def_obj_t* checkpoints = mission.find("checkpoints");
        if (level.checkpoints && level.checkpoint_count != static_cast<u32>(checkpoints ? checkpoints->count() : 0))
            __builtin_trap();
        level.lay_trails(mission.find("trails"), fuzz.defs.find("species"), &fuzz.bits);
        if (level.spoor_rings || level.spoor_ring_count != 0) __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
