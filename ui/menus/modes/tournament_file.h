// What the tournament code reads of a tournament file ("/tournaments/<name>.def", a mission file
// with a "tournament" object of species entries; docs/formats/tournament.md): the path rules, the
// score file's path beside it, the identity of the tournament and its species slots.
#pragma once

#include "tolv/types.h"

class def_obj_t;
class def_pool_t;
class entity_t;

constexpr const char* tournaments_folder = "/tournaments";
constexpr u32 tournament_path_min = 5;         // characters of a tournament path that may have a score
constexpr u32 tournament_path_max = 63;
constexpr u32 tournament_path_size = tournament_path_max + 1;
constexpr u32 tournament_name_size = 64;       // general/name as listed, terminator included
constexpr u32 tournament_slot_count = 6;       // species slots of a tournament
constexpr u32 tournament_species_size = 64;    // a slot's species key, terminator included
constexpr i32 tournament_max_density = 3;      // high; higher densities count as high
constexpr u32 tournament_def_flags = 0xa00;    // mapping flags of a tournament file

// A tournament file's identity: general/tournament_id and general/name.
struct tournament_general_t {
    i32 id = -1;                               // -1: not usable for scores (or no "general")
    char name[tournament_name_size] = {};      // cut to 63 characters
};

// One filled species slot.
struct tournament_slot_t {
    char species[tournament_species_size];     // the key of "species.<key>" in "/defs/game.def"
    i32 density;                               // 0 none (a negative one in the file), 1 low, 2 mid, 3 high
};

// Whether path names a ".def" file directly in "/tournaments" of 5 to 63 characters: only such a
// path is read, started with or gets a score file, so that a name handed in by the game's set-up
// never reaches another folder.
bool tournament_path_ok(const char* path);
// The score file beside the tournament: the path with ".pts" in place of ".def". False, with out
// empty, when the path is not a tournament path or out is too small.
[[nodiscard]] bool tournament_score_path(const char* path, char* out, u32 size);
// Maps the file and reads its identity; an unreadable file or one without "general" gives id -1.
tournament_general_t tournament_read_general(const char* path);
// The species slots of the file's "tournament" object: its children in file order whose
// "density" is not 0 and whose "type" names an object "species.<type>" of the game definitions,
// the density clamped to 0..3 first (a clamp reported through reporter, naming path), at most
// six. The number of slots filled.
u32 tournament_read_slots(const def_pool_t* file, const def_pool_t* game_defs,
                          tournament_slot_t out[tournament_slot_count], entity_t* reporter, const char* path);
