#include "tolv/vtimer.h"

void vtimer_t::advance(f32 host_delta)
{
    this->host_delta = host_delta > 0.0f ? static_cast<f64>(host_delta) : 0.0;
    delta = static_cast<f32>(frame_delta());
    time += delta;
}

void vtimer_t::change_time_speed(f32 new_speed)
{
    if (saved_count < max_speeds) saved[saved_count++] = speed;
    // NaN or a negative speed would stop or poison the clock for good; both read as 0.
    speed = new_speed >= 0.0f ? new_speed : 0.0f;
    delta = static_cast<f32>(frame_delta());
}

void vtimer_t::revert_time_speed()
{
    speed = saved_count > 0 ? saved[--saved_count] : 1.0f;
    delta = static_cast<f32>(frame_delta());
}
