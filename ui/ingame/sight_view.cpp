#include "ui/ingame/sight_view.h"

#include <cmath>

#include "environment/environment.h"
#include "module/module.h"
#include "ui/ingame/locked_entity.h"

namespace {

constexpr f32 degrees_per_radian = 57.29577951f;

f32 tan_degrees(f32 degrees)
{
    return std::tan(degrees / degrees_per_radian);
}

}  // namespace

f32 sight_fov(f32 zoom)
{
    return 2.0f * std::atan(tan_degrees(sight_base_half_fov) / zoom) * degrees_per_radian;
}

f32 sight_magnification(f32 fov)
{
    return tan_degrees(sight_base_half_fov) / tan_degrees(fov * 0.5f);
}

f32 sight_look_scale(f32 base, f32 zoom)
{
    return base / std::pow(sight_scale_base, zoom);
}

void sight_saved_t::save(const game_bridge_t& bridge)
{
    look_scale = bridge.look_scale;
    near_clip = bridge.near_clip;
    far_clip = bridge.far_clip;
    fov = bridge.fov;
}

// The level's environment knows the clip distances and the field of view the hunt runs with
// (it may have changed them while the sight was up); without one the saved values return.
void sight_saved_t::restore(game_bridge_t* bridge) const
{
    if (!bridge) return;
    bridge->slow = 0;
    bridge->look_scale = look_scale;
    bridge->near_clip = near_clip;
    bridge->far_clip = far_clip;
    bridge->fov = fov;
    locked_entity_t<env_processor_t> environment(bridge, slot_environment);
    if (environment.entity) environment.entity->apply_clip_distances();
}
