#include "world/physics/phys_body.h"

#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "world/collision/cd_lanes.h"
#include "world/collision/geom_owner.h"

namespace {

constexpr float tiny_sq = 1e-6f;          // squared lengths at or below this count as zero
constexpr u32 force_recs_per_block = 16;

// Force records of every body; set up by the first record, released at module unload.
alignas(bmem_manager_t) unsigned char force_pool_bytes[sizeof(bmem_manager_t)];
bmem_manager_t* force_pool = nullptr;

bmem_manager_t* get_force_pool()
{
    if (!force_pool) {
        force_pool = new (force_pool_bytes) bmem_manager_t();
        (void)force_pool->set_pars(sizeof(phys_force_rec_t), force_recs_per_block);
    }
    return force_pool;
}

// to = from, in sixteen-byte moves: the plain assignment becomes a string move whose start-up
// cost dominates the step of a body at rest.
void copy_block(xform_block_t* to, const xform_block_t& from)
{
#if defined(__SSE2__)
    constexpr size_t wide = sizeof(xform_block_t) / 16;
    constexpr size_t tail = sizeof(xform_block_t) % 16;
    auto* d = reinterpret_cast<unsigned char*>(to);
    const auto* s = reinterpret_cast<const unsigned char*>(&from);
    for (size_t i = 0; i < wide; ++i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * i));
        __asm__("" : "+x"(v));   // keeps the compiler from folding the loop back into a string move
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * i), v);
    }
    if constexpr (tail != 0) std::memcpy(d + 16 * wide, s + 16 * wide, tail);
#else
    *to = from;
#endif
}

mat4 default_inertia()
{
    mat4 m = mat4::identity();
    m.m[3][3] = 0.0f;
    return m;
}

// The integrator's state in lanes: the angular rate, velocity and position in lanes 0 to 2
// (lane 3 is never stored), the orientation in all four.
struct lane_state_t {
    cd_lanes_t angular, orientation, velocity, position;
};

lane_state_t state_of(const xform_block_t& b)
{
    return {cd_load3(b.angular), cd_load_quat(b.orientation), cd_load3(b.velocity), cd_load3(b.position)};
}

void set_state(xform_block_t* b, const lane_state_t& s)
{
    cd_store3(&b->angular, s.angular);
    cd_store_quat(&b->orientation, s.orientation);
    cd_store3(&b->velocity, s.velocity);
    cd_store3(&b->position, s.position);
}

// a + s * b over the 13 floats.
lane_state_t state_add_scaled(const lane_state_t& a, float s, const lane_state_t& b)
{
    const cd_lanes_t k = cd_splat(s);
    return {a.angular + k * b.angular, a.orientation + k * b.orientation, a.velocity + k * b.velocity,
            a.position + k * b.position};
}

// 0.9^dt: the fixed step asks for the same power every time.
float damping_factor(float dt)
{
    static float last_dt = phys_step_time;
    static float last_factor = std::pow(phys_angular_damping, phys_step_time);
    if (!(dt == last_dt)) {
        last_factor = std::pow(phys_angular_damping, dt);
        last_dt = dt;
    }
    return last_factor;
}

// --- the geom's side of a body ---

void forget_geom(phys_body_t* body, cd_geo_t* geom)
{
    if (body->geom != geom) return;
    body->detach_geom();
}

void take_position(phys_body_t* body, const vec3* p)
{
    body->working.position = *p;
    body->flags &= static_cast<u8>(~phys_rested);
}

void take_orientation(phys_body_t* body, const quat_t* q)
{
    body->working.orientation = *q;
    xform_block_update_matrices(&body->working);
    body->flags &= static_cast<u8>(~phys_rested);
}

const cd_body_hook_t body_hook = {&forget_geom, &take_position, &take_orientation};

}  // namespace

// --- phys_body_t ---

phys_body_t::phys_body_t() : inertia(default_inertia()), inv_inertia(default_inertia())
{
    cd_geo_t::body_hook = &body_hook;   // a geom reaches its body only after one was built
    working.inertia = inertia;
    working.inv_inertia = inv_inertia;
}

phys_body_t::~phys_body_t()
{
    detach_geom();
}

void phys_body_t::release_pool()
{
    if (!force_pool) return;
    force_pool->~bmem_manager_t();
    force_pool = nullptr;
}

void phys_body_t::attach_geom(cd_geo_t* g)
{
    if (geom) detach_geom();
    if (!g) {
        current = nullptr;
        return;
    }
    if (g->body && g->body != this) g->body->detach_geom();
    geom = g;
    g->body = this;
    current = &g->xf;
    current->velocity = vec3();
    current->angular = vec3();
    current->inv_mass = inv_mass;
    current->inertia = inertia;
    current->inv_inertia = inv_inertia;
    update_matrices(current);
    working = *current;
    flags &= static_cast<u8>(~(phys_working | phys_rested));
}

void phys_body_t::detach_geom()
{
    if (geom && geom->body == this) geom->body = nullptr;
    geom = nullptr;
    current = nullptr;
    while (forces) {
        phys_force_rec_t* next = forces->next;
        get_force_pool()->free(forces);
        forces = next;
    }
}

i32 phys_body_t::set_box_mass(const vec3* size, float m)
{
    const float x2 = size->x * size->x, y2 = size->y * size->y, z2 = size->z * size->z;
    mass = m;
    inv_mass = 1.0f / m;
    inertia = mat4{};
    inv_inertia = mat4{};
    const float d[3] = {m * (y2 + z2) * 0.083333336f, m * (x2 + z2) * 0.083333336f, m * (x2 + y2) * 0.083333336f};
    for (int i = 0; i < 3; ++i) {
        inertia.m[i][i] = d[i];
        inv_inertia.m[i][i] = 1.0f / d[i];
    }
    // A body that already drives a geom hands the new mass to both blocks.
    xform_block_t* blocks[2] = {current, &working};
    for (xform_block_t* b : blocks) {
        if (!b) continue;
        b->inv_mass = inv_mass;
        b->inertia = inertia;
        b->inv_inertia = inv_inertia;
        update_matrices(b);
    }
    return 0;
}

vec3 phys_body_t::frame_turn(const cd_geo_t* frame, const vec3& v) const
{
    if (!frame) return v;
    if (frame == geom) return live()->orientation.rotate(v);
    return frame->xf.orientation.rotate(v);
}

vec3 phys_body_t::frame_point(const cd_geo_t* frame, const vec3& p) const
{
    if (!frame) return p;
    if (frame == geom) {
        const xform_block_t* b = live();
        return b->orientation.rotate(p) + b->position;
    }
    return frame->xf.orientation.rotate(p) + frame->xf.position;
}

void phys_body_t::add_force(const vec3* f, const cd_geo_t* frame)
{
    if (f->length_sq() <= tiny_sq) return;
    const vec3 fw = frame_turn(frame, *f);
    if (flags & phys_in_derivative) force2 += fw;
    else force += fw;
    flags &= static_cast<u8>(~phys_quiet);
}

void phys_body_t::lever_arm(const cd_geo_t* frame, vec3* out, const vec3* point) const
{
    const xform_block_t* b = live();
    *out = mult_normal(b->inv_rotation, frame_point(frame, *point) - b->position);
}

void phys_body_t::add_force_at_point(const vec3* f, const cd_geo_t* force_frame, const vec3* point,
                                     const cd_geo_t* point_frame)
{
    if (f->length_sq() <= tiny_sq) return;
    const vec3 fw = frame_turn(force_frame, *f);
    const xform_block_t* b = live();
    const vec3 fb = mult_normal(b->inv_rotation, fw);
    vec3 r;
    lever_arm(point_frame, &r, point);
    flags &= static_cast<u8>(~phys_quiet);
    if (flags & phys_in_derivative) {
        force2 += fw;
        torque2 += r.cross(fb);
        return;
    }
    force += fw;
    for (phys_force_rec_t* rec = forces; rec; rec = rec->next)
        if ((rec->lever - r).length_sq() <= tiny_sq) {
            rec->force += fb;
            return;
        }
    void* block = get_force_pool()->alloc();
    if (!block) {
        torque += r.cross(fb);   // no record memory: the torque still acts, unmerged
        return;
    }
    phys_force_rec_t* rec = static_cast<phys_force_rec_t*>(block);
    rec->force = fb;
    rec->lever = r;
    rec->next = forces;
    forces = rec;
}

void phys_body_t::apply_at_point(const vec3* j, const cd_geo_t* frame, const vec3* point, const cd_geo_t* point_frame)
{
    xform_block_t* b = live();
    const vec3 jw = frame_turn(frame, *j);
    b->velocity += jw * b->inv_mass;
    // The lever arm in world terms; the angular rate is a world-frame vector.
    const vec3 r = (point_frame == geom && geom) ? b->orientation.rotate(*point)
                                                 : frame_point(point_frame, *point) - b->position;
    b->angular += mult_normal(b->world_inv_inertia, r.cross(jw));
    flags &= static_cast<u8>(~phys_rested);
}

void phys_body_t::local_to_world(const vec3* p, vec3* out) const
{
    const xform_block_t* b = live();
    *out = mult_point(b->rotation, *p) + b->position;
}

void phys_body_t::point_velocity(const vec3* point, const cd_geo_t* point_frame, vec3* out) const
{
    const xform_block_t* b = live();
    const vec3 r = frame_point(point_frame, *point) - b->position;   // world lever arm
    *out = b->velocity + b->angular.cross(r);
}

namespace {

// The forces' part of the state's rate: the linear acceleration F + F2 over the mass (world
// frame) and the torque tau + tau2 plus the torques of the force records (body frame).
struct force_terms_t {
    cd_lanes_t accel;
    cd_lanes_t tau;
};

force_terms_t force_terms(const phys_body_t* body)
{
    force_terms_t f;
    f.accel = (cd_load3(body->force) + cd_load3(body->force2)) * cd_splat(body->inv_mass);
    vec3 tau_sum = body->torque + body->torque2;
    for (const phys_force_rec_t* rec = body->forces; rec; rec = rec->next) tau_sum += rec->lever.cross(rec->force);
    f.tau = cd_load3(tau_sum);
    return f;
}

// The state's rate of change f(y) under the forces' part f.
lane_state_t rates(const phys_body_t* body, const lane_state_t& y, const force_terms_t& f)
{
    lane_state_t out;
    out.velocity = f.accel;
    out.position = y.velocity;

    // Euler's equations in the body frame: I dw/dt = tau - w x (I w).
    const cd_lanes_t& tau = f.tau;
    const cd_lanes_t zero = cd_splat(0.0f);
    quat_t q;
    cd_store_quat(&q, y.orientation);
    if (cd_xyz_equal(y.angular, zero) && cd_xyz_equal(tau, zero) && std::isfinite(q.x + q.y + q.z + q.w)) {
        // Neither spin nor torque: both rates are zero, so the frame matrices are not needed.
        out.angular = zero;
        out.orientation = zero;
    } else {
        const mat4& i = body->inertia;
        const mat4& inv = body->inv_inertia;
        const cd_rot_lanes_t rot(q);
        const cd_lanes_t wb = rot.turn_back(y.angular);
        const cd_lanes_t iwb = cd_mix3(wb, cd_load_row(i, 0), cd_load_row(i, 1), cd_load_row(i, 2));
        const cd_lanes_t dwb =
            cd_mix3(tau - cd_cross(wb, iwb), cd_load_row(inv, 0), cd_load_row(inv, 1), cd_load_row(inv, 2));
        out.angular = rot.turn(dwb);

        // dq/dt = 1/2 (0, w) q with w in the world frame; per lane:
        //   x: wx qw + wy qz - wz qy    y: wy qw - wx qz + wz qx
        //   z: wx qy - wy qx + wz qw    w: -(wx qx + wy qy + wz qz)
        const cd_lanes_t& w = y.angular;
        const cd_lanes_t& qq = y.orientation;
        const cd_lanes_t a = cd_pick<0, 1, 0, 0>(w) * cd_pick<3, 3, 1, 0>(qq);
        const cd_lanes_t b = cd_pick<1, 0, 1, 1>(w) * cd_pick<2, 2, 0, 1>(qq) * cd_lanes(1.0f, -1.0f, -1.0f, 1.0f);
        const cd_lanes_t c = cd_pick<2, 2, 2, 2>(w) * cd_pick<1, 0, 3, 2>(qq) * cd_lanes(-1.0f, 1.0f, 1.0f, 1.0f);
        out.orientation = (a + b + c) * cd_lanes(0.5f, 0.5f, 0.5f, -0.5f);
    }
    return out;
}

// An owner that may add forces while a derivative is evaluated.
bool owner_may_add_forces(const phys_body_t* body)
{
    const cd_geo_t* geom = body->geom;
    return geom && body->current && geom->owner_item && geom->owner_fn;
}

// The state's rate of change f(y). Forces an owner adds while it runs go to F2 and tau2.
lane_state_t derivative(phys_body_t* body, const lane_state_t& y)
{
    body->flags |= phys_in_derivative;
    cd_geo_t* geom = body->geom;
    xform_block_t* current = body->current;
    if (owner_may_add_forces(body)) {
        geom_owner_lock_t lock(geom);
        if (lock.owner && (lock.owner->owner_flags & geom_owner_wants_forces)) {
            xform_block_t saved = *current;
            set_state(current, y);
            xform_block_update_matrices(current);
            const u8 held = body->flags;
            body->flags &= static_cast<u8>(~phys_working);   // forces read the state under evaluation
            lock.owner->apply_forces();
            body->flags = static_cast<u8>((body->flags & ~phys_working) | (held & phys_working));
            *current = saved;
        }
    }
    const lane_state_t out = rates(body, y, force_terms(body));
    body->force2 = vec3();
    body->torque2 = vec3();
    body->flags &= static_cast<u8>(~phys_in_derivative);
    return out;
}

}  // namespace

void phys_body_t::integrate(float dt)
{
    if (!current) return;
    if ((flags & phys_quiet) && current->angular.length_sq() <= tiny_sq && current->velocity.length_sq() <= tiny_sq) {
        copy_block(&working, *current);   // the one copy a body at rest costs
        flags |= phys_working | phys_rested;
        return;
    }
    const lane_state_t y = state_of(*current);
    // Without an owner to add forces while the derivatives are evaluated, the forces' part is
    // the same in all four: it is summed once.
    const bool owned = owner_may_add_forces(this);
    const force_terms_t forces_now = owned ? force_terms_t{} : force_terms(this);
    if (!owned) {
        force2 = vec3();
        torque2 = vec3();
    }
    auto eval = [&](const lane_state_t& at) { return owned ? derivative(this, at) : rates(this, at, forces_now); };
    const lane_state_t k1 = eval(y);
    lane_state_t tmp = state_add_scaled(y, 0.5f * dt, k1);
    tmp.orientation = cd_quat_normalized(tmp.orientation);
    const lane_state_t k2 = eval(tmp);
    tmp = state_add_scaled(y, 0.5f * dt, k2);
    tmp.orientation = cd_quat_normalized(tmp.orientation);
    const lane_state_t k3 = eval(tmp);
    tmp = state_add_scaled(y, dt, k3);
    tmp.orientation = cd_quat_normalized(tmp.orientation);
    const lane_state_t k4 = eval(tmp);

    lane_state_t sum = state_add_scaled(k1, 2.0f, k2);
    sum = state_add_scaled(sum, 2.0f, k3);
    sum = state_add_scaled(sum, 1.0f, k4);
    tmp = state_add_scaled(y, dt * 0.16666667f, sum);
    if (!cd_xyz_equal(tmp.angular, cd_splat(0.0f))) tmp.angular = tmp.angular * cd_splat(damping_factor(dt));   // 0 stays 0

    // A body that did not turn keeps the geom's matrices: they were made from this very
    // orientation (every writer of an orientation rebuilds them), so the rebuild would only
    // repeat them. A body that turned has them built from the normalised orientation, so they
    // are not copied first.
    quat_t turned;
    cd_store_quat(&turned, cd_quat_normalized(tmp.orientation));
    if (std::memcmp(&turned, &current->orientation, sizeof turned) == 0) {
        copy_block(&working, *current);
        set_state(&working, tmp);
        working.orientation = turned;
    } else {
        set_state(&working, tmp);
        working.orientation = turned;
        working.inv_mass = current->inv_mass;
        working.inertia = current->inertia;
        working.inv_inertia = current->inv_inertia;
        xform_block_build_matrices(&working);
    }
    flags = static_cast<u8>((flags | phys_working) & ~phys_rested);
}

void phys_body_t::clear_forces()
{
    while (forces) {
        phys_force_rec_t* next = forces->next;
        get_force_pool()->free(forces);
        forces = next;
    }
    force = vec3();
    torque = vec3();
    flags |= phys_quiet;
}

void phys_body_t::commit()
{
    if (geom && current) {
        if (!(flags & phys_rested)) {
            if (!(working.position == current->position)) geom->dirty = 1;
            const quat_t& a = working.orientation;
            const quat_t& b = current->orientation;
            if (a.x != b.x || a.y != b.y || a.z != b.z || a.w != b.w) {
                geom->set_transform(&working.orientation);
                geom->dirty = 1;
            }
            copy_block(current, working);
        }
    }
    move_delta = vec3();
    turn_delta = quat_t();
    flags &= static_cast<u8>(~(phys_working | phys_rested));
}
