// One frame of the scope overlay while its range finder measures: the client boots on the built
// data folder on the headless device and enters the demo valley ("map demo_hunt"); the shipped
// scope layout (with its read-out) is inserted through the bridge and applied, and each iteration
// is the overlay's frame with a measurement under way: one 2500-unit segment traced against the
// valley's world and its projectile targets. A finished measurement is started again outside the
// timing. Cases: the hunter's eye looking level over the valley (a hit in the first segment), and
// an eye high above the valley looking up, where no segment hits and every measurement runs its
// full twenty. The label is the last read-out.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/demo_valley.h"
#include "module/base/object_e.h"
#include "platform/host/host.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"

namespace {

void range_frame(benchmark::State& state, f32 pitch_degrees, f32 eye_height)
{
    const std::string documents = std::filesystem::temp_directory_path().string() + "/tarnwold-scope-bench";
    std::filesystem::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    host_messages_echo(false);
    game_world_proc* w = bench_enter_demo_valley();
    c_item_t* window = w ? w->bridge->insert_window("game", "scope", 2, "/ui/weapons/scope.esc") : nullptr;
    gscopehdl_t* scope = window ? gscopehdl_of(window) : nullptr;
    const auto* hunter = w ? dynamic_cast<const object_e*>(entity_of(w->bridge->get(slot_avatar))) : nullptr;
    if (!scope || !scope->has_range || !hunter) {
        state.SkipWithError("the valley does not boot, or the scope layout has no read-out");
        bench_end_run();
        return;
    }
    // The camera at the hunter's eye, turned about +x by the pitch (looking along -z).
    const f32 a = pitch_degrees * 3.14159265f / 180.0f;
    const vec3 eye = hunter->position + vec3(0.0f, eye_height, 0.0f);
    const f32 camera[16] = {1, 0, 0, 0, 0, std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0,
                            eye.x, eye.y, eye.z, 1};
    gfx_camera_load(camera);
    scope->handler();   // the overlay takes effect
    i64 measurements = 0;
    for (auto _ : state) {
        if (scope->range_step < 0) {
            state.PauseTiming();
            scope->start_range();
            ++measurements;
            state.ResumeTiming();
        }
        scope->handler();
    }
    char readout[64] = {};
    if (ui_view_t* v = scope->window ? scope->window->find_view(scope_range_view) : nullptr)
        (void)v->get_value("value", readout, sizeof readout);
    state.SetLabel(readout);
    state.counters["frames_per_measurement"] =
        measurements > 0 ? static_cast<double>(state.iterations()) / static_cast<double>(measurements) : 0.0;
    bench_end_run();
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
}

// The hunter's eye (170 units) looking level finds the valley's nearest obstacle in its first
// segment; 20000 units above him, looking 30 degrees up, every segment misses.
void BM_scope_range_level(benchmark::State& state) { range_frame(state, 0.0f, 170.0f); }
void BM_scope_range_skyward(benchmark::State& state) { range_frame(state, 30.0f, 20000.0f); }
BENCHMARK(BM_scope_range_level)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_scope_range_skyward)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
