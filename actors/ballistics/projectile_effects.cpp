// The impact effects of a pellet's world hit: an arrow sticking, the puff and smoke particles,
// the hunter's effect sound, the noise the animals hear, the bullet hole and the ripple of a
// strike on water.
#include <cmath>

#include "actors/ballistics/projectile.h"
#include "actors/ballistics/projectile_links.h"
#include "actors/hunter/slot_lock.h"
#include "environment/environment.h"
#include "module/base/host_table.h"

namespace {

constexpr const char* puff = "/defs/particles/proj_puff.def";
constexpr const char* puff_rock = "/defs/particles/proj_puff_rock.def";
constexpr const char* puff_snow = "/defs/particles/proj_puff_snow.def";
constexpr const char* puff_water = "/defs/particles/proj_puff_water.def";
constexpr const char* smoke = "/defs/particles/proj_smoke.def";
constexpr const char* smoke_snow = "/defs/particles/proj_smoke_snow.def";
constexpr i32 sound_ricochet = 1, sound_hit = 2, sound_wood = 3;
constexpr f32 burst_step = 2.0f;   // s the one step of an impact burst runs

constexpr impact_effect_t impact_soft{puff, smoke, sound_hit, true};        // 1, 3, 6, 12
constexpr impact_effect_t impact_dust{puff, nullptr, sound_hit, true};      // 2, 16
constexpr impact_effect_t impact_rock{puff_rock, nullptr, sound_ricochet, true};   // 4, 5, 9
constexpr impact_effect_t impact_wood{nullptr, nullptr, sound_wood, true};  // 7, 17
constexpr impact_effect_t impact_snow{puff_snow, smoke_snow, sound_hit, true};     // 8
constexpr impact_effect_t impact_leaves{puff, nullptr, 0, false};           // 11
constexpr impact_effect_t impact_water{puff_water, nullptr, 0, false};      // 13
constexpr impact_effect_t impact_other{nullptr, nullptr, sound_hit, false};

// Loads a particle definition into a system at the hit, turned so that its up axis (the
// direction it emits along) follows the surface normal, and lets it burst once.
void burst(particle_system_t* s, const char* definition, const vec3& normal, const vec3& at)
{
    if (!s->load(definition)) return;   // reported by the system
    const vec3 up(0.0f, 1.0f, 0.0f);
    vec3 axis = up.cross(normal);
    const f32 sine = axis.normalize();
    const f32 cosine = up.dot(normal);
    quat_t q;
    if (sine > 0.0f) q.set(axis, std::atan2(sine, cosine) * 57.29578f);
    else if (cosine < 0.0f) q.set(vec3(1.0f, 0.0f, 0.0f), 180.0f);
    s->orientation = q;
    q.get_matrix(&s->orientation_matrix);
    s->position = at;
    s->emitting = true;
    s->update(burst_step);
    s->emitting = false;
}

}  // namespace

const impact_effect_t& projectile_impact_of(i32 matter)
{
    switch (matter) {
    case 1:
    case 3:
    case 6:
    case 12: return impact_soft;
    case 2:
    case 16: return impact_dust;
    case 4:
    case 5:
    case 9: return impact_rock;
    case 7:
    case 17: return impact_wood;
    case 8: return impact_snow;
    case 11: return impact_leaves;
    case 13: return impact_water;
    default: return impact_other;
    }
}

bool projectile_arrow_sticks(i32 matter)
{
    switch (matter) {
    case 1:
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
    case 12:
    case 16:
    case 17: return true;
    default: return false;
    }
}

void projectile_t::hit_effects(pellet_t* p, const vec3& normal, i32 matter, const vec3& at)
{
    if (arrow && model_bit >= 0 && projectile_arrow_sticks(matter))
        projectile_spawn_bit(this, model_bit, p->position, p->last_move);
    cvar_t* particles = host->cvar_get("g_particles");
    const char* setting = particles ? cvar_t::get_value(particles) : nullptr;
    if (setting && setting[0] == '0') return;
    const impact_effect_t& effect = projectile_impact_of(matter);
    if (effect.puff) burst(&p->puff, effect.puff, normal, at);
    if (effect.smoke) burst(&p->smoke, effect.smoke, normal, at);
    if (!arrow && effect.sound) projectile_effect_sound(this, effect.sound, at);
    projectile_noise(this, p->position, arrow ? projectile_arrow_noise : projectile_bullet_noise);
    if (!arrow && effect.decal) {
        const i32 hole = projectile_find_bit(this, "bullet_hole");
        if (hole >= 0) projectile_lay_bit(this, hole, at, normal);
    }
    if (matter == projectile_water_matter) {
        slot_lock_t<water_t> water(this, slot_water);
        if (water.entity) (void)water.entity->add_ripple(at, nullptr);
    }
}
