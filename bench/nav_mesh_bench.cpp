// The navigation mesh's locate and path search beside Detour (Debian librecast-dev) on the same
// cells and links: square cells 80 units across over rolling ground, one Detour tile whose
// polygons are our cells (no rasterisation), "mountain" cells that the "normal" category may not
// enter (Detour: a polygon flag its filter excludes). Three kinds of mesh:
//   open       every cell open;
//   scattered  5% of the cells "mountain";
//   walled     "mountain" walls along every 16th row and column with a gap of 1 or 2 cells in
//              each 16 cells of wall, 6% scattered "mountain" cells, and in every 32 x 32 cells
//              a closed ring round a 3 x 3 pocket.
// Workloads: locate over points spread over the map or clustered round eight spots, and of points
// off the mesh at distances up to 4,000 units beyond its edges (ours alone); the animal's
// search (limit 10) towards targets at most 6 cells away; and between far pairs (two open cells
// drawn anywhere on the map) a full search (the route may hold every cell) and the animal's
// continued search (after each partial answer the head advances one step and the search runs
// again, no steering, up to 4,096 searches). Each case counts its answers ("hits"), so a fast
// wrong answer shows.
//
// After the timed cases the program prints, per mesh of the far pairs: the pairs a flood fill
// finds connected, how many of them each search reaches and how many a full search calls
// blocked, path lengths in cells as ratios to Detour's corridor (median and worst), and the
// median time of one query of each side. --seed=N and --sides=A,B,... choose other meshes than
// the default ones (seed 12345, sides 64, 128 and 180), --pairs=N the far pairs of the report.
//
// The two do not answer quite the same question: our locate takes the first cell holding the
// point and falls back to the nearest centre, Detour's nearest polygon within a box; our search
// is a depth-first walk that heads straight for the target, Detour's an A* over the whole mesh.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ai/navigation/nav_mesh.h"
#include "ai/navigation/nav_route.h"
#include "ai/navigation/path_search.h"
#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"
#include "tools/sector_writer.h"

#ifdef TW_HAVE_DETOUR
#include <recastnavigation/DetourNavMesh.h>
#include <recastnavigation/DetourNavMeshBuilder.h>
#include <recastnavigation/DetourNavMeshQuery.h>
#endif

namespace {

constexpr float cell_edge = 80.0f;     // units
constexpr u32 query_count = 1000;      // points and near pairs of a mesh; far pairs of a timed case
constexpr int near_cells = 6;          // near targets at most this many cells off in x and z
constexpr u32 continued_searches_max = 4096;
constexpr u32 wall_spacing = 16;       // walled: cells between walls
constexpr u32 pocket_block = 32;       // walled: one ringed pocket in each block of this many cells a side
constexpr u8 closed = nav_type_mountain_only;
constexpr u8 seek = 1;                 // the move request's mode

enum mesh_kind_t : int { open_mesh, scattered_mesh, walled_mesh };
const char* const kind_names[] = {"open", "scattered", "walled"};

u32 bench_seed = 12345;                       // --seed
std::vector<int> bench_sides = {64, 128, 180};  // --sides
u32 report_pairs = 2000;                      // --pairs

float ground(float x, float z)
{
    return 20.0f * std::sin(x * 0.004f) + 15.0f * std::cos(z * 0.003f) + 50.0f;
}

struct grid_t {
    mesh_kind_t kind = open_mesh;
    u32 side = 0;
    sector_source_t source;
    std::string bytes;
    std::vector<vec3> random_points, clustered_points;
    std::vector<std::pair<u32, u32>> near_pairs;   // start and target cells
    std::vector<std::pair<u32, u32>> far_pairs;
    std::vector<u32> component;                    // flood-fill component of each open cell
};

u32 cell_at(u32 side, u32 i, u32 j)
{
    return j * side + i;
}

// Closes cells of a walled mesh: the walls with their gaps, then the rings round the pockets.
void build_walls(grid_t* g, bench_lcg_t* lcg)
{
    std::vector<sector_cell_t>& cells = g->source.cells;
    const u32 side = g->side;
    for (u32 line = wall_spacing; line < side; line += wall_spacing)
        for (u32 from = 0; from < side; from += wall_spacing) {
            const u32 gap = lcg->next() < 0.5f ? 1 : 2;
            const u32 at = from + static_cast<u32>(lcg->next() * static_cast<float>(wall_spacing - gap));
            for (u32 k = from; k < std::min(side, from + wall_spacing); ++k) {
                if (k >= at && k < at + gap) continue;
                cells[cell_at(side, line, k)].type = closed;   // a wall along z
                cells[cell_at(side, k, line)].type = closed;   // a wall along x
            }
        }
    for (sector_cell_t& c : cells)
        if (lcg->next() < 0.06f) c.type = closed;
    for (u32 bj = 0; bj + pocket_block <= side; bj += pocket_block)
        for (u32 bi = 0; bi + pocket_block <= side; bi += pocket_block) {
            const u32 i0 = bi + 1 + static_cast<u32>(lcg->next() * 10.0f);   // clear of the walls
            const u32 j0 = bj + 1 + static_cast<u32>(lcg->next() * 10.0f);
            for (u32 j = j0; j < j0 + 5; ++j)
                for (u32 i = i0; i < i0 + 5; ++i)
                    cells[cell_at(side, i, j)].type = i == i0 || j == j0 || i == i0 + 4 || j == j0 + 4 ? closed : 0;
        }
}

// Labels the open cells by their 4-connected component (closed cells get no_cell).
void flood(grid_t* g)
{
    const u32 side = g->side, n = side * side;
    g->component.assign(n, nav_no_cell);
    std::vector<u32> todo;
    for (u32 seed = 0; seed < n; ++seed) {
        if (g->source.cells[seed].type || g->component[seed] != nav_no_cell) continue;
        g->component[seed] = seed;
        todo.push_back(seed);
        while (!todo.empty()) {
            const u32 c = todo.back();
            todo.pop_back();
            const u32 i = c % side, j = c / side;
            const u32 next[4] = {i > 0 ? c - 1 : nav_no_cell, i + 1 < side ? c + 1 : nav_no_cell,
                                 j > 0 ? c - side : nav_no_cell, j + 1 < side ? c + side : nav_no_cell};
            for (u32 m : next)
                if (m != nav_no_cell && !g->source.cells[m].type && g->component[m] == nav_no_cell) {
                    g->component[m] = seed;
                    todo.push_back(m);
                }
        }
    }
}

grid_t make_grid(mesh_kind_t kind, u32 side, u32 seed, u32 far_count)
{
    grid_t g;
    g.kind = kind;
    g.side = side;
    std::vector<float> xs(side + 1), zs(side + 1), heights;
    for (u32 i = 0; i <= side; ++i) xs[i] = zs[i] = cell_edge * static_cast<float>(i);
    for (u32 j = 0; j <= side; ++j)
        for (u32 i = 0; i <= side; ++i) heights.push_back(ground(xs[i], zs[j]));
    g.source = sector_grid(xs, zs, heights.data());
    bench_lcg_t lcg;
    lcg.s = seed + side * 7919u + static_cast<u32>(kind) * 104729u;
    if (kind == scattered_mesh)
        for (sector_cell_t& c : g.source.cells)
            if (lcg.next() < 0.05f) c.type = closed;
    if (kind == walled_mesh) build_walls(&g, &lcg);
    g.bytes = sector_ai_bytes(g.source);
    flood(&g);
    const float size = cell_edge * static_cast<float>(side);
    vec3 spots[8];
    for (vec3& s : spots) s = {lcg.range(0, size), 0, lcg.range(0, size)};
    for (u32 q = 0; q < query_count; ++q) {
        const float x = lcg.range(0, size), z = lcg.range(0, size);
        g.random_points.push_back({x, ground(x, z), z});
        const vec3& s = spots[q % 8];
        const float cx = std::fmin(std::fmax(s.x + lcg.range(-240, 240), 0.0f), size);
        const float cz = std::fmin(std::fmax(s.z + lcg.range(-240, 240), 0.0f), size);
        g.clustered_points.push_back({cx, ground(cx, cz), cz});
    }
    const auto draw = [&]() { return std::min(side - 1, static_cast<u32>(lcg.next() * static_cast<float>(side))); };
    while (g.near_pairs.size() < query_count) {
        const int i = static_cast<int>(draw()), j = static_cast<int>(draw());
        const int ti = i + static_cast<int>(lcg.range(-near_cells, near_cells + 1));
        const int tj = j + static_cast<int>(lcg.range(-near_cells, near_cells + 1));
        if (ti < 0 || tj < 0 || ti >= static_cast<int>(side) || tj >= static_cast<int>(side)) continue;
        const u32 a = cell_at(side, static_cast<u32>(i), static_cast<u32>(j));
        const u32 b = cell_at(side, static_cast<u32>(ti), static_cast<u32>(tj));
        if (g.source.cells[a].type || g.source.cells[b].type) continue;
        g.near_pairs.push_back({a, b});
    }
    while (g.far_pairs.size() < far_count) {
        const u32 a = cell_at(side, draw(), draw()), b = cell_at(side, draw(), draw());
        if (g.source.cells[a].type || g.source.cells[b].type || a == b) continue;
        g.far_pairs.push_back({a, b});
    }
    return g;
}

// The meshes are built on first use and kept for the program's run.
const grid_t& grid(mesh_kind_t kind, u32 side)
{
    static std::map<std::pair<int, u32>, std::unique_ptr<grid_t>> grids;
    std::unique_ptr<grid_t>& g = grids[{kind, side}];
    if (!g) g = std::make_unique<grid_t>(make_grid(kind, side, bench_seed, std::max(query_count, report_pairs)));
    return *g;
}

vec3 centre_of(const grid_t& g, u32 cell)
{
    const float x = (static_cast<float>(cell % g.side) + 0.5f) * cell_edge;
    const float z = (static_cast<float>(cell / g.side) + 0.5f) * cell_edge;
    return {x, ground(x, z), z};
}

bool connected(const grid_t& g, const std::pair<u32, u32>& pair)
{
    return g.component[pair.first] != nav_no_cell && g.component[pair.first] == g.component[pair.second];
}

// Runs one answer per query and counts the true ones as the case's hits.
template <typename F>
void count_hits(benchmark::State& state, size_t queries, F&& answer)
{
    u64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (size_t q = 0; q < queries; ++q) hits += answer(q) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

struct our_side_t {
    nav_mesh_t mesh;
    nav_route_t full;        // a route that may hold every cell
    nav_route_t animal;      // an animal's route: capacity 16, limit 10
};

our_side_t& ours(mesh_kind_t kind, u32 side)
{
    static std::map<std::pair<int, u32>, std::unique_ptr<our_side_t>> sides;
    std::unique_ptr<our_side_t>& o = sides[{kind, side}];
    if (o) return *o;
    o = std::make_unique<our_side_t>();
    bench_bind_host();
    const grid_t& g = grid(kind, side);
    if (!o->mesh.load_bytes(0, reinterpret_cast<const u8*>(g.bytes.data()), static_cast<u32>(g.bytes.size()), "bench"))
        std::printf("our mesh does not load\n");
    if (!o->full.init(side * side, 0, 0) || !o->animal.init(nav_route_capacity, 0, 0))
        std::printf("our routes are not made\n");
    o->animal.set_limit(nav_route_limit);
    return *o;
}

// The route back to one fresh step in the cell, aiming from the point.
void start_route(nav_route_t* route, u32 cell, const vec3& at)
{
    route->head = route->tail = 0;
    route->count = 1;
    route->first_step = 0;
    route->flags = 0;
    route->steps[0] = nav_step_t{0, cell, 0, 0, 0, nav_step_fresh};
    route->waypoints[0] = at;
}

// A full search between the pair: the route's cells when it reaches the target, else 0.
u32 full_search(our_side_t* o, const grid_t& g, const std::pair<u32, u32>& pair)
{
    start_route(&o->full, pair.first, centre_of(g, pair.first));
    const i32 r = path_search(&o->mesh, &o->full, {seek, centre_of(g, pair.second)}, nav_normal);
    return r == path_reached ? o->full.count : 0;
}

// The animal's continued search: the cells its head passed and its route holds on reaching the
// target, else 0.
u32 continued_search(our_side_t* o, const grid_t& g, const std::pair<u32, u32>& pair)
{
    nav_route_t& route = o->animal;
    start_route(&route, pair.first, centre_of(g, pair.first));
    const nav_move_request_t request{seek, centre_of(g, pair.second)};
    for (u32 walked = 0; walked < continued_searches_max; ++walked) {
        const i32 r = path_search(&o->mesh, &route, request, nav_normal);
        if (r == path_reached) return walked + route.count;
        if (r == path_blocked) return 0;
        (void)route.advance_head();
    }
    return 0;
}

mesh_kind_t kind_of(const benchmark::State& state)
{
    return static_cast<mesh_kind_t>(state.range(0));
}

void locate_ours(benchmark::State& state)
{
    const grid_t& g = grid(scattered_mesh, static_cast<u32>(state.range(1)));
    nav_mesh_t& mesh = ours(scattered_mesh, g.side).mesh;
    const std::vector<vec3>& points = state.range(2) ? g.clustered_points : g.random_points;
    count_hits(state, points.size(), [&](size_t q) {
        u32 cell = 0;
        bool inside = false;
        return mesh.locate(points[q], nav_normal, &cell, &inside) && inside;
    });
}

// Locate of points off the mesh (the nearest centre answers), the given distance beyond its
// edges: on every side and round the corners, along the whole side and past its ends. Distance 0
// is the random points inside. The counter "hits" counts the answers found outside.
void locate_off_ours(benchmark::State& state)
{
    const grid_t& g = grid(scattered_mesh, static_cast<u32>(state.range(0)));
    nav_mesh_t& mesh = ours(scattered_mesh, g.side).mesh;
    const float out = static_cast<float>(state.range(1));
    if (out <= 0) {
        count_hits(state, g.random_points.size(), [&](size_t q) {
            u32 cell = 0;
            bool inside = false;
            return mesh.locate(g.random_points[q], nav_normal, &cell, &inside) && inside;
        });
        return;
    }
    const float size = cell_edge * static_cast<float>(g.side);
    std::vector<vec3> points;
    for (size_t q = 0; q < g.random_points.size(); ++q) {
        // The inside point's x (or z) spread 20% past both ends of the side.
        const float along = g.random_points[q].x * 1.4f - 0.2f * size;
        switch (q % 4) {
        case 0: points.push_back({-out, 0, along}); break;
        case 1: points.push_back({size + out, 0, along}); break;
        case 2: points.push_back({along, 0, -out}); break;
        default: points.push_back({along, 0, size + out}); break;
        }
    }
    count_hits(state, points.size(), [&](size_t q) {
        u32 cell = 0;
        bool inside = true;
        return mesh.locate(points[q], nav_normal, &cell, &inside) && !inside;
    });
}

void near_ours(benchmark::State& state)
{
    const grid_t& g = grid(kind_of(state), static_cast<u32>(state.range(1)));
    our_side_t& o = ours(g.kind, g.side);
    count_hits(state, g.near_pairs.size(), [&](size_t q) {
        start_route(&o.animal, g.near_pairs[q].first, centre_of(g, g.near_pairs[q].first));
        return path_search(&o.mesh, &o.animal, {seek, centre_of(g, g.near_pairs[q].second)}, nav_normal) ==
               path_reached;
    });
}

void full_ours(benchmark::State& state)
{
    const grid_t& g = grid(kind_of(state), static_cast<u32>(state.range(1)));
    our_side_t& o = ours(g.kind, g.side);
    count_hits(state, query_count, [&](size_t q) { return full_search(&o, g, g.far_pairs[q]) > 0; });
}

void continued_ours(benchmark::State& state)
{
    const grid_t& g = grid(kind_of(state), static_cast<u32>(state.range(1)));
    our_side_t& o = ours(g.kind, g.side);
    count_hits(state, query_count, [&](size_t q) { return continued_search(&o, g, g.far_pairs[q]) > 0; });
}

#ifdef TW_HAVE_DETOUR
constexpr float detour_ch = 0.5f;   // y quantum of the polygon vertices
constexpr u16 walkable = 1, mountain = 2;
constexpr int detour_nodes = 65535;  // the query's node pool: every cell of the largest mesh

struct detour_t {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    dtPolyRef base = 0;
    std::vector<dtPolyRef> path;
};

detour_t& detour(mesh_kind_t kind, u32 side)
{
    static std::map<std::pair<int, u32>, std::unique_ptr<detour_t>> meshes;
    std::unique_ptr<detour_t>& d = meshes[{kind, side}];
    if (d) return *d;
    d = std::make_unique<detour_t>();
    const sector_source_t& s = grid(kind, side).source;
    std::vector<unsigned short> verts, polys, flags;
    std::vector<unsigned char> areas;
    for (size_t p = 0; p + 2 < s.points.size(); p += 3) {
        verts.push_back(static_cast<unsigned short>(s.points[p] / cell_edge * 8.0f));
        verts.push_back(static_cast<unsigned short>(s.points[p + 1] / detour_ch));
        verts.push_back(static_cast<unsigned short>(s.points[p + 2] / cell_edge * 8.0f));
    }
    for (const sector_cell_t& c : s.cells) {
        for (const sector_edge_t& e : c.edges) polys.push_back(static_cast<unsigned short>(e.corner));
        for (const sector_edge_t& e : c.edges)
            polys.push_back(e.flags & 1 ? static_cast<unsigned short>(e.neighbour_cell) : 0xffff);
        flags.push_back(c.type ? mountain : walkable);
        areas.push_back(0);
    }
    dtNavMeshCreateParams params{};
    params.verts = verts.data();
    params.vertCount = static_cast<int>(verts.size() / 3);
    params.polys = polys.data();
    params.polyFlags = flags.data();
    params.polyAreas = areas.data();
    params.polyCount = static_cast<int>(s.cells.size());
    params.nvp = 4;
    params.bmin[0] = params.bmin[1] = params.bmin[2] = 0.0f;
    params.bmax[0] = params.bmax[2] = cell_edge * static_cast<float>(side);
    params.bmax[1] = 200.0f;
    params.walkableHeight = 2.0f;
    params.walkableRadius = 0.5f;
    params.walkableClimb = 1.0f;
    params.cs = cell_edge / 8.0f;
    params.ch = detour_ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    d->mesh = dtAllocNavMesh();
    d->query = dtAllocNavMeshQuery();
    if (!dtCreateNavMeshData(&params, &data, &size) || dtStatusFailed(d->mesh->init(data, size, DT_TILE_FREE_DATA)) ||
        dtStatusFailed(d->query->init(d->mesh, detour_nodes)))
        std::printf("the Detour mesh does not build\n");
    d->filter.setIncludeFlags(walkable);
    d->base = d->mesh->getPolyRefBase(d->mesh->getTileAt(0, 0, 0));
    d->path.resize(side * side);
    return *d;
}

// Detour's corridor between the pair: its polygons when it ends in the target, else 0.
u32 detour_path(detour_t* d, const grid_t& g, const std::pair<u32, u32>& pair)
{
    const vec3 a = centre_of(g, pair.first), b = centre_of(g, pair.second);
    int count = 0;
    d->query->findPath(d->base | pair.first, d->base | pair.second, &a.x, &b.x, &d->filter, d->path.data(), &count,
                       static_cast<int>(d->path.size()));
    return count > 0 && d->path[static_cast<size_t>(count - 1)] == (d->base | pair.second) ? static_cast<u32>(count) : 0;
}

void locate_peer(benchmark::State& state)
{
    const grid_t& g = grid(scattered_mesh, static_cast<u32>(state.range(1)));
    detour_t& d = detour(scattered_mesh, g.side);
    const std::vector<vec3>& points = state.range(2) ? g.clustered_points : g.random_points;
    const float extents[3] = {1.0f, 200.0f, 1.0f};
    count_hits(state, points.size(), [&](size_t q) {
        dtPolyRef ref = 0;
        float nearest[3];
        bool over = false;
        d.query->findNearestPoly(&points[q].x, extents, &d.filter, &ref, nearest, &over);
        return ref && over;
    });
}

void near_peer(benchmark::State& state)
{
    const grid_t& g = grid(kind_of(state), static_cast<u32>(state.range(1)));
    detour_t& d = detour(g.kind, g.side);
    count_hits(state, g.near_pairs.size(), [&](size_t q) { return detour_path(&d, g, g.near_pairs[q]) > 0; });
}

void full_peer(benchmark::State& state)
{
    const grid_t& g = grid(kind_of(state), static_cast<u32>(state.range(1)));
    detour_t& d = detour(g.kind, g.side);
    count_hits(state, query_count, [&](size_t q) { return detour_path(&d, g, g.far_pairs[q]) > 0; });
}
#endif

double median(std::vector<double> v)
{
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// One query's answer and its time in microseconds.
template <typename F>
u32 timed(F&& query, double* us)
{
    const auto start = std::chrono::steady_clock::now();
    const u32 answer = query();
    *us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    return answer;
}

// The far pairs' figures of one mesh (see the file's head).
void report_mesh(mesh_kind_t kind, u32 side)
{
    const grid_t& g = grid(kind, side);
    our_side_t& o = ours(kind, side);
    u32 pairs = 0, reachable = 0, full_reached = 0, full_blocked = 0, continued_reached = 0, unlinked_reached = 0;
    std::vector<double> full_us, continued_ratio, full_ratio;
    double full_worst = 0, continued_worst = 0;
#ifdef TW_HAVE_DETOUR
    detour_t& d = detour(kind, side);
    std::vector<double> peer_us;
    u32 peer_reached = 0;
#endif
    for (u32 q = 0; q < report_pairs; ++q) {
        const std::pair<u32, u32>& pair = g.far_pairs[q];
        ++pairs;
        const bool linked = connected(g, pair);
        reachable += linked ? 1 : 0;
        double us = 0;
        const u32 full = timed([&] { return full_search(&o, g, pair); }, &us);
        if (!linked) {
            unlinked_reached += full ? 1 : 0;
            continue;
        }
        const u32 continued = continued_search(&o, g, pair);
        full_us.push_back(us);
        full_reached += full ? 1 : 0;
        full_blocked += full ? 0 : 1;
        continued_reached += continued ? 1 : 0;
#ifdef TW_HAVE_DETOUR
        const u32 peer = timed([&] { return detour_path(&d, g, pair); }, &us);
        peer_us.push_back(us);
        peer_reached += peer ? 1 : 0;
        if (!peer) continue;
        if (full) {
            full_ratio.push_back(static_cast<double>(full) / peer);
            full_worst = std::max(full_worst, full_ratio.back());
        }
        if (continued) {
            continued_ratio.push_back(static_cast<double>(continued) / peer);
            continued_worst = std::max(continued_worst, continued_ratio.back());
        }
#endif
    }
    std::printf("%s %u x %u, %u far pairs, %u connected (flood fill), %u others reached by mistake:\n",
                kind_names[kind], side, side, pairs, reachable, unlinked_reached);
    std::printf("  full search: %u reached, %u blocked; median %.2f us a query", full_reached, full_blocked,
                median(full_us));
#ifdef TW_HAVE_DETOUR
    std::printf(" (Detour %.2f us, %u reached; peer / ours = %.2fx); path / Detour's: median %.4f, worst %.2f\n",
                median(peer_us), peer_reached, median(peer_us) / std::max(median(full_us), 1e-9), median(full_ratio),
                full_worst);
    std::printf("  continued search: %u reached (%.2f%%); path / Detour's: median %.4f, worst %.2f\n",
                continued_reached, reachable ? 100.0 * continued_reached / reachable : 0.0, median(continued_ratio),
                continued_worst);
#else
    std::printf("\n  continued search: %u reached (%.2f%%)\n", continued_reached,
                reachable ? 100.0 * continued_reached / reachable : 0.0);
#endif
}

// Takes our own flags out of argv before Google Benchmark reads the rest.
void read_flags(int* argc, char** argv)
{
    int kept = 1;
    for (int a = 1; a < *argc; ++a) {
        const char* arg = argv[a];
        if (std::strncmp(arg, "--seed=", 7) == 0) {
            bench_seed = static_cast<u32>(std::strtoul(arg + 7, nullptr, 10));
        } else if (std::strncmp(arg, "--pairs=", 8) == 0) {
            report_pairs = static_cast<u32>(std::strtoul(arg + 8, nullptr, 10));
        } else if (std::strncmp(arg, "--sides=", 8) == 0) {
            bench_sides.clear();
            for (const char* at = arg + 8; *at;) {
                char* end = nullptr;
                const long side = std::strtol(at, &end, 10);
                if (end == at) break;
                if (side >= 2 && side <= 180) bench_sides.push_back(static_cast<int>(side));
                at = *end == ',' ? end + 1 : end;
            }
        } else {
            argv[kept++] = argv[a];
        }
    }
    *argc = kept;
}

void register_cases()
{
    for (int side : {16, 64, 128})
        for (int clustered : {0, 1}) {
            benchmark::RegisterBenchmark("locate_ours", locate_ours)->Args({scattered_mesh, side, clustered});
#ifdef TW_HAVE_DETOUR
            benchmark::RegisterBenchmark("locate_peer", locate_peer)->Args({scattered_mesh, side, clustered});
#endif
        }
    // The demo valley's mesh is 64 x 64 cells of 80 units.
    for (int out : {0, 100, 1000, 2000, 4000})
        benchmark::RegisterBenchmark("locate_off_ours", locate_off_ours)->Args({64, out});
    for (int kind : {open_mesh, scattered_mesh, walled_mesh})
        for (int side : bench_sides) {
            benchmark::RegisterBenchmark("near_ours", near_ours)->Args({kind, side});
            benchmark::RegisterBenchmark("full_ours", full_ours)->Args({kind, side});
            benchmark::RegisterBenchmark("continued_ours", continued_ours)->Args({kind, side});
#ifdef TW_HAVE_DETOUR
            benchmark::RegisterBenchmark("near_peer", near_peer)->Args({kind, side});
            benchmark::RegisterBenchmark("full_peer", full_peer)->Args({kind, side});
#endif
        }
}

}  // namespace

int main(int argc, char** argv)
{
    read_flags(&argc, argv);
    register_cases();
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto per_query = [&](const std::string& name, double queries) { return reporter.ns[name] / queries / 1000.0; };
    for (int side : {16, 64, 128}) {
        for (int spread : {0, 1}) {
            const std::string tail = "/1/" + std::to_string(side) + "/" + std::to_string(spread);
            const double o = reporter.ns["locate_ours" + tail], p = reporter.ns["locate_peer" + tail];
            if (o > 0 && p > 0)
                std::printf("locate %d x %d cells, %s points: peer / ours = %.2fx\n", side, side,
                            spread ? "clustered" : "random", p / o);
        }
    }
    for (int kind : {open_mesh, scattered_mesh, walled_mesh})
        for (int side : bench_sides) {
            char tail[32];
            std::snprintf(tail, sizeof tail, "/%d/%d", kind, side);
            const double n = query_count;
            for (const char* work : {"near", "full"}) {
                const double o = per_query(std::string(work) + "_ours" + tail, n);
                const double p = per_query(std::string(work) + "_peer" + tail, n);
                if (o > 0)
                    std::printf("%s %s %d x %d: %.2f us a query, Detour %.2f us: peer / ours = %.2fx\n", work,
                                kind_names[kind], side, side, o, p, p / o);
            }
            const double c = per_query(std::string("continued_ours") + tail, n);
            if (c > 0) std::printf("continued %s %d x %d: %.2f us a query\n", kind_names[kind], side, side, c);
        }
    if (report_pairs > 0)
        for (int kind : {open_mesh, scattered_mesh, walled_mesh})
            for (int side : bench_sides) report_mesh(static_cast<mesh_kind_t>(kind), static_cast<u32>(side));
    benchmark::Shutdown();
    return 0;
}
