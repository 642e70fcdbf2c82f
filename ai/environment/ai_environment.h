// The level's animal manager, registered as "ai.environment": the list of the level's animals,
// the stimulus sources that attract or repel them and the delayed delivery of weapon reports.
// The hunter, the equipment, the projectile and the animals send their events to every animal
// through it and ask it about the population.
//
// How other folders reach it: the environment registers in the game bridge's AI environment
// slot (slot_ai_environment) at init stage -11; ai_environment_of(bridge) turns that slot into
// the environment, or null when the level has none. An entity finds the bridge of its world
// with game_world_bridge(proc). Nothing is cached across frames: the slot is read per call.
// The animal list keeps each animal's item and, found once as it is added, its listed face and
// its simple animal, so the per-frame walks over the herd (steering, senses) cast nothing.
#pragma once

#include "ai/environment/ai_areas.h"
#include "ai/environment/ai_events.h"
#include "ai/environment/ai_script_points.h"
#include "ai/environment/freehunt.h"
#include "ai/environment/stimulus_source.h"
#include "ai/navigation/path_search.h"
#include "ai/simple/ai_listed_animal.h"
#include "ai/simple/ai_sensed.h"
#include "environment/environment.h"
#include "module/base/object_e.h"
#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"

class ai_simple_t;
class def_obj_t;
class def_pool_t;
class game_bridge_t;
class nav_mesh_t;
class nav_route_t;

constexpr u32 ai_animal_block = 4;              // the animal array grows by this many items
constexpr f32 ai_report_range = 21250.0f;       // world units: no animal farther hears a report
constexpr f32 ai_sound_seconds_per_unit = 0.02f * 0.0028985508f;   // 0.02 m a unit, 345 m/s
constexpr f32 ai_glimpse_far = 35000.0f;        // world units: beyond it pick_animal_near takes the nearest
constexpr f32 ai_box_margin = 100.0f;           // world units list_in_box widens its box by
constexpr f32 ai_no_distance = 3.37e38f;
constexpr f32 ai_neighbour_reach_sq = 1000000.0f;   // squared world units: steer_clear's neighbours
constexpr f32 ai_neighbour_close = 150.0f;          // world units: nearer neighbours count even behind
constexpr f32 ai_steer_angle = 99.6f;               // the turn at distance 0; falls with (1 - d / 1000)^2
constexpr f32 ai_navigation_push = 100.0f;          // world units place_on_navigation keeps from corners
constexpr f32 ai_portal_narrowing = 100.0f;         // world units path_steer takes off both ends of an edge
constexpr i32 ai_grass_disc_limit = 128;        // grass-free discs one grass_discs call lists

// One animal of list_in_box.
struct ai_box_entry_t {
    vec3 position;      // world units
    u32 animal;         // the animal's index in the list
    f32 grass_radius;   // the animal's grass-free disc, world units
};

// Per animal of the report table, sized with the animal list: seconds of world time.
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
    ai_report_t* reports = nullptr;       // [animal_capacity], one per animal; owned
    ai_listed_animal_t** listed = nullptr;   // [animal_capacity]: each item's listed animal, or null
                                             //   (the entity an item holds never moves); owned
    ai_simple_t** simples = nullptr;      // [animal_capacity]: each item's simple animal, or null; owned
    ai_sensed_t* sensed = nullptr;        // [animal_capacity]: what the brains sense of each; owned
    mutable f64 sensed_time = -1.0;       // the world time the records were made at; below 0: to make
    c_item_t* ambient_server = nullptr;   // counted: the ambient animals server, or null
    u32 next_source_id = 0;               // the id the next loaded stimulus source gets
    u8 started = 0;                       // the animals were started
    u8 dangerous_animals = 0;             // the mission's "dangerous_animals"
    bmem_manager_t source_pool;           // records of sources
    vdatalist_t sources;                  // stimulus_published_t, in publication order
    vec3 report_position;                 // world units: the last weapon report
    f32 report_level = 0.0f;              // its noise level
    i32 pending_reports = 0;              // animals that have still to hear it
    f32 report_time = 0.0f;               // s of world time when it was fired
    f32 report_elapsed = 0.0f;            // s since then
    u32 turn = 0;                         // the animal of the last staggered update
    ai_areas_t areas;                     // the map's "areas.ai"
    ai_script_points_t script_points;     // the mission's script points
    nav_mesh_t* navigation = nullptr;     // the map's "sector.ai"; owned (host memory), null
                                          //   before load_sectors
    def_pool_t* trophies = nullptr;       // the animals' trophy records; owned, made by the first
                                          //   get_trophy_object

    // Init stages -11 (registration) and 0.
    static const entity_stages_t init_stages;

    ai_environment_t();
    ~ai_environment_t() override;
    ai_environment_t(const ai_environment_t&) = delete;
    ai_environment_t& operator=(const ai_environment_t&) = delete;

    const char* get_default_name() const override { return "ai_environment"; }
    // Stage -11: the bridge keeps this as its AI environment (a second one is refused there).
    i32 init(i32 stage) override;
    // Drops every animal, every published source, the trophy records and the ambient server.
    void destroy(i32 stage) override;
    // Starts the animals in the first frame with a hunter, fades the sources, delivers the
    // weapon reports that are due and gives two animals their staggered update.
    void handler() override;
    intptr_t mem_move(intptr_t delta) override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }

    // ---- Animal list -----------------------------------------------------------------------
    // Appends an animal item, holding a reference; the array and the report table grow by
    // ai_animal_block. False (reported) without an item or memory. A load-time call.
    [[nodiscard]] bool add_animal(c_item_t* item);
    // Spawns one animal of a kind ("simple" or "deer", without regard to case; any other kind is
    // reported and taken as "simple") from its script, initialises it and appends it; its index
    // goes to index. False (reported) when the script cannot be spawned or initialised.
    [[nodiscard]] bool add_animal(const char* kind, u32* index);
    // Creates the mission's animals, one per object of the section, each loading its species'
    // gender object of the game definitions; an animal that fails leaves the list again. Once all
    // exist, each reads its mission script in list order. Every failure is reported.
    void create_animals(const def_obj_t* animals, const def_pool_t* game_def);
    // Generates a free hunt's population into the request's output pool; see freehunt_t.
    void spawn_freehunt(const freehunt_request_t& request);
    // The index of the first animal whose entity name equals name without regard to case;
    // ai_no_index when none does.
    u32 find_animal(const char* name) const;
    // The item of an animal index, null past the count or for an emptied entry.
    c_item_t* animal_item(u32 index) const { return index < animal_count ? animals[index] : nullptr; }
    // The listed face of an animal index, null when its item holds no listed animal.
    ai_listed_animal_t* animal(u32 index) const { return index < animal_count ? listed[index] : nullptr; }
    // The simple animal of an animal index, null past the count or when its item holds none.
    ai_simple_t* simple_animal(u32 index) const { return index < animal_count ? simples[index] : nullptr; }
    // What the brains sense of each listed animal at the world time now: the records are made
    // afresh from the animals at the first call of a time (at every call when now is below 0,
    // outside a world); between two, each animal keeps its own up to date as its frame moves it
    // (ai_simple_t::note_sensed). Null when no animal is listed yet.
    const ai_sensed_t* sensed_at(f64 now) const;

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
    // A weapon fired at the position: each animal within ai_report_range hears it when its
    // sound arrives (distance x 0.02 / 345 s later). A new report replaces the last; animals
    // still waiting for that one never hear it.
    void weapon_report(const vec3& position, f32 noise_level);
    // A noise at the position, told to every animal at once (each weighs it by its distance).
    void broadcast_noise(const vec3& position, f32 loudness);
    // An attractor item was used, told to every animal with the hunter's position; the accessor
    // finds the item's stimulus source on its entity.
    void broadcast_attractor(c_item_t* item, stimulus_accessor_fn accessor);
    // Delivers the weapon reports whose sound has arrived after dt more seconds.
    void deliver_reports(f32 dt);
    // A herd alert from the animal: ai_event_herd_alert to its leader, when it has one, then to
    // every animal whose leader it is.
    void alert_herd(c_item_t* animal, f32 first, f32 second);
    // One event to one animal item; false when the item holds no listed animal.
    bool notify_animal(c_item_t* animal, i32 code, const void* data);
    // The mission's dangerous-animals switch; a change is copied into every animal.
    void set_dangerous_animals(u8 on);

    // ---- Stimulus sources --------------------------------------------------------------------
    // The id of the next loaded source.
    u32 take_source_id() { return next_source_id++; }
    // Appends a published source (its owner reference already taken); false (reported) without
    // memory.
    [[nodiscard]] bool add_source(const stimulus_published_t& source);
    // Removes every published source of the id, dropping each owner reference.
    void remove_sources(u32 id);
    // The source record of the first published copy the owner's item holds, found through its
    // accessor; null when the owner has none published.
    stimulus_source_t* published_source(const c_item_t* owner) const;
    // Fades the fading sources by dt; a source whose time runs out is removed.
    void fade_sources(f32 dt);
    // The pull of the published sources on one animal, per appetite; false when none applies
    // (the sums are then 0). Matches the animal keeps are filled on first use.
    bool evaluate_sources(u32 animal, stimulus_pull_t* out);

    // ---- Areas and script points -------------------------------------------------------------
    // Reads the map's "areas.ai"; see ai_areas_t::load.
    [[nodiscard]] bool load_areas(const char* path);
    // Reads the mission's "script_points"; see ai_script_points_t::load.
    [[nodiscard]] bool load_script_points(const def_obj_t* section);
    u32 find_script_point(const char* name) const { return script_points.find(name); }
    const ai_script_point_t* get_script_point(u32 index) const { return script_points.get(index); }
    bool get_area(u32 index, vec3* centre, f32* radius) const { return areas.get_area(index, centre, radius); }
    bool find_best_area(ai_area_request_t* request) const { return areas.find_best_area(request); }

    // ---- Navigation --------------------------------------------------------------------------
    // Loads "<folder>/sector.ai" as sector 0, logging the cells and points loaded. False,
    // leaving no mesh, when the folder has no such file (a message: the level has no
    // navigation) or the file cannot be read or is damaged (refused by the mesh).
    [[nodiscard]] bool load_sectors(const char* folder);
    // The cell that holds the position, with the position kept ai_navigation_push away from
    // the cell's corners (the cell's centre when it is outside or the push leaves the cell);
    // inside tells whether the position lay in a cell. False without a mesh.
    bool place_on_navigation(const vec3& position, vec3* out, bool* inside, u8 category) const;
    // The navigation's point of the route's current step; false when the route holds fewer
    // than two steps.
    bool path_start_point(const nav_route_t& route, vec3* point) const;
    // Extends an animal's route toward the request's target on the level's mesh (the path
    // search); path_blocked without a mesh or a route. The animal runs its route-following
    // update on the result.
    i32 plan_path(nav_route_t* route, const nav_move_request_t& request, u8 category);
    // The level's navigation mesh, null before load_sectors or when it failed.
    nav_mesh_t* get_navigation() const { return navigation; }
    // A point on the exit edge of the route's current step, narrowed by ai_portal_narrowing at
    // both ends, toward which an animal at position heading for goal steers; false when the
    // route holds fewer than two steps or the step has no exit edge.
    bool path_steer(const nav_route_t& route, const vec3& position, const vec3& goal, vec3* point) const;
    // Turns a moving animal away from its nearest neighbour (another animal or an obstacle of
    // the bridge), then runs its movement update.
    void steer_clear(u32 animal);

    // ---- Trophy records ----------------------------------------------------------------------
    // A new, empty object of the name in the level's trophy pool, which is made on first use;
    // null (reported) when memory is short. The pool owns it until the environment is destroyed,
    // when every listed animal forgets its record.
    def_obj_t* get_trophy_object(const char* name);

    // The ambient animals server (one reference); a second one is refused and reported.
    bool register_ambient_server(c_item_t* item);
    c_item_t* get_ambient_server() const { return ambient_server; }

private:
    // Takes the newest animal off the list again, dropping its reference.
    void drop_last_animal();
    void notify_all(i32 code, const void* data);
    void release_all();
    void start_animals();
    void staggered_turns();
    void release_navigation();
    // The hunter's position; false without an avatar.
    bool hunter_position(vec3* out) const;
    // steer_clear's turn away from a neighbour at offset from the animal.
    void turn_from(const vec3& offset, ai_steer_t* steer, ai_listed_animal_t* self);
};

// The AI environment of the bridge's slot, or null when the level has none (or no bridge).
ai_environment_t* ai_environment_of(game_bridge_t* bridge);
