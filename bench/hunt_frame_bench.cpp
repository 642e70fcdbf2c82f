// The frame cost of a hunt in the demo valley. The game client boots on the built data folder on
// the recording device with its call log off (no line formatted, no draw copied: what is timed is
// the game's own work) and starts a mission in the valley whose animals are deer of the shipped
// species, standing on a grid 80 units apart on the meadow north-east of the hunter's start,
// with the valley's ambient animals (crows and hares), its plants and its grass on. Each
// iteration is one whole frame of the program's loop (host_process_frame: the game client, the
// world with its physics, the AI, the level's rules and the drawing), the hunter standing at his
// start looking towards the deer. Cases: 2, 20, 50, 100 and 200 animals; the main prints each case's
// frame and the growth per animal fitted over them. The counters give the animals the
// AI environment holds and how many of them the last frame drew.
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

// A mission of the demo valley with count deer, bucks and does in turn, in rows of eight.
std::string mission_text(int count)
{
    std::string text = "general { area = \"demo_hunt\" name = \"Bench\" time = 7 }\n"
                       "goals { slot0 = \"deer\" }\nanimals {\n";
    for (int i = 0; i < count; ++i) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "    deer%d { species = \"deer\" type = \"%s\" position = (%d, 60, %d) orientation = (1, 0, 1)"
                      " scale = (1, 1, 1) score = 60 weight = 60 }\n",
                      i, i % 2 ? "doe" : "buck", 1700 + 80 * (i % 8), 1700 + 80 * (i / 8));
        text += line;
    }
    return text + "}\n";
}

void hunt_frame(benchmark::State& state, int count)
{
    const std::string folder = std::filesystem::temp_directory_path().string() + "/tarnwold-hunt-bench";
    std::filesystem::create_directories(folder + "/missions");
    setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
    std::ofstream(folder + "/missions/bench_hunt.def") << mission_text(count);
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
    // The animals settle, the grass grows and the level's sound files, which the host decodes over
    // the frames after their opening, are all decoded (about three seconds).
    for (int i = 0; i < 240; ++i) (void)host_process_frame();
    for (auto _ : state) (void)host_process_frame();
    i32 drawn = 0;
    for (u32 i = 0; i < ai->animal_count; ++i) {
        const auto* a = dynamic_cast<const animal_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data));
        drawn += a && a->view_state != animal_view_none ? 1 : 0;
    }
    state.counters["animals"] = ai->animal_count;
    state.counters["drawn"] = drawn;
    bench_end_run();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

void BM_hunt_2(benchmark::State& state) { hunt_frame(state, 2); }
void BM_hunt_20(benchmark::State& state) { hunt_frame(state, 20); }
void BM_hunt_50(benchmark::State& state) { hunt_frame(state, 50); }
BENCHMARK(BM_hunt_2)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_hunt_20)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_hunt_50)->Unit(benchmark::kMicrosecond)->Repetitions(3);
void BM_hunt_100(benchmark::State& state) { hunt_frame(state, 100); }
void BM_hunt_200(benchmark::State& state) { hunt_frame(state, 200); }
BENCHMARK(BM_hunt_100)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_hunt_200)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_per_animal(argc, argv, {{"BM_hunt_2", 2}, {"BM_hunt_20", 20}, {"BM_hunt_50", 50}, {"BM_hunt_100", 100},
                                       {"BM_hunt_200", 200}});
}
