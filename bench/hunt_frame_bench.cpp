// The frame cost of a hunt in the demo valley, with a herd at rest and a herd in flight. The game
// client boots on the built data folder on the recording device with its call log off (no line
// formatted, no draw copied: what is timed is the game's own work) and starts a mission in the
// valley whose animals are deer of the shipped species, bucks and does in turn, on a grid 80
// units apart, with the valley's ambient animals (crows and hares), its plants and its grass on.
// Each iteration is one whole frame of the program's loop (host_process_frame: the game client,
// the world with its physics, the AI, the level's rules and the drawing), the hunter standing at
// his start in the valley's middle (2560, 2560), facing north-west (along -x and -z).
//
// The host decodes the level's sound files over the frames after their opening, and a file
// played before then is decoded at its play; both scenes first run frames, the hunter out of the
// herd's senses, until a frame decodes nothing (some seconds), so that no timed frame and no
// frame of the flight decodes a file. Then two scenes, each at 2, 20, 50, 100 and 200 deer:
// - rest ("BM_rest_N"): the herd grazes ahead of the hunter in his view (north-west of him),
//   1400 units and more from him, turned away from him, and he stays out of their senses (the
//   deer's brains and his own flag word say he cannot be sensed: at 28 to 60 m any deer that
//   turns his way while grazing would see him, and some would run): they stand, walk and graze
//   as a herd does that knows nothing of him, none running (all of them drawn, with their
//   shadows);
// - flight ("BM_flight_N"): the herd stands around the hunter facing him, each row filled from
//   its middle out, so that the first two deer (and the two middle ones of every row) stand 80
//   units either side of him: once he can be sensed they sense him at once and run; the frames
//   are timed from the second second on, with most of the herd running.
// The counters give the animals the AI environment holds, how many of them the last frame drew
// and how many ran (faster than 300 units a second at the end), the frames the decoding was
// waited for ("decode_wait") and the sound frames decoded over the timed frames ("decoded",
// 0 when nothing waits). In flight the frames from the one in which the first deer takes flight
// to the last timed one are set against their neighbours (eight either side): "worst_time" is
// the highest ratio of a frame's processor time (the game's thread) to the median of its
// neighbours', "worst_instructions" the same of its instructions where the processor's counter
// can be read, "worst_frame" the frame of the worst time counted from the flight's first, and
// "faults" the page faults of those frames. A run's worst time takes in the machine's hitches
// too (another process, the host of a virtual machine taking the processor back: there a frame
// of fixed work doubles now and then); so the main also sets each frame's least time over the
// case's runs against its neighbours', which keeps the game's hitches, at the same frames in
// every run, and drops the machine's; "BM_fixed_work" times frames of fixed work the same way,
// to show the machine's own worst in a run beside them. The main prints each case's frame in
// milliseconds of processor time and, where the processor's counter can be read, in
// instructions, then for each scene the growth per added deer of both, fitted over its five
// cases (bench/frame_counter.h).
// Run by hand on a Release build, pinned: taskset -c 2 bench/hunt_frame_bench. The instructions
// of one case's timed frames alone, where the processor's counter cannot be read:
//   valgrind --tool=callgrind --instr-atstart=no bench/hunt_frame_bench --benchmark_filter=BM_rest_200/
// writes a profile part for each run of the case, its 90 frames; in flight a part before it holds
// the settling frames. Each frame a part of its own, the flight's hitches one by one:
//   valgrind --tool=callgrind --instr-atstart=no '--dump-before=host_process_frame*'
//   bench/hunt_frame_bench --benchmark_filter=BM_flight_200/
// (the pattern's star takes in the function's arguments).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "actors/actors.h"
#include "ai/ai.h"
#include "bench/demo_valley.h"
#include "bench/frame_counter.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"

namespace {

enum class scene_t { rest, flight };

// The flights' frames of every run, for the worst frame over the runs.
frame_hitch_runs_t& flight_runs()
{
    static frame_hitch_runs_t runs;
    return runs;
}

constexpr f32 running_speed = 300.0f;   // units a second: a deer faster than this runs
constexpr int settle_frames = 120;      // frames between the sounds' decoding and the timed ones
constexpr int decode_frames_max = 1200; // frames the sounds' decoding is waited for at the most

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
    // Out of the herd's senses while the level's sound files decode (in flight until then, at rest
    // throughout): standing 28 to 60 m off, he would be seen by each deer that turns his way
    // while grazing (up to 90 m), and some would run. Each deer's brain read whether he can be
    // sensed as it started; a brain that starts again reads the hunter's word.
    hunter_t* hunter = hunter_of(static_cast<entity_base_t*>(w->bridge->get(slot_avatar)->data));
    if (!hunter) {
        state.SkipWithError("the mission has no hunter");
        bench_end_run();
        return;
    }
    const auto sensed = [&](bool can) {
        hunter->animal_flag_word =
            can ? hunter->animal_flag_word | animal_hunter_aware : hunter->animal_flag_word & ~animal_hunter_aware;
        for (u32 i = 0; i < ai->animal_count; ++i)
            if (auto* deer = dynamic_cast<ai_animal_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data)))
                deer->brain.hunter_aware = static_cast<u8>(can ? deer->brain.hunter_aware | ai_aware_hunter
                                                               : deer->brain.hunter_aware & ~ai_aware_hunter);
    };
    sensed(false);
    // The host decodes the level's sound files over the frames after their opening, easing off
    // as the files waiting run out, and a file played before that is decoded at its play: frames
    // until one decodes nothing, so that neither the timed frames nor a herd taking flight decode.
    int waited = 0;
    for (; waited < decode_frames_max; ++waited) {
        const i64 decoded = host_sound_decoding().frames;
        (void)host_process_frame();
        if (host_sound_decoding().frames == decoded) break;
    }
    if (scene == scene_t::flight) sensed(true);
    // The animals settle (in flight: sense the hunter and start running) and the grass grows.
    std::optional<frame_hitches_t> hitches;
    if (scene == scene_t::flight) hitches.emplace(static_cast<size_t>(settle_frames + state.max_iterations));
    size_t bolted = 0;
    bool fleeing = false;
    if (hitches) FRAME_PROFILE_START();
    for (int i = 0; i < settle_frames; ++i) {
        if (hitches) hitches->frame_begins();
        (void)host_process_frame();
        if (!hitches) continue;
        hitches->frame_done();
        for (u32 k = 0; k < ai->animal_count && !fleeing; ++k) {
            const auto* a = dynamic_cast<const ai_simple_t*>(static_cast<entity_base_t*>(ai->animal_item(k)->data));
            fleeing = a && (a->command.code == ai_cmd_flee_from_hunter || a->command.code == ai_cmd_flee);
            if (fleeing) bolted = hitches->frames() - 1;
        }
    }
    if (hitches) {
        FRAME_PROFILE_STOP();
        FRAME_PROFILE_DUMP(("BM_flight_" + std::to_string(count) + ", settling frames").c_str());
    }
    const i64 decoded = host_sound_decoding().frames;
    {
        const timed_frames_t timed(state, (scene == scene_t::rest ? "BM_rest_" : "BM_flight_") + std::to_string(count));
        if (hitches) {
            for (auto _ : state) {
                hitches->frame_begins();
                (void)host_process_frame();
                hitches->frame_done();
            }
        } else {
            for (auto _ : state) (void)host_process_frame();
        }
    }
    if (hitches) {
        if (!fleeing) bolted = settle_frames;   // none fled while settling: the timed frames
        double time_ratio = 0, instruction_ratio = 0;
        size_t at = 0;
        hitches->worst(bolted, &time_ratio, &instruction_ratio, &at);
        state.counters["worst_time"] = time_ratio;
        if (frame_counter_t::by_frame().readable()) state.counters["worst_instructions"] = instruction_ratio;
        state.counters["worst_frame"] = static_cast<double>(at) - static_cast<double>(bolted);
        // Page faults from the bolt on: memory first touched as the herd runs (0 when none).
        state.counters["faults"] = hitches->faults_from(bolted);
        flight_runs().add("BM_flight_" + std::to_string(count), *hitches, bolted, "the bolt");
    }
    i32 drawn = 0, running = 0;
    for (u32 i = 0; i < ai->animal_count; ++i) {
        const auto* a = dynamic_cast<const ai_simple_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data));
        drawn += a && a->view_state != animal_view_none ? 1 : 0;
        running += a && a->speed > running_speed ? 1 : 0;
    }
    state.counters["animals"] = ai->animal_count;
    state.counters["decode_wait"] = waited;
    state.counters["decoded"] = static_cast<double>(host_sound_decoding().frames - decoded);
    state.counters["drawn"] = drawn;
    state.counters["running"] = running;
    bench_end_run();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The machine's own hitches, for the flights' worst frames to be read against: frames of fixed
// work (a pass over a block of 4 MB, about as long as a frame of 50 deer), timed and set against
// their neighbours as the flights' are. A run's worst is the machine's alone.
void BM_fixed_work(benchmark::State& state)
{
    static const std::vector<float> block(size_t{1} << 20, 1.0f);
    volatile float sink = 0.0f;
    const auto pass = [&] {
        float sum = 0.0f;
        for (int round = 0; round < 2; ++round)
            for (size_t k = 0; k < block.size(); k += 16) sum += block[k] * static_cast<float>(round);
        sink = sum;
    };
    frame_hitches_t hitches(static_cast<size_t>(settle_frames + state.max_iterations));
    for (int i = 0; i < settle_frames; ++i) {
        hitches.frame_begins();
        pass();
        hitches.frame_done();
    }
    for (auto _ : state) {
        hitches.frame_begins();
        pass();
        hitches.frame_done();
    }
    double time_ratio = 0, instruction_ratio = 0;
    size_t at = 0;
    hitches.worst(0, &time_ratio, &instruction_ratio, &at);
    state.counters["worst_time"] = time_ratio;
    if (frame_counter_t::by_frame().readable()) state.counters["worst_instructions"] = instruction_ratio;
    flight_runs().add("BM_fixed_work", hitches, 0, "the first");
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
BENCHMARK(BM_fixed_work)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_frame_cases(argc, argv,
                          {{"BM_rest_2", 2}, {"BM_rest_20", 20}, {"BM_rest_50", 50}, {"BM_rest_100", 100},
                           {"BM_rest_200", 200}, {"BM_flight_2", 2}, {"BM_flight_20", 20}, {"BM_flight_50", 50},
                           {"BM_flight_100", 100}, {"BM_flight_200", 200}},
                           &flight_runs());
}
