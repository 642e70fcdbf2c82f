// spatialhash_t box queries against a brute-force scan of the same boxes: 2,000 boxes shaped
// like a level's bodies, trees and terrain pieces, 1,000 queries the size of traces and
// sphere queries. Both report the hits they found, so a fast wrong answer shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "platform/host/host.h"
#include "tolv/engine.h"
#include "tolv/spatialhash.h"

namespace {

struct box_t {
    f32 min[3];
    f32 max[3];
};

struct scene_t {
    std::vector<box_t> boxes;     // registered under their index + 1
    std::vector<box_t> queries;
};

// One extent is drawn for the whole box, then each axis takes its own random share of it, so a
// side runs from 0 up to that extent. With an extent of 400 and a draw of 0.5, half is 100 and the
// side is 200.
box_t random_box(std::mt19937& rng, const f32* extents, int extent_count)
{
    // A level is wide and flat: 20,000 units across, 600 units of height.
    std::uniform_real_distribution<f32> ground(-10000.0f, 10000.0f);
    std::uniform_real_distribution<f32> height(-300.0f, 300.0f);
    std::uniform_real_distribution<f32> unit(0.0f, 1.0f);
    const f32 top = extents[rng() % static_cast<unsigned>(extent_count)];
    box_t b;
    for (int k = 0; k < 3; ++k) {
        const f32 c = k == 1 ? height(rng) : ground(rng);
        const f32 half = top * unit(rng) * 0.5f;
        b.min[k] = c - half;
        b.max[k] = c + half;
    }
    return b;
}

const scene_t& scene()
{
    // Built on the first call and shared by both benchmarks. The fixed seed repeats the same boxes
    // on each run with the same library; since boxes and queries draw from one generator, changing
    // the box count or extents changes the queries as well.
    static const scene_t s = [] {
        scene_t out;
        std::mt19937 rng(1);
        const f32 body_extents[] = {20.0f, 60.0f, 150.0f, 400.0f, 2500.0f};
        const f32 query_extents[] = {50.0f, 200.0f, 600.0f};
        for (int i = 0; i < 2000; ++i) out.boxes.push_back(random_box(rng, body_extents, 5));
        for (int i = 0; i < 1000; ++i) out.queries.push_back(random_box(rng, query_extents, 3));
        return out;
    }();
    return s;
}

bool count_hit(void*, void* user)
{
    // The user pointer has to be the address of an i64, as query_ours passes; the first argument
    // is ignored.
    ++*static_cast<i64*>(user);
    return true;
}

void query_ours(benchmark::State& state)
{
    host_reset_all();
    (void)tolv_engine_bind(host_module());
    const scene_t& s = scene();
    spatialhash_t hash(200.0f, 8.0f, 4, 3.0f);
    for (size_t i = 0; i < s.boxes.size(); ++i) {
        // The handle is only a distinct non-null number, 16 for box 0 and 32000 for box 1999, and
        // is never dereferenced here. Filling the hash happens before the timed loop, so only
        // queries are measured.
        if (!hash.insert(reinterpret_cast<void*>((i + 1) * 16), s.boxes[i].min, s.boxes[i].max)) {
            state.SkipWithError("insert failed");
            return;
        }
    }
    i64 hits = 0;
    for (auto _ : state) {
        // Starting from zero in each iteration makes the counter the hits of one pass, whatever
        // number of iterations the library picks.
        hits = 0;
        for (const box_t& q : s.queries) hash.query(q.min, q.max, count_hit, &hits);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<i64>(s.queries.size()));
}

void query_brute_force(benchmark::State& state)
{
    const scene_t& s = scene();
    i64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const box_t& q : s.queries) {
            for (const box_t& b : s.boxes) {
                bool in = true;
                // The bounds are inclusive: a box ending at 10 overlaps a query starting at 10.
                for (int k = 0; k < 3; ++k) in = in && b.min[k] <= q.max[k] && b.max[k] >= q.min[k];
                hits += in;
            }
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.SetItemsProcessed(state.iterations() * static_cast<i64>(s.queries.size()));
}

}  // namespace

BENCHMARK(query_ours);            // same 2,000 boxes, same 1,000 queries
BENCHMARK(query_brute_force);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    // The subscript yields 0 for a benchmark left out by a filter, so this test also prevents a
    // division by zero.
    if (rep.ns["query_ours"] > 0.0) {
        std::printf("spatialhash query: brute force / ours = %.2fx\n", rep.ns["query_brute_force"] / rep.ns["query_ours"]);
    }
    benchmark::Shutdown();
    return 0;
}
