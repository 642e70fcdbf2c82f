/*
 * Swaps the bridge's field of view and look scale for iron-sight values while the overlay's window
 * shows, and puts the saved ones back afterwards. Showing the window only sets a flag, and the
 * per-frame handler does the applying; hiding and suppression restore at once. Aim progress comes
 * in through set_aim, which acts only between apply and restore.
 */
#include "ui/ingame/gironshdl.h"

#include "module/module.h"
#include "tolv/evalue.h"
#include "tolv/ui_window.h"

namespace {

const evalue_def_t irons_values[] = {
    {"bow_irons", "false", ev_bool, 0, sizeof(bool), ev_field<&gironshdl_t::bow_irons>, nullptr, nullptr, nullptr},
};

}  // namespace

gironshdl_t::gironshdl_t() = default;

const evalue_def_t* gironshdl_t::get_evalue_root() const
{
    return irons_values;
}

void gironshdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    window_shown = true;
}

void gironshdl_t::on_whide()
{
    basehdl_t::on_whide();
    if (suppressed && bow_irons) suppressed = false;
    window_shown = false;
    if (applied) restore(game_get_bridge());
}

void gironshdl_t::handler()
{
    basehdl_t::handler();
    if (suppressed || window_shown == applied) return;
    if (window_shown) apply(game_get_bridge());
    else restore(game_get_bridge());
}

void gironshdl_t::apply(game_bridge_t* bridge)
{
    // Without a bridge, applied stays false, so the handler tries again on the next frame.
    if (!bridge) return;
    saved.save(*bridge);
    bridge->fov = fov;
    bridge->look_scale = sight_look_scale(saved.look_scale, sight_magnification(fov));
    applied = true;
    bridge->slow = 1;
}

void gironshdl_t::restore(game_bridge_t* bridge)
{
    saved.restore(bridge);
    applied = false;
}

void gironshdl_t::set_aim(f32 t)
{
    if (suppressed || !applied) return;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // A t of 0.25 gives 45 + 20 * 0.75 = 60 degrees.
    fov = irons_fov_aimed + irons_fov_span * (1.0f - t);
    if (game_bridge_t* bridge = game_get_bridge()) {
        bridge->fov = fov;
        // Starts from the saved look scale, not the bridge's current one, so repeated calls don't
        // compound.
        bridge->look_scale = sight_look_scale(saved.look_scale, sight_magnification(fov));
    }
}

void gironshdl_t::enable(bool suppress)
{
    if (bow_irons) {
        if (suppress) suppressed = true;
    } else {
        suppressed = suppress;
    }
    if (suppressed && applied) restore(game_get_bridge());
}

gironshdl_t* gironshdl_of(c_item_t* window_item)
{
    const ui_window_t* w = ui_window_of(window_item);
    return w ? dynamic_cast<gironshdl_t*>(w->get_handler()) : nullptr;
}
