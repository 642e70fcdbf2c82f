/*
 * Loads a range target's model and serves everything that depends on it: bounds, skins,
 * animations, collision boxes, ray test, hit marks and part scores. Loading measures the sphere
 * and box first and hides the helper parts afterwards. The ray test uses the sphere as a quick
 * rejection before it tries visible parts, while the box sizes and places the shape in the physics
 * world. The contact it returns is in model space, which is also where the hit marks are drawn. A
 * target_model_t must be initialised before its first load, since loading begins by freeing what
 * the record holds.
 */
#include "rules/targets/target_model.h"

#include <cctype>
#include <cstring>

#include "environment/environment.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "rules/targets/target.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "world/world.h"

namespace {

constexpr u32 model_alloc_flags = 16;          // _psm_alloc's flag word for a target model
constexpr u32 part_geometry_dirty = 0x40;      // part flag: its vertices follow bones
constexpr i32 sound_flags_looped = 5;          // positional and looped
constexpr i32 sound_flags_once = 1;            // positional
constexpr u32 ground_mode = 0;                 // cd_filter_by_mode: the level's ground and solids
constexpr f32 ground_first_reach = 25.0f;      // world units above and below the first try
constexpr f32 ground_reach_growth = 5.0f;      // each try reaches this much further
constexpr i32 ground_tries = 6;                // 25 to 78125 units
constexpr f32 far_key = 3.37e38f;              // larger than any squared distance a test meets
constexpr f32 box_unset = 1e9f;

vec3 times(const vec3& a, const vec3& b) { return vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

psm_t* psm_of(const target_model_t* record)
{
    // Asked anew at each use, so a record without a model gives null and callers need just one
    // test.
    return record && record->model ? host->psm_get_info(record->model) : nullptr;
}

bool is_collision_part(const char* name)
{
    return std::strncmp(name, "c_", 2) == 0 || std::strcmp(name, "zcoll") == 0;
}

// The sphere holds every visible part: its centre is the middle of the visible parts' centres
// and its radius reaches the far side of the farthest part from it. Any rotation about the
// model's origin then keeps the test in the model's own frame sound.
void compute_sphere(const psm_t* psm, target_model_t* record)
{
    vec3 lo, hi;
    bool any = false;
    for (u32 i = 0; i < psm->part_count; ++i) {
        // Part 0 counts even when hidden; the second pass must skip the same parts as this one, or
        // the centre and radius would describe different sets.
        if (i > 0 && !psm->part_visible[i]) continue;
        vec3 centre;
        f32 radius = 0.0f;
        if (!host->psm_get_part_bsphere(psm, i, &centre, &radius)) continue;
        lo = any ? vec3::min(lo, centre) : centre;
        hi = any ? vec3::max(hi, centre) : centre;
        any = true;
    }
    // Parts centred at x = 0 with radius 1 and x = 10 with radius 3 give centre 5 and reach max(5
    // + 1, 5 + 3) = 8. Without a single part sphere, the result is a zero sphere at the origin.
    record->sphere_centre = any ? (lo + hi) * 0.5f : vec3(0.0f, 0.0f, 0.0f);
    f32 reach = 0.0f;
    for (u32 i = 0; i < psm->part_count; ++i) {
        if (i > 0 && !psm->part_visible[i]) continue;
        vec3 centre;
        f32 radius = 0.0f;
        if (!host->psm_get_part_bsphere(psm, i, &centre, &radius)) continue;
        const f32 far = (centre - record->sphere_centre).length() + radius;
        if (far > reach) reach = far;
    }
    record->sphere_radius = reach;
    record->sphere_radius_sq = reach * reach;
}

void compute_box(psm_t* psm, target_model_t* record)
{
    // The limits start inside out, so the first vertex replaces both of them.
    vec3 lo(box_unset, box_unset, box_unset), hi(-box_unset, -box_unset, -box_unset);
    for (u32 i = 0; i < psm->part_count; ++i) {
        // Vertices that follow bones are refreshed before they are read, otherwise the box could
        // be taken from a stale pose. Parts without current vertices fall back on their stored
        // corners.
        if (psm->parts[i].flags & part_geometry_dirty) (void)host->psm_update_gdata(psm, i);
        const psm_part_t& part = psm->parts[i];
        const vec3* corners = part.current ? part.current : part.corners;
        if (!corners) continue;
        for (u32 v = 0; v < part.vertex_count; ++v) {
            lo = vec3::min(lo, corners[v]);
            hi = vec3::max(hi, corners[v]);
        }
    }
    record->box_min = lo;
    record->box_max = hi;
    record->box_centre = (lo + hi) * 0.5f;
}

// Whether the segment a-b passes within the sphere.
bool segment_meets_sphere(const vec3& a, const vec3& b, const vec3& centre, f32 radius_sq)
{
    const vec3 ab = b - a;
    const f32 length_sq = ab.length_sq();
    // The point of the segment's line nearest the centre, clamped to the ends. From (0,0,0) to
    // (10,0,0) with centre (4,3,0), t = 40 / 100 = 0.4, the nearest point is (4,0,0) and the
    // squared distance 9. A segment of zero length is tested as the single point a.
    f32 t = length_sq > 0.0f ? (centre - a).dot(ab) / length_sq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (a + ab * t - centre).length_sq() <= radius_sq;
}

bool build_table(target_t* target, psm_t* psm, const target_name_t* names, u32 count, target_anim_table_t* table)
{
    if (!names || count == 0) return true;
    table->entries = static_cast<target_anim_t*>(host->mem_sys_calloc(count, sizeof(target_anim_t)));
    if (!table->entries) {
        target->error("[target_t] no memory for %u animations", count);
        return false;
    }
    table->count = count;
    for (u32 i = 0; i < count; ++i) {
        target_anim_t& entry = table->entries[i];
        // Looks for the same name earlier in the list. That entry is already complete, so a repeat
        // copies its index and frames without adding the file to the model again; a failed file is
        // therefore logged once.
        u32 earlier = 0;
        while (earlier < i && std::strncmp(names[earlier], names[i], target_name_size) != 0) ++earlier;
        if (earlier < i) {
            entry = table->entries[earlier];
            continue;
        }
        std::strncpy(entry.file, names[i], target_name_size - 1);
        entry.file[target_name_size - 1] = '\0';
        entry.index = host->_psm_anim_add_file(psm, entry.file);
        if (entry.index < 0) {
            target->error("failed to load animation %s", entry.file);
            continue;
        }
        entry.frames = static_cast<u32>(host->psm_anim_get_frames(psm, entry.index));
    }
    return true;
}

physproc* physics_of(const target_t* target)
{
    game_world_t* world = target && target->proc ? game_world_of(target->proc) : nullptr;
    return world ? world->physics() : nullptr;
}

// Where a shape stands: the model's box centre turned with the target, from position.
void place_shape(cd_geo_t* shape, const target_model_t* record, const vec3* position, const quat_t* orientation)
{
    // The box centre is an offset from the model's origin, so it has to turn with the target: a
    // centre of (0,2,0) tipped a quarter turn ends up beside the position, not above it.
    const vec3 at = *position + orientation->rotate(record->box_centre);
    shape->set_position(&at);
    shape->set_orientation(orientation);
}

}  // namespace

bool target_load_model(target_t* target, target_model_t* record, const char* file)
{
    // Lets a record be loaded again without leaking the previous instance or its tables.
    target_free_model(record);
    record->model = file && file[0] ? host->_psm_alloc(file, 0, 0, model_alloc_flags) : nullptr;
    psm_t* psm = psm_of(record);
    if (!psm) {
        // An instance can exist and still yield no model info; it is freed here so that failure
        // leaves the record empty.
        if (record->model) host->psm_free(record->model);
        record->model = nullptr;
        target->error("could not load model [%s]", file ? file : "");
        return false;
    }
    // Both bounds are taken before the loop below hides parts, so collision parts still visible at
    // this point enlarge the sphere. The box takes in every part regardless of visibility.
    compute_sphere(psm, record);
    compute_box(psm, record);
    for (u32 i = 0; i < psm->part_count; ++i) {
        const char* name = psm->parts[i].name;
        if (is_collision_part(name) || std::strcmp(name, "lod") == 0) host->psm_part_set_visible(psm, i, 0);
    }
    return true;
}

bool target_load_model_skinned(target_t* target, target_model_t* record, const char* file, const target_name_t* skins,
                               u32 skin_count)
{
    if (!target_load_model(target, record, file)) return false;
    psm_t* psm = psm_of(record);
    for (u32 i = 0; i < psm->part_count; ++i) {
        const char* skin = target_missing_skin;
        // Three skins on five parts are worn as 0, 1, 2, 2, 2.
        if (skins && skin_count > 0) skin = skins[i < skin_count ? i : skin_count - 1];
        (void)host->psm_set_material(psm, i, skin);
    }
    return true;
}

bool target_load_model_animated(target_t* target, target_model_t* record, const char* file,
                                const target_name_t* skins, u32 skin_count, const target_name_t* first,
                                u32 first_count, const target_name_t* second, u32 second_count)
{
    if (!target_load_model_skinned(target, record, file, skins, skin_count)) return false;
    // Table failures are not passed on: a table that got no memory stays at count 0 and the model
    // remains usable.
    psm_t* psm = psm_of(record);
    (void)build_table(target, psm, first, first_count, &record->anims[0]);
    (void)build_table(target, psm, second, second_count, &record->anims[1]);
    return true;
}

void target_free_model(target_model_t* record)
{
    if (record->model) host->psm_free(record->model);
    // Repeated names hold copies of an entry, not pointers to it, so one free per table is enough.
    // The reset then clears the freed pointers, which makes a second call harmless to the record.
    for (target_anim_table_t& table : record->anims) host->mem_sys_free(table.entries);
    *record = target_model_t{};
}

intptr_t target_load_sound(target_t* target, const char* file, bool looped)
{
    if (!file || !file[0]) {
        target->error("No sound filename specified!");
        return 0;
    }
    const intptr_t sound = host->_snd_new(file, looped ? sound_flags_looped : sound_flags_once,
                                          reinterpret_cast<intptr_t>(target->proc));
    if (!sound) target->warning("failed to load sound:  %s", file);
    return sound;
}

void target_play_sound(intptr_t sound, f32 rate, const vec3* position)
{
    if (!sound) return;
    // Rate and position are set before playing so that the sound starts with them.
    host->snd_rate(sound, rate);
    host->snd_position(sound, &position->x);
    (void)host->snd_play(sound);
}

void target_free_sound(intptr_t sound)
{
    if (sound) host->snd_delete(sound);
}

bool target_snap_to_ground(const target_t* target, const vec3* point, vec3* out, vec3* normal)
{
    physproc* physics = physics_of(target);
    if (!physics) return false;
    const cd_filter_t filter{&cd_filter_by_mode, ground_mode};
    f32 reach = ground_first_reach;
    // The reach goes 25, 125, 625 and so on. Each trace starts above the point and runs down, so
    // the result can lie higher than the point, and a wider try happens only after the narrower
    // one found nothing.
    for (i32 i = 0; i < ground_tries; ++i, reach *= ground_reach_growth) {
        const vec3 from(point->x, point->y + reach, point->z);
        const vec3 to(point->x, point->y - reach, point->z);
        if (const cd_hit_t* hit = phys_trace(physics, &from, &to, &filter, nullptr, 0, 0)) {
            *out = hit->point;
            if (normal) *normal = hit->normal;
            return true;
        }
    }
    return false;
}

bool target_add_box_shape(target_t* target, const target_model_t* record, const vec3* position,
                          const quat_t* orientation)
{
    physproc* physics = physics_of(target);
    if (!physics) return false;
    const vec3 size = record->box_max - record->box_min;
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    if (!box) {
        target->error("[target_t] no memory for a collision box");
        return false;
    }
    box->owner_entity = static_cast<entity_base_t*>(target);
    place_shape(box, record, position, orientation);
    // The list takes over the reference the box was built with; when append fails it is still held
    // here and must be dropped.
    if (!target->append_shape(box)) {
        box->release(1);
        return false;
    }
    if (!phys_geom_insert(physics, box)) {
        // Undoes the append, which works because the box was put in the last slot. The slot falls
        // outside the count, so target_remove_shapes will not release the box a second time.
        --target->shape_count;
        box->release(1);
        return false;
    }
    return true;
}

void target_move_shape(target_t* target, const target_model_t* record, u32 index, const vec3* position,
                       const quat_t* orientation)
{
    physproc* physics = physics_of(target);
    // The shape's place is updated even without a physics world; only the re-filing needs one.
    if (index >= target->shape_count || !target->shapes[index]) return;
    place_shape(target->shapes[index], record, position, orientation);
    if (physics) phys_geom_update(physics, target->shapes[index]);
}

void target_remove_shapes(target_t* target)
{
    physproc* physics = physics_of(target);
    for (u32 i = 0; i < target->shape_count; ++i) {
        cd_geo_t* shape = target->shapes[i];
        if (!shape) continue;
        // Taken out of the world before the reference is dropped, so the world does not keep a
        // shape that may be gone.
        if (physics) (void)phys_geom_remove(physics, shape);
        shape->release(1);
        target->shapes[i] = nullptr;
    }
    // The array and its capacity stay for later shapes; the target's destructor frees them.
    target->shape_count = 0;
}

bool target_part_ray_test(const target_model_t* record, const vec3* position, const vec3* scale,
                          const axial_t* rotation, const vec3* start, const vec3* end, vec3* point,
                          part_hit_t* contact)
{
    psm_t* psm = psm_of(record);
    // A zero scale on any axis has no inverse, so such a model cannot be hit.
    if (!psm || scale->x == 0.0f || scale->y == 0.0f || scale->z == 0.0f) return false;
    const vec3 inv_scale(1.0f / scale->x, 1.0f / scale->y, 1.0f / scale->z);
    // World to model: subtract the position, divide by the scale, then turn back. With position
    // (10,0,0), scale 2 and no rotation, a start at (14,0,0) becomes (2,0,0). The contact point
    // goes through the same steps in reverse order below, so model (1,0,0) returns as world
    // (12,0,0).
    const vec3 a = rotation->inverse_point(times(*start - *position, inv_scale));
    const vec3 b = rotation->inverse_point(times(*end - *position, inv_scale));
    if (!segment_meets_sphere(a, b, record->sphere_centre, record->sphere_radius_sq)) return false;
    constexpr u32 crossings_per_part = 8;   // a board part is a few boxes: a segment crosses a handful
    const vec3 unscaled(1.0f, 1.0f, 1.0f);
    f32 best = far_key;
    part_hit_t nearest;
    bool touched = false;
    for (u32 i = 0; i < psm->part_count; ++i) {
        // This is where the parts hidden at load drop out of the test.
        if (!psm->part_visible[i]) continue;
        const i32 part = static_cast<i32>(i);
        part_hit_t found[crossings_per_part];
        u32 count = 0;
        if (!test_parts(psm, a, b, unscaled, &part, 1, crossings_per_part, &count, found)) continue;
        // Comparing in model space is enough, because the mapping keeps the order of points along
        // the segment. On equal keys the lower part index wins.
        if (found[0].key < best) {   // records come nearest first
            best = found[0].key;
            nearest = found[0];
            touched = true;
        }
    }
    if (!touched) return false;
    *contact = nearest;
    *point = times(rotation->transform_point(nearest.point), *scale) + *position;
    return true;
}

void target_draw_hit_marks(const target_t* target, const target_hit_list_t* hits, const vec3* scale)
{
    bits_server_t* bits = bits_server_of(target->bridge());
    if (!bits || !hits) return;
    for (u32 i = 0; i < hits->count; ++i) {
        const target_hit_t& hit = hits->records[i];
        axial_t at;
        at.translate(hit.contact.point);
        if (hit.stuck_bit < 0) {
            // Each skip comes before a successful push, so every push that took effect is matched
            // by one pop.
            if (target->bullet_hole_bit < 0 || !at.scale(*scale)) continue;
            if (!gfx_push_mult(&at.m.m[0][0], &at.inv.m[0][0])) continue;
            bits->place_static(target->bullet_hole_bit, &hit.contact.normal, hit.spin);
            (void)gfx_pop();
            continue;
        }
        // The bit index is checked against the current list before use, and a bit of another type
        // than a model is not drawn.
        if (static_cast<u32>(hit.stuck_bit) >= bits->bit_count || bits->bits[hit.stuck_bit].type != bit_model) continue;
        // Starts facing into the surface, against the normal, and is then combined with the hit's
        // orientation to follow the flight direction. Unlike the bullet hole, the stuck model is
        // not scaled.
        quat_t facing;
        facing.set_cartes(-hit.contact.normal);
        at.qrotate(hit.orientation * facing);
        if (!gfx_push_mult(&at.m.m[0][0], &at.inv.m[0][0])) continue;
        bits->draw_bit_model(hit.stuck_bit);
        (void)gfx_pop();
    }
}

i32 target_part_score(const target_model_t* record, i32 part)
{
    const psm_t* psm = psm_of(record);
    if (!psm || part < 0 || static_cast<u32>(part) >= psm->part_count) return 0;
    const char* c = psm->parts[part].name;
    while (*c == ' ' || *c == '\t') ++c;
    // " -25b" skips the blank, notes the sign, reads 25, stops at the b and returns -25.
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    i32 value = 0;
    // The limit is checked before each digit, so the value ends at 999999999 at most and fits an
    // i32; further digits are ignored. The cast is needed because isdigit is undefined for
    // negative char values.
    for (; std::isdigit(static_cast<unsigned char>(*c)) && value < 100000000; ++c) value = value * 10 + (*c - '0');
    return negative ? -value : value;
}
