// The navigation mesh read from "sector.ai": locate in both passes with the category skips, the
// edge-plane cache's round robin, the portal narrowing, wall steering and the bend of a body's
// heading along walls, and the refusal of files whose counts or indices do not fit.
#include "ai/navigation/nav_mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "tests/ai/navigation/nav_fixture.h"
#include "tools/map_writer.h"

namespace {

class nav_mesh_t_query : public nav_fixture_t {};

struct locate_case_t {
    const char* name;
    vec3 point;
    u8 category;
    u32 cell;
    bool inside;
};

// Cells of the fixture's grid: 1 is type 4, 3 is type 3. Centres at 50, 150, 250.
const locate_case_t locate_cases[] = {
    {"inside_a_cell", {50, 0, 50}, nav_anywhere, 0, true},
    {"on_a_shared_edge_the_first_cell", {100, 0, 50}, nav_anywhere, 0, true},
    {"on_the_outer_edge", {300, 0, 150}, nav_anywhere, 5, true},
    {"outside_the_nearest_centre", {-50, 0, 250}, nav_anywhere, 6, false},
    {"type_4_for_mountain", {150, 0, 50}, nav_mountain, 1, true},
    {"type_4_skipped_for_normal", {150, 0, 50}, nav_normal, 0, false},
    {"type_3_for_anywhere", {50, 0, 150}, nav_anywhere, 3, true},
    {"type_3_skipped_for_mountain", {50, 0, 150}, nav_mountain, 0, false},
    {"type_3_skipped_for_normal", {50, 0, 150}, nav_normal, 0, false},
    {"other_categories_skip_nothing", {50, 0, 150}, 7, 3, true},
};

class nav_mesh_t_locate : public nav_fixture_t, public testing::WithParamInterface<locate_case_t> {};

TEST_P(nav_mesh_t_locate, finds_the_cell_and_says_whether_inside)
{
    const locate_case_t& c = GetParam();
    ASSERT_TRUE(load(nav_test_grid()));
    u32 cell = 99;
    bool inside = !c.inside;
    ASSERT_TRUE(mesh.locate(c.point, c.category, &cell, &inside));
    EXPECT_EQ(cell, c.cell);
    EXPECT_EQ(inside, c.inside);
}
INSTANTIATE_TEST_SUITE_P(cases, nav_mesh_t_locate, testing::ValuesIn(locate_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(nav_mesh_t_query, an_empty_mesh_locates_nothing)
{
    u32 cell = 0;
    bool inside = true;
    EXPECT_FALSE(mesh.locate({50, 0, 50}, nav_anywhere, &cell, &inside));
    EXPECT_FALSE(inside);
    vec3 centre;
    EXPECT_FALSE(mesh.cell_centre(0, &centre));
}

TEST_F(nav_mesh_t_query, the_derived_cell_takes_the_highest_corner_and_the_farthest_corner)
{
    // One square cell, its corners at heights 0, 10, 40, 20.
    sector_source_t one = testkit_sector_grid(1, 1, 100.0f);
    const float heights[4] = {0, 10, 20, 40};   // points (0,0) (100,0) (0,100) (100,100)
    for (int p = 0; p < 4; ++p) one.points[p * 3 + 1] = heights[p];
    ASSERT_TRUE(load(one));
    const nav_cell_t* c = mesh.cell(0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->centre, vec3(50, 40, 50));
    EXPECT_FLOAT_EQ(c->radius, std::sqrt(50.0f * 50.0f + 40.0f * 40.0f + 50.0f * 50.0f));   // corner (0, 0, 0)
    EXPECT_EQ(c->min_x, 0.0f);
    EXPECT_EQ(c->max_z, 100.0f);
}

// Whether the point lies in the convex ring (corners from +x towards +z), ends included: the
// cross product of each edge with the point is not negative.
bool ring_holds(const sector_source_t& s, const sector_cell_t& c, const vec3& p)
{
    for (size_t k = 0; k < c.edges.size(); ++k) {
        const float* a = &s.points[c.edges[k].corner * 3];
        const float* b = &s.points[c.edges[(k + 1) % c.edges.size()].corner * 3];
        if ((b[0] - a[0]) * (p.z - a[2]) - (b[2] - a[2]) * (p.x - a[0]) < 0.0f) return false;
    }
    return true;
}

TEST_F(nav_mesh_t_query, locate_agrees_with_a_scan_of_every_cell_on_a_jittered_grid)
{
    // 12 x 12 cells of 100 units with every inner point moved up to 30 units in x and z, some
    // cells of type 4 (inside them only the nearest centre answers); 3000 points over the grid and
    // 300 units beyond it, and hills up to 40 units high.
    sector_source_t s = testkit_sector_grid(12, 12, 100.0f);
    u32 seed = 7;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (u32 j = 1; j < 12; ++j)
        for (u32 i = 1; i < 12; ++i) {
            s.points[(j * 13 + i) * 3] += (next() - 0.5f) * 60.0f;
            s.points[(j * 13 + i) * 3 + 2] += (next() - 0.5f) * 60.0f;
        }
    for (size_t k = 1; k < s.points.size(); k += 3) s.points[k] = next() * 40.0f;
    for (sector_cell_t& c : s.cells)
        if (next() < 0.1f) c.type = nav_type_mountain_only;
    ASSERT_TRUE(load(s));
    for (int q = 0; q < 3000; ++q) {
        const vec3 p(next() * 1800.0f - 300.0f, 0.0f, next() * 1800.0f - 300.0f);
        u32 expected = nav_no_cell;
        for (u32 i = 0; i < s.cells.size() && expected == nav_no_cell; ++i)
            if (s.cells[i].type == 0 && ring_holds(s, s.cells[i], p)) expected = i;
        u32 cell = 0;
        bool inside = false;
        ASSERT_TRUE(mesh.locate(p, nav_normal, &cell, &inside));
        if (expected != nav_no_cell) {
            EXPECT_TRUE(inside) << p.x << " " << p.z;
            EXPECT_EQ(cell, expected) << p.x << " " << p.z;
        } else {
            // The nearest centre (x and z the corners' averages, y the highest corner), the
            // first of equals.
            float nearest = 3.37e38f;
            for (u32 i = 0; i < s.cells.size(); ++i) {
                if (s.cells[i].type != 0) continue;
                vec3 centre(0, -1e30f, 0);
                for (const sector_edge_t& e : s.cells[i].edges) {
                    centre.x += s.points[e.corner * 3] / 4;
                    centre.y = std::max(centre.y, s.points[e.corner * 3 + 1]);
                    centre.z += s.points[e.corner * 3 + 2] / 4;
                }
                const float d = (centre - p).length_sq();
                if (d < nearest) {
                    nearest = d;
                    expected = i;
                }
            }
            EXPECT_FALSE(inside) << p.x << " " << p.z;
            EXPECT_EQ(cell, expected) << p.x << " " << p.z;
        }
    }
}

TEST_F(nav_mesh_t_query, the_65th_edge_plane_evicts_the_first)
{
    ASSERT_TRUE(load(testkit_sector_grid(5, 5, 100.0f)));   // 25 cells, 100 edges
    const nav_plane_t first = mesh.edge_plane(0, 0);
    for (u32 n = 1; n < nav_plane_slots; ++n) (void)mesh.edge_plane(n / 4, n % 4);
    EXPECT_TRUE(mesh.cell(0)->edges()[0].flags & nav_edge_cached);
    (void)mesh.edge_plane(16, 0);   // the 65th distinct plane
    EXPECT_FALSE(mesh.cell(0)->edges()[0].flags & nav_edge_cached);
    EXPECT_TRUE(mesh.cell(0)->edges()[1].flags & nav_edge_cached);
    EXPECT_EQ(mesh.cell(16)->edges()[0].cache_slot, 0);
    // Asked again, the first plane comes back the same, now in the second slot.
    const nav_plane_t again = mesh.edge_plane(0, 0);
    EXPECT_EQ(again.normal, vec3(0, 0, -1));   // the -z side of cell 0
    EXPECT_EQ(again.offset, first.offset);
    EXPECT_EQ(mesh.cell(0)->edges()[0].cache_slot, 1);
    EXPECT_FALSE(mesh.cell(0)->edges()[1].flags & nav_edge_cached);
}

TEST_F(nav_mesh_t_query, the_map_builders_navigation_covers_its_height_field)
{
    // The demo valley: 129 x 129 samples 40 units apart, two quads to a cell side.
    map_source_t valley;
    ASSERT_TRUE(map_named_source("hunt", &valley));
    const map_file_t file = map_build_navigation(valley);
    EXPECT_EQ(file.name, "sector.ai");
    write_file(nav_test_path, file.bytes);
    ASSERT_TRUE(mesh.load(0, nav_test_path));
    ASSERT_EQ(mesh.cell_count, 64 * 64);
    u32 cell = 0;
    bool inside = false;
    ASSERT_TRUE(mesh.locate({1000, 0, 3000}, nav_normal, &cell, &inside));
    EXPECT_TRUE(inside);
    EXPECT_EQ(cell, 37u * 64 + 12);   // 3000 / 80 = row 37, 1000 / 80 = column 12
    // The cell's corners are samples (24, 74) to (26, 76); its centre takes the highest.
    float top = -1e30f;
    for (u32 j = 74; j <= 76; j += 2)
        for (u32 i = 24; i <= 26; i += 2) top = std::max(top, valley.heights[j * valley.width + i]);
    EXPECT_EQ(mesh.cell(cell)->centre.y, top);
}

// Locate on the valleys' meshes against a scan of every cell: points inside (the first cell
// holding them) and outside, up to 20,000 units beyond the edges in every direction (the nearest
// centre, the first of equals), for each category. The bucket search stops early; a stop that
// leaves a nearer centre unread answers another cell.
TEST_F(nav_mesh_t_query, locate_on_the_valleys_agrees_with_a_scan_of_every_cell_inside_and_far_outside)
{
    for (const char* name : {"hunt", "wide"}) {
        SCOPED_TRACE(name);
        map_source_t valley;
        ASSERT_TRUE(map_named_source(name, &valley));
        write_file(nav_test_path, map_build_navigation(valley).bytes);
        ASSERT_TRUE(mesh.load(0, nav_test_path));
        const float side = valley.spacing * static_cast<float>(valley.width - 1);
        u32 seed = 11;
        const auto next = [&seed]() {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f;
        };
        std::vector<vec3> points;
        for (int q = 0; q < 60; ++q) points.emplace_back(next() * side, next() * 800.0f, next() * side);
        // Beyond each side and corner, from just past the edge to far off, and off its ends.
        for (const float out : {1.0f, 100.0f, 1000.0f, 4000.0f, 20000.0f})
            for (int q = 0; q < 16; ++q) {
                const float along = (next() * 1.4f - 0.2f) * side;
                const float height = next() * 4000.0f - 2000.0f;
                switch (q % 4) {
                case 0: points.emplace_back(-out, height, along); break;
                case 1: points.emplace_back(side + out, height, along); break;
                case 2: points.emplace_back(along, height, -out); break;
                default: points.emplace_back(along, height, side + out); break;
                }
            }
        for (const u8 category : {nav_normal, nav_mountain, nav_anywhere})
            for (const vec3& p : points) {
                u32 expected = nav_no_cell;
                for (i32 i = 0; i < mesh.cell_count && expected == nav_no_cell; ++i)
                    if (!nav_type_skipped(mesh.cells[i]->type(), category) && mesh.point_in_cell(p, static_cast<u32>(i)))
                        expected = static_cast<u32>(i);
                const bool holds = expected != nav_no_cell;
                float nearest = 3.4e38f;
                for (i32 i = 0; i < mesh.cell_count && !holds; ++i) {
                    if (nav_type_skipped(mesh.cells[i]->type(), category)) continue;
                    const float d = (mesh.cells[i]->centre - p).length_sq();
                    if (d < nearest) {
                        nearest = d;
                        expected = static_cast<u32>(i);
                    }
                }
                u32 cell = 0;
                bool inside = false;
                ASSERT_TRUE(mesh.locate(p, category, &cell, &inside));
                EXPECT_EQ(inside, holds) << p.x << " " << p.y << " " << p.z;
                EXPECT_EQ(cell, expected) << p.x << " " << p.y << " " << p.z << " category " << int(category);
            }
        mesh.clear();
    }
}

// Where the points of a row of locate_work_case_t lie: over the valley, or off one of its four
// sides by a distance.
struct locate_work_case_t {
    const char* name;
    float out;           // units beyond the valley's edge; 0: over the valley
    u64 cells_most;      // cells the first pass may try, on average over the row's points
    u64 centres_most;    // centres the nearest-centre pass may read, likewise
};

// The demo valley's mesh is 64 x 64 cells of 80 units under a 64 x 64 grid of buckets, so a
// point's bucket lists the cell it lies in and at most the three whose edges it touches; off
// the mesh the first pass has no bucket to try. The nearest centre is found in the leaves of
// eight centres round the point, however far off it lies: fewer than one centre in sixteen is
// read, though for "normal" the rim's cells that it skips lie between the point and the
// nearest centre it may take. A scan of every cell reads all 4,096.
const locate_work_case_t locate_work_cases[] = {
    {"over_the_valley", 0.0f, 4, 0},
    {"just_off_the_edge", 1.0f, 0, 4096 / 16},
    {"a_valley_off", 5000.0f, 0, 4096 / 16},
    {"far_off", 20000.0f, 0, 4096 / 16},
};

// locate's work counted on the demo valley's mesh, row by row, for each category: 200 points
// of a row (over the valley inside its rim, where every cell is of type 0), their cells found
// with the work the row allows on average.
TEST_F(nav_mesh_t_query, locate_tries_the_points_bucket_and_reads_a_few_centres_however_far_off)
{
    map_source_t valley;
    ASSERT_TRUE(map_named_source("hunt", &valley));
    write_file(nav_test_path, map_build_navigation(valley).bytes);
    ASSERT_TRUE(mesh.load(0, nav_test_path));
    ASSERT_EQ(mesh.cell_count, 64 * 64);
    const float side = valley.spacing * static_cast<float>(valley.width - 1);
    u32 seed = 5;
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (const locate_work_case_t& row : locate_work_cases)
        for (const u8 category : {nav_normal, nav_mountain, nav_anywhere}) {
            SCOPED_TRACE(std::string(row.name) + " category " + std::to_string(category));
            constexpr u64 points = 200;
            const nav_locate_work_t before = mesh.locate_work;
            for (u64 q = 0; q < points; ++q) {
                const float along = next() * side, height = next() * 800.0f;
                vec3 p(400.0f + next() * (side - 800.0f), height, 400.0f + next() * (side - 800.0f));
                if (row.out > 0.0f) {
                    const float beyond = -row.out - next() * 100.0f;   // off by out to out + 100
                    switch (q % 4) {
                    case 0: p = vec3(beyond, height, along); break;
                    case 1: p = vec3(side - beyond, height, along); break;
                    case 2: p = vec3(along, height, beyond); break;
                    default: p = vec3(along, height, side - beyond); break;
                    }
                }
                u32 cell = 0;
                bool inside = false;
                ASSERT_TRUE(mesh.locate(p, category, &cell, &inside));
                EXPECT_EQ(inside, row.out == 0.0f) << p.x << " " << p.z;
            }
            const nav_locate_work_t& after = mesh.locate_work;
            EXPECT_EQ(after.calls - before.calls, points);
            const u64 tried = after.cells_tried - before.cells_tried, read = after.centres_read - before.centres_read;
            std::printf("%s, category %d: %.1f cells tried and %.1f centres read a locate\n", row.name, category,
                        static_cast<double>(tried) / points, static_cast<double>(read) / points);
            EXPECT_LE(tried, row.cells_most * points) << "cells tried";
            EXPECT_LE(read, row.centres_most * points) << "centres read";
        }
}

// The nearest centre on a regular grid, where many centres lie at exactly the same distance from
// points on a 50-unit lattice and the tree's boxes touch the nearest centre's distance: the first
// of equals must answer. A block of type-4 cells in the middle is a hole for "normal", a column
// of type-3 cells along x = 0 is skipped by "normal" and "mountain"; points fall on the cells'
// edges and centres, in the hole, round the grid and 20,000 units off. The grid is searched as
// built, its indices rising with x and z, and turned half round about its middle, rising the other
// way, so that the search meets the higher index of equals first in both directions.
//
//   z 1200 +--+--+--+--+--+--+--+--+--+--+--+--+
//          |t3|  |  |  |  |  |  |  |  |  |  |  |     12 x 12 cells of 100 units
//          |t3|  |  |  |t4|t4|t4|t4|  |  |  |  |     type 4 at columns and rows 4-7
//        0 +--+--+--+--+--+--+--+--+--+--+--+--+
//          0                                  1200 x
TEST_F(nav_mesh_t_query, the_nearest_centre_is_the_first_of_equals_on_a_regular_grid_with_a_hole)
{
    std::vector<u8> types(144, 0);
    for (u32 j = 0; j < 12; ++j) {
        types[j * 12] = nav_type_anywhere_only;
        for (u32 i = 4; i < 8 && j >= 4 && j < 8; ++i) types[j * 12 + i] = nav_type_mountain_only;
    }
    std::vector<vec3> points;
    for (int j = -13; j <= 37; ++j)
        for (int i = -13; i <= 37; ++i) points.emplace_back(i * 50.0f, 0.0f, j * 50.0f);
    for (int a = -2; a <= 26; ++a) {
        points.emplace_back(-20000.0f, 0.0f, a * 50.0f);
        points.emplace_back(21200.0f, 50.0f, a * 50.0f);
        points.emplace_back(a * 50.0f, 0.0f, -20000.0f);
        points.emplace_back(a * 50.0f, -50.0f, 21200.0f);
    }
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "as built");
        sector_source_t grid = testkit_sector_grid(12, 12, 100.0f, types);
        for (size_t k = 0; k < grid.points.size() && turned; k += 3) {
            grid.points[k] = 1200.0f - grid.points[k];
            grid.points[k + 2] = 1200.0f - grid.points[k + 2];
        }
        ASSERT_TRUE(load(grid));
        int outside = 0;
        for (const u8 category : {nav_normal, nav_mountain, nav_anywhere})
            for (const vec3& p : points) {
                u32 cell = 0;
                bool inside = false;
                ASSERT_TRUE(mesh.locate(p, category, &cell, &inside));
                if (inside) continue;
                ++outside;
                u32 expected = nav_no_cell;
                float nearest = 3.4e38f;
                for (i32 i = 0; i < mesh.cell_count; ++i) {
                    if (nav_type_skipped(mesh.cells[i]->type(), category)) continue;
                    const float d = (mesh.cells[i]->centre - p).length_sq();
                    if (d < nearest) {
                        nearest = d;
                        expected = static_cast<u32>(i);
                    }
                }
                EXPECT_EQ(cell, expected) << p.x << " " << p.y << " " << p.z << " category " << int(category);
            }
        EXPECT_GT(outside, 6000);   // of 8,151: those off the grid or in the cells skipped
    }
}

struct portal_case_t {
    const char* name;
    float clearance;
    vec3 left, right;
    bool collapsed;
};

// Edge 1 of cell 0 runs from (100, 0, 0) to (100, 0, 100); the viewer stands at (50, 0, 50), so
// each end moves in by the clearance x 100 / 50.
const portal_case_t portal_cases[] = {
    {"narrowed_at_both_ends", 10.0f, {100, 0, 20}, {100, 0, 80}, false},
    {"ends_that_cross_meet_between_them", 40.0f, {100, 0, 50}, {100, 0, 50}, true},
};

TEST_F(nav_mesh_t_query, the_portal_narrows_the_edge_as_the_viewer_sees_it)
{
    ASSERT_TRUE(load(nav_test_grid()));
    for (const portal_case_t& c : portal_cases) {
        SCOPED_TRACE(c.name);
        nav_portal_t portal;
        mesh.portal(0, 1, {50, 0, 50}, c.clearance, &portal);
        EXPECT_EQ(portal.left, c.left);
        EXPECT_EQ(portal.right, c.right);
        EXPECT_EQ(portal.collapsed, c.collapsed);
        EXPECT_EQ(portal.axis, vec3(0, 0, 1));
    }
}

struct collapse_case_t {
    const char* name;
    vec3 viewer;
    vec3 point;   // where both ends collapse
};

// Edge 1 of cell 0 climbs from (100, 0, 0) to (100, 40, 100). Seen from beside it, the ends cross
// and meet in the middle between them. Seen from near the edge's line, an end moves hundreds or
// thousands of units past the far corner and that middle lies out on the line: the corner on its
// side takes its place. (The crossed ends, worked by hand with a clearance of 100: from (50, 0, 20)
// z 215.4 and -63.2, their middle at height 30.44 and z 76.11; from (70, 0, 50) z 359.0 and
// -134.1, their middle at z 112.4; from (99, 0, -50) z 10,770 and -534.)
const collapse_case_t collapse_cases[] = {
    {"viewer_beside_the_edge_the_middle_on_it", {50, 0, 20}, {100, 30.444f, 76.110f}},
    {"viewer_beside_the_edge_the_middle_past_the_right_corner", {70, 0, 50}, {100, 40, 100}},
    {"viewer_near_the_line_below_the_left_corner", {99, 0, -50}, {100, 40, 100}},
    {"viewer_near_the_line_beyond_the_right_corner", {101, 40, 150}, {100, 0, 0}},
    {"viewer_on_the_edge_line", {100, 0, -50}, {100, 0, 0}},
};

TEST_F(nav_mesh_t_query, crossed_ends_of_a_portal_collapse_onto_the_edge_between_them)
{
    sector_source_t grid = nav_test_grid();
    grid.points[5 * 3 + 1] = 40.0f;   // the corner (100, 100)
    ASSERT_TRUE(load(grid));
    for (const collapse_case_t& c : collapse_cases) {
        SCOPED_TRACE(c.name);
        nav_portal_t portal;
        mesh.portal(0, 1, c.viewer, 100.0f, &portal);
        EXPECT_TRUE(portal.collapsed);
        EXPECT_EQ(portal.left, portal.right);
        EXPECT_LT((portal.left - c.point).length(), 0.01f)
            << portal.left.x << " " << portal.left.y << " " << portal.left.z;
        EXPECT_LE(portal.right_proj, portal.left.z);   // between the crossed ends
        EXPECT_GE(portal.left_proj, portal.left.z);
    }
}

struct steer_case_t {
    const char* name;
    u8 category;
    bool entered_by_the_wall;   // the head step leaves by the wall ahead (route of two steps)
    bool steered;               // wall_steer answers true
    bool restarted;             // the route turns into cell 3; else the heading bends
};

// Cell 0, 10 units below its +z wall (edge 2, to cell 3 of type 3), heading +z; the side walls
// are 50 units off. The edge the route leaves by is the way on, not a wall: bent along it, an
// animal walking a route would never cross it.
const steer_case_t steer_cases[] = {
    {"a_passable_neighbour_takes_the_route", nav_anywhere, false, true, true},
    {"an_impassable_neighbour_bends_the_heading", nav_mountain, false, true, false},
    {"the_edge_the_step_leaves_by_is_no_wall", nav_anywhere, true, false, false},
};

TEST_F(nav_mesh_t_query, wall_steering_turns_the_route_or_bends_along_the_wall)
{
    ASSERT_TRUE(load(nav_test_grid()));
    for (const steer_case_t& c : steer_cases) {
        SCOPED_TRACE(c.name);
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
        if (c.entered_by_the_wall) route.push_step(3, 2);
        vec3 heading(0, 0, 1);
        float speed = 0.3f;
        ASSERT_EQ(mesh.wall_steer(&route, {50, 0, 90}, &heading, &speed, c.category), c.steered);
        if (!c.steered) {
            EXPECT_EQ(heading, vec3(0, 0, 1));
            EXPECT_EQ(speed, 0.3f);
            EXPECT_EQ(route.count, 2u);
            EXPECT_EQ(route.step(1).cell, 3u);
        } else if (c.restarted) {
            EXPECT_EQ(heading, vec3(0, 0, 1));
            EXPECT_EQ(route.count, 2u);
            EXPECT_EQ(route.step(1).cell, 3u);
            EXPECT_EQ(route.step(0).entry_edge, 2u);
            EXPECT_TRUE(route.first_step);
        } else {
            // t = 10 x 0.005; the tangent (1, 0, 0) does not point along +z, so -x is taken:
            // (-1, 0, 0) + ((0, 0, 1) - (-1, 0, 0)) x 0.05 = (-0.95, 0, 0.05), normalised.
            const float len = std::sqrt(0.95f * 0.95f + 0.05f * 0.05f);
            EXPECT_NEAR(heading.x, -0.95f / len, 1e-6f);
            EXPECT_NEAR(heading.z, 0.05f / len, 1e-6f);
            EXPECT_FLOAT_EQ(speed, 0.95f);
            EXPECT_EQ(route.count, c.entered_by_the_wall ? 2u : 1u);
        }
    }
}

// Cell 0 as above for "anywhere", the heading being the way the animal wants to go: it alone
// picks the edges ahead (heading . N >= 0). Heading along the +z edge or into it, cell 3 takes the
// route; heading away from it (and from cell 1 beyond the +x edge), the nearest wall ahead, the
// grid's edge at x 0 50 units off, bends the heading along it on the heading's own side:
// t = 0.25, N = (-1, 0, 0), the tangent (0, 0, 1) points away from the heading, so (0, 0, -1);
// (0, 0, -1) + ((-0.6, 0, -0.8) - (0, 0, -1)) x 0.25 = (-0.15, 0, -0.95), normalised. A bend
// never turns the heading by 90 degrees or more.
TEST_F(nav_mesh_t_query, wall_steering_turns_the_route_into_a_neighbour_ahead_or_bends_the_heading_on_its_own_side)
{
    ASSERT_TRUE(load(nav_test_grid()));
    const float bent = std::sqrt(0.15f * 0.15f + 0.95f * 0.95f);
    struct heading_case_t {
        vec3 heading;    // before
        u32 cell;        // the route's second step, nav_no_cell for none
        float speed;     // the speed factor after
        vec3 after;      // the heading after
    };
    const heading_case_t cases[] = {
        {{0, 0, 1}, 3, 0.3f, {0, 0, 1}},
        {{1, 0, 0}, 3, 0.3f, {1, 0, 0}},
        {{-0.6f, 0, -0.8f}, nav_no_cell, 0.75f, {-0.15f / bent, 0, -0.95f / bent}},
    };
    for (const heading_case_t& c : cases) {
        SCOPED_TRACE(c.heading.x);
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
        vec3 heading = c.heading;
        float speed = 0.3f;
        EXPECT_TRUE(mesh.wall_steer(&route, {50, 0, 90}, &heading, &speed, nav_anywhere));
        EXPECT_NEAR(heading.x, c.after.x, 1e-6f);
        EXPECT_NEAR(heading.z, c.after.z, 1e-6f);
        EXPECT_GT(heading.dot(c.heading), 0.0f) << "bent by less than 90 degrees";
        EXPECT_FLOAT_EQ(speed, c.speed);
        if (c.cell == nav_no_cell) {
            EXPECT_EQ(route.count, 1u);
        } else {
            ASSERT_EQ(route.count, 2u);
            EXPECT_EQ(route.step(1).cell, c.cell);
        }
    }
    // Sixteen headings round the circle, 10 units below the +z wall that "mountain" may not
    // cross: every one the wall bends stays within 90 degrees of where it pointed.
    int bends = 0;
    for (int k = 0; k < 16; ++k) {
        const float a = static_cast<float>(k) * 3.14159265f / 8.0f;
        const vec3 was(std::sin(a), 0, std::cos(a));
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
        vec3 heading = was;
        float speed = 0.0f;
        if (!mesh.wall_steer(&route, {50, 0, 90}, &heading, &speed, nav_mountain) || route.count != 1) continue;
        ++bends;
        EXPECT_GT(heading.dot(was), 0.0f) << k * 22.5f << " degrees";
    }
    EXPECT_GE(bends, 8);
}

// Beyond cell 0's +z edge, 10 units into cell 3 (type 3), heading back -z: the edge lies behind
// the heading and is passed over whatever the category, even with the animal beyond it; the
// route keeps its one step and the walls ahead bend the heading, by less than 90 degrees.
TEST_F(nav_mesh_t_query, wall_steering_passes_over_an_edge_behind_the_heading)
{
    ASSERT_TRUE(load(nav_test_grid()));
    for (const u8 category : {nav_anywhere, nav_normal}) {
        SCOPED_TRACE(static_cast<int>(category));
        nav_route_t route;
        ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
        vec3 heading(0, 0, -1);
        float speed = 0.0f;
        (void)mesh.wall_steer(&route, {50, 0, 110}, &heading, &speed, category);
        EXPECT_FALSE(route.count == 2 && route.step(1).cell == 3u) << "turned into the cell behind";
        EXPECT_FALSE(route.first_step && route.step(0).entry_edge == 2u);
        EXPECT_GT(heading.dot(vec3(0, 0, -1)), 0.0f);
    }
}

TEST_F(nav_mesh_t_query, wall_steering_ignores_walls_200_units_away_or_more)
{
    ASSERT_TRUE(load(testkit_sector_grid(1, 1, 400.0f)));
    nav_route_t route;
    ASSERT_TRUE(route.init(nav_route_capacity, 0, 0));
    vec3 heading(0, 0, 1);
    float speed = 0.3f;
    EXPECT_FALSE(mesh.wall_steer(&route, {200, 0, 200}, &heading, &speed, nav_normal));
    EXPECT_EQ(heading, vec3(0, 0, 1));
    EXPECT_EQ(speed, 0.3f);
}

// The fixture's file: 9 cells of 4 edges (57 bytes each) after the 8-byte counts, then 16 points.
constexpr size_t cell_at(u32 cell) { return 8 + 57 * cell; }
constexpr size_t edge_at(u32 cell, u32 edge) { return cell_at(cell) + 5 + 13 * edge; }

void put(std::string* bytes, size_t at, u32 value)
{
    std::memcpy(bytes->data() + at, &value, sizeof value);
}

// A body's heading bent by the walls of the cell it stands in, on the fixture's grid: only an edge
// the category may not cross is a wall, however near an open edge ahead lies, and walls behind the
// heading do not count.
struct body_bend_case_t {
    const char* name;
    u32 cell;
    vec3 position;
    vec3 heading;
    u8 category;
    bool bent;       // bend_along_walls answers true
    vec3 after;      // the heading after
    float speed;     // the speed factor after, from 0.3
};

// Cell 0: its +z edge (to cell 3, "anywhere" only) 10 units ahead is the nearest wall for
// "normal": t = 0.05, the tangent (1, 0, 0) does not point along +z, so (-1, 0, 0) + ((0, 0, 1) -
// (-1, 0, 0)) x 0.05 = (-0.95, 0, 0.05). For "mountain" its +x edge 5 units off leads into cell 1,
// open to it, and the +z wall 20 units off bends (0.6, 0, 0.8): t = 0.1, (1, 0, 0) + ((0.6, 0, 0.8)
// - (1, 0, 0)) x 0.1 = (0.96, 0, 0.08). Cell 4 for "normal": its walls to cells 1 and 3 lie
// behind a heading of (0.6, 0, 0.8), its edges ahead lead to cells 5 and 7.
const float bend_a = std::sqrt(0.95f * 0.95f + 0.05f * 0.05f);
const float bend_b = std::sqrt(0.96f * 0.96f + 0.08f * 0.08f);
const body_bend_case_t body_bend_cases[] = {
    {"a_wall_ahead_bends_the_heading_along_it", 0, {50, 0, 90}, {0, 0, 1}, nav_normal, true,
     {-0.95f / bend_a, 0, 0.05f / bend_a}, 0.95f},
    {"an_open_edge_nearer_does_not_hide_the_wall_beyond", 0, {95, 0, 80}, {0.6f, 0, 0.8f}, nav_mountain, true,
     {0.96f / bend_b, 0, 0.08f / bend_b}, 0.9f},
    {"walls_behind_and_open_edges_ahead_leave_it", 4, {110, 0, 110}, {0.6f, 0, 0.8f}, nav_normal, false,
     {0.6f, 0, 0.8f}, 0.3f},
};

TEST_F(nav_mesh_t_query, a_bodys_heading_is_bent_along_the_nearest_wall_ahead_of_it)
{
    ASSERT_TRUE(load(nav_test_grid()));
    for (const body_bend_case_t& c : body_bend_cases) {
        SCOPED_TRACE(c.name);
        vec3 heading = c.heading;
        float speed = 0.3f;
        EXPECT_EQ(mesh.bend_along_walls(c.cell, c.position, &heading, &speed, c.category), c.bent);
        EXPECT_NEAR(heading.x, c.after.x, 1e-6f);
        EXPECT_NEAR(heading.z, c.after.z, 1e-6f);
        EXPECT_FLOAT_EQ(speed, c.speed);
    }
    // A wall 200 units off or more does not bend it.
    ASSERT_TRUE(load(testkit_sector_grid(1, 1, 400.0f)));
    vec3 heading(0, 0, 1);
    float speed = 0.3f;
    EXPECT_FALSE(mesh.bend_along_walls(0, {200, 0, 200}, &heading, &speed, nav_normal));
    EXPECT_EQ(heading, vec3(0, 0, 1));
}

struct damage_case_t {
    const char* name;
    void (*damage)(std::string* bytes);
    const char* message;
};

const damage_case_t damage_cases[] = {
    {"too_short_for_the_counts", [](std::string* b) { b->resize(6); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): 6 bytes hold no counts"},
    {"negative_cell_count", [](std::string* b) { put(b, 0, 0xffffffffu); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): cell count -1 is negative"},
    {"more_cells_than_bytes", [](std::string* b) { put(b, 0, 1000000u); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): 1000000 cells do not fit in 713 bytes"},
    {"edge_count_past_the_end", [](std::string* b) { put(b, cell_at(8), 100u); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): cell 8 of 100 edges runs past the end of the file"},
    {"point_count_past_the_end", [](std::string* b) { put(b, 4, 17u); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): 17 points need 204 bytes, 192 follow the cells"},
    {"bytes_after_the_points", [](std::string* b) { b->append(4, '\0'); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): 16 points need 192 bytes, 196 follow the cells"},
    {"corner_beyond_the_points", [](std::string* b) { put(b, edge_at(2, 1), 16u); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): cell 2 corner 1 names point 16 of 16"},
    {"neighbour_beyond_the_cells", [](std::string* b) { put(b, edge_at(0, 1) + 5, 9u); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): cell 0 edge 1 names neighbour cell 9 of 9"},
    {"neighbour_edge_beyond_its_edges", [](std::string* b) { put(b, edge_at(0, 1) + 9, 4u); },
     "[nav_mesh_t] damaged sector file (/maps/nav/sector.ai): cell 0 edge 1 names neighbour edge 4 of 4"},
};

TEST_F(nav_mesh_t_query, damaged_files_are_refused_with_their_message)
{
    const std::string sound = sector_ai_bytes(nav_test_grid());
    ASSERT_EQ(sound.size(), 713u);
    for (const damage_case_t& c : damage_cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        std::string bytes = sound;
        c.damage(&bytes);
        write_file(nav_test_path, bytes);
        ASSERT_TRUE(load(nav_test_grid()));   // a mesh loaded before is freed by the refusal
        write_file(nav_test_path, bytes);
        EXPECT_FALSE(mesh.load(0, nav_test_path));
        EXPECT_EQ(log_count(msg_error, c.message), 1);
        EXPECT_TRUE(mesh.empty());
        EXPECT_EQ(mesh.block, nullptr);
    }
}

TEST_F(nav_mesh_t_query, a_missing_file_is_refused_with_the_sector_message)
{
    EXPECT_FALSE(mesh.load(0, "/maps/none/sector.ai"));
    EXPECT_EQ(log_count(msg_error, "cannot load sector (0) file (/maps/none/sector.ai)"), 1);
}

TEST_F(nav_mesh_t_query, every_failed_allocation_of_a_load_is_refused_and_reported)
{
    const testkit_file_t file = testkit_sector_ai(nav_test_path, nav_test_grid());
    write_file(file.path, file.bytes);
    EXPECT_GT(fail_each_allocation({}, [&]() {
                  const bool loaded = mesh.load(0, nav_test_path);
                  mesh.clear();
                  return loaded;
              }, sweep_own_error),
              0);
}

}  // namespace
