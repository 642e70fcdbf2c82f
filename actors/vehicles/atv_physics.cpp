// The quad bike's physics callbacks: the wheel rays and suspension, the drive at the front
// axle, gravity, the tyres' side forces and the limits, the collision response and the crash.
#include <cmath>

#include "actors/hunter/hunter.h"
#include "actors/vehicles/atv.h"
#include "module/base/cache_item.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"

namespace {

// Steers the bike through the physics step by forces, impulses and direct velocity edits on its
// rigid body. The wheel rays fill in distance, ground normal and the touching count. The
// suspension, drive, tyre forces and coasting read these values, so they act on the result of the
// latest ray pass. The step callback records the step time that the drive impulses and the contact
// response scale by, and at its end reopens the contact response, which then runs at most once
// until the next step. A contact's incoming velocities are saved first, so that the response can
// put them back.
constexpr f32 ray_rise = 5.0f;                 // units above attach where a wheel ray starts
// The margin puts an unloaded wheel just past susp_length, so each "distance < susp_length" test
// reads it as carrying nothing.
constexpr f32 unloaded_margin = 0.01f;         // a wheel with nothing below: susp_length + this
constexpr f32 carrying_normal_y = 0.2f;        // least ground normal y that carries a wheel
constexpr f32 suspending_up_y = 0.5f;          // at or below this tilt (60 degrees) no suspension
constexpr f32 driving_friction = 0.7f;         // least ground friction that takes the drive
// Used with a further factor of one half: at 405 units per second along the bike's axis the drive
// is down to 1 - 405 / 405 * 0.5 = 0.5.
constexpr f32 speed_factor = 0.0024691357f;    // 1 / 405
constexpr f32 angular_limit = 100.0f;          // rad/s
// About the cosine of 30 degrees, as up y is the cosine of the tilt.
constexpr f32 tip_threshold = 0.866f;          // up y below which a tipping bike stops spinning
constexpr f32 tip_threshold_side = 0.94f;      // the same when it leans over sideways
constexpr f32 wreck_spin_rest_sq = 0.01f;
constexpr f32 corner_probe = 0.1f;             // units above each box corner a contact is sought
constexpr f32 contact_slide = 0.25f;           // of the tangential velocity taken per second
constexpr f32 wreck_settle_depth = 200.0f;     // units below the bike its wreck is put down
constexpr f32 two_pi = 6.2831855f;
constexpr u32 wheel_filter_mode = 2;
constexpr u32 wheel_trace_flag = 1;

f32 clampf(f32 v, f32 lo, f32 hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

vec3 turn_about_y(const vec3& v, f32 degrees)
{
    quat_t q;
    q.set(vec3(0.0f, 1.0f, 0.0f), degrees);
    return q.rotate(v);
}

// The world up and forward (-z) axes of a block.
vec3 up_axis(const xform_block_t* b)
{
    return vec3(b->rotation.m[1][0], b->rotation.m[1][1], b->rotation.m[1][2]);
}
vec3 forward_axis(const xform_block_t* b)
{
    return vec3(-b->rotation.m[2][0], -b->rotation.m[2][1], -b->rotation.m[2][2]);
}

// Null when the entity has no game world; callers must check before tracing.
physproc* physics_of(const entity_base_t* e)
{
    game_world_t* world = game_world_of(e->proc);
    return world ? world->physics() : nullptr;
}

}  // namespace

// ---- Wheels and suspension ---------------------------------------------------------------------

void atv_t::test_wheels()
{
    // Reset before the early returns, so that without physics, without a body or upside down the
    // bike counts as fully airborne instead of keeping old contacts.
    touching = 0;
    for (atv_wheel_t& w : wheels) {
        w.distance = susp_length + unloaded_margin;
        w.ground_normal = vec3(0.0f, 1.0f, 0.0f);
    }
    physproc* phys = physics_of(this);
    if (!phys || !body) return;
    const xform_block_t* b = body->live();
    if (b->rotation.m[1][1] < 0.0f) return;
    // The cast to entity_base_t comes before the one to void*, because the base part of an object
    // with several bases may lie at another address than the object itself.
    void* self = static_cast<entity_base_t*>(this);
    const cd_filter_ignore_t ignore{wheel_filter_mode, 1, &self};
    // The filter holds the address of the ignore record as an integer, so the record must live as
    // long as the traces that use it.
    const cd_filter_t filter{&cd_filter_by_mode_ignore, reinterpret_cast<uintptr_t>(&ignore)};
    for (atv_wheel_t& w : wheels) {
        // The ray starts above the attach point, so ground that has already risen past the attach
        // point is still found.
        const vec3 top = w.attach + vec3(0.0f, ray_rise, 0.0f);
        const vec3 bottom = w.attach - vec3(0.0f, susp_length, 0.0f);
        const vec3 from = mult_point(b->rotation, top) + b->position;
        const vec3 to = mult_point(b->rotation, bottom) + b->position;
        const cd_hit_t* hit = phys_trace(phys, &from, &to, &filter, nullptr, 0, wheel_trace_flag);
        if (!hit) continue;
        // Ground too steep to carry still counts as touching: the count and the normal are taken
        // from it, while the distance stays at the unloaded value.
        ++touching;
        w.ground_normal = hit->normal;
        if (hit->normal.y >= carrying_normal_y) {
            // Taking off the rise gives the depth below the attach point: a hit 12 units along the
            // ray gives 7. A hit within the first 5 units would be negative and becomes 0.
            const f32 d = (hit->point - from).length() - ray_rise;
            w.distance = d > 0.0f ? d : 0.0f;
        }
    }
}

// Refreshes the wheels, then pushes at each carrying wheel's attach point with a spring and a
// damper. The ray pass runs before the tilt test, so a bike leaning too far still gets fresh wheel
// data but no suspension.
void atv_t::apply_forces()
{
    if (!engaged || !body) return;
    test_wheels();
    const xform_block_t* b = body->live();
    if (b->rotation.m[1][1] <= suspending_up_y) return;
    const f32 radius = wheels[0].bounds_max.y;
    for (i32 i = 0; i < atv_wheel_count; ++i) {
        const atv_wheel_t& w = wheels[i];
        if (!(w.distance < susp_length)) continue;
        // Clearance left after the wheel's radius; a wheel pressed closer than its radius counts
        // as 0, which is full compression.
        const f32 c = w.distance - radius > 0.0f ? w.distance - radius : 0.0f;
        // Maps the clearance to 1 at full compression, 0 at half of susp_length and below 0 beyond
        // that.
        const f32 x = 2.0f * (0.5f - c / susp_length);
        // Squares x but keeps its sign: x = 0.5 gives 0.25 of the full spring force upward, x =
        // -0.5 gives 0.25 downward. The mass factor makes the acceleration independent of the
        // bike's weight.
        const f32 f = (x > 0.0f ? 1.0f : -1.0f) * x * x * body->mass * atv_spring;
        if (f == 0.0f) {
            wheel_force[i] = vec3();
            wheel_damping[i] = vec3();
        } else {
            wheel_force[i] = vec3(0.0f, f, 0.0f);
            vec3 v;
            body->point_velocity(&w.attach, geom, &v);
            // The point velocity comes in world axes and is turned into the body's frame, since
            // the force below is given in that frame too.
            const f32 along = mult_normal(b->inv_rotation, v).y;   // the spring's own axis
            wheel_damping[i] = vec3(0.0f, -atv_damping * along, 0.0f);
        }
        const vec3 total = wheel_force[i] + wheel_damping[i];
        body->add_force_at_point(&total, geom, &w.attach, geom);
    }
}

// ---- Step: drive, gravity, friction ------------------------------------------------------------

void atv_t::on_step(float dt)
{
    if (!engaged || !body) return;
    // Stored because the drive functions and the later contact response take no time argument.
    step_time = dt;
    step_scratch = vec3();
    // The engine runs or idles by the throttle; a wreck's engine is dead, its sounds ended with
    // the crash.
    const bool driving = drive_state == 1 || drive_state == 2;
    const intptr_t sounding = driving ? run_sound : idle_sound;
    const intptr_t silent = driving ? idle_sound : run_sound;
    // The unwanted loop is stopped at every step, while the wanted one is started just when it is
    // not playing, so it isn't restarted each step.
    if (silent) host->snd_stop(silent);
    if (sounding && !wrecked && !host->snd_playing(sounding)) (void)host->snd_play(sounding);
    if (drive_state == 1) drive_forward();
    else if (drive_state == 2) drive_backward();
    const vec3 gravity(0.0f, -atv_gravity * body->mass, 0.0f);
    body->add_force(&gravity, nullptr);
    friction_and_limits(dt);
    // Cleared last, so the next contact gets a response; on_contact sets it again to ignore
    // further ones until the following step.
    collision_handled = 0;
}

// The drive is a force over the step, handed to the body as the impulse force x step time.
void atv_t::drive_forward()
{
    const xform_block_t* b = body->live();
    const f32 vz = mult_normal(b->inv_rotation, b->velocity).z;
    // Forward is -z, so vz above -atv_top_speed means the bike is still below its top speed. Both
    // front wheels must carry, but the ground's slope is read from the first one alone.
    if (!(wheels[0].distance < susp_length && wheels[1].distance < susp_length &&
          wheels[0].ground_normal.y > driving_friction && vz > -atv_top_speed)) {
        engine_volume_target = engine_rate_target = 1.0f;
        return;
    }
    const vec3 d = turn_about_y(vec3(0.0f, 0.0f, -1.0f), steer);
    const vec3 at = (wheels[0].attach + wheels[1].attach) * 0.5f;
    // -d.z is the cosine of the steering angle. Straight ahead gives 0.1 + 3 * 0.3 = 1, 30 degrees
    // gives about 0.6, and angles past about 45 degrees stay at 0.1. The second factor weakens the
    // drive as speed grows.
    f32 k = (0.1f + 2.9999998f * (clampf(-d.z, 0.7f, 1.0f) - 0.7f)) * (1.0f - std::fabs(vz) * speed_factor * 0.5f);
    const vec3 fwd = forward_axis(b);
    // Climbing adds drive: a forward axis with y = 0.3 multiplies k by 1.3.
    if (fwd.y > 0.0f) k *= 1.0f + fwd.y;
    const vec3 j = d * (k * body->mass * atv_forward_force * step_time);
    body->apply_at_point(&j, geom, &at, geom);
    // Volume is capped at 1, but the rate may go above it on a climb.
    engine_volume_target = k < 1.0f ? k : 1.0f;
    engine_rate_target = k;
}

void atv_t::drive_backward()
{
    const xform_block_t* b = body->live();
    const f32 vz = mult_normal(b->inv_rotation, b->velocity).z;
    // Backing is gated by the rear wheels, though the push is applied midway between the front
    // ones.
    if (!(wheels[2].distance < susp_length && wheels[3].distance < susp_length &&
          wheels[2].ground_normal.y > driving_friction && vz > -atv_top_speed)) {
        engine_volume_target = engine_rate_target = 1.0f;
        return;
    }
    const vec3 d = turn_about_y(vec3(0.0f, 0.0f, 1.0f), steer);
    const vec3 at = (wheels[0].attach + wheels[1].attach) * 0.5f;
    f32 k = (0.1f + 2.9999998f * (clampf(d.z, 0.7f, 1.0f) - 0.7f)) * (1.0f - std::fabs(vz) * speed_factor * 0.5f);
    const vec3 fwd = forward_axis(b);
    // A raised nose means backing downhill, so the drive is cut instead of increased.
    if (fwd.y > 0.0f) k *= 1.0f - fwd.y;
    const vec3 j = d * (k * body->mass * atv_backward_force * step_time);
    body->apply_at_point(&j, geom, &at, geom);
    engine_volume_target = engine_rate_target = k;
}

void atv_t::friction_and_limits(float dt)
{
    xform_block_t* b = body->live();
    const f32 spin = b->angular.length();
    // Scales the whole vector, which keeps the axis of the spin.
    if (spin > angular_limit) b->angular *= angular_limit / spin;
    const vec3 up = up_axis(b);
    if (touching < 3 && up.y > 0.0f) {
        const f32 threshold = std::fabs(up.x) > std::fabs(up.y) ? tip_threshold_side : tip_threshold;
        // The horizontal part of the up axis points to the side the bike leans to. If the point
        // one unit out that way is moving outward, the bike is going over and its spin is cleared.
        vec3 h(up.x, 0.0f, up.z);
        if (up.y < threshold && h.normalize() > 0.0f) {
            const vec3 at = b->position + h;
            vec3 v;
            body->point_velocity(&at, nullptr, &v);
            if (v.dot(h) > 0.0f) b->angular = vec3();
        }
    }
    if (drive_state == 0 && touching > 2) {
        // The decay is raised to the step time, so two half steps slow the bike as much as one
        // whole step. Below the rest speed it is set to zero, as the decay alone would never reach
        // it.
        b->velocity *= std::pow(atv_coast_decay, dt);
        if (b->velocity.length_sq() < atv_rest_speed * atv_rest_speed) b->velocity = vec3();
    }
    if (wrecked) {
        b->angular *= std::pow(atv_wreck_spin_decay, dt);
        if (b->angular.length_sq() < wreck_spin_rest_sq) b->angular = vec3();
    }
    for (i32 i = 0; i < atv_wheel_count; ++i) {
        const atv_wheel_t& w = wheels[i];
        if (!(w.distance < susp_length)) continue;
        const bool front = i < 2;
        vec3 v;
        body->point_velocity(&w.attach, geom, &v);
        vec3 local = mult_normal(b->inv_rotation, v);
        // The front wheels slip across their own steered direction, so the velocity is turned into
        // the wheel's frame here and the resulting force is turned back below.
        if (front) local = turn_about_y(local, -steer);
        const f32 limit = !front && drive_state == 2 ? atv_side_limit_backing : atv_side_limit;
        // Opposes the sideways slip up to the limit: with a limit of 2, a slip of 3 gives -2 and a
        // slip of 1 gives -1.
        vec3 side(-clampf(local.x, -limit, limit), 0.0f, 0.0f);
        if (front) side = turn_about_y(side, steer);
        const vec3 f = side * body->mass;
        const vec3 at(w.attach.x, w.attach.y + w.distance, w.attach.z);
        body->add_force_at_point(&f, geom, &at, geom);
    }
}

// ---- Contacts ----------------------------------------------------------------------------------

void atv_t::on_contact(const cd_hit_t*, u32 side)
{
    if (side == 0 || collision_handled || !body) return;
    xform_block_t* b = body->live();
    if (!wrecked && b->velocity.y < -atv_crash_fall) crash();
    const f32 flat_sq = b->velocity.x * b->velocity.x + b->velocity.z * b->velocity.z;
    if (flat_sq > atv_crash_sound_speed * atv_crash_sound_speed && crash_sound_timer < 0.0f) {
        i32 pick = static_cast<i32>(host->sys_rand() * 3.0f);
        // The clamp keeps the index within the three sounds even if the random number comes out as
        // 1.
        pick = pick < 0 ? 0 : (pick > 2 ? 2 : pick);
        if (crash_sounds[pick]) (void)host->snd_play(crash_sounds[pick]);
        crash_sound_timer = atv_crash_sound_pause;
    }
    physproc* phys = physics_of(this);
    void* self = static_cast<entity_base_t*>(this);
    const cd_filter_ignore_t ignore{wheel_filter_mode, 1, &self};
    const cd_filter_t filter{&cd_filter_by_mode_ignore, reinterpret_cast<uintptr_t>(&ignore)};
    const vec3 half = box_size * 0.5f;
    bool any = false;
    for (i32 c = 0; phys && c < 8; ++c) {
        // The three bits of c choose the signs: c = 5 is binary 101, giving +x, -y, +z.
        const vec3 local(c & 1 ? half.x : -half.x, c & 2 ? half.y : -half.y, c & 4 ? half.z : -half.z);
        const vec3 corner = mult_point(b->rotation, local) + b->position;
        const vec3 above = corner + vec3(0.0f, corner_probe, 0.0f);
        const cd_hit_t* hit = phys_trace(phys, &corner, &above, &filter, nullptr, 0, wheel_trace_flag);
        if (!hit) continue;
        any = true;
        const vec3 n = hit->normal;
        vec3 v;
        body->point_velocity(&corner, nullptr, &v);
        const f32 vn = v.dot(n);
        // A corner already moving away from the surface gets no impulse, which would otherwise
        // pull it back.
        if (!(vn < 0.0f)) continue;
        const vec3 r = corner - b->position;
        const vec3 turn = mult_normal(b->world_inv_inertia, r.cross(n)).cross(r);
        // Impulse that just cancels the approach speed, without bounce; the divisor is the body's
        // response at that corner. With no turning part, an inverse mass of 0.01 and vn = -4 the
        // impulse is 400.
        const vec3 j = n * (-vn / (b->inv_mass + n.dot(turn)));
        body->apply_at_point(&j, nullptr, &corner, nullptr);
        const vec3 slide = project_vector(b->velocity, n) * (-contact_slide * body->mass * step_time);
        body->apply_at_point(&slide, nullptr, &corner, nullptr);
    }
    // With no corner touching, the velocities saved by accept_contact are put back, so the contact
    // leaves the bike's motion unchanged.
    if (!any) {
        b->velocity = held_linear_velocity;
        b->angular = held_angular_velocity;
    }
    collision_handled = 1;
}

// A bike that is not driven, stands on four wheels and is slower than the rest speed is stopped
// dead and reports true. Otherwise the move is just used to turn the wheels.
bool atv_t::test(vec3* move, quat_t*)
{
    if (!body) return false;
    xform_block_t* b = body->live();
    if (drive_state == 0 && touching == 4 && b->velocity.length_sq() < atv_rest_speed * atv_rest_speed) {
        b->velocity = vec3();
        return true;
    }
    if (touching >= 2 && move) {
        // Distance over circumference, in degrees: a move of half the circumference adds 180. The
        // remainder keeps the angle below 360.
        wheel_spin = std::fmod(wheel_spin + move->length() * 360.0f / (wheels[0].bounds_max.y * two_pi), 360.0f);
    }
    return false;
}

bool atv_t::accept_contact(u32, vec3* velocity, vec3* angular, const cd_hit_t*)
{
    if (velocity) held_linear_velocity = *velocity;
    if (angular) held_angular_velocity = *angular;
    return false;
}

// ---- Crash -------------------------------------------------------------------------------------

// Only the rider dies with the bike: a parked bike that sinks or tips kills no one standing by.
void atv_t::crash()
{
    // Read before rider_seated is cleared below, or a seated rider might be missed.
    const bool ridden = engaged || rider_seated;
    set_exhaust(false);
    for (intptr_t s : {start_sound, idle_sound, run_sound})
        if (s) host->snd_stop(s);
    if (rider_model) host->ci_dec_refs(rider_model);
    rider_model = nullptr;
    rider_turn_anim = -1;
    get_position(&rest_position);
    get_orientation(&rest_orientation);
    if (ridden) {
        c_item_t* held = nullptr;
        if (hunter_t* h = lock_hunter(&held)) {
            h->die();
            cache_item_unlock(held);
        }
    }
    if (physproc* phys = physics_of(this)) {
        void* self = static_cast<entity_base_t*>(this);
        const cd_filter_ignore_t ignore{wheel_filter_mode, 1, &self};
        const cd_filter_t filter{&cd_filter_by_mode_ignore, reinterpret_cast<uintptr_t>(&ignore)};
        const vec3 below = rest_position - vec3(0.0f, wreck_settle_depth, 0.0f);
        // When nothing lies within the depth, the wreck stays where the bike was.
        if (const cd_hit_t* hit = phys_trace(phys, &rest_position, &below, &filter, nullptr, 0, wheel_trace_flag))
            rest_position = hit->point;
    }
    wrecked = 1;
    rider_seated = 0;
    drive_state = 0;
}
