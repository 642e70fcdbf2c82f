/*
 * Runs a single placed model through its life in the world. init loads the instance at stage 0,
 * during which build_geom is called for the collision, and then sets up the animation, radius and
 * transform. handler switches the day and night parts on a countdown, while draw advances the
 * animation and queues the model only when it is in view.
 */
#include "environment/scenery/psm_container.h"

#include <strings.h>

#include <cmath>

#include "environment/scenery/model_radius.h"
#include "environment/weather/env_processor.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

const evalue_def_t psm_container_t::defs[] = {
    {"model_anim", "", ev_string, 0, psm_model_name_size, ev_field<&psm_container_t::model_anim>, nullptr, nullptr,
     psm_model_t::defs},
};

const entity_stages_t psm_container_t::init_stages = {3, {-10, 0, 10}};

namespace {

constexpr f32 seconds_per_hour = 3600.0f;
constexpr f32 hours_per_day = 24.0f;

}  // namespace

psm_container_t::psm_container_t() = default;

i32 psm_container_t::init(i32 stage)
{
    const i32 base = psm_model_t::init(stage);
    // A non-zero answer of the base ends the stage at once; the model work below belongs to stage
    // 0 alone.
    if (base != 0 || stage != 0) return base;
    if (!load_model(false)) {
        error("cannot load model from '%s'", def_name);
        return 1;
    }
    psm_t* psm = info();
    if (model_anim[0] && psm) {
        const i32 anim = host->_psm_anim_add_file(psm, model_anim);
        if (anim >= 0) (void)host->_psm_adesc_create_simple(psm, anim, 0, 0);
    }
    // The present radius is passed as the fallback, so a model without parts keeps it.
    radius = model_bounding_radius(psm, model_scale, radius);
    // step_view draws with this stored transform, so code that moves, turns or scales the model
    // later must compute it again.
    model_transform(&transform);
    return 0;
}

// A model without visible parts collides with nothing and is built; one whose collision cannot be
// made is refused, so that no model stands in the hunt that a shot or the hunter passes through.
bool psm_container_t::build_geom(c_item_t* psx_item)
{
    bool failed = false;
    model_geo_t* g = model_geo_t::create(psx_item, model, &model_scale, true, &failed);
    // A null geom alone does not tell the two cases apart: failed marks a refusal, otherwise there
    // was nothing to collide with.
    if (failed) {
        error("cannot build the collision of '%s' for '%s'", host->ci_get_name(psx_item), def_name);
        return false;
    }
    if (!g) return true;
    quat_t turn;
    turn.set_ypr(model_rotation);
    g->set_transform(&model_scale, &turn);
    g->set_position(&position);
    geom = g;
    attach_body();
    game_world_t* world = game_world_of(proc);
    // Remembers whether the insert worked, so that destroy removes only a geom that is really in
    // the physics.
    if (world) geom_inserted = phys_geom_insert(world->physics(), geom);
    return true;
}

void psm_container_t::destroy(i32 stage)
{
    if (stage == 0) {
        free_model();
        game_world_t* world = game_world_of(proc);
        if (geom && geom_inserted && world) (void)phys_geom_remove(world->physics(), geom);
        // Cleared so that a repeated stage 0 does not remove the geom twice.
        geom_inserted = false;
    }
    psm_model_t::destroy(stage);
}

void psm_container_t::show_parts_for(f32 hour)
{
    psm_t* psm = info();
    if (!psm) return;
    // The game clock counts on past midnight, so the hour of the day is taken from it.
    const f32 h = std::fmod(std::fmod(hour, hours_per_day) + hours_per_day, hours_per_day);
    // Both bounds are exclusive: hour 31 wraps to 7 and is still night. Adding a day before the
    // second fmod turns -1 into 23.
    const bool day = h > psm_day_begins && h < psm_day_ends;
    for (u32 p = 0; p < psm->part_count; ++p) {
        const char* name = psm->parts[p].name;
        // Only the first letters count, in either case, so "Day_lamp" is a day part; parts with
        // other names keep their visibility.
        if (strncasecmp(name, "day", 3) == 0) host->psm_part_set_visible(psm, p, day ? 1 : 0);
        else if (strncasecmp(name, "night", 5) == 0) host->psm_part_set_visible(psm, p, day ? 0 : 1);
    }
}

void psm_container_t::handler()
{
    psm_model_t::handler();
    const game_world_t* world = game_world_of(proc);
    day_night_countdown -= world ? world->frame_time() : 0.0f;
    if (day_night_countdown > 0.0f || !model) return;
    // Adding the period keeps the overshoot: from -0.02 the next look is due after 59.98 s, so the
    // looks do not drift.
    day_night_countdown += psm_day_night_period;
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* held = bridge ? bridge->get(slot_environment) : nullptr;
    auto* base = static_cast<entity_base_t*>(cache_item_lock(held));
    const auto* env = base ? dynamic_cast<const env_processor_t*>(base) : nullptr;
    // Without an environment the time counts as 0, which is midnight, and the night parts show.
    // The value is copied before the unlock.
    const f32 seconds = env ? env->time_of_day : 0.0f;
    if (base) cache_item_unlock(held);
    show_parts_for(seconds / seconds_per_hour);
}

void psm_container_t::step_view(bool visible, f32 dt)
{
    psm_t* psm = info();
    game_world_t* world = game_world_of(proc);
    if (!visible || !psm) return;
    // A refused push returns before the animation advances, and there is then nothing to pop.
    if (!gfx_push_mult(&transform.m.m[0][0], &transform.inv.m[0][0])) return;
    host->psm_add_time(psm, dt);
    if (world) (void)world->queue_model_parts(model);
    (void)gfx_pop();
}

void psm_container_t::draw()
{
    const f32 centre[3] = {position.x, position.y, position.z};
    const game_world_t* world = game_world_of(proc);
    step_view(gfx_sphere_visible(centre, radius), world ? world->frame_time() : 0.0f);
}
