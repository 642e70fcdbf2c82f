// The cost of building one block of grass: the 512 x 512 units of block (2, 2) of a rolling
// ground like the demo valley's (samples 40 units apart, heights of sines, 338 triangles of
// matter 1), grown with one kind of a 4-triangle model at 0.5, 1 and 2 instances per square
// metre, and with a second kind of the same density in the matter's set. Each iteration is one
// grass_gen_t::generate; the counters give the block's vertices and packets, so that a case
// that builds nothing shows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "environment/utility/env_grass.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_pool.h"
#include "tolv/matter_db.h"
#include "tools/psx_builder.h"
#include "world/collision/cd_geo_mesh.h"

namespace {

constexpr int ground_samples = 41;        // 40 x 40 quads, 1600 units square
constexpr f32 ground_spacing = 40.0f;

// Two crossed blades of two triangles each, 20 units high.
std::vector<uint8_t> blades_model()
{
    psx_builder_t b;
    const std::vector<psx::vertex_t> v = {psx_vertex(-4, 0, 0, -1), psx_vertex(4, 0, 0, -1), psx_vertex(4, 20, 0, -1),
                                          psx_vertex(-4, 20, 0, -1), psx_vertex(0, 0, -4, -1), psx_vertex(0, 0, 4, -1),
                                          psx_vertex(0, 20, 4, -1),  psx_vertex(0, 20, -4, -1)};
    b.add_part("blades", psx::part_visible, -1, 0, -1, v, {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7});
    b.add_variant("default", 0, 1);
    return b.bytes();
}

struct ground_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    u8 matter = 1;
    cd_geo_mesh_t geom{1};
    ground_t()
    {
        for (int j = 0; j < ground_samples; ++j)
            for (int i = 0; i < ground_samples; ++i)
                corners.push_back(vec3(ground_spacing * static_cast<f32>(i),
                                       20.0f * std::sin(0.15f * static_cast<f32>(i)) + 15.0f * std::cos(0.11f * static_cast<f32>(j)),
                                       ground_spacing * static_cast<f32>(j)));
        for (int j = 0; j + 1 < ground_samples; ++j)
            for (int i = 0; i + 1 < ground_samples; ++i) {
                const auto a = static_cast<u16>(j * ground_samples + i), b = static_cast<u16>(a + 1);
                const auto c = static_cast<u16>(a + ground_samples), d = static_cast<u16>(c + 1);
                indices.insert(indices.end(), {a, b, c, b, d, c});
            }
        geom.build_begin(false);
        if (!geom.add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                           static_cast<u32>(indices.size()), &matter, 1, nullptr, 0))
            std::abort();
        geom.build_tree(0.0f, 4);
    }
};

// The host with the model plug-in, the model and the matter names in a temporary data folder.
void bind_once()
{
    static bool done = false;
    if (done) return;
    done = true;
    bench_bind_host();
    char pattern[] = "/tmp/tarnwold-grass-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const std::string dir = pattern;
    std::system(("mkdir -p " + dir + "/models " + dir + "/materials").c_str());
    (void)psx_write_file((dir + "/models/blades.psx").c_str(), blades_model());
    FILE* f = std::fopen((dir + "/materials/matters.txt").c_str(), "w");
    if (!f) std::abort();
    std::fputs("grass\n", f);
    std::fclose(f);
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", dir.c_str(), 0, 0));
    host_set_binary_dir(TW_BIN_DIR);
    module_set_host(psm_bind_host_for_tests());
}

void BM_grass_block(benchmark::State& state)
{
    bind_once();
    static ground_t ground;
    const f32 density = static_cast<f32>(state.range(0)) * 0.5f;
    const int kinds = static_cast<int>(state.range(1));
    std::string text = "grass { set {";
    for (int k = 0; k < kinds; ++k)
        text += " k" + std::to_string(k) + " { model = \"/models/blades.psx\" density = " + std::to_string(density) +
                " scale = 1.0 variability = 0.3 aligned = true }";
    text += " } }\n";
    def_pool_t pool;
    if (!pool.read_from(text.c_str(), -1, "grass.def")) std::abort();
    env_grass_t grass;
    grass.load_table(&pool);
    if (!grass.gen.reserve()) std::abort();
    grass_sources_t s;
    s.ground = &ground.geom;
    s.rows = grass.table;
    for (auto _ : state) {
        grass.gen.generate(2, 2, s);
        benchmark::DoNotOptimize(grass.gen.vertex_count);
    }
    state.counters["vertices"] = static_cast<double>(grass.gen.vertex_count);
    state.counters["packets"] = static_cast<double>(grass.gen.packet_count);
}
BENCHMARK(BM_grass_block)->Args({1, 1})->Args({2, 1})->Args({4, 1})->Args({2, 2})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
