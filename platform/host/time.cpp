// The host's clocks: the real clock of the program, or a fixed or scripted clock for tests;
// and sys_rand, a seedable uniform generator.
#include <chrono>
#include <random>
#include <vector>

#include "platform/host/host.h"

namespace {

enum class clock_kind_t { real, fixed, script };

clock_kind_t kind = clock_kind_t::real;
f32 fixed_delta = 1.0f / 60.0f;     // s
std::vector<f32> script;
size_t script_next = 0;
f32 last_delta = 0.0f;              // s, the last frame's length
f64 now = 0.0;                      // s since the clock started (fake clocks)
std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
std::chrono::steady_clock::time_point last_frame = start;
std::mt19937 rng(1);

f64 real_seconds()
{
    return std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void host_time_use_real()
{
    kind = clock_kind_t::real;
    last_frame = std::chrono::steady_clock::now();
}

void host_time_use_fixed(f32 delta)
{
    kind = clock_kind_t::fixed;
    fixed_delta = delta;
}

void host_time_use_script(const f32* deltas, i32 count)
{
    kind = clock_kind_t::script;
    script.assign(deltas, deltas + (count > 0 ? count : 0));
    script_next = 0;
}

void host_time_seed(u32 seed)
{
    rng.seed(seed);
}

void host_time_next_frame()
{
    switch (kind) {
    case clock_kind_t::real: {
        const auto t = std::chrono::steady_clock::now();
        last_delta = std::chrono::duration<f32>(t - last_frame).count();
        last_frame = t;
        return;
    }
    case clock_kind_t::fixed:
        last_delta = fixed_delta;
        break;
    case clock_kind_t::script:
        if (script.empty()) last_delta = 0.0f;
        else last_delta = script[script_next < script.size() ? script_next++ : script.size() - 1];
        break;
    }
    now += last_delta;
}

void host_time_reset()
{
    kind = clock_kind_t::fixed;
    fixed_delta = 1.0f / 60.0f;
    script.clear();
    script_next = 0;
    last_delta = 0.0f;
    now = 0.0;
    rng.seed(1);
}

f32 tw_sys_get_lastdelta()
{
    return last_delta;
}

f64 tw_sys_get_time()
{
    return kind == clock_kind_t::real ? real_seconds() : now;
}

f64 tw_tmr_read()
{
    return tw_sys_get_time();
}

// Cycles are microseconds of the host clock.
u64 tw_tmr_get_cycles()
{
    return static_cast<u64>(tw_sys_get_time() * 1e6);
}

f64 tw_tmr_cycles_to_usec(u64 cycles)
{
    return static_cast<f64>(cycles);
}

f32 tw_sys_rand()
{
    // 24 random bits: every value is exact in a float and strictly below 1.
    return static_cast<f32>(rng() >> 8) * (1.0f / 16777216.0f);
}

u32 tw_sys_get_random_seed()
{
    return static_cast<u32>(std::random_device{}());
}

const char* tw_sys_version()
{
    return "tarnwold host 1";
}

void tw_sys_pause(i32)
{
}
