// The request of a free hunt's population and the helpers its generation uses: the candidate
// start positions the herds are placed on and the species' hourly patterns. The AI environment's
// spawn_freehunt fills the running game's "animals" object from it; the level load then creates
// the animals as for a mission.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class ai_environment_t;
class antler_source_t;
class def_obj_t;
class def_pool_t;
class randomizer_t;

constexpr u32 freehunt_max_animals = 40;               // animals one free hunt generates at most
constexpr u32 freehunt_species_name_size = 128;
constexpr f32 freehunt_too_near_sq = 76562496.0f;      // squared world units: 8750, no herd starts nearer
constexpr f32 freehunt_near_sq = 2.5e9f;               // squared world units: 50000, the near candidates
constexpr f32 freehunt_herd_radius = 250.0f;           // world units between a herd's centre and its members
constexpr i32 freehunt_default_herd_limit = 4;         // without "maximal_herd_size"

// A candidate start position: the position leads the record; used marks a herd centre taken.
struct freehunt_node_t {
    vec3 position;   // world units
    u8 used = 0;
};

// One species entry of the request: the species key and the group that indexes its
// "freehunt_counts".
struct freehunt_species_t {
    char name[freehunt_species_name_size];
    i32 group;
};

struct freehunt_request_t {
    def_pool_t* output = nullptr;                 // the "animals" object of "__dpool", emptied by the caller
    const def_pool_t* game_def = nullptr;         // the "/defs/game.def" pool
    freehunt_node_t* candidates = nullptr;        // [candidate_count]
    u32 candidate_count = 0;
    vec3 start{0.0f, 0.0f, 0.0f};                 // the hunter's start, world units
    const freehunt_species_t* species = nullptr;  // [species_count]
    u32 species_count = 0;
    f32 hour = 0.0f;                              // the hour the patterns are read at
    randomizer_t* random = nullptr;               // null: one seeded from the host's random numbers
};

// One free hunt's generation, run by the AI environment's spawn_freehunt: the counts per species
// entry, the candidates split by their distance to the hunter, then species by species the
// animals in herds. The randomizer's draws follow a fixed order, so one seed gives one population.
class freehunt_t {
public:
    const freehunt_request_t& request;
    ai_environment_t* owner;              // borrowed: messages and the bridge's antler server
    randomizer_t* random = nullptr;       // the request's, or own_random
    i32* counts = nullptr;                // [request.species_count]: animals per entry, -1 none; owned
    freehunt_node_t** near = nullptr;     // [near_count]: candidates within 50000 units; owned
    freehunt_node_t** far = nullptr;      // [far_count]: the farther ones; owned
    u32 near_count = 0;
    u32 far_count = 0;
    bool first_herd = true;               // no herd centre was chosen yet
    vec3 centre{0.0f, 0.0f, 0.0f};        // the current herd's centre, world units

    freehunt_t(const freehunt_request_t& request, ai_environment_t* owner, randomizer_t* random);
    ~freehunt_t();
    freehunt_t(const freehunt_t&) = delete;
    freehunt_t& operator=(const freehunt_t&) = delete;

    // Fills the request's output pool. Every failure is reported; the generation ends early only
    // when no herd centre is left.
    void run();

private:
    // The entry's count from its species' "freehunt_counts"; -1 (reported) when it has none.
    i32 entry_count(const def_obj_t* species, u32 entry) const;
    // Caps the total at freehunt_max_animals, every valid entry keeping one.
    void share_out(i32 total);
    [[nodiscard]] bool split_candidates();
    // One species' animals; false when no herd centre is left.
    bool spawn_species(const def_obj_t* object, const char* name, i32 count);
    // The herd centre of a new herd; null when every candidate is taken.
    freehunt_node_t* pick_centre();
    // The preset keys, then the needs and moods of this animal.
    void write_moods(def_obj_t* out, const def_obj_t* presets, const f32 needs[4]);
    void write_antlers(def_obj_t* out, antler_source_t* antlers, const char* species, const char* gender);
};

// Among the free nodes of the list, the nearest to the point, or the second nearest when there is
// one and the host's random number is at least 0.5; null when no node is free.
freehunt_node_t* pick_start_node(freehunt_node_t* const* list, u32 count, const vec3& point);
// The node at min(floor(count x r), count - 1), or the next free one after it, wrapping; null when
// every node is used or the list is empty.
freehunt_node_t* pick_random_node(freehunt_node_t* const* list, u32 count, f32 r);
// The value of the species' pattern key at the hour: the first value before the first hour, the
// last after the last, linear in between. -1.0 when the key is missing or holds no pair (reported);
// a damaged pair ends the reading with the value reached so far (reported).
f32 pattern_value(const def_obj_t* species, const char* key, f32 hour, const char* species_name);
