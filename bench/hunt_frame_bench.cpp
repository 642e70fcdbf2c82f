// The frame cost of a hunt in the demo valley, with a herd at rest and a herd in flight. The game
// client boots on the built data folder on the recording device with its call log off (no line
// formatted, no draw copied: what is timed is the game's own work) and starts a mission in the
// valley whose animals are deer of the shipped species, bucks and does in turn, on a grid 80
// units apart, with the valley's ambient animals (crows and hares), its plants and its grass on.
// Each iteration is one whole frame of the program's loop (host_process_frame: the game client,
// the world with its physics, the AI, the level's rules and the drawing), the hunter standing at
// his start in the valley's middle (2560, 2560), facing north-east (along -x and -z).
//
// Two scenes, each at 2, 20, 50, 100 and 200 deer:
// - rest ("BM_rest_N"): the herd grazes ahead of the hunter in his view, 1400 units and more
//   from him, turned away from him: the hunter, standing still, is out of their senses and they
//   stand, walk and graze as a herd does that knows nothing of him (all of them drawn, with
//   their shadows);
// - flight ("BM_flight_N"): the herd stands around the hunter, the nearest deer 80 units from
//   him, facing him: they sense him at once and run; the frames are timed from the second second
//   on, with most of the herd running (the counter "running" gives those faster than 300 units a
//   second at the end).
// The main prints each case's frame and, for each scene, the growth per added deer fitted over
// its five cases. The counters give the animals the AI environment holds, how many of them the
// last frame drew and how many ran.
// Run by hand on a Release build, pinned: taskset -c 2 hunt_frame_bench. For a profile of the
// timed frames alone: valgrind --tool=callgrind --instr-atstart=no hunt_frame_bench.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ai/ai.h"
#include "bench/demo_valley.h"
#include "bench/ratio_reporter.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"

namespace {

enum class scene_t { rest, flight };

constexpr f32 running_speed = 300.0f;   // units a second: a deer faster than this runs

// The scene's herd: count deer in rows of eight, 80 units apart.
std::string mission_text(scene_t scene, int count)
{
    const int rows = (count + 7) / 8;
    const auto place = [scene, rows](int i, int* x, int* z) {
        const int column = i % 8, row = i / 8;
        if (scene == scene_t::rest) {
            // Ahead of the hunter (he faces -x and -z), 1400 units and more from him.
            *x = 400 + 80 * column;
            *z = 200 + 80 * row;
        } else {
            // Round the hunter: the grid's middle is his spot, its two middle columns 80 units
            // either side of him.
            *x = 2560 - 40 - 80 * 3 - 40 + 80 * column + (column >= 4 ? 80 : 0);
            *z = 2560 - 40 * (rows - 1) + 80 * row;
        }
    };
    // At rest turned away from him, in flight facing him.
    const auto facing = [scene](int i) {
        if (scene == scene_t::rest) return "(-1, 0, -1)";
        return i % 8 < 4 ? "(1, 0, 0)" : "(-1, 0, 0)";
    };
    return bench_herd_mission(count, place, facing);
}

// Under callgrind (valgrind --tool=callgrind --instr-atstart=no) the timed frames alone are
// instrumented; elsewhere these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define HUNT_PROFILE_START() CALLGRIND_START_INSTRUMENTATION
#define HUNT_PROFILE_STOP() CALLGRIND_STOP_INSTRUMENTATION
#else
#define HUNT_PROFILE_START()
#define HUNT_PROFILE_STOP()
#endif

void hunt_frame(benchmark::State& state, scene_t scene, int count)
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/tarnwold-hunt-bench";
    std::filesystem::create_directories(folder + "/missions");
    setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
    std::ofstream(folder + "/missions/bench_hunt.def") << mission_text(scene, count);
    host_messages_echo(false);
    // The mission's folder lies over the data folder at "/bench".
    game_world_proc* w = bench_enter_demo_valley({"set r_mode 800x600x32x0", "set r_fullscreen 0"},
                                                 "start /bench/missions/bench_hunt.def", "/bench", folder.c_str());
    ai_environment_t* ai = w ? ai_environment_of(w->bridge) : nullptr;
    if (!ai || ai->animal_count != static_cast<u32>(count)) {
        state.SkipWithError("the client does not boot or the mission's animals are missing");
        bench_end_run();
        return;
    }
    host_gfx_log_calls(false);
    // The animals settle (in flight: sense the hunter and start running), the grass grows and the
    // level's sound files, which the host decodes over the frames after their opening, are all
    // decoded (two seconds).
    for (int i = 0; i < 120; ++i) (void)host_process_frame();
    HUNT_PROFILE_START();
    for (auto _ : state) (void)host_process_frame();
    HUNT_PROFILE_STOP();
    i32 drawn = 0, running = 0;
    for (u32 i = 0; i < ai->animal_count; ++i) {
        const auto* a = dynamic_cast<const ai_simple_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data));
        drawn += a && a->view_state != animal_view_none ? 1 : 0;
        running += a && a->speed > running_speed ? 1 : 0;
    }
    state.counters["animals"] = ai->animal_count;
    state.counters["drawn"] = drawn;
    state.counters["running"] = running;
    bench_end_run();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BM_rest_2(benchmark::State& state) { hunt_frame(state, scene_t::rest, 2); }
void BM_rest_20(benchmark::State& state) { hunt_frame(state, scene_t::rest, 20); }
void BM_rest_50(benchmark::State& state) { hunt_frame(state, scene_t::rest, 50); }
void BM_rest_100(benchmark::State& state) { hunt_frame(state, scene_t::rest, 100); }
void BM_rest_200(benchmark::State& state) { hunt_frame(state, scene_t::rest, 200); }
void BM_flight_2(benchmark::State& state) { hunt_frame(state, scene_t::flight, 2); }
void BM_flight_20(benchmark::State& state) { hunt_frame(state, scene_t::flight, 20); }
void BM_flight_50(benchmark::State& state) { hunt_frame(state, scene_t::flight, 50); }
void BM_flight_100(benchmark::State& state) { hunt_frame(state, scene_t::flight, 100); }
void BM_flight_200(benchmark::State& state) { hunt_frame(state, scene_t::flight, 200); }
// A fixed count of frames, so that each run times the same stretch of the flight (from the
// second second on, about a second and a half).
BENCHMARK(BM_rest_2)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_rest_20)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_rest_50)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_rest_100)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_rest_200)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_flight_2)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_flight_20)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_flight_50)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_flight_100)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_flight_200)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_per_animal(argc, argv,
                          {{"BM_rest_2", 2}, {"BM_rest_20", 20}, {"BM_rest_50", 50}, {"BM_rest_100", 100},
                           {"BM_rest_200", 200}, {"BM_flight_2", 2}, {"BM_flight_20", 20}, {"BM_flight_50", 50},
                           {"BM_flight_100", 100}, {"BM_flight_200", 200}});
}
