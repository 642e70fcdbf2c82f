// Grid geom: cells cached per region and reused within their margin, grid objects pooled by
// key up to the pool limit, idle cells purged, failed loads, and primitives of the grid
// objects reached through the cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "module/base/host_table.h"
#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_bvtree.h"
#include "world/collision/cd_prim_cursor.h"
#include "world/collision/grid_geo.h"
#include "world/physics/map_collide.h"
#include "world/physics/physproc.h"

namespace {

// Grid object of key k: one triangle in y = 0 over x in [100 (k - 1), 100 k], z in [0, 100].
// Keys divisible by 1000 fail to load.
class strip_cell_t : public cd_cell_list_t {
public:
    vec3 c[3];
    u16 idx[3] = {0, 1, 2};   // clockwise seen from above: the plane faces up
    u32 matter_of[1] = {40};

    bool load(void*, u32 k) override
    {
        key = k;
        if (k % 1000 == 0) return false;
        const float x = 100.0f * static_cast<float>(k - 1);
        c[0] = vec3(x, 0, 0);
        c[1] = vec3(x + 100, 0, 0);
        c[2] = vec3(x, 0, 100);
        corners = c;
        indices = idx;
        matters = matter_of;
        triangle_count = 1;
        bytes_used = 100;
        cd_bvtree_t b(4, 4);
        b.set_build(this, 0.0f, 1, nullptr, nullptr, nullptr);
        cd_bvitem_t* it = b.add_leaf();
        if (it) {
            it->id = (slot << 24) | (7u << 16);   // triangle 0, answer slot 7
            it->min = vec3(x, 0, 0);
            it->max = vec3(x + 100, 0, 100);
            it->centre = (it->min + it->max) * 0.5f;
            root = b.build(&tree_size, &tree_block);
        }
        // A grid object reports its own load's refusal, as the generators of the game's grids do.
        if (!root) host->error("[strip_cell_t] cannot build the tree of key %u", k);
        return root != nullptr;
    }
};

class strip_grid_t : public grid_geo_t {
public:
    strip_grid_t() : grid_geo_t(nullptr) {}
    cd_cell_list_t* make_grid() override { return new strip_cell_t(); }
    void fill_cell(const cd_bvnode_t* region, grid_cell_t* cell) override
    {
        const int first = static_cast<int>(std::floor(region->min[0] / 100.0f)) + 1;
        const int last = static_cast<int>(std::floor(region->max[0] / 100.0f)) + 1;
        for (int k = first < 1 ? 1 : first; k <= last && k <= 5000; ++k) {
            cd_cell_list_t* g = add_grid(static_cast<u32>(k));
            if (g && !cell_add(cell, g)) return;
        }
    }
    int cell_count() const
    {
        int n = 0;
        for (const grid_cell_t* c = cells; c; c = c->next) ++n;
        return n;
    }
};

class grid_geo_t_test : public cd_fixture_t {};

TEST_F(grid_geo_t_test, is_unbounded_and_has_no_whole_tree)
{
    strip_grid_t* g = new strip_grid_t();
    EXPECT_GT(g->get_bbox()->min[0], g->get_bbox()->max[0]) << "kept out of the spatial hash";
    void* ctx = &ctx;
    EXPECT_EQ(g->get_tree(&ctx), nullptr);
    EXPECT_EQ(ctx, nullptr);
    const quat_t q = quat_t::zero();
    g->set_transform(&q);
    EXPECT_EQ(log_count(msg_message, "<cd_geo_t> WARNING: grid_geo_t collision data rotation not supported"), 1);
    g->release(1);
}

TEST_F(grid_geo_t_test, a_query_within_the_margin_reuses_its_cell)
{
    strip_grid_t* g = new strip_grid_t();
    struct {
        const char* name;
        vec3 a, b;
        int cells_after;
        bool same_as_first;
    } rows[] = {
        {"first_region_builds_a_cell", {1000, -5, 10}, {1050, 5, 20}, 1, true},
        {"inside_the_500_margin", {600, -400, -400}, {1450, 400, 400}, 1, true},
        {"reaching_past_the_margin", {1000, -5, 10}, {1600, 5, 20}, 2, false},
    };
    void* first = nullptr;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        void* ctx = nullptr;
        ASSERT_NE(g->get_tree_in_box(&ctx, &r.a, &r.b), nullptr);
        if (!first) first = ctx;
        EXPECT_EQ(g->cell_count(), r.cells_after);
        EXPECT_EQ(ctx == first, r.same_as_first);
        g->release_tree(&ctx);
    }
    g->release(1);
}

// A region with a coordinate that is not a finite number covers no grid object: no cell is built
// for it and no grid object loaded, whatever the subclass would make of its bounds.
TEST_F(grid_geo_t_test, a_box_that_is_not_finite_covers_nothing)
{
    strip_grid_t* g = new strip_grid_t();
    const float nan = std::nanf(""), inf = INFINITY;
    const vec3 boxes[][2] = {{{nan, 0, 0}, {100, 1, 1}}, {{0, 0, 0}, {inf, 1, 1}}, {{-inf, -inf, -inf}, {inf, inf, inf}}};
    for (const auto& b : boxes) {
        void* ctx = &ctx;
        EXPECT_EQ(g->get_tree_in_box(&ctx, &b[0], &b[1]), nullptr);
        EXPECT_EQ(ctx, nullptr);
    }
    EXPECT_EQ(g->cell_count(), 0);
    EXPECT_EQ(g->grid_count, 0u);
    g->release(1);
}

TEST_F(grid_geo_t_test, segments_reach_the_grid_triangles_through_the_cursor)
{
    strip_grid_t* g = new strip_grid_t();
    const vec3 from(250, 10, 20), to(250, -10, 20);
    cd_prim_cursor_t cur;
    cur.init();
    ASSERT_TRUE(cur.begin_segment(g, &from, &to, nullptr, 0));
    cd_prim_t rec;
    rec.parts = cd_part_corners | cd_part_matter | cd_part_user | cd_part_plane;
    float t = 0;
    ASSERT_TRUE(cur.next(&rec, &t));
    EXPECT_NEAR(t, 0.5f, 1e-6f);
    EXPECT_EQ(rec.matter, 40u);
    EXPECT_EQ(rec.parts & cd_part_user, cd_part_user) << "the grid reports user -1 with the bit kept";
    EXPECT_EQ(rec.user, 0xFFFFFFFFu);
    EXPECT_EQ(rec.plane, vec4(0, 1, 0, 0));
    EXPECT_EQ(rec.corners[0]->x, 200.0f) << "x = 250 lies in key 3";
    const vec3* normal = g->mesh_geo_vertex(rec.feature);
    ASSERT_NE(normal, nullptr);
    EXPECT_EQ(*normal, vec3(0, 1, 0)) << "an empty answer slot";
    EXPECT_FALSE(cur.next(&rec, &t));
    cur.end();
    EXPECT_EQ(g->mesh_geo_vertex(0xFF000000u), nullptr) << "slot 255 holds no grid object";
    g->release(1);
}

// The processor's traces and line tests reach the grid's triangles: a segment straight down
// through the strip of key 3 (x 200..300, y = 0, the plane facing up) meets it half way.
//      y
//     10 +  from (250, 10, 20)
//      0 +--x-----------  strip, plane (0, 1, 0)
//    -10 +  to (250, -10, 20)
struct grid_trace_case_t {
    const char* name;
    u16 matters[1];    // pass-through list
    u32 count;
    bool hit;
};
const grid_trace_case_t grid_trace_cases[] = {
    {"any_matter", {0}, 0, true},
    {"other_matter_passed_through", {41}, 1, true},
    {"its_own_matter_passed_through", {40}, 1, false},
    {"back_faces_passed_through", {cd_pass_back_faces}, 1, true},
    {"front_faces_passed_through", {cd_pass_front_faces}, 1, false},
};

// The processor needs the whole host (its console variable, the engine's pools).
class grid_geo_proc_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
};

TEST_F(grid_geo_proc_t, traces_and_line_tests_reach_the_grid_triangles)
{
    strip_grid_t* g = new strip_grid_t();
    {
        physproc proc;
        ASSERT_TRUE(proc.insert_geom(g));
        EXPECT_EQ(proc.unbounded_count(), 1u) << "offered to every query";
        const vec3 from(250, 10, 20), to(250, -10, 20);
        for (const grid_trace_case_t& c : grid_trace_cases) {
            SCOPED_TRACE(c.name);
            const cd_hit_t* h = phys_trace(&proc, &from, &to, nullptr, c.matters, c.count, 0);
            ASSERT_EQ(h != nullptr, c.hit);
            if (c.hit) {
                EXPECT_EQ(h->geom, g);
                EXPECT_NEAR(h->point.y, 0.0f, 1e-4f);
                EXPECT_NEAR(h->key, 100.0f, 1e-2f);   // squared distance from the start
            }
            EXPECT_EQ(phys_line_clear(&proc, &from, &to, nullptr, c.matters, c.count, 0), c.hit ? 0u : 1u);
        }
        // Beside the strips (z beyond 100) nothing is hit.
        const vec3 off_from(250, 10, 150), off_to(250, -10, 150);
        EXPECT_EQ(phys_trace(&proc, &off_from, &off_to, nullptr, nullptr, 0, 0), nullptr);
        EXPECT_EQ(phys_line_clear(&proc, &off_from, &off_to, nullptr, nullptr, 0, 0), 1u);
        EXPECT_TRUE(proc.remove_geom(g));
    }
    phys_hit_list()->clear();
    g->release(1);
}

TEST_F(grid_geo_t_test, every_grid_busy_refuses_the_next_key)
{
    strip_grid_t* g = new strip_grid_t();
    // One cell holding keys 1 .. 252: x 0 .. 25150 once widened by the 500 margin.
    const vec3 a(500, 0, 0), b(24650, 0, 0);
    void* busy = nullptr;
    ASSERT_NE(g->get_tree_in_box(&busy, &a, &b), nullptr);
    EXPECT_EQ(g->grid_count, grid_pool_limit);
    EXPECT_EQ(log_count_containing(msg_error, "maximum number of grids reached"), 0);
    // The next region wants keys beyond 252 while the first cell holds every object.
    const vec3 c(30000, 0, 0), d(30010, 0, 0);
    void* ctx = nullptr;
    EXPECT_EQ(g->get_tree_in_box(&ctx, &c, &d), nullptr) << "no key of the region could be loaded";
    EXPECT_GE(log_count(msg_error, "<cd_geo_t> \\r*** ERROR ***  maximum number of grids reached. Sparser grid subdivision needed!!"), 1);
    g->release_tree(&ctx);
    // Once the first cell is released, a purge frees its objects for other keys.
    g->release_tree(&busy);
    ASSERT_NE(g->get_tree_in_box(&ctx, &c, &d), nullptr);
    EXPECT_EQ(g->grid_count, grid_pool_limit) << "the pool never grows past its limit";
    g->release_tree(&ctx);
    g->release(1);
}

TEST_F(grid_geo_t_test, an_unused_cell_goes_only_after_more_than_the_idle_time)
{
    const f32 steps[] = {1.0f, 10000000.0f, 1.0f};
    host_time_use_script(steps, 3);
    host_time_next_frame();   // t = 1
    strip_grid_t* g = new strip_grid_t();
    const vec3 a(100, 0, 0), b(150, 0, 0);
    void* ctx = nullptr;
    ASSERT_NE(g->get_tree_in_box(&ctx, &a, &b), nullptr);
    const u32 held = g->bytes_held;
    EXPECT_GT(held, 0u);
    g->purge_cells(false);
    EXPECT_EQ(g->cell_count(), 1) << "in use";
    g->release_tree(&ctx);
    host_time_next_frame();   // idle for exactly 10000000
    g->purge_cells(false);
    EXPECT_EQ(g->cell_count(), 1);
    host_time_next_frame();   // one more
    g->purge_cells(false);
    EXPECT_EQ(g->cell_count(), 0);
    EXPECT_EQ(g->bytes_held, 0u);
    EXPECT_EQ(g->grids_in_use, 0u);
    g->release(1);
}

TEST_F(grid_geo_t_test, a_failed_load_is_tried_again)
{
    strip_grid_t* g = new strip_grid_t();
    EXPECT_EQ(g->add_grid(1000), nullptr);
    EXPECT_EQ(g->add_grid(1000), nullptr) << "not handed out as if it had loaded";
    EXPECT_EQ(g->add_grid(0), nullptr);
    cd_cell_list_t* ok = g->add_grid(999);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(g->add_grid(999), ok) << "the same object for the same key";
    g->release(1);
}

// With each host allocation of a region's build failing in turn (the cell, the pool and its grid
// objects, the cell's list of grids, the roots, the tree), the refusal is reported under the
// grid's own name and never as the grid limit, and the next query builds the region whole.
TEST_F(grid_geo_t_test, a_refused_allocation_is_named_by_the_grid_and_the_region_built_again)
{
    const vec3 a(100, 0, 0), b(1150, 0, 0);   // keys 1 .. 17 once widened by the margin
    const auto grids_of_region = [&](strip_grid_t* g) {
        void* ctx = nullptr;
        const bool built = g->get_tree_in_box(&ctx, &a, &b) != nullptr;
        const u32 n = built && ctx ? static_cast<grid_cell_t*>(ctx)->grid_count : 0;
        g->release_tree(&ctx);
        return n;
    };
    strip_grid_t* g = new strip_grid_t();
    const i64 first = host_memory_allocations();
    const u32 whole = grids_of_region(g);
    const i64 count = host_memory_allocations() - first;
    g->release(1);
    ASSERT_EQ(whole, 17u);
    i64 refused = 0;
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        host_messages_reset();
        g = new strip_grid_t();
        g->set_name("strip_grid_t");
        host_memory_fail_nth(static_cast<i32>(n));
        const u32 got = grids_of_region(g);
        host_memory_fail_nth(0);
        EXPECT_EQ(log_count_containing(msg_error, "maximum number of grids"), 0);
        if (log_count_containing(msg_error, "[strip_cell_t] cannot build") > 0) {
            // A grid object that cannot load leaves its key out; the query goes on without it.
            EXPECT_EQ(got, whole - 1);
            g->release(1);
            continue;
        }
        if (got != whole) {
            ++refused;
            EXPECT_EQ(got, 0u) << "a part of the region stands for the whole";
            EXPECT_GE(log_count_containing(msg_error, "<strip_grid_t> \\r*** ERROR ***  cannot allocate"), 1);
        }
        EXPECT_EQ(grids_of_region(g), whole) << "the region is built whole at the next query";
        g->release(1);
        if (HasFailure()) break;
    }
    EXPECT_GT(refused, 3);
}

}  // namespace
