// The navigation mesh's locate and path search beside Detour (Debian librecast-dev) on the same
// grids: square cells 80 units across over rolling ground, 5% of them "mountain" cells that the
// "normal" category may not enter (Detour: a polygon flag its filter excludes). Grids of 16, 64
// and 128 cells a side; query points spread over the whole map or clustered round eight spots;
// path searches between cells at most 6 apart. Each case counts its answers ("hits": points
// inside a cell, searches that reach the target cell), so a fast wrong answer shows.
//
// The two do not answer quite the same question: our locate takes the first cell holding the
// point and falls back to the nearest centre, Detour's nearest polygon within a box; our search
// is a bounded depth-first walk (limit 10 steps), Detour's an A* over the whole mesh.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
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

constexpr float cell_edge = 80.0f;    // units
constexpr u32 query_count = 1000;
constexpr u32 max_path = 256;         // Detour's path buffer
constexpr int near_cells = 6;         // path targets at most this many cells off in x and z

float ground(float x, float z)
{
    return 20.0f * std::sin(x * 0.004f) + 15.0f * std::cos(z * 0.003f) + 50.0f;
}

struct grid_t {
    u32 side = 0;
    sector_source_t source;
    std::string bytes;
    std::vector<vec3> random_points, clustered_points;
    std::vector<std::pair<u32, u32>> pairs;   // start and target cells
};

grid_t make_grid(u32 side)
{
    grid_t g;
    g.side = side;
    std::vector<float> xs(side + 1), zs(side + 1), heights;
    for (u32 i = 0; i <= side; ++i) xs[i] = zs[i] = cell_edge * static_cast<float>(i);
    for (u32 j = 0; j <= side; ++j)
        for (u32 i = 0; i <= side; ++i) heights.push_back(ground(xs[i], zs[j]));
    g.source = sector_grid(xs, zs, heights.data());
    bench_lcg_t lcg;
    for (sector_cell_t& c : g.source.cells)
        if (lcg.next() < 0.05f) c.type = nav_type_mountain_only;
    g.bytes = sector_ai_bytes(g.source);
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
    while (g.pairs.size() < query_count) {
        const int i = static_cast<int>(lcg.next() * side), j = static_cast<int>(lcg.next() * side);
        const int ti = i + static_cast<int>(lcg.range(-near_cells, near_cells + 1));
        const int tj = j + static_cast<int>(lcg.range(-near_cells, near_cells + 1));
        if (ti < 0 || tj < 0 || ti >= static_cast<int>(side) || tj >= static_cast<int>(side)) continue;
        const u32 a = static_cast<u32>(j) * side + static_cast<u32>(i), b = static_cast<u32>(tj) * side + static_cast<u32>(ti);
        if (g.source.cells[a].type || g.source.cells[b].type) continue;
        g.pairs.push_back({a, b});
    }
    return g;
}

const grid_t& grid(u32 side)
{
    static grid_t g16 = make_grid(16), g64 = make_grid(64), g128 = make_grid(128);
    return side == 16 ? g16 : side == 64 ? g64 : g128;
}

vec3 centre_of(const grid_t& g, u32 cell)
{
    const float x = (static_cast<float>(cell % g.side) + 0.5f) * cell_edge;
    const float z = (static_cast<float>(cell / g.side) + 0.5f) * cell_edge;
    return {x, ground(x, z), z};
}

nav_mesh_t& our_mesh(u32 side)
{
    static nav_mesh_t meshes[3];
    nav_mesh_t& m = meshes[side == 16 ? 0 : side == 64 ? 1 : 2];
    if (m.empty()) {
        bench_bind_host();
        const std::string& b = grid(side).bytes;
        if (!m.load_bytes(0, reinterpret_cast<const u8*>(b.data()), static_cast<u32>(b.size()), "bench"))
            std::printf("our mesh does not load\n");
    }
    return m;
}

void locate_ours(benchmark::State& state)
{
    const u32 side = static_cast<u32>(state.range(0));
    const grid_t& g = grid(side);
    nav_mesh_t& mesh = our_mesh(side);
    const std::vector<vec3>& points = state.range(1) ? g.clustered_points : g.random_points;
    u64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const vec3& p : points) {
            u32 cell = 0;
            bool inside = false;
            if (mesh.locate(p, nav_normal, &cell, &inside) && inside) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void path_ours(benchmark::State& state)
{
    const u32 side = static_cast<u32>(state.range(0));
    const grid_t& g = grid(side);
    nav_mesh_t& mesh = our_mesh(side);
    std::unique_ptr<nav_route_t[]> routes(new nav_route_t[g.pairs.size()]);
    for (size_t q = 0; q < g.pairs.size(); ++q) {
        if (!routes[q].init(nav_route_capacity, 0, g.pairs[q].first)) return;
        routes[q].set_limit(nav_route_limit);
    }
    u64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (size_t q = 0; q < g.pairs.size(); ++q) {
            nav_route_t& route = routes[q];
            route.reset();
            route.set_current_waypoint(centre_of(g, g.pairs[q].first));
            if (path_search(&mesh, &route, {1, centre_of(g, g.pairs[q].second)}, nav_normal) == path_reached) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

#ifdef TW_HAVE_DETOUR
constexpr float detour_ch = 0.5f;   // y quantum of the polygon vertices
constexpr u16 walkable = 1, mountain = 2;

struct detour_t {
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
};

detour_t& detour(u32 side)
{
    static detour_t meshes[3];
    detour_t& d = meshes[side == 16 ? 0 : side == 64 ? 1 : 2];
    if (d.mesh) return d;
    const grid_t& g = grid(side);
    const sector_source_t& s = g.source;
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
    d.mesh = dtAllocNavMesh();
    d.query = dtAllocNavMeshQuery();
    if (!dtCreateNavMeshData(&params, &data, &size) || dtStatusFailed(d.mesh->init(data, size, DT_TILE_FREE_DATA)) ||
        dtStatusFailed(d.query->init(d.mesh, 65535)))
        std::printf("the Detour mesh does not build\n");
    d.filter.setIncludeFlags(walkable);
    return d;
}

void locate_peer(benchmark::State& state)
{
    const u32 side = static_cast<u32>(state.range(0));
    const grid_t& g = grid(side);
    detour_t& d = detour(side);
    const std::vector<vec3>& points = state.range(1) ? g.clustered_points : g.random_points;
    const float extents[3] = {1.0f, 200.0f, 1.0f};
    u64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const vec3& p : points) {
            dtPolyRef ref = 0;
            float nearest[3];
            bool over = false;
            d.query->findNearestPoly(&p.x, extents, &d.filter, &ref, nearest, &over);
            if (ref && over) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}

void path_peer(benchmark::State& state)
{
    const u32 side = static_cast<u32>(state.range(0));
    const grid_t& g = grid(side);
    detour_t& d = detour(side);
    const dtMeshTile* tile = d.mesh->getTileAt(0, 0, 0);
    const dtPolyRef base = d.mesh->getPolyRefBase(tile);
    std::vector<dtPolyRef> path(max_path);
    u64 hits = 0;
    for (auto _ : state) {
        hits = 0;
        for (const auto& [from, to] : g.pairs) {
            const vec3 a = centre_of(g, from), b = centre_of(g, to);
            int count = 0;
            d.query->findPath(base | from, base | to, &a.x, &b.x, &d.filter, path.data(), &count, max_path);
            if (count > 0 && path[static_cast<size_t>(count - 1)] == (base | to)) ++hits;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
#endif

void grids(benchmark::internal::Benchmark* b)
{
    for (int side : {16, 64, 128})
        for (int clustered : {0, 1}) b->Args({side, clustered});
}

void path_grids(benchmark::internal::Benchmark* b)
{
    for (int side : {16, 64, 128}) b->Args({side});
}

}  // namespace

BENCHMARK(locate_ours)->Apply(grids);
BENCHMARK(path_ours)->Apply(path_grids);
#ifdef TW_HAVE_DETOUR
BENCHMARK(locate_peer)->Apply(grids);
BENCHMARK(path_peer)->Apply(path_grids);
#endif

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
#ifdef TW_HAVE_DETOUR
    for (const char* side : {"16", "64", "128"}) {
        for (const char* spread : {"0", "1"}) {
            const std::string tail = std::string("/") + side + "/" + spread;
            const double ours = reporter.ns["locate_ours" + tail], peer = reporter.ns["locate_peer" + tail];
            if (ours > 0)
                std::printf("locate %s x %s cells, %s points: peer / ours = %.2fx\n", side, side,
                            spread[0] == '1' ? "clustered" : "random", peer / ours);
        }
        const double ours = reporter.ns[std::string("path_ours/") + side], peer = reporter.ns[std::string("path_peer/") + side];
        if (ours > 0) std::printf("path search %s x %s cells: peer / ours = %.2fx\n", side, side, peer / ours);
    }
#else
    std::printf("built without Detour (librecast-dev): no ratios\n");
#endif
    return 0;
}
