// The simple animal's frame and movement: root motion, turning, spoor and blood, the ground,
// the movement status and the steering over the navigation mesh.
#include <algorithm>
#include <cmath>

#include "ai/environment/ai_environment.h"
#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/path_search.h"
#include "ai/simple/ai_simple.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "render/render.h"
#include "tolv/entity_item.h"

namespace {

constexpr f32 turn_circle = 6.2831855f;   // the turn's slowing by speed
constexpr f32 turn_floor = 314.15927f;    // and at rest
constexpr f32 turn_blend_gain = 5.0f;     // the approach blend's extra turn
constexpr f32 wall_inset = 1.0f;         // units inside a wall a step slid along it ends: on the
                                         //   edge itself the ground under the body may be the
                                         //   wall's own face
constexpr f32 held_share = 0.02f;        // a step at a wall of which less than this share is left
                                         //   holds the animal there
constexpr f32 held_window = 1.0f;        // s of steps at a wall over which the ground made is weighed
constexpr f32 held_progress = 0.1f;      // less ground than this share of what the steps asked for
                                         //   over held_window holds the animal there
constexpr f32 min_turn_speed = 0.005f;    // units per second below which the body does not turn
constexpr f32 wall_bend_speed = 150.0f;   // units per second above which walls bend the body: a
                                          //   trot (200) or a gallop (450)
constexpr f32 wall_turn_rate = 360.0f;    // degrees per second at the most that walls turn a body
constexpr f32 direct_pull_back = 0.25f;   // the direct approach's point is pulled back by this x distance
constexpr f32 wander_turn = 6.2831855f;   // rad: the wander point's angle is a draw x this

// The y of a x b: positive when b lies counter-clockwise of a seen from above.
f32 cross_y(const vec3& a, const vec3& b) { return a.z * b.x - a.x * b.z; }

vec3 flat_unit(const vec3& v, const vec3& fallback)
{
    vec3 f(v.x, 0.0f, v.z);
    return f.normalize() > 0.0f ? f : fallback;
}

f32 flat_distance_sq(const vec3& a, const vec3& b)
{
    const f32 dx = a.x - b.x;
    const f32 dz = a.z - b.z;
    return dx * dx + dz * dz;
}

bool facing_within(const vec3& heading, const vec3& facing)
{
    return std::acos(std::clamp(heading.dot(facing), -1.0f, 1.0f)) <= ai_simple_facing_tolerance;
}

}  // namespace

vec3 ai_simple_t::take_root_motion()
{
    pba_inst_t* inst = instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    vec3 delta(0.0f, 0.0f, 0.0f);
    if (!psm) return delta;
    host->psm_get_move_delta(psm, &delta);
    host->psm_reset_move_delta(psm);
    return delta;
}

// The eight steps of a frame: the body's own handler and its model's behaviours advanced by the
// frame (their ends tick the brain and finish the death); root motion (a jump above 300 units is
// dropped); turning; spoor; blood; the move; the ground test every 0.2 s; the orientation blend.
// The model is queued for drawing by the draw alone, at the body's place and only while it is
// in view: queued here as well, every animal would be skinned and drawn a second time each
// frame, seen or not, at whatever transform the graphics stack held.
void ai_simple_t::handler()
{
    run_frame();
    note_sensed();   // what the others' brains sense of it for the rest of the frame
}

void ai_simple_t::run_frame()
{
    animal_t::handler();
    if (game_world_t* w = game_world_of(proc); w && model) pba_inst_update(model, w->frame_time());
    if (state & ai_simple_out) {
        if (!(body_flags & animal_body_geom_inserted) && !(state & ai_simple_bagged)) set_carcass(true);
        return;
    }
    if (!model) return;
    game_world_t* world = game_world_of(proc);
    const f32 dt = world ? world->frame_time() : 0.0f;
    if (!(dt > 0.0f)) return;

    vec3 delta = take_root_motion();
    if (delta.length_sq() > ai_simple_max_root_motion_sq) delta = vec3(0.0f, 0.0f, 0.0f);
    delta *= scale.z;
    const f32 d = delta.length();
    speed = d / dt;

    turn_towards_desired(d, dt);
    bend_body_from_walls(dt);
    update_status();
    leave_spoor(d, dt);
    run_blood_timer(dt);

    quat_t yaw;
    yaw.set_cartes(heading);
    const vec3 before = position;
    position += yaw.rotate(delta);
    keep_on_navigation(before, dt);
    forward = heading;

    test_ground(dt);
    blend_orientation(dt);
    if (state & ai_simple_out) set_carcass(true);
}

ai_sensed_t ai_simple_t::sensed_record() const
{
    ai_sensed_t r;
    r.position = position;
    r.strength = (score_max != 0.0f ? score / score_max : 0.0f) * ai_strength_score_scale + weight;
    r.species_index = species_index;
    r.gender = gender;
    r.in_play = (state & ai_simple_out) ? 0u : 1u;
    return r;
}

void ai_simple_t::note_sensed()
{
    ai_environment_t* env = environment();
    if (!env || !env->sensed || env_index < 0 || static_cast<u32>(env_index) >= env->animal_count) return;
    if (env->simples[env_index] == this) env->sensed[env_index] = sensed_record();
}

void ai_simple_t::turn_towards_desired(f32 distance, f32 dt)
{
    if (steering_mesh && turn_side_decided) {
        const u8 side = cross_y(heading, desired) < 0.0f ? 1 : 0;
        if (side != turn_side) {
            ai_environment_t* env = environment();
            vec3 point;
            if (env && env->path_steer(route, position, goal_point, &point)) steer_point = point;
            turn_side_decided = 0;
        }
    }
    const f32 v = distance / dt;
    if (!(v > min_turn_speed)) return;
    const f32 degrees = distance / (turn_circle * v + turn_floor) * 180.0f;
    turn_heading(desired, degrees * (1.0f + turn_blend_gain * approach_blend));
}

// The turn stops at the direction rather than swinging past it.
void ai_simple_t::turn_heading(const vec3& towards, f32 degrees)
{
    const f32 apart = std::acos(std::clamp(heading.dot(towards), -1.0f, 1.0f)) * 57.295776f;
    degrees = std::min(degrees, apart);
    if (cross_y(heading, towards) < 0.0f) degrees = -degrees;
    quat_t turn;
    turn.set(vec3(0.0f, 1.0f, 0.0f), degrees);
    heading = flat_unit(turn.rotate(heading), heading);
}

// A running body's heading is bent along the nearest wall ahead of it in the cell it stands in,
// the nearer the more, whatever way the animal wants to go. Its own turn, at a trot or a gallop on
// a circle of some 500 to 1,000 units' radius, cannot take it along a wall it comes within 200
// units of: it would reach the wall still facing into it and go on along the wall's edge with its
// body turned into the wall (and stand there so when it stops). At a walk, on a circle of some
// 220 units, its body keeps turning at its own rate alone, and may face into a wall it goes along
// to the gap it wants to turn into. The bend turns the body by at most wall_turn_rate a second, so
// that a wall met close ahead, or the two walls of a corner bending it each its own way, never
// whip it round within a frame.
void ai_simple_t::bend_body_from_walls(f32 dt)
{
    if (!(speed > wall_bend_speed)) return;
    ai_environment_t* env = environment();
    nav_mesh_t* mesh = env ? env->navigation : nullptr;
    nav_step_t head;
    u32 index = 0;
    if (!mesh || route.empty() || !route.head_step(&head) || !standing_cell(mesh, head, position, &index)) return;
    vec3 bent = heading;
    if (mesh->bend_along_walls(index, position, &bent, &avoidance, nav_category))
        turn_heading(flat_unit(bent, heading), wall_turn_rate * dt);
}

void ai_simple_t::leave_spoor(f32 distance, f32 dt)
{
    if (!(distance / dt > ai_simple_spoor_speed) || !(spoor_distance > 0.0f)) return;
    spoor_counter += distance;
    if (spoor_counter <= spoor_distance) return;
    spoor_counter -= spoor_distance;
    lay_spoor();
}

// A light bleeding drops blood every 20 s; a heavier one the more often the more it bleeds.
void ai_simple_t::run_blood_timer(f32 dt)
{
    if (!(state & ai_simple_hit)) return;
    blood_timer -= dt;
    if (blood_timer > 0.0f) return;
    if (bleed_total <= ai_simple_blood_light) {
        blood_timer = ai_simple_blood_rest;
    } else {
        const f32 r = host->sys_rand();
        blood_timer = (10.0f / bleed_total) * 2.0f * (r + 1.0f);
    }
    lay_blood(1);
}

// A step out of the cell the animal stands in across one of its walls (the level's edge, a hole's
// rim, or the edge of a cell the animal's category may not enter) ends just inside the wall: the
// part of it across the wall is taken off, so that an animal the walls could not turn in time
// goes on along the wall while its body turns at its own rate, rather than walking off the ground
// it can stand on or into ground closed to it, or standing at the wall until it faces along it.
// The step ends wall_inset units inside, on the cell's own ground rather than on the line where
// the wall's face rises. A step that still crosses a wall once taken back (into a corner) is not
// taken at all. The cell is the route's head cell, or the cell found under the animal when it has
// left that one; a step that starts off the navigation is not held. A step held at a wall of a
// cell other than the route's (less than held_share of it left) starts the route anew from there,
// and so do such steps that over held_window made less than held_progress of the ground they asked.
void ai_simple_t::keep_on_navigation(const vec3& before, f32 dt)
{
    const auto free_step = [this] { held_time = 0.0f; };
    ai_environment_t* env = environment();
    nav_mesh_t* mesh = env ? env->navigation : nullptr;
    nav_step_t head;
    if (!mesh || route.empty() || !route.head_step(&head)) return free_step();
    const f32 step_sq = flat_distance_sq(position, before);
    u32 index = 0;
    if (!standing_cell(mesh, head, before, &index)) return free_step();
    const nav_cell_t* cell = mesh->cell(index);
    if (!cell || cell->edge_count == 0) return free_step();
    const nav_edge_t* edges = cell->edges();
    const auto closed = [&](u32 e) {
        const nav_cell_t* across = (edges[e].flags & nav_edge_linked) ? mesh->cell(edges[e].neighbour_cell) : nullptr;
        return !(across && nav_type_passable(across->type(), nav_category));
    };
    bool slid = false;
    for (u32 e = 0; e < cell->edge_count; ++e) {
        if (!closed(e)) continue;
        const f32 beyond = mesh->edge_distance(index, e, position);
        if (!(beyond > -wall_inset)) continue;
        // Only a step that crosses the wall, or comes nearer to it than the inset, is taken back.
        if (!(beyond > 0.0f) && !(beyond > mesh->edge_distance(index, e, before))) continue;
        const vec3& n = mesh->edge_plane(index, e).normal;
        position.x -= n.x * (beyond + wall_inset);
        position.z -= n.z * (beyond + wall_inset);
        slid = true;
    }
    if (!slid) return free_step();
    for (u32 e = 0; e < cell->edge_count; ++e)
        if (closed(e) && mesh->edge_distance(index, e, position) > 0.0f) {
            position = before;
            break;
        }
    const bool walled = index != head.cell;
    const bool held_now = walled && flat_distance_sq(position, before) < step_sq * held_share * held_share;
    if (held_over_time(walled, before, std::sqrt(step_sq), dt) || held_now) follow_own_cell(mesh);
}

// A step slid along a wall keeps most of its length, and one cut across a corner is taken back
// for a frame or two; an animal facing nearly along the way into the wall keeps a little of each
// step, less and less as its body turns that way, and creeps along the wall without coming away.
// So the ground it made over held_window of such steps, not one step, tells whether it is held.
bool ai_simple_t::held_over_time(bool walled, const vec3& before, f32 asked, f32 dt)
{
    if (!walled) {
        held_time = 0.0f;
        return false;
    }
    if (!(held_time > 0.0f)) {
        held_from = before;
        held_ground = 0.0f;
    }
    held_time += dt;
    held_ground += asked;
    if (held_time < held_window) return false;
    const f32 made = std::sqrt(flat_distance_sq(position, held_from));
    held_time = 0.0f;
    return made < held_ground * held_progress;
}

// A failed drop is tried again from the centre of the cell the route stands in; when that fails
// too the animal leaves play.
void ai_simple_t::test_ground(f32 dt)
{
    ground_timer += dt;
    if (ground_timer < ai_simple_ground_period) return;
    // The next test falls a period after this one's time, not after this frame, so that the
    // phases a herd's bodies started with hold; a frame longer than a period keeps the phase too.
    ground_timer = std::fmod(ground_timer - ai_simple_ground_period, ai_simple_ground_period);
    ++ground_tests;
    const quat_t before = orientation;
    bool dropped = drop();
    if (!dropped) {
        ai_environment_t* env = environment();
        nav_mesh_t* mesh = env ? env->navigation : nullptr;
        nav_step_t head;
        vec3 centre;
        if (mesh && route.head_step(&head) && mesh->cell_centre(head.cell, &centre)) {
            position = centre;
            dropped = drop();
        }
    }
    if (!dropped) {
        error("cannot drop animal (and tryied hard) !");
        state |= ai_simple_out | ai_simple_bagged;
        return;
    }
    // What the drop turned beyond the heading is the ground's tilt, kept until the next test.
    quat_t yaw;
    yaw.set_cartes(heading);
    ground_tilt = view_state == animal_view_near ? orientation * yaw.conjugate() : quat_t{};
    ground_tilt.normalize();
    orient_from = before;
    orient_timer = ai_simple_ground_period;
}

void ai_simple_t::blend_orientation(f32 dt)
{
    quat_t yaw;
    yaw.set_cartes(heading);
    quat_t target = ground_tilt * yaw;
    target.normalize();
    if (orient_timer > 0.0f) {
        orient_timer = std::max(0.0f, orient_timer - dt);
        orientation = quat_t::slerp(orient_from, target, 1.0f - orient_timer / ai_simple_ground_period);
    } else {
        orientation = target;
    }
    draw_position = position;
    draw_orientation = orientation;
    body_flags |= animal_body_pose_changed;
}

// ---- movement status -------------------------------------------------------------------------

void ai_simple_t::set_goal(u8 mode, const vec3& point, const vec3& facing, f32 arrival, f32 near_r, f32 far_r,
                           bool direct)
{
    goal_mode = mode;
    goal_point = point;
    goal_centre = point;
    goal_facing = flat_unit(facing, goal_facing);
    arrival_radius = arrival;
    near_radius = near_r;
    far_radius = far_r;
    arrival_sq = arrival * arrival;
    near_sq = near_r * near_r;
    far_sq = far_r * far_r;
    direct_approach = direct ? 1 : 0;
    status = ai_move_near;
    route_complete = 0;
}

// Each animal draws its own point, so that animals resting, feeding or drinking around one
// centre spread over it instead of gathering on it. A radius of 0 or less keeps the centre; a
// wander factor of -1 or less gives no other, and nothing is drawn for it.
//
// The reach passes the arrival radius, so near the map's edge a point can fall off the ground
// the animal can stand and leave its marks on. The point is placed on the navigation of the
// animal's category: one off it comes back toward the centre along its own way, halving its
// distance, and one still off after ai_wander_pullbacks halvings takes the centre's place on the
// navigation. Without navigation the point stays as drawn.
void ai_simple_t::set_wander_goal()
{
    if (wander_factor == ai_wander_undrawn) wander_factor = host->sys_rand() - 0.5f;
    f32 radius = 0.0f, angle = 0.0f;
    if (wander_factor > -1.0f) {
        const f32 r1 = host->sys_rand();
        const f32 r2 = host->sys_rand();
        radius = r2 * (wander_factor + 1.0f) * arrival_radius * ai_wander_spread;
        angle = r1 * wander_turn;
    }
    const vec3 way(std::cos(angle), 0.0f, std::sin(angle));
    goal_point = goal_centre;
    if (radius > 0.0f) goal_point += way * radius;
    if (const ai_environment_t* env = environment()) {
        vec3 placed;
        bool inside = false;
        bool on_navigation = env->place_on_navigation(goal_point, &placed, &inside, nav_category);
        for (u32 pull = 0; on_navigation && !inside && radius > 0.0f && pull < ai_wander_pullbacks; ++pull) {
            radius *= 0.5f;
            on_navigation = env->place_on_navigation(goal_centre + way * radius, &placed, &inside, nav_category);
        }
        if (on_navigation && !inside) on_navigation = env->place_on_navigation(goal_centre, &placed, &inside, nav_category);
        if (on_navigation) goal_point = placed;
    }
    far_radius = ai_wander_far;
    near_radius = ai_wander_near;
    far_sq = far_radius * far_radius;
    near_sq = near_radius * near_radius;
    arrival_sq = arrival_radius * arrival_radius;
    status = ai_move_near;
    route_complete = 0;
}

void ai_simple_t::restart_movement()
{
    restart_path();
    movement_update();
}

u32 ai_simple_t::compute_status() const
{
    const f32 dsq = flat_distance_sq(goal_point, position);
    switch (goal_mode) {
    case ai_goal_point:
        return dsq <= far_sq ? ai_move_arrived : ai_move_near;
    case ai_goal_reach:
    case ai_goal_follow:
        if (dsq <= arrival_sq) {
            if (dsq > far_sq) return ai_move_turning;
            return !direct_approach || facing_within(heading, goal_facing) ? ai_move_arrived : ai_move_turning;
        }
        return dsq <= near_sq ? ai_move_near : ai_move_far;
    default:
        return ai_move_far;
    }
}

// An arrival dispatches the command, whose new goal restarts the movement, whose update reads the
// status again: a goal the animal stands within at once (a food appetite's attractor and the spot
// drawn around it, each within the other's reach) would dispatch the command inside itself for
// ever. Past ai_simple_dispatch_nesting the arrival is kept in the status for the command's next
// read instead.
void ai_simple_t::update_status()
{
    const u32 now = compute_status();
    const bool arrived = now == ai_move_arrived && status != ai_move_arrived;
    status = now;
    if (!arrived || dispatch_depth >= ai_simple_dispatch_nesting) return;
    ++dispatch_depth;
    dispatch_command();
    --dispatch_depth;
}

u32 ai_simple_t::read_status()
{
    u32 s = status;
    if (goal_mode == ai_goal_point && s < ai_move_standing && flat_distance_sq(goal_point, position) <= arrival_sq)
        s = ai_move_standing;
    const u32 result = s > status_read ? s + 1 : s;
    status_read = s;
    return result;
}

// ---- steering --------------------------------------------------------------------------------

void ai_simple_t::move_step()
{
    if (state & (ai_simple_dead | ai_simple_out)) return;
    if ((goal_mode == ai_goal_follow || goal_mode == ai_goal_flee_entity) && goal_entity) {
        if (entity_base_t* followed = entity_of(goal_entity)) {
            if (auto* placed = dynamic_cast<object_e*>(followed)) {
                goal_point = placed->position;
                if ((goal_point - position).length_sq() < ai_simple_follow_restart_sq) restart_path();
            }
        }
    }
    movement_update();
}

// The route is planned before the steering point is read, so that a fresh goal is steered for
// in the same update; the environment then turns the animal from its nearest neighbour.
void ai_simple_t::movement_update()
{
    ai_environment_t* env = environment();
    nav_mesh_t* mesh = env ? env->navigation : nullptr;
    const bool walking_mesh = mesh && !route.empty();
    if (steering_mesh && walking_mesh && plane_distance(steer_plane, position) > 0.0f) {
        if (route.advance_head()) restart_path();
        else continue_path();
    } else if (plan_path && walking_mesh && !steering_mesh) {
        continue_path();
    }
    if (direct_approach && !steering_mesh) {
        const f32 d = std::sqrt(flat_distance_sq(goal_point, position));
        if (d <= ai_simple_direct_reach && facing_within(heading, goal_facing)) {
            steer_point = goal_point + goal_facing * ai_simple_direct_reach;
            approach_blend = 0.0f;
        } else {
            steer_point = (position + goal_point) * 0.5f - goal_facing * (direct_pull_back * d);
            approach_blend = 0.5f;
        }
    } else if (!walking_mesh) {
        steer_point = goal_point;
    }
    desired = flat_unit(steer_point - position, desired);
    if (walking_mesh && speed > 0.0f) steer_from_walls(mesh);
    if (env && avoid_neighbours && env_index >= 0) env->steer_clear(static_cast<u32>(env_index));
}

// An animal leaves its route's head cell through the portal it steers for, and the route's head
// follows it there. A wide turn, a neighbour's push or a slide along a wall can take it out by
// another edge: it steers on for the old cell's portal from where it stands and mostly comes back
// to its route. When a wall of the cell it stands in lies across that way (a hole's rim, the
// level's edge, a cell its category may not enter), the wall steering does not turn it (it reads
// the walls of the route's head cell) and each step into the wall is taken back: it would stand
// there for as long as the goal lasts. Held so, its route starts anew from the cell it stands in.
// Off every cell the route stays.
void ai_simple_t::follow_own_cell(nav_mesh_t* mesh)
{
    u32 index = 0;
    bool inside = false;
    if (!mesh->locate(position, nav_category, &index, &inside) || !inside) return;
    held_time = 0.0f;
    route.relocate(index);
    restart_path();
}

bool ai_simple_t::standing_cell(nav_mesh_t* mesh, const nav_step_t& head, const vec3& at, u32* index) const
{
    *index = head.cell;
    if (mesh->point_in_cell(at, head.cell)) return true;
    bool inside = false;
    return mesh->locate(at, nav_category, index, &inside) && inside;
}

// A walking animal within 200 units of an edge of its cell ahead of the way it wants to go either
// turns its route into the neighbour across it, and steers for that, or wants to go along the
// wall, the nearer the more; its body turns towards that at its own turn rate (a running body the
// walls bend as well, bend_body_from_walls). The way it wants, not the way it faces, picks the
// edges: an animal facing away from its goal would otherwise have its route turned into the cell
// ahead, planned on from there with its own cell closed, again and again, and walk on away from
// the goal.
void ai_simple_t::steer_from_walls(nav_mesh_t* mesh)
{
    nav_step_t head;
    if (!route.head_step(&head)) return;
    const u32 count = route.count;
    vec3 way = desired;
    if (!mesh->wall_steer(&route, position, &way, &avoidance, nav_category)) return;
    nav_step_t now;
    if (route.count != count || !route.head_step(&now) || now.entry_edge != head.entry_edge) {
        route_complete = 0;
        continue_path();
        desired = flat_unit(steer_point - position, desired);
        return;
    }
    desired = flat_unit(way, desired);
}

// The search runs unless the route already reaches the goal's cell; then the animal steers for
// the route's next portal, or straight for the goal when there is none.
void ai_simple_t::continue_path()
{
    ai_environment_t* env = environment();
    nav_mesh_t* mesh = env ? env->navigation : nullptr;
    if (!mesh || route.empty()) return;
    if (!route_complete) {
        nav_move_request_t request;
        request.mode = goal_mode;
        request.target = goal_point;
        const i32 result = path_search(mesh, &route, request, nav_category);
        if (result == path_blocked) {
            route_blocked = 1;
            route.reset();
        } else if (result == path_reached) {
            route_complete = 1;
        }
    }
    vec3 point;
    nav_step_t head;
    if (route.count >= 2 && route.head_step(&head) && env->path_steer(route, position, goal_point, &point)) {
        const nav_plane_t& edge = mesh->edge_plane(head.cell, head.entry_edge);
        steer_plane = vec4(edge.normal.x, edge.normal.y, edge.normal.z, -edge.offset);
        steer_point = point;
        steering_mesh = 1;
    } else {
        steer_point = goal_point;
        steering_mesh = 0;
    }
    decide_turn_side();
}

void ai_simple_t::restart_path()
{
    route_blocked = 0;
    route_complete = 0;
    if (route.empty()) return;
    route.reset();
    route.set_current_waypoint(position);
    continue_path();
}

void ai_simple_t::decide_turn_side()
{
    turn_side = cross_y(heading, steer_point - position) < 0.0f ? 1 : 0;
    turn_side_decided = 1;
}
