// The physics processor against Bullet on the same generated data: segment traces through a
// scene of 1,000 boxes and spheres (our spatial hash and trace against btCollisionWorld's
// rayTest over a dbvt broadphase), and the step of 200 resting and 50 moving bodies that never
// touch (our step against btDiscreteDynamicsWorld::stepSimulation). Each case reports its
// checksum: the hits of the traces, the bodies' final positions for the steps. A third case steps
// free bodies that only turn (ours against Bullet's world, 128 to 2,048 bodies), and the
// integration of those bodies alone beside them; its checksum counts the bodies that turn by
// their rate in a step. Every case runs five times and the summary
// takes the median run; the repetitions of all cases run interleaved in a random order. Run
// pinned: taskset -c 2 physproc_bench.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_sphere.h"
#include "world/physics/phys_body.h"
#include "world/physics/physproc.h"

namespace {

constexpr int shape_count = 1000;      // half boxes, half spheres
constexpr int segment_count = 4096;
constexpr int resting_bodies = 200;
constexpr int moving_bodies = 50;
constexpr float world_half = 1000.0f;  // scene spans [-1000, 1000] on x and z, [0, 200] on y


struct shape_rec_t {
    vec3 centre;
    vec3 size;     // box full size; sphere: x is the radius
    bool sphere;
};
struct segment_rec_t {
    vec3 from, to;
};

struct scene_data_t {
    std::vector<shape_rec_t> shapes;
    std::vector<segment_rec_t> segments;
    scene_data_t()
    {
        bench_lcg_t r;
        for (int i = 0; i < shape_count; ++i) {
            shape_rec_t s;
            s.centre = vec3(r.range(-world_half, world_half), r.range(0, 200), r.range(-world_half, world_half));
            s.sphere = i % 2 == 1;
            s.size = s.sphere ? vec3(r.range(5, 30), 0, 0) : vec3(r.range(5, 60), r.range(5, 60), r.range(5, 60));
            shapes.push_back(s);
        }
        for (int i = 0; i < segment_count; ++i) {
            segment_rec_t g;
            g.from = vec3(r.range(-world_half, world_half), r.range(0, 200), r.range(-world_half, world_half));
            const vec3 d(r.range(-1, 1), r.range(-0.2f, 0.2f), r.range(-1, 1));
            vec3 n = d;
            n.normalize();
            g.to = g.from + n * r.range(50, 500);
            segments.push_back(g);
        }
    }
};
const scene_data_t& data()
{
    static scene_data_t d;
    return d;
}


// --- traces ---

struct our_scene_t {
    physproc proc;
    std::vector<cd_geo_t*> geoms;
    our_scene_t()
    {
        for (const shape_rec_t& s : data().shapes) {
            cd_geo_t* g = s.sphere ? static_cast<cd_geo_t*>(new cd_geo_sphere_t(s.size.x, nullptr, -1, -1))
                                   : cd_geo_box_t::build(&s.size, nullptr, -1, -1);
            g->set_position(&s.centre);
            (void)proc.insert_geom(g);
            geoms.push_back(g);
        }
    }
    ~our_scene_t()
    {
        for (cd_geo_t* g : geoms) g->release(1);
    }
};

void trace_ours(benchmark::State& state)
{
    bench_bind_host();
    our_scene_t scene;
    if (state.thread_index() == 0 && scene.proc.static_count() != shape_count)
        std::printf("registered %u of %d\n", scene.proc.static_count(), shape_count);
    const std::vector<segment_rec_t>& segs = data().segments;
    double hits = 0;
    size_t i = 0;
    for (auto _ : state) {
        const segment_rec_t& s = segs[i++ % segs.size()];
        const cd_hit_t* h = phys_trace(&scene.proc, &s.from, &s.to, nullptr, nullptr, 0, 0);
        if (h) hits += 1.0 + std::floor(std::sqrt(h->key));
        benchmark::DoNotOptimize(h);
    }
    state.counters["hits"] = hits * static_cast<double>(segs.size()) / static_cast<double>(state.iterations());
}

struct peer_scene_t {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    std::vector<btCollisionShape*> shapes;
    std::vector<btCollisionObject*> objects;
    peer_scene_t()
    {
        for (const shape_rec_t& s : data().shapes) {
            btCollisionShape* sh = s.sphere ? static_cast<btCollisionShape*>(new btSphereShape(s.size.x))
                                            : new btBoxShape(btVector3(s.size.x, s.size.y, s.size.z) * 0.5f);
            btCollisionObject* o = new btCollisionObject();
            o->setCollisionShape(sh);
            btTransform t;
            t.setIdentity();
            t.setOrigin(btVector3(s.centre.x, s.centre.y, s.centre.z));
            o->setWorldTransform(t);
            world.addCollisionObject(o);
            shapes.push_back(sh);
            objects.push_back(o);
        }
        world.updateAabbs();
    }
    ~peer_scene_t()
    {
        for (btCollisionObject* o : objects) {
            world.removeCollisionObject(o);
            delete o;
        }
        for (btCollisionShape* s : shapes) delete s;
    }
};

void trace_peer(benchmark::State& state)
{
    peer_scene_t scene;
    const std::vector<segment_rec_t>& segs = data().segments;
    double hits = 0;
    size_t i = 0;
    for (auto _ : state) {
        const segment_rec_t& s = segs[i++ % segs.size()];
        const btVector3 a(s.from.x, s.from.y, s.from.z), b(s.to.x, s.to.y, s.to.z);
        btCollisionWorld::ClosestRayResultCallback cb(a, b);
        scene.world.rayTest(a, b, cb);
        if (cb.hasHit()) hits += 1.0 + std::floor((cb.m_hitPointWorld - a).length());
        benchmark::DoNotOptimize(cb.m_closestHitFraction);
    }
    state.counters["hits"] = hits * static_cast<double>(segs.size()) / static_cast<double>(state.iterations());
}

// --- steps ---

// The step scene: one 10-unit box per cell of a 16 x 16 grid of 125-unit cells, every fifth box
// moving to and fro along x (60 units a second, a second each way), the others at rest. Each
// box keeps inside its own cell, so no two ever touch: both sides integrate the same 50 moving
// bodies and keep the same 200 at rest for the whole run. (Where boxes meet, Bullet pushes the
// struck box and wakes it for good while our mover slides past it; the work would differ in
// kind and Bullet's awake set would grow with the number of iterations.) Bullet puts a resting
// body to sleep after two simulated seconds, ours costs one copy a step from the first, so both
// sides take settle_steps untimed steps first. After the timed loop both step on to a count
// at which every moving box stands 60 units from its start, so the two checksums must agree.
constexpr int step_grid = 16;
constexpr float step_cell = 2.0f * world_half / step_grid;
constexpr float step_box = 10.0f;      // full edge
constexpr float step_speed = 60.0f;    // units per second
constexpr int settle_steps = 90;       // three simulated seconds
static_assert(step_grid * step_grid >= resting_bodies + moving_bodies, "one cell per body");

struct step_body_rec_t {
    vec3 position;
    bool moving;
};

const std::vector<step_body_rec_t>& step_scene()
{
    static const std::vector<step_body_rec_t> scene = [] {
        std::vector<step_body_rec_t> v;
        bench_lcg_t r;
        for (int i = 0; i < resting_bodies + moving_bodies; ++i) {
            const float cx = -world_half + step_cell * static_cast<float>(i % step_grid);
            const float cz = -world_half + step_cell * static_cast<float>(i / step_grid);
            const float keep = 0.5f * step_box + 2.0f;   // half a box and a gap to the cell's edge
            // x leaves room for the 60-unit excursion of a moving box, z only for the box.
            const float x = cx + r.range(keep, step_cell - keep - step_speed);
            const float z = cz + r.range(keep, step_cell - keep);
            v.push_back({vec3(x, 100.0f, z), i % 5 == 4});
        }
        return v;
    }();
    return scene;
}

// The velocity of the moving boxes in step n: a second along +x, a second back.
float step_velocity(int n)
{
    return (n / 30) % 2 ? -step_speed : step_speed;
}

// The first step count not below n at which every moving box stands at its start + 60.
int checksum_steps(int n)
{
    while (n % 60 != 30) ++n;
    return n;
}

// Our free boxes of step_box units, each with its body, in one processor.
struct our_boxes_t {
    physproc proc;
    std::vector<cd_geo_t*> geoms;
    std::vector<phys_body_t*> bodies;
    our_boxes_t() = default;
    our_boxes_t(const our_boxes_t&) = delete;
    our_boxes_t& operator=(const our_boxes_t&) = delete;
    ~our_boxes_t()
    {
        for (phys_body_t* b : bodies) delete b;
        for (cd_geo_t* g : geoms) g->release(1);
    }
    cd_geo_t* add(const vec3& at)
    {
        const vec3 size(step_box, step_box, step_box);
        cd_geo_box_t* g = cd_geo_box_t::build(&size, nullptr, -1, -1);
        g->set_position(&at);
        phys_body_t* b = new phys_body_t();
        (void)b->set_box_mass(&size, 1.0f);
        b->attach_geom(g);
        (void)proc.insert_geom(g);
        geoms.push_back(g);
        bodies.push_back(b);
        return g;
    }
};

// The same boxes as Bullet rigid bodies of mass 1 in a world without gravity.
struct peer_boxes_t {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape shape{btVector3(step_box, step_box, step_box) * 0.5f};
    btVector3 inertia;
    std::vector<btRigidBody*> bodies;
    peer_boxes_t()
    {
        world.setGravity(btVector3(0, 0, 0));
        shape.calculateLocalInertia(1.0f, inertia);
    }
    peer_boxes_t(const peer_boxes_t&) = delete;
    peer_boxes_t& operator=(const peer_boxes_t&) = delete;
    ~peer_boxes_t()
    {
        for (btRigidBody* b : bodies) {
            world.removeRigidBody(b);
            delete b;
        }
    }
    btRigidBody* add(const vec3& at)
    {
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(at.x, at.y, at.z));
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
        info.m_startWorldTransform = t;
        btRigidBody* b = new btRigidBody(info);
        world.addRigidBody(b);
        bodies.push_back(b);
        return b;
    }
    void step() { world.stepSimulation(phys_step_time, 0, phys_step_time); }
};

struct our_bodies_t : our_boxes_t {
    std::vector<cd_geo_t*> movers;
    our_bodies_t()
    {
        for (const step_body_rec_t& rec : step_scene()) {
            cd_geo_t* g = add(rec.position);
            if (rec.moving) movers.push_back(g);
        }
    }
    void step(int n)
    {
        for (cd_geo_t* g : movers) g->xf.velocity = vec3(step_velocity(n), 0.0f, 0.0f);
        proc.step(phys_step_time);
    }
};

void step_ours(benchmark::State& state)
{
    bench_bind_host();
    our_bodies_t w;
    int n = 0;
    while (n < settle_steps) w.step(n++);
    for (auto _ : state) w.step(n++);
    for (const int end = checksum_steps(n); n < end;) w.step(n++);
    double sum = 0;
    for (cd_geo_t* g : w.geoms) sum += g->xf.position.x;
    state.counters["hits"] = std::round(sum);
}

void step_peer(benchmark::State& state)
{
    peer_boxes_t w;
    std::vector<btRigidBody*> movers;
    for (const step_body_rec_t& rec : step_scene()) {
        btRigidBody* b = w.add(rec.position);
        if (rec.moving) movers.push_back(b);
    }
    auto step = [&](int n) {
        for (btRigidBody* b : movers) {
            b->activate(true);
            b->setLinearVelocity(btVector3(step_velocity(n), 0, 0));
        }
        w.step();
    };
    int n = 0;
    while (n < settle_steps) step(n++);
    for (auto _ : state) step(n++);
    for (const int end = checksum_steps(n); n < end;) step(n++);
    double sum = 0;
    for (btRigidBody* b : w.bodies) sum += b->getWorldTransform().getOrigin().x();
    state.counters["hits"] = std::round(sum);
    int awake = 0;
    for (btRigidBody* b : w.bodies) awake += b->isActive() ? 1 : 0;
    state.counters["awake"] = awake;   // the moving boxes only, when the scene is as intended
}

// --- turning bodies ---

// Free boxes of 10 units spinning in place at 2 rad/s about axes of their own, one per cell of
// a square grid of 40-unit cells: they never touch, so both sides only integrate, sweep and
// commit. The rates are set again before each step (Bullet damps none, we damp the rate), and
// both sides take their settle steps untimed first. Run at 128, 512 and 2,048 bodies, and at
// 512 on a grid of 20-unit cells, where more bodies share each cell of the hash.
constexpr float turn_rate = 2.0f;      // rad/s

// Whether a body turned from a to b (unit quaternions, x y z w) by its rate over one step, within
// 5%: the turning cases' "hits" count the bodies that did in one untimed step after the timed
// ones, a count that means the same on both sides however many steps each timed.
bool turned_one_step(const float a[4], const float b[4])
{
    const double dot = std::fabs(static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                                 static_cast<double>(a[2]) * b[2] + static_cast<double>(a[3]) * b[3]);
    const double angle = 2.0 * std::acos(std::fmin(dot, 1.0));
    const double step = static_cast<double>(turn_rate) * phys_step_time;
    return std::fabs(angle - step) < 0.05 * step;
}

// The spin axis of body i: unit, the same on both sides.
vec3 turn_axis(int i)
{
    bench_lcg_t r;
    r.s = 777u + 31u * static_cast<u32>(i);
    vec3 a(r.range(-1, 1), r.range(-1, 1), r.range(-1, 1));
    if (a.normalize() <= 0.0f) a = vec3(0, 1, 0);
    return a;
}

vec3 turn_place(int i, int count, float cell)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    return vec3(cell * static_cast<float>(i % side), 100.0f, cell * static_cast<float>(i / side));
}

void turn_ours(benchmark::State& state)
{
    bench_bind_host();
    const int count = static_cast<int>(state.range(0));
    our_boxes_t w;
    const float cell = static_cast<float>(state.range(1));
    for (int i = 0; i < count; ++i) (void)w.add(turn_place(i, count, cell));
    auto step = [&] {
        for (int i = 0; i < count; ++i) w.geoms[static_cast<size_t>(i)]->xf.angular = turn_axis(i) * turn_rate;
        w.proc.step(phys_step_time);
    };
    for (int n = 0; n < settle_steps; ++n) step();
    for (auto _ : state) step();
    std::vector<quat_t> before;
    for (cd_geo_t* g : w.geoms) before.push_back(g->xf.orientation);
    step();
    int turned = 0;
    for (size_t i = 0; i < w.geoms.size(); ++i) {
        const quat_t& a = before[i];
        const quat_t& b = w.geoms[i]->xf.orientation;
        const float from[4] = {a.x, a.y, a.z, a.w}, to[4] = {b.x, b.y, b.z, b.w};
        turned += turned_one_step(from, to) ? 1 : 0;
    }
    state.counters["hits"] = turned;
}

// The integrator's share of turn_ours: the same bodies, each step only the rates set and the
// fourth-order step from the geom's block into the working block (nothing swept, nothing
// committed, so every step integrates the same state).
void turn_integrate(benchmark::State& state)
{
    bench_bind_host();
    const int count = static_cast<int>(state.range(0));
    our_boxes_t w;
    const float cell = static_cast<float>(state.range(1));
    for (int i = 0; i < count; ++i) (void)w.add(turn_place(i, count, cell));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            w.geoms[static_cast<size_t>(i)]->xf.angular = turn_axis(i) * turn_rate;
            phys_body_t* b = w.bodies[static_cast<size_t>(i)];
            b->integrate(phys_step_time);
            b->clear_forces();
        }
        benchmark::ClobberMemory();
    }
    // Each step integrates from the geom's block, so the working block stands one step on.
    int turned = 0;
    for (size_t i = 0; i < w.bodies.size(); ++i) {
        const quat_t& a = w.geoms[i]->xf.orientation;
        const quat_t& b = w.bodies[i]->working.orientation;
        const float from[4] = {a.x, a.y, a.z, a.w}, to[4] = {b.x, b.y, b.z, b.w};
        turned += turned_one_step(from, to) ? 1 : 0;
    }
    state.counters["hits"] = turned;
}

void turn_peer(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    peer_boxes_t w;
    const float cell = static_cast<float>(state.range(1));
    for (int i = 0; i < count; ++i) (void)w.add(turn_place(i, count, cell));
    auto step = [&] {
        for (int i = 0; i < count; ++i) {
            const vec3 rate = turn_axis(i) * turn_rate;
            w.bodies[static_cast<size_t>(i)]->activate(true);
            w.bodies[static_cast<size_t>(i)]->setAngularVelocity(btVector3(rate.x, rate.y, rate.z));
        }
        w.step();
    };
    for (int n = 0; n < settle_steps; ++n) step();
    for (auto _ : state) step();
    std::vector<btQuaternion> before;
    for (btRigidBody* b : w.bodies) before.push_back(b->getWorldTransform().getRotation());
    step();
    int turned = 0;
    for (size_t i = 0; i < w.bodies.size(); ++i) {
        const btQuaternion& a = before[i];
        const btQuaternion b = w.bodies[i]->getWorldTransform().getRotation();
        const float from[4] = {static_cast<float>(a.x()), static_cast<float>(a.y()), static_cast<float>(a.z()),
                               static_cast<float>(a.w())};
        const float to[4] = {static_cast<float>(b.x()), static_cast<float>(b.y()), static_cast<float>(b.z()),
                             static_cast<float>(b.w())};
        turned += turned_one_step(from, to) ? 1 : 0;
    }
    state.counters["hits"] = turned;
}

// Prints the segments on which the two answers differ (PHYSPROC_BENCH_CHECK set).
void check_answers()
{
    bench_bind_host();
    our_scene_t ours;
    peer_scene_t peer;
    int shown = 0, differ = 0;
    for (const segment_rec_t& s : data().segments) {
        const cd_hit_t* h = phys_trace(&ours.proc, &s.from, &s.to, nullptr, nullptr, 0, 0);
        const btVector3 a(s.from.x, s.from.y, s.from.z), b(s.to.x, s.to.y, s.to.z);
        btCollisionWorld::ClosestRayResultCallback cb(a, b);
        peer.world.rayTest(a, b, cb);
        const float d1 = h ? std::sqrt(h->key) : -1.0f;
        const float d2 = cb.hasHit() ? (cb.m_hitPointWorld - a).length() : -1.0f;
        if (std::fabs(d1 - d2) > 0.01f) {
            ++differ;
            if (shown++ < 8) std::printf("differ: ours %.3f peer %.3f from (%.1f %.1f %.1f)\n", d1, d2, s.from.x, s.from.y, s.from.z);
        }
    }
    std::printf("%d of %zu segments differ\n", differ, data().segments.size());
}

}  // namespace

constexpr int runs = 5;   // repetitions of every case; the summary takes the median
BENCHMARK(trace_ours)->Repetitions(runs);
BENCHMARK(trace_peer)->Repetitions(runs);
BENCHMARK(step_ours)->Repetitions(runs);
BENCHMARK(step_peer)->Repetitions(runs);
BENCHMARK(turn_ours)->Args({128, 40})->Args({512, 40})->Args({2048, 40})->Args({512, 20})->Unit(benchmark::kMicrosecond)->Repetitions(runs);
BENCHMARK(turn_integrate)->Args({128, 40})->Args({512, 40})->Args({2048, 40})->Unit(benchmark::kMicrosecond)->Repetitions(runs);
BENCHMARK(turn_peer)->Args({128, 40})->Args({512, 40})->Args({2048, 40})->Args({512, 20})->Unit(benchmark::kMicrosecond)->Repetitions(runs);

int main(int argc, char** argv)
{
    // The repetitions of ours and the peer's run interleaved in a random order, so that a
    // machine whose speed drifts during the run slows both sides alike and the ratios hold.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + (argc > 0 ? 1 : 0), interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (std::getenv("PHYSPROC_BENCH_CHECK")) check_answers();
    ratio_reporter_t rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("trace: ours %.1f ns, peer %.1f ns, peer / ours = %.2fx\n", rep.ns["trace_ours"], rep.ns["trace_peer"],
                rep.ns["trace_peer"] / rep.ns["trace_ours"]);
    std::printf("step:  ours %.1f ns, peer %.1f ns, peer / ours = %.2fx\n", rep.ns["step_ours"], rep.ns["step_peer"],
                rep.ns["step_peer"] / rep.ns["step_ours"]);
    for (const char* n : {"128/40", "512/40", "2048/40", "512/20"}) {
        // The reporter keeps the time in the case's unit (microseconds).
        const double ours = rep.ns[std::string("turn_ours/") + n], peer = rep.ns[std::string("turn_peer/") + n];
        std::printf("turn %7s bodies/cell: ours %.1f us, peer %.1f us a step, peer / ours = %.2fx\n", n, ours, peer,
                    ours > 0 ? peer / ours : 0.0);
    }
    for (const char* n : {"128/40", "512/40", "2048/40"}) {
        const double ours = rep.ns[std::string("turn_integrate/") + n], peer = rep.ns[std::string("turn_peer/") + n];
        std::printf("turn %7s integration alone: %.1f us a step, %.0f%% of the peer's whole step\n", n, ours,
                    peer > 0 ? 100.0 * ours / peer : 0.0);
    }
    benchmark::Shutdown();
}
