// The hunter's input step, postures, head bob and the physics callbacks of its body.
#include <cmath>

#include "actors/hunter/hunter.h"
#include "actors/hunter/hunter_links.h"
#include "actors/hunter/slot_lock.h"
#include "actors/vehicles/vehicle.h"
#include "environment/environment.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"

namespace {

// Input impulses the hunter polls (the game client's table).
enum hunter_impulse_t : i32 {
    // Names without a value count on from the one before: imp_backward is 0x65 and imp_fly 0x7b.
    // Inserting a name shifts those after it, up to the next explicit value.
    imp_forward = 0x64, imp_backward, imp_left, imp_right, imp_run, imp_strafeleft, imp_straferight, imp_lookup,
    imp_lookdown, imp_run_toggle, imp_mleft, imp_mright, imp_mlookup, imp_mlookdown,
    imp_cam_stand = 0x78, imp_cam_crouch, imp_cam_prone, imp_fly, imp_cam_external,
    imp_view_rotleft = 0x96, imp_view_rotright, imp_view_zoomin = 0x9a, imp_view_zoomout, imp_photopose,
};
static_assert(imp_fly == hunter_fly_impulse, "free flight is the impulse without a name");
static_assert(imp_photopose == hunter_photopose_impulse, "the pose's impulse is shared with its step");

f32 value(i32 impulse)
{
    return host->inp_impulse_value(impulse);
}
// Caps an impulse at 1 for movement, so a stronger input does not move the hunter faster. Looking
// uses the uncapped value.
f32 speed_value(i32 impulse)
{
    const f32 v = value(impulse);
    return v > 1.0f ? 1.0f : v;
}
bool activated(i32 impulse)
{
    return host->inp_impulse_is_activated(impulse);
}
f32 clampf(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
i32 game_type()
{
    const def_obj_t* context = game_get_context();
    return context ? context->get_int("game_type", 0) : 0;
}
i32 random_of_four()
{
    // The product is cut to a whole number, so 0.6 gives 2. The clamp below covers a random value
    // of exactly 1, which would give 4 and pick a behaviour past the four variants.
    const i32 r = static_cast<i32>(host->sys_rand() * 4.0f);
    return r < 0 ? 0 : (r > 3 ? 3 : r);
}

}  // namespace

// ---- Input -----------------------------------------------------------------------------------------

void hunter_t::handle_input(f32 dt)
{
    if (activated(imp_run_toggle)) run_toggle = !run_toggle;
    // A nonzero view_transition means the camera is travelling between views; look input waits
    // until it is 0 again.
    if (view_transition == 0) handle_look(dt);
    // Starting the photo pose ends the input step, so no movement, hand or item input is handled
    // along with it.
    if (game_type() != hunter_game_minigame && view_transition == 0 && hands_ready() && activated(imp_photopose) &&
        view_mode != hunter_view_utility) {
        photo_pose(true);
        return;
    }
    // The utility view keeps the hands but not the walking; the minigame outside that view has
    // neither, and goes straight to the item inputs.
    if (view_mode == hunter_view_utility) {
        handle_hand_input();
    } else if (game_type() != hunter_game_minigame) {
        handle_move(dt);
        handle_hand_input();
    }
    run_item_inputs();
}

void hunter_t::handle_look(f32 dt)
{
    game_bridge_t* b = bridge();
    const f32 s = b ? b->look_scale : 1.0f;
    // The imp_mleft and imp_mright values are amounts for this frame, scaled by look_scale without
    // dt. The imp_left and imp_right values are rates, so they are multiplied by dt to turn
    // equally fast at any frame rate.
    const f32 turn = (value(imp_mleft) - value(imp_mright)) * s + (value(imp_left) - value(imp_right)) * dt * hunter_turn_rate;
    if (view_mode == hunter_view_external) {
        orbit_yaw += (value(imp_view_rotleft) - value(imp_view_rotright)) * hunter_turn_rate * dt;
        // The target pitch starts from the smoothed pitch, not from its own last value, so the
        // input is an offset from where the camera is and does not pile up here.
        orbit_pitch = orbit_smooth_pitch + (value(imp_mlookdown) - value(imp_mlookup)) * s +
                      (value(imp_lookup) - value(imp_lookdown)) * hunter_turn_rate * dt;
        orbit_distance = clampf(orbit_distance + (value(imp_view_zoomout) - value(imp_view_zoomin)) * hunter_zoom_rate * dt,
                                hunter_orbit_min, hunter_orbit_max);
        // fmod keeps the sign of its first argument: -370 becomes -10, and the next line makes
        // that 350. The yaw so stays from 0 up to 360.
        orbit_yaw = std::fmod(orbit_yaw, 360.0f);
        if (orbit_yaw < 0.0f) orbit_yaw += 360.0f;
        const f32 top = posture == hunter_prone ? hunter_orbit_prone_pitch : hunter_orbit_pitch_limit;
        orbit_pitch = clampf(orbit_pitch, -hunter_orbit_pitch_limit, top);
        orbit_smooth_pitch = clampf(orbit_smooth_pitch, -hunter_orbit_pitch_limit, top);
        angles.y += turn;
        return;
    }
    angles.y += turn;
    angles.x += (value(imp_mlookup) - value(imp_mlookdown)) * s + (value(imp_lookup) - value(imp_lookdown)) * dt * hunter_turn_rate;
    // The utility view limits pitch around the utility's own camera: with cam_ypr.x at 10 and
    // cam_pitch at 20, it stays between -10 and 30.
    if (view_mode == hunter_view_utility)
        angles.x = clampf(angles.x, utility.cam_ypr.x - utility.cam_pitch, utility.cam_ypr.x + utility.cam_pitch);
    else
        angles.x = clampf(angles.x, -hunter_pitch_limit, hunter_pitch_limit);
}

void hunter_t::handle_move(f32 dt)
{
    i32 state = hunter_still;
    f32 v = 0.0f;
    // -1 means no bob chosen yet. A strafe in a low posture sets its own kind below; otherwise the
    // state and posture decide further down.
    bob_kind = -1;
    if (value(imp_forward) > 0.0f) {
        state = hunter_forward;
        v = speed_value(imp_forward);
    }
    // Later tests override earlier ones: backward beats forward, and for a standing hunter a
    // strafe beats both, with left beating right.
    if (value(imp_backward) > 0.0f) {
        state = hunter_backward;
        v = speed_value(imp_backward);
    }
    const bool run_held = value(imp_run) > 0.0f || run_toggle;
    const f32 strafe = speed_value(imp_straferight) - speed_value(imp_strafeleft);
    // A standing hunter gets a push here for forward and backward only; a strafe just selects the
    // state. In the low postures the strafe pushes pending_move.x directly, in the first-person
    // view only, and pressing both sides equally cancels out.
    if (posture == hunter_stand) {
        if (value(imp_straferight) > 0.0f) {
            state = hunter_right;
            v = speed_value(imp_straferight);
        }
        if (value(imp_strafeleft) > 0.0f) {
            state = hunter_left;
            v = speed_value(imp_strafeleft);
        }
        // The factor applies to walking backward as well, although that has no running state of
        // its own.
        if (state != hunter_still && run_held) v *= hunter_run_factor;
        // The model faces -z: forward pushes along -z.
        if (state == hunter_forward) pending_move.z -= dt * v * hunter_walk_push;
        if (state == hunter_backward) pending_move.z += dt * v * hunter_walk_push;
    } else if (view_mode == hunter_view_first && strafe != 0.0f) {
        pending_move.x += dt * strafe * (posture == hunter_crouch ? hunter_crouch_strafe : hunter_prone_strafe);
        bob_kind = hunter_bob_strafe;
    }
    // The strafe is tested separately because in the low postures it leaves the state at still,
    // and the head bob has to run all the same.
    moving = state != hunter_still || strafe != 0.0f;
    if (posture == hunter_stand && run_held) {
        if (state == hunter_forward) state = hunter_run;
        if (state == hunter_left) state = hunter_run_left;
        if (state == hunter_right) state = hunter_run_right;
    }
    wanted_move_state = state;
    // Every state numbered from hunter_run_left on counts as running, so a state added after it
    // would too.
    const bool running = state == hunter_run || state >= hunter_run_left;
    if (bob_kind < 0)
        bob_kind = running ? hunter_bob_run
                           : (posture == hunter_crouch ? hunter_bob_crouch : (posture == hunter_prone ? hunter_bob_prone : hunter_bob_walk));
    // The behaviour is set on a change of state, not each frame; otherwise the random walk and run
    // variants would be drawn again all the time. During free flight move_state stays as it was,
    // and the difference is picked up after landing.
    if (wanted_move_state != move_state && !free_flight) {
        move_state = wanted_move_state;
        const i32 b = choose_body_behavior(posture, move_state);
        if (pba_inst_t* inst = instance(); inst && b >= 0) (void)inst->set_behavior(behaviors[b], hunter_channel_body, true);
    }
    // A change under way blocks the posture keys. A first key that starts a change also makes
    // set_posture refuse the later ones in the same step.
    if (posture_change == hunter_change_none) {
        if (activated(imp_cam_stand)) (void)set_posture(hunter_stand);
        if (activated(imp_cam_crouch)) (void)set_posture(hunter_crouch);
        if (activated(imp_cam_prone)) (void)set_posture(prone_with_bow());
        if (activated(imp_fly)) {
            free_flight = !free_flight;
            // Clears the velocity so that a fall's speed is not carried into the flight.
            if (free_flight && body) body->working.velocity = vec3();
        }
    }
    if (activated(imp_cam_external) && game_type() != hunter_game_minigame) toggle_external_view(true);

    vec3 move;
    if (free_flight) {
        cvar_t* fly = host->cvar_get("g_flyspeed");
        const f32 speed = fly ? static_cast<f32>(std::atof(cvar_t::get_value(fly))) : 700.0f;
        vec3 local(strafe * hunter_fly_strafe, 0.0f, (value(imp_backward) - value(imp_forward)));
        // With speed 700, dt 0.01 and forward at 1, the local move is -7 along z, or -14 with run
        // held. It is then turned by the full view angles, so flying forward follows the pitch
        // too.
        local = local * (speed * dt * (run_held ? 2.0f : 1.0f));
        quat_t q;
        q.set_ypr(angles);
        move = q.rotate(local);
        // Walking pushes gathered meanwhile are dropped, so they do not come out as a jump when
        // flight ends.
        pending_move = vec3();
    } else {
        quat_t q;
        // Yaw alone turns the walking push; with the pitch included, looking up or down would lift
        // the hunter or press him into the ground.
        q.set_ypr(vec3(0.0f, angles.y, 0.0f));
        move = q.rotate(pending_move);
        pending_move = vec3();
    }
    if (move.length_sq() > 0.0f && body) {
        game_bridge_t* b = bridge();
        if (b && b->slow) move = move * hunter_slow_factor;
        body->move_delta += move;
        // Tells test() that this step has a push behind it. Without the flag a hunter resting on
        // the ground would have the move vetoed.
        moved_this_frame = 1;
    }
}

// ---- Postures -------------------------------------------------------------------------------------

i32 hunter_t::choose_body_behavior(i32 p, i32 state) const
{
    // -1 means that no behaviour is to be set; the callers check for it before indexing
    // behaviors[].
    if (p == hunter_dead && (state == hunter_still || state == hunter_forward)) return -1;
    const i32 row = p == hunter_crouch ? 1 : (p == hunter_prone ? 2 : 0);
    switch (state) {
    case hunter_still: return row == 0 ? hb_stand : (row == 1 ? hb_crouch_idle : hb_crawl_idle);
    case hunter_forward: return row == 0 ? hb_walk + random_of_four() : (row == 1 ? hb_crouch : hb_crawl);
    case hunter_run: return hb_run + random_of_four();
    case hunter_backward: return row == 0 ? hb_backwalk : (row == 1 ? hb_crouch_back : hb_crawl_back);
    // Covers the strafes, walking and running, by their distance from hunter_left. The behaviour
    // indices from hb_strafe_left on must therefore keep the order of the states from hunter_left
    // on.
    default: return hb_strafe_left + (state - hunter_left);
    }
}

bool hunter_t::set_posture(i32 p)
{
    if (waiting_for_hands) return false;
    // In free flight the request reports success but changes nothing.
    if (free_flight) return true;
    // A negative posture means none has been set yet: the first is applied at once, with no water
    // check, no test for room and no transition.
    if (posture < 0) {
        apply_posture_geom(geom ? geom->xf.position : position, p);
        posture = p;
        return true;
    }
    if (posture_change != hunter_change_none || p == posture) return false;
    if (water_depth > hunter_postures[p].too_deep) {
        hunter_hud_message(this, "@@g_ht_toodeep@@", -1.0f);
        return false;
    }
    game_world_t* world = game_world_of(proc);
    if (!geom || !world || !room_boxes[p]) return false;
    vec3 at = geom->xf.position;
    // Half the height difference moves the centre so that the feet stay in place, and 1 more unit
    // lifts the box off the floor. Growing from 40 to 72 would raise the centre by 16 + 1 = 17.
    at.y += (hunter_postures[p].height - body_height()) * 0.5f + 1.0f;
    phys_motion_t place;
    place.position = at;
    const cd_filter_t filter{&cd_filter_by_mode, 2};
    // The test uses the target posture's box before anything has changed, so a refusal leaves geom
    // and posture as they were.
    if (!phys_test_overlap(world->physics(), &place, room_boxes[p], &filter)) return false;   // no room
    begin_posture_change(p);
    return true;
}

// Makes the change without testing for room or depth: set_posture does that first, while wade
// calls this directly.
void hunter_t::begin_posture_change(i32 p)
{
    if (!geom) return;
    vec3 at = geom->xf.position;
    // Worked out before the box is rebuilt and the posture replaced, while body_height() still
    // stands for the old posture.
    at.y += (hunter_postures[p].height - body_height()) * 0.5f + 1.0f;
    apply_posture_geom(at, p);
    posture_change = 1;
    previous_posture = posture;
    posture = p;
    // A still hunter is forced into the new idle and goes straight to settling, so one ended
    // behaviour completes the change. A moving one finishes his current behaviour first and needs
    // two ends; on_pba_event starts the new posture's behaviour at the first.
    if (move_state == hunter_still) {
        const i32 idle = choose_body_behavior(p, hunter_still);
        if (pba_inst_t* inst = instance(); inst && idle >= 0)
            (void)inst->force_behavior(behaviors[idle], hunter_channel_body, 0.0f);
        posture_change = hunter_change_settling;
    }
}

void hunter_t::apply_posture_geom(const vec3& at, i32 p)
{
    if (!geom) return;
    const f32 h = hunter_postures[p].height;
    const vec3 size(hunter_box_width, h, hunter_box_width);
    (void)static_cast<cd_geo_box_t*>(geom)->build_box(&size, nullptr, -1, -1);
    position = at;
    geom->set_position(&at);
    // The step height follows the box height, so a lower posture climbs lower steps.
    if (body) body->step_height = static_cast<i32>(std::lround(h * hunter_step_factor));
    game_world_t* world = game_world_of(proc);
    if (world) {
        // The geom is inserted into the physics world once; later changes must update it there,
        // after the new size and position are set.
        if (!geom_inserted) geom_inserted = phys_geom_insert(world->physics(), geom);
        else phys_geom_update(world->physics(), geom);
    }
    if (posture < 0) posture = hunter_stand;
    hunter_hud_counter(this, hunter_postures[p].hud_number);
}

void hunter_t::update_head_bob(f32 dt)
{
    if (!moving) {
        // On stopping, the next swing is set to go away from the side the head was on: a phase of
        // 0.4 gives direction -1.
        if (bob_phase != 0.0f) bob_direction = bob_phase > 0.0f ? -1.0f : 1.0f;
        bob_phase = 0.0f;
        return;
    }
    // bob_kind indexes bob_speeds, so a value outside 0 to 4 falls back to the walk.
    const i32 kind = bob_kind >= 0 && bob_kind < 5 ? bob_kind : hunter_bob_walk;
    bob_phase += bob_speeds[kind] * bob_direction * dt * hunter_bob_rate;
    // The direction is part of the test because the phase may overshoot the limit. Once turned
    // round, it is not turned again while still coming back. Each turn also arms touch_pending,
    // which lets on_contact play a touch sound.
    if ((bob_direction > 0.0f && bob_phase > hunter_bob_limit) || (bob_direction < 0.0f && bob_phase < -hunter_bob_limit)) {
        bob_direction = -bob_direction;
        touch_pending = 1;
    }
}

// Stacks a rotation on the recoil gathered so far; null resets the recoil and clears its pending
// flag.
void hunter_t::add_recoil(const quat_t* q)
{
    if (q) {
        recoil = *q * recoil;
        recoil_pending = 1;
    } else {
        recoil = quat_t{};
        recoil_pending = 0;
    }
}

void hunter_t::toggle_external_view(bool flag)
{
    if (posture_change != hunter_change_none || view_mode == hunter_view_utility || waiting_for_hands) return;
    // A toggle during a transition reverses it by its sign and keeps the progress, so the camera
    // turns back from where it is. This works both ways because view_mode stays external until a
    // leaving transition has ended.
    if (view_transition != 0) {
        view_transition = -view_transition;
        return;
    }
    if (view_mode == hunter_view_external) {
        if (flag) return_view_mode = hunter_view_first;
        // view_mode is not changed here: run_view_transition switches to first person when the
        // progress reaches 0.
        view_transition = 1;
        transition_progress = 1.0f;
        if (weapon_sights_ready()) hunter_hud_crosshair(this, true);
        return;
    }
    // When this returns true the view stays as it is and the toggle ends here.
    if (lower_hands_for_view()) return;
    if (flag) return_view_mode = hunter_view_external;
    view_mode = hunter_view_external;
    view_transition = -1;
    transition_progress = 0.0f;
    if (weapon_sights_ready()) hunter_hud_crosshair(this, false);
}

// Entering the external view grows the progress by dt up to 1; leaving shrinks it by 1.5 dt,
// and at 0 the first-person view returns, level.
void hunter_t::run_view_transition(f32 dt)
{
    if (view_transition < 0) {
        transition_progress += dt;
        if (transition_progress >= 1.0f) {
            transition_progress = 1.0f;
            view_transition = 0;
        }
    } else if (view_transition > 0) {
        // Leaving takes two thirds of the time that entering does.
        transition_progress -= 1.5f * dt;
        if (transition_progress <= 0.0f) {
            transition_progress = 0.0f;
            view_transition = 0;
            view_mode = hunter_view_first;
            angles.x = 0.0f;
        }
    }
}

// ---- Physics callbacks ----------------------------------------------------------------------------

void hunter_t::on_step(f32 dt)
{
    // Contacts must set on_ground anew in every step. The old value is kept first, because test()
    // needs both to tell resting from landing. All this comes before the early return, so it also
    // happens while gravity is off.
    was_on_ground = on_ground;
    on_ground = 0;
    airborne_time += dt;
    game_bridge_t* b = bridge();
    if (!body || view_mode == hunter_view_utility || (b && b->camera_override)) return;
    if (!free_flight) {
        // Force is mass times acceleration, so the fall does not depend on the body's mass. The
        // slide push below is scaled for the same reason.
        const vec3 gravity(0.0f, -hunter_gravity * body->mass, 0.0f);
        body->add_force(&gravity, nullptr);
    }
    if (slide_timer > 0.0f) {
        slide_velocity += slide_direction * (dt * hunter_slide_push);
        slide_timer -= dt;
        const vec3 push = slide_velocity * body->mass;
        body->add_force(&push, nullptr);
    } else {
        slide_velocity = vec3();
    }
}

// True means that the ground holds the hunter, and both such paths zero the velocity; false leaves
// the contact to act as usual.
bool hunter_t::accept_contact(u32 kind, vec3* velocity, vec3* angular, const cd_hit_t* impact)
{
    const f32 limit = body ? body->slope_limit : actor_slope_limit;
    // Without hit data the normal points straight up, so the contact counts as level ground.
    const vec3 n = impact ? impact->normal : vec3(0.0f, 1.0f, 0.0f);
    if (kind == geom_contact_impact) {
        // The fall speed has to be checked here, before a landing zeroes the velocity below.
        // Downward is negative, so a fatal fall lies under the limit.
        if (!is_dead() && velocity->y < hunter_fatal_fall) death_requested = 1;
        airborne_time = 0.0f;
        // A face too steep to stand on, but not vertical or overhanging, starts the slide timer;
        // on_step pushes until it runs out.
        if (n.y < limit && n.y > 0.0f) {
            slide_direction = vec3(n.z, 0.0f, -n.x);
            slide_timer = hunter_slide_time;
        }
        if (n.y >= limit) {
            slide_timer = -1.0f;
            slide_velocity = vec3();
            // A motion contact's point is where the mover places the geom, not where the feet
            // touch: the ground holds the hunter when that placement is no higher than the geom
            // stands (1 unit of slack). Measured from the feet, a walking hunter would never stand
            // on the ground, and his fall speed would grow with every stair step to a fatal fall.
            const f32 standing = geom ? geom->xf.position.y : position.y;
            if (!impact || impact->point.y <= standing + 1.0f) {
                on_ground = 1;
                *velocity = vec3();
                *angular = vec3();
                return true;
            }
        }
        return false;
    }
    // Sliding over ground flat enough to stand on stops the hunter too, but does not set
    // on_ground; only an impact does that.
    if (kind == geom_contact_slide && n.y >= limit) {
        slide_timer = -1.0f;
        slide_velocity = vec3();
        *velocity = vec3();
        return true;
    }
    return false;
}

bool hunter_t::wade()
{
    slot_lock_t<water_t> water(this, slot_water);
    f32 depth = 0.0f, surface = 0.0f;
    if (!water.entity || !water.entity->query_depth(position, &depth, &surface)) {
        water_depth = water_surface = hunter_dry;
        return false;
    }
    // Before the first posture is set, the standing row serves, since a negative index would read
    // outside the table.
    const hunter_posture_row_t& row = hunter_postures[posture < 0 ? hunter_stand : posture];
    // The depth must have grown since the last check as well as exceed the limit. With a limit of
    // 40, going from 38 to 42 counts, while staying at 42 or coming back from 44 to 42 does not.
    const bool crossed = depth > water_depth && depth > row.too_deep;
    water_depth = depth;
    water_surface = surface;
    // A moving hunter low in deep water gets up one posture; the water leaves room for him.
    if (crossed && move_state != hunter_still && posture_change == hunter_change_none && posture != hunter_stand) {
        hunter_hud_message(this, "@@g_ht_toodeep@@", -1.0f);
        // Prone rises to a crouch, a crouch to standing. The true returned next makes test() veto
        // this step, as the change has just placed the geom itself.
        begin_posture_change(posture == hunter_prone ? hunter_crouch : hunter_stand);
        return true;
    }
    if (crossed) hunter_hud_message(this, "@@g_ht_toodeep@@", -1.0f);
    // Measured against the current posture's row, so the depth that drowns depends on how low the
    // hunter is.
    if (depth >= row.drowns) death_requested = 1;
    return false;
}

// Standing on the ground without a push, or dead, the hunter does not creep: the move is vetoed.
// The veto holds a hunter who stood on the ground the step before as well: the step that lands
// him from a fall is committed, so he comes to rest on the ground, not hanging a
// step's fall above it (where a fatal landing would leave his body).
bool hunter_t::test(vec3* move, quat_t*)
{
    if (is_dead() || view_mode == hunter_view_utility || (on_ground && was_on_ground && !moved_this_frame)) return true;
    if (wade()) return true;
    // The push is used up only by a step that goes through; a veto above leaves the flag set for
    // the next try.
    moved_this_frame = 0;
    if (move) position += *move;
    return false;
}

void hunter_t::on_contact(const cd_hit_t* hit, u32 side)
{
    if (side != 1 || !hit || !hit->geom) return;
    // A motion contact names the mover's own primitive first and the struck geom's second: the
    // matter is the struck one's.
    cd_hit_t touched = *hit;
    touched.feature = hit->feature2;
    const i32 matter = cd_hit_matter(touched);
    const auto* other = static_cast<const entity_base_t*>(hit->geom->owner_entity);
    // A touch sounds when its pause has run out and the head bob has armed it, unless the struck
    // geom belongs to an entity matching type 256. The owner may be null, as with plain level
    // geometry.
    if (touch_timer < 0.0f && touch_pending && !(other && other->match_type_user(256, match_any))) {
        if (matter >= 0 && touches[matter]) play_random(touches[matter], 1.0f, nullptr);
        touch_pending = 0;
        touch_timer = matter == hunter_thorn_matter ? hunter_thorn_pause : hunter_touch_pause;
        if (matter == hunter_thorn_matter) {
            if (game_bridge_t* b = bridge()) b->flash_color(hunter_flash_hurt, 0.1f, 0.2f);
        }
    }
    if (!footstep_pending) return;
    // The volume runs from 0.25 at no noise to 0.8 at a noise of 1.
    const f32 volume = get_noise() * 0.55f + 0.25f;
    if (posture == hunter_prone) {
        // A crawl sound starts only when neither of the two is playing, so they do not overlap;
        // the pending footstep is used up regardless.
        if (!host->snd_playing(crawl_sounds[0]) && !host->snd_playing(crawl_sounds[1])) {
            const intptr_t s = crawl_sounds[host->sys_rand() <= 0.5f ? 1 : 0];
            if (s) {
                host->snd_volume(s, volume);
                (void)host->snd_play(s);
            }
        }
    } else {
        // In water the water's footsteps replace those of the ground that was struck.
        const i32 m = water_depth != hunter_dry ? hunter_water_matter : matter;
        if (m >= 0 && footsteps[m]) play_random(footsteps[m], volume, nullptr);
    }
    footstep_pending = 0;
    if (water_depth != hunter_dry) {
        slot_lock_t<water_t> water(this, slot_water);
        // The ripple belongs on the water's surface, so its height comes from wade's last reading,
        // not from the geom.
        const vec3 at(geom->xf.position.x, water_surface, geom->xf.position.z);
        if (water.entity) (void)water.entity->add_ripple(at, nullptr);
    }
}

void hunter_t::on_pba_event(u32 kind, intptr_t data, u32 channel)
{
    // Keeps a dead hunter's ended behaviours from being started again.
    if (is_dead()) return;
    if (channel == hunter_channel_pose && kind == pba_note_ended && vehicle) {
        // The dismount's end puts the hunter on its feet; any other end while riding hands the
        // channel to what the vehicle wants its rider to play.
        if (vehicle_state < 0) {
            finish_dismount();
        } else if (vehicle_t* v = ridden()) {
            // The vehicle's value goes to the instance as it is, while the body's own choices are
            // looked up in behaviors[] first.
            const i32 b = v->get_rider_behavior();
            if (pba_inst_t* inst = instance(); inst && b >= 0) (void)inst->set_behavior(b, hunter_channel_pose, true);
        }
        return;
    }
    if (channel == hunter_channel_arms) on_arms_event(kind);
    if (channel != hunter_channel_body) return;
    if (kind == pba_note_info) {
        const char* text = reinterpret_cast<const char*>(data);
        // A note starting with f marks a foot coming down. The sound waits for the next
        // on_contact, which knows the matter underfoot.
        if (text && text[0] == 'f') footstep_pending = 1;
        return;
    }
    if (kind != pba_note_ended) return;
    // The end of the change's transition leaves it settling, the next end settles it. Either end
    // may be that of a walk the keys started meanwhile, which goes on like any other.
    if (posture_change == 1) posture_change = hunter_change_settling;
    else if (posture_change == hunter_change_settling) posture_change = hunter_change_none;
    // The movement behaviour of the posture goes on: an ended one starts again.
    const i32 b = choose_body_behavior(posture, move_state);
    // Chosen again rather than repeated, so a walk or run may go on with another of its four
    // variants, and a changed posture takes over here.
    if (pba_inst_t* inst = instance(); inst && b >= 0) (void)inst->set_behavior(behaviors[b], hunter_channel_body, true);
}
