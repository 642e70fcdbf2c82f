// Handler of the scope overlay, registered as "ui.handler.ingame.scope": while its window shows
// it narrows the view to the scope's magnification, lowers the look scale, moves the clip
// planes, plays a dial sound on each zoom step and measures ranges along the view.
//
// The weapons and the scope item reach it through the window they insert through the bridge
// (game_bridge_t::insert_window / find_window) and gscopehdl_of(window).
#pragma once

#include "ui/ingame/sight_view.h"
#include "ui/toolkit/toolkit.h"

constexpr u32 scope_range_view = 2;            // the range read-out, when the layout has one
constexpr f32 scope_zoom_delay = 0.07f;        // s between two accepted zoom steps
constexpr f32 scope_near_clip = 20.0f;         // world units while the scope shows
constexpr f32 scope_far_factor = 1.3f;         // the far clip grows by this while the scope shows
constexpr f32 scope_range_step = 2500.0f;      // world units a range measurement covers per frame
constexpr i32 scope_range_steps = 20;          // steps before a measurement gives up (1000 m)
constexpr f32 scope_hidden_y = 1024.0f;        // root view's y while parked

class gscopehdl_t : public basehdl_t {
public:
    i32 range_step = -1;              // -1 no measurement; else the steps taken
    vec3 range_dir;                   // the measurement's step, world units
    vec3 range_pos;                   // the start of the current step
    bool has_range = false;           // the layout has the range read-out
    f32 magnification = 1.0f;         // current zoom
    f32 zoom_min = 1.0f;
    f32 zoom_max = 4.0f;
    f32 zoom_step = 1.0f;
    f32 zoom_delay = 0.0f;            // s before the next zoom step is accepted
    intptr_t dial_sound = 0;          // the zoom dial; owned (snd_delete)
    bool hidden = false;              // parked off the screen
    bool applied = false;             // the scope's camera settings are in force
    bool window_shown = false;
    sight_saved_t saved;              // the bridge's values before applying

    gscopehdl_t();

    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;
    // Applies or restores with the window's state and counts the zoom delay down.
    void handler() override;

    // The zoom range and step; the zoom becomes zoom_min.
    void set_zoom_range(f32 min, f32 max, f32 step);
    // One zoom step in or out within the range: the field of view becomes sight_fov and the
    // look scale sight_look_scale of the zoom. Dropped while hidden, not applied, or within
    // scope_zoom_delay of the last step.
    void zoom(bool in);
    // Parks the overlay off the screen (root view at y scope_hidden_y, camera restored) or
    // brings it back (y 0).
    void set_hidden(bool hide);
    // Starts a range measurement from the camera the scene was last drawn through, along its
    // view; ignored while one runs. The handler then traces one scope_range_step segment a frame
    // against the world and the level's projectile targets and shows the yards, or
    // "@@g_ui_outrange@@" after scope_range_steps; without the read-out nothing is measured.
    void start_range();

private:
    void measure_step(game_bridge_t* bridge);
    // Writes the range read-out (view scope_range_view), when the layout has one.
    void show_range(const char* text) const;
    void apply(game_bridge_t* bridge);
    void restore(game_bridge_t* bridge);
};

// The scope handler of a window item, or null.
gscopehdl_t* gscopehdl_of(c_item_t* window_item);
