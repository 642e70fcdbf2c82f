// The cost of building one antler from its description on the testkit's parts (beam_long: two
// primary anchors, three optional ones, two abnormal anchors; tine_a with one abnormal anchor),
// and of measuring it: a bare antler (typicality and atypicality 0), a typical one (typicality
// 0.5, atypicality 0.1), a full one (both 1) and a simple one. Every iteration builds a new antler
// from the next seed, so the draws vary as they do over a free hunt's population. The counters
// are the mean node count and tine count of the antlers built, so a build that places nothing
// shows; there is no peer library for this format.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_host.h"
#include "testkit/antler_parts.h"
#include "rules/antlers/antler.h"
#include "rules/antlers/antler_score.h"
#include "rules/antlers/antler_server.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"

namespace {

void write_bytes(const std::string& path, const std::string& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
    std::fclose(f);
}

// The host with the model plug-in, the part models and a game.def of "stag" and "roe".
antler_server_t* server_once()
{
    static antler_server_t* server = nullptr;
    if (server) return server;
    bench_bind_host();
    char pattern[] = "/tmp/tarnwold-antler-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const std::string dir = pattern;
    std::system(("mkdir -p " + dir + "/models/antlers/test " + dir + "/defs").c_str());
    for (const testkit_file_t& f : antler_part_files()) write_bytes(dir + f.path, f.bytes);
    write_bytes(dir + "/defs/game.def",
                antler_game_def({{"stag", "male", antler_measured_set()}, {"roe", "male", antler_simple_set()}}));
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", dir.c_str(), 0, 0));
    host_set_binary_dir(TW_BIN_DIR);
    module_set_host(psm_bind_host_for_tests());
    if (!def_loader_register()) std::abort();
    server = new antler_server_t();
    server->set_name(nullptr);
    if (server->init(-11) != 0 || !server->init_parts_cache("stag", "male")) std::abort();
    return server;
}

struct workload_t {
    const char* species;
    f32 typicality, atypicality;
};
const workload_t workloads[] = {{"stag", 0.0f, 0.0f}, {"stag", 0.5f, 0.1f}, {"stag", 1.0f, 1.0f}, {"roe", 0.5f, 0.1f}};

void BM_antler_build(benchmark::State& state)
{
    antler_server_t* server = server_once();
    const workload_t& w = workloads[state.range(0)];
    const bool measure = state.range(1) != 0;
    u32 seed = 1;
    double nodes = 0.0, tines = 0.0, built = 0.0;
    const mat4 identity = mat4::identity();
    for (auto _ : state) {
        antler_t* a = server->create_antler(w.species, "male", 0, seed++, 0, w.typicality, w.atypicality,
                                            vec3(1, 1, 1), vec3(0, 0, 0));
        if (!a) std::abort();
        if (measure) {
            antler_score_t* score = server->measure_pair(a, nullptr, identity, identity, vec3(1, 1, 1));
            benchmark::DoNotOptimize(score->total);
            server->destroy_score(score);
        }
        nodes += a->node_count;
        tines += a->normal_tine_count + a->abnormal_tine_count;
        built += 1.0;
        server->destroy_antler(a);
    }
    state.counters["nodes"] = built > 0 ? nodes / built : 0.0;
    state.counters["tines"] = built > 0 ? tines / built : 0.0;
}
// Args: workload (bare, typical, full, simple), measured too (0, 1).
BENCHMARK(BM_antler_build)
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})
    ->Args({1, 1})->Args({2, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
