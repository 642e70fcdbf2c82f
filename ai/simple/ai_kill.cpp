// The simple animal's death: the kill record (three ways to die share it), the death step at the
// end of the death animation, the carcass laid onto the ground's slope and the bagging.
#include <cmath>
#include <ctime>

#include "ai/environment/ai_environment.h"
#include "ai/simple/ai_simple.h"
#include "ai/simple/hit_parts.h"
#include "ai/simple/hunt_referee.h"
#include "ai/simple/trophy_record.h"
#include "environment/environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "world/world.h"

namespace {

constexpr f32 herd_alert = 0.5f;           // both amounts of the herd's alert at a death
constexpr i32 comment_monster = 11;        // a monster keeps its comment
constexpr i32 comment_trophy = 14;
constexpr u32 carcass_trace_mode = 4;      // filter mode of the carcass's ground samples
constexpr f32 carcass_trace_reach = 150.0f;   // world units above and below each sample
constexpr f32 sample_ahead = 0.8f;         // x radius: the sample ahead of the body
constexpr f32 sample_aside = 0.3f;         // x radius: the two samples behind, either side
constexpr f32 sample_behind = 0.5f;        // x radius
constexpr f32 lying_min_normal_y = 0.7f;   // the steepest ground a carcass lies along, as a body
                                           //   stands: a wall's face is not its ground

// The bit names of the level's impact bits server, for "hit_arrow".
class bit_names_t : public trophy_bit_names_t {
public:
    explicit bit_names_t(const bits_server_t* bits) : bits_(bits) {}
    const char* bit_name(i32 bit) const override
    {
        if (!bits_ || bit < 0 || static_cast<u32>(bit) >= bits_->bit_count) return nullptr;
        const char* name = bits_->bits[bit].name;
        return name[0] ? name : nullptr;
    }

private:
    const bits_server_t* bits_;
};

stimulus_source_t* carcass_of(entity_base_t* owner)
{
    auto* animal = owner ? dynamic_cast<ai_simple_t*>(owner) : nullptr;
    return animal ? &animal->carcass : nullptr;
}

f32 hunt_clock(hunt_referee_t* referee)
{
    return referee ? referee->hunt_clock() : 0.0f;
}

}  // namespace

void ai_simple_t::kill(bool by_hit)
{
    if (state & ai_simple_dead) return;
    if (by_hit) state |= ai_simple_killed_by_hit;
    kill_record();
}

void ai_simple_t::kill_record()
{
    // 1. Once.
    if (state & ai_simple_dead) return;
    // 2. Blood where it falls.
    lay_blood(2);
    hunt_referee_t* referee = hunt_referee_of(bridge());
    // 3. The kill keys, only for a death by a hit.
    i32 zone = hit_part_body;
    if (state & ai_simple_killed_by_hit) {
        zone = kill_zone();
        const bit_names_t names(bits_server());
        trophy_write_kill(trophy, hit_part_labels[zone], hunt_clock(referee), std::time(nullptr), hits,
                          hit_count_records, &names);
    }
    // 4. The death manner.
    play_death(zone);
    state |= ai_simple_dead;
    // 5. An overriding command's animal is told its command ended; the herd is alerted.
    if (ai_environment_t* env = environment()) {
        if (override_slot.active && command.target) (void)env->notify_animal(command.target, ai_event_end_command, nullptr);
        if (item) env->alert_herd(item, herd_alert, herd_alert);
    }
    // 6. The hunter will say it is a trophy, unless it is a monster.
    if (pending_comment != comment_monster) pending_comment = comment_trophy;
}

void ai_simple_t::die()
{
    // 1. The carcass's scent.
    if (item) (void)carcass.publish(environment(), item, &carcass_of, position);
    // 2. Dust and breath stop.
    for (particle_system_t* system : {sand_dust, dirt_dust}) {
        if (system) system->emitting = false;
    }
    if (breath && steam_bone >= 0) breath->emitting = false;
    hunt_referee_t* referee = hunt_referee_of(bridge());
    const bool by_hit = (state & ai_simple_killed_by_hit) != 0;
    // 3. A kill by the hunter is offered for bagging; any other death leaves the level's lists.
    if (by_hit) {
        offer_carcass(true);
    } else {
        if (marked && referee) referee->unmark_animal(item);
        marked = 0;
        leave_shootables();
    }
    // 4. The referee hears of the death.
    if (referee) referee->animal_died(env_index, by_hit);
}

void ai_simple_t::offer_carcass(bool on)
{
    hunt_referee_t* referee = hunt_referee_of(bridge());
    if (on && !carcass_offered && referee && item) carcass_offered = referee->offer_carcass(item) ? 1 : 0;
    if (!on && carcass_offered) {
        if (referee) referee->withdraw_carcass(item);
        carcass_offered = 0;
    }
}

// The body lies along its root bone's forward axis (or its heading), its up axis on the plane of
// three ground samples: one ahead, two behind either side. A sample on a face too steep to walk
// keeps its height, and a plane that steep leaves the carcass level: at the foot of a wall it
// lies on the ground before it, not up the wall.
bool ai_simple_t::drop()
{
    if (!animal_t::drop()) return false;
    if (!(state & (ai_simple_dead | ai_simple_out))) return true;
    vec3 ahead = heading;
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    mat4 bone;
    if (has_root_bone && psm && host->psm_bone_get_matrix(psm, root_bone, &bone) >= 0) {
        const vec3 axis = draw_orientation.rotate(vec3(-bone.m[2][0], -bone.m[2][1], -bone.m[2][2]));
        vec3 flat(axis.x, 0.0f, axis.z);
        if (flat.length_sq() > 0.01f && flat.normalize() > 0.0f) ahead = flat;
    }
    quat_t yaw;
    yaw.set_cartes(ahead);
    const f32 r = sphere_radius;
    vec3 samples[3] = {vec3(0.0f, 0.0f, -sample_ahead * r), vec3(sample_aside * r, 0.0f, sample_behind * r),
                       vec3(-sample_aside * r, 0.0f, sample_behind * r)};
    game_world_t* world = game_world_of(proc);
    physproc* physics = world ? world->physics() : nullptr;
    const cd_filter_t filter{&cd_filter_by_mode, carcass_trace_mode};
    for (vec3& s : samples) {
        s = yaw.rotate(s) + position;
        const vec3 from(s.x, s.y + carcass_trace_reach, s.z), to(s.x, s.y - carcass_trace_reach, s.z);
        const cd_hit_t* hit = physics ? phys_trace(physics, &from, &to, &filter, nullptr, 0, 0) : nullptr;
        if (hit && hit->normal.y >= lying_min_normal_y) s = hit->point;
    }
    vec3 normal = (samples[2] - samples[0]).cross(samples[1] - samples[0]);
    if (normal.y < 0.0f) normal = normal * -1.0f;
    quat_t tilt;
    const vec3 up(0.0f, 1.0f, 0.0f);
    if (normal.normalize() > 0.0f && normal.y >= lying_min_normal_y) {
        const vec3 axis = up.cross(normal);
        const f32 sin_angle = axis.length();
        if (sin_angle > 1e-6f) tilt.set(axis * (1.0f / sin_angle), std::atan2(sin_angle, up.dot(normal)) * 57.295776f);
    }
    orientation = tilt * yaw;
    orientation.normalize();
    draw_orientation = orientation;
    body_flags |= animal_body_pose_changed;
    return true;
}

void ai_simple_t::activated(i32 user)
{
    (void)user;
    hunt_referee_t* referee = hunt_referee_of(bridge());
    // 1. The clock at bagging.
    trophy_write_bagged(trophy, hunt_clock(referee));
    // 2. The referee decides; without one nothing is bagged.
    if (!referee || !referee->animal_bagged(env_index)) return;
    // 3. The carcass leaves the level.
    offer_carcass(false);
    if (marked) referee->unmark_animal(item);
    marked = 0;
    carcass.withdraw(environment());
    set_carcass(false);
    state |= ai_simple_bagged;
    leave_shootables();
}
