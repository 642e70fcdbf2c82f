/*
 * Scatters plants along a chain of curve segments and keeps them in one memory block for the
 * editor to draw and save. A changed value leads to generate, which frees the old plants, counts
 * the new ones, walks each segment by distance, places each plant with random scale, rotation and
 * definition, and drops them all to the ground. The random sequence restarts from the seed each
 * time, so the same values and ground give the same plants. Preview models are loaded apart from
 * the plants, and the two meet only through the definition index when drawing.
 */
#include "environment/vegetation/plant_curve_gen.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "environment/scenery/psm_model.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "tolv/render_queue.h"
#include "tolv/vfs.h"

namespace {

constexpr f32 length_step = 0.01f;       // parameter step of a segment's length
constexpr f32 walk_step = 0.05f;         // parameter step of the walk along a segment
constexpr u32 walk_fine_above = 10;      // segments of more plants walk in steps of 0.05 / n
constexpr f32 walk_limit = 2.0f;         // the walk stops here on a curve that does not advance
constexpr i32 file_mode = 0644;
constexpr u32 line_size = 512;           // one saved line

// Array values that hold at most a given number of elements: an append past it is refused.
template <u32 limit> bool limited_set(entity_base_t* entity, const evalue_def_t* def, i32 index, const char* text)
{
    // A negative index, or one at or past the count, is taken as an append. With a limit of 4 and
    // four elements, index 2 can still be overwritten while 4 and -1 are refused.
    const auto* array = static_cast<const ev_array_t*>(def->field(entity));
    const bool appends = index < 0 || static_cast<u32>(index) >= array->count;
    if (appends && array->count >= limit) return false;
    return me_set(entity, def, index, text);
}
template <u32 limit> constexpr evalue_ops_t limited_ops = {&limited_set<limit>, &me_get};

// Values whose change generates the plants again.
constexpr const char* generating_values[] = {"point_pos", "point_curve", "plant_count", "g_plant_count",
                                              "g_x_delta", "g_z_delta", "min_scale", "max_scale",
                                              "min_rot", "max_rot", "model_prob", "point_factor"};

bool is_generating_value(const char* name)
{
    for (const char* v : generating_values)
        if (strcasecmp(name, v) == 0) return true;
    return false;
}

// A level name names one folder below the data folder: no climbing, no separators.
bool level_name_usable(const char* level)
{
    // Two successive dots are refused anywhere, so a name such as "a..b" fails as well. The name
    // goes straight into the path that edit_save builds.
    return level && level[0] && !std::strstr(level, "..") && !std::strchr(level, '/') && !std::strchr(level, '\\');
}

// A preview model hands its light requests to the editor's callback through the generator.
void preview_lights(void* user, const vec3*)
{
    auto* self = static_cast<plant_curve_gen_t*>(user);
    if (self && self->lights) (void)self->lights(self);
}

}  // namespace

// The entries form a linked chain: each ends with the address of the next, and the last leads on
// to the base entity's values. An entry put in the middle needs the links after it renumbered, or
// values drop out of the chain. The default texts repeat the initial values of the members.
const evalue_def_t plant_curve_gen_t::defs[] = {
    {"def_name", nullptr, ev_string, ev_array, plant_curve_name_size, ev_field<&plant_curve_gen_t::def_name>,
     &limited_ops<plant_curve_max_defs>, nullptr, &defs[1]},
    {"model_prob", nullptr, ev_int, ev_array, sizeof(i32), ev_field<&plant_curve_gen_t::model_prob>,
     &limited_ops<plant_curve_max_defs>, nullptr, &defs[2]},
    {"g_plant_count", "1", ev_int, 0, sizeof(i32), ev_field<&plant_curve_gen_t::g_plant_count>, nullptr, nullptr,
     &defs[3]},
    {"g_x_delta", "0", ev_int, 0, sizeof(i32), ev_field<&plant_curve_gen_t::g_x_delta>, nullptr, nullptr, &defs[4]},
    {"g_z_delta", "0", ev_int, 0, sizeof(i32), ev_field<&plant_curve_gen_t::g_z_delta>, nullptr, nullptr, &defs[5]},
    {"rnd_seed", "3303663", ev_int, 0, sizeof(i32), ev_field<&plant_curve_gen_t::rnd_seed>, nullptr, nullptr,
     &defs[6]},
    {"min_scale", "1 1 1", ev_vec3, 0, sizeof(vec3), ev_field<&plant_curve_gen_t::min_scale>, nullptr, nullptr,
     &defs[7]},
    {"max_scale", "1 1 1", ev_vec3, 0, sizeof(vec3), ev_field<&plant_curve_gen_t::max_scale>, nullptr, nullptr,
     &defs[8]},
    {"min_rot", "0 0 0", ev_vec3, 0, sizeof(vec3), ev_field<&plant_curve_gen_t::min_rot>, nullptr, nullptr,
     &defs[9]},
    {"max_rot", "0 360 0", ev_vec3, 0, sizeof(vec3), ev_field<&plant_curve_gen_t::max_rot>, nullptr, nullptr,
     &defs[10]},
    {"point_pos", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&plant_curve_gen_t::point_pos>,
     &limited_ops<plant_curve_max_points>, nullptr, &defs[11]},
    {"point_curve", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&plant_curve_gen_t::point_curve>,
     &limited_ops<plant_curve_max_points>, nullptr, &defs[12]},
    {"point_factor", nullptr, ev_float, ev_array, sizeof(f32), ev_field<&plant_curve_gen_t::point_factor>,
     &limited_ops<plant_curve_max_points>, nullptr, &defs[13]},
    {"plant_count", nullptr, ev_int, ev_array, sizeof(i32), ev_field<&plant_curve_gen_t::plant_count>,
     &limited_ops<plant_curve_max_points>, nullptr, object_e::defs},
};

plant_curve_gen_t::plant_curve_gen_t()
{
    flags = 0;   // nothing to draw in play
}

plant_curve_gen_t::~plant_curve_gen_t()
{
    // Both calls leave their members null, so it does no harm when edit_destroy or destroy has run
    // them before.
    free_plants();
    free_previews();
}

void plant_curve_gen_t::destroy(i32 stage)
{
    if (stage == 0) free_plants();
    object_e::destroy(stage);
}

// ---- Curve ----------------------------------------------------------------------------------

u32 plant_curve_gen_t::segment_count() const
{
    // Two points make one segment and eight make seven; a single point makes no curve. The clamp
    // bounds the loops of the callers even if a list were longer.
    const u32 points = point_pos.count < plant_curve_max_points ? point_pos.count : plant_curve_max_points;
    return points >= 2 ? points - 1 : 0;
}

void plant_curve_gen_t::curve_at(u32 i, f32 t, vec3* point, vec3* tangent) const
{
    // Reads points i and i + 1 unchecked, so i must be below segment_count().
    const vec3& p0 = *point_pos.at<vec3>(i);
    const vec3& p1 = *point_pos.at<vec3>(i + 1);
    // A point without a handle has no tangent there.
    const vec3 h0 = i < point_curve.count ? *point_curve.at<vec3>(i) : p0;
    const vec3 h1 = i + 1 < point_curve.count ? *point_curve.at<vec3>(i + 1) : p1;
    const f32 factor = i < point_factor.count ? *point_factor.at<f32>(i) : 1.0f;
    // Handles are positions, and the tangent is the handle less its point. The factor scales just
    // the tangent leaving the first point: a handle 64 along x and z with factor 0.5 gives (32, 0,
    // 32), while the tangent arriving at the second point keeps its full length.
    smooth_curve(p0, (h0 - p0) * factor, p1, h1 - p1, t, point, tangent);
}

f32 plant_curve_gen_t::segment_length(u32 i) const
{
    vec3 previous;
    curve_at(i, 0.0f, &previous, nullptr);
    f32 length = 0.0f;
    // Sums 100 straight chords from t = 0 to t = 1. Each t is computed from s rather than added
    // up, so rounding does not build up along the segment.
    for (u32 s = 1; s <= 100; ++s) {
        vec3 p;
        curve_at(i, static_cast<f32>(s) * length_step, &p, nullptr);
        length += (p - previous).length();
        previous = p;
    }
    return length;
}

i32 plant_curve_gen_t::segment_plants(u32 i) const
{
    // Without a list each segment gets one plant. With a list, a missing or negative entry falls
    // back to g_plant_count, and 0 leaves the segment bare.
    if (plant_count.count == 0) return 1;
    const i32 n = i < plant_count.count ? *plant_count.at<i32>(i) : -1;
    return n < 0 ? g_plant_count : n;
}

// With W the sum of the positive weights, k = round(W x r1) - weight[0] from index 0; while k is
// above 0 the index rises and k falls by that index's weight. Definitions of weight 0 or below
// are passed over and the index stays below the number of definitions.
u32 plant_curve_gen_t::choose_definition(f32 r1) const
{
    const u32 named = def_name.count < plant_curve_max_defs ? def_name.count : plant_curve_max_defs;
    if (named < 2) return 0;
    i32 weight[plant_curve_max_defs] = {};
    i32 total = 0;
    for (u32 i = 0; i < named; ++i) {
        const i32 w = i < model_prob.count ? *model_prob.at<i32>(i) : 1;
        // Negative weights count as 0, so they cannot lower the total; a missing weight counts as
        // 1.
        weight[i] = w > 0 ? w : 0;
        total += weight[i];
    }
    if (total == 0) return 0;
    // With weights 3 and 1 the total is 4. r1 = 0.5 gives 2 - 3 = -1, which stays at index 0; r1 =
    // 0.9 gives round(3.6) - 3 = 1, which moves to index 1, where k falls to 0 and the loop ends.
    i32 k = static_cast<i32>(std::nearbyint(static_cast<f32>(total) * r1)) - weight[0];
    u32 index = 0;
    while ((k > 0 || weight[index] == 0) && index + 1 < named) {
        ++index;
        k -= weight[index];
    }
    return index;
}

// ---- Generation -----------------------------------------------------------------------------

void plant_curve_gen_t::free_plants()
{
    // The four arrays point into this one block, so a single free covers them and all must be
    // cleared together.
    if (plants && host->mem_sys_free) host->mem_sys_free(plants);
    plants = nullptr;
    plant_pos = plant_rot = plant_scale = nullptr;
    plant_def = nullptr;
    plant_total = 0;
    // Inverted bounds, so the first plant merged in sets both ends.
    bounds_min = vec3(1e19f, 1e19f, 1e19f);
    bounds_max = vec3(-1e19f, -1e19f, -1e19f);
}

void plant_curve_gen_t::place(u32 k, const vec3& p)
{
    // r2 alone sets the scale, so the three axes move through their ranges together; the rotation
    // uses the mean of both numbers. With r1 = 0.25 and r2 = 0.75, a rotation range of 0 to 360
    // gives 180. r1 also chooses the definition.
    const f32 r1 = random.next();
    const f32 r2 = random.next();
    plant_pos[k] = p;
    plant_scale[k] = min_scale + (max_scale - min_scale) * r2;
    plant_rot[k] = min_rot + (max_rot - min_rot) * ((r1 + r2) * 0.5f);
    plant_def[k] = static_cast<i8>(choose_definition(r1));
}

void plant_curve_gen_t::drop_to_ground()
{
    bounds_min = vec3(1e19f, 1e19f, 1e19f);
    bounds_max = vec3(-1e19f, -1e19f, -1e19f);
    for (u32 k = 0; k < plant_total; ++k) {
        vec3& p = plant_pos[k];
        const vec3 below(p.x, p.y - plant_curve_drop_reach, p.z);
        vec3 hit;
        // The trace starts at the plant and runs down, so ground above the curve is not found.
        // Without a trace or a hit the plant keeps its height on the curve.
        if (ground && ground(&p, &below, &hit)) p.y = hit.y;
        bounds_min = vec3::min(bounds_min, p);
        bounds_max = vec3::max(bounds_max, p);
    }
}

bool plant_curve_gen_t::generate()
{
    free_plants();
    random.seed = static_cast<u32>(rnd_seed);
    const u32 segments = segment_count();
    // 64 bits wide, because seven segments with large counts could wrap a 32-bit sum and slip
    // under the limit check.
    u64 total = 0;
    for (u32 i = 0; i < segments; ++i) {
        const i32 n = segment_plants(i);
        if (n > 0) total += static_cast<u64>(n);
    }
    // No plants is a valid result, not an error.
    if (total == 0) return true;
    if (total > plant_curve_max_plants) {
        error("%llu plants are more than a curve makes (%u)", static_cast<unsigned long long>(total),
              plant_curve_max_plants);
        return false;
    }
    const size_t bytes = static_cast<size_t>(total) * plant_curve_bytes_per_plant;
    plants = host->mem_sys_alloc ? host->mem_sys_alloc(bytes) : nullptr;
    if (!plants) {
        error("cannot allocate %zu bytes for the plants", bytes);
        return false;
    }
    auto* base = static_cast<u8*>(plants);
    // The three vec3 arrays come first and the bytes last, which keeps the floats aligned. For 100
    // plants the block is 3700 bytes, with rotations at 1200, scales at 2400 and definitions at
    // 3600.
    plant_pos = reinterpret_cast<vec3*>(base);
    plant_rot = plant_pos + total;
    plant_scale = plant_rot + total;
    plant_def = reinterpret_cast<i8*>(plant_scale + total);
    plant_total = static_cast<u32>(total);

    // Runs over all segments and ends at plant_total, because the filling loop takes its counts
    // from segment_plants just as the sum above did.
    u32 k = 0;
    for (u32 i = 0; i < segments; ++i) {
        const i32 n = segment_plants(i);
        if (n <= 0) continue;
        // More plants need finer steps to land close to their targets: 10 plants walk in steps of
        // 0.05, 20 in steps of 0.0025.
        const f32 step = static_cast<u32>(n) > walk_fine_above ? walk_step / static_cast<f32>(n) : walk_step;
        // A segment of length 100 with 4 plants has targets 0, 25, 50 and 75 before jitter. The
        // end is left to the next segment's first plant, so the joint is not planted twice.
        const f32 spacing = segment_length(i) / static_cast<f32>(n);
        f32 t = 0.0f, walked = 0.0f, target = 0.0f;
        vec3 point, tangent;
        curve_at(i, t, &point, &tangent);
        for (i32 j = 0; j < n; ++j) {
            // Advances until the distance walked reaches the target, overshooting by less than one
            // step. Jitter can push a target past the segment's end, and then t runs on above 1
            // until the limit. A target already passed puts the plant where the walk stands.
            while (walked < target && t < walk_limit) {
                t += step;
                vec3 next;
                curve_at(i, t, &next, &tangent);
                walked += (next - point).length();
                point = next;
            }
            // The tangent turned a quarter turn about the vertical: +90 carries +x to -z.
            vec3 side(tangent.z, 0.0f, -tangent.x);
            (void)side.normalize();
            // Each plant draws four numbers in a fixed order: offset across the curve, r1 and r2
            // in place, then spacing. Changing that order changes the whole scatter for a given
            // seed. A draw of 0.75 with g_z_delta 10 moves the plant 5 units along side.
            place(k++, point + side * ((2.0f * random.next() - 1.0f) * static_cast<f32>(g_z_delta)));
            // The jitter is added to the running target, so it shifts the later plants of the
            // segment too.
            target += spacing + (2.0f * random.next() - 1.0f) * static_cast<f32>(g_x_delta);
        }
    }
    // Comes last because it also computes the bounds, which must hold the final heights.
    drop_to_ground();
    return true;
}

bool plant_curve_gen_t::new_point(u32 i)
{
    // i may equal a list's count, in which case one element is appended; a larger i would leave a
    // gap of unset points.
    if (i >= plant_curve_max_points || i > point_pos.count || i > point_curve.count) return false;
    while (point_pos.count <= i)
        if (!point_pos.append(sizeof(vec3))) return false;
    while (point_curve.count <= i)
        if (!point_curve.append(sizeof(vec3))) return false;
    vec3 from = position;
    if (i == 0 && point_pos.count > 1) from = *point_pos.at<vec3>(1);
    else if (i > 0) from = *point_pos.at<vec3>(i - 1);
    // From a neighbour at (10, 0, 0) the point becomes (74, 0, 0) and its handle (138, 0, 64).
    const vec3 p = from + vec3(plant_curve_point_offset, 0.0f, 0.0f);
    *point_pos.at<vec3>(i) = p;
    *point_curve.at<vec3>(i) = p + vec3(plant_curve_point_offset, 0.0f, plant_curve_point_offset);
    return true;
}

// ---- Editor ---------------------------------------------------------------------------------

void plant_curve_gen_t::free_previews()
{
    // Taken by reference so that each slot itself is cleared.
    for (c_item_t*& m : preview) {
        if (m) host->psm_free(m);
        m = nullptr;
    }
}

void plant_curve_gen_t::load_previews()
{
    free_previews();
    for (u32 i = 0; i < def_name.count && i < plant_curve_max_defs; ++i) {
        // Names lie at a fixed stride of 64 bytes, so preview[i] matches definition index i as
        // stored in plant_def.
        preview[i] = psm_model_t::alloc_editor_model(def_name.at<char>(0) + static_cast<size_t>(i) * plant_curve_name_size);
        psm_t* psm = preview[i] ? host->psm_get_info(preview[i]) : nullptr;
        if (!psm) continue;
        // The model is given this object's address, so a preview must not outlive the generator;
        // the destructor frees them.
        host->psm_set_light_callback(psm, lights ? &preview_lights : nullptr, lights ? this : nullptr);
        host->psm_set_fog_callback(psm, nullptr, nullptr);
    }
}

// The two lists can differ by one here. With three positions and two handles the newest point is
// index 2, and new_point appends the handle it lacks.
void plant_curve_gen_t::edit_set_initial()
{
    // The editor has just appended an element to one of the point lists: the newest point.
    const u32 points = point_pos.count > point_curve.count ? point_pos.count : point_curve.count;
    (void)new_point(points > 0 ? points - 1 : 0);
}

void plant_curve_gen_t::edit_post_init(edit_trace_fn trace, edit_light_fn light)
{
    ground = trace;
    // Stored before the previews load, since load_previews installs the light callback only when
    // one is set.
    lights = light;
    load_previews();
    // The result can be dropped because generate reports its own failures and leaves no plants.
    if (point_pos.count > 0) (void)generate();
}

bool plant_curve_gen_t::edit_val_changed(const char* value_name, i32, const char*, const char*, edit_trace_fn trace,
                                         edit_move_fn)
{
    if (!value_name) return false;
    // A call without a trace keeps the one given earlier.
    if (trace) ground = trace;
    if (strcasecmp(value_name, "def_name") == 0) load_previews();
    else if (is_generating_value(value_name)) (void)generate();
    return false;
}

void plant_curve_gen_t::edit_destroy()
{
    free_plants();
    free_previews();
}

void plant_curve_gen_t::edit_draw(i32 edit_state, edit_draw_list_t* list)
{
    if (!list) return;
    // The 17 samples run from t = 0 to 16/16 = 1, so each strip ends on the point where the next
    // begins.
    for (u32 i = 0; i < segment_count(); ++i) {
        vec3 strip[plant_curve_strip_points];
        for (u32 s = 0; s < plant_curve_strip_points; ++s)
            curve_at(i, static_cast<f32>(s) / static_cast<f32>(plant_curve_strip_points - 1), &strip[s], nullptr);
        (void)list->add(edit_draw_kind_t::strip, strip, plant_curve_strip_points, plant_curve_line_colour);
    }
    if (edit_state == 1 || edit_state == 2) {
        for (u32 i = 0; i < point_pos.count && i < point_curve.count; ++i) {
            const vec3& p = *point_pos.at<vec3>(i);
            const f32 factor = i < point_factor.count ? *point_factor.at<f32>(i) : 1.0f;
            const vec3 handle[2] = {p, p + (p - *point_curve.at<vec3>(i)) * factor};
            (void)list->add(edit_draw_kind_t::lines, handle, 2, plant_curve_line_colour);
        }
    }
    if (plant_total > 0) (void)list->add(edit_draw_kind_t::markers, plant_pos, plant_total, plant_curve_marker_colour);
}

void plant_curve_gen_t::edit_draw_3d(i32)
{
    game_world_t* world = game_world_of(proc);
    if (!world || !gfx_table_find("default")) return;
    for (u32 k = 0; k < plant_total; ++k) {
        const i32 d = plant_def[k];
        // A definition without a loaded preview is not drawn here, though its marker still is.
        c_item_t* model = d >= 0 && static_cast<u32>(d) < plant_curve_max_defs ? preview[d] : nullptr;
        if (!model) continue;
        // translate(position), scale(scale), rotate(rotation): the rotation acts first.
        mat4 m = mat4::identity();
        m.m[3][0] = plant_pos[k].x;
        m.m[3][1] = plant_pos[k].y;
        m.m[3][2] = plant_pos[k].z;
        matrix_scale_left(&m, plant_scale[k]);
        matrix_rotate_left(&m, plant_rot[k]);
        // A failed push skips the pop as well, which keeps the matrix stack balanced.
        if (!gfx_push_mult(&m.m[0][0], nullptr)) continue;
        (void)world->queue_model_parts(model);
        (void)gfx_pop();
    }
}

bool plant_curve_gen_t::edit_get_range(vec3* min, vec3* max) const
{
    // Without plants the bounds are still inverted and would spoil the caller's range.
    if (plant_total == 0 || !min || !max) return false;
    *min = vec3::min(*min, bounds_min);
    *max = vec3::max(*max, bounds_max);
    return true;
}

bool plant_curve_gen_t::edit_save(void*, const char* level, i32, const vec3*, edit_writer_fn)
{
    if (plant_total == 0) return true;
    // Every plant needs its definition's name before anything is written.
    for (u32 k = 0; k < plant_total; ++k) {
        const i32 d = plant_def[k];
        // Changing def_name reloads the previews but does not generate again, so a plant can hold
        // an index whose name has since gone. Index 0 is also chosen when no definition is named
        // at all.
        if (d < 0 || static_cast<u32>(d) >= def_name.count || !def_name.at<char>(0)[static_cast<size_t>(d) * plant_curve_name_size]) {
            error("plant def not specified!");
            return false;
        }
    }
    if (!level_name_usable(level)) {
        error("cannot save the plants of level '%s': not a folder name", level ? level : "(null)");
        return false;
    }
    char path[vfs_path_size];
    std::snprintf(path, sizeof path, "/%s/plants.pos", level);
    // Opened for append, so lines already in the file stay and these follow them.
    const i32 file = host->_vfs_open ? host->_vfs_open(path, vfs_wronly | vfs_creat | vfs_append, file_mode) : -1;
    if (file < 0) {
        error("cannot open %s (%s)", path, host->v_strerror && host->v_errno_addr ? host->v_strerror(*host->v_errno_addr()) : "");
        return false;
    }
    bool ok = true;
    for (u32 k = 0; k < plant_total && ok; ++k) {
        const char* name = def_name.at<char>(0) + static_cast<size_t>(plant_def[k]) * plant_curve_name_size;
        const vec3& p = plant_pos[k];
        const vec3& r = plant_rot[k];
        const vec3& s = plant_scale[k];
        char line[line_size];
        const int n = std::snprintf(line, sizeof line, "%s %f %f %f %f %f %f %f %f %f\n", name, p.x, p.y, p.z, r.x, r.y,
                                    r.z, s.x, s.y, s.z);
        // snprintf answers the length it wanted, so 512 or more means the line was cut. A cut line
        // or a short write ends the loop; the lines before it stay in the file, which is closed
        // either way.
        ok = n > 0 && static_cast<u32>(n) < sizeof line && host->vfs_write(file, line, n) == n;
    }
    (void)host->vfs_close(file);
    if (!ok) error("cannot write %s", path);
    return ok;
}
