/*
 * Drives a rifle scope's camera, zoom and range readout. The per-frame handler compares
 * window_shown with applied and calls apply or restore when they differ, while hiding the window
 * or the scope restores at once. Zooming changes the magnification, from which the bridge's field
 * of view and look scale are derived. A range measurement is started by start_range and then
 * advanced one segment a frame by the handler, with range_step as its state: -1 when idle,
 * otherwise the index of the segment to test next.
 */
#include "ui/ingame/gscopehdl.h"

#include <cmath>
#include <cstdio>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"
#include "tolv/ui_window.h"
#include "ui/ingame/locked_entity.h"
#include "ui/ingame/range_targets.h"
#include "world/world.h"

namespace {

constexpr u32 range_filter_mode = 6;              // trace filter of a range measurement
constexpr u16 range_matters[] = {14};             // matter the measurement passes through
constexpr f32 range_component_floor = 0.001f;     // smaller direction components count as 0
constexpr f32 yards_per_unit = 0.021872265f;

// The view direction: the camera's -z axis in the world, the forward vector turned by the
// camera's inverse as a normal is (by the transpose of the inverse's rotation).
vec3 camera_forward()
{
    // Turning (0, 0, -1) by the transpose leaves just these three elements, negated, so no full
    // matrix product is needed.
    const f32* inverse = gfx_camera_inverse();
    return vec3(-inverse[2], -inverse[6], -inverse[10]);
}

}  // namespace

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
    // Zero stands for no sound, which zoom() checks before playing.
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
    // While hidden, the zoom delay and a running measurement stand still. Once the scope is
    // unhidden, a window still showing differs from applied, so the settings go back on in the
    // next frame.
    if (hidden) return;
    game_bridge_t* bridge = game_get_bridge();
    if (window_shown != applied) {
        if (window_shown) apply(bridge);
        else restore(bridge);
    }
    zoom_delay -= host->sys_get_lastdelta();
    if (has_range && range_step >= 0) measure_step(bridge);
}

// One segment of the measurement a frame: the nearer of the world's first solid and the first
// projectile target along it, else the next segment, up to scope_range_steps of them.
void gscopehdl_t::measure_step(game_bridge_t* bridge)
{
    game_world_t* world = bridge ? bridge->owning_world() : nullptr;
    const vec3 to = range_pos + range_dir;
    f32 nearest = -1.0f;   // world units from range_pos; negative: nothing hit
    {
        locked_entity_t<range_targets_t> targets(bridge, slot_shootables_manager);
        vec3 point;
        if (targets.entity && targets.entity->nearest_target(range_pos, to, &point)) nearest = (point - range_pos).length();
    }
    const cd_filter_t filter{&cd_filter_by_mode, range_filter_mode};
    if (const cd_hit_t* hit = world ? phys_trace(world->physics(), &range_pos, &to, &filter, range_matters, 1, 0) : nullptr) {
        const f32 d = (hit->point - range_pos).length();
        // A negative nearest means no target was found, so any solid wins; otherwise the closer of
        // the two counts.
        if (nearest < 0.0f || d < nearest) nearest = d;
    }
    if (nearest < 0.0f) {
        // The next segment begins exactly where this one ended, so the line is covered without
        // gaps.
        range_pos = to;
        if (++range_step >= scope_range_steps) {
            show_range("@@g_ui_outrange@@");
            range_step = -1;
        }
        return;
    }
    // Full segments already passed plus the distance into this one: a hit 1000 units out gives
    // 21.87 yards and reads 21.9. The length is taken from range_dir itself because start_range
    // may have zeroed small components after normalizing.
    const f32 yards = (range_dir.length() * static_cast<f32>(range_step) + nearest) * yards_per_unit;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f @@g_ui_yds@@", static_cast<double>(yards));
    show_range(text);
    range_step = -1;
}

void gscopehdl_t::show_range(const char* text) const
{
    ui_view_t* readout = window && window->root ? window->root->find_component(scope_range_view, true) : nullptr;
    if (readout) (void)readout->set_value("value", text);
}

void gscopehdl_t::apply(game_bridge_t* bridge)
{
    if (!bridge) return;
    // Must come before the changes below: the far clip is multiplied in place, and restore relies
    // on the values saved here.
    saved.save(*bridge);
    zoom_delay = scope_zoom_delay;
    bridge->near_clip = scope_near_clip;
    bridge->far_clip *= scope_far_factor;
    bridge->fov = sight_fov(magnification);
    bridge->look_scale = sight_look_scale(saved.look_scale, magnification);
    if (has_range) show_range("@@g_ui_outrange@@");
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
    // Leaves the bridge alone; the new magnification reaches the camera at the next apply or
    // effective zoom.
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
        // Steps are cut off at the limits: with range 1 to 4 and step 2, zooming in goes 1, 3, 4
        // and zooming out goes 4, 2, 1.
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
    // Restarted even when the magnification was already at its limit and nothing changed.
    zoom_delay = scope_zoom_delay;
}

void gscopehdl_t::set_hidden(bool hide)
{
    hidden = hide;
    if (hide && applied) restore(game_get_bridge());
    if (window) window->move_to(0.0f, hide ? scope_hidden_y : 0.0f);   // the cross hairs with it
}

void gscopehdl_t::start_range()
{
    // A measurement under way is left to finish; a new one starts only from idle.
    if (range_step != -1) return;
    range_pos = gfx_get_camera();
    vec3 dir = camera_forward();
    (void)dir.normalize();
    for (i32 i = 0; i < 3; ++i)
        if (std::fabs(dir[i]) < range_component_floor) dir[i] = 0.0f;
    range_dir = dir * scope_range_step;
    range_step = 0;
}

gscopehdl_t* gscopehdl_of(c_item_t* window_item)
{
    const ui_window_t* w = ui_window_of(window_item);
    return w ? dynamic_cast<gscopehdl_t*>(w->get_handler()) : nullptr;
}
