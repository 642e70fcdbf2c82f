// Exterior ballistics of a bullet or an arrow: the settings block of one projectile (drag model,
// ballistic coefficient, muzzle velocity, weight, sight angles and height), the sampled
// trajectory a fourth-order Runge-Kutta integration records, and the solver that finds the
// sights elevation for a zero range. Imperial units throughout: feet, feet per second, seconds,
// grains, inches for the sight height and the zeroing target's offsets, yards for the zero
// range, miles per hour for the wind, degrees, foot-pounds.
//
// Frame: the world's axes turned by the shot's yaw only, so the shot leaves along -z with y up
// and gravity (0, -32.17, 0) ft/s^2. A trajectory turns its recorded positions back by the yaw;
// the zeroing works with zero yaw.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

// One sample of a computed flight.
struct trajectory_point_t {
    vec3 position;   // ft, from the line of sight's origin at launch
    f32 speed;       // ft/s
    f32 energy;      // ft-lbf: weight x speed^2 x ballistics_energy_factor
    f32 time;        // s since launch
};

// A row of a drag coefficient table: the coefficient at a Mach number.
struct ballistics_mach_row_t {
    f32 mach;        // rows sorted by it, ascending
    f32 cd;          // drag coefficient
};

constexpr i32 ballistics_table1_last = 86;   // last row of the first Mach table (drag model 6)
constexpr i32 ballistics_table2_last = 80;   // last row of the second Mach table (drag model 7)
extern const ballistics_mach_row_t ballistics_table1[ballistics_table1_last + 1];   // Mach 0 to 5
extern const ballistics_mach_row_t ballistics_table2[ballistics_table2_last + 1];   // Mach 0 to 4

constexpr f32 ballistics_gravity = 32.17f;                // ft/s^2, along -y
constexpr f32 ballistics_mach_per_fps = 0.0008956962f;    // 1 / 1116.45 ft/s, the speed of sound
constexpr f32 ballistics_fps_per_mph = 1.4666667f;
constexpr f32 ballistics_energy_factor = 2.2203474e-06f;  // grains x (ft/s)^2 -> ft-lbf
constexpr f32 ballistics_zero_tolerance = 0.0016666666f;  // ft (1/600): a zeroing close enough
constexpr i32 ballistics_zero_passes = 10;                // most passes of a zeroing
constexpr f32 ballistics_zero_min_speed = 60.0f;          // ft/s: no zeroing at or below it

// Drag retardation in ft/s^2 of drag model 0 to 7 (any other model acts as 0) for a ballistic
// coefficient and a speed in ft/s. Models 0 to 5 are power laws by speed band, 6 and 7 read a
// Mach table.
f64 ballistics_drag(i32 model, f32 coefficient, f64 speed);
// The drag coefficient of a Mach table at a Mach number: linear between the two rows around it,
// extrapolated from the end rows outside the table; a row's own Mach number gives its
// coefficient exactly.
f32 ballistics_drag_table(const ballistics_mach_row_t* table, i32 last, f32 mach);

class ballistics_t {
public:
    i32 drag_model;             // 0 to 7; any other value acts as 0
    f32 ballistic_coef;         // divides every drag retardation [> 0]
    f32 muzzle_velocity;        // ft/s
    f32 weight;                 // grains; only for the energy of the recorded points
    f32 sights_elevation;       // degrees added to the launch pitch
    f32 windage;                // degrees added to the launch yaw
    f32 sight_height;           // inches of the line of sight above the bore
    trajectory_point_t* points; // [capacity]; owned, host memory; grows, never shrinks
    i32 capacity;               // records the points array holds
    i32 point_count;            // records the last computation wrote

    // The defaults: model 0, coefficient 0.5, 3000 ft/s, 150 grains, angles 0, sight height
    // 1.5 in, no points.
    void init();
    // Gives the points back to the host; the block is not used for a computation afterwards.
    void free();

    // Integrates n + 1 steps of about three feet from the launch angles (pitch in x, yaw in y,
    // degrees) in the wind (mph, world axes) and records the state before every k-th step,
    // turned back by the yaw: n / k + 1 points. False, with a message and no points, for a k
    // that is not positive, a negative n or a points array the host cannot give.
    [[nodiscard]] bool trajectory(i32 n, i32 k, const vec3& angles, const vec3& wind);
    // Solves the sights elevation and windage that put the shot on target (x and y in inches,
    // z the range in yards) and stores them; each pass flies at least n steps, and with k > 0
    // the states before every k-th of the first n + 1 steps are recorded. Without a target one
    // pass flies with the block's own angles and only records. A muzzle velocity of 60 ft/s or
    // less does nothing but clear the points. False, with a message, when the points array
    // cannot be had.
    [[nodiscard]] bool zero_sights(i32 n, i32 k, const vec3* target);

private:
    // Makes room for (n + 1) / k + 1 records; false when the host has no memory (reported).
    bool reserve(i32 n, i32 k);
};
