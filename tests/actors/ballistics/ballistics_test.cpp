// Exterior ballistics: the drag models' bands and Mach tables row by row, the points a
// trajectory records and where they lie, the wind's drift against the lag-time rule, the zeroing
// checked by the other integrator, and the refusals.
#include "actors/ballistics/ballistics.h"

#include <cmath>
#include <string>

#include "platform/host/host.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

struct drag_band_row_t {
    i32 model;
    f64 bound;
    f64 a;
    f64 m;
};
// The power-law bands of models 0 to 5, from the top: model, lower bound (ft/s), A, M. A model's
// last band repeats the bound it applies at and below.
const drag_band_row_t drag_bands[] = {
    {0, 4230, 1.477404177730177e-04, 1.9565},
    {0, 3680, 1.920339268755614e-04, 1.925},
    {0, 3450, 2.894751026819746e-04, 1.875},
    {0, 3295, 4.349905111115636e-04, 1.825},
    {0, 3130, 6.520421871892662e-04, 1.775},
    {0, 2960, 9.748073694078696e-04, 1.725},
    {0, 2830, 1.453721560187286e-03, 1.675},
    {0, 2680, 2.162887202930376e-03, 1.625},
    {0, 2460, 3.209559783129881e-03, 1.575},
    {0, 2225, 3.904368218691249e-03, 1.55},
    {0, 2015, 3.222942271262336e-03, 1.575},
    {0, 1890, 2.203329542297809e-03, 1.625},
    {0, 1810, 1.511001028891904e-03, 1.675},
    {0, 1730, 8.609957592468259e-04, 1.75},
    {0, 1595, 4.086146797305117e-04, 1.85},
    {0, 1520, 1.954473210037398e-04, 1.95},
    {0, 1420, 5.431896266462351e-05, 2.125},
    {0, 1360, 8.847742581674416e-06, 2.375},
    {0, 1315, 1.456922328720298e-06, 2.625},
    {0, 1280, 2.419485191895565e-07, 2.875},
    {0, 1220, 1.657956321067612e-08, 3.25},
    {0, 1185, 4.745469537157371e-10, 3.75},
    {0, 1150, 1.379746590025088e-11, 4.25},
    {0, 1100, 4.070157961147882e-13, 4.75},
    {0, 1060, 2.938236954847331e-14, 5.125},
    {0, 1025, 1.228597370774746e-14, 5.25},
    {0, 980, 2.916938264100495e-14, 5.125},
    {0, 945, 3.855099424807451e-13, 4.75},
    {0, 905, 1.185097045689854e-11, 4.25},
    {0, 860, 3.566129470974951e-10, 3.75},
    {0, 810, 1.045513263966272e-08, 3.25},
    {0, 780, 1.291159200846216e-07, 2.875},
    {0, 750, 6.824429329105383e-07, 2.625},
    {0, 700, 3.569169672385163e-06, 2.375},
    {0, 640, 1.839015095899579e-05, 2.125},
    {0, 600, 5.71117468873424e-05, 1.95},
    {0, 550, 9.226557091973427e-05, 1.875},
    {0, 250, 9.337991957131389e-05, 1.875},
    {0, 100, 7.225247327590413e-05, 1.925},
    {0, 65, 5.792684957074546e-05, 1.975},
    {0, 65, 5.206214107320588e-05, 2.0},
    {1, 1674, 0.0079470052136733, 1.36999902851493},
    {1, 1172, 0.00100419763721974, 1.65392237010294},
    {1, 1060, 7.15571228255369e-23, 7.91913562392361},
    {1, 949, 1.39589807205091e-10, 3.81439537623717},
    {1, 670, 0.000234364342818625, 1.71869536324748},
    {1, 335, 0.000177962438921838, 1.76877550388679},
    {1, 335, 5.18033561289704e-05, 1.98160270524632},
    {2, 1730, 0.00724854775171929, 1.41538574492812},
    {2, 1228, 3.50563361516117e-05, 2.13077307854948},
    {2, 1116, 1.84029481181151e-13, 4.81927320350395},
    {2, 1004, 1.34713064017409e-22, 7.8100555281422},
    {2, 837, 1.03965974081168e-07, 2.84204791809926},
    {2, 335, 0.000109301593869823, 1.81096361579504},
    {2, 335, 3.51963178524273e-05, 2.00477856801111},
    {3, 3236, 0.0455384883480781, 1.15997674041274},
    {3, 2065, 0.0716726184965377, 1.10704436538885},
    {3, 1311, 0.00166676386084348, 1.60085100195952},
    {3, 1144, 1.01482730119215e-07, 2.9569674731838},
    {3, 1004, 4.31542773103552e-18, 6.34106317069757},
    {3, 670, 2.04835650496866e-05, 2.11688446325998},
    {3, 670, 7.50912466084823e-05, 1.92031057847052},
    {4, 4200, 1.29081656775919e-09, 3.24121295355962},
    {4, 3000, 0.0171422231434847, 1.27907168025204},
    {4, 1470, 0.00233355948302505, 1.52693913274526},
    {4, 1260, 0.000797592111627665, 1.67688974440324},
    {4, 1110, 5.71086414289273e-12, 4.3212826264889},
    {4, 960, 3.02865108244904e-17, 5.99074203776707},
    {4, 670, 7.52285155782535e-06, 2.1738019851075},
    {4, 540, 1.31766281225189e-05, 2.08774690257991},
    {4, 540, 1.34504843776525e-05, 2.08702306738884},
    {5, 3571, 0.0112263766252305, 1.33207346655961},
    {5, 1841, 0.0167252613732636, 1.28662041261785},
    {5, 1120, 0.00220172456619625, 1.55636358091189},
    {5, 1088, 2.0538037167098e-16, 5.80410776994789},
    {5, 976, 5.92182174254121e-12, 4.29275576134191},
    {5, 976, 4.3917343795117e-05, 1.99978116283334},
};
// The Mach tables of models 6 and 7: Mach number, drag coefficient.
const f64 mach_table1[][2] = {
    {0, 0.3331}, {0.05, 0.3094}, {0.1, 0.288}, {0.15, 0.269}, {0.2, 0.2524}, {0.25, 0.2382},
    {0.3, 0.2263}, {0.35, 0.2168}, {0.4, 0.2097}, {0.45, 0.205}, {0.5, 0.2026}, {0.55, 0.2026},
    {0.6, 0.205}, {0.65, 0.2097}, {0.7, 0.2168}, {0.725, 0.2213}, {0.75, 0.2263}, {0.775, 0.232},
    {0.8, 0.2545}, {0.825, 0.2709}, {0.85, 0.2908}, {0.875, 0.3142}, {0.9, 0.3412}, {0.925, 0.3717},
    {0.95, 0.4058}, {0.975, 0.4434}, {1, 0.4845}, {1.025, 0.5903}, {1.05, 0.5961}, {1.075, 0.6019},
    {1.1, 0.6075}, {1.125, 0.6131}, {1.15, 0.6186}, {1.175, 0.624}, {1.2, 0.6294}, {1.225, 0.6346},
    {1.25, 0.6398}, {1.3, 0.65}, {1.35, 0.6599}, {1.4, 0.6694}, {1.45, 0.6786}, {1.5, 0.6876},
    {1.55, 0.6962}, {1.6, 0.7045}, {1.65, 0.7126}, {1.7, 0.7203}, {1.75, 0.7277}, {1.8, 0.7348},
    {1.85, 0.7416}, {1.9, 0.7481}, {1.95, 0.7543}, {2, 0.7602}, {2.05, 0.7658}, {2.1, 0.771},
    {2.15, 0.776}, {2.2, 0.7807}, {2.25, 0.785}, {2.3, 0.7891}, {2.35, 0.7928}, {2.4, 0.7963},
    {2.45, 0.7994}, {2.5, 0.8022}, {2.55, 0.8048}, {2.6, 0.807}, {2.65, 0.8089}, {2.7, 0.8105},
    {2.75, 0.8118}, {2.8, 0.8128}, {2.85, 0.8135}, {2.9, 0.8139}, {2.95, 0.814}, {3, 0.8138},
    {3.1, 0.8124}, {3.2, 0.8098}, {3.3, 0.806}, {3.4, 0.801}, {3.5, 0.7948}, {3.6, 0.7873},
    {3.7, 0.7786}, {3.8, 0.7687}, {3.9, 0.7576}, {4, 0.7452}, {4.2, 0.7169}, {4.4, 0.6836},
    {4.6, 0.6455}, {4.8, 0.6025}, {5, 0.5546},
};
const f64 mach_table2[][2] = {
    {0, 0.4662}, {0.05, 0.4689}, {0.1, 0.4717}, {0.15, 0.4745}, {0.2, 0.4772}, {0.25, 0.48},
    {0.3, 0.4827}, {0.35, 0.4852}, {0.4, 0.4882}, {0.45, 0.492}, {0.5, 0.497}, {0.55, 0.508},
    {0.6, 0.526}, {0.65, 0.559}, {0.7, 0.592}, {0.75, 0.6258}, {0.8, 0.661}, {0.85, 0.6985},
    {0.9, 0.737}, {0.95, 0.7757}, {1, 0.814}, {1.05, 0.8512}, {1.1, 0.887}, {1.15, 0.921},
    {1.2, 0.951}, {1.25, 0.974}, {1.3, 0.991}, {1.35, 0.999}, {1.4, 1.003}, {1.45, 1.006},
    {1.5, 1.008}, {1.55, 1.009}, {1.6, 1.009}, {1.65, 1.009}, {1.7, 1.009}, {1.75, 1.008},
    {1.8, 1.007}, {1.85, 1.006}, {1.9, 1.004}, {1.95, 1.0025}, {2, 1.001}, {2.05, 0.999},
    {2.1, 0.997}, {2.15, 0.9956}, {2.2, 0.994}, {2.25, 0.9916}, {2.3, 0.989}, {2.35, 0.9869},
    {2.4, 0.985}, {2.45, 0.983}, {2.5, 0.981}, {2.55, 0.979}, {2.6, 0.977}, {2.65, 0.975},
    {2.7, 0.973}, {2.75, 0.971}, {2.8, 0.969}, {2.85, 0.967}, {2.9, 0.965}, {2.95, 0.963},
    {3, 0.961}, {3.05, 0.9589}, {3.1, 0.957}, {3.15, 0.9555}, {3.2, 0.954}, {3.25, 0.952},
    {3.3, 0.95}, {3.35, 0.9485}, {3.4, 0.947}, {3.45, 0.945}, {3.5, 0.943}, {3.55, 0.9414},
    {3.6, 0.94}, {3.65, 0.9385}, {3.7, 0.937}, {3.75, 0.9355}, {3.8, 0.934}, {3.85, 0.9325},
    {3.9, 0.931}, {3.95, 0.9295}, {4, 0.928},
};

// ---- Drag ------------------------------------------------------------------------------------

// Each band answers A x v^M just above its bound; at the bound itself the band below applies,
// and a model's last band holds at and below its bound.
TEST(ballistics_drag_bands, every_band_applies_above_its_bound_and_the_next_at_it)
{
    const size_t count = sizeof drag_bands / sizeof drag_bands[0];
    for (size_t i = 0; i < count; ++i) {
        const drag_band_row_t& r = drag_bands[i];
        SCOPED_TRACE("model " + std::to_string(r.model) + " bound " + std::to_string(r.bound));
        const bool last = i + 1 == count || drag_bands[i + 1].model != r.model;
        if (last) {
            for (const f64 v : {r.bound, r.bound * 0.5}) EXPECT_DOUBLE_EQ(ballistics_drag(r.model, 1.0f, v), r.a * std::pow(v, r.m));
            continue;
        }
        const f64 above = r.bound + 1.0;
        EXPECT_DOUBLE_EQ(ballistics_drag(r.model, 1.0f, above), r.a * std::pow(above, r.m));
        const drag_band_row_t& below = drag_bands[i + 1];
        EXPECT_DOUBLE_EQ(ballistics_drag(r.model, 1.0f, r.bound), below.a * std::pow(r.bound, below.m));
    }
}

TEST(ballistics_drag_bands, unknown_models_act_as_model_0_and_the_coefficient_divides)
{
    for (const f64 v : {30.0, 65.0, 1000.0, 1116.0, 3000.0, 5000.0}) {
        SCOPED_TRACE(v);
        const f64 g1 = ballistics_drag(0, 0.5f, v);
        EXPECT_EQ(ballistics_drag(8, 0.5f, v), g1);
        EXPECT_EQ(ballistics_drag(-1, 0.5f, v), g1);
        EXPECT_DOUBLE_EQ(ballistics_drag(0, 1.0f, v) * 2.0, g1);
    }
}

// The last band powers the speed's magnitude, except in model 3, which powers the signed speed
// (and so has no real answer for a negative one).
TEST(ballistics_drag_bands, the_last_band_takes_the_absolute_speed_but_in_model_3)
{
    for (const i32 model : {0, 1, 2, 4, 5}) {
        SCOPED_TRACE(model);
        EXPECT_EQ(ballistics_drag(model, 1.0f, -30.0), ballistics_drag(model, 1.0f, 30.0));
    }
    EXPECT_TRUE(std::isnan(ballistics_drag(3, 1.0f, -30.0)));
}

struct mach_case_t {
    const char* name;
    const ballistics_mach_row_t* table;
    i32 last;
    const f64 (*rows)[2];
    size_t count;
};
const mach_case_t mach_cases[] = {
    {"table1", ballistics_table1, ballistics_table1_last, mach_table1, sizeof mach_table1 / sizeof mach_table1[0]},
    {"table2", ballistics_table2, ballistics_table2_last, mach_table2, sizeof mach_table2 / sizeof mach_table2[0]},
};

TEST(ballistics_drag_table, a_row_gives_its_coefficient_and_between_rows_the_line_through_them)
{
    for (const mach_case_t& c : mach_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(static_cast<size_t>(c.last) + 1, c.count);
        for (size_t i = 0; i < c.count; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(c.table[i].mach, static_cast<f32>(c.rows[i][0]));
            EXPECT_EQ(ballistics_drag_table(c.table, c.last, static_cast<f32>(c.rows[i][0])), static_cast<f32>(c.rows[i][1]));
            if (i + 1 < c.count) {
                const f32 mid = static_cast<f32>((c.rows[i][0] + c.rows[i + 1][0]) / 2);
                EXPECT_NEAR(ballistics_drag_table(c.table, c.last, mid), (c.rows[i][1] + c.rows[i + 1][1]) / 2, 2e-6);
            }
        }
    }
}

// Outside the table the end rows' line goes on:
//   table 1: Mach 4.8 0.6025, 5.0 0.5546 -> 5.2 0.5067;  Mach 0 0.3331, 0.05 0.3094 -> -0.05 0.3568
//   table 2: Mach 3.95 0.9295, 4.0 0.928 -> 4.1 0.925;    Mach 0 0.4662, 0.05 0.4689 -> -0.1 0.4608
TEST(ballistics_drag_table, beyond_the_ends_the_end_rows_extrapolate)
{
    EXPECT_NEAR(ballistics_drag_table(ballistics_table1, ballistics_table1_last, 5.2f), 0.5067f, 1e-5f);
    EXPECT_NEAR(ballistics_drag_table(ballistics_table1, ballistics_table1_last, -0.05f), 0.3568f, 1e-5f);
    EXPECT_NEAR(ballistics_drag_table(ballistics_table2, ballistics_table2_last, 4.1f), 0.925f, 1e-5f);
    EXPECT_NEAR(ballistics_drag_table(ballistics_table2, ballistics_table2_last, -0.1f), 0.4608f, 1e-5f);
}

// Models 6 and 7 take Cd at the speed's Mach number times the speed (once) over the coefficient:
// at twice the speed of sound (2232.9 ft/s) Cd is 0.7602 and 1.001.
TEST(ballistics_drag_table, models_6_and_7_scale_the_coefficient_by_the_speed)
{
    const f64 v = 2232.9;
    EXPECT_NEAR(ballistics_drag(6, 0.5f, v), 0.7602 * v / 0.5, 0.5);
    EXPECT_NEAR(ballistics_drag(7, 0.5f, v), 1.001 * v / 0.5, 0.5);
}

// ---- Trajectory and zeroing --------------------------------------------------------------------

class ballistics_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        b.init();
    }
    void TearDown() override
    {
        b.free();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    host_api_t table{};
    ballistics_t b{};
};

class ballistics_t_trajectory : public ballistics_fixture_t {};

// The states before steps 0, k, 2k, ... up to n are recorded: n / k + 1 of them. When k divides
// n + 1 that is one fewer than (n + 1) / k + 1; a longer run first leaves points behind that must
// not be counted.
TEST_F(ballistics_t_trajectory, records_the_state_before_every_kth_step_up_to_n)
{
    struct count_case_t {
        const char* name;
        i32 n, k, points;
    };
    const count_case_t cases[] = {
        {"bullet", 1000, 25, 41}, {"arrow", 200, 7, 29}, {"k_divides_n_plus_1", 5, 3, 2},
        {"k_divides_n", 6, 3, 3}, {"every_step", 0, 1, 1}, {"k_beyond_n", 10, 20, 1},
    };
    for (const count_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(b.trajectory(1000, 1, vec3(), vec3()));
        ASSERT_TRUE(b.trajectory(c.n, c.k, vec3(), vec3()));
        ASSERT_EQ(b.point_count, c.points);
        // The last point is the state before step (points - 1) x k; the steps before it lasted
        // at least 3 / 3000 s each, the muzzle velocity being the fastest.
        EXPECT_GE(b.points[c.points - 1].time, (c.points - 1) * c.k * (3.0f / 3000.0f));
        EXPECT_LE(b.points[c.points - 1].time, (c.points - 1) * c.k * (3.0f / 2000.0f));
    }
}

// Default bullet, level shot: starts 1.5 in below the line of sight at 3000 ft/s with
// 3000^2 x 150 x 2.2203474e-06 = 2997.47 ft-lbf, then slows, loses energy, flies along -z and
// falls.
TEST_F(ballistics_t_trajectory, the_default_bullet_starts_below_the_sight_line_and_slows)
{
    ASSERT_TRUE(b.trajectory(1000, 25, vec3(), vec3()));
    const trajectory_point_t& first = b.points[0];
    EXPECT_EQ(first.position, vec3(0.0f, -0.125f, 0.0f));
    EXPECT_EQ(first.speed, 3000.0f);
    EXPECT_NEAR(first.energy, 2997.47f, 0.01f);
    EXPECT_EQ(first.time, 0.0f);
    for (i32 i = 1; i < b.point_count; ++i) {
        SCOPED_TRACE(i);
        const trajectory_point_t& p = b.points[i - 1];
        const trajectory_point_t& q = b.points[i];
        EXPECT_LT(q.speed, p.speed);
        EXPECT_LT(q.energy, p.energy);
        EXPECT_GT(q.time, p.time);
        EXPECT_LT(q.position.z, p.position.z);
        EXPECT_LT(q.position.y, p.position.y);
        EXPECT_EQ(q.position.x, 0.0f);
    }
}

// The start lies on the bore turned by the pitch: +10 degrees carries (0, -0.125, 0) to
// (0, -0.125 cos 10, -0.125 sin 10). A yaw of +90 turns the whole flight onto -x: each point
// (x, y, z) of the level shot becomes (z, y, -x).
TEST_F(ballistics_t_trajectory, pitch_and_yaw_turn_the_recorded_flight)
{
    ASSERT_TRUE(b.trajectory(1000, 25, vec3(10.0f, 0.0f, 0.0f), vec3()));
    EXPECT_NEAR(b.points[0].position.y, -0.1231f, 1e-4f);
    EXPECT_NEAR(b.points[0].position.z, -0.0217f, 1e-4f);

    ASSERT_TRUE(b.trajectory(1000, 25, vec3(), vec3()));
    trajectory_point_t level[41];
    for (i32 i = 0; i < 41; ++i) level[i] = b.points[i];
    ASSERT_TRUE(b.trajectory(1000, 25, vec3(0.0f, 90.0f, 0.0f), vec3()));
    for (i32 i = 0; i < 41; ++i) {
        SCOPED_TRACE(i);
        const f32 tol = 1e-4f * (1.0f + std::fabs(level[i].position.z));
        EXPECT_NEAR(b.points[i].position.x, level[i].position.z, tol);
        EXPECT_NEAR(b.points[i].position.y, level[i].position.y, tol);
        EXPECT_NEAR(b.points[i].position.z, -level[i].position.x, tol);
        EXPECT_FLOAT_EQ(b.points[i].time, level[i].time);
    }
}

// A 10 mph (14.667 ft/s) crosswind blowing towards +x drifts the bullet by the lag-time rule,
// W x (t - range / muzzle velocity). The wind is given in world axes: the same wind blowing
// towards +z drifts a shot turned to -x by as much along +z.
TEST_F(ballistics_t_trajectory, a_crosswind_drifts_by_the_lag_time_in_world_axes)
{
    ASSERT_TRUE(b.trajectory(1000, 25, vec3(), vec3(10.0f, 0.0f, 0.0f)));
    f32 drift[41];
    for (i32 i = 1; i < b.point_count; ++i) {
        SCOPED_TRACE(i);
        const trajectory_point_t& p = b.points[i];
        const f32 lag = p.time - -p.position.z / 3000.0f;
        EXPECT_NEAR(p.position.x, 14.666667f * lag, 0.03f * 14.666667f * lag);
        drift[i] = p.position.x;
    }
    ASSERT_TRUE(b.trajectory(1000, 25, vec3(0.0f, 90.0f, 0.0f), vec3(0.0f, 0.0f, 10.0f)));
    for (i32 i = 1; i < b.point_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(b.points[i].position.z, drift[i], 1e-3f * (1.0f + drift[i]));
    }
}

// The points array grows to the largest count asked and is reused: no allocation after that.
TEST_F(ballistics_t_trajectory, a_repeated_computation_allocates_nothing)
{
    ASSERT_TRUE(b.trajectory(1000, 25, vec3(), vec3()));
    host_memory_fail_nth(1);
    const bool arrow = b.trajectory(200, 7, vec3(), vec3());
    const bool bullet = b.trajectory(1000, 25, vec3(), vec3());
    const bool zero = b.zero_sights(300, 25, nullptr);
    void* probe = tw_mem_sys_alloc(16);
    host_memory_fail_nth(0);
    EXPECT_TRUE(arrow);
    EXPECT_TRUE(bullet);
    EXPECT_TRUE(zero);
    EXPECT_EQ(probe, nullptr);   // the armed failure was still waiting
    tw_mem_sys_free(probe);
}

TEST_F(ballistics_t_trajectory, refusals_are_reported_and_leave_no_points)
{
    ASSERT_TRUE(b.trajectory(10, 1, vec3(), vec3()));
    EXPECT_FALSE(b.trajectory(1000, 0, vec3(), vec3()));
    EXPECT_EQ(b.point_count, 0);
    EXPECT_EQ(log_count(msg_error, "[ballistics_t] cannot record every 0 of 1000 steps"), 1);

    host_memory_fail_nth(1);
    EXPECT_FALSE(b.trajectory(1000, 25, vec3(), vec3()));
    host_memory_fail_nth(0);
    EXPECT_EQ(b.point_count, 0);
    EXPECT_EQ(log_count(msg_error, "[ballistics_t] cannot allocate 41 trajectory points"), 1);
    EXPECT_TRUE(b.trajectory(1000, 25, vec3(), vec3()));
}

class ballistics_t_zeroing : public ballistics_fixture_t {};

// The weapon's call: no recording (n = 0, k = -1), target 100 yd ahead. Each pass runs 300
// steps (one per foot of the 300 ft, though n is 0), so the target's plane is reached. The
// trajectory, a different integrator, then crosses the sight line within 1/100 ft there.
TEST_F(ballistics_t_zeroing, a_100_yard_zero_puts_the_trajectory_through_the_target)
{
    const vec3 target(0.0f, 0.0f, 100.0f);
    ASSERT_TRUE(b.zero_sights(0, -1, &target));
    EXPECT_GT(b.sights_elevation, 0.0f);
    EXPECT_NEAR(b.windage, 0.0f, 1e-6f);
    EXPECT_EQ(b.point_count, 0);

    ASSERT_TRUE(b.trajectory(1000, 1, vec3(), vec3()));
    i32 i = 1;
    while (i < b.point_count && b.points[i].position.z > -300.0f) ++i;
    ASSERT_LT(i, b.point_count);
    const trajectory_point_t& p = b.points[i - 1];
    const trajectory_point_t& q = b.points[i];
    const f32 t = (-300.0f - p.position.z) / (q.position.z - p.position.z);
    EXPECT_NEAR(p.position.y + (q.position.y - p.position.y) * t, 0.0f, 0.01f);
}

// A target 12 in right and 6 in up: the windage turns the shot right (a negative yaw) and the
// elevation rises above the plain 100-yard zero.
TEST_F(ballistics_t_zeroing, side_and_height_offsets_turn_the_solved_angles)
{
    const vec3 plain(0.0f, 0.0f, 100.0f);
    ASSERT_TRUE(b.zero_sights(0, -1, &plain));
    const f32 plain_elevation = b.sights_elevation;
    const vec3 offset(12.0f, 6.0f, 100.0f);
    ASSERT_TRUE(b.zero_sights(0, -1, &offset));
    // 12 in over 300 ft is atan(1 / 300) = 0.191 degrees; 6 in adds about half of that.
    EXPECT_NEAR(b.windage, -0.191f, 0.01f);
    EXPECT_NEAR(b.sights_elevation - plain_elevation, 0.0955f, 0.01f);
}

// Without a target one pass flies with the block's own angles, records and changes nothing.
TEST_F(ballistics_t_zeroing, without_a_target_it_only_records)
{
    b.sights_elevation = 0.5f;
    b.windage = -0.25f;
    ASSERT_TRUE(b.zero_sights(300, 30, nullptr));
    EXPECT_EQ(b.point_count, 11);
    EXPECT_EQ(b.sights_elevation, 0.5f);
    EXPECT_EQ(b.windage, -0.25f);
    EXPECT_EQ(b.points[0].position, vec3(0.0f, -0.125f, 0.0f));
    EXPECT_GT(b.points[10].position.y, b.points[0].position.y);   // half a degree up climbs
}

// At 60 ft/s or less nothing is solved and no point is left; just above, the solver runs.
TEST_F(ballistics_t_zeroing, a_muzzle_velocity_of_60_or_less_is_a_no_op)
{
    struct slow_case_t {
        const char* name;
        f32 velocity;
        bool solves;
    };
    const slow_case_t cases[] = {{"at_60", 60.0f, false}, {"below", 30.0f, false}, {"just_above", 61.0f, true}};
    for (const slow_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        b.free();
        b.init();
        ASSERT_TRUE(b.trajectory(100, 10, vec3(), vec3()));
        b.muzzle_velocity = c.velocity;
        b.sights_elevation = 0.0f;
        const vec3 target(0.0f, 0.0f, 10.0f);
        ASSERT_TRUE(b.zero_sights(30, 10, &target));
        EXPECT_EQ(b.sights_elevation > 0.0f, c.solves);
        EXPECT_EQ(b.point_count > 0, c.solves);
    }
}

// 61 ft/s cannot carry 100 yd (at most v^2 / g = 116 ft); each pass still reaches the target's
// plane far below it, so the error never falls and only the limit of 10 passes ends the solving.
TEST_F(ballistics_t_zeroing, an_unreachable_zero_stops_after_the_pass_limit)
{
    b.muzzle_velocity = 61.0f;
    const vec3 target(0.0f, 0.0f, 100.0f);
    EXPECT_TRUE(b.zero_sights(0, -1, &target));
}

}  // namespace
