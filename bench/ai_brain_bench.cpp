// The cost of the animals' brains. Animals of the shipped deer, with the shipped "/defs/ai.def"
// processors, stand outside a world (no senses reach them, the command operations run on the bare
// animal); each iteration ticks every animal's brain once: the levels, the drives, the command
// choice and dispatch, the needs, then one step of the active processor's walk. Cases: 10, 20
// and 40 animals, calm (alertness 0.1, the kept activity holds) and alarmed (stress 0.9: a
// flight, whose first tick plays its manner at once, on the run-away processor). The counter "state" sums the activities and the walks'
// nodes, so a tick that does nothing shows. The brain ticks when an animal's body behaviour ends
// (every 1 to 3 s), so a frame of 40 animals at 60 frames a second ticks about a third of one:
// the program prints that share beside the cost of ticking all 40 at once.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ai/brain/ai_animal.h"
#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr f64 tick_step = 2.0;                // s between an animal's ticks
constexpr f64 frames_per_tick = 60.0 * tick_step;

def_pool_t* shipped_processors()
{
    static def_pool_t pool;
    static bool read = false;
    if (!read) {
        std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/defs/ai.def");
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        if (!pool.read_from(s.c_str(), static_cast<i32>(s.size()), "ai.def")) std::printf("ai.def does not read\n");
        read = true;
    }
    return &pool;
}

struct herd_t {
    std::vector<std::unique_ptr<ai_animal_t>> animals;
    f64 now = 0.0;

    herd_t(i32 count, bool alarmed)
    {
        bench_bind_host();
        bench_lcg_t lcg;
        for (i32 i = 0; i < count; ++i) {
            auto a = std::make_unique<ai_animal_t>();
            a->gender = 1 + i % 3;
            if (!ai_load_processors_from(&a->brain, shipped_processors(), "deer")) std::printf("no deer\n");
            ai_brain_t& b = a->brain;
            for (u32 n = ai_need_hunger; n < ai_need_count; ++n) b.needs[n] = lcg.range(0.1f, 0.6f);
            b.needs[ai_need_stress] = alarmed ? 0.9f : 0.0f;
            b.alertness = alarmed ? 0.9f : 0.1f;
            b.processors.change_processor(alarmed ? ai_proc_run_away : ai_proc_rest);
            b.start();
            animals.push_back(std::move(a));
        }
    }

    // One tick of every brain and one step of its walk; the state counter.
    i64 tick()
    {
        now += tick_step;
        i64 state = 0;
        for (auto& a : animals) {
            ai_brain_t& b = a->brain;
            b.tick_at(now);
            if (ai_processor_t* p = b.processors.active()) {
                if (p->band_holds(b.alertness))
                    p->random_step(b.alertness);
                else
                    (void)p->choose_chain(b.alertness, -1, false);
                state += p->current_node;
            }
            state += b.activity;
        }
        return state;
    }
};

void brain_tick(benchmark::State& state, bool alarmed)
{
    herd_t herd(static_cast<i32>(state.range(0)), alarmed);
    i64 sum = 0;
    for (auto _ : state) {
        sum += herd.tick();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["state"] = static_cast<double>(sum) / static_cast<double>(state.iterations());
}

void calm(benchmark::State& state) { brain_tick(state, false); }
void alarmed(benchmark::State& state) { brain_tick(state, true); }

}  // namespace

BENCHMARK(calm)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(alarmed)->Arg(10)->Arg(20)->Arg(40);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* name : {"calm/40", "alarmed/40"}) {
        const double all = rep.ns[name];
        std::printf("%s: one tick %.0f ns, all 40 at once %.0f ns, a frame's share (one tick each %.0f s at 60 fps) "
                    "%.0f ns\n",
                    name, all / 40.0, all, tick_step, all / frames_per_tick);
    }
}
