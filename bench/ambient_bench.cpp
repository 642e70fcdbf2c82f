// The frame cost of the ambient animals. The game client boots on the built data folder on the
// headless device and enters the demo valley ("map demo_hunt"), whose area spawns crows and hares
// three to one around the hunter. The server's own spawning is switched off; the bench makes the
// animals itself with the server's spawn attempt, the maximum raised to the case's count, and
// each iteration is one server update of all of them (1/60 s: alarm test, timers, animation
// blend and time, root motion, flight, routes and ground probes). Cases: 8 (the valley's
// maximum), 32 and 128 animals. The counter "active" is the animals alive after the run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ai/ai.h"
#include "ai/ambient/ambient_animals_server.h"
#include "bench/demo_valley.h"
#include "bench/ratio_reporter.h"
#include "platform/host/host.h"
#include "tolv/entity_item.h"

namespace {

constexpr f32 frame = 1.0f / 60.0f;

void ambient_update(benchmark::State& state, i32 count)
{
    const std::string documents = std::filesystem::temp_directory_path().string() + "/tarnwold-ambient-bench";
    std::filesystem::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    host_messages_echo(false);
    game_world_proc* w = bench_enter_demo_valley();
    ai_environment_t* ai = w ? ai_environment_of(w->bridge) : nullptr;
    auto* server = ai ? dynamic_cast<ambient_animals_server_t*>(entity_of(ai->get_ambient_server())) : nullptr;
    if (!server) {
        state.SkipWithError("the client does not boot or the valley has no ambient animals server");
        bench_end_run();
        return;
    }
    w->bridge->ambient_switch = 0;
    server->max_animals = count;
    server->expiration = 1.0e9f;
    auto* hunter = dynamic_cast<object_e*>(entity_of(w->bridge->get(slot_avatar)));
    const vec3 at = hunter ? hunter->position : vec3(0.0f, 0.0f, 0.0f);
    for (i32 i = 0; i < count * 2 && server->spawned_count < static_cast<u32>(count); ++i)
        server->spawn_attempt(at, 0.0f);
    // The first animal came with the valley's first frame, with the valley's lifetime.
    for (u32 i = 0; i < server->spawned_count; ++i) server->spawned[i]->expiration = server->expiration;
    const ambient_world_t services = server->services();
    for (auto _ : state) {
        for (u32 i = 0; i < server->spawned_count; ++i) {
            server->spawned[i]->hunter = at;
            server->spawned[i]->update(frame, services);
        }
    }
    i32 active = 0;
    for (u32 i = 0; i < server->spawned_count; ++i) active += server->spawned[i]->active() ? 1 : 0;
    state.counters["animals"] = static_cast<double>(server->spawned_count);
    state.counters["active"] = active;
    bench_end_run();
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
}

void BM_ambient_8(benchmark::State& state) { ambient_update(state, 8); }
void BM_ambient_32(benchmark::State& state) { ambient_update(state, 32); }
void BM_ambient_128(benchmark::State& state) { ambient_update(state, 128); }
BENCHMARK(BM_ambient_8)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_ambient_32)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_ambient_128)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_per_animal(argc, argv, {{"BM_ambient_8", 8}, {"BM_ambient_32", 32}, {"BM_ambient_128", 128}});
}
