// Camera starter of the animal database; registered as "actors.animaldb_starter". The view
// orbits the animal the database screen chose, kept clear of what stands around it by a pitch
// search; a change of animal cross-fades through black in the fade window.
#pragma once

#include "actors/hunter/actor.h"
#include "actors/starters/starter_sweep.h"

constexpr f32 animaldb_distance = 612.5f;        // world units: the orbit's distance at init
constexpr f32 animaldb_distance_min = 225.0f;    // world units
constexpr f32 animaldb_distance_max = 1000.0f;   // world units
constexpr f32 animaldb_start_pitch = -45.0f;     // degrees
constexpr f32 animaldb_focus_rise = 80.0f;       // world units the view's centre lies above the animal
constexpr f32 animaldb_turn = -8.0f;             // degrees added to the yaw of the view
constexpr f32 animaldb_fade_rate = 10.0f;        // fade level a second: a fade takes 0.1 s
constexpr f32 animaldb_probe_advance = 100.0f;   // world units the probe moves per sweep test
constexpr f32 animaldb_probe_size = animaldb_probe_advance;   // world units: edge of the camera's
                                                 //   probe box, as long as a step, so that no step
                                                 //   passes over a thin obstacle
constexpr i32 animaldb_search_rounds = 8;        // pitch tests before the search gives up
constexpr f32 animaldb_search_width = 2.5f;      // degrees: the search stops within this interval
constexpr f32 animaldb_free_width = 2.51f;       // degrees: the same, measured from a free pitch

constexpr i32 animaldb_fade_none = 0;
constexpr i32 animaldb_fade_in = 1;
constexpr i32 animaldb_fade_out = -1;

// The mark-up of the fade window's text component, one closed image tag (an open tag ends the
// text before anything is drawn); the three %02x take one grey value.
constexpr const char* animaldb_fade_text = "<img src=/materials/ui/darken.mat color=ff%02x%02x%02x xscale=stretch>";
constexpr u32 animaldb_fade_view = 1;            // id of the fade window's text component

class cd_geo_box_t;

class animaldb_starter_t : public actor_t {
public:
    i32 fade = animaldb_fade_none;   // animaldb_fade_*
    f32 fade_level = 0.0f;           // 0..1 through the running fade
    c_item_t* shown = nullptr;       // counted: the animal the view orbits, or null
    c_item_t* next = nullptr;        // counted: the animal shown after the fade out, or null
    c_item_t* fade_window = nullptr; // borrowed from the bridge's window list: "xfader", or null
    u8 mouse_mode = 0;               // set by the database screen: starter_mouse_zoom, starter_mouse_orbit, else nothing
    f32 distance = animaldb_distance;   // world units from the view's centre
    f32 free_pitch = animaldb_start_pitch;   // degrees: the last pitch whose view was clear
    cd_geo_box_t* probe = nullptr;   // counted (one reference): the camera's collision box, swept
                                     //   from the animal to the camera; never in the physics
    starter_sweep_t sweep;           // the start-up sweep and the angles it returns to
    placement_t camera;              // the view the last draw aimed

    // Init stages -10 and 0.
    static const entity_stages_t init_stages;

    animaldb_starter_t();

    const char* get_default_name() const override { return "animaldb_starter"; }
    // The running fade, then the mouse: zoom within [animaldb_distance_min,
    // animaldb_distance_max] or orbit with the pitch in [-90, 0].
    void handler() override;
    // Stage 0: the fade and database windows open, the orbit is reset, the sweep armed.
    i32 init(i32 stage) override;
    // Stage 0 drops the animals, the probe and the camera, then the actor base's destroy.
    void destroy(i32 stage) override;
    // The sweep while it runs, then the view is aimed for the frame.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    // The view the last draw aimed.
    void get_camera(placement_t* out) const override;

    // The key of the first animal of the level's animal list; -1 without one.
    i32 get_shown_animal() const;
    // Which of the kinds 1, 2 and 3 the level's animals have; all false without animals.
    void get_animal_kinds(bool* kind1, bool* kind2, bool* kind3) const;
    // Shows the first animal of the kind: at once with a fade in when none is shown yet, else
    // after a fade out of the one shown. Nothing changes when no animal has the kind.
    void show_animal(i32 kind);

private:
    // The view around the shown animal: its pitch searched clear of obstacles, the distance
    // cut to what is free.
    void aim();
    void set_fade_text(f32 grey);
    void hold(c_item_t** slot, c_item_t* item);
};
