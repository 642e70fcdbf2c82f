// The model a range target shows and is shot at, and the helpers every target shares: loading
// with skins and animations, sounds, ground placement, collision boxes, the segment test against
// the visible parts, hit marks and the score of a part. Each helper that can fail logs through
// the target it is given.
#pragma once

#include <cstdint>

#include "ai/ai.h"
#include "render/render.h"
#include "rules/targets/target_hit.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class target_t;

// Names of skins and animations are fixed 64-character fields, terminator included.
constexpr u32 target_name_size = 64;
using target_name_t = char[target_name_size];

// Material a part wears when the target is given no skins at all.
constexpr const char* target_missing_skin = missing_material_path;

// One animation file added to the model.
struct target_anim_t {
    i32 index = -1;                    // animation index in the model, negative when loading failed
    u32 frames = 0;                    // frame count
    target_name_t file{};              // file name as listed
};

// A table of animations; the entries are the host allocator's.
struct target_anim_table_t {
    u32 count = 0;
    target_anim_t* entries = nullptr;  // owned; [count]
};

// The model instance of a target with its bounds and animation tables, model space throughout.
struct target_model_t {
    c_item_t* model = nullptr;         // counted: the plug-in's instance; null until loaded
    vec3 sphere_centre;                // holds every visible part
    f32 sphere_radius = 0.0f;
    f32 sphere_radius_sq = 0.0f;
    vec3 box_min;                      // over every vertex of every part
    vec3 box_max;
    vec3 box_centre;                   // (box_min + box_max) / 2
    target_anim_table_t anims[2];      // path point animations, then death animations
};

// A model instance (plug-in flags 16) with its sphere and box, the collision parts ("c_..." and
// "zcoll") and a "lod" part hidden. False, logged as "could not load model [%s]", when the file
// does not load; the record then stays empty.
[[nodiscard]] bool target_load_model(target_t* target, target_model_t* record, const char* file);
// target_load_model, then part i wears skin i, parts past the list the last skin; no list at all
// dresses every part in target_missing_skin.
[[nodiscard]] bool target_load_model_skinned(target_t* target, target_model_t* record, const char* file,
                                             const target_name_t* skins, u32 skin_count);
// target_load_model_skinned, then the two animation tables from the name lists; a name listed
// twice in one list shares the first entry. A file that does not load is logged as "failed to
// load animation %s" and keeps a negative index. True when the model loaded.
[[nodiscard]] bool target_load_model_animated(target_t* target, target_model_t* record, const char* file,
                                              const target_name_t* skins, u32 skin_count, const target_name_t* first,
                                              u32 first_count, const target_name_t* second, u32 second_count);
// Frees the instance and both animation tables; the record is empty afterwards.
void target_free_model(target_model_t* record);

// A sound of the target's process, looped or played once; 0 when there is no name ("No sound
// filename specified!") or the file does not load ("failed to load sound:  %s").
[[nodiscard]] intptr_t target_load_sound(target_t* target, const char* file, bool looped);
// Sets rate and position and plays; nothing for no sound.
void target_play_sound(intptr_t sound, f32 rate, const vec3* position);
// Deletes a sound; 0 is ignored.
void target_free_sound(intptr_t sound);

// The ground under a point: vertical traces from point.y + h to point.y - h with h = 25 world
// units, then five times as far each try, six tries. The first hit writes out (and normal when
// given) and answers true; six misses answer false and write nothing.
[[nodiscard]] bool target_snap_to_ground(const target_t* target, const vec3* point, vec3* out, vec3* normal);

// A collision box the size of the model's box, owned by the target, placed at position minus
// the box centre with the orientation, inserted into the physics world and appended to the
// target's shapes. False (reported) when it cannot be built, stored or inserted.
[[nodiscard]] bool target_add_box_shape(target_t* target, const target_model_t* record, const vec3* position,
                                        const quat_t* orientation);
// Moves shape index in the same way and re-files it in the physics world.
void target_move_shape(target_t* target, const target_model_t* record, u32 index, const vec3* position,
                       const quat_t* orientation);
// Takes every shape out of the physics world, drops one reference of each and clears the list.
void target_remove_shapes(target_t* target);

// The segment start-end (world) against the visible parts of the model placed at position with
// scale and rotation (m model to world, inv world to model). The contact nearest to start goes
// to contact (model space) and its point, in the world, to point; true when a part was touched.
// A miss writes neither output.
[[nodiscard]] bool target_part_ray_test(const target_model_t* record, const vec3* position, const vec3* scale,
                                        const axial_t* rotation, const vec3* start, const vec3* end, vec3* point,
                                        part_hit_t* contact);

// Draws the hits inside the target's model transform: a bullet hole (scaled by scale) for a hit
// without a stuck projectile, the projectile's model bit for one with.
void target_draw_hit_marks(const target_t* target, const target_hit_list_t* hits, const vec3* scale);

// The number the leading digits of a part's name spell (blanks and a sign may come first): a
// part named "10" scores 10, a name without leading digits or a bad part 0.
[[nodiscard]] i32 target_part_score(const target_model_t* record, i32 part);
