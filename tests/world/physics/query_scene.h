// A small scene for the physics processor's queries, shared by the tests of the queries on
// damaged segments, points and boxes and by the trace fuzz target, with the counts of a query's
// work and the bounds they must keep.
//
// Top view, over a rolling ground of 12 x 12 quads of 20 units (x and z from -120 to 120, heights
// -6 to 6): five boxes and six balls on it, and a box with a body hovering over its middle; and a
// grid geom that holds nothing, which every query is offered (its bounds have no order). The
// twelve static geoms make a tree whose four-wide nodes leave slots unused.
//
//   z  120 +-------------------------------------+
//          | (b)-90,90     [B]-10,80     (b)80,90 |
//          |  (b)-60,40        [B]40,60           |
//          |           [B]-20,10  (b)30,0         |
//          |            [body] 0,25 over 0,0      |
//          |  [B]-70,-50  (b)-10,-40   [B]70,-20  |
//          |                  (b)20,-90           |
//     -120 +-------------------------------------+  x from -120 to 120
#pragma once

#include <cmath>
#include <vector>

#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_mesh.h"
#include "world/collision/cd_geo_sphere.h"
#include "world/collision/grid_geo.h"
#include "world/physics/map_collide.h"
#include "world/physics/phys_body.h"
#include "world/physics/physproc.h"

// A grid geom without grid objects: filed as unbounded, it is offered to every query and
// builds an empty cell for each new region asked of it.
class empty_grid_t : public grid_geo_t {
public:
    empty_grid_t() : grid_geo_t(nullptr) { set_name("empty_grid_t"); }
    cd_cell_list_t* make_grid() override { return nullptr; }
    void fill_cell(const cd_bvnode_t*, grid_cell_t*) override {}
};

struct query_scene_t {
    // A sweep tests at most 4096 placements on its way and halves a blocked step a few times on
    // top; each placement meets every candidate once.
    static constexpr u32 sweep_placements = 4096 + 64;

    physproc proc;
    std::vector<vec3> corners;      // the ground's
    std::vector<u16> indices;
    cd_geo_mesh_t* ground = nullptr;   // filed; released at the end
    std::vector<cd_geo_t*> filed;      // every filed geom, the ground first; released at the end
    phys_body_t body;                  // the hovering box's
    cd_geo_box_t* probe = nullptr;     // the sweeps' and overlap tests' 2-unit box, not filed
    empty_grid_t* grid = nullptr;      // filed; its cells are purged with purge_cells
    bool ready = false;                // every geom was made and filed

    query_scene_t()
    {
        constexpr int quads = 12;
        for (int z = 0; z <= quads; ++z)
            for (int x = 0; x <= quads; ++x) {
                const float fx = static_cast<float>(x), fz = static_cast<float>(z);
                corners.push_back(vec3(fx * 20.0f - 120.0f, 6.0f * std::sin(fx * 0.7f) * std::cos(fz * 0.5f),
                                       fz * 20.0f - 120.0f));
            }
        for (int z = 0; z < quads; ++z)
            for (int x = 0; x < quads; ++x) {
                const u16 a = static_cast<u16>(z * (quads + 1) + x), b = static_cast<u16>(a + 1);
                const u16 c = static_cast<u16>(a + quads + 1), d = static_cast<u16>(c + 1);
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        ground = new cd_geo_mesh_t(1);
        if (!ground) return;
        if (!ground->add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                              static_cast<u32>(indices.size()), nullptr, 0, nullptr, 0)) {
            ground->release(1);
            ground = nullptr;
            return;
        }
        ground->build_tree(0.0f, 4);
        bool ok = ground->walk.ready() && file(ground);
        const vec3 boxes[][2] = {{{-20, 10, 10}, {12, 20, 12}}, {{40, 8, 60}, {16, 16, 10}}, {{-70, 5, -50}, {8, 10, 8}},
                                 {{-10, 6, 80}, {10, 12, 10}}, {{70, 6, -20}, {6, 12, 14}}};
        for (const auto& b : boxes) ok = file(box_at(b[0], b[1])) && ok;
        const vec3 balls[] = {{-60, 8, 40}, {30, 5, 0}, {-10, 7, -40}, {-90, 6, 90}, {80, 6, 90}, {20, 6, -90}};
        for (const vec3& at : balls) {
            cd_geo_sphere_t* s = new cd_geo_sphere_t(5.0f, nullptr, -1, -1);
            if (s) s->set_position(&at);
            ok = file(s) && ok;
        }
        cd_geo_box_t* hover = box_at({0, 25, 0}, {4, 4, 4});
        if (hover) {
            (void)body.set_box_mass(&hover->size, 1.0f);
            body.attach_geom(hover);
        }
        ok = file(hover) && ok;
        grid = new empty_grid_t();
        ok = file(grid) && ok;
        probe = box_at({500, 500, 500}, {2, 2, 2});
        ready = ok && probe;
    }
    ~query_scene_t()
    {
        for (cd_geo_t* g : filed) {
            (void)proc.remove_geom(g);
            if (g->body) g->body->detach_geom();
            g->release(1);
        }
        if (probe) probe->release(1);
    }
    query_scene_t(const query_scene_t&) = delete;
    query_scene_t& operator=(const query_scene_t&) = delete;

    // What one query did: the candidates offered to its filter, the static tree's and the mesh
    // walk's nodes opened, the placements its sweeps tested (the narrow phase's body queries).
    struct work_t {
        u32 offered = 0;
        u64 tree_nodes = 0;
        u64 walk_nodes = 0;
        u32 placements = 0;
    };
    // Runs query (given the counting filter, which finds every candidate solid) and counts its work.
    template <class query_fn> work_t run(query_fn&& query)
    {
        work_t w;
        const cd_filter_t filter{&count_offers, reinterpret_cast<uintptr_t>(&w.offered)};
        const u64 tree0 = proc.statics_tree().nodes_opened(), walk0 = ground->walk.nodes_opened();
        u32 before[cd_stat_count], after[cd_stat_count];
        physproc_stats_get(before);
        query(&filter);
        physproc_stats_get(after);
        w.tree_nodes = proc.statics_tree().nodes_opened() - tree0;
        w.walk_nodes = ground->walk.nodes_opened() - walk0;
        w.placements = after[0] - before[0];
        return w;
    }
    // Whether the work keeps its bounds: each filed geom offered once at most, each node of the
    // tree and of the walk opened once at most, at most `placements` placements.
    bool within_bounds(const work_t& w, u32 placements) const
    {
        return w.offered <= filed.size() && w.tree_nodes <= proc.statics_tree().wide_nodes() &&
               w.walk_nodes <= ground->walk.node_count && w.placements <= placements;
    }

    // Whether some filed geom, tested on its own without the broad phase, is hit by the segment.
    bool any_geom_hit(const vec3& from, const vec3& to) const
    {
        for (cd_geo_t* g : filed) {
            cd_hit_t rec;
            vec3 point;
            if (geom_collide_segment(g, &from, &to, &rec, &point, nullptr, 0, 0)) return true;
        }
        return false;
    }
    // Whether the probe placed at the point overlaps some filed geom, each tested on its own.
    bool probe_overlaps_at(const vec3& at) const
    {
        for (cd_geo_t* g : filed)
            if (map_collide_body(probe, g, &at, 0, nullptr)) return true;
        return false;
    }

private:
    static u32 count_offers(uintptr_t argument, const cd_geo_t*, const cd_geo_t*)
    {
        ++*reinterpret_cast<u32*>(argument);
        return cd_solid;
    }
    static cd_geo_box_t* box_at(const vec3& centre, const vec3& size)
    {
        cd_geo_box_t* b = cd_geo_box_t::build(&size, nullptr, -1, -1);
        if (b) b->set_position(&centre);
        return b;
    }
    bool file(cd_geo_t* g)
    {
        if (!g) return false;
        if (!proc.insert_geom(g)) {
            g->release(1);
            return false;
        }
        filed.push_back(g);
        return true;
    }
};
