// Segment traces against a terrain of 131,072 triangles (a 256 x 256 height grid): our mesh geom
// and, as the peer, Bullet's btBvhTriangleMeshShape through btCollisionWorld::rayTestSingle,
// on the same corners and the same 100,000 segments. Prints the time per query of both, their
// ratio, and a checksum of both answers (hits, and hits whose fractions agree).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "module/base/host_table.h"
#include "platform/testkit/testkit.h"
#include "tests/support/module_host.h"
#include "world/cd_geo_mesh.h"

#ifdef TW_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

constexpr int grid_quads = 256;        // quads per side
constexpr int mesh_quads = 128;        // quads per side of one mesh (u16 corner indices)
constexpr float spacing = 50.0f;       // world units between grid lines (1 m)
constexpr int segment_count = 100000;

struct segment_t {
    vec3 start, delta;
};

struct scene_t {
    std::vector<std::vector<vec3>> corners;    // per mesh
    std::vector<std::vector<u16>> indices;     // per mesh
    std::vector<segment_t> segments;
    std::vector<float> ours_t;                 // fraction per segment, -1 for a miss
    cd_geo_mesh_t* mesh = nullptr;

    float height(int x, int z, std::mt19937* rng) const
    {
        std::uniform_real_distribution<float> jitter(-15.0f, 15.0f);
        return 400.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f) + 150.0f * std::sin((x + 2 * z) * 0.13f) + jitter(*rng);
    }

    void build()
    {
        host_reset_all();
        module_bind_host_for_tests();
        std::mt19937 rng(2024);
        std::vector<float> h((grid_quads + 1) * (grid_quads + 1));
        for (int z = 0; z <= grid_quads; ++z)
            for (int x = 0; x <= grid_quads; ++x) h[z * (grid_quads + 1) + x] = height(x, z, &rng);
        const int per = grid_quads / mesh_quads;
        for (int mz = 0; mz < per; ++mz)
            for (int mx = 0; mx < per; ++mx) {
                std::vector<vec3> c;
                std::vector<u16> idx;
                for (int z = 0; z <= mesh_quads; ++z)
                    for (int x = 0; x <= mesh_quads; ++x) {
                        const int gx = mx * mesh_quads + x, gz = mz * mesh_quads + z;
                        c.push_back(vec3(gx * spacing, h[gz * (grid_quads + 1) + gx], gz * spacing));
                    }
                for (int z = 0; z < mesh_quads; ++z)
                    for (int x = 0; x < mesh_quads; ++x) {
                        const u16 a = static_cast<u16>(z * (mesh_quads + 1) + x), b = static_cast<u16>(a + 1);
                        const u16 cc = static_cast<u16>(a + mesh_quads + 1), d = static_cast<u16>(cc + 1);
                        idx.insert(idx.end(), {a, b, cc, b, d, cc});
                    }
                corners.push_back(std::move(c));
                indices.push_back(std::move(idx));
            }
        mesh = new cd_geo_mesh_t(4);
        for (size_t i = 0; i < corners.size(); ++i)
            if (!mesh->add_mesh(corners[i].data(), static_cast<u32>(corners[i].size()), indices[i].data(),
                                static_cast<u32>(indices[i].size()), nullptr, 0, nullptr, 0))
                std::fprintf(stderr, "cannot add mesh %zu\n", i);
        mesh->build_tree(0.0f, 4);

        // Half are ground probes (straight down from above, 2000 long), half are shots from
        // about head height in any horizontal direction, slightly down, 200 to 20000 long.
        const float extent = grid_quads * spacing;
        std::uniform_real_distribution<float> pos(0.0f, extent), ang(0.0f, 6.2831853f), len(200.0f, 20000.0f),
            pitch(-0.3f, 0.05f);
        for (int i = 0; i < segment_count; ++i) {
            const float x = pos(rng), z = pos(rng);
            if (i % 2 == 0) {
                segments.push_back({vec3(x, 1000.0f, z), vec3(0, -2000.0f, 0)});
            } else {
                const float a = ang(rng), l = len(rng), p = pitch(rng);
                const vec3 dir(std::cos(a) * std::cos(p), std::sin(p), std::sin(a) * std::cos(p));
                segments.push_back({vec3(x, 700.0f, z), dir * l});
            }
        }
    }
};

scene_t& scene()
{
    static scene_t s;
    if (!s.mesh) s.build();
    return s;
}

void trace_ours(benchmark::State& state)
{
    scene_t& s = scene();
    s.ours_t.assign(s.segments.size(), -1.0f);
    size_t i = 0;
    i64 hits = 0;
    for (auto _ : state) {
        const segment_t& seg = s.segments[i];
        float t = 0;
        u32 f = 0;
        const bool hit = s.mesh->trace_nearest(&seg.start, &seg.delta, 0, &t, &f);
        benchmark::DoNotOptimize(t);
        if (hit) {
            ++hits;
            s.ours_t[i] = t;
        }
        if (++i == s.segments.size()) i = 0;
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

#ifdef TW_HAVE_BULLET
struct bullet_scene_t {
    std::vector<std::vector<int>> idx32;
    btTriangleIndexVertexArray* arrays = nullptr;
    btBvhTriangleMeshShape* shape = nullptr;
    btCollisionObject* object = nullptr;

    explicit bullet_scene_t(const scene_t& s)
    {
        arrays = new btTriangleIndexVertexArray();
        idx32.resize(s.indices.size());
        for (size_t m = 0; m < s.indices.size(); ++m) {
            idx32[m].assign(s.indices[m].begin(), s.indices[m].end());
            btIndexedMesh part;
            part.m_numTriangles = static_cast<int>(idx32[m].size() / 3);
            part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(idx32[m].data());
            part.m_triangleIndexStride = 3 * sizeof(int);
            part.m_numVertices = static_cast<int>(s.corners[m].size());
            part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.corners[m].data());
            part.m_vertexStride = sizeof(vec3);
            part.m_indexType = PHY_INTEGER;
            part.m_vertexType = PHY_FLOAT;
            arrays->addIndexedMesh(part, PHY_INTEGER);
        }
        shape = new btBvhTriangleMeshShape(arrays, true, true);
        object = new btCollisionObject();
        object->setCollisionShape(shape);
    }
};

void trace_peer(benchmark::State& state)
{
    scene_t& s = scene();
    static bullet_scene_t peer(s);
    const btTransform place = btTransform::getIdentity();
    size_t i = 0;
    i64 hits = 0, agree = 0;
    for (auto _ : state) {
        const segment_t& seg = s.segments[i];
        const btVector3 from(seg.start.x, seg.start.y, seg.start.z);
        const btVector3 to(seg.start.x + seg.delta.x, seg.start.y + seg.delta.y, seg.start.z + seg.delta.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btTransform tf_from = btTransform::getIdentity(), tf_to = btTransform::getIdentity();
        tf_from.setOrigin(from);
        tf_to.setOrigin(to);
        btCollisionWorld::rayTestSingle(tf_from, tf_to, peer.object, peer.shape, place, cb);
        benchmark::DoNotOptimize(cb.m_hitPointWorld);
        if (cb.hasHit()) {
            ++hits;
            // The fraction from the reported point: m_closestHitFraction of the installed
            // library does not read back reliably through these headers.
            const btScalar t = (cb.m_hitPointWorld - from).length() / (to - from).length();
            if (!s.ours_t.empty() && std::fabs(s.ours_t[i] - t) < 1e-4f) ++agree;
        }
        if (++i == s.segments.size()) i = 0;
    }
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["hit_rate"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["agree"] = static_cast<double>(agree);
}
#endif

}  // namespace

// Exactly one pass over the segments each, so both checksums count the same queries.
BENCHMARK(trace_ours)->Iterations(segment_count);
#ifdef TW_HAVE_BULLET
BENCHMARK(trace_peer)->Iterations(segment_count);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double ours = rep.ns["trace_ours/iterations:100000"];
    const double peer = rep.ns["trace_peer/iterations:100000"];
    std::printf("trace: ours %.1f ns/query, peer %.1f ns/query, peer / ours = %.2fx\n", ours, peer,
                ours > 0 ? peer / ours : 0.0);
    benchmark::Shutdown();
    return 0;
}
