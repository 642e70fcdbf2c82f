// Handler of the free hunt set-up ("free_hunt" of the group "menu"); registered as
// "ui.handler.menu.free_hunt". The player chooses the area, the start on its map, the time,
// the weather, dangerous animals, up to six species with a density each and the gear; the
// screen builds the hunt as an in-memory mission in "__dpool", remembers every choice per
// hunter and area in the profile's "free_hunt", and starts it with the AI environment's
// population and "start" alone.
#pragma once

#include "tolv/bmem_manager.h"
#include "tolv/vdatalist.h"
#include "tolv/vmath.h"
#include "ui/toolkit/toolkit.h"

class def_obj_t;
class def_pool_t;

constexpr u32 freehunt_slot_count = 6;            // species slots of a free hunt
constexpr u32 freehunt_area_size = 64;            // an area key, terminator included
constexpr u32 freehunt_densities = 4;             // none, low, mid, high
constexpr u32 freehunt_starts_per_block = 4;      // start records per block of the screen's pool
constexpr i32 freehunt_return_code = 1;           // the equipment screens' return code of this screen
constexpr i32 freehunt_default_time = 3;          // time row of an area never set up: 08:00
constexpr i32 freehunt_built_time = 7;            // time row of the mission as first built: 12:00
constexpr i32 freehunt_last_time_row = 15;        // the slider ends at 20:00

// View ids of the free hunt layout; the gear summary shares the missions screen's 210, 220, 225.
constexpr u32 freehunt_back_view = 10;
constexpr u32 freehunt_start_view = 20;
constexpr u32 freehunt_areas_view = 30;
constexpr u32 freehunt_weathers_view = 40;
constexpr u32 freehunt_time_view = 50;            // slider, rows 0 to 15
constexpr u32 freehunt_time_label_view = 60;
constexpr u32 freehunt_weapons_view = 70;
constexpr u32 freehunt_items_view = 71;
constexpr u32 freehunt_camos_view = 72;
constexpr u32 freehunt_map_view = 80;             // the area's map; a press chooses the nearest start
constexpr u32 freehunt_marker_view = 85;          // centred on the chosen start
constexpr u32 freehunt_dangerous_view = 95;       // toggle
constexpr u32 freehunt_species_view = 500;        // drop-down of slot k: 500 + 50 k
constexpr u32 freehunt_species_list_view = 501;   // the list inside it: 501 + 50 k
constexpr u32 freehunt_density_view = 510;        // density button of slot k: 510 + 50 k
constexpr u32 freehunt_slot_step = 50;
// What the drop-down of a slot without a species shows: the empty slot's picture for each of the
// "species_row" look's three pictures, and no name.
constexpr const char* freehunt_no_species =
    "/materials/ui/icon/a_joker_empty.mat|/materials/ui/icon/a_joker_empty.mat|/materials/ui/icon/a_joker_empty.mat| ";

// Density button texts, by density 0 (none) to 3 (high).
extern const char* const density_labels[freehunt_densities];
// The records a hunter's first free hunt carries, when the equipment file has them.
extern const char* const freehunt_default_gear[4];

// One player start of the chosen area, in the order the world script lists them.
struct player_start_rec_t {
    vec3 position;          // the start entity's position, world units
    vec3 orientation;       // unit direction of its yaw, pitch and roll (ypr_2_cartes)
    i32 index = 0;          // running number in the list, from 0
    f32 map_x = 0.0f;       // the start on the map view, reference coordinates
    f32 map_y = 0.0f;       //   (y growing upward, as the view's rectangle)
    u8 flag = 0;            // cleared
};

// Empties starts (a vdatalist_t of player_start_rec_t), then appends every "player_start"
// entity (class compared without case) of the world script at path, depth first (children
// before the next sibling), with its position and orientation as the entity's class makes them
// from the script. False, with the list empty, when the script cannot be loaded; an entity that
// cannot be made is passed over.
[[nodiscard]] bool collect_player_starts(const char* path, vdatalist_t* starts);

class mfreehunthdl_t : public basehdl_t {
public:
    c_item_t* game_defs = nullptr;                  // counted: "/defs/game.def", from on_wcreate to on_wdestroy
    bool returning = false;                         // an equipment screen was opened from here: the next show stores the gear only
    bmem_manager_t start_pool;                      // blocks of the start list; owned, declared before the list it serves
    vdatalist_t starts;                             // player_start_rec_t of the chosen area, in script order
    i32 slot_density[freehunt_slot_count] = {};     // per slot: 0 none, 1 low, 2 mid, 3 high
    i32 slot_selection[freehunt_slot_count] = {};   // per slot: data of the chosen species entry, -1 none
    vec3 start_point;                               // world position of the chosen start
    char area[freehunt_area_size] = {};             // key of the chosen area, "" before the first

    mfreehunthdl_t();
    mfreehunthdl_t(const mfreehunthdl_t&) = delete;
    mfreehunthdl_t& operator=(const mfreehunthdl_t&) = delete;

    // Refills the six species drop-downs with every species of the game definitions, allowed
    // (data = its index) or not (data -1) by the area's "freehunt_species" text ("*" allows
    // all), and activates density button k only when more than k species are allowed.
    void fill_species_slots(const char* allowed);
    // An entry is active only when its species is allowed and no other slot has chosen it.
    void update_species_slots();
    // Shows no species on the drop-down of a slot whose density is none.
    void show_no_species(u32 slot);
    // Shows the marker on the start, remembers its index for the area and makes it the
    // mission's one start position.
    void select_start_position(const player_start_rec_t* start);
    // Redraws the gear summary and writes the gear pool into "free_hunt": "weapon" values
    // "name|scope" (the scope only when the equipment file knows it), "item" values.
    void store_gear();

    intptr_t mem_move(intptr_t delta) override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    // Saves the profile with the choices of this visit.
    void on_whide() override;
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

private:
    ui_view_t* view_of(u32 id) const;
    ui_list_t* list_of(u32 id) const;
    // The profile's "free_hunt", null without a profile.
    static def_obj_t* setup();
    // The per-area profile key formed with format ("%s_last_time") from the chosen area.
    void area_key(char* out, u32 size, const char* format) const;
    // Clones the first set-up's records, or the profile's, into the cleared gear pool.
    void restore_gear(def_obj_t* setup, const def_pool_t* equipment);
    // Empties "__dpool" and builds "general" and "goals" of the mission.
    void build_mission();
    // Whether the free hunt can place its herds on the area: every start of its map script has
    // another at least the population's least distance away, so that whichever start the player
    // takes, a herd finds a place. An area whose script names no start is not judged. Uses the
    // start list, which the area's selection fills again.
    bool room_for_herds(const def_obj_t* area_object);
    // The area steps of a selection of list 30.
    void choose_area(const char* key, i32 index);
    void place_starts_on_map(const def_obj_t* area_object);
    void step_density(u32 slot);
    // Selects, muted and with notification, entry index of the list view.
    bool select_quietly(u32 view_id, i32 index);
    void choose_start_at(f32 x, f32 y);
    void start_hunt();
    void open_equipment(u32 view_id);
    void go_back();
};
