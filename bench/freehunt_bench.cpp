// The cost of generating a free hunt: the shipped "/defs/game.def" with its deer, three entries
// of the species whose counts (20, 20 and 10) share out to 16, 16 and 8 animals, placed in herds on 400
// candidate positions of a ring round the hunter (half of them within 50000 units). Each
// iteration empties the output pool and generates the population afresh from one seed, so the
// time is that of the 40 animal objects with their preset, need, weight, antler and score keys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/environment/ai_environment.h"
#include "bench/bench_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/randomizer.h"

namespace {

def_pool_t* shipped_game_def()
{
    static def_pool_t pool;
    static bool read = false;
    if (!read) {
        std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/defs/game.def");
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        if (!pool.read_from(s.c_str(), static_cast<i32>(s.size()), "game.def")) std::printf("game.def does not read\n");
        read = true;
    }
    return &pool;
}

void freehunt_of_40(benchmark::State& state)
{
    bench_bind_host();
    def_pool_t* game_def = shipped_game_def();
    std::vector<freehunt_node_t> nodes;
    for (u32 i = 0; i < 400; ++i) {
        const f32 a = 6.2831855f * static_cast<f32>(i) / 200.0f;
        const f32 r = i < 200 ? 20000.0f : 70000.0f;
        nodes.push_back({vec3(r * std::sin(a), 0.0f, r * std::cos(a)), 0});
    }
    freehunt_species_t entries[3] = {};
    const i32 groups[3] = {2, 2, 1};   // "freehunt_counts" = "6,10,20"
    for (u32 i = 0; i < 3; ++i) {
        std::snprintf(entries[i].name, sizeof entries[i].name, "deer");
        entries[i].group = groups[i];
    }
    ai_environment_t environment;
    def_pool_t output;
    freehunt_request_t request;
    request.output = &output;
    request.game_def = game_def;
    request.candidates = nodes.data();
    request.candidate_count = static_cast<u32>(nodes.size());
    request.species = entries;
    request.species_count = 3;
    request.hour = 12.0f;
    i64 animals = 0;
    for (auto _ : state) {
        output.clear();
        randomizer_t random(1234);
        request.random = &random;
        environment.spawn_freehunt(request);
        animals += output.count();
    }
    state.counters["animals"] = benchmark::Counter(static_cast<f64>(animals), benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(freehunt_of_40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
