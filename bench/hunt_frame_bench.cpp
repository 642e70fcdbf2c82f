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
//   from him, turned away from him, and he is out of their senses (the deer's brains and his
//   own flag word say he cannot be sensed: at 28 to 60 m any deer that turns his way while
//   grazing would see him, and some would run): they stand, walk and graze as a herd does that
//   knows nothing of him, none running (all of them drawn, with their shadows);
// - flight ("BM_flight_N"): the herd stands around the hunter facing him, each row filled from
//   its middle out, so that the first two deer (and the two middle ones of every row) stand 80
//   units either side of him: they sense him at once and run; the frames are timed from the
//   second second on, with most of the herd running.
// The counters give the animals the AI environment holds, how many of them the last frame drew
// and how many ran (faster than 300 units a second at the end). The main prints each case's frame
// in milliseconds of processor time and, where the processor's counter can be read, in
// instructions, then for each scene the growth per added deer of both, fitted over its five
// cases (bench/frame_counter.h).
// Run by hand on a Release build, pinned: taskset -c 2 bench/hunt_frame_bench. The instructions
// of one case's timed frames alone, where the processor's counter cannot be read:
//   valgrind --tool=callgrind --instr-atstart=no bench/hunt_frame_bench --benchmark_filter=BM_rest_200/
// writes a profile part for each run of the case, its 90 frames.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "actors/actors.h"
#include "ai/ai.h"
#include "bench/demo_valley.h"
#include "bench/frame_counter.h"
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
        const int row = i / 8;
        if (scene == scene_t::rest) {
            // Ahead of the hunter (he faces -x and -z), 1400 units and more from him.
            *x = 400 + 80 * (i % 8);
            *z = 200 + 80 * row;
        } else {
            // Round the hunter: the grid's middle is his spot, its two middle columns 80 units
            // either side of him. Each row fills from the middle out, so the first two deer
            // stand 80 units from him and every count has deer that close.
            static const int middle_out[8] = {3, 4, 2, 5, 1, 6, 0, 7};
            const int column = middle_out[i % 8];
            *x = 2560 - 80 * 4 + 80 * column + (column >= 4 ? 80 : 0);
            *z = 2560 - 40 * (rows - 1) + 80 * row;
        }
    };
    // At rest turned away from him, in flight facing him.
    const auto facing = [scene](int i) {
        if (scene == scene_t::rest) return "(-1, 0, -1)";
        return i % 2 == 0 ? "(1, 0, 0)" : "(-1, 0, 0)";   // columns 3, 2, 1, 0 west of him, 4 to 7 east
    };
    return bench_herd_mission(count, place, facing);
}

void hunt_frame(benchmark::State& state, scene_t scene, int count)
{
    // A folder of the process's own: two runs at once (a profile of each scene) keep their missions.
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/tarnwold-hunt-bench-" + std::to_string(getpid());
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
    if (scene == scene_t::rest) {
        // Out of the herd's senses: standing 28 to 60 m off, he would be seen by each deer that
        // turns his way while grazing (up to 90 m), and some would run. Each deer's brain read
        // whether he can be sensed as it started; a brain that starts again reads the hunter's
        // word.
        hunter_t* hunter = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
        if (!hunter) {
            state.SkipWithError("the mission has no hunter");
            bench_end_run();
            return;
        }
        hunter->animal_flag_word &= ~animal_hunter_aware;
        for (u32 i = 0; i < ai->animal_count; ++i)
            if (auto* deer = dynamic_cast<ai_animal_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data)))
                deer->brain.hunter_aware &= static_cast<u8>(~ai_aware_hunter);
    }
    // The animals settle (in flight: sense the hunter and start running), the grass grows and the
    // level's sound files, which the host decodes over the frames after their opening, are all
    // decoded (two seconds).
    for (int i = 0; i < 120; ++i) (void)host_process_frame();
    {
        const timed_frames_t timed(state, (scene == scene_t::rest ? "BM_rest_" : "BM_flight_") + std::to_string(count));
        for (auto _ : state) (void)host_process_frame();
    }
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
    return run_frame_cases(argc, argv,
                          {{"BM_rest_2", 2}, {"BM_rest_20", 20}, {"BM_rest_50", 50}, {"BM_rest_100", 100},
                           {"BM_rest_200", 200}, {"BM_flight_2", 2}, {"BM_flight_20", 20}, {"BM_flight_50", 50},
                           {"BM_flight_100", 100}, {"BM_flight_200", 200}});
}
