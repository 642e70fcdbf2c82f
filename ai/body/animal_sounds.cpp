// The animal's sounds: footsteps chosen by the ground under it (with the ring a step leaves in
// water), the fall and the species' call. Steps and falls are heard only near the camera.
#include "ai/body/animal.h"
#include "environment/environment.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/entity_item.h"

namespace {

// Ground surface codes the step sounds tell apart; every other code steps on dirt.
constexpr i32 surface_grass = 2;
constexpr i32 surface_leaves = 3;
constexpr i32 surface_snow = 8;
constexpr i32 surface_water = 13;
constexpr i32 surface_tall_grass = 16;

// The step sound of a surface for a draw r in [0, 1): the second sound of each pair up to the
// surface's share, the first above it (grass: three steps in four are "s_grass2").
i32 step_slot(i32 surface, f32 r)
{
    switch (surface) {
    case surface_grass:
    case surface_tall_grass: return r <= 0.75f ? animal_s_grass2 : animal_s_grass1;
    case surface_leaves: return r <= 0.25f ? animal_s_lvs2 : animal_s_lvs1;
    case surface_snow: return r <= 0.5f ? animal_s_snow2 : animal_s_snow1;
    case surface_water: return r <= 0.5f ? animal_s_water2 : animal_s_water1;
    default: return r <= 0.5f ? animal_s_dirt2 : animal_s_dirt1;
    }
}

// The ring a step leaves on the level's water at a point of its surface, with the water's
// default ripple. A full ripple pool is reported by the pool; the step goes on without a ring.
void add_step_ripple(game_bridge_t* bridge, const vec3& at)
{
    if (auto* water = dynamic_cast<water_t*>(entity_of(bridge ? bridge->get(slot_water) : nullptr)))
        (void)water->add_ripple(at, nullptr);
}

}  // namespace

void animal_t::play_sound(i32 slot)
{
    if (slot < 0 || slot >= animal_sound_count || !sounds[slot]) return;
    const f32 at[3] = {position.x, position.y, position.z};
    host->snd_position(sounds[slot], at);
    (void)host->snd_play(sounds[slot]);
}

void animal_t::play_step()
{
    if (!near) return;
    ++step_counter;
    game_bridge_t* b = bridge();
    if (in_water && b && b->get(slot_water) && step_counter % 2 == 0)
        add_step_ripple(b, vec3(draw_position.x, water_height, draw_position.z));
    play_sound(step_slot(ground_surface, host->sys_rand()));
}

void animal_t::play_fall()
{
    if (!near) return;
    const i32 slot = host->sys_rand() > 0.5f ? animal_s_drop1 : animal_s_drop2;
    if (!sounds[slot]) {
        if (slot == animal_s_drop1)
            error("animal has no define drop1 sound !");
        else
            error("animal has no define drop2 sound !");
        return;
    }
    play_sound(slot);
}

void animal_t::play_call()
{
    const intptr_t call = sounds[animal_s_specific];
    if (call && !host->snd_playing(call)) play_sound(animal_s_specific);
}
