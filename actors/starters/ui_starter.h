// Camera starter of the front-end scene behind the menus; registered as "actors.ui_starter".
// Its init opens the main menu; its first five drawn frames are the menu's loading, with the
// world frozen and a loading bar: on the first it takes the place of a random player start of
// the scene, from which the scene is then seen; on the fifth the world thaws and the scene fades
// in from black.
#pragma once

#include "actors/hunter/actor.h"

class game_bridge_t;

constexpr i32 ui_starter_idle = -1;            // loading counter while no loading runs
constexpr i32 ui_starter_loading_frames = 5;   // drawn frames of the menu's loading
constexpr f32 ui_starter_bar_part = 0.2f;      // part of the bar each loading frame adds

// The splash text of the menu's loading; %d is the bar's width in pixels.
constexpr const char* ui_starter_bar =
    "@@sp_loading7@@</align><ret><align hstyle=left vstyle=top><img src=/materials/ui/white.mat yscale=stretch "
    "width=%d color=@@rgb_main@@>";

class ui_starter_t : public actor_t {
public:
    bool world_frozen = false;        // this starter holds one freeze of the world
    i32 loading = ui_starter_idle;    // drawn frames of the loading so far; ui_starter_idle when idle

    // Init stages -10 and 0.
    static const entity_stages_t init_stages;

    ui_starter_t();

    const char* get_default_name() const override { return "ui_starter"; }
    // Stage 0: the main menu opens, the scene becomes the menu's, the loading is armed and the
    // loading splash shows. In a hunt's world it does nothing: no menu, camera or loading.
    i32 init(i32 stage) override;
    // Stage 0 gives the camera and its freeze back.
    void destroy(i32 stage) override;
    // One frame of the loading while it runs.
    void draw() override;
    const entity_stages_t* get_init_list() const override { return &init_stages; }

    // The main menu stops (false) or restarts (true) the scene: false freezes the world, true
    // thaws it and runs the loading again behind the loading splash.
    void set_world_running(bool running);

private:
    void freeze(bool on);
    // Takes the place and view of a random player start of the scene (the first when the draw
    // misses); nothing without one.
    void take_player_start(game_bridge_t* bridge);
};
