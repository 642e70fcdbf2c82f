// The level's animal manager, registered as "ai.environment": the list of the level's animals,
// the stimulus sources that attract or repel them and the delayed delivery of weapon reports.
// The hunter, the equipment, the projectile and the animals send their events to every animal
// through it and ask it about the population.
//
// How other folders reach it: the environment registers in the game bridge's AI environment
// slot (slot_ai_environment) at init stage -11; ai_environment_of(bridge) turns that slot into
// the environment, or null when the level has none. An entity finds the bridge of its world
// with game_world_bridge(proc). Nothing is cached across frames: the slot is read per call.
#pragma once

#include "ai/environment/stimulus_source.h"
#include "ai/simple/ai_listed_animal.h"
#include "environment/environment.h"
#include "module/base/object_e.h"
#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"

class game_bridge_t;

constexpr u32 ai_animal_block = 4;              // the animal array grows by this many items
constexpr i32 ai_report_animals = 40;           // animals 0 to 39 hear weapon reports
constexpr f32 ai_report_range = 21250.0f;       // world units: no animal farther hears a report
constexpr f32 ai_sound_seconds_per_unit = 0.02f * 0.0028985508f;   // 0.02 m a unit, 345 m/s
constexpr f32 ai_glimpse_far = 35000.0f;        // world units: beyond it pick_animal_near takes the nearest
constexpr f32 ai_box_margin = 100.0f;           // world units list_in_box widens its box by
constexpr f32 ai_no_distance = 3.37e38f;
constexpr i32 ai_grass_disc_limit = 128;        // grass-free discs one grass_discs call lists

// One animal of list_in_box.
struct ai_box_entry_t {
    vec3 position;      // world units
    f32 grass_radius;   // the animal's grass-free disc, world units
};

// Per animal of the report table: seconds of world time.
struct ai_report_t {
    f32 arrival;     // when the report's sound reaches the animal
    f32 delivered;   // the report time of the last report delivered (or never to be heard)
};

class ai_environment_t : public object_e, public grass_clearing_t {
public:
    u32 animal_capacity = 0;              // items the array holds
    u32 animal_count = 0;
    c_item_t** animals = nullptr;         // [animal_capacity], each counted; owned. An animal's
                                          //   index is its place here and never changes
    c_item_t* ambient_server = nullptr;   // counted: the ambient animals server, or null
    u32 next_source_id = 0;               // the id the next loaded stimulus source gets
    u8 started = 0;                       // the animals were started
    u8 dangerous_animals = 0;             // the mission's "dangerous_animals"
    bmem_manager_t source_pool;           // records of sources
    vdatalist_t sources;                  // stimulus_published_t, in publication order
    ai_report_t reports[ai_report_animals] = {};
    vec3 report_position;                 // world units: the last weapon report
    f32 report_level = 0.0f;              // its noise level
    i32 pending_reports = 0;              // animals that have still to hear it
    f32 report_time = 0.0f;               // s of world time when it was fired
    f32 report_elapsed = 0.0f;            // s since then
    u32 turn = 0;                         // the animal of the last staggered update

    // Init stages -11 (registration) and 0.
    static const entity_stages_t init_stages;

    ai_environment_t();
    ~ai_environment_t() override;
    ai_environment_t(const ai_environment_t&) = delete;
    ai_environment_t& operator=(const ai_environment_t&) = delete;

    const char* get_default_name() const override { return "ai_environment"; }
    // Stage -11: the bridge keeps this as its AI environment (a second one is refused there).
    i32 init(i32 stage) override;
    // Drops every animal, every published source and the ambient server.
    void destroy(i32 stage) override;
    // Fades the sources and delivers the weapon reports that are due.
    void handler() override;
    intptr_t mem_move(intptr_t delta) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }

    // ---- Animal list -----------------------------------------------------------------------
    // Appends an animal item, holding a reference; the array grows by ai_animal_block. False
    // (reported) without an item or memory. A load-time call.
    [[nodiscard]] bool add_animal(c_item_t* item);
    // The item of an animal index, null past the count or for an emptied entry.
    c_item_t* animal_item(u32 index) const;
    // The listed face of an animal index, null when its item holds no listed animal.
    ai_listed_animal_t* animal(u32 index) const;

    // The downed animal (ai_state_downed set, ai_state_bagged clear) nearest to the point, its
    // position and index; false when there is none.
    bool find_nearest_downed(const vec3& point, vec3* position, i32* index) const;
    // An animal near the point: beyond ai_glimpse_far the nearest; among those nearer, each
    // is taken on a draw above 0.5 of the host's random numbers. Null without animals.
    c_item_t* pick_animal_near(const vec3& point);
    // Lists, in list order, the animals with ai_state_listed or ai_state_downed whose position
    // lies in the box widened by ai_box_margin (bounds inclusive). Returns the count; when one
    // more animal qualifies after capacity entries, it stops and returns -capacity.
    i32 list_in_box(const vec3& min, const vec3& max, ai_box_entry_t* entries, i32 capacity) const;
    // The grass's view of list_in_box: each listed animal's grass-free disc, at most
    // ai_grass_disc_limit of them.
    i32 grass_discs(const vec3& min, const vec3& max, vec4* out, i32 capacity) const override;

    // ---- Events ------------------------------------------------------------------------------
    // A weapon fired at the position: each animal of index below ai_report_animals within
    // ai_report_range hears it when its sound arrives (distance x 0.02 / 345 s later). A new
    // report replaces the last; animals still waiting for that one never hear it.
    void weapon_report(const vec3& position, f32 noise_level);
    // A noise at the position, told to every animal at once (each weighs it by its distance).
    void broadcast_noise(const vec3& position, f32 loudness);
    // An attractor item was used, told to every animal with the hunter's position.
    void broadcast_attractor(c_item_t* item);
    // Delivers the weapon reports whose sound has arrived after dt more seconds.
    void deliver_reports(f32 dt);

    // ---- Stimulus sources --------------------------------------------------------------------
    // The id of the next loaded source.
    u32 take_source_id() { return next_source_id++; }
    // Appends a published source (its owner reference already taken); false (reported) without
    // memory.
    [[nodiscard]] bool add_source(const stimulus_published_t& source);
    // Removes every published source of the id, dropping each owner reference.
    void remove_sources(u32 id);
    // Fades the fading sources by dt; a source whose time runs out is removed.
    void fade_sources(f32 dt);

    // The ambient animals server (one reference); a second one is refused and reported.
    bool register_ambient_server(c_item_t* item);

private:
    void notify_all(i32 code, const void* data);
    void release_all();
};

// The AI environment of the bridge's slot, or null when the level has none (or no bridge).
ai_environment_t* ai_environment_of(game_bridge_t* bridge);
