// The server of ambient animals, registered as "ai.ambient.ambient_animals_server": it reads the
// kinds of "/defs/game.def", the area's spawn settings, spawns birds and small animals around the
// hunter and reuses them when they expire, places the mission's own, updates and draws them all,
// passes weapon reports on, and answers the projectile tests for every one of them.
#pragma once

#include "ai/ambient/ambient_animal.h"
#include "ai/simple/projectile_target.h"
#include "module/base/object_e.h"

class def_obj_t;
class def_pool_t;
struct shootable_node_t;

constexpr u32 ambient_first_capacity = 16;   // kinds and animals of a list before it doubles
constexpr u32 ambient_name_size = 64;        // bytes of a kind's name, terminator included
constexpr i32 ambient_spawned_list = 0;      // last_list: the spawned animals
constexpr i32 ambient_placed_list = 1;       // last_list: the mission's animals

// One kind of ambient animal: its share of the spawns and its name under "ambient_animals".
struct ambient_kind_t {
    f32 frequency;                     // [0, 1] after load_settings; 0 never spawned at random
    char name[ambient_name_size];
};

class ambient_animals_server_t : public object_e, public projectile_target_t {
public:
    ambient_kind_t* kinds = nullptr;           // [kind_capacity]; owned (host memory)
    u32 kind_capacity = 0;
    u32 kind_count = 0;
    ambient_animal_t** spawned = nullptr;      // [spawned_capacity], each owned: the random ones,
                                               //   counted against the maximum and reused
    u32 spawned_capacity = 0;
    u32 spawned_count = 0;
    ambient_animal_t** placed = nullptr;       // [placed_capacity], each owned: the mission's,
                                               //   never reused
    u32 placed_capacity = 0;
    u32 placed_count = 0;
    ambient_animal_t** spares = nullptr;       // [spare_capacity], each owned: made behind the
                                               //   loading screen, inactive, each taken by a
                                               //   spawn that would make a new one of its kind
    u32 spare_capacity = 0;
    u32 spare_count = 0;
    bool spares_made = false;                  // make_spares ran since the kinds or settings
                                               //   last changed
    shootable_node_t* shootable = nullptr;     // the shootables manager's node; null when not joined
    i32 last_list = -1;                        // list of the last ray test's animal, -1 none
    i32 last_index = -1;                       // its index there
    c_item_t* game_def = nullptr;              // "/defs/game.def", counted from init to destroy
    def_pool_t* game_pool = nullptr;           // its pool while locked; null when it did not load
    f32 spawn_frequency = 100.0f;              // s between spawn attempts
    f32 spawn_countdown = 0.0f;                // s to the next attempt: the first comes at once
    i32 max_animals = 10;                      // spawned animals alive at once, at most
    f32 expiration = 10800.0f;                 // s an animal lives
    f32 max_distance = 1000.0f;                // units from the hunter a spawn lands, at most
    f32 min_distance = 250.0f;                 // units, at least

    ambient_animals_server_t();
    ~ambient_animals_server_t() override;
    ambient_animals_server_t(const ambient_animals_server_t&) = delete;
    ambient_animals_server_t& operator=(const ambient_animals_server_t&) = delete;

    const char* get_default_name() const override { return "ambient_animals_server"; }
    // Stage -10: holds "/defs/game.def", registers with the AI environment and joins the
    // shootables manager.
    i32 init(i32 stage) override;
    // Stage 0: leaves the shootables manager, deletes every animal, releases "/defs/game.def".
    void destroy(i32 stage) override;
    // Counts the spawn time down, spawns when it runs out and updates every animal, unless the
    // bridge's ambient switch is off.
    void handler() override;
    void draw() override;

    // The kinds: every child of "ambient_animals" in "/defs/game.def", frequency 0; every
    // animal is deleted first.
    void load_animal_list();
    // The same from a pool given (the tests' and the level's own).
    void load_animal_list(const def_pool_t* pool);
    // The area's spawn settings and the kinds' frequencies, normalised to a sum of 1.
    void load_settings(const def_obj_t* settings);
    // A mission's animal of the kind named exactly so, started at the position; false (the
    // unknown kind reported) when it cannot be made.
    bool spawn(const vec3& at, const char* kind_name);
    // Every animal hears a weapon fired at the position.
    void weapon_report(const vec3& at, f32 noise_level);

    // The projectile target: the nearest animal the segment meets; its hit goes to that animal.
    bool ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point) override;
    void projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                        const vec3* point) override;

    // The kind whose running sum of frequencies first exceeds r, -1 when none does.
    i32 choose_kind(f32 r) const;
    // The index of the kind named exactly so, -1 when none is.
    i32 find_kind(const char* kind_name) const;
    // Where a spawn lands for two draws: on the half circle the heading (degrees) sets, between
    // the two distances from the hunter, before the ground probe.
    vec3 spawn_point(const vec3& hunter, f32 heading, f32 r_angle, f32 r_distance) const;
    // One spawn attempt around the hunter.
    void spawn_attempt(const vec3& hunter, f32 heading);
    // Makes spare animals of every kind spawned at random, as many as may be alive at once, their
    // models, animations and materials read now, so that no spawn in play reads a file (the
    // handler calls it behind the loading screen). Nothing random is drawn: what spawns and
    // where stays the same.
    void make_spares();
    // The services the animals use this frame.
    ambient_world_t services() const;
    // The kind's definition object, null when it has none.
    const def_obj_t* kind_definition(u32 kind_index) const;

private:
    void delete_animals();
    void release_game_def();
    bool add_kind(const char* kind_name);
    // A new animal of the kind, appended to the list; null (reported) when it cannot be made.
    ambient_animal_t* create_animal(u32 kind_index, ambient_animal_t*** list, u32* capacity, u32* count);
    // A spare of the kind, moved to the spawned list; null when none waits or the list cannot grow.
    ambient_animal_t* take_spare(u32 kind_index);
    static projectile_target_t* target_of(void* entity_data);
};
