// The start-up sweep of a front-end scene: while the world stands frozen the view turns once
// round, 20 degrees a drawn frame, so that everything around the camera loads; a loading bar
// may follow the turn. At the full turn the view returns, the world thaws and the scene fades
// in from black.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class game_bridge_t;

constexpr f32 starter_sweep_idle = -1.0f;   // the sweep angle while no sweep runs
constexpr f32 starter_sweep_step = 20.0f;   // degrees a drawn frame
constexpr f32 starter_sweep_turn = 360.0f;  // degrees of the whole sweep

// The splash text of the sweep's bar; %d is its width in pixels.
constexpr const char* starter_sweep_bar =
    "</align><ret><align hstyle=left vstyle=top><img src=/materials/ui/white.mat yscale=stretch width=%d "
    "color=@@rgb_main@@><ret><align hstyle=center vstyle=center>@@sp_loading7@@</align>";

class starter_sweep_t {
public:
    f32 angle = starter_sweep_idle;   // degrees turned so far; starter_sweep_idle when idle
    vec3 saved;                       // orbit angles the view returns to at the end

    bool running() const { return angle != starter_sweep_idle; }
    // Arms the sweep; it starts at the next step.
    void start() { angle = 0.0f; }
    // One drawn frame of the sweep on the orbit angles. The first step keeps the angles to
    // return to (from, or the angles themselves when from is null) and freezes the world; with
    // bar set each step shows the loading bar. True on the step that ends the sweep.
    bool step(vec3* angles, const vec3* from, bool bar, game_bridge_t* bridge);
    // Ends a sweep cut short (its starter goes): the world's freeze is given back.
    void abandon();
};
