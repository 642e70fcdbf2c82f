/*
 * Times and sizes the ripples that a marker feeds to the level's water. init primes the countdown
 * and the visibility radius, draw tests that radius against the view, and step counts down and
 * adds the ripple. The timing hangs on draw, so the countdown stands still while the marker is out
 * of view.
 */
#include "environment/weather/water_ripple.h"

#include <cmath>

#include "environment/utility/water.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_view.h"

// Each entry's last field links to the next and the final one to object_e::defs, so an inserted
// entry needs the indices after it renumbered.
const evalue_def_t water_ripple_t::defs[] = {
    {"box_range", "50 50 50", ev_vec3, 0, sizeof(vec3), ev_field<&water_ripple_t::box_range>, nullptr, nullptr,
     &defs[1]},
    {"fade_speed", "2.0", ev_float, 0, sizeof(f32), ev_field<&water_ripple_t::fade_speed>, nullptr, nullptr, &defs[2]},
    {"scale_speed", "50.0", ev_float, 0, sizeof(f32), ev_field<&water_ripple_t::scale_speed>, nullptr, nullptr,
     &defs[3]},
    {"ripple_rate", "0.35", ev_float, 0, sizeof(f32), ev_field<&water_ripple_t::ripple_rate>, nullptr, nullptr,
     &defs[4]},
    {"type", "1", ev_int, 0, sizeof(i32), ev_field<&water_ripple_t::type>, nullptr, nullptr, object_e::defs},
};

const entity_stages_t water_ripple_t::init_stages = {3, {-10, 0, 10}};

namespace {

constexpr f32 emitter_interval = 0.7f;       // s between two rings of one ripple
constexpr f32 emitter_half_size = 10.0f;     // half size of the ripple's shorter side, units
constexpr u32 outline_grey = 0xFF808080u;    // draw state 1

}  // namespace

water_ripple_t::water_ripple_t() = default;

i32 water_ripple_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    // Stages other than 0, and a nonzero base result, pass through unchanged.
    if (base != 0 || stage != 0) return base;
    countdown = ripple_rate;
    radius = box_range.length() + scale_speed * fade_speed;
    return 0;
}

void water_ripple_t::step(bool visible, f32 dt)
{
    if (!visible) return;
    countdown -= dt;
    if (countdown >= 0.0f) return;
    // Restarted from the full rate, not carried over, so one long frame gives one ripple; doing it
    // before the lookup also spaces out the tries in a level without water.
    countdown = ripple_rate;
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* held = bridge ? bridge->get(slot_water) : nullptr;
    auto* base = static_cast<entity_base_t*>(cache_item_lock(held));
    if (!base) return;   // no water in the level: nothing to ripple
    if (auto* water = dynamic_cast<water_t*>(base)) {
        water_ripple_params_t p;
        p.interval = emitter_interval;
        p.ring_count = 1;
        p.duration = 1.0f / fade_speed;   // the water keeps the fade rate fade_speed
        p.growth_x = p.growth_z = scale_speed;
        // The shorter side stays at 10 and the longer grows by the aspect: a 100 by 50 box gives
        // half sizes 20 and 10.
        if (box_range.x > box_range.z) {
            p.half_x = emitter_half_size * box_range.x / box_range.z;
            p.half_z = emitter_half_size;
        } else {
            p.half_x = emitter_half_size;
            p.half_z = emitter_half_size * box_range.z / box_range.x;
        }
        p.kind = static_cast<u32>(type);
        (void)water->add_ripple(position, &p);
    }
    // Reached even when the cast fails, so every successful lock is paired.
    cache_item_unlock(held);
}

void water_ripple_t::draw()
{
    const f32 centre[3] = {position.x, position.y, position.z};
    const game_world_t* world = game_world_of(proc);
    // Without a world the time step is 0 and the countdown holds.
    step(gfx_sphere_visible(centre, radius), world ? world->frame_time() : 0.0f);
}

void water_ripple_t::edit_draw(i32 edit_state, edit_draw_list_t* list)
{
    if (!list || (edit_state != 1 && edit_state != 2)) return;
    // Absolute values keep the minimum corner below the maximum for negative extents.
    const vec3 reach(std::fabs(box_range.x), std::fabs(box_range.y), std::fabs(box_range.z));
    (void)list->add_box(position - reach, position + reach, edit_state == 1 ? outline_grey : 0u);
}
