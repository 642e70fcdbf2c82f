// libFuzzer target of the physics processor's queries: the bytes are read as lines of queries,
// each a word and up to six numbers (read as C reads them: "nan", "inf", hexadecimal floats and
// numbers below the smallest normal float included), run against one small scene
// (tests/world/physics/query_scene.h): a rolling mesh ground with its flat walk, boxes and balls
// in the static tree, a box with a body, and an empty grid that every query is offered.
//
//   trace   x y z  x y z      phys_trace from one point to the other
//   clear   x y z  x y z      phys_line_clear
//   sweep   x y z  x y z      phys_move_geom of a 2-unit box, 25 units a test
//   sphere  x y z  r          phys_sphere_query
//   overlap x y z             phys_test_overlap of the 2-unit box
//   box     x y z  x y z      phys_box_query from the low corner to the high one
//
// Whatever the numbers, every query ends (CI's fuzz step fails an input that runs past its
// per-input time), offers each geom to the filter once at most, opens each node of the static
// tree and of the mesh's walk once at most and tests at most 4096 placements (and the halvings
// of a blocked step) on a sweep's way; a query with a number that is not finite meets nothing.
// An input with at least one query line is taken; its first 8 queries are run.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/map_fuzz.h"
#include "tests/world/physics/query_scene.h"
#include "world/physics/phys_scratch.h"

namespace {

constexpr int numbers_per_query = 6;
// Queries run of one input at most: the rest of its lines are read but not run, so that an
// input of long sweeps takes a bounded time (a 1e30-unit sweep tests up to 4096 placements).
constexpr int queries_per_input = 8;

// The scene, built once a run; its geoms stay filed for the run's life.
query_scene_t& scene()
{
    static query_scene_t* made = nullptr;
    if (!made) {
        made = new query_scene_t();
        if (!made->ready) std::abort();
    }
    return *made;
}

bool finite3(const vec3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Runs one query and traps when its work passes a bound or it leaves a query open.
template <class query_fn> void run(query_scene_t& s, u32 placements, query_fn&& query)
{
    if (!s.within_bounds(s.run(query), placements)) __builtin_trap();
    if (s.proc.running() || phys_api_geom) __builtin_trap();
}

void query(query_scene_t& s, const std::string& word, const float* n)
{
    physproc* proc = &s.proc;
    const vec3 a(n[0], n[1], n[2]), b(n[3], n[4], n[5]);
    const bool finite = finite3(a) && finite3(b) && finite3(b - a);
    const u32 geoms = static_cast<u32>(s.filed.size());
    if (word == "trace") {
        const cd_hit_t* hit = nullptr;
        run(s, 0, [&](const cd_filter_t* f) { hit = phys_trace(proc, &a, &b, f, nullptr, 0, 0); });
        if (!finite && hit) __builtin_trap();
    } else if (word == "clear") {
        u32 clear = 0;
        run(s, 0, [&](const cd_filter_t* f) { clear = phys_line_clear(proc, &a, &b, f, nullptr, 0, 0); });
        if (!finite && clear != 1) __builtin_trap();
    } else if (word == "sweep") {
        phys_motion_t from, to, reached;
        from.position = a;
        to.position = b;
        const cd_hit_t* hit = nullptr;
        run(s, query_scene_t::sweep_placements * geoms,
            [&](const cd_filter_t* f) { hit = phys_move_geom(proc, &from, &to, s.probe, 25.0f, 0.0f, f, &reached); });
        if (!finite && (hit || std::memcmp(&reached.position, &a, sizeof a) != 0)) __builtin_trap();
    } else if (word == "sphere" || word == "box") {
        bmem_manager_t nodes;
        vptrlist_t found;
        if (!nodes.set_pars(vptrlist_t::node_size, 16) || !found.set_pool(&nodes)) return;
        const bool sphere = word == "sphere";
        run(s, 0, [&](const cd_filter_t* f) {
            if (sphere) (void)phys_sphere_query(proc, &a, n[3], &found, f);
            else (void)phys_box_query(proc, &a, &b, &found, f);
        });
        const bool asked_finite = sphere ? finite3(a) && std::isfinite(n[3]) : finite3(a) && finite3(b);
        if (!asked_finite && !found.empty()) __builtin_trap();
        found.remove_all();
    } else if (word == "overlap") {
        phys_motion_t at;
        at.position = a;
        bool free_place = false;
        run(s, geoms, [&](const cd_filter_t* f) { free_place = phys_test_overlap(proc, &at, s.probe, f); });
        if (!finite3(a) && free_place) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    query_scene_t& s = scene();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    int queries = 0;
    while (at < text.size() && queries < queries_per_input) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        const size_t word_end = line.find(' ');
        const std::string word = line.substr(0, word_end);
        if (word != "trace" && word != "clear" && word != "sweep" && word != "sphere" && word != "overlap" &&
            word != "box")
            continue;
        float n[numbers_per_query] = {};
        const char* p = word_end == std::string::npos ? "" : line.c_str() + word_end;
        for (float& v : n) {
            char* next = nullptr;
            v = std::strtof(p, &next);
            if (next == p) break;
            p = next;
        }
        fuzz_accept();
        query(s, word, n);
        ++queries;
    }
    s.grid->purge_cells(true);   // the empty cells of this input's regions
    fuzz_forget_messages();
    return 0;
}
