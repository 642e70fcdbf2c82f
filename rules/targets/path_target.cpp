/*
 * Runs a target along a chain of curves through its points, lets it be shot, and plays its death
 * until it has sunk away. The outside only asks for a state, through start or take_hit; handler
 * makes the switch on its next call, running leave_state and enter_state, and then updates the
 * current state. While running, the root motion of the animation drives the progress along the
 * current segment, and evaluate turns segment and parameter into position, frame and speed.
 * Segment lengths are measured at stage -10 and must be measured again when the points change. A
 * derived class loads the models at stage 0, before stage 10 calls reset.
 */
#include "rules/targets/path_target.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/ranges/target_hit_builder.h"
#include "rules/ranges/test_range.h"
#include "tolv/c_item.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"

namespace {

// Has to change together with path_blend_time, or the old animation would not fade from a weight
// of 1 to 0 over exactly that time.
constexpr f32 blend_rate = 3.3333333f;           // 1 / the blend time, as the weights fall
constexpr f32 flat_length = 1e-4f;               // world units: a segment this short is not divided
constexpr u32 edit_curve_colour = 0xff00ffffu;   // the path in the editor
constexpr u32 edit_curve_steps = 16;             // lines per segment in the editor
constexpr i32 death_priority = 0;                // descriptors of a target share one layer
constexpr f32 death_end_slack = 1e-5f;           // s: the last frame counts as reached this early

const evalue_enum_t difficulty_choices[] = {
    {"Low", 0},
    {"Med", 1},
    {"High", 2},
    {nullptr, 0},
};

const vec3 world_up(0.0f, 1.0f, 0.0f);
const vec3 unit_scale(1.0f, 1.0f, 1.0f);

psm_t* psm_of(const target_model_t* record)
{
    return record && record->model ? host->psm_get_info(record->model) : nullptr;
}

// The static cast is valid only if data holds an entity_base_t; the dynamic cast then gives null
// for an entity that is not an object.
const object_e* object_of(c_item_t* item)
{
    return item && item->data ? dynamic_cast<const object_e*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

f32 clamp01(f32 v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The frame whose z axis is forward (the model walks along its -z), banked about it.
bool forward_frame(const vec3& forward, f32 bank, axial_t* out)
{
    // A forward of (0, 0, 1) gives side (1, 0, 0) and up (0, 1, 0). For a forward that points
    // straight up or down the cross product vanishes, so the x axis stands in as the side.
    vec3 side = world_up.cross(forward);
    if (side.normalize() == 0.0f) side = vec3(1.0f, 0.0f, 0.0f);
    if (bank != 0.0f) {
        quat_t turn;
        turn.set(forward, bank);
        side = turn.rotate(side);
    }
    // Derived from the banked side, so the three axes stay perpendicular whatever the bank.
    const vec3 up = forward.cross(side);
    out->identity();
    return out->set(side, up, forward);
}

}  // namespace

// The rows are chained by index and the last one leads on to the table of object_e; a derived
// class ends its own chain at the first row here.
const evalue_def_t path_target_t::defs[] = {
    {"difficulty", "Med", ev_enum, 0, sizeof(i32), ev_field<&path_target_t::difficulty>, nullptr, difficulty_choices,
     &defs[1]},
    {"death_sound_rate", "2.0", ev_float, 0, sizeof(f32), ev_field<&path_target_t::death_sound_rate>, nullptr, nullptr,
     &defs[2]},
    {"death_sound_names", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&path_target_t::death_sound_names>, nullptr, nullptr, &defs[3]},
    {"death_animation_names", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&path_target_t::death_animation_names>, nullptr, nullptr, &defs[4]},
    {"scale", "1 1 1", ev_vec3, 0, sizeof(vec3), ev_field<&path_target_t::scale>, nullptr, nullptr, &defs[5]},
    {"speed_multiplier", "1.0", ev_float, 0, sizeof(f32), ev_field<&path_target_t::speed_multiplier>, nullptr, nullptr,
     &defs[6]},
    {"target_score", "0", ev_int, 0, sizeof(i32), ev_field<&path_target_t::target_score>, nullptr, nullptr, &defs[7]},
    {"is_loop", "false", ev_bool, 0, sizeof(bool), ev_field<&path_target_t::is_loop>, nullptr, nullptr, &defs[8]},
    {"is_dropped", "false", ev_bool, 0, sizeof(bool), ev_field<&path_target_t::is_dropped>, nullptr, nullptr,
     &defs[9]},
    {"point_animation_names", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&path_target_t::point_animation_names>, nullptr, nullptr, &defs[10]},
    {"point_bank", nullptr, ev_float, ev_array, sizeof(f32), ev_field<&path_target_t::point_bank>, nullptr, nullptr,
     &defs[11]},
    {"point_time", nullptr, ev_float, ev_array, sizeof(f32), ev_field<&path_target_t::point_time>, nullptr, nullptr,
     &defs[12]},
    {"point_speed", nullptr, ev_float, ev_array, sizeof(f32), ev_field<&path_target_t::point_speed>, nullptr, nullptr,
     &defs[13]},
    {"point_curve", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&path_target_t::point_curve>, nullptr, nullptr,
     &defs[14]},
    {"point_pos", nullptr, ev_vec3, ev_array, sizeof(vec3), ev_field<&path_target_t::point_pos>, nullptr, nullptr,
     object_e::defs},
};

// The order matters: -10 loads the sounds and measures the path, 0 leaves room for a derived class
// to load its models, and 10 resets the target, which may need those models.
const entity_stages_t path_target_t::init_stages = {3, {-10, 0, 10}};

path_target_t::path_target_t() = default;

path_target_t::~path_target_t()
{
    // The hit list is created once at stage -10 and kept through destroy, so it is released only
    // here.
    hits.release();
}

// ---- Path data ----------------------------------------------------------------------------------

u32 path_target_t::point_count() const
{
    // The cap protects the arrays sized by path_max_points, such as segment_lengths; points beyond
    // it are not run.
    return point_pos.count < path_max_points ? point_pos.count : path_max_points;
}

f32 path_target_t::point_value(const ev_array_t& list, u32 i) const
{
    // The lists may be shorter than point_pos: a missing entry reads as 0, which means no pause,
    // no bank or a speed of 0.
    const f32* v = list.at<f32>(i);
    return v ? *v : 0.0f;
}

i32 path_target_t::point_anim(u32 i) const
{
    // The first animation table belongs to the points and the second to the deaths. A result of -1
    // means there is nothing to play, and callers test for it before they create a descriptor.
    if (!model || i >= model->anims[0].count) return -1;
    return model->anims[0].entries[i].index;
}

f32 path_target_t::curve_length(const vec3& p0, const vec3& t0, const vec3& p1, const vec3& t1)
{
    // Adds up straight chords between samples of the curve, so the result falls slightly short of
    // the true length where the curve bends.
    f32 length = 0.0f;
    vec3 last = p0;
    // 100 chords; counting steps keeps the sum free of the drift of adding 0.01 a hundred times.
    const u32 steps = static_cast<u32>(std::lround(1.0f / path_chord_step));
    for (u32 s = 1; s <= steps; ++s) {
        vec3 p;
        smooth_curve(p0, t0, p1, t1, static_cast<f32>(s) * path_chord_step, &p, nullptr);
        length += (p - last).length();
        last = p;
    }
    return length;
}

bool path_target_t::segment_curve(u32 k, path_segment_t* out) const
{
    const u32 n = point_count();
    if (n == 0) return false;
    // Indices wrap so that a loop closes: with 4 points, segment 3 runs from point 3 to point 0.
    const u32 i = k % n;
    const u32 j = (k + 1) % n;
    const vec3& a = *point_pos.at<vec3>(i);
    const vec3& b = *point_pos.at<vec3>(j);
    const vec3* ca = point_curve.at<vec3>(i);
    const vec3* cb = point_curve.at<vec3>(j);
    // Handles are stored as positions, so the tangent is the handle minus its point; a point
    // without a handle gets a zero tangent.
    const vec3 raw_a = ca ? *ca - a : vec3();
    const vec3 raw_b = cb ? *cb - b : vec3();
    // Measured in two passes. The raw tangents give a first length, and both tangents are then cut
    // to a third of it: a first length of 9 makes them 3 long. A handle thus sets the direction,
    // while its distance counts only through that first length. The length stored in the result
    // belongs to the final curve.
    const f32 handle = curve_length(a, raw_a, b, raw_b) / 3.0f;
    vec3 unit_a = raw_a;
    vec3 unit_b = raw_b;
    (void)unit_a.normalize();
    (void)unit_b.normalize();
    out->from = a;
    out->to = b;
    out->from_tangent = unit_a * handle;
    out->to_tangent = unit_b * handle;
    out->length = curve_length(out->from, out->from_tangent, out->to, out->to_tangent);
    return true;
}

void path_target_t::measure_segments()
{
    const u32 n = point_count();
    // Four points make 4 segments in a loop and 3 on an open path. The test for 0 keeps n - 1 from
    // wrapping round to a huge unsigned count.
    segment_count = n == 0 ? 0 : (is_loop ? n : n - 1);
    for (u32 k = 0; k < path_max_points; ++k) segment_lengths[k] = 0.0f;
    for (u32 k = 0; k < segment_count; ++k) {
        // A timed segment is waited out and not travelled, so update_running never divides by this
        // length.
        if (point_value(point_time, k) > 0.0f) {
            segment_lengths[k] = 1.0f;
            continue;
        }
        path_segment_t curve;
        if (segment_curve(k, &curve)) segment_lengths[k] = curve.length;
    }
}

bool path_target_t::evaluate(u32 k, f32 t, vec3* position, axial_t* rotation, f32* speed) const
{
    // The outputs are written only at the very end, so a failed call leaves the caller's pose as
    // it was. That matters because callers pass current_position and frame themselves, and frame
    // is also read here as a fallback.
    const u32 n = point_count();
    path_segment_t curve;
    if (n == 0 || !segment_curve(k, &curve)) return false;
    const u32 i = k % n;
    const u32 j = (k + 1) % n;
    vec3 p;
    vec3 d;
    smooth_curve(curve.from, curve.from_tangent, curve.to, curve.to_tangent, t, &p, &d);
    // Speed and bank run linearly between the two points: speeds 1 and 2 give 1.25 at t = 0.25.
    const f32 s = point_value(point_speed, i) + (point_value(point_speed, j) - point_value(point_speed, i)) * t;
    const f32 bank = point_value(point_bank, i) + (point_value(point_bank, j) - point_value(point_bank, i)) * t;
    axial_t turned;
    if (!is_dropped) {
        // The frame's z axis points against the travel because the model walks along its -z.
        vec3 forward = -d;
        if (forward.normalize() == 0.0f || !forward_frame(forward, bank, &turned)) turned = frame;
    } else {
        // A ground-bound target needs a level heading. If the curve runs vertically here, the
        // heading comes from the current frame; that may be tilted too, so its height is removed
        // and it is normalized again, with -z as the last resort.
        vec3 flat(d.x, 0.0f, d.z);
        if (flat.normalize() == 0.0f) flat = frame.transform_normal(vec3(0.0f, 0.0f, -1.0f));
        flat.y = 0.0f;
        if (flat.normalize() == 0.0f) flat = vec3(0.0f, 0.0f, -1.0f);
        // Two probes along the heading, at the ends of the model's box, find the ground. Their
        // midpoint becomes the position and the line between them the slope: ground at heights 10
        // and 11 puts the target at 10.5. Without a model both probes meet at one point and the
        // level heading serves as the slope.
        const f32 front = model ? model->box_max.z : 0.0f;
        const f32 back = model ? model->box_min.z : 0.0f;
        const vec3 at_front = p + flat * front;
        const vec3 at_back = p + flat * back;
        vec3 ground_front;
        vec3 ground_back;
        if (!target_snap_to_ground(this, &at_front, &ground_front, nullptr) ||
            !target_snap_to_ground(this, &at_back, &ground_back, nullptr))
            return false;
        p = (ground_front + ground_back) * 0.5f;
        vec3 slope = ground_front - ground_back;
        if (slope.normalize() == 0.0f) slope = flat;
        // The bank of the points is ignored on the ground; only the slope tilts the target.
        if (!forward_frame(-slope, 0.0f, &turned)) turned = frame;
    }
    *position = p;
    *rotation = turned;
    *speed = s;
    return true;
}

// ---- Init and destroy ---------------------------------------------------------------------------

i32 path_target_t::init(i32 stage)
{
    // The base class goes first at each stage, and a result other than 0 from it ends the stage
    // here.
    if (const i32 result = target_t::init(stage)) return result;
    if (stage == -10) {
        death_sound_count = 0;
        const u32 names = death_sound_names.count < path_max_death_names ? death_sound_names.count
                                                                          : path_max_death_names;
        for (u32 i = 0; i < names; ++i) {
            const char* name = *death_sound_names.at<target_name_t>(i);
            // Empty names are skipped and the sounds packed together, so the random pick at death
            // finds no gaps below death_sound_count.
            if (!name[0]) continue;
            death_sounds[death_sound_count++] = target_load_sound(this, name, false);
        }
        measure_segments();
        anim_current = anim_next = death_anim = -1;
        near_hunter = false;
        // Tested first because the list survives destroy and may still be there at a second init.
        if (!hits.records) (void)hits.create();
    } else if (stage == 10) {
        // A virtual call: a derived class's own reset runs here, as with the deer, which by now
        // has its models.
        reset();
    }
    return 0;
}

void path_target_t::destroy(i32 stage)
{
    if (stage == 0) {
        for (u32 i = 0; i < death_sound_count; ++i) target_free_sound(death_sounds[i]);
        death_sound_count = 0;
        segment_count = 0;
        // Only the pointer is dropped. The record belongs to the derived class, which frees it
        // before it calls this function.
        model = nullptr;
        anim_current = anim_next = death_anim = -1;
    }
    target_t::destroy(stage);
}

bool path_target_t::load_path_model(target_model_t* record, const char* file, const ev_array_t& skins)
{
    // Each list is cut to its limit, and an empty one is passed as a null pointer with a count of
    // 0.
    const u32 skin_count = skins.count < path_max_skins ? skins.count : path_max_skins;
    const u32 points = point_animation_names.count < path_max_points ? point_animation_names.count : path_max_points;
    const u32 deaths = death_animation_names.count < path_max_death_names ? death_animation_names.count
                                                                          : path_max_death_names;
    const bool loaded = target_load_model_animated(
        this, record, file, skin_count ? static_cast<const target_name_t*>(skins.data) : nullptr, skin_count,
        points ? static_cast<const target_name_t*>(point_animation_names.data) : nullptr, points,
        deaths ? static_cast<const target_name_t*>(death_animation_names.data) : nullptr, deaths);
    // After several loads model is the last record that succeeded; a failed load leaves the
    // earlier choice standing.
    if (loaded) model = record;
    return loaded;
}

// ---- Operations ---------------------------------------------------------------------------------

void path_target_t::stop_animations()
{
    // Works on the current model, so call it before model is changed or its record freed. The ids
    // are cleared as well, which makes a second call do nothing.
    remove_run_descriptors();
    if (psm_t* psm = psm_of(model); psm && death_anim >= 0) host->psm_adesc_remove(psm, death_anim);
    death_anim = -1;
}

void path_target_t::reset()
{
    stop_animations();
    // Both states are set directly, so handler sees no switch: leave_state does not run and the
    // range is not told that the target finished.
    state = path_idle;
    requested_state = path_idle;
}

void path_target_t::start()
{
    // Just a request; the run is set up in enter_state at the next handler call.
    requested_state = path_running;
}

void path_target_t::clear_hits()
{
    hits.reset();
}

bool path_target_t::ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point)
{
    // Only a running target can be hit, so one that is already dying or dead lets further shots
    // through.
    if (state != path_running || !model || !model->model) return false;
    return target_part_ray_test(model, &current_position, &scale, &frame, from, to, point, hit);
}

void path_target_t::take_hit(const part_hit_t* hit, projectile_t* projectile, const vec3* from, const vec3* to,
                             const vec3* point, f32 points)
{
    if (!hit || !from || !to || !point || !model) return;
    // The frame holds the rotation alone, so the position is subtracted before the trace is turned
    // into the target's own space. The hit point itself is passed on untouched, in world space.
    const vec3 start = frame.inverse_point(*from - current_position);
    const vec3 end = frame.inverse_point(*to - current_position);
    target_hit_t record;
    build_target_hit(model->model, projectile, hit, &end, &start, point, &record);
    // The death does not depend on the record: the result of append is ignored, so the target dies
    // even if the hit could not be kept.
    requested_state = path_dying;
    (void)hits.append(record);
    test_range_t* range = test_range_of(bridge());
    if (!range) return;
    const hit_projectile_t* shot = hit_projectile_of(projectile);
    // Measured from where the shot was launched to the hit point; it stays 0 if the projectile
    // offers no launch point.
    const f32 distance = shot ? (*point - shot->launch_point()).length() : 0.0f;
    range->on_minigame_hit(item, points, distance, point);
}

// ---- States -------------------------------------------------------------------------------------

void path_target_t::handler()
{
    target_t::handler();
    game_bridge_t* level = bridge();
    // The hunter's position is taken once, when the avatar is first found, and is not followed
    // afterwards.
    if (!hunter_known && level) {
        const auto* hunter = object_of(level->get(slot_avatar));
        if (hunter) {
            hunter_position = hunter->position;
            hunter_known = true;
        }
    }
    const game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    // Counted down before the switches, so a timer set by enter_state in this call is not
    // shortened until the next one.
    state_timer -= dt;
    // Each switch runs both actions once; a target that keeps asking for another state is
    // stopped after as many switches as there are states.
    for (u32 switches = 0; requested_state != state && switches < 4; ++switches) {
        // The old state is left before state changes, because leave_state looks at state to know
        // what to clean up. enter_state may ask for yet another state: a target started with no
        // segments goes from idle to running and back to idle within one call.
        leave_state();
        state = requested_state;
        enter_state();
    }
    update_state(dt);
}

void path_target_t::remove_run_descriptors()
{
    psm_t* psm = psm_of(model);
    // Both halves of a blend are removed and the ids, weights and timer cleared together, so that
    // no later step uses a descriptor that is gone.
    if (psm && anim_current >= 0) host->psm_adesc_remove(psm, anim_current);
    if (psm && anim_next >= 0) host->psm_adesc_remove(psm, anim_next);
    anim_current = anim_next = -1;
    weight_current = weight_next = 0.0f;
    blending = false;
    blend_timer = 0.0f;
}

void path_target_t::enter_state()
{
    psm_t* psm = psm_of(model);
    switch (state) {
    case path_running: {
        segment = 0;
        parameter = 0.0f;
        speed_factor = point_value(point_speed, 0);
        fall_speed = 0.0f;
        velocity = vec3();
        remove_run_descriptors();
        const i32 anim = point_anim(0);
        if (psm && anim >= 0) {
            anim_current = host->_psm_adesc_create(psm, anim, 0, 0, death_priority);
            if (anim_current >= 0) {
                host->psm_adesc_set_cur_weight(psm, anim_current, path_run_weight);
                weight_current = path_run_weight;
            }
        }
        pause_timer = 0.0f;
        if (psm) {
            // A random offset into the animation keeps targets started together from running in
            // step. The move delta is then reset, so that this jump in time does not count as
            // distance covered at the first update.
            host->psm_add_time(psm, host->sys_rand() * path_start_spread);
            host->psm_reset_move_delta(psm);
        }
        near_hunter = false;
        // Places the target at the start of the path before its first update or drawing. For a
        // ground-bound target this also checks that there is ground below the start.
        if (segment_count == 0 || !evaluate(0, 0.0f, &current_position, &frame, &speed_factor)) {
            // Nowhere to run: the target has left its course at once.
            if (const vec3* first = point_pos.at<vec3>(0)) current_position = *first;
            remove_run_descriptors();
            // A request instead of a direct change, so the loop in handler completes the switch to
            // idle in the same call.
            requested_state = path_idle;
            if (test_range_t* range = test_range_of(bridge())) range->on_target_removed(item);
        }
        break;
    }
    case path_dying: {
        remove_run_descriptors();
        death_anim = -1;
        const target_anim_table_t* deaths = model ? &model->anims[1] : nullptr;
        if (psm && deaths && deaths->count > 0) {
            // With 3 animations a draw of 0.5 gives 1.5 and picks number 1. The clamp covers a
            // draw of exactly 1, which would land one past the end.
            u32 pick = static_cast<u32>(host->sys_rand() * static_cast<f32>(deaths->count));
            if (pick >= deaths->count) pick = deaths->count - 1;
            const target_anim_t& chosen = deaths->entries[pick];
            if (chosen.index >= 0) {
                death_anim_index = chosen.index;
                death_anim = host->_psm_adesc_create(psm, chosen.index, 0, 0, death_priority);
                // Frames count from 0, so the last is frames - 1; a count of 0 is kept from
                // wrapping below zero.
                death_frame = chosen.frames ? chosen.frames - 1 : 0;
                if (death_anim >= 0) host->psm_adesc_set_stop_frame(psm, death_anim, static_cast<i32>(death_frame));
            }
        }
        vec3 ground;
        if (!target_snap_to_ground(this, &current_position, &ground, nullptr)) {
            // No ground to fall to: the target stops, and the range hears that it is done.
            requested_state = path_idle;
            if (test_range_t* range = test_range_of(bridge())) range->on_target_finished(item);
            break;
        }
        fall_ground = ground;
        // The height still to fall. At 0 or less the first update of a falling target lands it at
        // once.
        fall_height = current_position.y - ground.y;
        fall_speed = 0.0f;
        if (death_sound_count > 0) {
            u32 pick = static_cast<u32>(host->sys_rand() * static_cast<f32>(death_sound_count));
            if (pick >= death_sound_count) pick = death_sound_count - 1;
            const vec3 origin;
            target_play_sound(death_sounds[pick], death_sound_rate, &origin);
        }
        break;
    }
    case path_dead:
        state_timer = path_dead_time;
        break;
    default:
        break;
    }
}

void path_target_t::leave_state()
{
    // Only the dead state has something to clean up. Here the range learns that a killed target is
    // finished, after it has sunk and not at the moment of the hit.
    if (state != path_dead) return;
    psm_t* psm = psm_of(model);
    if (psm && death_anim >= 0) host->psm_adesc_remove(psm, death_anim);
    death_anim = -1;
    if (test_range_t* range = test_range_of(bridge())) range->on_target_finished(item);
}

void path_target_t::update_state(f32 dt)
{
    switch (state) {
    case path_running: update_running(dt); break;
    case path_dying: update_dying(dt); break;
    case path_dead:
        current_position.y -= dt * path_sink_speed;
        // The request is taken up at the next handler call, where leave_state reports the end.
        if (state_timer <= 0.0f) requested_state = path_idle;
        break;
    default: break;
    }
}

// From the old animation to the new one in 0.3 s; a blend still running is cut off first.
void path_target_t::begin_blend(i32 anim_index)
{
    psm_t* psm = psm_of(model);
    if (!psm) return;
    // Only two descriptors are kept at a time. If a blend is still on, the older animation is
    // removed and the incoming one takes its place as the start of the new blend.
    if (blending) {
        if (anim_current >= 0) host->psm_adesc_remove(psm, anim_current);
        anim_current = anim_next;
        anim_next = -1;
        blending = false;
    }
    // With no animation at the new point the current one simply goes on.
    if (anim_index < 0) return;
    anim_next = host->_psm_adesc_create(psm, anim_index, 0, 0, death_priority);
    if (anim_next < 0) return;
    // Starts at a weight of 0, so the new animation does not show until update_running raises it.
    host->psm_adesc_set_cur_weight(psm, anim_next, 0.0f);
    weight_next = 0.0f;
    blending = true;
    blend_timer = path_blend_time;
}

void path_target_t::update_running(f32 dt)
{
    psm_t* psm = psm_of(model);
    // Kept for the velocity, which is the change in position over this update.
    const vec3 before = current_position;
    // 1. Animation.
    vec3 root;
    if (psm) {
        // The speeds scale the animation's time and not the distance. Since the distance comes
        // from the root motion, the legs and the ground speed stay matched. speed_factor is the
        // value evaluate gave at the previous update.
        host->psm_add_time(psm, dt * speed_multiplier * time_scale * speed_factor);
        if (blending) {
            // The timer holds the time left: 0.15 s of 0.3 s gives both animations a weight of
            // 0.5.
            const f32 w = clamp01(blend_timer * blend_rate);
            weight_current = w;
            weight_next = 1.0f - w;
            if (anim_current >= 0) host->psm_adesc_set_cur_weight(psm, anim_current, w);
            if (anim_next >= 0) host->psm_adesc_set_cur_weight(psm, anim_next, 1.0f - w);
            blend_timer -= dt;
            if (blend_timer <= 0.0f) {
                if (anim_current >= 0) host->psm_adesc_remove(psm, anim_current);
                anim_current = anim_next;
                weight_current = weight_next;
                anim_next = -1;
                blending = false;
            }
        }
        host->psm_get_move_delta(psm, &root);
    }
    // 2. Motion.
    if (segment_count == 0) return;
    bool wrapped = false;
    const u32 previous = segment;
    // A positive time at the segment's first point makes it a pause; otherwise the target travels
    // it.
    if (point_value(point_time, segment % point_count()) <= 0.0f) {
        // Root motion is negated because the model walks along -z: a root.z of -0.5 at scale 1 on
        // a segment 10 long adds 0.05 to the parameter.
        const f32 length = segment_lengths[segment];
        // A segment of no length is passed at once rather than divided by.
        parameter += length > flat_length ? -root.z * scale.z / length : 1.0f;
        if (parameter >= 1.0f) {
            // One long step may pass several segments: a parameter of 2.3 moves on by 2 and keeps
            // 0.3. Going from segment 3 of 4 by 1 sets wrapped and leads back to segment 0.
            const u32 whole = static_cast<u32>(parameter);
            parameter -= static_cast<f32>(whole);
            wrapped = segment + whole >= segment_count;
            segment = (segment + whole) % segment_count;
            if (point_value(point_time, segment % point_count()) > 0.0f) {
                pause_timer = point_value(point_time, segment % point_count());
                parameter = 0.0f;
            }
        } else if (parameter < 0.0f) {
            // Root motion that goes backwards cannot take the target behind the start of its
            // segment.
            parameter = 0.0f;
        }
    } else {
        const game_world_t* world = game_world_of(proc);
        // A pause runs on the world's frame time, untouched by the speed multipliers. The
        // parameter stays at 0 meanwhile, so the target stands at the first point, and afterwards
        // it continues from the next point without travelling between them.
        pause_timer -= world ? world->frame_time() : dt;
        if (pause_timer <= 0.0f) {
            wrapped = segment + 1 >= segment_count;
            segment = (segment + 1) % segment_count;
            parameter = 0.0f;
            const f32 next_pause = point_value(point_time, segment % point_count());
            if (next_pause > 0.0f) pause_timer = next_pause;
        }
    }
    if (segment != previous || wrapped) {
        const u32 n = point_count();
        const target_name_t* old_name = point_animation_names.at<target_name_t>(previous % n);
        const target_name_t* new_name = point_animation_names.at<target_name_t>(segment % n);
        // Names are compared so that an animation shared by neighbouring points runs on without a
        // restart. Two missing names count as the same, and no blend begins when an open path has
        // just ended.
        const bool same = (old_name && new_name && std::strncmp(*old_name, *new_name, target_name_size) == 0) ||
                          (!old_name && !new_name);
        if (!same && !(wrapped && !is_loop)) begin_blend(point_anim(segment % n));
    }
    // 3. Position, or the end of an open path.
    if (is_loop || !wrapped) {
        if (!evaluate(segment, parameter, &current_position, &frame, &speed_factor)) {
            // A ground-bound target over no ground stops where it is.
            remove_run_descriptors();
            // The state is set directly, which skips nothing, as leave_state does no work for a
            // running target. An idle target is no longer drawn.
            state = requested_state = path_idle;
            if (test_range_t* range = test_range_of(bridge())) range->on_target_removed(item);
            return;
        }
    } else {
        // The end of an open path: the range hears that the target was removed, whereas a killed
        // one is reported as finished.
        remove_run_descriptors();
        state = requested_state = path_idle;
        if (test_range_t* range = test_range_of(bridge())) range->on_target_removed(item);
        return;
    }
    // A frame of no time keeps the old velocity instead of dividing by zero.
    if (dt > 0.0f) velocity = (current_position - before) * (1.0f / dt);
    // 4. The kept hits follow the pose.
    refresh_hits();
    // 5. Near the hunter, once a run.
    if (!near_hunter && hunter_known &&
        (current_position - hunter_position).length_sq() <= path_near_distance * path_near_distance) {
        near_hunter = true;
        if (test_range_t* range = test_range_of(bridge())) range->on_target_missed(item);
    }
}

void path_target_t::update_dying(f32 dt)
{
    psm_t* psm = psm_of(model);
    if (psm) host->psm_add_time(psm, dt);
    // The two kinds of target end differently: one in the air is dead when it lands, whatever its
    // animation is doing, while a ground-bound one is dead when the animation ends.
    if (!is_dropped) {
        if (fall_height > 0.0f) {
            fall_speed += dt * path_fall_acceleration;
            const f32 drop = fall_speed * dt;
            current_position.y -= drop;
            fall_height -= drop;
        }
        if (fall_height <= 0.0f) {
            // The last step may go below the ground, so the height is set to the ground exactly.
            current_position.y = fall_ground.y;
            requested_state = path_dead;
        }
    }
    // The death animation stops on its last frame; once it is there it is held.
    if (psm && death_anim >= 0) {
        const f32 end = host->psm_anim_get_length(psm, death_anim_index);
        if (host->psm_adesc_get_rtime(psm, death_anim) >= end - death_end_slack) {
            host->psm_adesc_stop(psm, death_anim);
            if (is_dropped) requested_state = path_dead;
        }
    } else if (is_dropped) {
        // With no death animation to wait for, a ground-bound target is dead at its first update.
        requested_state = path_dead;
    }
    refresh_hits();
}

void path_target_t::refresh_hits()
{
    // Without kept hits there is nothing to move, so the work is skipped.
    if (hits.count > 0 && model && model->model) refresh_target_hits(model->model);
}

// ---- Drawing ------------------------------------------------------------------------------------

void path_target_t::draw()
{
    target_t::draw();
    if (state == path_idle || !model || !model->model) return;
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    axial_t place;
    place.identity();
    place.translate(current_position);
    // Two frames are pushed, first the position and then rotation with scale. Each successful push
    // needs its own pop, so a failed one must leave without popping.
    if (!gfx_push_mult(&place.m.m[0][0], &place.inv.m[0][0])) return;
    const vec3 local(model->sphere_centre.x * scale.x, model->sphere_centre.y * scale.y,
                     model->sphere_centre.z * scale.z);
    // In the frame just pushed: relative to the target's position.
    const vec3 centre = frame.transform_normal(local);
    const f32 c[3] = {centre.x, centre.y, centre.z};
    // Tested before the second push, so a target out of view costs neither that nor the drawing of
    // its parts.
    if (gfx_sphere_visible(c, model->sphere_radius * scale.z)) {
        // A copy, because scaling it must not change frame, which the ray test and the hits use
        // unscaled.
        axial_t turn = frame;
        if (turn.scale(scale) && gfx_push_mult(&turn.m.m[0][0], &turn.inv.m[0][0])) {
            (void)world->queue_model_parts(model->model);
            draw_attachments();
            // The pushed frame already holds the target's scale, so the marks are given a scale of
            // 1.
            target_draw_hit_marks(this, &hits, &unit_scale);
            (void)gfx_pop();
        }
    }
    (void)gfx_pop();
}

// ---- Editor -------------------------------------------------------------------------------------

// The new point copies its neighbour before it (the one after when it is the first, the
// entity when it is alone) one step along x; its handle one step further along x and z.
void path_target_t::add_point(i32 index)
{
    // The editor must already have added the entry to point_pos; an index outside the list is
    // ignored.
    vec3* added = point_pos.at<vec3>(static_cast<u32>(index));
    if (!added) return;
    const vec3* neighbour = index > 0 ? point_pos.at<vec3>(static_cast<u32>(index - 1))
                                      : point_pos.at<vec3>(static_cast<u32>(index + 1));
    *added = (neighbour ? *neighbour : position) + vec3(path_editor_step, 0.0f, 0.0f);
    // The handle list may be shorter than the point list, so it is filled up until the new point
    // has an entry to write to.
    while (point_curve.count < point_pos.count)
        if (!point_curve.append(sizeof(vec3))) return;
    *point_curve.at<vec3>(static_cast<u32>(index)) = *added + vec3(path_editor_step, 0.0f, path_editor_step);
}

bool path_target_t::edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                                     edit_trace_fn trace, edit_move_fn move)
{
    // An empty old text marks a point that was just added. It is given its place here, and the
    // base class is not called for it.
    if (value_name && strcasecmp(value_name, "point_pos") == 0 && index >= 0 && (!old_text || !old_text[0])) {
        add_point(index);
        measure_segments();
        return true;
    }
    const bool changed = target_t::edit_val_changed(value_name, index, old_text, new_text, trace, move);
    // The lengths and the segment count derive from the point lists, so a change to a value whose
    // name starts with point_ has them measured again, after the base class has dealt with it.
    if (value_name && strncasecmp(value_name, "point_", 6) == 0) measure_segments();
    return changed;
}

bool path_target_t::edit_get_range(vec3* min, vec3* max) const
{
    *min = position;
    *max = position;
    // Starts from the entity's own position, so the box is valid even with no points; the handles
    // are not included.
    for (u32 i = 0; i < point_pos.count; ++i) {
        const vec3& p = *point_pos.at<vec3>(i);
        *min = vec3::min(*min, p);
        *max = vec3::max(*max, p);
    }
    return true;
}

void path_target_t::edit_draw(i32 edit_state, edit_draw_list_t* list)
{
    target_t::edit_draw(edit_state, list);
    if (!list || point_count() < 2) return;
    const u32 n = point_count();
    const u32 segments = is_loop ? n : n - 1;
    // Room for 16 samples per segment and one for the start of the path.
    vec3 strip[path_max_points * edit_curve_steps + 1];
    u32 count = 0;
    for (u32 k = 0; k < segments; ++k) {
        path_segment_t curve;
        if (!segment_curve(k, &curve)) return;
        // Neighbouring segments share a point, so only the first one adds its start: 3 segments
        // give 17 + 16 + 16 = 49 points, which is 3 * 16 + 1.
        for (u32 s = k == 0 ? 0 : 1; s <= edit_curve_steps; ++s)
            smooth_curve(curve.from, curve.from_tangent, curve.to, curve.to_tangent,
                         static_cast<f32>(s) / static_cast<f32>(edit_curve_steps), &strip[count++], nullptr);
    }
    (void)list->add(edit_draw_kind_t::strip, strip, count, edit_curve_colour);
    (void)list->add(edit_draw_kind_t::markers, static_cast<const vec3*>(point_pos.data), n, edit_curve_colour);
}
