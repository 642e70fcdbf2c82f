// The frame cost of a hunt in the demo valley, with a herd at rest and a herd in flight. The game
// client boots on the built data folder on the recording device with its call log off (no line
// formatted, no draw copied: what is timed is the game's own work) and starts a mission in the
// valley whose animals are deer of the shipped species, bucks and does in turn, in rows (below),
// with the valley's ambient animals (crows and hares), its plants and its grass on.
// Each iteration is one whole frame of the program's loop (host_process_frame: the game client,
// the world with its physics, the AI, the level's rules and the drawing), the hunter standing at
// his start in the valley's middle (2560, 2560), facing north-west (along -x and -z).
//
// The host decodes the level's sound files over the frames after their opening, and a file
// played before then is decoded at its play; every scene first runs frames, the hunter out of the
// herd's senses, until a frame decodes nothing (some seconds), so that no timed frame and no
// frame of a flight decodes a file. Then three scenes, at 2, 20, 50, 100 and 200 deer (the
// third at 50, 100 and 200):
// - rest ("BM_rest_N"): the herd grazes ahead of the hunter in his view (north-west of him),
//   1400 units and more from him, turned away from him, and he stays out of their senses (the
//   deer's brains and his own flag word say he cannot be sensed: at 28 to 60 m any deer that
//   turns his way while grazing would see him, and some would run): they stand, walk and graze
//   as a herd does that knows nothing of him, none running (all of them drawn, with their
//   shadows);
// - flight ("BM_flight_N"), the herd as a player meets it: it stands ahead of the hunter in his
//   view, in rows of ten 50 units apart across his view, the first row 2000 units (40 m) ahead
//   of him and each next one 60 units farther, facing him: once he can be sensed they see him
//   and run from him, away ahead of him and in his view (all but a few of them drawn in every
//   timed frame); the frames are timed from the second second on, with the herd running;
// - flight round him ("BM_round_N"): the herd stands around the hunter facing him, each row
//   filled from its middle out, so that the first two deer (and the two middle ones of every
//   row) stand 80 units either side of him: once he can be sensed they sense him at once and run,
//   most of them behind him and out of his view; timed as the flight.
// The counters give the animals the AI environment holds, how many of them the last frame drew
// ("drawn") and the fewest any timed frame drew ("drawn_least"), how many ran (faster than 300
// units a second at the end), the most ground tests of the herd in one timed frame
// ("ground_most"), the frames the decoding was waited for ("decode_wait") and the sound frames
// decoded over the timed frames ("decoded", 0 when nothing waits). In the flights the frames from
// the one in which the first deer takes flight to the last timed one are set against their
// neighbours (eight either side): "worst_time" is the highest ratio of a frame's processor time
// (the game's thread) to the median of its neighbours', "worst_instructions" the same of its
// instructions where the processor's counter can be read, "worst_frame" the frame of the worst
// time counted from the flight's first, and "faults" the page faults of those frames. A run's
// worst time takes in the machine's hitches too (another process, the host of a virtual machine
// taking the processor back: there a frame of fixed work doubles now and then); so the main also
// sets each frame's least time over the case's runs against its neighbours', which keeps the
// game's hitches, at the same frames in every run, and drops the machine's; "BM_fixed_work" times
// frames of fixed work the same way, to show the machine's own worst in a run beside them. The
// main prints each case's frame in milliseconds of processor time and, where the processor's
// counter can be read, in instructions, then for each scene the growth per added deer of both,
// fitted over its cases (bench/frame_counter.h).
// Run by hand on a Release build, pinned: taskset -c 2 bench/hunt_frame_bench. The instructions
// of one case's timed frames alone, where the processor's counter cannot be read:
//   valgrind --tool=callgrind --instr-atstart=no bench/hunt_frame_bench --benchmark_filter=BM_rest_200/
// writes a profile part for each run of the case, its 90 frames; in a flight a part before it
// holds the settling frames. Each frame a part of its own, the flight's hitches one by one:
//   valgrind --tool=callgrind --instr-atstart=no '--dump-before=host_process_frame*'
//   bench/hunt_frame_bench --benchmark_filter=BM_flight_200/
// (the pattern's star takes in the function's arguments).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

enum class scene_t { rest, flight, round };

// The flights' frames of every run, for the worst frame over the runs.
frame_hitch_runs_t& flight_runs()
{
    static frame_hitch_runs_t runs;
    return runs;
}

constexpr f32 running_speed = 300.0f;   // units a second: a deer faster than this runs
constexpr int settle_frames = 120;      // frames between the sounds' decoding and the timed ones
constexpr int decode_frames_max = 1200; // frames the sounds' decoding is waited for at the most

// The hunter's start in the valley and the way he faces there (north-west), with his right.
constexpr f32 start_x = 2560.0f, start_z = 2560.0f;
constexpr f32 ahead_x = -0.70710678f, ahead_z = -0.70710678f;
constexpr f32 right_x = 0.70710678f, right_z = -0.70710678f;

// The scene's herd.
std::string mission_text(scene_t scene, int count)
{
    const int rows = (count + 7) / 8;
    const auto place = [scene, rows](int i, int* x, int* z) {
        if (scene == scene_t::rest) {
            // Ahead of the hunter in rows of eight 80 units apart, 1400 units and more from him.
            *x = 400 + 80 * (i % 8);
            *z = 200 + 80 * (i / 8);
        } else if (scene == scene_t::flight) {
            // Ahead of him in rows of ten across his view, 50 units apart, from 2000 units on: far
            // enough that the turn of a deer fleeing from him (a circle of some 1000 units) keeps
            // her in his view.
            const f32 along = 2000.0f + 60.0f * static_cast<f32>(i / 10);
            const f32 across = 50.0f * (static_cast<f32>(i % 10) - 4.5f);
            *x = static_cast<int>(std::lround(start_x + ahead_x * along + right_x * across));
            *z = static_cast<int>(std::lround(start_z + ahead_z * along + right_z * across));
        } else {
            // Round the hunter in rows of eight: the grid's middle is his spot, its two middle
            // columns 80 units either side of him. Each row fills from the middle out, so the
            // first two deer stand 80 units from him and every count has deer that close.
            static const int middle_out[8] = {3, 4, 2, 5, 1, 6, 0, 7};
            const int column = middle_out[i % 8];
            *x = 2560 - 80 * 4 + 80 * column + (column >= 4 ? 80 : 0);
            *z = 2560 - 40 * (rows - 1) + 80 * (i / 8);
        }
    };
    // At rest turned away from him, in flight facing him.
    const auto facing = [scene](int i) {
        if (scene == scene_t::rest) return "(-1, 0, -1)";
        if (scene == scene_t::flight) return "(1, 0, 1)";
        return i % 2 == 0 ? "(1, 0, 0)" : "(-1, 0, 0)";   // columns 3, 2, 1, 0 west of him, 4 to 7 east
    };
    return bench_herd_mission(count, place, facing);
}

std::string scene_name(scene_t scene)
{
    return scene == scene_t::rest ? "BM_rest_" : scene == scene_t::flight ? "BM_flight_" : "BM_round_";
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
    const bool flight = scene != scene_t::rest;
    if (flight) sensed(true);
    // The herd as the frames leave it, read after each timed frame: a load and an add a deer,
    // some thousands of instructions in frames of millions.
    std::vector<const ai_simple_t*> herd;
    for (u32 i = 0; i < ai->animal_count; ++i)
        if (const auto* a = dynamic_cast<const ai_simple_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data)))
            herd.push_back(a);
    // The animals settle (in flight: sense the hunter and start running) and the grass grows.
    std::optional<frame_hitches_t> hitches;
    if (flight) hitches.emplace(static_cast<size_t>(settle_frames + state.max_iterations));
    size_t bolted = 0;
    bool fleeing = false;
    const std::string name = scene_name(scene) + std::to_string(count);
    if (hitches) FRAME_PROFILE_START();
    for (int i = 0; i < settle_frames; ++i) {
        if (hitches) hitches->frame_begins();
        (void)host_process_frame();
        if (!hitches) continue;
        hitches->frame_done();
        for (size_t k = 0; k < herd.size() && !fleeing; ++k) {
            fleeing = herd[k]->command.code == ai_cmd_flee_from_hunter || herd[k]->command.code == ai_cmd_flee;
            if (fleeing) bolted = hitches->frames() - 1;
        }
    }
    if (hitches) {
        FRAME_PROFILE_STOP();
        // The part's name lives in a buffer of its own until the dump has read it.
        char part[160];
        std::snprintf(part, sizeof part, "%s, settling frames", name.c_str());
        FRAME_PROFILE_DUMP(part);
    }
    const i64 decoded = host_sound_decoding().frames;
    i32 drawn_least = static_cast<i32>(herd.size());
    u32 ground_most = 0;
    {
        const timed_frames_t timed(state, name);
        u32 ground_before = 0;
        for (const ai_simple_t* a : herd) ground_before += a->ground_tests;
        for (auto _ : state) {
            if (hitches) hitches->frame_begins();
            (void)host_process_frame();
            if (hitches) hitches->frame_done();
            i32 drawn = 0;
            u32 ground = 0;
            for (const ai_simple_t* a : herd) {
                drawn += a->view_state != animal_view_none ? 1 : 0;
                ground += a->ground_tests;
            }
            drawn_least = std::min(drawn_least, drawn);
            ground_most = std::max(ground_most, ground - ground_before);
            ground_before = ground;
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
        flight_runs().add(name, *hitches, bolted, "the bolt");
    }
    i32 drawn = 0, running = 0;
    for (const ai_simple_t* a : herd) {
        drawn += a->view_state != animal_view_none ? 1 : 0;
        running += a->speed > running_speed ? 1 : 0;
    }
    state.counters["animals"] = ai->animal_count;
    state.counters["decode_wait"] = waited;
    state.counters["decoded"] = static_cast<double>(host_sound_decoding().frames - decoded);
    state.counters["drawn"] = drawn;
    state.counters["drawn_least"] = drawn_least;
    state.counters["ground_most"] = ground_most;
    state.counters["running"] = running;
    bench_end_run();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

// The machine's own hitches, for the flights' worst frames to be read against: frames of fixed
// work (six reads of each cache line of a block of 4 MB, some 0.35 ms on a quiet core and 0.4 to
// 0.5 ms on a busy one, as long as a frame of 50 deer), timed and set against their neighbours as
// the flights' are. A run's worst is the machine's alone.
void BM_fixed_work(benchmark::State& state)
{
    static const std::vector<float> block(size_t{1} << 20, 1.0f);
    volatile float sink = 0.0f;
    const auto pass = [&] {
        float sum = 0.0f;
        for (int round = 0; round < 6; ++round)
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
void BM_round_50(benchmark::State& state) { hunt_frame(state, scene_t::round, 50); }
void BM_round_100(benchmark::State& state) { hunt_frame(state, scene_t::round, 100); }
void BM_round_200(benchmark::State& state) { hunt_frame(state, scene_t::round, 200); }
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
BENCHMARK(BM_round_50)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_round_100)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_round_200)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);
BENCHMARK(BM_fixed_work)->Unit(benchmark::kMicrosecond)->Iterations(90)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_frame_cases(argc, argv,
                          {{"BM_rest_2", 2}, {"BM_rest_20", 20}, {"BM_rest_50", 50}, {"BM_rest_100", 100},
                           {"BM_rest_200", 200}, {"BM_flight_2", 2}, {"BM_flight_20", 20}, {"BM_flight_50", 50},
                           {"BM_flight_100", 100}, {"BM_flight_200", 200}, {"BM_round_50", 50},
                           {"BM_round_100", 100}, {"BM_round_200", 200}},
                           &flight_runs());
}
