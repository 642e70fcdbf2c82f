/*
 * Advances the start-up turn by one step per call and pairs the freezing of the world with its
 * thaw. The angle doubles as the state: idle, armed at 0, or turning above 0.
 */
#include "actors/starters/starter_sweep.h"

#include "actors/starters/starter_links.h"
#include "module/module.h"

bool starter_sweep_t::step(vec3* angles, const vec3* from, bool bar, game_bridge_t* bridge)
{
    if (!running()) return false;
    if (angle == 0.0f) {
        saved = from ? *from : *angles;
        game_freeze_world(true);
        if (bridge) (void)bridge->ready_flash();   // the fade in after the sweep reads no layout
    }
    angle += starter_sweep_step;
    // Reached on step 18, as 18 x 20 = 360; the view shows 20 to 340 degrees before that.
    if (angle >= starter_sweep_turn) {
        *angles = saved;
        angle = starter_sweep_idle;
        game_freeze_world(false);
        game_hide_splash();
        starter_fade_in(bridge);
        return true;
    }
    *angles = vec3(0.0f, angle, 0.0f);
    if (bar) {
        const f32 part = angle / starter_sweep_turn;
        starter_splash_bar(starter_sweep_bar, static_cast<i32>((part < 1.0f ? part : 1.0f) * starter_bar_width), false);
    }
    return false;
}

void starter_sweep_t::abandon()
{
    // A sweep armed but not yet stepped has frozen nothing, so only an angle above 0 needs the
    // thaw.
    if (running() && angle > 0.0f) game_freeze_world(false);
    angle = starter_sweep_idle;
}
