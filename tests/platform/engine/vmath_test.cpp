#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tolv/vmath.h"

namespace {

constexpr float eps = 1e-5f;

void expect_vec_near(const vec3& got, const vec3& want, float tol = eps)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

void expect_identity(const mat4& m, float tol = 1e-4f)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, tol) << i << "," << j;
}

// A few rotations spread over the sphere, for the property tests.
quat_t sample_rotation(int i)
{
    const vec3 axes[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {-1, 2, 3}, {0.3f, -0.8f, 0.5f}};
    const float angles[] = {30.0f, -75.0f, 120.0f, 179.0f, 10.0f, -160.0f};
    quat_t q;
    q.set(axes[i % 6], angles[(i * 5 + 1) % 6]);
    return q;
}

// --- quat_t::set: the sign convention ---------------------------------------------------------

struct axis_case_t { const char* name; vec3 axis; float degrees; vec3 in, out; };

// Right-hand rule, seen from the axis tip: +90 about y carries +x to -z.
const axis_case_t axis_cases[] = {
    {"y_plus_90_takes_x_to_minus_z", {0, 1, 0}, 90, {1, 0, 0}, {0, 0, -1}},
    {"y_minus_90_takes_x_to_plus_z", {0, 1, 0}, -90, {1, 0, 0}, {0, 0, 1}},
    {"z_plus_90_takes_x_to_y", {0, 0, 1}, 90, {1, 0, 0}, {0, 1, 0}},
    {"x_plus_90_takes_y_to_z", {1, 0, 0}, 90, {0, 1, 0}, {0, 0, 1}},
    {"axis_length_does_not_matter", {0, 2.5f, 0}, 90, {1, 0, 0}, {0, 0, -1}},
    {"diagonal_120_cycles_the_axes", {1, 1, 1}, 120, {1, 0, 0}, {0, 1, 0}},
    {"half_turn_reverses", {0, 1, 0}, 180, {1, 0, 0}, {-1, 0, 0}},
    {"point_on_axis_stays", {0, 0, 1}, 37, {0, 0, 2}, {0, 0, 2}},
    {"zero_axis_is_no_rotation", {0, 0, 0}, 90, {1, 2, 3}, {1, 2, 3}},
};
class quat_set_t : public testing::TestWithParam<axis_case_t> {};

TEST_P(quat_set_t, rotates_by_the_right_hand_rule_in_quaternion_and_matrix_form)
{
    const axis_case_t& c = GetParam();
    quat_t q;
    q.set(c.axis, c.degrees);
    expect_vec_near(q.rotate(c.in), c.out);
    mat4 m;
    q.get_matrix(&m);
    expect_vec_near(mult_point(m, c.in), c.out);   // row vector times matrix
}
INSTANTIATE_TEST_SUITE_P(cases, quat_set_t, testing::ValuesIn(axis_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- angle triples: (pitch, yaw, roll), roll acts first, yaw last -----------------------------

struct ypr_case_t { const char* name; vec3 angles, in, out; };

const ypr_case_t ypr_cases[] = {
    {"yaw_90_turns_forward_to_the_left", {0, 90, 0}, {0, 0, -1}, {-1, 0, 0}},
    {"pitch_45_looks_up", {45, 0, 0}, {0, 0, -1}, {0, 0.70710678f, -0.70710678f}},
    {"roll_90_takes_right_to_up", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
    {"roll_leaves_forward", {0, 0, 90}, {0, 0, -1}, {0, 0, -1}},
    // Pitch before yaw: right stays right under the pitch, then yaw turns it to -z.
    // (Yaw first would end at +y.)
    {"pitch_acts_before_yaw", {90, 90, 0}, {1, 0, 0}, {0, 0, -1}},
    // Roll before yaw: right rolls to up, which yaw keeps. (Yaw first would end at -z.)
    {"roll_acts_before_yaw", {0, 90, 90}, {1, 0, 0}, {0, 1, 0}},
    // Roll before pitch: right rolls to up, pitch 90 tips up to +z. (Pitch first: +y.)
    {"roll_acts_before_pitch", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
};
class quat_ypr_t : public testing::TestWithParam<ypr_case_t> {};

TEST_P(quat_ypr_t, quaternion_matrix_and_normal_rotate_agree_with_hand_worked_turns)
{
    const ypr_case_t& c = GetParam();
    quat_t q;
    q.set_ypr(c.angles);
    expect_vec_near(q.rotate(c.in), c.out);
    mat4 m;
    matrix_set_rotate(c.angles, &m);
    expect_vec_near(mult_normal(m, c.in), c.out);
    expect_vec_near(normal_rotate(c.in, c.angles), c.out);
}
INSTANTIATE_TEST_SUITE_P(cases, quat_ypr_t, testing::ValuesIn(ypr_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(quat_t, get_ypr_gives_back_the_triple_that_built_the_rotation)
{
    for (float pitch : {-80.0f, -30.0f, 0.0f, 45.0f, 89.0f})
        for (float yaw : {-170.0f, -90.0f, 0.0f, 60.0f, 180.0f})
            for (float roll : {-120.0f, 0.0f, 15.0f, 179.0f}) {
                SCOPED_TRACE(testing::Message() << pitch << " " << yaw << " " << roll);
                quat_t q;
                q.set_ypr(vec3(pitch, yaw, roll));
                vec3 a;
                q.get_ypr(&a);
                EXPECT_NEAR(a.x, pitch, 2e-2f);
                EXPECT_NEAR(std::remainder(a.y - yaw, 360.0f), 0.0f, 2e-2f);
                EXPECT_NEAR(std::remainder(a.z - roll, 360.0f), 0.0f, 2e-2f);
            }
}

TEST(quat_t, get_ypr_looking_straight_up_folds_roll_into_yaw)
{
    quat_t q;
    q.set_ypr(vec3(90, 30, 20));
    vec3 a;
    q.get_ypr(&a);
    EXPECT_NEAR(a.x, 90.0f, 0.05f);
    EXPECT_EQ(a.z, 0.0f);
    quat_t back;
    back.set_ypr(a);
    for (const vec3& v : {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)}) expect_vec_near(back.rotate(v), q.rotate(v), 2e-3f);
}

// --- products, lengths, inverses ---------------------------------------------------------------

TEST(quat_t, products_compose_right_factor_first_and_keep_lengths)
{
    const vec3 v(0.3f, -2.0f, 5.0f);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const quat_t a = sample_rotation(i), b = sample_rotation(i + 1);
        expect_vec_near((a * b).rotate(v), a.rotate(b.rotate(v)), 1e-4f);
        EXPECT_NEAR(a.rotate(v).length(), v.length(), 1e-4f);
        // Row matrices: the product's matrix is b's matrix, then a's.
        mat4 ma, mb, mab, both;
        a.get_matrix(&ma);
        b.get_matrix(&mb);
        (a * b).get_matrix(&mab);
        mult_matrix_matrix_no(&mb, &ma, &both);
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(mab.m[r][k], both.m[r][k], 1e-5f);
        mat4 m, inv, id;
        a.get_matrix_pair(&m, &inv);
        mult_matrix_matrix_no(&m, &inv, &id);
        expect_identity(id);
    }
}

TEST(quat_t, get_delta_carries_from_onto_to)
{
    const vec3 v(1.0f, 2.0f, -3.0f);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const quat_t from = sample_rotation(i), to = sample_rotation(i + 2);
        const quat_t d = quat_t::get_delta(from, to);
        expect_vec_near((d * from).rotate(v), to.rotate(v), 1e-4f);
    }
    EXPECT_TRUE(quat_t::get_delta(sample_rotation(3), sample_rotation(3)).is_zero());
}

TEST(quat_t, is_zero_only_for_turns_below_a_hundredth_of_a_degree)
{
    const struct { float degrees; bool zero; } rows[] = {{0.0f, true}, {0.005f, true}, {360.0f, true},
                                                        {0.05f, false}, {1.0f, false}, {180.0f, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.degrees);
        quat_t q;
        q.set(vec3(0.2f, 1.0f, 0.1f), r.degrees);
        EXPECT_EQ(q.is_zero(), r.zero);
    }
    EXPECT_TRUE(quat_t::zero().is_zero());
}

TEST(quat_t, slerp_runs_along_the_shorter_arc)
{
    quat_t a, b;
    a.set(vec3(0, 1, 0), 0.0f);
    b.set(vec3(0, 1, 0), 90.0f);
    const struct { const char* name; float t; float degrees; } rows[] = {
        {"start", 0.0f, 0.0f}, {"middle", 0.5f, 45.0f}, {"quarter", 0.25f, 22.5f}, {"end", 1.0f, 90.0f}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        quat_t want;
        want.set(vec3(0, 1, 0), r.degrees);
        expect_vec_near(quat_t::slerp(a, b, r.t).rotate(vec3(1, 0, 0)), want.rotate(vec3(1, 0, 0)));
        // -b is the same rotation as b; the path must not go the long way round.
        const quat_t nb(-b.x, -b.y, -b.z, -b.w);
        expect_vec_near(quat_t::slerp(a, nb, r.t).rotate(vec3(1, 0, 0)), want.rotate(vec3(1, 0, 0)));
    }
}

TEST(quat_t, set_cartes_turns_forward_onto_the_direction_without_roll)
{
    const vec3 dirs[] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 3}, {1, 1, 1}, {-2, -5, 0.5f}, {0, 1, 0}, {0, -4, 0}};
    for (const vec3& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << " " << d.y << " " << d.z);
        quat_t q;
        q.set_cartes(d);
        vec3 unit = d;
        unit.normalize();
        expect_vec_near(q.rotate(vec3(0, 0, -1)), unit);
        EXPECT_NEAR(q.rotate(vec3(1, 0, 0)).y, 0.0f, eps);   // no roll: right stays level
        expect_vec_near(ypr_2_cartes(cartes_2_ypr(d)), unit);
    }
    quat_t q;
    q.set_cartes(vec3(0, 0, 0));
    EXPECT_TRUE(q.is_zero());
    expect_vec_near(cartes_2_ypr(vec3(1, 0, 0)), vec3(0, -90, 0));
}

// --- matrices ----------------------------------------------------------------------------------

TEST(mat_sq_t, invert_undoes_a_general_matrix_and_refuses_a_singular_one)
{
    mat4 m = {{{2, 1, 0, 0}, {0, 3, 1, 0}, {1, 0, 4, 0}, {5, -2, 7, 1}}};
    mat4 inv, id;
    ASSERT_TRUE(mat4_invert(&m, &inv));
    mult_matrix_matrix_no(&m, &inv, &id);
    expect_identity(id);
    mat4 singular = {{{1, 2, 3, 0}, {2, 4, 6, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    mat4 untouched = mat4::identity();
    EXPECT_FALSE(mat4_invert(&singular, &untouched));
    expect_identity(untouched, 0.0f);
}

TEST(mat_sq_t, mult_lo_may_write_over_either_operand)
{
    mat4 a = {{{1, 2, 0, 0}, {0, 1, 3, 0}, {4, 0, 1, 0}, {1, 1, 1, 1}}};
    mat4 b = {{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 2, 0}, {3, 0, 0, 1}}};
    mat4 want;
    mult_matrix_matrix_no(&a, &b, &want);
    // Row 0 worked by hand: (1,2,0,0) * b = (2, 1, 0, 0).
    EXPECT_EQ(want.m[0][0], 2.0f);
    EXPECT_EQ(want.m[0][1], 1.0f);
    mat4 over_a = a, over_b = b;
    mult_matrix_matrix_lo(&over_a, &b, &over_a);
    mult_matrix_matrix_lo(&a, &over_b, &over_b);
    EXPECT_EQ(std::memcmp(&over_a, &want, sizeof(mat4)), 0);
    EXPECT_EQ(std::memcmp(&over_b, &want, sizeof(mat4)), 0);
}

TEST(mat_sq_t, fast_transforms_follow_strides_and_leave_other_bytes_alone)
{
    // Records of five floats: a point, then two floats the transform must not touch.
    struct rec_t { float p[3]; float keep[2]; };
    rec_t recs[3] = {{{1, 0, 0}, {7, 7}}, {{0, 1, 0}, {7, 7}}, {{0, 0, 1}, {7, 7}}};
    axial_t xf;
    xf.translate(vec3(10, 20, 30));
    xf.rotate(vec3(0, 90, 0));
    _mult_point_matrix_fast(&xf.m, recs, sizeof(rec_t), recs, sizeof(rec_t), 3);   // in place
    const vec3 want[3] = {{10, 20, 29}, {10, 21, 30}, {11, 20, 30}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expect_vec_near(vec3(recs[i].p[0], recs[i].p[1], recs[i].p[2]), want[i]);
        EXPECT_EQ(recs[i].keep[0], 7.0f);
        EXPECT_EQ(recs[i].keep[1], 7.0f);
    }
    vec3 n[1] = {{1, 0, 0}};
    _mult_normal_matrix_fast(&xf.m, n, sizeof(vec3), n, sizeof(vec3), 1);
    expect_vec_near(n[0], vec3(0, 0, -1));   // no translation
}

// --- axial_t -----------------------------------------------------------------------------------

TEST(axial_t, operations_act_in_the_local_frame_like_a_matrix_stack)
{
    // identity, translate, rotate: the point is turned first, then moved.
    axial_t a;
    a.translate(vec3(10, 0, 0));
    a.rotate(vec3(0, 90, 0));
    expect_vec_near(a.transform_point(vec3(1, 0, 0)), vec3(10, 0, -1));
    // qrotate then scale: the point is scaled first, then turned.
    axial_t b;
    quat_t q;
    q.set(vec3(0, 0, 1), 90);
    b.qrotate(q);
    ASSERT_TRUE(b.scale(vec3(2, 3, 4)));
    expect_vec_near(b.transform_point(vec3(1, 1, 1)), vec3(-3, 2, 4));
    // mult applies its argument inside, mult_i outside.
    axial_t move;
    move.translate(vec3(0, 5, 0));
    axial_t inside = a, outside = a;
    inside.mult(move);
    outside.mult_i(move);
    expect_vec_near(inside.transform_point(vec3(0, 0, 0)), vec3(10, 5, 0));
    expect_vec_near(outside.transform_point(vec3(1, 0, 0)), vec3(10, 5, -1));
}

TEST(axial_t, inverse_stays_in_step_with_every_operation)
{
    const struct { const char* name; int steps; } rows[] = {
        {"translate", 1}, {"translate_rotate", 2}, {"with_scale", 3}, {"with_mult", 4}, {"with_mult_i", 5}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        axial_t other;
        other.translate(vec3(-1, 2, 0.5f));
        other.rotate(vec3(10, 20, 30));
        axial_t a;
        a.translate(vec3(3, -4, 7));
        if (r.steps >= 2) a.rotate(vec3(25, -140, 60));
        if (r.steps >= 3) { ASSERT_TRUE(a.scale(vec3(2, 0.5f, -1))); }
        if (r.steps == 4) a.mult(other);
        if (r.steps == 5) a.mult_i(other);
        mat4 id;
        mult_matrix_matrix_no(&a.m, &a.inv, &id);
        expect_identity(id);
        const vec3 p(0.7f, -3.0f, 12.0f);
        expect_vec_near(a.inverse_point(a.transform_point(p)), p, 1e-4f);
    }
}

TEST(axial_t, refuses_a_zero_scale_and_axes_that_do_not_span_space)
{
    axial_t a;
    a.translate(vec3(1, 2, 3));
    const axial_t before = a;
    EXPECT_FALSE(a.scale(vec3(1, 0, 1)));
    EXPECT_FALSE(a.set(vec3(1, 0, 0), vec3(2, 0, 0), vec3(0, 0, 1)));
    EXPECT_EQ(std::memcmp(&a, &before, sizeof(axial_t)), 0);
    // A valid frame replaces the rotation and keeps the translation.
    ASSERT_TRUE(a.set(vec3(0, 1, 0), vec3(-1, 0, 0), vec3(0, 0, 1)));
    expect_vec_near(a.transform_point(vec3(1, 0, 0)), vec3(1, 3, 3));
    expect_vec_near(a.inverse_point(vec3(1, 3, 3)), vec3(1, 0, 0));
}

TEST(placement_t, matrix_and_placement_convert_both_ways)
{
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        placement_t p;
        p.position = vec3(1.0f * i, -2.0f, 40.0f);
        p.rotation = sample_rotation(i);
        axial_t xf;
        placement_get_axial(&p, &xf);
        expect_vec_near(xf.transform_point(vec3(0, 0, 0)), p.position);
        expect_vec_near(xf.transform_point(vec3(0, 1, 0)), p.position + p.rotation.rotate(vec3(0, 1, 0)), 1e-4f);
        placement_t back;
        placement_from_matrix(&xf.m, &back);
        expect_vec_near(back.position, p.position);
        const vec3 v(3, -1, 2);
        expect_vec_near(back.rotation.rotate(v), p.rotation.rotate(v), 1e-4f);
    }
}

// --- planes ------------------------------------------------------------------------------------

struct plane_case_t { const char* name; vec3 a, b, c; float tolerance; bool ok; vec4 plane; };

const plane_case_t plane_cases[] = {
    // Counter-clockwise seen from +z: the plane faces +z.
    {"floor_triangle_faces_up_the_winding", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.0f, true, {0, 0, 1, 0}},
    {"raised_plane_has_minus_distance", {0, 0, 5}, {4, 0, 5}, {0, 4, 5}, 0.0f, true, {0, 0, 1, -5}},
    {"reversed_winding_faces_down", {0, 0, 5}, {0, 4, 5}, {4, 0, 5}, 0.0f, true, {0, 0, -1, 5}},
    {"slanted", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0.0f, true, {0.57735027f, 0.57735027f, 0.57735027f, -0.57735027f}},
    {"collinear_is_refused", {0, 0, 0}, {1, 1, 1}, {2, 2, 2}, 0.0f, false, {0, 0, 0, 0}},
    {"repeated_corner_is_refused", {3, 3, 3}, {3, 3, 3}, {0, 1, 0}, 0.0f, false, {0, 0, 0, 0}},
    {"sliver_below_tolerance_is_refused", {0, 0, 0}, {0.05f, 0, 0}, {0, 0.05f, 0}, 0.01f, false, {0, 0, 0, 0}},
};
class points_compute_equation_t : public testing::TestWithParam<plane_case_t> {};

TEST_P(points_compute_equation_t, gives_the_plane_through_its_corners)
{
    const plane_case_t& c = GetParam();
    vec4 plane(9, 9, 9, 9);
    ASSERT_EQ(points_compute_equation(c.a, c.b, c.c, &plane, c.tolerance), c.ok);
    EXPECT_NEAR(plane.x, c.plane.x, eps);
    EXPECT_NEAR(plane.y, c.plane.y, eps);
    EXPECT_NEAR(plane.z, c.plane.z, eps);
    EXPECT_NEAR(plane.w, c.plane.w, eps);
    if (c.ok) {
        for (const vec3& p : {c.a, c.b, c.c}) EXPECT_NEAR(plane_distance(plane, p), 0.0f, eps);
        const vec3 front = c.a + vec3(plane.x, plane.y, plane.z) * 2.0f;
        EXPECT_NEAR(plane_distance(plane, front), 2.0f, eps);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, points_compute_equation_t, testing::ValuesIn(plane_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The plane x = 3 facing +x, and the same plane turned round (facing -x), both given as
// (n, w) with n . p + w = 0 on the plane.
TEST(point_right, is_true_only_strictly_on_the_side_the_normal_points_to)
{
    struct row_t { const char* name; vec4 plane; vec3 point; bool right; };
    const row_t rows[] = {
        {"beyond_the_plane", {1, 0, 0, -3}, {5, 7, -2}, true},
        {"short_of_the_plane", {1, 0, 0, -3}, {1, 7, -2}, false},
        {"on_the_plane", {1, 0, 0, -3}, {3, 100, 100}, false},
        {"turned_round_short_is_right", {-1, 0, 0, 3}, {1, 0, 0}, true},
        {"slanted_just_above_the_origin_plane", {0.6f, 0.8f, 0, 0}, {-0.79f, 0.6f, 0}, true},
        {"slanted_just_below", {0.6f, 0.8f, 0, 0}, {-0.81f, 0.6f, 0}, false},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(point_right(r.point, r.plane), r.right);
    }
}

// A plane through a point with a given normal, and which side of it a point has left for.
//   the floor y = 2 through (1, 2, 3), facing up; the wall x = 4 facing -x (into x < 4);
//   the roof slope through (0, 10, 0) facing (0.6, -0.8, 0) (down and towards +x).
struct side_case_t { const char* name; vec3 through, normal, point; vec4 plane; float distance; bool left; };

const side_case_t side_cases[] = {
    {"above_the_floor_stays", {1, 2, 3}, {0, 1, 0}, {7, 5, -2}, {0, 1, 0, -2}, 3.0f, false},
    {"on_the_floor_has_not_left", {1, 2, 3}, {0, 1, 0}, {-4, 2, 9}, {0, 1, 0, -2}, 0.0f, false},
    {"below_the_floor_has_left", {1, 2, 3}, {0, 1, 0}, {1, 1.5f, 3}, {0, 1, 0, -2}, -0.5f, true},
    {"inside_the_wall_stays", {4, 0, 0}, {-1, 0, 0}, {3, 8, 8}, {-1, 0, 0, 4}, 1.0f, false},
    {"past_the_wall_has_left", {4, 0, 0}, {-1, 0, 0}, {6, 0, 0}, {-1, 0, 0, 4}, -2.0f, true},
    {"under_the_slope_stays", {0, 10, 0}, {0.6f, -0.8f, 0}, {0, 5, 0}, {0.6f, -0.8f, 0, 8}, 4.0f, false},
    {"over_the_slope_has_left", {0, 10, 0}, {0.6f, -0.8f, 0}, {-3, 12, 1}, {0.6f, -0.8f, 0, 8}, -3.4f, true},
};
class construct_equation_t : public testing::TestWithParam<side_case_t> {};

TEST_P(construct_equation_t, builds_the_plane_and_point_left_tells_the_side_behind_it)
{
    const side_case_t& c = GetParam();
    vec4 plane(9, 9, 9, 9);
    construct_equation(c.through, c.normal, &plane);
    EXPECT_NEAR(plane.x, c.plane.x, eps);
    EXPECT_NEAR(plane.y, c.plane.y, eps);
    EXPECT_NEAR(plane.z, c.plane.z, eps);
    EXPECT_NEAR(plane.w, c.plane.w, eps);
    EXPECT_NEAR(plane_distance(plane, c.point), c.distance, eps);
    EXPECT_EQ(point_left(c.point, plane), c.left);
}
INSTANTIATE_TEST_SUITE_P(cases, construct_equation_t, testing::ValuesIn(side_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(vec_t, normalize_scales_to_unit_length_and_leaves_zero_alone)
{
    vec3 v(3, 0, 4);
    EXPECT_FLOAT_EQ(v.normalize(), 5.0f);
    expect_vec_near(v, vec3(0.6f, 0, 0.8f));
    vec3 z;
    EXPECT_EQ(z.normalize(), 0.0f);
    EXPECT_EQ(z, vec3(0, 0, 0));   // not NaN
    // Cross product follows the right hand: x cross y = z.
    EXPECT_EQ(vec3(1, 0, 0).cross(vec3(0, 1, 0)), vec3(0, 0, 1));
}


// ---- Projection, segment against triangle, colour blend --------------------------------------------

TEST(vec_t, project_vector2vector_keeps_the_part_along_the_direction)
{
    expect_vec_near(project_vector2vector(vec3(3, 4, 0), vec3(2, 0, 0)), vec3(3, 0, 0));
    expect_vec_near(project_vector2vector(vec3(3, 4, 0), vec3(1, 1, 0)), vec3(3.5f, 3.5f, 0));
    expect_vec_near(project_vector2vector(vec3(0, 0, 5), vec3(1, 1, 0)), vec3(0, 0, 0));
    expect_vec_near(project_vector2vector(vec3(3, 4, 0), vec3(0, 0, 0)), vec3(0, 0, 0));
}

TEST(vec_t, project_vector_keeps_the_part_in_the_plane_of_the_normal)
{
    // Against a floor (normal +y) only the horizontal part stays; the normal's length does not
    // matter; a vector along the normal vanishes; a zero normal leaves the vector as it is.
    expect_vec_near(project_vector(vec3(3, -4, 5), vec3(0, 1, 0)), vec3(3, 0, 5));
    expect_vec_near(project_vector(vec3(3, -4, 5), vec3(0, 7, 0)), vec3(3, 0, 5));
    expect_vec_near(project_vector(vec3(3, 4, 0), vec3(1, 1, 0)), vec3(-0.5f, 0.5f, 0));
    expect_vec_near(project_vector(vec3(2, 2, 0), vec3(1, 1, 0)), vec3(0, 0, 0));
    expect_vec_near(project_vector(vec3(3, 4, 0), vec3(0, 0, 0)), vec3(3, 4, 0));
}

struct triangle_case_t {
    const char* name;
    vec3 start, end;
    bool hit;
    float fraction;
};

// Triangle (0, 0, 0), (4, 0, 0), (0, 4, 0) in the plane z = 0, its front towards +z.
//   y 4 +
//       | .
//     1 |  x .           x: (1, 1), inside; the long edge runs from (4, 0) to (0, 4)
//     0 +-------+ x
//       0  1    4
const triangle_case_t triangle_cases[] = {
    {"crosses_from_the_front", {1, 1, 2}, {1, 1, -2}, true, 0.5f},
    {"crosses_from_the_back", {1, 1, -1}, {1, 1, 3}, true, 0.25f},
    {"ends_on_the_face", {1, 1, 2}, {1, 1, 0}, true, 1.0f},
    {"stops_short", {1, 1, 2}, {1, 1, 1}, false, 0.0f},
    {"passes_beside_the_long_edge", {3, 3, 1}, {3, 3, -1}, false, 0.0f},
    {"passes_left_of_it", {-0.5f, 1, 1}, {-0.5f, 1, -1}, false, 0.0f},
    {"runs_in_its_plane", {1, 1, 0}, {2, 1, 0}, false, 0.0f},
};

TEST(compute_triangle_intersection, finds_the_crossing_and_its_fraction_from_either_side)
{
    const vec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    for (const triangle_case_t& t : triangle_cases) {
        SCOPED_TRACE(t.name);
        vec3 point(9, 9, 9);
        float fraction = -1.0f;
        ASSERT_EQ(compute_triangle_intersection(a, b, c, t.start, t.end, &point, &fraction), t.hit);
        if (t.hit) {
            EXPECT_NEAR(fraction, t.fraction, eps);
            expect_vec_near(point, vec3(1, 1, 0));
        }
    }
    EXPECT_FALSE(compute_triangle_intersection(a, b, vec3(8, 0, 0), vec3(1, 0, 1), vec3(1, 0, -1), nullptr, nullptr));
}

TEST(rgb_linear, blends_each_byte_and_clamps_the_step)
{
    EXPECT_EQ(rgb_linear(0xffffffffu, 0xff3030ffu, 0), 0xffffffffu);
    EXPECT_EQ(rgb_linear(0xffffffffu, 0xff3030ffu, 255), 0xff3030ffu);
    // 255 - 207 x 128 / 255 = 151.09: 0x97.
    EXPECT_EQ(rgb_linear(0xffffffffu, 0xff3030ffu, 128), 0xff9797ffu);
    EXPECT_EQ(rgb_linear(0x00000000u, 0x01ff8040u, 255), 0x01ff8040u);
    EXPECT_EQ(rgb_linear(0x00000000u, 0xff000000u, 1), 0x01000000u);
    EXPECT_EQ(rgb_linear(0x10203040u, 0x50607080u, 300), 0x50607080u);
    EXPECT_EQ(rgb_linear(0x10203040u, 0x50607080u, -5), 0x10203040u);
}

// --- matrix_rotate_left, matrix_scale_left: the left factor acts first ---------------------

// Starting from a translation to (10, 0, 0): a turn and a scale put on the left act on the
// point before the translation, so they turn and scale about the object's own origin.
TEST(matrix_left, rotate_and_scale_act_before_what_the_matrix_already_holds)
{
    mat4 m = mat4::identity();
    m.m[3][0] = 10.0f;
    matrix_rotate_left(&m, vec3(0.0f, 90.0f, 0.0f));
    // +90 yaw carries +x to -z, then the translation: (1, 0, 0) -> (0, 0, -1) -> (10, 0, -1).
    expect_vec_near(mult_point(m, vec3(1, 0, 0)), vec3(10, 0, -1));
    matrix_scale_left(&m, vec3(2, 3, 4));
    // (1, 1, 1) -> scaled (2, 3, 4) -> turned (4, 3, -2) -> moved (14, 3, -2).
    expect_vec_near(mult_point(m, vec3(1, 1, 1)), vec3(14, 3, -2));
    // The same steps on an axial transform (its operations act in the local frame) agree.
    axial_t a;
    a.translate(vec3(10, 0, 0));
    a.rotate(vec3(0, 90, 0));
    ASSERT_TRUE(a.scale(vec3(2, 3, 4)));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], a.m.m[i][j], eps) << i << "," << j;
}

// --- smooth_curve: the Hermite cubic ----------------------------------------------------------

struct curve_case_t { const char* name; vec3 p0, t0, p1, t1; float t; vec3 point, tangent; };

// Worked by hand from the Hermite weights. The arch runs from the origin up and over to (4, 0, 0):
// at t = 0.5 the weights are 0.5, 0.125, 0.5, -0.125 and their derivatives -1.5, -0.25, 1.5, -0.25.
const curve_case_t curve_cases[] = {
    {"starts_at_p0_along_t0", {0, 0, 0}, {0, 4, 0}, {4, 0, 0}, {0, -4, 0}, 0.0f, {0, 0, 0}, {0, 4, 0}},
    {"ends_at_p1_along_t1", {0, 0, 0}, {0, 4, 0}, {4, 0, 0}, {0, -4, 0}, 1.0f, {4, 0, 0}, {0, -4, 0}},
    {"arch_peaks_halfway", {0, 0, 0}, {0, 4, 0}, {4, 0, 0}, {0, -4, 0}, 0.5f, {2, 1, 0}, {6, 0, 0}},
    {"matching_tangents_give_a_straight_even_line", {1, 2, 3}, {4, 0, 0}, {5, 2, 3}, {4, 0, 0}, 0.25f, {2, 2, 3},
     {4, 0, 0}},
};
class smooth_curve_t : public testing::TestWithParam<curve_case_t> {};

TEST_P(smooth_curve_t, gives_the_point_and_its_tangent)
{
    const curve_case_t& c = GetParam();
    vec3 point, tangent;
    smooth_curve(c.p0, c.t0, c.p1, c.t1, c.t, &point, &tangent);
    expect_vec_near(point, c.point);
    expect_vec_near(tangent, c.tangent);
    // The tangent is the derivative: a small step follows it.
    const float h = 1e-3f;
    vec3 ahead;
    smooth_curve(c.p0, c.t0, c.p1, c.t1, c.t + h, &ahead, nullptr);
    expect_vec_near((ahead - point) * (1.0f / h), c.tangent, 2e-2f);
}
INSTANTIATE_TEST_SUITE_P(cases, smooth_curve_t, testing::ValuesIn(curve_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
