/*
 * Passes a projectile's requests on to the other parts of the level: the level controller, hunter,
 * HUD, animals, impact bits, map and shootable targets. Most functions lock the entity they need
 * through its slot for one call and keep nothing between calls. If that entity is absent, an
 * action is dropped and a query answers -1, false or null, so the flight and camera code can call
 * in without testing first. Target nodes are the exception: a trace returns one, and the hit and
 * position functions then work on it directly.
 */
#include "actors/ballistics/projectile_links.h"

#include "actors/ballistics/projectile.h"
#include "actors/ballistics/shootables_manager.h"
#include "actors/equipment/equipment.h"
#include "actors/hunter/hunter.h"
#include "actors/hunter/slot_lock.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "ui/ingame/ingame.h"
#include "world/world.h"

namespace {

constexpr const char* bullet_cam_tip = "@@g_hd_bulletcamtip@@";
constexpr const char* bullet_cam_tipped = "bulletcam_tipped";

}  // namespace

void projectile_eval_shot(projectile_t* p)
{
    slot_lock_t<level_ctrl_t> level(p, slot_level_ctrl);
    if (level.entity) level.entity->eval_shot();
}

void projectile_end_shot(projectile_t* p)
{
    slot_lock_t<level_ctrl_t> level(p, slot_level_ctrl);
    if (level.entity) level.entity->end_shot();
}

void projectile_effect_sound(projectile_t* p, i32 sound, const vec3& at)
{
    slot_lock_t<hunter_t> hunter(p, slot_avatar);
    if (hunter.entity) hunter.entity->play_effect_sound(sound, &at);
}

void projectile_hud_fade(projectile_t* p, bool out)
{
    if (ghudhdl_t* hud = ghudhdl_of(game_world_bridge(p->proc))) hud->fade_panel(out);
}

// Suspending applies to a dead hunter too, but resuming does not: if the hunter dies while the
// bullet camera runs, stop_bullet_cam's call with false leaves the weapon suspended.
void projectile_suspend_weapon(projectile_t* p, bool suspended)
{
    slot_lock_t<hunter_t> hunter(p, slot_avatar);
    if (!hunter.entity || (!suspended && hunter.entity->is_dead())) return;
    if (equipment_t* weapon = hunter.entity->get_weapon()) weapon->set_suspended(suspended);
}

// Shows the tip once per hunter: the flag lives in the hunter's record and is saved with the
// profile. Without a profile or hunter there is nowhere to keep the flag, so no tip appears.
void projectile_bullet_cam_tip(projectile_t* p)
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    if (!hunter || hunter->get_bool(bullet_cam_tipped, false)) return;
    if (ghudhdl_t* hud = ghudhdl_of(game_world_bridge(p->proc))) hud->message(bullet_cam_tip, 0.0f);
    (void)hunter->set_bool(bullet_cam_tipped, true);
    (void)profile->save();   // a failed save is reported by the profile
}

void projectile_noise(projectile_t* p, const vec3& at, f32 loudness)
{
    slot_lock_t<ai_environment_t> environment(p, slot_ai_environment);
    if (environment.entity) environment.entity->broadcast_noise(at, loudness);
}

// -1 also stands for a missing bits server, so callers test for >= 0 before using the index.
i32 projectile_find_bit(projectile_t* p, const char* name)
{
    slot_lock_t<bits_server_t> bits(p, slot_bits_server);
    return bits.entity ? bits.entity->find_bit(name) : -1;
}

void projectile_spawn_bit(projectile_t* p, i32 bit, const vec3& at, const vec3& direction)
{
    slot_lock_t<bits_server_t> bits(p, slot_bits_server);
    if (bits.entity) (void)bits.entity->spawn(bit, &at, &direction);
}

void projectile_lay_bit(projectile_t* p, i32 bit, const vec3& at, const vec3& normal)
{
    slot_lock_t<bits_server_t> bits(p, slot_bits_server);
    if (bits.entity) (void)bits.entity->spawn_at(bit, &at, &normal, nullptr, false);
}

void projectile_draw_bit(projectile_t* p, i32 bit, const vec3& at, const quat_t& orientation)
{
    slot_lock_t<bits_server_t> bits(p, slot_bits_server);
    if (!bits.entity) return;
    mat4 m;
    orientation.get_matrix(&m);
    // The translation goes in the fourth row: a position of (10, 20, 30) sets m[3][0] to m[3][2].
    m.m[3][0] = at.x;
    m.m[3][1] = at.y;
    m.m[3][2] = at.z;
    // A failed push returns before the pop, which keeps the matrix stack balanced.
    if (!gfx_push_mult(&m.m[0][0], nullptr)) return;
    bits.entity->draw_bit_model(bit);
    (void)gfx_pop();
}

// On false without a map, min and max are left unwritten.
bool projectile_level_bounds(projectile_t* p, vec3* min, vec3* max)
{
    game_bridge_t* b = game_world_bridge(p->proc);
    c_item_t* map_item = b ? b->get(slot_map_script) : nullptr;
    auto* map = static_cast<entity_base_t*>(cache_item_lock(map_item));
    if (!map) return false;
    // The result is held so that the map is unlocked on both outcomes; the bounds must be read
    // before that.
    const bool known = world_map_get_bounds(map, min, max);
    cache_item_unlock(map_item);
    return known;
}

// Null means either no target on the segment or no manager. The node returned still belongs to the
// manager, so the caller must not free it.
shootable_node_t* projectile_trace_targets(projectile_t* p, const vec3& reference, const vec3& from, const vec3& to,
                                           vec3* point, part_hit_t* record)
{
    slot_lock_t<shootables_manager_t> manager(p, slot_shootables_manager);
    return manager.entity ? manager.entity->trace(&reference, &from, &to, point, record) : nullptr;
}

bool projectile_trace_quiet(projectile_t* p, const vec3& reference, const vec3& from, const vec3& to, vec3* point)
{
    slot_lock_t<shootables_manager_t> manager(p, slot_shootables_manager);
    return manager.entity && manager.entity->trace_quiet(p, &reference, &from, &to, point);
}

// The node must be non-null, as it is passed on without a test.
void projectile_hit_target(projectile_t* p, shootable_node_t* node, const part_hit_t* record, const vec3& from,
                           const vec3& to, const vec3& point)
{
    shootable_node_hit(node, record, p, &from, &to, &point);
}

// The camera stores focus minus this position when it locks, then adds the offset back each frame:
// with the target at 100 and the focus at 110, a target moving to 130 puts the focus at 140. A
// null node gives the same default each time, so the focus stays put.
void projectile_target_position(projectile_t*, shootable_node_t* node, vec3* out)
{
    *out = vec3();
    if (node) shootable_node_position(node, out);
}

// Answers only for a grid owned by a psm_server_t or plant_server_t, looking the vector up by the
// hit's feature index; any other hit, including one without geometry, gives null.
const vec3* projectile_grid_normal(const cd_hit_t& hit)
{
    const auto* owner = static_cast<const entity_base_t*>(hit.geom ? hit.geom->owner_entity : nullptr);
    const auto* grid = dynamic_cast<const grid_geo_t*>(hit.geom);
    if (!grid || !owner) return nullptr;
    auto* e = const_cast<entity_base_t*>(owner);
    if (!dynamic_cast<psm_server_t*>(e) && !dynamic_cast<plant_server_t*>(e)) return nullptr;
    return grid->mesh_geo_vertex(hit.feature);
}
