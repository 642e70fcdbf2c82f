// A process's own clock: the host's frame delta, scaled by the time speed in force.
#pragma once

#include "tolv/types.h"

class TOLV_API vtimer_t {
public:
    static constexpr int max_speeds = 8;   // nesting depth of change_time_speed

    f64 time = 0.0;        // seconds of this clock since it started
    f64 host_delta = 0.0;  // the host's last frame delta, unscaled (seconds) [>= 0]
    f32 delta = 0.0f;      // the last frame's delta at the speed in force now (seconds)
    f32 speed = 1.0f;      // factor applied to the host's frame delta [>= 0]
    f32 saved[max_speeds]; // speeds to restore, innermost last
    i32 saved_count = 0;

    // Advances by one frame of the host's clock (seconds), scaled by the current speed.
    void advance(f32 host_delta);
    // Sets a new speed and remembers the old one for revert_time_speed. A change nested
    // deeper than max_speeds replaces the speed without remembering it. The frame's delta
    // follows at once, so a handler that changes the speed sees its frame scaled by it.
    void change_time_speed(f32 new_speed);
    // Restores the speed in force before the last change; without one, speed 1.
    void revert_time_speed();
    f32 get_time() const { return static_cast<f32>(time); }
    f32 get_delta() const { return delta; }
    // The frame's delta at the speed in force, in double precision (seconds).
    f64 frame_delta() const { return host_delta * static_cast<f64>(speed); }
};
