// Traces against map folders of 256 x 256 quads (131,072 terrain triangles, 1 m apart, chunks
// of 32 x 32 quads, collision sectors of 64 m) written by the map builder and read back through
// the map's chunks and paged sector trees (map_e, geom_collide_segment), beside the same
// triangles in Bullet's btBvhTriangleMeshShape.
//
// Three grounds: "rolling" (smooth hills with a little noise), "rough" (every sample drawn at
// random over 30 m, so steep thin triangles), and "boxes" (gentle hills with 600 boxes standing
// on them). On each, five workloads of 100,000 segments: "down" ground probes, "oblique" shots
// from above the highest point (10 to 200 m, slightly down), "skim" near-level shots of 100 to
// 400 m at ground height across many sectors, "miss" short segments above every triangle (no
// hit, yet inside the trees' bounds), and "random" segments between two points anywhere in the
// map's box. Prints time per query, the peer / ours ratio, and checksums (hits, and hits whose
// points agree).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/ratio_reporter.h"
#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/engine.h"
#include "tools/map_writer.h"
#include "world/map/map_chunks.h"
#include "world/physics/map_collide.h"
#include "world/map/map_e.h"
#include "world/map/map_items.h"

#ifdef TW_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif

namespace {

constexpr u32 quads = 256;
constexpr int segment_count = 100000;

struct segment_t {
    vec3 from, to;
};

// The height field of a ground, drawn from rng; boxes go on the source.
using shape_fn = void (*)(map_source_t* source, std::mt19937* rng);

void rolling(map_source_t* s, std::mt19937* rng)
{
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    for (float& h : s->heights) h = h * 4.0f + jitter(*rng);
}

void rough(map_source_t* s, std::mt19937* rng)
{
    std::uniform_real_distribution<float> height(-15.0f, 15.0f);
    for (float& h : s->heights) h = height(*rng);
}

void boxes(map_source_t* s, std::mt19937* rng)
{
    std::uniform_real_distribution<float> pos(4.0f, static_cast<float>(quads) - 4.0f), side(0.5f, 6.0f),
        tall(1.0f, 12.0f);
    for (int i = 0; i < 600; ++i) {
        const float x = pos(*rng), z = pos(*rng), hx = side(*rng) / 2, hz = side(*rng) / 2;
        const auto ground = s->heights[static_cast<u32>(z) * s->width + static_cast<u32>(x)];
        map_box_t b;
        b.min[0] = x - hx;
        b.min[1] = ground - 1.0f;
        b.min[2] = z - hz;
        b.max[0] = x + hx;
        b.max[1] = ground + tall(*rng);
        b.max[2] = z + hz;
        s->boxes.push_back(b);
    }
}

struct ground_def_t {
    const char* name;
    shape_fn shape;
};
const ground_def_t ground_defs[] = {{"rolling", &rolling}, {"rough", &rough}, {"boxes", &boxes}};

// The extent of a ground's geometry, for the workloads.
struct extent_t {
    float lo = 1e30f, hi = -1e30f;   // lowest and highest point
    const map_source_t* source = nullptr;
    // Height of the nearest sample to (x, z).
    float near_height(float x, float z) const
    {
        const auto i = static_cast<u32>(std::clamp(x + 0.5f, 0.0f, static_cast<float>(source->width - 1)));
        const auto j = static_cast<u32>(std::clamp(z + 0.5f, 0.0f, static_cast<float>(source->depth - 1)));
        return source->heights[j * source->width + i];
    }
};

using workload_fn = segment_t (*)(const extent_t& e, std::mt19937* rng);

float uniform(std::mt19937* rng, float a, float b)
{
    return std::uniform_real_distribution<float>(a, b)(*rng);
}
vec3 direction(float yaw, float pitch)
{
    return vec3(std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch));
}
constexpr float edge = static_cast<float>(quads);

segment_t down(const extent_t& e, std::mt19937* rng)
{
    const float x = uniform(rng, 1.0f, edge - 1.0f), z = uniform(rng, 1.0f, edge - 1.0f);
    return {vec3(x, e.hi + 10.0f, z), vec3(x, e.lo - 10.0f, z)};
}

segment_t oblique(const extent_t& e, std::mt19937* rng)
{
    const vec3 from(uniform(rng, 1.0f, edge - 1.0f), e.hi + 2.0f, uniform(rng, 1.0f, edge - 1.0f));
    const vec3 dir = direction(uniform(rng, 0.0f, 6.2831853f), uniform(rng, -0.3f, 0.05f));
    return {from, from + dir * uniform(rng, 10.0f, 200.0f)};
}

segment_t skim(const extent_t& e, std::mt19937* rng)
{
    const float x = uniform(rng, 1.0f, edge - 1.0f), z = uniform(rng, 1.0f, edge - 1.0f);
    const vec3 from(x, e.near_height(x, z) + uniform(rng, 0.5f, 3.0f), z);
    const vec3 dir = direction(uniform(rng, 0.0f, 6.2831853f), uniform(rng, -0.02f, 0.02f));
    return {from, from + dir * uniform(rng, 100.0f, 400.0f)};
}

segment_t miss(const extent_t& e, std::mt19937* rng)
{
    const vec3 from(uniform(rng, 1.0f, edge - 1.0f), e.hi + uniform(rng, 0.1f, 2.0f), uniform(rng, 1.0f, edge - 1.0f));
    const vec3 dir = direction(uniform(rng, 0.0f, 6.2831853f), 0.0f);
    return {from, from + dir * uniform(rng, 5.0f, 60.0f)};
}

segment_t random_pair(const extent_t& e, std::mt19937* rng)
{
    const auto point = [&] {
        return vec3(uniform(rng, 0.0f, edge), uniform(rng, e.lo - 5.0f, e.hi + 5.0f), uniform(rng, 0.0f, edge));
    };
    const vec3 a = point();
    return {a, point()};
}

struct workload_def_t {
    const char* name;
    workload_fn make;
};
const workload_def_t workload_defs[] = {
    {"down", &down}, {"oblique", &oblique}, {"skim", &skim}, {"miss", &miss}, {"random", &random_pair}};
constexpr size_t workload_count = sizeof(workload_defs) / sizeof(workload_defs[0]);

#ifdef TW_HAVE_BULLET
// The same triangles in Bullet: the terrain's two per quad and twelve per box.
struct bullet_scene_t {
    std::vector<vec3> corners;
    std::vector<int> idx;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btCollisionObject> object;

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
        for (const map_box_t& box : src.boxes) {
            const int base = static_cast<int>(corners.size());
            for (int k = 0; k < 8; ++k)
                corners.push_back(vec3(k & 1 ? box.max[0] : box.min[0], k & 2 ? box.max[1] : box.min[1],
                                       k & 4 ? box.max[2] : box.min[2]));
            const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
            for (const auto& f : faces)
                idx.insert(idx.end(), {base + f[0], base + f[1], base + f[2], base + f[0], base + f[2], base + f[3]});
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
        arrays = std::make_unique<btTriangleIndexVertexArray>();
        arrays->addIndexedMesh(part, PHY_INTEGER);
        shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true, true);
        object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
    }
};
#endif

// One ground: its map folder loaded through the map's chunks, its workloads, and the hit points
// of ours for the peer's agreement check (y -1e9 for a miss).
struct scene_t {
    const ground_def_t* def = nullptr;
    map_source_t source;
    extent_t extent;
    map_chunks_t chunks;
    map_e* geo = nullptr;
    std::vector<segment_t> segments[workload_count];
    std::vector<vec3> ours[workload_count];
#ifdef TW_HAVE_BULLET
    std::unique_ptr<bullet_scene_t> peer;
#endif

    bool build(const ground_def_t* ground, const std::string& root, u32 seed)
    {
        def = ground;
        std::mt19937 rng(seed);
        source = map_rolling_source(quads + 1, quads + 1, 1.0f);
        ground->shape(&source, &rng);
        extent.source = &source;
        for (const float h : source.heights) {
            extent.lo = std::min(extent.lo, h);
            extent.hi = std::max(extent.hi, h);
        }
        for (const map_box_t& b : source.boxes) extent.hi = std::max(extent.hi, b.max[1]);
        std::vector<map_file_t> files;
        std::string why;
        const std::string path = std::string("/maps/") + ground->name;
        if (!map_build(source, &files, &why) || !map_write_folder(files, root + path, &why)) {
            std::fprintf(stderr, "map_trace_bench: %s: %s\n", ground->name, why.c_str());
            return false;
        }
        if (!chunks.open(path.c_str())) return false;
        geo = new map_e(&chunks, path.c_str());
        geo->ageing = 0;
        for (size_t w = 0; w < workload_count; ++w)
            for (int i = 0; i < segment_count; ++i) segments[w].push_back(workload_defs[w].make(extent, &rng));
        // Warm-up: every chunk and the regions of every workload are loaded before timing.
        for (const auto& list : segments)
            for (const segment_t& s : list) {
                vec3 p;
                cd_hit_t hit;
                (void)geom_collide_segment(geo, &s.from, &s.to, &hit, &p, nullptr, 0, 0);
            }
#ifdef TW_HAVE_BULLET
        peer = std::make_unique<bullet_scene_t>(source);
#endif
        return true;
    }
};

std::vector<std::unique_ptr<scene_t>>& scenes()
{
    static std::vector<std::unique_ptr<scene_t>> all;
    return all;
}

void run_ours(benchmark::State& state, scene_t* s, size_t w)
{
    const std::vector<segment_t>& segs = s->segments[w];
    std::vector<vec3>& points = s->ours[w];
    points.assign(segs.size(), vec3(0, -1e9f, 0));
    size_t i = 0;
    i64 hits = 0;
    for (auto _ : state) {
        vec3 p;
        cd_hit_t hit;
        const bool got = geom_collide_segment(s->geo, &segs[i].from, &segs[i].to, &hit, &p, nullptr, 0, 0);
        benchmark::DoNotOptimize(p);
        if (got) {
            ++hits;
            points[i] = p;
        }
        if (++i == segs.size()) i = 0;
    }
    state.counters["hits"] = static_cast<double>(hits);
}

#ifdef TW_HAVE_BULLET
void run_peer(benchmark::State& state, scene_t* s, size_t w)
{
    const std::vector<segment_t>& segs = s->segments[w];
    const std::vector<vec3>& ours = s->ours[w];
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
        btCollisionWorld::rayTestSingle(tf_from, tf_to, s->peer->object.get(), s->peer->shape.get(), place, cb);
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
#endif

std::string case_name(const scene_t& s, size_t w, const char* side)
{
    return std::string(s.def->name) + "/" + workload_defs[w].name + "/" + side;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    host_reset_all();
    host_messages_echo(true);
    tolv_engine_bind(host_module());
    module_bind_host_for_tests();
    // A folder of this process's own (benches of other checkouts may run beside it), made
    // before it is mounted: the host mounts only a folder that exists.
    const std::string root =
        (std::filesystem::temp_directory_path() / ("map_trace_bench." + std::to_string(::getpid()))).string();
    std::error_code made;
    std::filesystem::create_directories(root, made);
    if (made || host->_vfs_mount_device("/", root.c_str(), 0, 0) < 0) {
        std::fprintf(stderr, "map_trace_bench: cannot mount %s\n", root.c_str());
        return 1;
    }
    (void)map_items_register();
    u32 seed = 2024;
    for (const ground_def_t& g : ground_defs) {
        auto s = std::make_unique<scene_t>();
        if (!s->build(&g, root, seed++)) return 1;
        scenes().push_back(std::move(s));
    }
    // Ours before the peer on each workload, exactly one pass over the segments each, so the
    // checksums count the same queries.
    for (const auto& s : scenes())
        for (size_t w = 0; w < workload_count; ++w) {
            benchmark::RegisterBenchmark(case_name(*s, w, "ours").c_str(), run_ours, s.get(), w)->Iterations(segment_count);
#ifdef TW_HAVE_BULLET
            benchmark::RegisterBenchmark(case_name(*s, w, "peer").c_str(), run_peer, s.get(), w)->Iterations(segment_count);
#endif
        }
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const auto& s : scenes())
        for (size_t w = 0; w < workload_count; ++w) {
            const double ours = rep.time_of(case_name(*s, w, "ours"));
            const double peer = rep.time_of(case_name(*s, w, "peer"));
            std::printf("%-8s %-8s ours %7.1f ns/query, peer %7.1f ns/query, peer / ours = %.2fx\n", s->def->name,
                        workload_defs[w].name, ours, peer, ours > 0 ? peer / ours : 0.0);
        }
    benchmark::Shutdown();
    std::filesystem::remove_all(root, made);
    return 0;
}
