/*
 * Works out how a projectile slows, falls and drifts, and turns that into either a recorded flight
 * path or a pair of sight angles. Both integrators take their acceleration from one helper, which
 * gets a retardation from speed bands or a Mach table. A block has to be initialised first,
 * because the room check reads its capacity to decide between reuse and a new array. Each
 * computation clears the point count before its checks and sets it after flying, so a failed run
 * leaves no points.
 */
#include "actors/ballistics/ballistics.h"

#include <cmath>
#include <cstdint>

#include "module/base/host_table.h"

namespace {

// A power-law band: above the lower bound (ft/s) the retardation at coefficient 1 is a x v^m.
// The last band of a model applies at and below its bound.
struct drag_band_t {
    // Compared with a strict greater-than, so a speed equal to a bound belongs to the next row:
    // 4230 ft/s in model 0 uses the row of 3680. The last row's bound is not read at all, and in
    // these tables it repeats the one before.
    f64 bound;
    f64 a;
    f64 m;
};

// Model 0, also every model number outside 1 to 7.
constexpr drag_band_t model0_bands[] = {
    {4230, 1.477404177730177e-04, 1.9565},
    {3680, 1.920339268755614e-04, 1.925},
    {3450, 2.894751026819746e-04, 1.875},
    {3295, 4.349905111115636e-04, 1.825},
    {3130, 6.520421871892662e-04, 1.775},
    {2960, 9.748073694078696e-04, 1.725},
    {2830, 1.453721560187286e-03, 1.675},
    {2680, 2.162887202930376e-03, 1.625},
    {2460, 3.209559783129881e-03, 1.575},
    {2225, 3.904368218691249e-03, 1.55},
    {2015, 3.222942271262336e-03, 1.575},
    {1890, 2.203329542297809e-03, 1.625},
    {1810, 1.511001028891904e-03, 1.675},
    {1730, 8.609957592468259e-04, 1.75},
    {1595, 4.086146797305117e-04, 1.85},
    {1520, 1.954473210037398e-04, 1.95},
    {1420, 5.431896266462351e-05, 2.125},
    {1360, 8.847742581674416e-06, 2.375},
    {1315, 1.456922328720298e-06, 2.625},
    {1280, 2.419485191895565e-07, 2.875},
    {1220, 1.657956321067612e-08, 3.25},
    {1185, 4.745469537157371e-10, 3.75},
    {1150, 1.379746590025088e-11, 4.25},
    {1100, 4.070157961147882e-13, 4.75},
    {1060, 2.938236954847331e-14, 5.125},
    {1025, 1.228597370774746e-14, 5.25},
    {980, 2.916938264100495e-14, 5.125},
    {945, 3.855099424807451e-13, 4.75},
    {905, 1.185097045689854e-11, 4.25},
    {860, 3.566129470974951e-10, 3.75},
    {810, 1.045513263966272e-08, 3.25},
    {780, 1.291159200846216e-07, 2.875},
    {750, 6.824429329105383e-07, 2.625},
    {700, 3.569169672385163e-06, 2.375},
    {640, 1.839015095899579e-05, 2.125},
    {600, 5.71117468873424e-05, 1.95},
    {550, 9.226557091973427e-05, 1.875},
    {250, 9.337991957131389e-05, 1.875},
    {100, 7.225247327590413e-05, 1.925},
    {65, 5.792684957074546e-05, 1.975},
    {65, 5.206214107320588e-05, 2.0},
};
constexpr drag_band_t model1_bands[] = {
    {1674, 0.0079470052136733, 1.36999902851493},
    {1172, 0.00100419763721974, 1.65392237010294},
    {1060, 7.15571228255369e-23, 7.91913562392361},
    {949, 1.39589807205091e-10, 3.81439537623717},
    {670, 0.000234364342818625, 1.71869536324748},
    {335, 0.000177962438921838, 1.76877550388679},
    {335, 5.18033561289704e-05, 1.98160270524632},
};
constexpr drag_band_t model2_bands[] = {
    {1730, 0.00724854775171929, 1.41538574492812},
    {1228, 3.50563361516117e-05, 2.13077307854948},
    {1116, 1.84029481181151e-13, 4.81927320350395},
    {1004, 1.34713064017409e-22, 7.8100555281422},
    {837, 1.03965974081168e-07, 2.84204791809926},
    {335, 0.000109301593869823, 1.81096361579504},
    {335, 3.51963178524273e-05, 2.00477856801111},
};
constexpr drag_band_t model3_bands[] = {
    {3236, 0.0455384883480781, 1.15997674041274},
    {2065, 0.0716726184965377, 1.10704436538885},
    {1311, 0.00166676386084348, 1.60085100195952},
    {1144, 1.01482730119215e-07, 2.9569674731838},
    {1004, 4.31542773103552e-18, 6.34106317069757},
    {670, 2.04835650496866e-05, 2.11688446325998},
    {670, 7.50912466084823e-05, 1.92031057847052},
};
constexpr drag_band_t model4_bands[] = {
    {4200, 1.29081656775919e-09, 3.24121295355962},
    {3000, 0.0171422231434847, 1.27907168025204},
    {1470, 0.00233355948302505, 1.52693913274526},
    {1260, 0.000797592111627665, 1.67688974440324},
    {1110, 5.71086414289273e-12, 4.3212826264889},
    {960, 3.02865108244904e-17, 5.99074203776707},
    {670, 7.52285155782535e-06, 2.1738019851075},
    {540, 1.31766281225189e-05, 2.08774690257991},
    {540, 1.34504843776525e-05, 2.08702306738884},
};
constexpr drag_band_t model5_bands[] = {
    {3571, 0.0112263766252305, 1.33207346655961},
    {1841, 0.0167252613732636, 1.28662041261785},
    {1120, 0.00220172456619625, 1.55636358091189},
    {1088, 2.0538037167098e-16, 5.80410776994789},
    {976, 5.92182174254121e-12, 4.29275576134191},
    {976, 4.3917343795117e-05, 1.99978116283334},
};

struct drag_model_t {
    const drag_band_t* bands;
    i32 count;
    bool signed_last;   // the last band powers the signed speed, not its absolute value
};

template <i32 N>
constexpr drag_model_t bands_of(const drag_band_t (&bands)[N], bool signed_last)
{
    return {bands, N, signed_last};
}

// Indexed by the model number itself, so the order must stay 0 to 5 and agree with the range test
// in ballistics_drag.
constexpr drag_model_t power_models[6] = {
    bands_of(model0_bands, false), bands_of(model1_bands, false), bands_of(model2_bands, false),
    bands_of(model3_bands, true),  bands_of(model4_bands, false), bands_of(model5_bands, false),
};

}  // namespace

// The spacing is uneven, 0.025 from Mach 0.7 to 1.25 but 0.2 from 4 to 5, so a row has to be
// searched for instead of computed from the Mach number. A new row must keep the ascending order
// and raise ballistics_table1_last.
const ballistics_mach_row_t ballistics_table1[ballistics_table1_last + 1] = {
    {0.0f, 0.3331f}, {0.05f, 0.3094f}, {0.1f, 0.288f}, {0.15f, 0.269f}, {0.2f, 0.2524f}, {0.25f, 0.2382f},
    {0.3f, 0.2263f}, {0.35f, 0.2168f}, {0.4f, 0.2097f}, {0.45f, 0.205f}, {0.5f, 0.2026f}, {0.55f, 0.2026f},
    {0.6f, 0.205f}, {0.65f, 0.2097f}, {0.7f, 0.2168f}, {0.725f, 0.2213f}, {0.75f, 0.2263f}, {0.775f, 0.232f},
    {0.8f, 0.2545f}, {0.825f, 0.2709f}, {0.85f, 0.2908f}, {0.875f, 0.3142f}, {0.9f, 0.3412f}, {0.925f, 0.3717f},
    {0.95f, 0.4058f}, {0.975f, 0.4434f}, {1.0f, 0.4845f}, {1.025f, 0.5903f}, {1.05f, 0.5961f}, {1.075f, 0.6019f},
    {1.1f, 0.6075f}, {1.125f, 0.6131f}, {1.15f, 0.6186f}, {1.175f, 0.624f}, {1.2f, 0.6294f}, {1.225f, 0.6346f},
    {1.25f, 0.6398f}, {1.3f, 0.65f}, {1.35f, 0.6599f}, {1.4f, 0.6694f}, {1.45f, 0.6786f}, {1.5f, 0.6876f},
    {1.55f, 0.6962f}, {1.6f, 0.7045f}, {1.65f, 0.7126f}, {1.7f, 0.7203f}, {1.75f, 0.7277f}, {1.8f, 0.7348f},
    {1.85f, 0.7416f}, {1.9f, 0.7481f}, {1.95f, 0.7543f}, {2.0f, 0.7602f}, {2.05f, 0.7658f}, {2.1f, 0.771f},
    {2.15f, 0.776f}, {2.2f, 0.7807f}, {2.25f, 0.785f}, {2.3f, 0.7891f}, {2.35f, 0.7928f}, {2.4f, 0.7963f},
    {2.45f, 0.7994f}, {2.5f, 0.8022f}, {2.55f, 0.8048f}, {2.6f, 0.807f}, {2.65f, 0.8089f}, {2.7f, 0.8105f},
    {2.75f, 0.8118f}, {2.8f, 0.8128f}, {2.85f, 0.8135f}, {2.9f, 0.8139f}, {2.95f, 0.814f}, {3.0f, 0.8138f},
    {3.1f, 0.8124f}, {3.2f, 0.8098f}, {3.3f, 0.806f}, {3.4f, 0.801f}, {3.5f, 0.7948f}, {3.6f, 0.7873f},
    {3.7f, 0.7786f}, {3.8f, 0.7687f}, {3.9f, 0.7576f}, {4.0f, 0.7452f}, {4.2f, 0.7169f}, {4.4f, 0.6836f},
    {4.6f, 0.6455f}, {4.8f, 0.6025f}, {5.0f, 0.5546f},
};

const ballistics_mach_row_t ballistics_table2[ballistics_table2_last + 1] = {
    {0.0f, 0.4662f}, {0.05f, 0.4689f}, {0.1f, 0.4717f}, {0.15f, 0.4745f}, {0.2f, 0.4772f}, {0.25f, 0.48f},
    {0.3f, 0.4827f}, {0.35f, 0.4852f}, {0.4f, 0.4882f}, {0.45f, 0.492f}, {0.5f, 0.497f}, {0.55f, 0.508f},
    {0.6f, 0.526f}, {0.65f, 0.559f}, {0.7f, 0.592f}, {0.75f, 0.6258f}, {0.8f, 0.661f}, {0.85f, 0.6985f},
    {0.9f, 0.737f}, {0.95f, 0.7757f}, {1.0f, 0.814f}, {1.05f, 0.8512f}, {1.1f, 0.887f}, {1.15f, 0.921f},
    {1.2f, 0.951f}, {1.25f, 0.974f}, {1.3f, 0.991f}, {1.35f, 0.999f}, {1.4f, 1.003f}, {1.45f, 1.006f},
    {1.5f, 1.008f}, {1.55f, 1.009f}, {1.6f, 1.009f}, {1.65f, 1.009f}, {1.7f, 1.009f}, {1.75f, 1.008f},
    {1.8f, 1.007f}, {1.85f, 1.006f}, {1.9f, 1.004f}, {1.95f, 1.0025f}, {2.0f, 1.001f}, {2.05f, 0.999f},
    {2.1f, 0.997f}, {2.15f, 0.9956f}, {2.2f, 0.994f}, {2.25f, 0.9916f}, {2.3f, 0.989f}, {2.35f, 0.9869f},
    {2.4f, 0.985f}, {2.45f, 0.983f}, {2.5f, 0.981f}, {2.55f, 0.979f}, {2.6f, 0.977f}, {2.65f, 0.975f},
    {2.7f, 0.973f}, {2.75f, 0.971f}, {2.8f, 0.969f}, {2.85f, 0.967f}, {2.9f, 0.965f}, {2.95f, 0.963f},
    {3.0f, 0.961f}, {3.05f, 0.9589f}, {3.1f, 0.957f}, {3.15f, 0.9555f}, {3.2f, 0.954f}, {3.25f, 0.952f},
    {3.3f, 0.95f}, {3.35f, 0.9485f}, {3.4f, 0.947f}, {3.45f, 0.945f}, {3.5f, 0.943f}, {3.55f, 0.9414f},
    {3.6f, 0.94f}, {3.65f, 0.9385f}, {3.7f, 0.937f}, {3.75f, 0.9355f}, {3.8f, 0.934f}, {3.85f, 0.9325f},
    {3.9f, 0.931f}, {3.95f, 0.9295f}, {4.0f, 0.928f},
};

namespace {

constexpr f32 one_sixth = 0.16666667f;
constexpr f32 degrees_per_radian = 57.295776f;
constexpr f32 trajectory_step = 3.0f;        // ft flown per integration step
// Takes over at 30 ft/s and below, where three feet would need 0.1 s or more.
constexpr f32 trajectory_max_dt = 0.1f;      // s: the longest step, for slow projectiles
constexpr f32 zeroing_half_step = 1.5f;      // ft: the zeroing's mid-step, and its hit window

// Acceleration of a projectile moving at air_velocity relative to the air: the drag against the
// motion plus gravity. Still air gives no drag direction and so no drag.
vec3 flight_accel(const ballistics_t& b, const vec3& air_velocity)
{
    vec3 a(0.0f, -ballistics_gravity, 0.0f);
    const f32 speed = air_velocity.length();
    if (speed > 0.0f) {
        const f32 drag = static_cast<f32>(ballistics_drag(b.drag_model, b.ballistic_coef, speed));
        a -= air_velocity * (1.0f / speed) * drag;
    }
    return a;
}

trajectory_point_t sample(const ballistics_t& b, const vec3& position, f32 speed, f32 time)
{
    // 150 grains at 3000 ft/s give 150 x 9,000,000 x 2.2203474e-06, about 2997 ft-lbf.
    return {position, speed, speed * b.weight * speed * ballistics_energy_factor, time};
}

}  // namespace

// Models 6 and 7 branch off first, and the rest walk their bands from the fastest down until the
// speed exceeds a bound. The coefficient divides the result in every branch, so halving it doubles
// the retardation.
f64 ballistics_drag(i32 model, f32 coefficient, f64 speed)
{
    if (model == 6 || model == 7) {
        const f32 mach = static_cast<f32>(speed * ballistics_mach_per_fps);
        const f64 cd = model == 6 ? ballistics_drag_table(ballistics_table1, ballistics_table1_last, mach)
                                  : ballistics_drag_table(ballistics_table2, ballistics_table2_last, mach);
        return cd * speed / coefficient;
    }
    const drag_model_t& m = power_models[model >= 1 && model <= 5 ? model : 0];
    for (i32 i = 0; i + 1 < m.count; ++i) {
        // Rows descend by bound, so the first match is the right band. Model 1 at 2000 ft/s
        // exceeds 1674 and gives 0.007947 x 2000^1.37, about 265 ft/s^2 at coefficient 1 and 529
        // at 0.5.
        if (speed > m.bands[i].bound) return m.bands[i].a * std::pow(speed, m.bands[i].m) / coefficient;
    }
    const drag_band_t& last = m.bands[m.count - 1];
    return last.a * std::pow(m.signed_last ? speed : std::fabs(speed), last.m) / coefficient;
}

// Halves the range of rows until low and high are neighbours, then blends the two. Needs last to
// be at least 1, since with a single row both ends would coincide and the division would be by
// zero.
f32 ballistics_drag_table(const ballistics_mach_row_t* table, i32 last, f32 mach)
{
    i32 low = 0;
    i32 high = last;
    while (high - low > 1) {
        const i32 middle = (low + high) / 2;
        if (table[middle].mach < mach) {
            low = middle;
        } else if (table[middle].mach == mach) {
            return table[middle].cd;
        } else {
            high = middle;
        }
    }
    // Below the first row low stays 0 and above the last high stays last, so t leaves [0, 1]
    // and the end rows' line carries on.
    const f32 t = (mach - table[low].mach) / (table[high].mach - table[low].mach);
    // With the first table at Mach 1.01 the neighbours are 1.0 and 1.025, t is 0.4, and the result
    // is 0.6 x 0.4845 + 0.4 x 0.5903, about 0.5268.
    return (1.0f - t) * table[low].cd + t * table[high].cd;
}

// Overwrites the pointer without giving its memory back, so it is for a fresh block or one that
// free has emptied.
void ballistics_t::init()
{
    drag_model = 0;
    ballistic_coef = 0.5f;
    muzzle_velocity = 3000.0f;
    weight = 150.0f;
    sights_elevation = 0.0f;
    windage = 0.0f;
    sight_height = 1.5f;
    points = nullptr;
    capacity = 0;
    point_count = 0;
}

void ballistics_t::free()
{
    if (points) host->mem_sys_free(points);
    points = nullptr;
    capacity = 0;
    point_count = 0;
}

bool ballistics_t::reserve(i32 n, i32 k)
{
    // The i64 keeps n + 1 from overflowing at the largest n, and k must already be positive. For n
    // = 11 and k = 4 this makes 4 records, though only steps 0, 4 and 8 write one.
    const i64 count = (i64{n} + 1) / k + 1;
    if (count <= capacity) return true;
    // The new array is requested before the old one is released, so a refusal leaves the old
    // points and capacity valid. The limit is there because capacity is an i32.
    void* grown = count <= INT32_MAX ? host->mem_sys_alloc(sizeof(trajectory_point_t) * static_cast<size_t>(count))
                                     : nullptr;
    if (!grown) {
        host->error("[ballistics_t] cannot allocate %lld trajectory points", static_cast<long long>(count));
        return false;
    }
    // Every computation writes its points from the start, so nothing is carried over.
    if (points) host->mem_sys_free(points);
    points = static_cast<trajectory_point_t*>(grown);
    capacity = static_cast<i32>(count);
    return true;
}

bool ballistics_t::trajectory(i32 n, i32 k, const vec3& angles, const vec3& wind)
{
    point_count = 0;
    if (k <= 0 || n < 0) {
        host->error("[ballistics_t] cannot record every %d of %d steps", k, n);
        return false;
    }
    if (!reserve(n, k)) return false;

    // The integration flies without the yaw, which is put on each recorded position instead. The
    // wind is therefore turned by the opposite yaw and then converted: 10 mph become about 14.67
    // ft/s.
    const vec3 air = normal_rotate(wind, vec3(0.0f, -angles.y, 0.0f)) * ballistics_fps_per_mph;
    mat4 pitch_matrix;
    mat4 yaw_matrix;
    matrix_set_rotate(vec3(angles.x, 0.0f, 0.0f), &pitch_matrix);
    matrix_set_rotate(vec3(0.0f, angles.y, 0.0f), &yaw_matrix);

    // The muzzle sits below the line of sight, 1.5 in being 0.125 ft, and pitches with it. The
    // sight angles are left out here and enter only the velocity.
    vec3 p = mult_point(pitch_matrix, vec3(0.0f, -sight_height / 12.0f, 0.0f));
    vec3 v = normal_rotate(vec3(0.0f, 0.0f, -muzzle_velocity), vec3(angles.x + sights_elevation, windage, 0.0f));
    f32 speed = muzzle_velocity;
    f32 time = 0.0f;
    i32 written = 0;
    const auto accel = [&](const vec3& u) { return flight_accel(*this, u - air); };
    for (i32 i = 0; i <= n; ++i) {
        if (i % k == 0) points[written++] = sample(*this, mult_point(yaw_matrix, p), speed, time);
        f32 dt = trajectory_step / speed;
        // Written as a negated test so that an infinite or NaN dt, such as a zero speed gives,
        // also ends up at the limit.
        if (!(dt < trajectory_max_dt)) dt = trajectory_max_dt;
        // Four slopes: one at the start, two at the middle and one at the end. Each velocity stage
        // after the first builds on the one before, and each position stage uses the velocity its
        // own stage is evaluated at.
        const vec3 k1v = accel(v) * dt;
        const vec3 k1x = v * dt;
        const vec3 k2v = accel(v + k1v * 0.5f) * dt;
        const vec3 k2x = (v + k1v * 0.5f) * dt;
        const vec3 k3v = accel(v + k2v * 0.5f) * dt;
        const vec3 k3x = (v + k2v * 0.5f) * dt;
        const vec3 k4v = accel(v + k3v) * dt;
        const vec3 k4x = (v + k3v) * dt;
        v += (k1v + k2v * 2.0f + k3v * 2.0f + k4v) * one_sixth;
        p += (k1x + k2x * 2.0f + k3x * 2.0f + k4x) * one_sixth;
        time += dt;
        speed = v.length();
    }
    // The states recorded are those before steps 0, k, 2k, ... up to n: n / k + 1 of them, one
    // fewer than (n + 1) / k + 1 when k divides n + 1, so the count is what was written.
    point_count = written;
    return true;
}

// Aims by trial: each pass flies the shot, measures the miss where it crosses the target's plane
// and corrects both angles by the angle of that miss. The angles are kept in locals until the end,
// so a failure leaves the stored sights unchanged.
bool ballistics_t::zero_sights(i32 n, i32 k, const vec3* target)
{
    point_count = 0;
    if (muzzle_velocity <= ballistics_zero_min_speed) return true;
    if (n < 0) {
        host->error("[ballistics_t] cannot zero with %d steps", n);
        return false;
    }
    if (k > 0 && !reserve(n, k)) return false;

    vec3 aim;               // ft: x and y from inches, z three times the yards along -z
    f32 elevation = sights_elevation;
    f32 drift = windage;
    i32 steps = n;
    if (target) {
        aim = vec3(target->x / 12.0f, target->y / 12.0f, -3.0f * target->z);
        // Also negated to catch NaN, and it keeps the distance small enough for the cast to i32
        // below.
        if (!(std::fabs(aim.z) < static_cast<f32>(INT32_MAX / 2))) {
            host->error("[ballistics_t] cannot zero at %g yd", static_cast<f64>(target->z));
            return false;
        }
        elevation = 0.0f;
        drift = 0.0f;
        // One step per foot of range is about three times what is needed at three feet a step: 100
        // yd gives 300 ft and at least 300 steps, leaving room to reach the plane.
        const i32 feet = static_cast<i32>(std::fabs(aim.z));
        steps = feet > n ? feet : n;
    }

    f32 error = 0.0f;
    for (i32 pass = 0; pass < ballistics_zero_passes; ++pass) {
        // The error stays 0 until a pass reaches the target's plane, so a pass that falls short
        // ends the solving as a pass on target does.
        if (pass > 0 && (!target || error <= ballistics_zero_tolerance)) break;
        vec3 p(0.0f, -sight_height / 12.0f, 0.0f);
        vec3 v = normal_rotate(vec3(0.0f, 0.0f, -muzzle_velocity), vec3(elevation, drift, 0.0f));
        f32 speed = muzzle_velocity;
        f32 time = 0.0f;
        i32 written = 0;
        for (i32 i = 0; i <= steps; ++i) {
            // The array was sized for n, while steps may be larger, so recording stops after step
            // n. Each pass writes again from the start, leaving the last pass's path.
            if (k > 0 && i <= n && i % k == 0) points[written++] = sample(*this, p, speed, time);
            // Two stages without wind: a half step to the middle, then a whole step of about
            // three feet along z with the middle's acceleration.
            const f32 dt1 = zeroing_half_step / std::fabs(v.z);
            const vec3 mid = v + flight_accel(*this, v) * dt1;
            const f32 dt2 = trajectory_step / std::fabs(mid.z);
            v = v + flight_accel(*this, mid) * dt2;
            p = p + v * dt2;
            time += (v * dt2).length() / mid.length();
            speed = v.length();
            if (target && std::fabs(p.z - aim.z) < zeroing_half_step) {
                error = std::fabs(p.x - aim.x) + std::fabs(p.y - aim.y);
                // Here -p.z is the distance flown. Half a foot low at 300 ft gives atan(-0.5 /
                // 300), about -0.0955 degrees, and subtracting it raises the elevation by as much.
                elevation -= std::atan((p.y - aim.y) / -p.z) * degrees_per_radian;
                // The sign is opposite to the elevation's: a miss towards +x increases the drift,
                // which takes a positive angle as a turn towards -x.
                drift += std::atan((p.x - aim.x) / -p.z) * degrees_per_radian;
                if (error < ballistics_zero_tolerance) break;
            }
        }
        point_count = written;
    }
    if (target) {
        // Stored however the passes ended, including after the tenth; a first pass that falls
        // short of the plane leaves both at 0.
        sights_elevation = elevation;
        windage = drift;
    }
    return true;
}
