// Rigid bodies: mass and inertia, forces and impulses, one Runge-Kutta step, rest and commit.
// Expected values are worked by hand: a constant force integrates exactly (v = F/m dt,
// x = F/(2m) dt^2), an impulse j changes v by j/m and w by I^-1 (r x j).
#include "world/physics/phys_body.h"

#include <cmath>
#include <cstring>
#include <string>

#include "tests/world/physics/phys_test_scene.h"
#include "world/collision/cd_rot3.h"

namespace {

constexpr float dt = phys_step_time;

struct body_case_t {
    const char* name;
    vec3 size;          // box size for the inertia
    float mass;
    vec3 velocity;      // initial state
    vec3 angular;
    vec3 force;         // added before the step
    vec3 impulse;       // applied before the step, at impulse_at (world)
    vec3 impulse_at;
    int steps;
    vec3 want_velocity; // after the steps
    vec3 want_angular;
    vec3 want_position;
};

const body_case_t body_cases[] = {
    // F = 12 along x on m = 2: v = 6 * (1/30) = 0.2, x = 3 * (1/30)^2 = 0.0033333.
    {"constant_force_integrates_exactly", {1, 1, 1}, 2.0f, {}, {}, {12, 0, 0}, {}, {}, 1, {0.2f, 0, 0}, {}, {0.0033333f, 0, 0}},
    // j = 4 at the centre on m = 2: v = 2, then one step of free flight moves 2/30.
    {"impulse_at_the_centre_changes_velocity", {1, 1, 1}, 2.0f, {}, {}, {}, {4, 0, 0}, {0, 0, 0}, 1, {2, 0, 0}, {}, {0.0666667f, 0, 0}},
    // Box (1, 2, 3), m = 12: I = (13, 10, 5). j = (0, 0, 5) at (1, 0, 0): r x j = (0, -5, 0),
    // w = (0, -0.5, 0); v = 5/12 along z. Damping over 1/30 s: 0.9^(1/30) = 0.996494.
    {"impulse_off_centre_spins_the_body", {1, 2, 3}, 12.0f, {}, {}, {}, {0, 0, 5}, {1, 0, 0}, 1, {0, 0, 0.4166667f}, {0, -0.498247f, 0}, {0, 0, 0.0138889f}},
    // A spinning cube without torque keeps its axis and loses 10% of its rate per second.
    {"spin_is_damped_by_a_tenth_per_second", {2, 2, 2}, 1.0f, {3, 0, 0}, {0, 2, 0}, {}, {}, {}, 30, {3, 0, 0}, {0, 1.8f, 0}, {3, 0, 0}},
    // A force of squared length 1e-6 or less is ignored: the body stays at rest.
    {"a_tiny_force_is_ignored", {1, 1, 1}, 1.0f, {}, {}, {0.0005f, 0, 0}, {}, {}, 1, {}, {}, {}},
};

class phys_body_integrate_t : public phys_scene_t, public testing::WithParamInterface<body_case_t> {};

TEST_P(phys_body_integrate_t, reaches_the_worked_state)
{
    const body_case_t& c = GetParam();
    cd_geo_box_t* g = make_box({0, 0, 0}, c.size);
    phys_body_t body;
    (void)body.set_box_mass(&c.size, c.mass);
    body.attach_geom(g);
    g->xf.velocity = c.velocity;
    g->xf.angular = c.angular;
    for (int i = 0; i < c.steps; ++i) {
        if (i == 0) {
            body.add_force(&c.force, nullptr);
            if (c.impulse.length_sq() > 0.0f) body.apply_at_point(&c.impulse, nullptr, &c.impulse_at, nullptr);
        }
        body.integrate(dt);
        body.clear_forces();
        body.commit();
    }
    const xform_block_t& b = g->xf;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b.velocity[k], c.want_velocity[k], 2e-4f) << "velocity " << k;
        EXPECT_NEAR(b.angular[k], c.want_angular[k], 2e-4f) << "angular " << k;
        EXPECT_NEAR(b.position[k], c.want_position[k], 2e-4f) << "position " << k;
    }
}
INSTANTIATE_TEST_SUITE_P(cases, phys_body_integrate_t, testing::ValuesIn(body_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(phys_body_t, box_mass_gives_the_solid_box_inertia)
{
    phys_body_t body;
    const vec3 size(1, 2, 3);
    EXPECT_EQ(body.set_box_mass(&size, 12.0f), 0);
    EXPECT_FLOAT_EQ(body.inertia.m[0][0], 13.0f);
    EXPECT_FLOAT_EQ(body.inertia.m[1][1], 10.0f);
    EXPECT_FLOAT_EQ(body.inertia.m[2][2], 5.0f);
    EXPECT_FLOAT_EQ(body.inv_inertia.m[2][2], 0.2f);
    EXPECT_FLOAT_EQ(body.inv_mass, 1.0f / 12.0f);
}

TEST_F(phys_scene_t, forces_at_one_point_share_a_record)
{
    cd_geo_box_t* g = make_box({0, 0, 0}, unit2_size());
    phys_body_t body;
    const vec3 size(2, 2, 2);
    (void)body.set_box_mass(&size, 1.0f);
    body.attach_geom(g);
    const vec3 f(0, 0, 1), p(1, 0, 0), q(0, 1, 0);
    body.add_force_at_point(&f, nullptr, &p, nullptr);
    body.add_force_at_point(&f, nullptr, &p, nullptr);
    body.add_force_at_point(&f, nullptr, &q, nullptr);
    int records = 0;
    for (const phys_force_rec_t* r = body.forces; r; r = r->next) ++records;
    EXPECT_EQ(records, 2);
    EXPECT_FLOAT_EQ(body.force.z, 3.0f);
    body.clear_forces();
    EXPECT_EQ(body.forces, nullptr);
    EXPECT_TRUE(body.flags & phys_quiet);
}

// A box at (10, 0, 0) turned 90 degrees about y, moving (1, 0, 0) and spinning 2 rad/s about
// +y. The point (0, 0, 3) of its frame lies at (13, 0, 0) in the world: lever (3, 0, 0), so
// w x r = (0, 2, 0) x (3, 0, 0) = (0, 0, -6). The body's own position moves with v alone.
TEST_F(phys_scene_t, point_velocity_adds_the_spin_about_the_lever_arm)
{
    cd_geo_box_t* g = make_box({10, 0, 0}, unit2_size());
    phys_body_t body;
    const vec3 size(2, 2, 2);
    (void)body.set_box_mass(&size, 1.0f);
    body.attach_geom(g);
    xform_block_t* b = body.live();
    b->orientation.set(vec3(0, 1, 0), 90.0f);
    phys_body_t::update_matrices(b);
    b->velocity = vec3(1, 0, 0);
    b->angular = vec3(0, 2, 0);
    struct point_case_t { const char* name; vec3 point; const cd_geo_t* frame; vec3 want; };
    const point_case_t cases[] = {
        {"body_frame_point", {0, 0, 3}, g, {1, 0, -6}},
        {"same_point_in_world_terms", {13, 0, 0}, nullptr, {1, 0, -6}},
        {"the_body_position_itself", {10, 0, 0}, nullptr, {1, 0, 0}},
        {"on_the_spin_axis", {10, 5, 0}, nullptr, {1, 0, 0}},
    };
    for (const point_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        vec3 v;
        body.point_velocity(&c.point, c.frame, &v);
        EXPECT_NEAR(v.x, c.want.x, 1e-4f);
        EXPECT_NEAR(v.y, c.want.y, 1e-4f);
        EXPECT_NEAR(v.z, c.want.z, 1e-4f);
    }
    body.detach_geom();
}

TEST_F(phys_scene_t, a_body_at_rest_is_copied_not_integrated_and_commit_keeps_it_clean)
{
    cd_geo_box_t* g = make_box({5, 0, 0}, unit2_size());
    phys_body_t body;
    const vec3 size = unit2_size();
    (void)body.set_box_mass(&size, 1.0f);
    body.attach_geom(g);
    g->dirty = 0;
    body.integrate(dt);
    EXPECT_TRUE(body.flags & phys_rested);
    body.clear_forces();
    body.commit();
    EXPECT_EQ(g->dirty, 0);
    EXPECT_FLOAT_EQ(g->xf.position.x, 5.0f);
    // Any force above the threshold wakes it for the step.
    const vec3 f(1, 0, 0);
    body.add_force(&f, nullptr);
    body.integrate(dt);
    EXPECT_FALSE(body.flags & phys_rested);
    body.commit();
    EXPECT_EQ(g->dirty, 1);
}

TEST_F(phys_scene_t, a_turned_body_moving_without_spin_keeps_its_turned_inertia)
{
    // Box (1, 2, 3), m = 12: I = (13, 10, 5) in the body frame. A quarter turn about y swaps
    // the x and z axes, so the world tensor is (5, 10, 13); straight flight must keep it so.
    const vec3 size(1, 2, 3);
    cd_geo_box_t* g = make_box({0, 0, 0}, size);
    quat_t q;
    q.set(vec3(0, 1, 0), 90.0f);
    g->set_orientation(&q);
    phys_body_t body;
    (void)body.set_box_mass(&size, 12.0f);
    body.attach_geom(g);
    g->xf.velocity = vec3(3, 0, 0);
    for (int i = 0; i < 3; ++i) {
        body.integrate(dt);
        EXPECT_FALSE(body.flags & phys_rested);
        body.clear_forces();
        body.commit();
    }
    EXPECT_NEAR(g->xf.position.x, 0.3f, 1e-5f);
    const float want[3] = {5, 10, 13};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(g->xf.world_inertia.m[k][k], want[k], 1e-4f) << k;
        EXPECT_NEAR(g->xf.world_inv_inertia.m[k][k], 1.0f / want[k], 1e-6f) << k;
    }
    const vec3 x_axis = mult_normal(g->xf.rotation, vec3(1, 0, 0));
    const vec3 turned = g->xf.orientation.rotate(vec3(1, 0, 0));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(x_axis[k], turned[k], 1e-6f) << k;
    EXPECT_NEAR(std::fabs(turned.z), 1.0f, 1e-6f);
}

TEST_F(phys_scene_t, destroying_the_geom_detaches_it_from_its_body)
{
    cd_geo_box_t* g = make_box({0, 0, 0}, unit2_size());
    phys_body_t body;
    body.attach_geom(g);
    const vec3 f(1, 0, 0), p(0, 1, 0);
    body.add_force_at_point(&f, nullptr, &p, nullptr);
    drop(g);
    EXPECT_EQ(body.geom, nullptr);
    EXPECT_EQ(body.current, nullptr);
    EXPECT_EQ(body.forces, nullptr);
    body.integrate(dt);   // nothing to integrate, nothing breaks
}


// --- the integrator's arithmetic, bit for bit ---

// One step of the integrator written plainly in scalar floats, from the state and the force
// inputs a body holds before its integration: the body's own step must give these very bits.
struct plain_state_t {
    vec3 angular;
    quat_t orientation;
    vec3 velocity;
    vec3 position;
};

plain_state_t plain_add_scaled(const plain_state_t& a, float s, const plain_state_t& b)
{
    plain_state_t o;
    o.angular = vec3(a.angular.x + s * b.angular.x, a.angular.y + s * b.angular.y, a.angular.z + s * b.angular.z);
    o.orientation = quat_t(a.orientation.x + s * b.orientation.x, a.orientation.y + s * b.orientation.y,
                           a.orientation.z + s * b.orientation.z, a.orientation.w + s * b.orientation.w);
    o.velocity = vec3(a.velocity.x + s * b.velocity.x, a.velocity.y + s * b.velocity.y, a.velocity.z + s * b.velocity.z);
    o.position = vec3(a.position.x + s * b.position.x, a.position.y + s * b.position.y, a.position.z + s * b.position.z);
    return o;
}

plain_state_t plain_derivative(const phys_body_t& body, const plain_state_t& y)
{
    plain_state_t out;
    out.velocity = (body.force + vec3()) * body.inv_mass;
    out.position = y.velocity;
    vec3 tau = body.torque + vec3();
    for (const phys_force_rec_t* rec = body.forces; rec; rec = rec->next) tau += rec->lever.cross(rec->force);
    const quat_t& q = y.orientation;
    if (y.angular == vec3() && tau == vec3() && std::isfinite(q.x + q.y + q.z + q.w)) {
        out.angular = vec3();
        out.orientation = quat_t(0, 0, 0, 0);
        return out;
    }
    const cd_rot3_t rot(q);
    const vec3 wb = rot.turn_back(y.angular);
    out.angular = rot.turn(cd_turn_by(body.inv_inertia, tau - wb.cross(cd_turn_by(body.inertia, wb))));
    const vec3& w = y.angular;
    out.orientation = quat_t(0.5f * (w.x * q.w + w.y * q.z - w.z * q.y), 0.5f * (w.y * q.w - w.x * q.z + w.z * q.x),
                             0.5f * (w.x * q.y - w.y * q.x + w.z * q.w), -0.5f * (w.x * q.x + w.y * q.y + w.z * q.z));
    return out;
}

// rotation^-1 * t * rotation, element by element.
mat4 plain_turned(const cd_rot3_t& r, const mat4& t)
{
    mat4 a = t;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) a.m[i][j] = r.row[0][i] * t.m[0][j] + r.row[1][i] * t.m[1][j] + r.row[2][i] * t.m[2][j];
    mat4 out = a;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) out.m[i][j] = a.m[i][0] * r.row[0][j] + a.m[i][1] * r.row[1][j] + a.m[i][2] * r.row[2][j];
    return out;
}

// The working block one step from block gives: its state and its four matrices.
xform_block_t plain_step(const phys_body_t& body, const xform_block_t& block, float step)
{
    const plain_state_t y{block.angular, block.orientation, block.velocity, block.position};
    auto normalised = [](plain_state_t s) {
        s.orientation.normalize();
        return s;
    };
    const plain_state_t k1 = plain_derivative(body, y);
    const plain_state_t k2 = plain_derivative(body, normalised(plain_add_scaled(y, 0.5f * step, k1)));
    const plain_state_t k3 = plain_derivative(body, normalised(plain_add_scaled(y, 0.5f * step, k2)));
    const plain_state_t k4 = plain_derivative(body, normalised(plain_add_scaled(y, step, k3)));
    plain_state_t sum = plain_add_scaled(k1, 2.0f, k2);
    sum = plain_add_scaled(sum, 2.0f, k3);
    sum = plain_add_scaled(sum, 1.0f, k4);
    plain_state_t end = plain_add_scaled(y, step * 0.16666667f, sum);
    if (!(end.angular == vec3())) end.angular *= std::pow(phys_angular_damping, step);
    xform_block_t out = block;
    out.angular = end.angular;
    out.orientation = end.orientation;
    out.orientation.normalize();
    out.velocity = end.velocity;
    out.position = end.position;
    const cd_rot3_t r(out.orientation);
    r.get_matrix_pair(&out.rotation, &out.inv_rotation);
    out.world_inertia = plain_turned(r, out.inertia);
    out.world_inv_inertia = plain_turned(r, out.inv_inertia);
    return out;
}

struct spin_case_t {
    const char* name;
    vec3 size;
    float mass;
    vec3 axis;           // turned about by angle degrees at the start
    float angle;
    vec3 angular;        // start state
    vec3 velocity;
    vec3 force;          // added every step (world)
    vec3 force_at;       // added at point (world) every step, when nonzero
    vec3 point;
};

const spin_case_t spin_cases[] = {
    {"free_spin_about_a_tilted_axis", {10, 10, 10}, 1.0f, {1, 2, 3}, 40.0f, {0.3f, -1.2f, 1.5f}, {}, {}, {}, {}},
    {"flat_box_tumbling_with_gyroscopic_torque", {1, 2, 3}, 12.0f, {0, 1, 0}, 90.0f, {2.0f, 0.5f, -3.0f}, {}, {}, {}, {}},
    {"pushed_off_centre_from_rest", {2, 1, 4}, 3.0f, {1, 0, 0}, 0.0f, {}, {}, {}, {0, 0, 9}, {1, 0.5f, 0}},
    {"flying_spinning_and_pushed", {4, 4, 1}, 2.5f, {-1, 1, 0}, 170.0f, {0, 0, 4}, {3, -1, 2}, {0, -24, 0}, {5, 0, 0}, {0, 2, 0}},
    {"fast_spin_of_a_long_rod", {0.5f, 8, 0.5f}, 1.0f, {0, 0, 1}, 10.0f, {25, 0.1f, 0}, {}, {}, {}, {}},
    {"negative_zero_rates_and_a_vertical_force", {1, 1, 1}, 1.0f, {0, 1, 0}, 0.0f, {-0.0f, 0, -0.0f}, {0, -0.0f, 0}, {0, 5, 0}, {}, {}},
};

class phys_body_bits_t : public phys_scene_t, public testing::WithParamInterface<spin_case_t> {};

TEST_P(phys_body_bits_t, each_step_gives_the_plain_arithmetics_bits)
{
    const spin_case_t& c = GetParam();
    cd_geo_box_t* g = make_box({1, 2, 3}, c.size);
    quat_t q;
    q.set(c.axis, c.angle);
    g->set_orientation(&q);
    phys_body_t body;
    (void)body.set_box_mass(&c.size, c.mass);
    body.attach_geom(g);
    g->xf.angular = c.angular;
    g->xf.velocity = c.velocity;
    for (int i = 0; i < 45; ++i) {
        SCOPED_TRACE(i);
        body.add_force(&c.force, nullptr);
        if (c.force_at.length_sq() > 0.0f) body.add_force_at_point(&c.force_at, nullptr, &c.point, nullptr);
        const xform_block_t want = plain_step(body, g->xf, dt);
        body.integrate(dt);
        const xform_block_t& got = body.working;
        ASSERT_EQ(std::memcmp(&got, &want, 13 * sizeof(float)), 0) << "state";
        ASSERT_EQ(std::memcmp(&got.rotation, &want.rotation, sizeof got.rotation), 0) << "rotation";
        ASSERT_EQ(std::memcmp(&got.inv_rotation, &want.inv_rotation, sizeof got.inv_rotation), 0) << "inverse";
        ASSERT_EQ(std::memcmp(&got.world_inertia, &want.world_inertia, sizeof got.world_inertia), 0) << "inertia";
        ASSERT_EQ(std::memcmp(&got.world_inv_inertia, &want.world_inv_inertia, sizeof got.world_inv_inertia), 0)
            << "inverse inertia";
        body.clear_forces();
        body.commit();
    }
}
INSTANTIATE_TEST_SUITE_P(cases, phys_body_bits_t, testing::ValuesIn(spin_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
