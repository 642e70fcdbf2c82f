// The plant server's per-frame culling: 10,000 plants (and 2,500 and 40,000 to show the growth)
// of two kinds over a square of ground, a camera in the middle looking along -z through a view
// of 65 degrees reaching 10,000 units. Each iteration is one frame's collect: the cells in the
// view volume, the sphere tests, the level of every plant in view and the far-to-near sort of
// the draw list (at most 4096). The brute force beside it tests every plant's sphere against the
// view and sorts the same way, without cells. Counters: "listed" plants a frame and "checksum",
// the sum of their squared distances over 2^20, so a fast wrong answer shows. Layouts: "spread"
// (a 20 km square, most plants out of view) and "packed" (a 4 km square ahead of the camera).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"
#include "environment/vegetation/plant_server.h"
#include "platform/host/host.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tolv/gfx_view.h"

namespace {

struct scene_t {
    plant_server_t* server = nullptr;
    u32 plants = 0;
};

std::string data_dir;
host_api_t table{};

void write(const std::string& path, const std::string& bytes)
{
    std::ofstream(data_dir + path, std::ios::binary) << bytes;
}

// A server of count plants over a square of side metres centred at centre_z ahead of the camera.
scene_t make_scene(u32 count, f32 side, f32 centre_z)
{
    bench_lcg_t r;
    std::string data;
    auto u32_le = [&data](u32 v) { for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>(v >> (8 * i))); };
    auto f32_le = [&u32_le](f32 f) { u32 b; std::memcpy(&b, &f, 4); u32_le(b); };
    u32_le(count);
    u32_le(2);
    for (u32 k = 0; k < 2; ++k) {
        data += k == 0 ? "/defs/tree.def" : "/defs/bush.def";
        data.push_back('\0');
        const u32 n = k == 0 ? count / 2 : count - count / 2;
        u32_le(n);
        for (u32 i = 0; i < n; ++i) {
            const f32 x = r.range(-side * 0.5f, side * 0.5f), z = centre_z + r.range(-side * 0.5f, side * 0.5f);
            for (f32 v : {x, 0.0f, z, 0.0f, r.range(0.0f, 360.0f), 0.0f, 1.0f, 1.0f, 1.0f}) f32_le(v);
        }
    }
    scene_t s;
    s.server = new plant_server_t();
    s.server->set_name(nullptr);
    s.plants = count;
    if (!s.server->load_data(reinterpret_cast<const u8*>(data.data()), static_cast<u32>(data.size()), "bench"))
        std::printf("the plants do not load\n");
    return s;
}

void setup_once()
{
    static bool done = false;
    if (done) return;
    done = true;
    bench_bind_host();
    char pattern[] = "/tmp/tarnwold-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::printf("no temporary folder\n");
    data_dir = pattern;
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", data_dir.c_str(), 0, 0));
    std::filesystem::create_directories(data_dir + "/defs");
    write("/defs/plant_server.def", "plant_server { grid_size = 1000 }\n");
    write("/defs/tree.def", "tree { type = \"tree\" lod_dist01 = 2000 billboard = \"/materials/tree_bb.mat\" "
                            "billboard_dist = 4000 }\n");
    write("/defs/bush.def", "bush { type = \"plant\" lod_dist01 = 1000 }\n");
    table = *psm_bind_host_for_tests();
    module_set_host(&table);
    (void)def_loader_register();
    gfx_view_reset();
    gfx_camera_reset();
    const gfx_view_t view{10.0f, 10000.0f, 65.0f, 0, 0, 800, 600};
    (void)gfx_view_push(&view);
}

scene_t& scene(u32 count, bool packed)
{
    setup_once();
    static scene_t scenes[2][3];
    const u32 size_index = count <= 2500 ? 0 : count <= 10000 ? 1 : 2;
    scene_t& s = scenes[packed ? 1 : 0][size_index];
    if (!s.server) s = packed ? make_scene(count, 4000.0f, -2500.0f) : make_scene(count, 20000.0f, 0.0f);
    return s;
}

void report(benchmark::State& state, const plant_draw_entry_t* list, u32 listed)
{
    u64 sum = 0;
    for (u32 i = 0; i < listed; ++i) sum += static_cast<u64>(list[i].d2);
    state.counters["listed"] = listed;
    state.counters["checksum"] = static_cast<double>(sum >> 20);
}

void collect_ours(benchmark::State& state)
{
    scene_t& s = scene(static_cast<u32>(state.range(0)), state.range(1) != 0);
    const f32 z2 = plant_server_t::zoom_factor(65.0f), l2 = plant_server_t::lod_factor(0.5f);
    u32 listed = 0;
    for (auto _ : state) {
        listed = s.server->collect(vec3(), z2, l2);
        benchmark::DoNotOptimize(listed);
    }
    report(state, s.server->draw_list, listed);
    state.SetItemsProcessed(state.iterations() * s.plants);
}

// Every plant tested against the view, no cells; the same list and sort.
void collect_brute_force(benchmark::State& state)
{
    scene_t& s = scene(static_cast<u32>(state.range(0)), state.range(1) != 0);
    plant_server_t& p = *s.server;
    const f32 z2 = plant_server_t::zoom_factor(65.0f), l2 = plant_server_t::lod_factor(0.5f);
    std::vector<plant_draw_entry_t> list(plant_draw_list_size);
    u32 listed = 0;
    for (auto _ : state) {
        listed = 0;
        for (u32 i = 0; i < p.inst_total; ++i) {
            plant_inst_t& inst = p.insts[i];
            if (!gfx_sphere_visible(&inst.position.x, p.instance_radius(inst)) || listed >= plant_draw_list_size) continue;
            const i32 d2 = static_cast<i32>(std::round(inst.position.length_sq()));
            list[listed++] = plant_draw_entry_t{&inst, &p.cells[inst.cell], d2, p.level_of(p.defs[inst.def], d2, z2, l2)};
        }
        std::sort(list.begin(), list.begin() + listed,
                  [](const plant_draw_entry_t& a, const plant_draw_entry_t& b) { return a.d2 > b.d2; });
        benchmark::DoNotOptimize(listed);
    }
    report(state, list.data(), listed);
    state.SetItemsProcessed(state.iterations() * s.plants);
}

void cases(benchmark::internal::Benchmark* b)
{
    for (int packed : {0, 1})
        for (int count : {2500, 10000, 40000}) b->Args({count, packed});
    b->ArgNames({"plants", "packed"});
}

}  // namespace

BENCHMARK(collect_ours)->Apply(cases);
BENCHMARK(collect_brute_force)->Apply(cases);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* layout : {"0", "1"}) {
        const std::string ours = std::string("collect_ours/plants:10000/packed:") + layout;
        const std::string brute = std::string("collect_brute_force/plants:10000/packed:") + layout;
        if (rep.ns[ours] > 0.0)
            std::printf("plant collect, 10,000 plants, %s: brute force / ours = %.2fx\n",
                        layout[0] == '1' ? "packed" : "spread", rep.ns[brute] / rep.ns[ours]);
    }
    benchmark::Shutdown();
    return 0;
}
