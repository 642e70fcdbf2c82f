#include "ui/ingame/gscopehdl.h"

#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/ui_window.h"

gscopehdl_t::gscopehdl_t() = default;

void gscopehdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    zoom_min = 1.0f;
    zoom_max = 4.0f;
    zoom_step = 1.0f;
    magnification = 1.0f;
    dial_sound = host->_snd_new("/sounds/ui/zoom-dial.ogg", 0, -1);
    ui_view_t* range = window && window->root ? window->root->find_component(scope_range_view, true) : nullptr;
    has_range = range != nullptr;
    if (range) (void)range->set_value("value", "@@g_ui_outrange@@");
}

void gscopehdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    if (dial_sound) host->snd_delete(dial_sound);
    dial_sound = 0;
}

void gscopehdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    window_shown = true;
}

void gscopehdl_t::on_whide()
{
    basehdl_t::on_whide();
    window_shown = false;
    if (applied) restore(game_get_bridge());
}

void gscopehdl_t::handler()
{
    basehdl_t::handler();
    if (hidden) return;
    game_bridge_t* bridge = game_get_bridge();
    if (window_shown != applied) {
        if (window_shown) apply(bridge);
        else restore(bridge);
    }
    zoom_delay -= host->sys_get_lastdelta();
}

void gscopehdl_t::apply(game_bridge_t* bridge)
{
    if (!bridge) return;
    saved.save(*bridge);
    zoom_delay = scope_zoom_delay;
    bridge->near_clip = scope_near_clip;
    bridge->far_clip *= scope_far_factor;
    bridge->fov = sight_fov(magnification);
    bridge->look_scale = sight_look_scale(saved.look_scale, magnification);
    if (ui_view_t* range = has_range && window && window->root ? window->root->find_component(scope_range_view, true) : nullptr)
        (void)range->set_value("value", "@@g_ui_outrange@@");
    applied = true;
    bridge->slow = 1;
}

void gscopehdl_t::restore(game_bridge_t* bridge)
{
    saved.restore(bridge);
    applied = false;
}

void gscopehdl_t::set_zoom_range(f32 min, f32 max, f32 step)
{
    zoom_min = min;
    zoom_max = max;
    zoom_step = step;
    magnification = min;
}

void gscopehdl_t::zoom(bool in)
{
    if (hidden || !applied || zoom_delay > 0.0f) return;
    const f32 before = magnification;
    if (in && magnification < zoom_max) {
        magnification = magnification + zoom_step < zoom_max ? magnification + zoom_step : zoom_max;
    } else if (!in && magnification > zoom_min) {
        magnification = magnification - zoom_step > zoom_min ? magnification - zoom_step : zoom_min;
    }
    if (magnification != before) {
        if (game_bridge_t* bridge = game_get_bridge()) {
            bridge->fov = sight_fov(magnification);
            bridge->look_scale = sight_look_scale(saved.look_scale, magnification);
        }
        if (dial_sound) (void)host->snd_play(dial_sound);
    }
    zoom_delay = scope_zoom_delay;
}

void gscopehdl_t::set_hidden(bool hide)
{
    hidden = hide;
    if (hide && applied) restore(game_get_bridge());
    if (window && window->root) window->root->move_to(0.0f, hide ? scope_hidden_y : 0.0f);
}

void gscopehdl_t::start_range()
{
    if (range_step != -1) return;
    range_step = 0;
}

gscopehdl_t* gscopehdl_of(c_item_t* window_item)
{
    const ui_window_t* w = ui_window_of(window_item);
    return w ? dynamic_cast<gscopehdl_t*>(w->get_handler()) : nullptr;
}
