#include "ui/ingame/gscopehdl.h"

#include <cmath>
#include <cstdio>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/object_e.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/ui_window.h"
#include "world/world.h"

namespace {

constexpr u32 range_filter_mode = 6;              // trace filter of a range measurement
constexpr u16 range_matters[] = {14};             // matter the measurement passes through
constexpr f32 range_component_floor = 0.001f;     // smaller direction components count as 0
constexpr f32 yards_per_unit = 0.021872265f;

// Where the scene is seen from: the bridge's camera override, else the avatar. False without one.
bool scene_camera(game_bridge_t* bridge, placement_t* out)
{
    c_item_t* item = bridge ? (bridge->camera_override ? bridge->camera_override : bridge->get(slot_avatar)) : nullptr;
    const auto* seen_from = dynamic_cast<const object_e*>(item ? static_cast<entity_base_t*>(item->data) : nullptr);
    if (!seen_from) return false;
    seen_from->get_camera(out);
    return true;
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
    if (has_range && range_step >= 0) measure_step(bridge);
}

// One segment of the measurement a frame: the world's nearest solid along it, else the next
// segment, up to scope_range_steps of them.
void gscopehdl_t::measure_step(game_bridge_t* bridge)
{
    game_world_t* world = bridge ? bridge->owning_world() : nullptr;
    ui_view_t* readout = window && window->root ? window->root->find_component(scope_range_view, true) : nullptr;
    const vec3 to = range_pos + range_dir;
    const cd_filter_t filter{&cd_filter_by_mode, range_filter_mode};
    const cd_hit_t* hit = world ? phys_trace(world->physics(), &range_pos, &to, &filter, range_matters, 1, 0) : nullptr;
    if (!hit) {
        range_pos = to;
        if (++range_step >= scope_range_steps) {
            if (readout) (void)readout->set_value("value", "@@g_ui_outrange@@");
            range_step = -1;
        }
        return;
    }
    const f32 yards =
        (range_dir.length() * static_cast<f32>(range_step) + (hit->point - range_pos).length()) * yards_per_unit;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f @@g_ui_yds@@", static_cast<double>(yards));
    if (readout) (void)readout->set_value("value", text);
    range_step = -1;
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
    placement_t camera;
    if (!scene_camera(game_get_bridge(), &camera)) return;
    vec3 dir = camera.rotation.rotate(vec3(0.0f, 0.0f, -1.0f));
    (void)dir.normalize();
    for (i32 i = 0; i < 3; ++i)
        if (std::fabs(dir[i]) < range_component_floor) dir[i] = 0.0f;
    range_pos = camera.position;
    range_dir = dir * scope_range_step;
    range_step = 0;
}

gscopehdl_t* gscopehdl_of(c_item_t* window_item)
{
    const ui_window_t* w = ui_window_of(window_item);
    return w ? dynamic_cast<gscopehdl_t*>(w->get_handler()) : nullptr;
}
