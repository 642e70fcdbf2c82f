// Traces against a map folder of 256 x 256 quads (131,072 triangles, 1 m apart, chunks of
// 32 x 32 quads, sectors of 32 m) written by the map builder and read back through the map's
// chunks and paged sector trees (map_e, geom_collide_segment), beside the same triangles in
// Bullet's btBvhTriangleMeshShape. Two workloads of 100,000 segments each: downward ground
// probes, and oblique shots from head height (10 to 200 m, slightly down). Prints time per
// query, the peer / ours ratio, and checksums (hits, and hits whose points agree).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "module/base/host_table.h"
#include "platform/testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/engine.h"
#include "tools/map_writer.h"
#include "world/map_chunks.h"
#include "world/map_collide.h"
#include "world/map_e.h"
#include "world/map_items.h"

#ifdef TW_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

constexpr u32 quads = 256;
constexpr int segment_count = 100000;

struct segment_t {
    vec3 from, to;
};

struct scene_t {
    map_source_t source;
    std::string folder;
    map_chunks_t chunks;
    map_e* geo = nullptr;
    std::vector<segment_t> down, oblique;
    std::vector<vec3> ours_down, ours_oblique;   // hit points; y -1e9 for a miss

    void build()
    {
        host_reset_all();
        host_messages_echo(true);
        tolv_engine_bind(host_module());
        module_bind_host_for_tests();
        source = map_rolling_source(quads + 1, quads + 1, 1.0f);
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
        for (float& h : source.heights) h = h * 4.0f + jitter(rng);
        std::vector<map_file_t> files;
        std::string why;
        folder = (std::filesystem::temp_directory_path() / "map_trace_bench").string();
        if (!map_build(source, &files, &why) || !map_write_folder(files, folder + "/maps/bench", &why)) {
            std::fprintf(stderr, "map_trace_bench: %s\n", why.c_str());
            return;
        }
        (void)host->_vfs_mount_device("/", folder.c_str(), 0, 0);
        (void)map_items_register();
        if (!chunks.open("/maps/bench")) return;
        geo = new map_e(&chunks, "/maps/bench");
        geo->ageing = 0;
        std::uniform_real_distribution<float> pos(1.0f, static_cast<float>(quads) - 1.0f), ang(0.0f, 6.2831853f),
            len(10.0f, 200.0f), pitch(-0.3f, 0.05f);
        for (int i = 0; i < segment_count; ++i) {
            const float x = pos(rng), z = pos(rng);
            down.push_back({vec3(x, 60.0f, z), vec3(x, -60.0f, z)});
            const float a = ang(rng), l = len(rng), p = pitch(rng);
            const vec3 dir(std::cos(a) * std::cos(p), std::sin(p), std::sin(a) * std::cos(p));
            const vec3 from(x, 40.0f, z);
            oblique.push_back({from, from + dir * l});
        }
        // Warm-up: every chunk and the regions of both workloads are loaded before timing.
        for (const auto* list : {&down, &oblique})
            for (const segment_t& s : *list) {
                vec3 p;
                cd_hit_t hit;
                (void)geom_collide_segment(geo, &s.from, &s.to, &hit, &p, nullptr, 0, 0);
            }
    }
};

scene_t& scene()
{
    static scene_t s;
    static bool built = false;
    if (!built) s.build();
    built = true;
    return s;
}

void run_ours(benchmark::State& state, const std::vector<segment_t>& segs, std::vector<vec3>* points)
{
    scene_t& s = scene();
    if (!s.geo || segs.empty()) {
        state.SkipWithError("the map did not load");
        return;
    }
    points->assign(segs.size(), vec3(0, -1e9f, 0));
    size_t i = 0;
    i64 hits = 0;
    for (auto _ : state) {
        vec3 p;
        cd_hit_t hit;
        const bool got = geom_collide_segment(s.geo, &segs[i].from, &segs[i].to, &hit, &p, nullptr, 0, 0);
        benchmark::DoNotOptimize(p);
        if (got) {
            ++hits;
            (*points)[i] = p;
        }
        if (++i == segs.size()) i = 0;
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void down_ours(benchmark::State& state) { run_ours(state, scene().down, &scene().ours_down); }
void oblique_ours(benchmark::State& state) { run_ours(state, scene().oblique, &scene().ours_oblique); }

#ifdef TW_HAVE_BULLET
struct bullet_scene_t {
    std::vector<vec3> corners;
    std::vector<int> idx;
    btTriangleIndexVertexArray* arrays = nullptr;
    btBvhTriangleMeshShape* shape = nullptr;
    btCollisionObject* object = nullptr;

    explicit bullet_scene_t(const map_source_t& src)
    {
        for (u32 j = 0; j < src.depth; ++j)
            for (u32 i = 0; i < src.width; ++i)
                corners.push_back(vec3(static_cast<float>(i), src.heights[j * src.width + i], static_cast<float>(j)));
        for (u32 j = 0; j + 1 < src.depth; ++j)
            for (u32 i = 0; i + 1 < src.width; ++i) {
                const int a = static_cast<int>(j * src.width + i), b = a + 1, c = a + static_cast<int>(src.width), d = c + 1;
                idx.insert(idx.end(), {a, b, c, b, d, c});
            }
        btIndexedMesh part;
        part.m_numTriangles = static_cast<int>(idx.size() / 3);
        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(idx.data());
        part.m_triangleIndexStride = 3 * sizeof(int);
        part.m_numVertices = static_cast<int>(corners.size());
        part.m_vertexBase = reinterpret_cast<const unsigned char*>(corners.data());
        part.m_vertexStride = sizeof(vec3);
        part.m_indexType = PHY_INTEGER;
        part.m_vertexType = PHY_FLOAT;
        arrays = new btTriangleIndexVertexArray();
        arrays->addIndexedMesh(part, PHY_INTEGER);
        shape = new btBvhTriangleMeshShape(arrays, true, true);
        object = new btCollisionObject();
        object->setCollisionShape(shape);
    }
};

void run_peer(benchmark::State& state, const std::vector<segment_t>& segs, const std::vector<vec3>& ours)
{
    if (segs.empty()) {
        state.SkipWithError("the map did not load");
        return;
    }
    static bullet_scene_t peer(scene().source);
    const btTransform place = btTransform::getIdentity();
    size_t i = 0;
    i64 hits = 0, agree = 0;
    for (auto _ : state) {
        const btVector3 from(segs[i].from.x, segs[i].from.y, segs[i].from.z);
        const btVector3 to(segs[i].to.x, segs[i].to.y, segs[i].to.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btTransform tf_from = btTransform::getIdentity(), tf_to = btTransform::getIdentity();
        tf_from.setOrigin(from);
        tf_to.setOrigin(to);
        btCollisionWorld::rayTestSingle(tf_from, tf_to, peer.object, peer.shape, place, cb);
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        if (cb.hasHit()) {
            ++hits;
            const btVector3& p = cb.m_hitPointWorld;
            if (!ours.empty() && std::fabs(ours[i].x - p.x()) + std::fabs(ours[i].y - p.y()) + std::fabs(ours[i].z - p.z()) < 1e-2f)
                ++agree;
        }
        if (++i == segs.size()) i = 0;
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["agree"] = static_cast<double>(agree);
}

void down_peer(benchmark::State& state) { run_peer(state, scene().down, scene().ours_down); }
void oblique_peer(benchmark::State& state) { run_peer(state, scene().oblique, scene().ours_oblique); }
#endif

}  // namespace

// Exactly one pass over the segments each, so the checksums count the same queries.
BENCHMARK(down_ours)->Iterations(segment_count);
BENCHMARK(oblique_ours)->Iterations(segment_count);
#ifdef TW_HAVE_BULLET
BENCHMARK(down_peer)->Iterations(segment_count);
BENCHMARK(oblique_peer)->Iterations(segment_count);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const char* name : {"down", "oblique"}) {
        const double ours = rep.ns[std::string(name) + "_ours/iterations:100000"];
        const double peer = rep.ns[std::string(name) + "_peer/iterations:100000"];
        std::printf("%s: ours %.1f ns/query, peer %.1f ns/query, peer / ours = %.2fx\n", name, ours, peer,
                    ours > 0 ? peer / ours : 0.0);
    }
    benchmark::Shutdown();
    return 0;
}
