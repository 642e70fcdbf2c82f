/*
 * Flies the pellets of a shot along paths that are computed in full at launch and afterwards only
 * looked up by elapsed time. Setup allocates the pellets, launching aims them, records their paths
 * and may request the bullet camera, and the per-frame handler moves them until the flight ends.
 * Each move is a straight line traced against targets and the world, and the nearer strike stops
 * the pellet. A requested camera holds the flight in a waiting state until the handler starts it,
 * and a flag shared by the ways a flight ends lets its end be reported once.
 */
#include "actors/ballistics/projectile.h"

#include <new>

#include "actors/ballistics/projectile_links.h"
#include "actors/ballistics/shootables_manager.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "world/world.h"

namespace {

constexpr u16 flight_ignored_matters[] = {10, 14};   // faces the flight's world trace passes through
constexpr u32 flight_trace_mode = 5;
constexpr u32 owner_user_placed = 256;    // owners whose hits make impact effects
constexpr u32 owner_user_water = 64;      // a water surface in the trace's hit list
constexpr f32 bound_drop = 50.0f;         // world units below the bounds where a free flight ends
constexpr f32 bound_climb = 5000.0f;      // and above them
constexpr f32 speed_up_rate = 1.5f;       // time speed gained per second of a free flight

// The first character of a console variable, or the fallback when it is not set.
char cvar_first(const char* name, char fallback)
{
    cvar_t* v = host->cvar_get(name);
    const char* text = v ? cvar_t::get_value(v) : nullptr;
    // A variable that does not exist, has no text or has an empty text gives the fallback.
    return text && text[0] ? text[0] : fallback;
}

// Squared distance, for the comparisons of the flight.
f32 distance_sq(const vec3& a, const vec3& b)
{
    return (a - b).length_sq();
}

}  // namespace

// A linked chain: each row's last member points to the next row, and the final one continues into
// object_e::defs. Inserting a row means renumbering the links after it, or rows are skipped.
const evalue_def_t projectile_t::defs[] = {
    {"ballistic_coef", "0.5", ev_float, 0, sizeof(f32), ev_field<&projectile_t::ballistic_coef>, nullptr, nullptr,
     &defs[1]},
    {"muzzle_velocity", "1700.0", ev_float, 0, sizeof(f32), ev_field<&projectile_t::muzzle_velocity>, nullptr,
     nullptr, &defs[2]},
    {"weight", "200.0", ev_float, 0, sizeof(f32), ev_field<&projectile_t::weight>, nullptr, nullptr, &defs[3]},
    {"pellet_count", "1", ev_int, 0, sizeof(i32), ev_field<&projectile_t::pellet_count>, nullptr, nullptr, &defs[4]},
    {"pellet_drift", "0", ev_float, 0, sizeof(f32), ev_field<&projectile_t::pellet_drift>, nullptr, nullptr,
     &defs[5]},
    {"arrow", "false", ev_bool, 0, sizeof(bool), ev_field<&projectile_t::arrow>, nullptr, nullptr, &defs[6]},
    {"model", "", ev_string, 0, projectile_name_size, ev_field<&projectile_t::model>, nullptr, nullptr, &defs[7]},
    {"casing", "", ev_string, 0, projectile_name_size, ev_field<&projectile_t::casing>, nullptr, nullptr, &defs[8]},
    {"projectile_smoke", "", ev_string, 0, projectile_name_size, ev_field<&projectile_t::projectile_smoke>, nullptr,
     nullptr, object_e::defs},
};

const entity_stages_t projectile_t::init_stages = {3, {-10, 0, 10}};
const entity_stages_t projectile_t::destroy_stages = {1, {0}};

projectile_t::projectile_t() = default;

projectile_t::~projectile_t()
{
    free_pellets();
}

projectile_t* projectile_of(entity_base_t* entity)
{
    return entity ? dynamic_cast<projectile_t*>(entity) : nullptr;
}

i32 projectile_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0 || stage != 0) return base;
    if (model[0]) model_bit = projectile_find_bit(this, model);
    if (casing[0]) casing_bit = projectile_find_bit(this, casing);
    // Has to come before make_pellets, which sizes the array by it; zero or a negative count
    // becomes one pellet.
    if (pellet_count <= 0) pellet_count = 1;
    return make_pellets() ? 0 : -1;
}

bool projectile_t::make_pellets()
{
    // A second call keeps the existing array, whose length is pellet_count, so that count must not
    // change while the array exists.
    if (pellets) return true;
    const size_t bytes = sizeof(pellet_t) * static_cast<size_t>(pellet_count);
    void* memory = host->mem_sys_alloc(bytes);
    if (!memory) {
        error("cannot allocate %d pellets (%u bytes)", pellet_count, static_cast<u32>(bytes));
        return false;
    }
    pellets = static_cast<pellet_t*>(memory);
    for (i32 i = 0; i < pellet_count; ++i) {
        pellet_t* p = ::new (&pellets[i]) pellet_t();
        p->ballistics.init();
        if (projectile_smoke[0]) (void)p->trail.load(projectile_smoke);   // a failed load is reported by the system
        p->trail.emitting = false;
        p->puff.emitting = false;
        p->smoke.emitting = false;
    }
    return true;
}

void projectile_t::free_pellets()
{
    if (!pellets) return;
    for (i32 i = 0; i < pellet_count; ++i) {
        // ballistics_t has no destructor that releases its points, so they go back to the host
        // before the pellet is destroyed.
        pellets[i].ballistics.free();
        pellets[i].~pellet_t();
    }
    host->mem_sys_free(pellets);
    pellets = nullptr;
}

void projectile_t::destroy(i32 stage)
{
    if (stage == 0) {
        free_pellets();
        // request_bullet_cam switched the input impulses off; without this, removing the
        // projectile during the camera would leave them off.
        if (cam_state != bullet_cam_off) host->inp_handle_impulses(true);
    }
    object_e::destroy(stage);
}

char projectile_t::bullet_cam_mode() const
{
    const def_obj_t* context = game_get_context();
    const bool minigame = context && context->get_int("game_type", 0) == 8;
    // Read by launch as '0' for no bullet camera, '2' for a camera with or without a target on the
    // path, and anything else for one only when there is such a target. Without a context the
    // ordinary variable applies.
    return minigame ? cvar_first("g_mini_bullet_time", '0') : cvar_first("g_bullet_time", '1');
}

void projectile_t::launch(const vec3& from, const vec3& aim, const vec3& wind, f32 sight_height, f32 sights_elevation)
{
    projectile_eval_shot(this);
    shot_closed = false;
    // Must be set before the pellets are aimed, since aim_pellet adds it to every recorded
    // position.
    origin = from;
    for (i32 i = 0; pellets && i < pellet_count; ++i) aim_pellet(&pellets[i], aim, wind, sight_height, sights_elevation);
    flight_time = 0.0f;
    flight_state = flight_flying;
    cam_state = bullet_cam_off;
    plane_ended = false;
    target_on_path = false;
    target_near = false;
    target_pellet = 0;
    locked = false;
    lock_pending = false;
    locked_node = nullptr;

    const char mode = bullet_cam_mode();
    if (mode == '0' || !pellets) return;
    search_path();
    if (!target_on_path && mode != '2') return;
    request_bullet_cam(game_world_bridge(proc));
}

// Copies the shot's values into the pellet, turns it by its drift and records its trajectory in
// world units.
void projectile_t::aim_pellet(pellet_t* p, const vec3& aim, const vec3& wind, f32 sight_height, f32 sights_elevation)
{
    ballistics_t& b = p->ballistics;
    b.drag_model = 0;
    b.ballistic_coef = ballistic_coef;
    b.muzzle_velocity = muzzle_velocity;
    b.weight = weight;
    b.sight_height = sight_height;
    b.sights_elevation = sights_elevation;
    f32 pitch = aim.x;
    f32 yaw = aim.y;
    // A single pellet flies exactly where it is aimed. Otherwise each axis draws a sign and a size
    // of its own, and pellet_drift scales the size in degrees, the unit of the angles.
    if (pellet_count > 1) {
        const f32 s1 = host->sys_rand() > 0.5f ? 1.0f : -1.0f;
        const f32 s2 = host->sys_rand() > 0.5f ? 1.0f : -1.0f;
        const f32 r1 = host->sys_rand();
        const f32 r2 = host->sys_rand();
        yaw += r1 * s1 * pellet_drift;
        pitch += r2 * s2 * pellet_drift;
    }
    const vec3 angles(pitch, yaw, 0.0f);
    const bool recorded = arrow ? b.trajectory(projectile_arrow_steps, projectile_arrow_every, angles, wind)
                                : b.trajectory(projectile_bullet_steps, projectile_bullet_every, angles, wind);
    // Turns feet from the launch point into world coordinates, once and in place; the flight code
    // after this reads world units. The energies and times are left alone.
    for (i32 i = 0; i < b.point_count; ++i) b.points[i].position = origin + b.points[i].position * projectile_units_per_foot;
    p->hit = false;
    p->prev_index = 0;
    // The index names the end of the current segment, which runs from index - 1 to index, so the
    // first one ends at 1 and a flight needs two points.
    p->index = 1;
    if (!recorded || b.point_count < 2) {
        p->finished = true;   // nothing recorded (no memory for the points): nothing flies
        return;
    }
    p->finished = false;
    p->position = b.points[0].position;
    // Gives a pellet that strikes on its first move a direction, because a finished pellet is
    // oriented by its last move.
    p->last_move = b.points[1].position - b.points[0].position;
}

// The launch's search for a target on the path: the first segment of any pellet, in order, that
// meets a target gives that pellet and the nearest target point.
void projectile_t::search_path()
{
    for (i32 i = 0; i < pellet_count; ++i) {
        const ballistics_t& b = pellets[i].ballistics;
        for (i32 s = 1; s < b.point_count; ++s) {
            vec3 point;
            if (!projectile_trace_quiet(this, b.points[s - 1].position, b.points[s - 1].position, b.points[s].position,
                                        &point))
                continue;
            target_on_path = true;
            target_pellet = i;
            target_point = point;
            return;
        }
    }
}

void projectile_t::request_bullet_cam(game_bridge_t* bridge)
{
    const f32 speed = muzzle_velocity * projectile_units_per_foot;
    // Slows time so that the pellet covers about 3000 world units per real second: 30000 units/s
    // gives 0.1.
    f32 ts = 3000.0f / speed;
    if (target_on_path) {
        // Slower still for a close target, so that reaching it takes about two seconds. At 30000
        // units/s and 4000 units away this gives 0.067 instead of 0.1; the change comes below 6000
        // units whatever the speed.
        const f32 approach = (target_point - origin).length() / (2.0f * speed);
        if (approach < ts) {
            ts = approach;
            target_near = true;
        }
    }
    saved_time_speed = ts;
    camera_factor = 0.0f;
    // Stops the pellets from moving until the handler has called start_bullet_cam.
    flight_state = flight_waiting;
    cam_state = bullet_cam_requested;
    host->inp_handle_impulses(false);
    if (bridge) bridge->time_speed = ts;
    projectile_suspend_weapon(this, true);
    projectile_hud_fade(this, true);
    projectile_bullet_cam_tip(this);
    set_trails(true);
}

void projectile_t::start_bullet_cam(game_bridge_t* bridge)
{
    if (bridge && item) {
        if (bridge->camera_override) host->ci_dec_refs(bridge->camera_override);
        bridge->camera_override = item;
        host->ci_inc_refs(item);
    }
    flight_state = flight_flying;
    cam_state = bullet_cam_following;
    if (def_obj_t* context = game_get_context()) (void)context->set_bool("bullet_time", true);
    if (bridge) {
        saved_near_clip = bridge->near_clip;
        bridge->near_clip = projectile_camera_clip;
    }
}

void projectile_t::set_trails(bool on)
{
    for (i32 i = 0; pellets && i < pellet_count; ++i) pellets[i].trail.emitting = on;
}

void projectile_t::finish()
{
    flight_state = flight_done;
    set_trails(false);
}

// The level controller hears of the shot's end once, however the flight ends.
void projectile_t::close_shot()
{
    if (shot_closed) return;
    // Set before the call, so that a nested close_shot would find the shot already closed.
    shot_closed = true;
    projectile_end_shot(this);
}

void projectile_t::stop_pellet(pellet_t* p)
{
    p->finished = true;
    p->trail.emitting = false;
}

void projectile_t::handler()
{
    game_world_t* world = game_world_of(proc);
    // Two clocks: dt moves the pellets, puffs and smoke, while the trails and the end timer run on
    // the system's own frame time. Without a world they are the same.
    const f32 dt = world ? world->frame_time() : host->sys_get_lastdelta();
    const f32 frame = host->sys_get_lastdelta();
    // Runs in the done state too, so the impact effects of stopped pellets play on after the
    // flight, but not while the flight waits for its camera.
    if (flight_state != flight_waiting) {
        for (i32 i = 0; pellets && i < pellet_count; ++i) {
            if (!pellets[i].finished) continue;
            pellets[i].puff.update(dt);
            pellets[i].smoke.update(dt);
        }
    }
    if (flight_state == flight_flying && pellets) {
        object_e::handler();
        flight_time += dt;
        physproc* physics = world ? world->physics() : nullptr;
        for (i32 i = 0; i < pellet_count; ++i) {
            // get_energy_at answers for this pellet, so it must be set before the move that may
            // strike something.
            current_pellet = i;
            if (!fly_pellet(&pellets[i], physics)) return;
            pellets[i].trail.update(frame);
        }
        bool flying = false;
        for (i32 i = 0; i < pellet_count; ++i) flying = flying || !pellets[i].finished;
        if (!flying) {
            close_shot();
            finish();
            if (plane_ended) stop_bullet_cam();
        }
    }
    end_timer -= frame;
    // Placed after the movement, so the pellets first move in the next call, with flight_time
    // still at 0 until then.
    if (flight_state == flight_waiting && cam_state == bullet_cam_requested) start_bullet_cam(game_world_bridge(proc));
}

bool projectile_t::fly_pellet(pellet_t* p, physproc* physics)
{
    p->prev_index = p->index;
    if (p->finished) return true;
    const ballistics_t& b = p->ballistics;
    while (p->index < b.point_count && b.points[p->index].time < flight_time) ++p->index;
    if (p->index >= b.point_count) {
        // The pellet ran out of its trajectory without a hit: the whole flight ends.
        stop_pellet(p);
        finish();
        close_shot();
        return false;
    }
    const trajectory_point_t& a = b.points[p->index - 1];
    const trajectory_point_t& c = b.points[p->index];
    const f32 span = c.time - a.time;
    // With records at 0.10 s and 0.14 s, a flight time of 0.11 s gives 0.25 of the segment. Two
    // records with equal times give the segment's end.
    const f32 t = span > 0.0f ? (flight_time - a.time) / span : 1.0f;
    const vec3 to = vec3::lerp(a.position, c.position, t);

    vec3 target_at;
    part_hit_t record;
    shootable_node_t* node = projectile_trace_targets(this, p->position, p->position, to, &target_at, &record);
    const cd_hit_t* world_hit = nullptr;
    if (physics) {
        const cd_filter_t filter{&cd_filter_by_mode, flight_trace_mode};
        world_hit = phys_trace(physics, &p->position, &to, &filter, flight_ignored_matters,
                               sizeof(flight_ignored_matters) / sizeof(flight_ignored_matters[0]), 0);
    }
    if (!node && !world_hit) {
        fly_free(p, to);
        return true;
    }
    const f32 target_d = node ? distance_sq(target_at, p->position) : 0.0f;
    // On equal distance the target wins over the world. Squared distances suffice, as only their
    // order matters.
    if (node && (!world_hit || target_d <= distance_sq(world_hit->point, p->position))) {
        const vec3 from = p->position;
        // Called while the index still names the struck segment, which get_energy_at needs for the
        // energy at the point.
        projectile_hit_target(this, node, &record, from, to, target_at);
        p->hit = true;
        stop_pellet(p);
        p->position = target_at;
        p->index = p->prev_index;
        if (cam_state != bullet_cam_off && !locked && !lock_pending) {
            locked_node = node;
            lock_pending = true;
        }
        return true;
    }
    const cd_hit_t hit = *world_hit;   // the hit list changes with the next trace
    hit_world(p, hit);
    return true;
}

void projectile_t::fly_free(pellet_t* p, const vec3& to)
{
    vec3 min, max;
    const bool bounded = projectile_level_bounds(this, &min, &max);
    // True when the camera is on without a target on the path; such a flight may leave the level's
    // box and is held by other limits.
    const bool free_camera = cam_state != bullet_cam_off && !target_on_path;
    if (bounded && !free_camera) {
        // Height is not tested here, so an ordinary shot may rise above the box and come back
        // down.
        if (to.x < min.x || to.x > max.x || to.z < min.z || to.z > max.z) {
            stop_pellet(p);   // at its old position, without effects
            return;
        }
    } else if (bounded) {
        game_bridge_t* bridge = game_world_bridge(proc);
        if (distance_sq(to, origin) > projectile_far_units * projectile_far_units) {
            if (cam_state == bullet_cam_following) {
                cam_state = bullet_cam_ending;
                end_timer = 1.0f;
                if (bridge) saved_time_speed = bridge->time_speed;
            }
        } else if (bridge) {
            game_world_t* world = game_world_of(proc);
            const f32 dt = world ? world->frame_time() : host->sys_get_lastdelta();
            bridge->time_speed = bridge->time_speed + speed_up_rate * dt < 1.0f ? bridge->time_speed + speed_up_rate * dt
                                                                                 : 1.0f;
        }
        if (to.y < min.y - bound_drop || to.y > max.y + bound_climb) {
            stop_pellet(p);
            return;
        }
        vec4 planes[4];
        projectile_bound_planes(min, max, planes);
        for (const vec4& plane : planes) {
            if (!point_left(to, plane)) continue;
            stop_pellet(p);
            plane_ended = true;
            return;
        }
    }
    p->last_move = to - p->position;
    p->position = to;
}

void projectile_bound_planes(const vec3& min, const vec3& max, vec4 planes[4])
{
    // Turning the x axis by 60 degrees gives components of 0.5 and 0.866 in size, so each normal
    // below has unit length and its plane leans 30 degrees from the horizontal. Two pass through
    // the lower corner and two through the upper, all at mid height.
    const vec3 v = normal_rotate(vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 60.0f));
    const f32 cy = (min.y + max.y) * 0.5f;
    const vec3 low(min.x, cy, min.z), high(max.x, cy, max.z);
    construct_equation(low, vec3(0.0f, -v.y, v.x), &planes[0]);
    construct_equation(high, vec3(-v.x, -v.y, 0.0f), &planes[1]);
    construct_equation(high, vec3(0.0f, -v.y, -v.x), &planes[2]);
    construct_equation(low, vec3(v.x, -v.y, 0.0f), &planes[3]);
}

// Step g: the struck feature's normal and matter, the water on the way, then the effects.
void projectile_t::hit_world(pellet_t* p, const cd_hit_t& hit)
{
    vec3 normal = hit.normal;
    // Stays -1 when the struck feature yields no matter and no water was crossed.
    i32 matter = -1;
    bool allowed = true;
    if (hit.geom) {
        cd_prim_t rec;
        rec.feature = hit.feature;
        rec.parts = cd_part_matter | cd_part_plane;
        if (hit.feature != cd_no_feature && hit.geom->get_primitive(&rec, true)) {
            if (rec.parts & cd_part_matter) matter = static_cast<i32>(rec.matter & 0xff);
        }
        const auto* owner = static_cast<const entity_base_t*>(hit.geom->owner_entity);
        if (const vec3* grid_normal = projectile_grid_normal(hit)) normal = *grid_normal;
        // A water surface is an owner too: its strike makes the water's effects.
        if (owner) allowed = owner->match_type_user(owner_user_placed, match_only) ||
                             owner->match_type_user(owner_user_water, match_any);
    }
    stop_pellet(p);
    p->position = hit.point;
    p->index = p->prev_index;
    vec3 at = hit.point;
    // The first water surface in the list takes over the matter and the place of the effects,
    // while the pellet itself stays at the traced hit and the normal remains that of the struck
    // feature.
    if (const cd_hit_list_t* list = phys_hit_list()) {
        for (const cd_hit_node_t* n = list->first(); n; n = n->next) {
            const auto* owner = n->hit.geom ? static_cast<const entity_base_t*>(n->hit.geom->owner_entity) : nullptr;
            if (!owner || !owner->match_type_user(owner_user_water, match_any)) continue;
            matter = projectile_water_matter;
            at = n->hit.point;
            break;
        }
    }
    // A strike on an owner that passes neither test stops the pellet but makes no effects.
    if (allowed) hit_effects(p, normal, matter, at);
}

quat_t projectile_t::pellet_orientation(const pellet_t& p) const
{
    if (!p.finished) return segment_orientation(p);
    quat_t q;
    q.set_cartes(p.last_move);
    return q;
}

quat_t projectile_t::segment_orientation(const pellet_t& p) const
{
    quat_t q;
    const ballistics_t& b = p.ballistics;
    if (b.point_count < 2) return q;
    // Clamped to 1 and the last point so that at - 1 is a valid start: with 10 points, index 0
    // becomes 1 and index 10 becomes 9.
    const i32 at = p.index < b.point_count ? (p.index > 0 ? p.index : 1) : b.point_count - 1;
    const trajectory_point_t& a = b.points[at - 1];
    const trajectory_point_t& c = b.points[at];
    quat_t next;
    q.set_cartes(c.position - a.position);
    if (at + 1 < b.point_count) next.set_cartes(b.points[at + 1].position - c.position);
    else next = q;
    const f32 span = c.time - a.time;
    f32 t = span > 0.0f ? (flight_time - a.time) / span : 1.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // Blends from this segment's direction to the next one's, so at t = 1 the pellet already
    // points as it will at the start of the next segment and does not snap round.
    return quat_t::slerp(q, next, t);
}

f32 projectile_t::get_energy_at(const vec3& point) const
{
    if (!pellets || current_pellet < 0 || current_pellet >= pellet_count) return 0.0f;
    const pellet_t& p = pellets[current_pellet];
    const ballistics_t& b = p.ballistics;
    if (b.point_count <= 0) return 0.0f;
    const i32 at = p.index < b.point_count ? p.index : b.point_count - 1;
    const i32 before = at > 0 ? at - 1 : 0;
    // The energy falls linearly with the distance from the segment's first point towards its
    // end; a point beyond either end takes that end's energy. The two recorded energies are some
    // 75 feet apart for a bullet, so the straight line stays within a few per cent of the curve.
    const trajectory_point_t& a = b.points[before];
    const trajectory_point_t& c = b.points[at];
    const f32 length = (c.position - a.position).length();
    f32 t = length > 0.0f ? (point - a.position).length() / length : 1.0f;
    if (t > 1.0f) t = 1.0f;
    // Between 2000 and 1800 ft-lbf, a quarter of the way gives 1950.
    return a.energy + (c.energy - a.energy) * t;
}

void projectile_t::draw()
{
    game_world_t* world = game_world_of(proc);
    if (!pellets || !world) return;
    // Ordinary bullets are not drawn; an arrow is, and so is any pellet under the bullet camera,
    // given a model that was found.
    const bool show_model = (arrow || cam_state != bullet_cam_off) && flight_state == flight_flying && model_bit >= 0;
    for (i32 i = 0; i < pellet_count; ++i) {
        pellet_t& p = pellets[i];
        if (show_model) projectile_draw_bit(this, model_bit, p.position, pellet_orientation(p));
        particle_system_t* systems[3] = {&p.trail, p.finished ? &p.puff : nullptr, p.finished ? &p.smoke : nullptr};
        for (particle_system_t* s : systems) {
            r_proto_t* proto = s ? s->draw() : nullptr;
            if (!proto) continue;
            (void)world->queue_proto(proto);
            (void)gfx_proto_release(proto);
        }
    }
}

hit_projectile_t* hit_projectile_of(projectile_t* projectile)
{
    // An implicit conversion, so a null projectile comes back as null.
    return projectile;
}
