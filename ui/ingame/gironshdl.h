// Handler of the iron-sight overlay, registered as "ui.handler.ingame.irons": while its window
// shows and the overlay is not suppressed, the field of view follows the weapon's aim between
// 65 and 45 degrees and the look scale follows the field of view.
//
// The weapons reach it through the window they insert through the bridge
// (game_bridge_t::insert_window / find_window) and gironshdl_of(window).
#pragma once

#include "ui/ingame/sight_view.h"
#include "ui/toolkit/toolkit.h"

constexpr f32 irons_fov_aimed = 45.0f;    // degrees at full aim
constexpr f32 irons_fov_span = 20.0f;     // degrees added at no aim

class gironshdl_t : public basehdl_t {
public:
    bool bow_irons = false;         // the layout's bow sights: a suppression lasts until hidden
    f32 fov = irons_fov_aimed + irons_fov_span;   // degrees the overlay imposes
    bool suppressed = false;        // the weapon switched the overlay's effect off
    bool applied = false;           // the overlay's camera settings are in force
    bool window_shown = false;
    sight_saved_t saved;            // the bridge's values before applying

    gironshdl_t();

    // "bow_irons", the class's one exposed value, set by the bow sights' layout.
    const evalue_def_t* get_evalue_root() const override;

    void on_wshow() override;
    void on_whide() override;
    // Applies or restores with the window's state, unless suppressed.
    void handler() override;

    // The aim progress t, clamped to [0, 1]: fov = 45 + 20 (1 - t) and the look scale
    // sight_look_scale(base, sight_magnification(fov)). Ignored while suppressed or not applied.
    void set_aim(f32 t);
    // suppress true switches the overlay's effect off (the camera is restored at once), false
    // back on; with bow_irons a false is ignored, so the suppression lasts until the window hides.
    void enable(bool suppress);

private:
    void apply(game_bridge_t* bridge);
    void restore(game_bridge_t* bridge);
};

// The iron-sight handler of a window item, or null.
gironshdl_t* gironshdl_of(c_item_t* window_item);
