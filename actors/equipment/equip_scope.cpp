/*
 * Puts an overlay window in place of the arms while the scope is held up. load inserts the window
 * hidden and sets its zoom range; on_hand_state shows it once a raise has finished and hides it as
 * a lower begins. draw_arms switches between the two pictures, and input and draw reach the
 * window's handler through overlay(), which is null without a window.
 */
#include "actors/equipment/equip_scope.h"

#include "actors/equipment/equip_links.h"
#include "actors/hunter/hunter.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/host_api.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"

const entity_stages_t equip_scope_t::destroy_stages = {1, {0}};

equip_scope_t::equip_scope_t() = default;

equip_scope_t::~equip_scope_t()
{
    if (window) host->ci_dec_refs(window);
}

void equip_scope_t::destroy(i32 stage)
{
    if (stage == 0) equip_drop_window(this, &window, window_shared);
    hand_item_t::destroy(stage);
}

gscopehdl_t* equip_scope_t::overlay() const
{
    return window ? gscopehdl_of(window) : nullptr;
}

void equip_scope_t::load(const def_obj_t* def)
{
    hand_item_t::load(def);
    if (!def) return;
    // Dropped before the insert, so that this item's own earlier window is not found on the bridge
    // and taken for another scope's.
    equip_drop_window(this, &window, window_shared);
    const char* layout = def->get_dvalue("scope", "");
    window = equip_insert_window(this, "scope", "scope", equip_scope_layer, layout, &window_shared);
    if (!window) {
        error("cannot create window '%s' for scope '%s'", layout, def_name);
        return;
    }
    if (gscopehdl_t* o = overlay())
        o->set_zoom_range(def->get_real("zoom_min", 1.0f), def->get_real("zoom_max", 4.0f), def->get_real("zoom_step", 1.0f));
}

void equip_scope_t::input()
{
    if (suspended || !window || hand_state != hand_raised) return;
    gscopehdl_t* o = overlay();
    if (!o) return;
    // The two tests are independent: both impulses in one frame step the zoom in and then out.
    if (host->inp_impulse_value(equip_scope_zoom_in) != 0.0f) o->zoom(true);
    if (host->inp_impulse_value(equip_scope_zoom_out) != 0.0f) o->zoom(false);
}

void equip_scope_t::draw()
{
    // draw_arms is cleared when a raise finishes, so the read-out is not updated while the arms
    // are still moving up.
    if (!suspended && hand_state != hand_stowed && !draw_arms)
        if (gscopehdl_t* o = overlay()) o->start_range();
    hand_item_t::draw();
}

void equip_scope_t::set_suspended(bool flag)
{
    suspended = flag;
    if (gscopehdl_t* o = overlay()) o->set_hidden(flag);
}

void equip_scope_t::on_hand_state(i32 state, bool finished)
{
    if (state != hand_raised) return;
    if (finished) {
        if (window) (void)ui_wshow(window, 0);
        draw_arms = false;
        return;
    }
    if (window) (void)ui_whide(window);
    draw_arms = true;
    if (hunter_t* h = equip_hunter(this)) {
        // Subtracting 0.5 lets the jolt go either way: a random value of 0.75 turns the view by 2
        // * 0.25 = 0.5 degrees, one of 0.25 by -0.5.
        h->angles.x += equip_scope_jolt * (host->sys_rand() - 0.5f);
        h->angles.y += equip_scope_jolt * (host->sys_rand() - 0.5f);
    }
}
