// Segment traces and tree builds: our collision code against Bullet and, as the yardstick near
// the physical limit, Embree, on the same generated data in one binary. Mesh workloads:
//   own       our first workload: a rough terrain of 131,072 triangles, half ground probes
//             (2,000 units straight down) and half shots of 200 to 20,000 units;
//   vertical  1,000-unit rays straight down onto a gentle terrain (heights within +-50): every
//             ray hits;
//   oblique   2,000-unit rays at a shallow angle over the gentle terrain: about one in nine hits;
// each through the mesh's own walk (trace_ours) and through the processor's whole trace path
// with the mesh registered (trace_proc). Fields of boxes and spheres (field_defs: dense,
// sparse, long rays, crowds of short rays, rays that start inside a shape) go through our
// processor's trace (spatial hash and narrow phase), Bullet's btCollisionWorld::rayTest and
// Embree; two of them (many_short, small_half_in) are checks of workloads nothing was tuned on. Each case makes exactly one pass over its 100,000 segments (4,096 for the fields,
// cycled) and reports its hits; the peers also report how many hits agree with ours in
// fraction (within 1e-4 of the segment). The builds run at 32,768, 131,072 and 524,288
// triangles, warm (repeated in this process) and cold (each in a fresh process started from
// this program, five of each, with the fresh memory each touches: its new page faults per
// triangle); a warm build's counter "faults" gives the pages it faulted in). Every case runs five
// times; the summary takes the median run.
// Run by hand on a Release build, one thread, pinned: taskset -c 2 cd_trace_bench.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_mesh.h"
#include "world/collision/cd_geo_sphere.h"
#include "world/physics/physproc.h"

#ifdef TW_HAVE_BULLET
#include <btBulletCollisionCommon.h>
#endif
#ifdef TW_HAVE_EMBREE
#include <embree3/rtcore.h>
#endif

namespace {

constexpr int mesh_quads = 128;        // quads per side of one mesh (u16 corner indices)
constexpr float spacing = 50.0f;       // world units between grid lines (1 m)
constexpr int segment_count = 100000;
constexpr int shape_segment_count = 4096;

struct segment_t {
    vec3 start, delta;
};


// A square height grid of quads_per_side^2 quads (two triangles each), cut into meshes of
// 128 x 128 quads.
struct terrain_t {
    std::vector<std::vector<vec3>> corners;   // per mesh
    std::vector<std::vector<u16>> indices;    // per mesh
    int quads = 0;

    terrain_t(int quads_per_side, bool gentle)
    {
        quads = quads_per_side;
        std::mt19937 rng(2024);
        std::uniform_real_distribution<float> jitter(-15.0f, 15.0f);
        std::vector<float> h((quads + 1) * (quads + 1));
        for (int z = 0; z <= quads; ++z)
            for (int x = 0; x <= quads; ++x) {
                float y;
                if (gentle)
                    y = 35.0f * std::sin(x * 0.031f) * std::cos(z * 0.027f) + 12.0f * std::sin((x + 2 * z) * 0.11f) +
                        jitter(rng) * 0.2f;
                else
                    y = 400.0f * std::sin(x * 0.05f) * std::cos(z * 0.04f) + 150.0f * std::sin((x + 2 * z) * 0.13f) +
                        jitter(rng);
                h[z * (quads + 1) + x] = y;
            }
        const int per = quads / mesh_quads;
        for (int mz = 0; mz < per; ++mz)
            for (int mx = 0; mx < per; ++mx) {
                std::vector<vec3> c;
                std::vector<u16> idx;
                for (int z = 0; z <= mesh_quads; ++z)
                    for (int x = 0; x <= mesh_quads; ++x) {
                        const int gx = mx * mesh_quads + x, gz = mz * mesh_quads + z;
                        c.push_back(vec3(gx * spacing, h[gz * (quads + 1) + gx], gz * spacing));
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
    }
    float extent() const { return static_cast<float>(quads) * spacing; }
    size_t triangles() const
    {
        size_t n = 0;
        for (const auto& i : indices) n += i.size() / 3;
        return n;
    }

    cd_geo_mesh_t* build_ours() const
    {
        bench_bind_host();
        cd_geo_mesh_t* mesh = new cd_geo_mesh_t(4);
        for (size_t i = 0; i < corners.size(); ++i)
            if (!mesh->add_mesh(corners[i].data(), static_cast<u32>(corners[i].size()), indices[i].data(),
                                static_cast<u32>(indices[i].size()), nullptr, 0, nullptr, 0))
                std::fprintf(stderr, "cannot add mesh %zu\n", i);
        mesh->build_tree(0.0f, 4);
        return mesh;
    }
};

#ifdef TW_HAVE_BULLET
struct bullet_mesh_t {
    std::vector<std::vector<int>> idx32;
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
    std::unique_ptr<btCollisionObject> object;

    explicit bullet_mesh_t(const terrain_t& s)
    {
        arrays = std::make_unique<btTriangleIndexVertexArray>();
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
        shape = std::make_unique<btBvhTriangleMeshShape>(arrays.get(), true, true);
        object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
    }

    // Fraction of the nearest hit, -1 for none.
    float trace(const segment_t& seg) const
    {
        const btVector3 from(seg.start.x, seg.start.y, seg.start.z);
        const btVector3 to(seg.start.x + seg.delta.x, seg.start.y + seg.delta.y, seg.start.z + seg.delta.z);
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
        btTransform tf_from = btTransform::getIdentity(), tf_to = btTransform::getIdentity();
        tf_from.setOrigin(from);
        tf_to.setOrigin(to);
        btCollisionWorld::rayTestSingle(tf_from, tf_to, object.get(), shape.get(), btTransform::getIdentity(), cb);
        if (!cb.hasHit()) return -1.0f;
        // The fraction from the reported point: m_closestHitFraction of the installed library
        // does not read back reliably through these headers.
        return (cb.m_hitPointWorld - from).length() / (to - from).length();
    }
};
#endif

#ifdef TW_HAVE_EMBREE
RTCDevice embree_device()
{
    static RTCDevice device = rtcNewDevice("threads=1");
    return device;
}

// Fraction of the nearest hit of the segment in the scene, -1 for none.
float embree_trace(RTCScene scene, const segment_t& seg)
{
    RTCIntersectContext ctx;
    rtcInitIntersectContext(&ctx);
    RTCRayHit rh;
    rh.ray.org_x = seg.start.x;
    rh.ray.org_y = seg.start.y;
    rh.ray.org_z = seg.start.z;
    rh.ray.dir_x = seg.delta.x;
    rh.ray.dir_y = seg.delta.y;
    rh.ray.dir_z = seg.delta.z;
    rh.ray.tnear = 0.0f;
    rh.ray.tfar = 1.0f;
    rh.ray.time = 0.0f;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(scene, &ctx, &rh);
    return rh.hit.geomID == RTC_INVALID_GEOMETRY_ID ? -1.0f : rh.ray.tfar;
}

struct embree_scene_t {
    RTCScene scene = nullptr;

    explicit embree_scene_t(const terrain_t& s)
    {
        scene = rtcNewScene(embree_device());
        for (size_t m = 0; m < s.corners.size(); ++m) {
            RTCGeometry g = rtcNewGeometry(embree_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
            auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                                                  3 * sizeof(float), s.corners[m].size()));
            for (size_t i = 0; i < s.corners[m].size(); ++i) {
                v[3 * i] = s.corners[m][i].x;
                v[3 * i + 1] = s.corners[m][i].y;
                v[3 * i + 2] = s.corners[m][i].z;
            }
            const size_t tris = s.indices[m].size() / 3;
            auto* ix = static_cast<unsigned*>(
                rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), tris));
            for (size_t i = 0; i < s.indices[m].size(); ++i) ix[i] = s.indices[m][i];
            rtcCommitGeometry(g);
            rtcAttachGeometry(scene, g);
            rtcReleaseGeometry(g);
        }
        rtcCommitScene(scene);
    }
    embree_scene_t(const embree_scene_t&) = delete;
    embree_scene_t& operator=(const embree_scene_t&) = delete;
    ~embree_scene_t() { rtcReleaseScene(scene); }

    float trace(const segment_t& seg) const { return embree_trace(scene, seg); }
};
#endif

// --- mesh workloads ---

struct mesh_workload_t {
    const char* name;
    std::unique_ptr<terrain_t> terrain;
    std::vector<segment_t> segments;
    std::vector<float> ours_t;   // fraction per segment, -1 for a miss
    cd_geo_mesh_t* mesh = nullptr;
    std::unique_ptr<physproc> proc;   // holds mesh, for the traces through phys_trace
#ifdef TW_HAVE_BULLET
    std::unique_ptr<bullet_mesh_t> bullet;
#endif
#ifdef TW_HAVE_EMBREE
    std::unique_ptr<embree_scene_t> embree;
#endif
};

// Unit direction of a heading a and a pitch p (radians; p > 0 climbs).
vec3 heading(float a, float p)
{
    return vec3(std::cos(a) * std::cos(p), std::sin(p), std::sin(a) * std::cos(p));
}

// A workload over a terrain of 256 x 256 quads; segment i comes from make(i, rng).
template <typename make_fn>
mesh_workload_t make_workload(const char* name, bool gentle, u32 seed, make_fn make)
{
    mesh_workload_t w;
    w.name = name;
    w.terrain = std::make_unique<terrain_t>(256, gentle);
    std::mt19937 rng(seed);
    for (int i = 0; i < segment_count; ++i) w.segments.push_back(make(i, w.terrain->extent(), rng));
    return w;
}

mesh_workload_t make_own()
{
    // Half ground probes, half shots from above the hills in any direction.
    return make_workload("own", false, 2024, [](int i, float extent, std::mt19937& rng) {
        std::uniform_real_distribution<float> pos(0.0f, extent), ang(0.0f, 6.2831853f), len(200.0f, 20000.0f),
            pitch(-0.3f, 0.05f);
        const float x = pos(rng), z = pos(rng);
        if (i % 2 == 0) return segment_t{vec3(x, 1000.0f, z), vec3(0, -2000.0f, 0)};
        const float a = ang(rng), l = len(rng), p = pitch(rng);
        return segment_t{vec3(x, 700.0f, z), heading(a, p) * l};
    });
}

mesh_workload_t make_vertical()
{
    return make_workload("vertical", true, 77, [](int, float extent, std::mt19937& rng) {
        std::uniform_real_distribution<float> pos(0.0f, extent);
        const float x = pos(rng), z = pos(rng);
        return segment_t{vec3(x, 500.0f, z), vec3(0, -1000.0f, 0)};
    });
}

mesh_workload_t make_oblique()
{
    return make_workload("oblique", true, 78, [](int, float extent, std::mt19937& rng) {
        std::uniform_real_distribution<float> pos(0.0f, extent), ang(0.0f, 6.2831853f), height(60.0f, 300.0f),
            pitch(-0.1f, 0.02f);
        const float a = ang(rng), p = pitch(rng);
        const float x = pos(rng), y = height(rng), z = pos(rng);
        return segment_t{vec3(x, y, z), heading(a, p) * 2000.0f};
    });
}

mesh_workload_t& workload(int which)
{
    static mesh_workload_t w[3] = {make_own(), make_vertical(), make_oblique()};
    mesh_workload_t& m = w[which];
    if (!m.mesh) {
        m.mesh = m.terrain->build_ours();
        m.proc = std::make_unique<physproc>();
        if (!m.proc->insert_geom(m.mesh)) std::fprintf(stderr, "the processor refuses the mesh\n");
    }
    return m;
}

// The same segments through the processor's whole trace path: query frame, broad phase, the
// mesh's walk and the hit record.
void trace_proc(benchmark::State& state)
{
    mesh_workload_t& w = workload(static_cast<int>(state.range(0)));
    size_t i = 0;
    i64 hits = 0, agree = 0;
    for (auto _ : state) {
        const segment_t& seg = w.segments[i];
        const vec3 to = seg.start + seg.delta;
        const cd_hit_t* h = phys_trace(w.proc.get(), &seg.start, &to, nullptr, nullptr, 0, 0);
        benchmark::DoNotOptimize(h);
        const float t = h ? std::sqrt(h->key) / seg.delta.length() : -1.0f;
        if (t >= 0.0f) ++hits;
        if (!w.ours_t.empty() && ((t < 0.0f && w.ours_t[i] < 0.0f) || std::fabs(w.ours_t[i] - t) < 1e-4f)) ++agree;
        if (++i == w.segments.size()) i = 0;
    }
    state.SetLabel(w.name);
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["agree"] = static_cast<double>(agree);
}

void trace_ours(benchmark::State& state)
{
    mesh_workload_t& w = workload(static_cast<int>(state.range(0)));
    w.ours_t.assign(w.segments.size(), -1.0f);
    size_t i = 0;
    i64 hits = 0;
    for (auto _ : state) {
        const segment_t& seg = w.segments[i];
        float t = 0;
        u32 f = 0;
        const bool hit = w.mesh->trace_nearest(&seg.start, &seg.delta, 0, &t, &f);
        benchmark::DoNotOptimize(t);
        if (hit) {
            ++hits;
            w.ours_t[i] = t;
        }
        if (++i == w.segments.size()) i = 0;
    }
    state.SetLabel(w.name);
    state.counters["hits"] = static_cast<double>(hits);
}

// Counts a peer's answer: a hit, and whether its fraction agrees with ours.
void count_peer(const mesh_workload_t& w, size_t i, float t, i64* hits, i64* agree)
{
    if (t < 0.0f) {
        if (!w.ours_t.empty() && w.ours_t[i] < 0.0f) ++*agree;
        return;
    }
    ++*hits;
    if (!w.ours_t.empty() && std::fabs(w.ours_t[i] - t) < 1e-4f) ++*agree;
}

// One pass of a peer over a workload's segments, the peer made on first use.
template <typename peer_t>
void trace_peer(benchmark::State& state, std::unique_ptr<peer_t> mesh_workload_t::*slot)
{
    mesh_workload_t& w = workload(static_cast<int>(state.range(0)));
    if (!(w.*slot)) w.*slot = std::make_unique<peer_t>(*w.terrain);
    const peer_t& peer = *(w.*slot);
    size_t i = 0;
    i64 hits = 0, agree = 0;
    for (auto _ : state) {
        const float t = peer.trace(w.segments[i]);
        benchmark::DoNotOptimize(t);
        count_peer(w, i, t, &hits, &agree);
        if (++i == w.segments.size()) i = 0;
    }
    state.SetLabel(w.name);
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["agree"] = static_cast<double>(agree);
}

#ifdef TW_HAVE_BULLET
void trace_bullet(benchmark::State& state)
{
    trace_peer(state, &mesh_workload_t::bullet);
}
#endif

#ifdef TW_HAVE_EMBREE
void trace_embree(benchmark::State& state)
{
    trace_peer(state, &mesh_workload_t::embree);
}
#endif

// --- boxes and spheres ---

// A field of boxes and spheres (half each) scattered over a square of 2 * half on x and z and
// 0 to 200 on y, crossed by segments of one length in any level-ish direction, or started at
// the centre of a shape (the answer is then its exit). The last two fields are checks nothing
// was tuned on: a size, a density and a share of rays from inside that no other field has.
struct field_def_t {
    const char* name;
    int shapes;         // boxes and spheres together
    float half;         // half the edge of the square, world units
    float length;       // of every segment
    int inside_every;   // every n-th segment starts at a shape's centre (1: all); 0: none
};
const field_def_t field_defs[] = {
    {"dense", 1000, 1000.0f, 2000.0f, 0},          // 1,000 shapes in 2 km: most rays hit
    {"sparse", 1000, 5000.0f, 2000.0f, 0},         // the same shapes over 10 km: few hits
    {"sparse_long", 300, 4000.0f, 6000.0f, 0},     // 300 shapes, rays of 6 km
    {"crowd_short", 4000, 1000.0f, 300.0f, 0},     // 4,000 shapes, short rays
    {"inside", 1000, 1000.0f, 500.0f, 1},          // as dense, every ray leaving a shape
    {"many_short", 16000, 2000.0f, 100.0f, 0},     // 16,000 shapes in 4 km, rays of 100 units
    {"small_half_in", 250, 250.0f, 400.0f, 2},     // 250 shapes in 500 units, every second ray
                                                   //   leaving a shape
};
constexpr int field_count = sizeof(field_defs) / sizeof(field_defs[0]);

struct shape_rec_t {
    vec3 centre;
    vec3 size;   // box full size; sphere: x is the radius
    bool sphere;
};

struct shape_data_t {
    const field_def_t* def;
    std::vector<shape_rec_t> shapes;
    std::vector<segment_t> segments;
    std::vector<float> ours_d;   // distance to the nearest hit per segment, -1 for none
    explicit shape_data_t(const field_def_t* d) : def(d)
    {
        bench_lcg_t r;
        const float h = def->half;
        for (int i = 0; i < def->shapes; ++i) {
            shape_rec_t s;
            s.centre = vec3(r.range(-h, h), r.range(0, 200), r.range(-h, h));
            s.sphere = i % 2 == 1;
            s.size = s.sphere ? vec3(r.range(5, 30), 0, 0) : vec3(r.range(5, 60), r.range(5, 60), r.range(5, 60));
            shapes.push_back(s);
        }
        for (int i = 0; i < shape_segment_count; ++i) {
            const bool inside = def->inside_every > 0 && i % def->inside_every == 0;
            const vec3 from = inside ? shapes[i % shapes.size()].centre
                                     : vec3(r.range(-h, h), r.range(0, 200), r.range(-h, h));
            vec3 d(r.range(-1, 1), r.range(-0.1f, 0.1f), r.range(-1, 1));
            d.normalize();
            segments.push_back({from, d * def->length});
        }
    }
};

shape_data_t& shape_data(int which)
{
    static std::map<int, std::unique_ptr<shape_data_t>> cache;
    auto& d = cache[which];
    if (!d) d = std::make_unique<shape_data_t>(&field_defs[which]);
    return *d;
}

void count_shape_peer(const shape_data_t& data, size_t i, float d, i64* hits, i64* agree)
{
    const std::vector<float>& ours = data.ours_d;
    if (d < 0.0f) {
        if (!ours.empty() && ours[i] < 0.0f) ++*agree;
        return;
    }
    ++*hits;
    if (!ours.empty() && std::fabs(ours[i] - d) < 1e-4f * data.def->length + 0.01f) ++*agree;
}

void shapes_ours(benchmark::State& state)
{
    bench_bind_host();
    shape_data_t& data = shape_data(static_cast<int>(state.range(0)));
    physproc proc;
    std::vector<cd_geo_t*> geoms;
    for (const shape_rec_t& s : data.shapes) {
        cd_geo_t* g = s.sphere ? static_cast<cd_geo_t*>(new cd_geo_sphere_t(s.size.x, nullptr, -1, -1))
                               : cd_geo_box_t::build(&s.size, nullptr, -1, -1);
        g->set_position(&s.centre);
        (void)proc.insert_geom(g);
        geoms.push_back(g);
    }
    data.ours_d.assign(data.segments.size(), -1.0f);
    // One trace before the clock builds the processor's tree of statics, as the peers build
    // their structures (updateAabbs, rtcCommitScene) before theirs.
    {
        const segment_t& s = data.segments[0];
        const vec3 to = s.start + s.delta;
        benchmark::DoNotOptimize(phys_trace(&proc, &s.start, &to, nullptr, nullptr, 0, 0));
    }
    size_t i = 0;
    i64 hits = 0;
    for (auto _ : state) {
        const segment_t& s = data.segments[i];
        const vec3 to = s.start + s.delta;
        const cd_hit_t* h = phys_trace(&proc, &s.start, &to, nullptr, nullptr, 0, 0);
        benchmark::DoNotOptimize(h);
        if (h) {
            ++hits;
            data.ours_d[i] = std::sqrt(h->key);
        }
        if (++i == data.segments.size()) i = 0;
    }
    for (cd_geo_t* g : geoms) g->release(1);
    state.SetLabel(data.def->name);
    state.counters["hits"] = static_cast<double>(hits);
}

#ifdef TW_HAVE_BULLET
void shapes_bullet(benchmark::State& state)
{
    shape_data_t& data = shape_data(static_cast<int>(state.range(0)));
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &config);
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (const shape_rec_t& s : data.shapes) {
        if (s.sphere) shapes.push_back(std::make_unique<btSphereShape>(s.size.x));
        else shapes.push_back(std::make_unique<btBoxShape>(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shapes.back().get());
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(s.centre.x, s.centre.y, s.centre.z));
        o->setWorldTransform(t);
        world.addCollisionObject(o.get());
        objects.push_back(std::move(o));
    }
    world.updateAabbs();
    size_t i = 0;
    i64 hits = 0, agree = 0;
    for (auto _ : state) {
        const segment_t& s = data.segments[i];
        const btVector3 a(s.start.x, s.start.y, s.start.z);
        const btVector3 b = a + btVector3(s.delta.x, s.delta.y, s.delta.z);
        btCollisionWorld::ClosestRayResultCallback cb(a, b);
        world.rayTest(a, b, cb);
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
        count_shape_peer(data, i, cb.hasHit() ? (cb.m_hitPointWorld - a).length() : -1.0f, &hits, &agree);
        if (++i == data.segments.size()) i = 0;
    }
    for (auto& o : objects) world.removeCollisionObject(o.get());
    state.SetLabel(data.def->name);
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["agree"] = static_cast<double>(agree);
}
#endif

#ifdef TW_HAVE_EMBREE
void shapes_embree(benchmark::State& state)
{
    shape_data_t& data = shape_data(static_cast<int>(state.range(0)));
    RTCScene scene = rtcNewScene(embree_device());
    // The boxes as one triangle geometry (twelve triangles each), the spheres as sphere points.
    std::vector<float> v;
    std::vector<unsigned> ix;
    std::vector<float> balls;
    for (const shape_rec_t& s : data.shapes) {
        if (s.sphere) {
            balls.insert(balls.end(), {s.centre.x, s.centre.y, s.centre.z, s.size.x});
            continue;
        }
        const unsigned base = static_cast<unsigned>(v.size() / 3);
        const vec3 h = s.size * 0.5f;
        for (int k = 0; k < 8; ++k)
            v.insert(v.end(), {s.centre.x + (k & 1 ? h.x : -h.x), s.centre.y + (k & 2 ? h.y : -h.y),
                               s.centre.z + (k & 4 ? h.z : -h.z)});
        const unsigned quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& q : quads)
            ix.insert(ix.end(), {base + q[0], base + q[1], base + q[2], base + q[0], base + q[2], base + q[3]});
    }
    RTCGeometry boxes = rtcNewGeometry(embree_device(), RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* vb = static_cast<float*>(
        rtcSetNewGeometryBuffer(boxes, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), v.size() / 3));
    std::copy(v.begin(), v.end(), vb);
    auto* ib = static_cast<unsigned*>(
        rtcSetNewGeometryBuffer(boxes, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), ix.size() / 3));
    std::copy(ix.begin(), ix.end(), ib);
    rtcCommitGeometry(boxes);
    rtcAttachGeometry(scene, boxes);
    rtcReleaseGeometry(boxes);
    RTCGeometry spheres = rtcNewGeometry(embree_device(), RTC_GEOMETRY_TYPE_SPHERE_POINT);
    auto* sb = static_cast<float*>(rtcSetNewGeometryBuffer(spheres, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT4,
                                                           4 * sizeof(float), balls.size() / 4));
    std::copy(balls.begin(), balls.end(), sb);
    rtcCommitGeometry(spheres);
    rtcAttachGeometry(scene, spheres);
    rtcReleaseGeometry(spheres);
    rtcCommitScene(scene);
    size_t i = 0;
    i64 hits = 0, agree = 0;
    for (auto _ : state) {
        const segment_t& s = data.segments[i];
        const float t = embree_trace(scene, s);
        benchmark::DoNotOptimize(t);
        count_shape_peer(data, i, t >= 0.0f ? t * s.delta.length() : -1.0f, &hits, &agree);
        if (++i == data.segments.size()) i = 0;
    }
    rtcReleaseScene(scene);
    state.SetLabel(data.def->name);
    state.counters["hits"] = static_cast<double>(hits);
    state.counters["agree"] = static_cast<double>(agree);
}
#endif

// --- tree builds ---

// Terrains of 32,768, 131,072 and 524,288 triangles (quads per side 128, 256, 512).
const terrain_t& build_terrain(int quads)
{
    static std::map<int, std::unique_ptr<terrain_t>> cache;
    auto& t = cache[quads];
    if (!t) t = std::make_unique<terrain_t>(quads, false);
    return *t;
}

long fresh_pages();

void build_ours(benchmark::State& state)
{
    const terrain_t& t = build_terrain(static_cast<int>(state.range(0)));
    long faults = 0;
    for (auto _ : state) {
        const long before = fresh_pages();
        cd_geo_mesh_t* mesh = t.build_ours();
        benchmark::DoNotOptimize(mesh->root);
        mesh->release(1);
        faults += fresh_pages() - before;
    }
    state.counters["triangles"] = static_cast<double>(t.triangles());
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}

#ifdef TW_HAVE_BULLET
void build_bullet(benchmark::State& state)
{
    const terrain_t& t = build_terrain(static_cast<int>(state.range(0)));
    long faults = 0;
    for (auto _ : state) {
        const long before = fresh_pages();
        {
            bullet_mesh_t m(t);
            benchmark::DoNotOptimize(m.shape.get());
        }
        faults += fresh_pages() - before;
    }
    state.counters["triangles"] = static_cast<double>(t.triangles());
    state.counters["faults"] = benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
}
#endif

#ifdef TW_HAVE_EMBREE
void build_embree(benchmark::State& state)
{
    const terrain_t& t = build_terrain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        embree_scene_t e(t);
        benchmark::DoNotOptimize(e.scene);
    }
    state.counters["triangles"] = static_cast<double>(t.triangles());
}
#endif

const char* const workload_names[] = {"own", "vertical", "oblique"};

}  // namespace

// Exactly one pass over the segments each, so the checksums count the same queries; five runs
// of each, of which the summary takes the median.
constexpr int runs = 5;
BENCHMARK(trace_ours)->DenseRange(0, 2)->Iterations(segment_count)->Repetitions(runs);
BENCHMARK(trace_proc)->DenseRange(0, 2)->Iterations(segment_count)->Repetitions(runs);
#ifdef TW_HAVE_BULLET
BENCHMARK(trace_bullet)->DenseRange(0, 2)->Iterations(segment_count)->Repetitions(runs);
#endif
#ifdef TW_HAVE_EMBREE
BENCHMARK(trace_embree)->DenseRange(0, 2)->Iterations(segment_count)->Repetitions(runs);
#endif
BENCHMARK(shapes_ours)->DenseRange(0, field_count - 1)->Iterations(10 * shape_segment_count)->Repetitions(runs);
#ifdef TW_HAVE_BULLET
BENCHMARK(shapes_bullet)->DenseRange(0, field_count - 1)->Iterations(10 * shape_segment_count)->Repetitions(runs);
#endif
#ifdef TW_HAVE_EMBREE
BENCHMARK(shapes_embree)->DenseRange(0, field_count - 1)->Iterations(10 * shape_segment_count)->Repetitions(runs);
#endif
BENCHMARK(build_ours)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs);
#ifdef TW_HAVE_BULLET
BENCHMARK(build_bullet)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs);
#endif
#ifdef TW_HAVE_EMBREE
BENCHMARK(build_embree)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(runs);
#endif

namespace {

// "peer / ours = 1.52x", or nothing when either side did not run.
void print_ratio(const char* label, double peer, double ours)
{
    if (peer > 0.0 && ours > 0.0) std::printf("  %s %.2fx", label, peer / ours);
}

// Time per iteration of a case, from its name (function and argument) printed into a fixed buffer.
double case_ns(const ratio_reporter_t& rep, const char* fmt, int arg)
{
    char name[96];
    std::snprintf(name, sizeof name, fmt, arg);
    return rep.time_of(name);
}

void print_row(const char* label, double ours, double bullet, double embree)
{
    std::printf("  %-16s ours %8.1f  bullet %8.1f  embree %8.1f", label, ours, bullet, embree);
    print_ratio("bullet/ours", bullet, ours);
    print_ratio("ours/embree", ours, embree);
    std::printf("\n");
}

}  // namespace

namespace {

constexpr const char* cold_variable = "CD_TRACE_BENCH_COLD";   // "ours:256": one cold build, then exit

// Pages the process has faulted in so far.
long fresh_pages()
{
    rusage use{};
    (void)getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt + use.ru_majflt;
}

// In a child started for a cold build: builds once with the named library on a fresh heap and
// prints the milliseconds it took and the fresh bytes it touched per triangle.
int cold_child(const char* what)
{
    char lib[16] = {};
    int quads = 0;
    if (std::sscanf(what, "%15[a-z]:%d", lib, &quads) != 2) return 2;
    const terrain_t& t = build_terrain(quads);
    // The host and engine are bound before the clock, as a warm run has them bound already.
    if (std::strcmp(lib, "ours") == 0) bench_bind_host();
    const double page_bytes = static_cast<double>(sysconf(_SC_PAGESIZE)), triangles = 2.0 * quads * quads;
    long pages0 = fresh_pages();
    const auto t0 = std::chrono::steady_clock::now();
    if (std::strcmp(lib, "ours") == 0) {
        cd_geo_mesh_t* mesh = t.build_ours();
        benchmark::DoNotOptimize(mesh->root);
    }
#ifdef TW_HAVE_BULLET
    else if (std::strcmp(lib, "bullet") == 0) {
        auto* m = new bullet_mesh_t(t);   // kept: the process ends next
        benchmark::DoNotOptimize(m->shape.get());
    }
#endif
#ifdef TW_HAVE_EMBREE
    else if (std::strcmp(lib, "embree") == 0) {
        (void)embree_device();   // the device is made before the clock in a warm run as well
        pages0 = fresh_pages();
        const auto t1 = std::chrono::steady_clock::now();
        auto* e = new embree_scene_t(t);
        benchmark::DoNotOptimize(e->scene);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
        std::printf("%.3f %.1f\n", ms, static_cast<double>(fresh_pages() - pages0) * page_bytes / triangles);
        return 0;
    }
#endif
    else return 2;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.3f %.1f\n", ms, static_cast<double>(fresh_pages() - pages0) * page_bytes / triangles);
    return 0;
}

double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

// Median milliseconds of runs cold builds, each in a fresh process, and the median fresh bytes
// per triangle into *bytes; 0 when none ran.
double cold_build_ms(const char* self, const char* lib, int quads, int count, double* bytes)
{
    std::vector<double> ms, fresh;
    for (int r = 0; r < count; ++r) {
        char env[64];
        std::snprintf(env, sizeof env, "%s=%s:%d", cold_variable, lib, quads);
        int out[2];
        if (pipe(out) != 0) return 0.0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* args[] = {const_cast<char*>(self), nullptr};
        char* envp[] = {env, nullptr};
        pid_t pid = 0;
        const int failed = posix_spawn(&pid, self, &actions, nullptr, args, envp);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char text[64] = {};
        ssize_t got = 0;
        if (!failed) {
            for (ssize_t n; (n = read(out[0], text + got, sizeof text - 1 - static_cast<size_t>(got))) > 0;) got += n;
            int status = 0;
            (void)waitpid(pid, &status, 0);
            double took = 0.0, per_triangle = 0.0;
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                std::sscanf(text, "%lf %lf", &took, &per_triangle) == 2) {
                ms.push_back(took);
                fresh.push_back(per_triangle);
            }
        }
        close(out[0]);
    }
    *bytes = median(fresh);
    return median(ms);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const char* what = std::getenv(cold_variable)) return cold_child(what);
    // The cold builds run unless a filter leaves the builds out.
    bool cold = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0 && !std::strstr(argv[i], "build")) cold = false;
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\ntraces, ns per query (one thread; median of %d runs):\n", runs);
    for (int w = 0; w < 3; ++w) {
        char label[32];
        const double bullet = case_ns(rep, "trace_bullet/%d", w);
        const double embree = case_ns(rep, "trace_embree/%d", w);
        std::snprintf(label, sizeof label, "%s walk", workload_names[w]);
        print_row(label, case_ns(rep, "trace_ours/%d", w), bullet, embree);
        std::snprintf(label, sizeof label, "%s phys_trace", workload_names[w]);
        print_row(label, case_ns(rep, "trace_proc/%d", w), bullet, embree);
    }
    for (int f = 0; f < field_count; ++f)
        print_row(field_defs[f].name, case_ns(rep, "shapes_ours/%d", f), case_ns(rep, "shapes_bullet/%d", f),
                  case_ns(rep, "shapes_embree/%d", f));
    std::printf("tree builds, ms (one thread), warm: repeated in this process:\n");
    for (int q : {128, 256, 512}) {
        char label[32];
        std::snprintf(label, sizeof label, "%d triangles", 2 * q * q);
        // The reporter keeps the time in the case's unit (milliseconds).
        print_row(label, case_ns(rep, "build_ours/%d", q), case_ns(rep, "build_bullet/%d", q),
                  case_ns(rep, "build_embree/%d", q));
    }
    std::printf("tree builds, ms (one thread), cold: one build in a fresh process, median of %d processes:\n", runs);
    for (int q : {128, 256, 512}) {
        if (!cold) break;
        char label[32];
        std::snprintf(label, sizeof label, "%d triangles", 2 * q * q);
        double bytes[3] = {};
        print_row(label, cold_build_ms(argv[0], "ours", q, runs, &bytes[0]),
                  cold_build_ms(argv[0], "bullet", q, runs, &bytes[1]), cold_build_ms(argv[0], "embree", q, runs, &bytes[2]));
        std::snprintf(label, sizeof label, "  fresh B/tri");
        print_row(label, bytes[0], bytes[1], bytes[2]);
    }
    benchmark::Shutdown();
    return 0;
}
