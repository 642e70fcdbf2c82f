// What a projectile asks of the level's other services: the level controller's shot evaluation,
// the hunter's effect sounds and weapon, the HUD's panel and tip, the AI environment's noise, the
// impact bits server, the shootables manager and the world map's bounds. Each call finds its
// service through the projectile's bridge and does nothing (or answers "none") when the level
// has none.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct cd_hit_t;
struct part_hit_t;
class projectile_t;
struct shootable_node_t;

// The level controller's evaluation of a fired shot, opened at launch and closed once.
void projectile_eval_shot(projectile_t* p);
void projectile_end_shot(projectile_t* p);
// Hunter effect sound 1 ricochet, 2 bullet_hit, 3 bullet_wood at a place.
void projectile_effect_sound(projectile_t* p, i32 sound, const vec3& at);
// Fades the HUD panel out (true) or back in.
void projectile_hud_fade(projectile_t* p, bool out);
// The hunter's weapon hides its sights while the bullet camera has the view (true) and shows
// them again after (false; not for a dead hunter, whose view has gone to the external camera).
void projectile_suspend_weapon(projectile_t* p, bool suspended);
// The bullet-camera tip, once per profile: shown and remembered in the profile's hunter.
void projectile_bullet_cam_tip(projectile_t* p);
// A noise the animals hear.
void projectile_noise(projectile_t* p, const vec3& at, f32 loudness);
// Impact bits: the index of a bit name (-1 when none or without a server); a model bit placed
// along a direction; a decal bit laid on a surface along its normal; a model bit drawn once.
i32 projectile_find_bit(projectile_t* p, const char* name);
void projectile_spawn_bit(projectile_t* p, i32 bit, const vec3& at, const vec3& direction);
void projectile_lay_bit(projectile_t* p, i32 bit, const vec3& at, const vec3& normal);
// Draws a model bit once, this frame, at a place and orientation.
void projectile_draw_bit(projectile_t* p, i32 bit, const vec3& at, const quat_t& orientation);
// The world map's bounding box; false when the level has no map.
bool projectile_level_bounds(projectile_t* p, vec3* min, vec3* max);
// Shootable targets: the nearest one along from-to (squared distance from the reference
// point), its hit point and hit record; the quiet test of the launch's path search; the hit
// handed to a node's target; and a node's target position (zero without one).
shootable_node_t* projectile_trace_targets(projectile_t* p, const vec3& reference, const vec3& from, const vec3& to,
                                           vec3* point, part_hit_t* record);
bool projectile_trace_quiet(projectile_t* p, const vec3& reference, const vec3& from, const vec3& to, vec3* point);
void projectile_hit_target(projectile_t* p, shootable_node_t* node, const part_hit_t* record, const vec3& from,
                           const vec3& to, const vec3& point);
void projectile_target_position(projectile_t* p, shootable_node_t* node, vec3* out);
// The normal a static model or plant geom keeps for the struck feature; null for other geoms.
const vec3* projectile_grid_normal(const cd_hit_t& hit);
