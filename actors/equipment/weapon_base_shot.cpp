// The weapon base's shot and what it asks of the level: the projectile launch, the sights
// elevation the profile keeps, the spent case, the shot's noise, and the hunter, HUD, impact bits
// and environment found through the weapon's bridge.
#include <cstdio>

#include "actors/ballistics/ballistics.h"
#include "actors/ballistics/projectile.h"
#include "actors/equipment/weapon_base.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/slot_lock.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "ui/ingame/ingame.h"
#include "world/world.h"

namespace {

// With two names of up to equipment_name_size characters, the brackets and the closing zero need
// three bytes more, so one byte is spare.
constexpr i32 key_size = 2 * equipment_name_size + 4;   // "<definition>(<scope>)"
constexpr const char* elevation_object = "sights_elevation";
constexpr const char* adjusted_message = "@@g_wp_sightsadj@@";
constexpr const char* reset_message = "@@g_wp_sightsrst@@";

}  // namespace

// ---- links -----------------------------------------------------------------------------------

hunter_t* weapon_base_t::hunter() const
{
    // A missing bridge or an empty avatar slot gives null, so each caller tests the result before
    // using it.
    game_bridge_t* bridge = game_world_bridge(proc);
    c_item_t* avatar = bridge ? bridge->get(slot_avatar) : nullptr;
    return avatar ? hunter_of(static_cast<entity_base_t*>(avatar->data)) : nullptr;   // the bridge holds it
}

void weapon_base_t::show_ammo()
{
    if (ghudhdl_t* hud = ghudhdl_of(game_world_bridge(proc))) hud->set_ammo(ammo_glyph, static_cast<u32>(rounds));
}

void weapon_base_t::hud_message(const char* text)
{
    if (ghudhdl_t* hud = ghudhdl_of(game_world_bridge(proc))) hud->message(text, 0.0f);
}

void weapon_base_t::show_crosshair(bool on)
{
    if (ghudhdl_t* hud = ghudhdl_of(game_world_bridge(proc))) hud->show_crosshair(on);
}

i32 weapon_base_t::find_bit(const char* name) const
{
    // Without a bits server the answer is -1; eject_case likewise takes a negative number to mean
    // that there is no bit.
    slot_lock_t<bits_server_t> bits(this, slot_bits_server);
    return bits.entity ? bits.entity->find_bit(name) : -1;
}

void weapon_base_t::take_in_hand()
{
    if (hunter_t* h = hunter()) h->use_item(hunter_use_weapon);
}

void weapon_base_t::report_noise()
{
    hunter_t* h = hunter();
    slot_lock_t<ai_environment_t> environment(this, slot_ai_environment);
    // The noise is placed at the hunter's position, not at the muzzle or the camera.
    if (h && environment.entity) environment.entity->weapon_report(h->position, noise);
}

// The caller owns the clone: it is either launched, as in fire, or handed to discard_projectile
// once its values are read. An empty ammo_script ends in the same error and null as a clone that
// fails.
entity_base_t* weapon_base_t::clone_projectile()
{
    game_world_t* world = game_world_of(proc);
    c_item_t* item = world && ammo_script[0] ? world->clone_block(ammo_script) : nullptr;
    if (!item) {
        error("cannot clone/init projectile");
        return nullptr;
    }
    return static_cast<entity_base_t*>(item->data);
}

void weapon_base_t::discard_projectile(entity_base_t* projectile)
{
    // Null is accepted, so a caller can pass on the result of a failed clone without a test.
    if (projectile && proc) (void)proc->entity_destroy(projectile->item);
}

// The muzzle velocity is known only to the projectile, so one is cloned, read and destroyed. If
// there is none to read, chamber_delay keeps its earlier value.
void weapon_base_t::measure_chamber_delay(f32 (*delay_of)(f32 muzzle_velocity))
{
    entity_base_t* clone = clone_projectile();
    if (const projectile_t* p = projectile_of(clone)) chamber_delay = delay_of(p->muzzle_velocity);
    discard_projectile(clone);
}

// ---- the shot --------------------------------------------------------------------------------

void weapon_base_t::fire()
{
    hunter_t* h = hunter();
    // Without a hunter nothing is cloned and no error is reported, yet the sway below is still
    // disturbed.
    entity_base_t* clone = h ? clone_projectile() : nullptr;
    if (projectile_t* p = projectile_of(clone)) {
        vec3 wind;
        {
            // The inner block ends the lock before the launch; without an environment the wind
            // keeps the value it was built with.
            slot_lock_t<env_processor_t> environment(this, slot_environment);
            if (environment.entity) wind = environment.entity->wind_dir * (environment.entity->wind_speed * weapon_wind_mph);
        }
        vec3 aim;
        if (model_shown) get_aim(&aim);
        quat_t offset;
        offset.set_ypr(aim);
        // The weapon's own aim is combined with the camera's rotation as quaternions and only then
        // turned back into angles, because adding the two sets of angles would go wrong once both
        // are turned.
        vec3 angles;
        (offset * h->last_camera.rotation).get_ypr(&angles);
        // A weapon with adjustable sights fired without aiming gets a random error on two angles:
        // a draw of 0.5 changes nothing, a draw of 0.8 adds 0.3.
        if (adjustable_sights && !aiming) {
            angles.x += host->sys_rand() - 0.5f;
            angles.y += host->sys_rand() - 0.5f;
        }
        // The flight starts at the camera, not at the muzzle. Asking for the elevation here can
        // clone a second projectile, when this definition and scope have no stored value yet.
        p->launch(h->last_camera.position, angles, wind, sights_offset, get_sights_elevation());
        ++shots_fired;
    }
    phases.x += 3.0f * host->sys_rand();
    phases.y += 3.0f * host->sys_rand();
    reset_sway(true);
}

void weapon_base_t::elevation_key(char* out, u32 size) const
{
    std::snprintf(out, size, "%s(%s)", def_name, scope_name);
}

// A stored value wins; otherwise the sights are zeroed and the result is stored and saved. Without
// a profile object to store it in, the zeroing is repeated at each call.
f32 weapon_base_t::get_sights_elevation()
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* stored = profile ? profile->get_object(elevation_object) : nullptr;
    char key[key_size];
    elevation_key(key, sizeof key);
    // The key is looked up first because 0 is a valid stored elevation and could not be told from
    // the default.
    if (stored && stored->find_key(key)) return stored->get_real(key, 0.0f);
    const f32 elevation = zero_sights();
    if (stored) {
        (void)stored->set_real(key, elevation);
        (void)profile->save();   // a failed save is reported by the profile
    }
    return elevation;
}

// The elevation that puts the projectile on the line of sight at the zero range.
f32 weapon_base_t::zero_sights()
{
    // The ballistics state needs its free on both ways out, and the clone must outlive the reads
    // below.
    ballistics_t b;
    b.init();
    entity_base_t* clone = clone_projectile();
    const projectile_t* p = projectile_of(clone);
    if (!p) {
        discard_projectile(clone);
        b.free();
        return 0.0f;
    }
    b.drag_model = 0;
    b.ballistic_coef = p->ballistic_coef;
    b.muzzle_velocity = p->muzzle_velocity;
    b.weight = p->weight;
    b.sights_elevation = 0.0f;
    b.windage = 0.0f;
    // The same offset goes to the projectile's launch, so the zeroing and the real shot start from
    // the same sight height.
    b.sight_height = sights_offset;
    const vec3 target(0.0f, 0.0f, static_cast<f32>(zero_range));
    (void)b.zero_sights(0, -1, &target);   // a refusal is reported; the elevation stays 0
    const f32 elevation = b.sights_elevation;
    discard_projectile(clone);
    b.free();
    return elevation;
}

void weapon_base_t::reset_sights_elevation()
{
    if (!adjustable_sights) return;
    pprofile_t* profile = game_get_profile();
    char key[key_size];
    elevation_key(key, sizeof key);
    // The key has to go first: the next call would otherwise find the old value and return it
    // instead of zeroing again.
    if (def_obj_t* stored = profile ? profile->get_object(elevation_object) : nullptr) (void)stored->remove(key);
    (void)get_sights_elevation();
    hud_message(reset_message);
    if (profile) (void)profile->save();
}

void weapon_base_t::step_sights_elevation(bool up)
{
    if (!adjustable_sights) return;
    // The step starts from the stored or freshly zeroed value and is then clamped, so a further
    // step up at the upper limit changes nothing. The zeroing itself is not clamped; a result
    // beyond the limit is pulled back here.
    f32 value = get_sights_elevation() + (up ? weapon_elevation_step : -weapon_elevation_step);
    value = value < -weapon_elevation_limit ? -weapon_elevation_limit
            : value > weapon_elevation_limit ? weapon_elevation_limit
                                             : value;
    pprofile_t* profile = game_get_profile();
    char key[key_size];
    elevation_key(key, sizeof key);
    if (def_obj_t* stored = profile ? profile->get_object(elevation_object) : nullptr) (void)stored->set_real(key, value);
    hud_message(adjusted_message);
    if (profile) (void)profile->save();
}

// A case flies out to the right and down; it rests where the trace meets ground that is not too
// steep.
void weapon_base_t::eject_case()
{
    hunter_t* h = hunter();
    game_world_t* world = game_world_of(proc);
    slot_lock_t<bits_server_t> bits(this, slot_bits_server);
    // These are tested before the clone is made, so that no projectile is built when no case could
    // be placed.
    if (!h || !world || !bits.entity) return;
    entity_base_t* clone = clone_projectile();
    const projectile_t* p = projectile_of(clone);
    // The number is copied out because p is of no use once the clone is discarded.
    const i32 bit = p ? p->casing_bit : -1;
    discard_projectile(clone);
    if (bit < 0) return;
    quat_t heading;
    // Only the hunter's heading counts; looking up or down does not tilt the throw.
    heading.set_ypr(vec3(0.0f, h->angles.y, 0.0f));
    // One draw a statement: the order of a call's arguments is the compiler's.
    const f32 side = (host->sys_rand() + 1.0f) * 0.8f;
    // Draws of 0.5 give 1.2 for both side and back; (1.2, -1, 1.2) has a length of about 1.97 and
    // becomes roughly (0.61, -0.51, 0.61).
    const f32 back = (host->sys_rand() + 1.0f) * 0.8f;
    vec3 direction = heading.rotate(vec3(side, -1.0f, back));
    direction.normalize();
    const vec3 from = h->position;
    const vec3 to = from + direction * weapon_case_reach;
    const cd_filter_t filter{&cd_filter_by_mode, 0};
    const cd_hit_t* hit = phys_trace(world->physics(), &from, &to, &filter, nullptr, 0, 0);
    // Written as a negated "greater than" so that a normal that is not a number is turned away as
    // well.
    if (!hit || !(hit->normal.y > weapon_case_floor)) return;
    const vec3 down = -hit->normal;
    (void)bits.entity->spawn(bit, &hit->point, &down);
}
