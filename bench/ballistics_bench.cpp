// The cost of a shot's flight computed at launch and of a weapon's zeroing: one bullet trajectory
// (1,000 steps, every 25th recorded) and one arrow (200 steps, every 7th) with drag models 0, 6
// and 7, and the zeroing at 100, 200 and 300 yards, the larger ranges stepping further per pass.
// Each case adds what it computed (the last point's height, the solved elevation) to the
// "check" counter, so that a fast wrong answer shows. Afterwards the default bullet's drop below
// the bore line and its flight time at 100, 200 and 300 yards are printed, level and with the
// sights zeroed at 100 yards.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "actors/ballistics/ballistics.h"
#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"

namespace {

ballistics_t fresh_block()
{
    ballistics_t b{};
    b.init();
    return b;
}

void trajectory_case(benchmark::State& state, i32 model, i32 n, i32 k)
{
    bench_bind_host();
    ballistics_t b = fresh_block();
    b.drag_model = model;
    if (n == 200) {   // an arrow: slow and light
        b.muzzle_velocity = 300.0f;
        b.weight = 400.0f;
        b.ballistic_coef = 0.05f;
    }
    double check = 0.0;
    for (auto _ : state) {
        if (!b.trajectory(n, k, vec3(0.5f, 30.0f, 0.0f), vec3(10.0f, 0.0f, 0.0f))) state.SkipWithError("refused");
        check += b.points[b.point_count - 1].position.y;
        benchmark::DoNotOptimize(b.points);
    }
    state.counters["check"] = check / static_cast<double>(state.iterations());
    b.free();
}

void zeroing_case(benchmark::State& state, f32 yards)
{
    bench_bind_host();
    ballistics_t b = fresh_block();
    const vec3 target(0.0f, 0.0f, yards);
    double check = 0.0;
    for (auto _ : state) {
        if (!b.zero_sights(0, -1, &target)) state.SkipWithError("refused");
        check += b.sights_elevation;
    }
    state.counters["check"] = check / static_cast<double>(state.iterations());
    b.free();
}

// Height (ft, from the sight line's origin) and time where the recorded flight crosses z.
bool crossing(const ballistics_t& b, f32 z, f32* y, f32* t)
{
    for (i32 i = 1; i < b.point_count; ++i) {
        const trajectory_point_t& p = b.points[i - 1];
        const trajectory_point_t& q = b.points[i];
        if (q.position.z > z) continue;
        const f32 f = (z - p.position.z) / (q.position.z - p.position.z);
        *y = p.position.y + (q.position.y - p.position.y) * f;
        *t = p.time + (q.time - p.time) * f;
        return true;
    }
    return false;
}

void print_drops()
{
    bench_bind_host();
    ballistics_t b = fresh_block();
    const f32 bore = -b.sight_height / 12.0f;
    std::printf("default bullet (model 0, bc 0.5, 3000 ft/s, 150 gr, sight 1.5 in), no wind:\n");
    std::printf("  yards  drop below bore (in)  time (s)  path with a 100 yd zero (in)\n");
    if (!b.trajectory(1000, 1, vec3(), vec3())) return;
    f32 level_y[3], level_t[3];
    for (int r = 0; r < 3; ++r) (void)crossing(b, -300.0f * static_cast<f32>(r + 1), &level_y[r], &level_t[r]);
    const vec3 target(0.0f, 0.0f, 100.0f);
    if (!b.zero_sights(0, -1, &target) || !b.trajectory(1000, 1, vec3(), vec3())) return;
    for (int r = 0; r < 3; ++r) {
        f32 y = 0.0f, t = 0.0f;
        (void)crossing(b, -300.0f * static_cast<f32>(r + 1), &y, &t);
        std::printf("  %5d  %20.2f  %8.4f  %+28.2f\n", 100 * (r + 1), (bore - level_y[r]) * 12.0f, level_t[r],
                    y * 12.0f);
    }
    std::printf("  100 yd zero: sights elevation %.4f degrees\n", b.sights_elevation);
    b.free();
}

}  // namespace

int main(int argc, char** argv)
{
    for (const i32 model : {0, 6, 7}) {
        const std::string m = std::to_string(model);
        benchmark::RegisterBenchmark(("bullet_1000_25/model" + m).c_str(), trajectory_case, model, 1000, 25)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("arrow_200_7/model" + m).c_str(), trajectory_case, model, 200, 7)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const f32 yards : {100.0f, 200.0f, 300.0f}) {
        benchmark::RegisterBenchmark(("zero/" + std::to_string(static_cast<int>(yards)) + "yd").c_str(), zeroing_case,
                                     yards)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double bullet = rep.ns["bullet_1000_25/model0"];
    const double zero = rep.ns["zero/100yd"];
    if (bullet > 0.0 && zero > 0.0) std::printf("100 yd zero / bullet trajectory = %.2fx\n", zero / bullet);
    print_drops();
    benchmark::Shutdown();
    return 0;
}
