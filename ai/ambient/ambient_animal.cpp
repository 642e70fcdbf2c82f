/*
 * Runs a small background animal as a state machine driven by its model's animation. create loads
 * a kind's model, animations, materials and parameters, start puts it into its standard state, and
 * update then moves it frame by frame. An update checks for alarm, runs the state timer, advances
 * the animation and hands the resulting motion to the state's movement, so the playback rate is
 * also the travel speed. set_state changes the state, runs enter and then switches the animation.
 * Flights turn between two rotations, while ground states follow the navigation mesh and settle
 * onto the ground.
 */
#include "ai/ambient/ambient_animal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/environment/ai_environment.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/path_search.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "tolv/c_item.h"
#include "tolv/def_obj.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "tolv/render_queue.h"
#include "world/world.h"

// The order is fixed: state_rows and anims use these positions as indexes. A definition's
// "animations" keys must match the names exactly.
const char* const ambient_anim_names[ambient_anim_count] = {"dying",    "falling", "flying",  "gliding", "soaring",
                                                            "swimming", "walking", "running", "sitting", "standing"};

// state_by_name returns the position in this table as the state's number, so the order must agree
// with the ambient_ state constants and with state_rows.
const char* const ambient_state_names[ambient_state_count] = {
    "inactive", "dead",           "dying",           "falling",  "flying",  "gliding", "running",
    "soaring",  "spooked_flying", "spooked_running", "swimming", "walking", "sitting", "standing"};

namespace {

constexpr u32 ground_mode = 8;                // trace filter of the animals' vertical traces
constexpr f32 probe_drop = 10000.0f;          // units a probe from above reaches down
constexpr f32 probe_first_reach = 100.0f;     // units above and below of the first probe
constexpr f32 probe_widen = 5.0f;             // the reach grows by this after each miss
constexpr i32 probe_tries = 5;
// A dot product this close to 1 means less than about 0.8 degrees between the directions.
constexpr f32 parallel_margin = 0.0001f;      // |dot - 1| under which two directions are parallel
constexpr f32 slow_down_rate = 0.1f;          // playback rate a flight above its speed loses per s
constexpr f32 flight_bank = 0.125f;           // degrees of bank per degree of turn, flight
constexpr f32 soaring_bank = 0.25f;           // the same, soaring
constexpr f32 soaring_pitch = 10.0f;          // degrees of pitch per unit of climb
constexpr f32 soaring_turn = 80.0f;           // degrees a soaring bird turns at least
constexpr f32 soaring_turn_spread = 20.0f;    // degrees it turns more, at random
constexpr f32 spooked_lift = 0.3f;            // the upward part of a spooked bird's way
constexpr f32 spooked_spread = 10.0f;         // s a spooked state lasts more, at random
constexpr f32 hunter_too_close = 0.01f;       // units: the way away from the hunter is along z
constexpr f32 turn_floor = 0.0001f;           // about-turn durations shorter turn at once
constexpr f32 head_reach = 1.0f;              // units: a route point nearer leaves the heading
constexpr f32 fade_done = 1.0f;
constexpr f32 flee_reach = 250.0f;            // units ahead a fleeing animal without a portal heads
constexpr f32 anim_end_margin = 0.0001f;      // s before the end a one-shot animation counts ended

// One row per state, in the order of ambient_state_names. "dead" counts as active, so a carcass is
// still updated, drawn and tested against shots until its life expires.
struct state_row_t {
    i32 animation;   // index of ambient_anim_names, ambient_no_anim for none
    bool loops;      // the animation loops; a one-shot ends the resting states
    bool active;
};

// Per state: animation, whether it loops and whether the state is alive.
constexpr state_row_t state_rows[ambient_state_count] = {
    {ambient_no_anim, true, false},   // inactive
    {0, false, true},                 // dead: "dying"
    {0, false, true},                 // dying
    {1, false, true},                 // falling
    {2, true, true},                  // flying
    {3, true, true},                  // gliding
    {7, true, true},                  // running
    {3, true, true},                  // soaring: "gliding"
    {2, true, true},                  // spooked_flying: "flying"
    {7, true, true},                  // spooked_running: "running"
    {5, true, true},                  // swimming
    {6, true, true},                  // walking
    {8, false, true},                 // sitting
    {9, false, true},                 // standing
};

// Falling is left out. start uses this to decide whether the animal is lifted to a start altitude
// or left on the ground.
bool flight_state(i32 s)
{
    return s == ambient_flying || s == ambient_gliding || s == ambient_soaring || s == ambient_spooked_flying;
}

// Drops the vertical part of v and normalizes the rest; a vertical or zero v has no heading, so
// the fallback is returned instead of dividing by zero.
vec3 flat_unit(const vec3& v, const vec3& fallback)
{
    const vec3 f(v.x, 0.0f, v.z);
    const f32 len = f.length();
    return len > 0.0f ? f * (1.0f / len) : fallback;
}

// The angle in degrees between two unit directions; 1.0 when they are within the margin of
// parallel, so that the turn speed stays finite.
f32 turn_angle(const vec3& a, const vec3& b)
{
    const f32 d = std::clamp(a.dot(b), -1.0f, 1.0f);
    if (std::fabs(d - 1.0f) < parallel_margin) return 1.0f;
    return std::acos(d) * 57.29578f;
}

// Share of the turn to complete per second. With about_turn 4 s, 180 degrees give 180 / 720 =
// 0.25, which is 4 s, and 90 degrees give 0.5, which is 2 s. A zero or negative duration gives
// 10000, so the turn ends within a frame.
f32 turn_speed_for(f32 degrees, f32 about_turn)
{
    const f32 span = degrees * about_turn;
    return span > turn_floor ? 180.0f / span : 1.0f / turn_floor;
}

// Whether the segment passes within radius of the centre.
bool segment_near(const vec3& from, const vec3& to, const vec3& centre, f32 radius)
{
    const vec3 d = to - from;
    const f32 len_sq = d.length_sq();
    // Parameter of the point on the line closest to the centre, clamped to the segment. From x = 0
    // to 10 with a centre at x = 12, t is 1.2 and becomes 1, leaving a distance of 2. A
    // zero-length segment is tested at its start.
    f32 t = len_sq > 0.0f ? (centre - from).dot(d) / len_sq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return (from + d * t - centre).length_sq() <= radius * radius;
}

vec3 scaled(const vec3& v, const vec3& s)
{
    return vec3(v.x * s.x, v.y * s.y, v.z * s.z);
}

// Inverse of scaled, taking world-sized offsets back to model size. An axis with zero scale is
// passed through undivided.
vec3 unscaled(const vec3& v, const vec3& s)
{
    return vec3(s.x != 0.0f ? v.x / s.x : v.x, s.y != 0.0f ? v.y / s.y : v.y, s.z != 0.0f ? v.z / s.z : v.z);
}

// A sphere under uneven scale is bounded by its largest axis; absolute values keep the radius
// positive for mirrored models.
f32 largest(const vec3& s)
{
    return std::max(std::fabs(s.x), std::max(std::fabs(s.y), std::fabs(s.z)));
}

}  // namespace

// Finds the ground at a point. Both outputs are filled before any trace, with the point itself and
// straight up, so they hold usable values even when false is returned.
bool ambient_ground_probe(physproc* physics, const vec3& at, vec3* ground, vec3* normal, bool from_above)
{
    *ground = at;
    *normal = vec3(0.0f, 1.0f, 0.0f);
    if (!physics) return false;
    const cd_filter_t filter{&cd_filter_by_mode, ground_mode};
    const auto trace = [&](const vec3& from, const vec3& to) {
        const cd_hit_t* hit = phys_trace(physics, &from, &to, &filter, nullptr, 0, 0);
        if (!hit) return false;
        *ground = hit->point;
        *normal = hit->normal;
        return true;
    };
    // One long trace downward, for animals in the air: a surface above the point is not
    // considered.
    if (from_above) return trace(at, vec3(at.x, at.y - probe_drop, at.z));
    // The reach runs 100, 500, 2500, 12500, 62500 units. Starting short keeps the result near the
    // animal's own height where it can, rather than on something far overhead.
    f32 reach = probe_first_reach;
    for (i32 i = 0; i < probe_tries; ++i, reach *= probe_widen)
        if (trace(vec3(at.x, at.y + reach, at.z), vec3(at.x, at.y - reach, at.z))) return true;
    return false;
}

ambient_animal_t::ambient_animal_t()
{
    // -1 marks an animation that is not loaded; play_animation tests for it, as 0 is a usable
    // index.
    for (i32& a : anims) a = -1;
}

ambient_animal_t::~ambient_animal_t()
{
    free_model();
}

void ambient_animal_t::free_model()
{
    // The playing animations go with the model, so their handles are forgotten here rather than
    // removed one by one.
    if (model) host->psm_free(model);
    model = nullptr;
    adesc = -1;
    fading_adesc = -1;
}

i32 ambient_animal_t::state_by_name(const char* name)
{
    // A missing key and an unknown name give the same result, and start leaves an animal without a
    // standard behaviour unstarted.
    if (!name) return ambient_no_state;
    for (i32 i = 0; i < ambient_state_count; ++i)
        if (std::strcmp(name, ambient_state_names[i]) == 0) return i;
    return ambient_no_state;
}

bool ambient_animal_t::state_active(i32 s)
{
    return s >= 0 && s < ambient_state_count && state_rows[s].active;
}

i32 ambient_animal_t::state_animation(i32 s)
{
    return s >= 0 && s < ambient_state_count ? state_rows[s].animation : ambient_no_anim;
}

bool ambient_animal_t::state_loops(i32 s)
{
    // An unknown state counts as looping, so advance_animation does not take its animation for one
    // that has ended.
    return s >= 0 && s < ambient_state_count ? state_rows[s].loops : true;
}

psm_t* ambient_animal_t::info() const
{
    return model ? host->psm_get_info(model) : nullptr;
}

// ---- creation ---------------------------------------------------------------------------------

bool ambient_animal_t::create(u32 kind_index, const def_obj_t* definition)
{
    kind = kind_index;
    // Back to defaults first, so that a value the new definition leaves out is not inherited from
    // the kind loaded before.
    params = ambient_params_t{};
    free_model();
    loaded = false;
    const char* path = definition ? definition->get_value("model") : nullptr;
    model = path && path[0] ? host->_psm_alloc(path, 0, 0, 0) : nullptr;
    // A null definition has left path and model null, so this test also guards the definition->
    // calls below it.
    if (!model || !info()) {
        host->error("failed to load model %s for ambient animal", path ? path : "");
        free_model();
        return false;
    }
    (void)load_animations(definition->find("animations"));
    // Has to come before compute_sphere, which skips hidden parts: hiding one afterwards would
    // leave it in the bounds.
    apply_materials(definition->find("materials"));
    read_parameters(definition->find("parameters"));
    compute_sphere();
    state = ambient_inactive;
    loaded = true;
    return true;
}

bool ambient_animal_t::load_animations(const def_obj_t* animations)
{
    psm_t* psm = info();
    if (!animations || !psm) return true;
    for (const def_key_t& key : animations->keys) {
        i32 index = -1;
        for (i32 i = 0; i < ambient_anim_count; ++i)
            if (std::strcmp(key.name.c_str(), ambient_anim_names[i]) == 0) index = i;
        // An unknown name ends the reading: animations before it stay loaded, those after it are
        // not tried. create carries on regardless.
        if (index < 0) {
            host->error("animation name %s is not a registered animation", key.name.c_str());
            return false;
        }
        anims[index] = host->_psm_anim_add_file(psm, key.value.c_str());
        // A file that fails to load is no reason to refuse the animal; its index stays negative
        // and play_animation then plays nothing for it.
        if (anims[index] < 0) host->warning("ambient animal: cannot load animation %s", key.value.c_str());
    }
    return true;
}

// A part named with an empty value takes the "fallback" material when there is one, else it is
// hidden: a kind can so share one model between variants that lack some parts.
void ambient_animal_t::apply_materials(const def_obj_t* materials)
{
    psm_t* psm = info();
    if (!materials || !psm) return;
    const char* fallback = materials->get_value("fallback");
    for (const def_key_t& key : materials->keys) {
        if (key.name == "fallback") continue;
        const i32 part = host->psm_part_find(psm, key.name.c_str());
        // Names the model does not have are passed over, so one material list can serve several
        // models.
        if (part < 0) continue;
        if (!key.value.empty()) (void)host->psm_set_material(psm, static_cast<u32>(part), key.value.c_str());
        else if (fallback) (void)host->psm_set_material(psm, static_cast<u32>(part), fallback);
        else host->psm_part_set_visible(psm, static_cast<u32>(part), 0);
    }
}

void ambient_animal_t::read_parameters(const def_obj_t* p)
{
    if (!p) return;
    f32 s[3];
    // The default scale stays when the key is absent or cannot be read as a point.
    if (p->get_point("scale", s)) params.scale = vec3(s[0], s[1], s[2]);
    params.standard_behaviour = state_by_name(p->get_value("standard_behaviour"));
    // Speeds here are playback rates that multiply the animation's time, not distances per second.
    params.standard_speed = p->get_real("standard_speed");
    params.about_turn_duration = p->get_real("about_turn_duration");
    // Inverse of the duration; one too close to zero to divide by gives a rate of 1.
    params.turn_rate = std::fabs(params.about_turn_duration) > turn_floor ? 1.0f / params.about_turn_duration : 1.0f;
    params.persistent_direction_duration = p->get_real("persistent_direction_duration");
    // Altitudes and the spooking distance are written in metres and held in world units from here
    // on.
    params.start_min_altitude = p->get_real("start_min_altitude") * ambient_units_per_metre;
    params.start_max_altitude = p->get_real("start_max_altitude") * ambient_units_per_metre;
    params.soar_min_altitude = p->get_real("soar_min_altitude") * ambient_units_per_metre;
    params.soar_max_altitude = p->get_real("soar_max_altitude") * ambient_units_per_metre;
    params.occasional_behaviour = state_by_name(p->get_value("occasional_behaviour"));
    params.occasional_behaviour_duration = p->get_real("occasional_behaviour_duration");
    // Used as a wait in seconds between attempts, not as a rate: a larger value makes the
    // behaviour rarer.
    params.occasional_behaviour_frequency = p->get_real("occasional_behaviour_frequency");
    // An animal can be spooked unless its definition says otherwise.
    params.spookable = p->get_bool("is_spookable", true);
    params.spooked_behaviour = state_by_name(p->get_value("spooked_behaviour"));
    params.spooked_proximity = p->get_real("spooked_proximity") * ambient_units_per_metre;
    params.spooked_speed = p->get_real("spooked_speed");
    params.spooked_duration = p->get_real("spooked_duration");
    params.spooked_about_turn_duration = p->get_real("spooked_about_turn_duration");
    params.spooked_turn_rate = std::fabs(params.spooked_about_turn_duration) > turn_floor
                                   ? 1.0f / params.spooked_about_turn_duration
                                   : 1.0f;
}

// Over the visible parts after the first (a body's first part, such as its tail, is left out):
// the middle of the box of their centres, and the radius that holds every part sphere around it.
void ambient_animal_t::compute_sphere()
{
    const psm_t* psm = info();
    sphere_centre = vec3(0.0f, 0.0f, 0.0f);
    sphere_radius = 0.0f;
    length = 1.0f;
    if (!psm) return;
    vec3 lo, hi;
    f32 x_lo = 0.0f, x_hi = 0.0f;
    bool any = false;
    for (u32 p = 1; p < psm->part_count; ++p) {
        if (!psm->part_visible[p]) continue;
        const vec4& s = psm->parts[p].bsphere;
        const vec3 c(s.x, s.y, s.z);
        if (!any) {
            lo = hi = c;
            // The x extent includes the part spheres' radii, unlike lo and hi, which box the
            // centres alone.
            x_lo = c.x - s.w;
            x_hi = c.x + s.w;
            any = true;
        }
        lo = vec3(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
        hi = vec3(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
        x_lo = std::min(x_lo, c.x - s.w);
        x_hi = std::max(x_hi, c.x + s.w);
    }
    // With no visible part after the first, the sphere stays a point at the model's origin and the
    // length stays 1.
    if (!any) return;
    sphere_centre = (lo + hi) * 0.5f;
    f32 reach = 0.0f;
    for (u32 p = 1; p < psm->part_count; ++p) {
        if (!psm->part_visible[p]) continue;
        const vec4& s = psm->parts[p].bsphere;
        reach = std::max(reach, vec3(s.x, s.y, s.z).length() + s.w);
    }
    sphere_radius = reach - sphere_centre.length();
    // update_orientation probes the ground this far ahead, times the x scale; the floor of 1 keeps
    // the two probes apart for a tiny model.
    length = std::max(x_hi - x_lo, 1.0f);
}

// ---- life ---------------------------------------------------------------------------------------

void ambient_animal_t::start(const vec3& at, const ambient_world_t& services)
{
    // Stored first because route_start and the ground probes below read the navigation and physics
    // from it.
    level = services;
    expiration = services.expiration;
    position = at;
    velocity = vec3(0.0f, 0.0f, 0.0f);
    if (!loaded || params.standard_behaviour == ambient_no_state) return;
    // The spot must lie on the navigation mesh, for flying kinds too. This is asked until it
    // succeeds once; later starts skip it and keep the orientation the animal had.
    if (!placed) {
        if (!route_start(at)) {
            set_state(ambient_inactive);
            return;
        }
        placed = true;
    }
    speed = params.standard_speed;
    // Lifts the bird after route_start has looked up the mesh at ground level, and before
    // set_state puts it in flight.
    if (flight_state(params.standard_behaviour)) start_altitude();
    start_rotation = target_rotation = orientation;
    turn_progress = 1.0f;
    bank = previous_bank = 0.0f;
    occasional_counter = 0.0f;
    life_elapsed = 0.0f;
    // set_state leaves an animation alone when the new state wants the same one, so without this a
    // restarted animal would carry on with the old one.
    animation = ambient_no_anim;   // the state's animation starts afresh
    stop_animation();
    set_state(params.standard_behaviour);
}

// A flight starts between the two start altitudes above the point the server put on the ground.
void ambient_animal_t::start_altitude()
{
    const f32 span = params.start_max_altitude - params.start_min_altitude;
    // With altitudes of 20 and 50 and a random 0.5, the bird starts 35 above the ground point. A
    // maximum at or below the minimum gives the minimum.
    position.y += params.start_min_altitude + (span > 0.0f ? span * host->sys_rand() : 0.0f);
}

void ambient_animal_t::set_timer(f32 seconds)
{
    state_duration = seconds;
    state_elapsed = 0.0f;
}

void ambient_animal_t::set_state(i32 next)
{
    // Indexes outside the table are ignored, leaving the animal in the state it has.
    if (next < 0 || next >= ambient_state_count) return;
    // The state has to be set before enter and play_animation, since both look it up.
    state = next;
    rest_ended = false;
    enter();
    const i32 wanted = state_animation(state);
    // States that share an animation pass it on unbroken: flying to spooked_flying keeps the wings
    // in phase and changes the rate, and dying to dead keeps the final pose.
    if (wanted == animation) return;
    if (wanted == ambient_no_anim) {
        stop_animation();
        animation = ambient_no_anim;
    } else {
        play_animation(wanted);
    }
}

void ambient_animal_t::stop_animation()
{
    psm_t* psm = info();
    if (psm && adesc >= 0) host->psm_adesc_remove(psm, adesc);
    if (psm && fading_adesc >= 0) host->psm_adesc_remove(psm, fading_adesc);
    adesc = -1;
    fading_adesc = -1;
    fade = fade_done;
    // Motion gathered by the removed animations is dropped, or the animal would be shifted by it
    // at the next take_motion.
    if (psm) host->psm_reset_move_delta(psm);
}

// A looping animation starts at a random phase, so that a flock does not beat in step; a one-shot
// from its start, held at its end. The one playing fades out over ambient_blend_seconds.
void ambient_animal_t::play_animation(i32 index)
{
    animation = index;
    psm_t* psm = info();
    const i32 anim = index >= 0 && index < ambient_anim_count ? anims[index] : -1;
    if (!psm || anim < 0) {
        stop_animation();
        return;
    }
    // At most two animations play at once. If a fade is still running, its older half is cut off
    // and the current one starts fading instead.
    if (fading_adesc >= 0) host->psm_adesc_remove(psm, fading_adesc);
    fading_adesc = adesc;
    const bool loops = state_loops(state);
    const i32 frames = host->psm_anim_get_frames(psm, anim);
    // Of 31 frames, a random 0.5 picks frame 15. A single-frame loop starts at 0.
    const i32 start_frame = loops && frames > 1 ? static_cast<i32>(host->sys_rand() * static_cast<f32>(frames - 1)) : 0;
    adesc = host->_psm_adesc_create(psm, anim, start_frame, 0, 0);
    if (adesc >= 0 && !loops) host->psm_adesc_break(psm, adesc);
    // Without a predecessor there is nothing to blend with, so the new animation gets its full
    // weight at once.
    fade = fading_adesc >= 0 ? 0.0f : fade_done;
    if (adesc >= 0) host->psm_adesc_set_cur_weight(psm, adesc, fade);
    if (fading_adesc >= 0) host->psm_adesc_set_cur_weight(psm, fading_adesc, fade_done - fade);
}

void ambient_animal_t::advance_animation(f32 dt)
{
    psm_t* psm = info();
    if (!psm) return;
    if (fading_adesc >= 0) {
        // Weights of the old and new animation sum to 1 throughout: a quarter of the way in, they
        // stand at 0.75 and 0.25.
        fade += dt / ambient_blend_seconds;
        if (fade >= fade_done) {
            fade = fade_done;
            host->psm_adesc_remove(psm, fading_adesc);
            fading_adesc = -1;
        } else {
            host->psm_adesc_set_cur_weight(psm, fading_adesc, fade_done - fade);
        }
        if (adesc >= 0) host->psm_adesc_set_cur_weight(psm, adesc, fade);
    }
    // Scaling time by speed makes the limbs and the distance covered go together: at speed 2 the
    // animal flaps and travels twice as fast.
    host->psm_add_time(psm, dt * speed);
    if (adesc < 0 || rest_ended || state_loops(state)) return;
    const f32 end = host->psm_anim_get_length(psm, anims[animation]);
    if (host->psm_adesc_get_rtime(psm, adesc) >= end - anim_end_margin) {
        // Set before rest_done, because set_state clears it for the next state. In sitting, which
        // stays as it is, the flag prevents the timer from being restarted every frame.
        rest_ended = true;
        rest_done();
    }
}

vec3 ambient_animal_t::take_motion()
{
    psm_t* psm = info();
    vec3 d(0.0f, 0.0f, 0.0f);
    if (psm) host->psm_get_move_delta(psm, &d);
    // The animation's movement is in the model's frame and size; scale is applied here, direction
    // later by update_state.
    return scaled(d, params.scale);
}

void ambient_animal_t::update(f32 dt, const ambient_world_t& services)
{
    if (!active()) return;
    level = services;
    const f32 reach = params.spooked_proximity;
    if (params.spookable && (hunter - position).length_sq() < reach * reach) alarm();
    // Asked again because the spooked behaviour may itself be an inactive state.
    if (!active()) return;
    if (state_elapsed >= state_duration) {
        // Pinned to the duration, so progress stays at its end if timer_expired sets no new timer.
        // States without a timed change simply come through here every frame.
        state_elapsed = state_duration;
        timer_expired();
    } else {
        state_elapsed += dt;
    }
    // Must precede take_motion, which reads the movement this step of the animation produced.
    advance_animation(dt);
    const vec3 motion = take_motion();
    update_state(dt, motion, progress());
    if (params.occasional_behaviour != ambient_no_state && params.occasional_behaviour != state) {
        if (occasional_counter >= params.occasional_behaviour_frequency) {
            occasional();
            // The wait starts over even when occasional declined, so a resting animal is not sent
            // off the moment it gets up.
            occasional_counter = 0.0f;
        } else {
            occasional_counter += dt;
        }
    }
    life_elapsed += dt;
    // Ends carcasses as well as living animals, whatever state they are in.
    if (life_elapsed >= expiration) set_state(ambient_inactive);
}

void ambient_animal_t::weapon_report(const vec3& at, f32 noise_level)
{
    // Distance and noise level are recorded but do not decide anything here: a spookable, active
    // animal is alarmed by each report it is given.
    if (!params.spookable || !active()) return;
    report_position = at;
    report_level = noise_level;
    alarm();
}

// ---- the states' operations ---------------------------------------------------------------------

void ambient_animal_t::enter()
{
    switch (state) {
    case ambient_dead:
        velocity = vec3(0.0f, 0.0f, 0.0f);
        speed = 0.0f;
        // Lays the body on the slope where it came to rest.
        update_orientation();
        break;
    case ambient_dying:
    case ambient_sitting:
    case ambient_standing:
        speed = 1.0f;
        // An upper limit on the rest: standing and sitting move on when this runs out or when
        // their animation ends, whichever is first.
        set_timer(ambient_rest_seconds);
        break;
    case ambient_falling:
        enter_fall();
        break;
    case ambient_running:
    case ambient_walking:
        ground_setup(false);
        break;
    case ambient_spooked_running:
        ground_setup(true);
        break;
    case ambient_spooked_flying:
        spooked_flight_setup();
        break;
    // The unspooked flights and swimming set no timer. A flight entered with its timer run out
    // therefore picks a new heading at its next update.
    default:
        break;
    }
}

void ambient_animal_t::enter_fall()
{
    vec3 ground, normal;
    // One probe serves the whole fall, because the body drops straight down and the ground below
    // it does not change.
    const bool found = ambient_ground_probe(level.physics, position, &ground, &normal, true);
    const f32 height = found ? position.y - ground.y : ambient_no_ground_height;
    // Equals the ground's height when it was found; otherwise the fall ends a fixed distance
    // below, so it cannot go on for ever.
    ground_height = position.y - height;
    velocity = vec3(0.0f, 0.0f, 0.0f);
    start_rotation = target_rotation = orientation;
    // A zero timer expires at the next update, which starts the first tumble.
    set_timer(0.0f);
}

void ambient_animal_t::timer_expired()
{
    switch (state) {
    case ambient_falling: {
        // The body turns over as it drops.
        start_rotation = target_rotation;
        vec3 ypr;
        target_rotation.get_ypr(&ypr);
        // Each tumble yaws 70 degrees one way and rolls a quarter turn: yaw 100 and roll 0 lead to
        // yaw 30 and roll 90.
        ypr.y -= 70.0f;
        ypr.z += 90.0f;
        target_rotation.set_ypr(ypr);
        set_timer(ambient_turn_seconds);
        break;
    }
    case ambient_flying:
    case ambient_gliding: {
        quat_t next;
        next.set_ypr(vec3(0.0f, host->sys_rand() * 360.0f, 0.0f));
        flight_change(flight_bank, next, params.about_turn_duration);
        break;
    }
    case ambient_soaring:
        soaring_change();
        break;
    case ambient_spooked_flying:
    case ambient_spooked_running:
    case ambient_standing:
        set_state(params.standard_behaviour);
        break;
    case ambient_sitting:
        // An animal gets up before it resumes: sitting leads to standing, and standing leads to
        // the standard behaviour.
        set_state(ambient_standing);
        break;
    default:
        break;
    }
}

void ambient_animal_t::update_state(f32 dt, const vec3& motion, f32 at)
{
    const f32 step = -motion.z;   // the model walks along -z
    switch (state) {
    case ambient_falling:
        // Speed is updated before position, so the body already moves in the first frame of the
        // fall.
        velocity.y -= ambient_gravity * dt;
        position += velocity * dt;
        orientation = quat_t::slerp(start_rotation, target_rotation, at);
        if (position.y <= ground_height) {
            // The last step may go below the ground, so the height is corrected before the death
            // state probes around it.
            position.y = ground_height;
            set_state(ambient_dead);
        }
        break;
    case ambient_flying:
    case ambient_gliding:
        fly(dt, step, true);
        break;
    case ambient_soaring:
        // Eased over the state timer instead of turn_progress, so the turn fills the whole time
        // until the next change and the path is a curve.
        orientation = quat_t::slerp(start_rotation, target_rotation, at);
        position += forward() * step;
        break;
    case ambient_spooked_flying:
        // The fright wears off over the state: from a spooked speed of 2 to a standard speed of 1,
        // it is 1.5 halfway.
        speed = params.spooked_speed + (params.standard_speed - params.spooked_speed) * at;
        fly(dt, step, false);
        break;
    case ambient_running:
    case ambient_walking:
    case ambient_spooked_running:
        ground_move(step);
        break;
    default:
        break;
    }
}

// Resting animals are not startled, and a spooked runner completes its flight without starting
// over.
void ambient_animal_t::alarm()
{
    switch (state) {
    case ambient_flying:
    case ambient_gliding:
    case ambient_running:
    case ambient_soaring:
    case ambient_spooked_flying:
    case ambient_swimming:
    case ambient_walking:
        set_state(params.spooked_behaviour);
        break;
    default:
        break;
    }
}

// Animals in the air fall and die on landing; those on the ground play the dying animation first.
// A body already falling, dying or dead is not sent through it again.
void ambient_animal_t::projectile_hit()
{
    switch (state) {
    case ambient_flying:
    case ambient_gliding:
    case ambient_soaring:
    case ambient_spooked_flying:
        set_state(ambient_falling);
        break;
    case ambient_running:
    case ambient_spooked_running:
    case ambient_walking:
    case ambient_sitting:
    case ambient_standing:
        set_state(ambient_dying);
        break;
    default:
        break;
    }
}

// The one-shot animation of a resting state has played out.
void ambient_animal_t::rest_done()
{
    switch (state) {
    case ambient_dying:
        set_state(ambient_dead);
        break;
    case ambient_sitting:
        // The sitting-down animation has ended; the pose is held for this long before
        // timer_expired makes the animal stand.
        set_timer(params.occasional_behaviour_duration);
        break;
    case ambient_standing:
        set_state(params.standard_behaviour);
        break;
    default:
        break;
    }
}

void ambient_animal_t::occasional()
{
    switch (state) {
    case ambient_inactive:
    case ambient_dead:
    case ambient_dying:
    case ambient_falling:
    case ambient_sitting:
    case ambient_standing:
        break;
    default:
        set_state(params.occasional_behaviour);
        break;
    }
}

// ---- flight ---------------------------------------------------------------------------------------

// A new heading: the turn runs from the last target to next, a half turn taking about_turn
// seconds, banked into the turn by bank_factor degrees per degree turned.
void ambient_animal_t::flight_change(f32 bank_factor, const quat_t& next, f32 about_turn)
{
    // Taken from the last target rather than from orientation, which carries the bank's roll and
    // would tilt the new turn.
    start_rotation = target_rotation;
    const vec3 from = start_rotation.rotate(vec3(0.0f, 0.0f, -1.0f));
    const vec3 to = next.rotate(vec3(0.0f, 0.0f, -1.0f));
    const f32 a = turn_angle(from, to);
    turn_speed = turn_speed_for(a, about_turn);
    previous_bank = bank;
    const f32 side = from.z * to.x - from.x * to.z;   // > 0: a turn to the right
    // A quarter turn at flight_bank gives 90 * 0.125 = 11.25 degrees of roll.
    bank = side > 0.0f ? -a * bank_factor : a * bank_factor;
    turn_progress = 0.0f;
    target_rotation = next;
    set_timer(params.persistent_direction_duration);
}

void ambient_animal_t::fly(f32 dt, f32 step, bool banked)
{
    quat_t q = quat_t::slerp(start_rotation, target_rotation, turn_progress);
    if (banked) {
        quat_t roll;
        roll.set(vec3(0.0f, 0.0f, 1.0f), previous_bank + (bank - previous_bank) * turn_progress);
        // Roll is applied in the bird's own frame about its long axis, so it tilts the wings
        // without changing the heading.
        q = q * roll;
        q.normalize();
    }
    orientation = q;
    position += forward() * step;
    turn_progress = std::min(1.0f, turn_progress + dt * turn_speed);
    // Excess speed left from a spooked flight fades slowly: from 1.5 to a standard 1.0 takes 5 s.
    // The max keeps it from dropping below standard.
    if (banked && speed > params.standard_speed)
        speed = std::max(params.standard_speed, speed - slow_down_rate * dt);
}

// A soaring bird circles: it turns 80 to 100 degrees at each change, climbing below the soar
// band and sinking above it.
void ambient_animal_t::soaring_change()
{
    vec3 ground, normal;
    // Inside the band, or with no ground found, climb keeps its last value: a climbing bird goes
    // on until it passes the top and then sinks until it is below the bottom.
    if (ambient_ground_probe(level.physics, position, &ground, &normal, true)) {
        const f32 altitude = position.y - ground.y;
        if (altitude < params.soar_min_altitude) climb = 1.0f;
        else if (altitude > params.soar_max_altitude) climb = -1.0f;
    }
    vec3 ypr;
    target_rotation.get_ypr(&ypr);
    quat_t next;
    // Adding to the last target's yaw keeps the circling in one direction: from yaw 30 with a
    // random 0.5 the next is 30 + 80 + 10 = 120.
    next.set_ypr(vec3(climb * soaring_pitch, ypr.y + soaring_turn + host->sys_rand() * soaring_turn_spread, 0.0f));
    flight_change(soaring_bank, next, params.about_turn_duration);
}

void ambient_animal_t::spooked_flight_setup()
{
    vec3 away(position.x - hunter.x, 0.0f, position.z - hunter.z);
    // Directly above or below the hunter there is no horizontal way out, and normalizing would
    // divide by almost nothing.
    away = away.length() < hunter_too_close ? vec3(0.0f, 0.0f, 1.0f) : away * (1.0f / away.length());
    // Against a horizontal part of length 1 this gives a climb of about 17 degrees, so the
    // direction is normalized once more.
    away.y = spooked_lift;
    away = away * (1.0f / away.length());
    quat_t next;
    next.set_cartes(away);
    // Starts from the actual orientation, since the bird may have been in any state, including one
    // on the ground.
    start_rotation = orientation;
    const f32 a = turn_angle(forward(), away);
    turn_speed = turn_speed_for(a, params.spooked_about_turn_duration);
    turn_progress = 0.0f;
    previous_bank = bank = 0.0f;
    target_rotation = next;
    speed = params.spooked_speed;
    // The random extra keeps birds frightened together from calming down at the same moment.
    set_timer(params.spooked_duration + host->sys_rand() * spooked_spread);
}

// ---- ground ---------------------------------------------------------------------------------------

void ambient_animal_t::ground_setup(bool spooked)
{
    fleeing = spooked;
    // For a fleeing animal the goal is the place to get away from; route_advance reads fleeing to
    // tell the two cases apart.
    route_goal = spooked ? hunter : position;
    route_point = position;
    point_reached = false;
    if (spooked) {
        speed = params.spooked_speed;
        set_timer(params.spooked_duration);
    }
    // Failure is no obstacle: with route_point at its own position the animal counts as having
    // reached it and goes straight ahead.
    route_active = route_start(position);
}

// The route is followed while it leads on; when it stops, an animal still within 250 units of
// its last route point starts a new route from where it stands, one farther heads straight for
// that point.
void ambient_animal_t::ground_move(f32 step)
{
    if (route_active && !route_advance()) {
        if ((route_point - position).length_sq() < ambient_route_reach_sq) route_restart();
        else route_active = false;
    }
    // Once the animal stands on its route point it keeps its heading until a route gives it a
    // new point, rather than turning back to the one it passed.
    const vec3 to_point(route_point.x - position.x, 0.0f, route_point.z - position.z);
    if (to_point.length() <= head_reach) point_reached = true;
    // The division is reached only with the point more than head_reach away, so the length cannot
    // be zero.
    const vec3 dir =
        point_reached ? flat_unit(forward(), vec3(0.0f, 0.0f, -1.0f)) : to_point * (1.0f / to_point.length());
    orientation.set_cartes(dir);
    // Movement is horizontal; update_orientation then brings the height back to the ground.
    position += dir * step;
    update_orientation();
}

void ambient_animal_t::update_orientation()
{
    const vec3 ahead_dir = flat_unit(forward(), vec3(0.0f, 0.0f, -1.0f));
    const vec3 ahead = position + ahead_dir * (length * std::fabs(params.scale.x));
    vec3 ahead_ground, ground, normal;
    // Without ground ahead, position and orientation stay as they were instead of being tilted by
    // a guess.
    if (!ambient_ground_probe(level.physics, ahead, &ahead_ground, &normal, false)) return;
    if (ambient_ground_probe(level.physics, position, &ground, &normal, false)) position = ground;
    const vec3 along = ahead_ground - position;
    // Pointing from the ground underfoot to the ground ahead pitches the body with the slope: 10
    // units of rise over 100 give about 6 degrees.
    if (along.length_sq() > 0.0f) orientation.set_cartes(along);
}

// ---- route ----------------------------------------------------------------------------------------

bool ambient_animal_t::route_start(const vec3& at)
{
    nav_mesh_t* mesh = level.ai ? level.ai->get_navigation() : nullptr;
    if (!mesh || mesh->empty()) return false;
    u32 cell = 0;
    bool inside = false;
    if (!mesh->locate(at, 0, &cell, &inside)) return false;
    // The route is reused from start to start, so what it holds is given up before init sets it up
    // again.
    route.release();
    if (!route.init(nav_route_capacity, 0, cell)) return false;
    route.set_current_waypoint(at);   // the search aims from where the animal stands
    route_point = at;
    return true;
}

void ambient_animal_t::route_restart()
{
    if (route.empty()) return;
    // Clears the plan but keeps the route in use; the next route_advance plans anew from where the
    // animal stands.
    route.reset();
    route.set_current_waypoint(position);
}

bool ambient_animal_t::route_advance()
{
    ai_environment_t* env = level.ai;
    if (!env || route.empty()) return false;
    nav_move_request_t request;
    request.mode = fleeing ? 3 : 0;
    request.target = route_goal;
    const i32 result = env->plan_path(&route, request, 0);
    // ground_move decides what a blocked search means, restarting the route or giving it up.
    if (result == path_blocked) return false;
    vec3 point;
    point_reached = false;
    // When steering gives no point, a fleeing animal heads 250 units directly away from the hunter
    // and another one heads for the goal.
    if (env->path_steer(route, position, route_goal, &point)) route_point = point;
    else route_point = fleeing ? position + flat_unit(position - route_goal, forward()) * flee_reach : route_goal;
    // Stops further planning, though the animal still walks to the last route_point and then keeps
    // its heading.
    if (result == path_reached) route_active = false;
    return true;
}

// ---- shots and drawing ----------------------------------------------------------------------------

void ambient_animal_t::world_sphere(vec3* centre, f32* radius) const
{
    *centre = position + orientation.rotate(scaled(sphere_centre, params.scale));
    *radius = sphere_radius * largest(params.scale);
}

// Finds where a shot's segment first meets the animal, narrowing from the whole sphere to part
// spheres to triangles. An inactive animal cannot be hit; point may be null when only the answer
// is wanted.
bool ambient_animal_t::ray_test(const vec3& from, const vec3& to, vec3* point)
{
    psm_t* psm = info();
    if (!active() || !psm) return false;
    vec3 c;
    f32 r = 0.0f;
    world_sphere(&c, &r);
    if (!segment_near(from, to, c, r)) return false;
    const quat_t back = orientation.conjugate();
    // Undoes the drawing transform in reverse order, position, rotation, then scale, so that the
    // parts can be tested in model space.
    const vec3 ls = unscaled(back.rotate(from - position), params.scale);
    const vec3 le = unscaled(back.rotate(to - position), params.scale);
    host->psm_update_coll_info(psm);
    bool hit = false;
    f32 best = 0.0f;
    vec3 nearest;
    for (u32 p = 0; p < psm->part_count; ++p) {
        if (!psm->part_visible[p]) continue;
        // The part's sphere first: most parts a segment passes are missed without a triangle.
        const vec4& s = psm->parts[p].bsphere;
        if (!segment_near(ls, le, vec3(s.x, s.y, s.z), s.w)) continue;
        vec3 at;
        if (!host->_psm_part_collide(model, &ls, &le, p, &at, 0)) continue;
        // Parts come in no order of distance, so all are tried and the hit closest to the
        // segment's start is kept.
        const f32 d = (at - ls).length_sq();
        if (!hit || d < best) {
            best = d;
            nearest = at;
            hit = true;
        }
    }
    if (hit && point) *point = position + orientation.rotate(scaled(nearest, params.scale));
    return hit;
}

void ambient_animal_t::draw(game_world_t* world)
{
    if (!active() || !model || !world || !gfx_table_find("default")) return;
    vec3 c;
    f32 r = 0.0f;
    world_sphere(&c, &r);
    // Culled by the same sphere the shots are tested against.
    if (!gfx_sphere_visible(&c.x, r)) return;
    axial_t xf;
    xf.identity();
    xf.translate(position);
    // Position, rotation, then scale: the same order world_sphere and ray_test assume, so the
    // animal is hit where it is seen.
    xf.qrotate(orientation);
    (void)xf.scale(params.scale);
    // A failed push queues nothing and skips the pop, keeping the matrix stack balanced.
    if (!gfx_push_mult(&xf.m.m[0][0], &xf.inv.m[0][0])) return;
    (void)world->queue_model_parts(model);
    (void)gfx_pop();
}
