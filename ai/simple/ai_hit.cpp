// The simple animal struck by a projectile: the contact list of the flight step through the hit
// parts, the penetration that lets each part absorb energy and take damage, and the fourteen
// effects of a hit in their order, up to an instant kill and the referee's evaluation.
#include <algorithm>
#include <cmath>
#include <utility>

#include "ai/environment/ai_environment.h"
#include "ai/simple/ai_simple.h"
#include "ai/simple/hit_parts.h"
#include "ai/simple/hit_projectile.h"
#include "ai/simple/hunt_referee.h"
#include "ai/simple/test_parts.h"
#include "ai/simple/trophy_record.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr f32 prolong = 500.0f;             // the flight step goes on this many times its length
constexpr f32 severity_per_damage = 0.01f;  // the brain's on_hit severity
constexpr f32 bleed_per_damage = 0.1f;      // a hit's bleeding per point of its damage
constexpr f32 full_hits = 20.0f;            // a hit count above this leaves no health
constexpr f32 mate_damage = 25.0f;          // a hit above this, or health below the next, drops
constexpr f32 mate_health = 50.0f;          //   the mate references
constexpr f32 roll_degrees = 360.0f;

// The 13 hit parts the contact list tests: all but "lod".
constexpr u32 tested_parts = animal_hit_part_count - 1;

}  // namespace

// What the penetration of one hit leaves.
struct ai_simple_t::penetration_t {
    f32 damage[animal_hit_part_count] = {};   // per part, this hit
    u32 mask = 0;                             // parts this hit touched
    f32 total = 0.0f;
    u8 passed = 1;                            // the projectile left the body
    u32 reached = 0;                          // contacts the projectile came to, in list order
};

void ai_simple_t::projectile_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                                 const vec3* point)
{
    (void)hit;
    const hit_projectile_t* reading = hit_projectile_of(projectile);
    if (!reading || !from || !to || !point) return;
    take_hit(reading, *from, *to, *point);
}

vec3 ai_simple_t::model_to_world(const vec3& v) const
{
    const vec3 turned = draw_orientation.rotate(v);
    return vec3(turned.x * scale.x, turned.y * scale.y, turned.z * scale.z) + draw_position;
}

vec3 ai_simple_t::world_to_model(const vec3& v) const
{
    const vec3 local = draw_orientation.conjugate().rotate(v - draw_position);
    return vec3(local.x / scale.x, local.y / scale.y, local.z / scale.z);
}

i32 ai_simple_t::contact_part(const part_hit_t& contact) const
{
    return hit_part_of && contact.part < model_part_count ? hit_part_of[contact.part] : -1;
}

// Every crossing of the prolonged step with the 13 tested parts, nearest first; with two or
// more, the first entrance into "body" or "head" changes places with the first record, so the
// hit starts at the skin even when an inner part's face lies nearer.
u32 ai_simple_t::list_contacts(const vec3& from, const vec3& to)
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    if (!psm || !contacts) return 0;
    i32 parts[tested_parts];
    u32 part_count = 0;
    for (i32 h = 0; h < animal_hit_part_count; ++h)
        if (h != hit_part_lod) parts[part_count++] = part_index[h];
    const vec3 end = to + (to - from) * prolong;
    u32 count = 0;
    if (!test_parts(psm, world_to_model(from), world_to_model(end), scale, parts, part_count, ai_simple_contacts, &count,
                    contacts))
        return 0;
    if (count >= 2) {
        for (u32 i = 0; i < count; ++i) {
            const i32 p = contact_part(contacts[i]);
            if (contacts[i].entry && (p == hit_part_body || p == hit_part_head)) {
                if (i) std::swap(contacts[0], contacts[i]);
                break;
            }
        }
    }
    message("%d parts hit", static_cast<int>(count));
    for (u32 i = 0; i < count; ++i) {
        const i32 p = contact_part(contacts[i]);
        message("ray coll:  %s (%s)", p >= 0 ? animal_part_names[p] : "?", contacts[i].entry ? "entrance" : "exit");
    }
    return count;
}

// The projectile follows the contacts while it has energy: each entrance and exit costs the
// part's absorption and does its damage, and the stretch since the previous contact costs and
// damages every part the projectile is inside. A non-absorbed exit leaves no energy: the path
// ends at the first part the projectile leaves.
void ai_simple_t::penetrate(u32 count, const hit_projectile_t& projectile, penetration_t* out)
{
    const f32 scale_len = scale.length();
    f32 energy = projectile.energy_at(model_to_world(contacts[0].point));
    if (scale_len > 0.0f) energy /= scale_len;
    const f32 absorption = projectile.absorption_factor();
    const f32 damage_factor = projectile.damage_factor();
    i32 inside[animal_hit_part_count] = {};
    const auto take = [out](i32 part, f32 damage) {
        out->damage[part] += damage;
        out->total += damage;
    };
    for (u32 i = 0; i < count && energy > 0.0f; ++i) {
        const part_hit_t& c = contacts[i];
        const i32 p = contact_part(c);
        out->reached = i + 1;
        if (p < 0) continue;
        out->mask |= 1u << p;
        const animal_part_coef_t& coef = part_coefs[p];
        const f32 absorb = absorption * coef.e_hit;
        const f32 damage = damage_factor * coef.d_hit;
        message("projectile_energy %f", static_cast<double>(energy));
        message("energy_absorbed %f", static_cast<double>(absorb));
        if (c.entry) {
            if (absorb > energy) {
                take(p, damage * energy / absorb);
                out->passed = 0;
                message("All bullet energy absorbed on entrance to part %s", animal_part_names[p]);
                return;
            }
            take(p, damage);
            ++inside[p];
            energy -= absorb;
            message("damaging part %s on entrance", animal_part_names[p]);
        } else {
            if (absorb > energy) {
                take(p, damage * energy / absorb);
                message("All bullet energy absorbed on exit from part %s", animal_part_names[p]);
                return;
            }
            take(p, damage);
            --inside[p];
            message("damaging part %s on exit", animal_part_names[p]);
            // The energy is spent on leaving: a part still around the projectile keeps it.
            for (i32 q = 0; q < animal_hit_part_count; ++q)
                if (inside[q] > 0) out->passed = 0;
            return;
        }
        if (i == 0) continue;
        // The swapped first record keeps its own distance, so a stretch may come out negative;
        // such a stretch costs nothing rather than giving energy back.
        const f32 d = std::max(0.0f, std::sqrt(c.key) - std::sqrt(contacts[i - 1].key));
        f32 sum = 0.0f;
        for (i32 q = 0; q < animal_hit_part_count; ++q) {
            if (inside[q] <= 0) continue;
            sum += d * part_coefs[q].e_perpixel;
            if (sum > energy) {
                energy = 0.0f;
                out->passed = 0;
                message("bullet travel: all bullet energy absorbed by part %s", animal_part_names[q]);
                break;
            }
            take(q, d * part_coefs[q].d_permeter * damage_factor);
            energy -= sum;
            message("bullet travel: damaging part %s", animal_part_names[q]);
        }
    }
}

// The record is an object of the AI environment's trophy pool, which keeps it for the level.
def_obj_t* ai_simple_t::make_trophy_record()
{
    if (trophy) return trophy;
    ai_environment_t* env = environment();
    def_obj_t* made = env ? env->get_trophy_object("trophy") : nullptr;
    if (!made) return nullptr;
    trophy = made;
    write_trophy_record();   // clears trophy when the species path names no trophy
    if (!trophy) {
        (void)env->trophies->remove_object(made);
        return nullptr;
    }
    return trophy;
}

void ai_simple_t::take_hit(const hit_projectile_t* projectile, const vec3& from, const vec3& to, const vec3& point)
{
    if (!projectile || (state & (ai_simple_dead | ai_simple_out))) return;
    const f32 pellets = static_cast<f32>(std::max<u32>(1, projectile->shot_pellets()));

    // 1. The record and the penetration.
    const u32 count = list_contacts(from, to);
    ai_hit_record_t record;
    record.stuck_model = projectile->stuck_model();
    record.roll = host->sys_rand() * roll_degrees;
    penetration_t shot;
    if (count) {
        record.entry = contacts[0];
        vec3 direction = world_to_model(to) - world_to_model(from);
        if (direction.normalize() > 0.0f) record.stuck_orientation.set_cartes(direction);
        penetrate(count, *projectile, &shot);
        record.passed = shot.passed;
        if (shot.passed) {
            // The last exit the projectile made, not one further along its line.
            for (u32 i = shot.reached; i-- > 0;) {
                const i32 p = contact_part(contacts[i]);
                if (!contacts[i].entry && (p == hit_part_body || p == hit_part_head)) {
                    record.exit = contacts[i];
                    break;
                }
            }
        }
    }
    record.part_mask = shot.mask;
    record.bleed = shot.total * bleed_per_damage;
    if (!add_hit_record(record)) return;
    // 2. The hit count; a pellet counts its share.
    if (count) hit_count += 1.0f / pellets;
    // 3. The parts ever hit; the brain feels it.
    hit_part_mask |= shot.mask;
    on_hit(shot.total * severity_per_damage);
    // 4. Health; too many hits leave none.
    health -= shot.total;
    if (hit_count > full_hits) health = 0.0f;
    // 5 is the record's mask and bleeding, kept above. 6. The flinch.
    if (current_processor() != hit_processor_injury) (void)play_manner(hit_manner_flinch, hit_channel_transient, 0);
    // 7. The script hears of it; a heavy wound ends the mating.
    mark_script_hit();
    if (shot.total > mate_damage || health < mate_health) {
        item_ref_reset(&mate);
        forget_brain_mate();
    }
    // 8. Leg wounds.
    if (hit_species_limps(species_index)) {
        const u32 legs = hit_leg_count(hit_part_mask);
        if (legs == 1 && !(state & ai_simple_limping)) {
            state |= ai_simple_limping;
            (void)play_manner(hit_manner_first_limp + hit_last_leg(hit_part_mask) - hit_part_first_leg,
                              hit_channel_wound, 1);
        } else if (legs >= 2) {
            state = static_cast<u8>((state & ~ai_simple_limping) | ai_simple_crippled);
            stop_script();
        }
    }
    // 9. The highest part of this hit decides vital and instant.
    bool vital = false, instant = false;
    for (i32 p = animal_hit_part_count - 1; p >= 0; --p) {
        if (!(shot.mask & (1u << p))) continue;
        vital = part_coefs[p].vital != 0;
        instant = part_coefs[p].instant != 0;
        break;
    }
    // 10. The trophy record and who shot from how near.
    const f32 distance = (point - projectile->launch_point()).length();
    if (def_obj_t* record_obj = make_trophy_record()) {
        pprofile_t* profile = game_get_profile();
        char shooter[trophy_name_size];
        trophy_shooter_name(profile ? profile->get_hunter() : nullptr, shooter, sizeof shooter);
        trophy_write_shot(record_obj, shooter, distance);
    }
    // 11. Blood.
    state |= ai_simple_hit;
    blood_timer = (host->sys_rand() + 1.0f) * 2.0f;
    lay_blood(3);
    // 12. An instant kill.
    if (instant) {
        state |= ai_simple_killed_by_hit;
        health = 0.0f;
        kill_record();
    }
    // 13. The referee judges the hit.
    if (hunt_referee_t* referee = hunt_referee_of(bridge()))
        referee->eval_hit(1.0f / pellets, distance, env_index, shot.mask, vital, shot.damage);
    // 14. The parts' damage adds up.
    for (i32 p = 0; p < animal_hit_part_count; ++p) part_damage[p] += shot.damage[p];
    std::copy(std::begin(shot.damage), std::end(shot.damage), std::begin(shot_damage));
    shot_mask = shot.mask;
    shot_total = shot.total;
}

i32 ai_simple_t::kill_zone() const
{
    return hit_kill_zone(hit_part_mask, part_coefs, part_damage);
}
