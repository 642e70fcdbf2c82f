// The static geoms' tree: every box a segment meets is visited once, the walk to a reach finds
// the nearest box a brute force finds, and registration changes (moves, removals, growth past
// the first block) are seen by the next walk. The geoms are stand-in pointers: the tree never
// reads them.
#include "world/physics/static_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/world/collision/cd_test_helpers.h"
#include "tests/world/collision/damaged_inputs.h"

namespace {

struct box_t {
    vec3 lo, hi;
};

cd_geo_t* geom_of(size_t id)
{
    return reinterpret_cast<cd_geo_t*>(id * 16);
}
size_t id_of(void* g)
{
    return reinterpret_cast<size_t>(g) / 16;
}

// Entry fraction of from-to into the box, in double precision; false when it misses.
bool enters(const vec3& from, const vec3& to, const box_t& b, double* t_in)
{
    double a = 0.0, z = 1.0;
    for (int k = 0; k < 3; ++k) {
        const double o = from[k], d = double(to[k]) - double(from[k]);
        if (d == 0.0) {
            if (o < b.lo[k] || o > b.hi[k]) return false;
            continue;
        }
        double u = (b.lo[k] - o) / d, v = (b.hi[k] - o) / d;
        if (u > v) std::swap(u, v);
        a = std::max(a, u);
        z = std::min(z, v);
    }
    *t_in = a;
    return a <= z;
}

struct collect_t {
    std::vector<size_t> ids;
};
bool collect(void* g, void* user)
{
    static_cast<collect_t*>(user)->ids.push_back(id_of(g));
    return true;
}

// Lowers the reach to the nearest entry seen, as a nearest-hit trace does.
struct nearest_t {
    const std::vector<box_t>* boxes;
    vec3 from, to;
    f32 reach = 1.0f;
    double nearest = 2.0;
};
bool visit_nearest(void* g, void* user)
{
    auto* n = static_cast<nearest_t*>(user);
    double t;
    if (enters(n->from, n->to, (*n->boxes)[id_of(g)], &t) && t < n->nearest) {
        n->nearest = t;
        n->reach = std::nextafter(static_cast<f32>(t), 2.0f);
    }
    return true;
}

// Walks the whole segment: every box it meets (in double precision) is visited, none twice.
void expect_every_box_met_once(const static_tree_t& tree, const std::vector<box_t>& boxes, const vec3& from,
                               const vec3& to)
{
    collect_t got;
    const f32 whole = 1.0f;
    tree.walk(from, to, &collect, &got, &whole);
    std::sort(got.ids.begin(), got.ids.end());
    EXPECT_EQ(std::adjacent_find(got.ids.begin(), got.ids.end()), got.ids.end()) << "a box visited twice";
    for (size_t id = 1; id < boxes.size(); ++id) {
        double t;
        if (enters(from, to, boxes[id], &t)) {
            EXPECT_TRUE(std::binary_search(got.ids.begin(), got.ids.end(), id)) << "box " << id << " missed";
        }
    }
}

class static_tree_t_test : public cd_fixture_t {
protected:
    // 700 boxes of 2 to 60 units over a field of 4,000 units (past the first block of room).
    void fill(static_tree_t* tree, std::vector<box_t>* boxes)
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> pos(-2000.0f, 2000.0f), side(2.0f, 60.0f);
        boxes->assign(1, box_t{});
        for (size_t id = 1; id <= 700; ++id) {
            const vec3 lo(pos(rng), pos(rng) * 0.05f, pos(rng));
            const box_t b{lo, lo + vec3(side(rng), side(rng), side(rng))};
            boxes->push_back(b);
            tree->add(geom_of(id), b.lo, b.hi);
        }
    }
    static std::vector<std::pair<vec3, vec3>> segments()
    {
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> pos(-2200.0f, 2200.0f), len(-1.0f, 1.0f);
        std::vector<std::pair<vec3, vec3>> out;
        for (int i = 0; i < 400; ++i) {
            const vec3 from(pos(rng), pos(rng) * 0.05f, pos(rng));
            const float reach = i % 2 ? 3000.0f : 100.0f;
            vec3 to = from + vec3(len(rng), len(rng) * 0.05f, len(rng)) * reach;
            if (i % 7 == 0) to.y = from.y;   // level segments
            out.push_back({from, to});
        }
        return out;
    }
};

TEST_F(static_tree_t_test, visits_every_box_the_segment_meets_once)
{
    static_tree_t tree;
    std::vector<box_t> boxes;
    fill(&tree, &boxes);
    ASSERT_TRUE(tree.ready());
    for (const auto& [from, to] : segments()) expect_every_box_met_once(tree, boxes, from, to);
}

TEST_F(static_tree_t_test, walk_to_a_reach_finds_the_nearest_box)
{
    static_tree_t tree;
    std::vector<box_t> boxes;
    fill(&tree, &boxes);
    ASSERT_TRUE(tree.ready());
    for (const auto& [from, to] : segments()) {
        double exact = 2.0;
        for (size_t id = 1; id < boxes.size(); ++id) {
            double t;
            if (enters(from, to, boxes[id], &t)) exact = std::min(exact, t);
        }
        nearest_t n{&boxes, from, to};
        tree.walk(from, to, &visit_nearest, &n, &n.reach);
        EXPECT_EQ(n.nearest, exact);
    }
}

// Trees of a few boxes take the shapes a large one never shows: a root that is one box, leaves
// opened into a node's slots, nodes with slots left empty. Segments along each axis (two
// components zero) and slanted ones must meet exactly what the brute force meets.
TEST_F(static_tree_t_test, small_trees_visit_every_box_the_segment_meets)
{
    for (const size_t boxes_in_tree : {1, 2, 3, 4, 5, 6, 9, 17}) {
        static_tree_t tree;
        std::vector<box_t> boxes(1);
        std::mt19937 rng(static_cast<u32>(boxes_in_tree));
        std::uniform_real_distribution<float> pos(-100.0f, 100.0f), side(1.0f, 30.0f);
        for (size_t id = 1; id <= boxes_in_tree; ++id) {
            const vec3 lo(pos(rng), pos(rng), pos(rng));
            boxes.push_back(box_t{lo, lo + vec3(side(rng), side(rng), side(rng))});
            tree.add(geom_of(id), boxes.back().lo, boxes.back().hi);
        }
        ASSERT_TRUE(tree.ready());
        for (int i = 0; i < 300; ++i) {
            const box_t& aim = boxes[1 + static_cast<size_t>(i) % boxes_in_tree];
            const vec3 mid = (aim.lo + aim.hi) * 0.5f;
            vec3 from(pos(rng), pos(rng), pos(rng)), to = mid + (mid - from);
            if (i % 3 == 0) {   // along one axis through the box's middle
                const int axis = (i / 3) % 3;
                from = mid;
                to = mid;
                from[axis] = -150.0f;
                to[axis] = 150.0f;
            }
            SCOPED_TRACE(testing::Message() << boxes_in_tree << " boxes, segment " << i);
            expect_every_box_met_once(tree, boxes, from, to);
        }
    }
}

// A segment that only touches the outermost face of the tree's boxes is still met, and one
// that stays a unit beyond it is not. Three boxes, each the outermost on two axes, so that every
// face of the tree's bounds belongs to a different slot of the root:
//   box 1 [-40,-10] x [ 0, 5] x [-3, 3]    lowest x, highest y
//   box 2 [ -5, 20] x [-9, 2] x [-3, 3]    lowest y, highest x
//   box 3 [ -5,  5] x [ 0, 4] x [ 8,30]    highest z; box 1 and 2 share the lowest z
TEST_F(static_tree_t_test, a_segment_on_the_trees_outer_face_is_met)
{
    static_tree_t tree;
    std::vector<box_t> boxes = {box_t{}, box_t{vec3(-40, 0, -3), vec3(-10, 5, 3)},
                                box_t{vec3(-5, -9, -3), vec3(20, 2, 3)}, box_t{vec3(-5, 0, 8), vec3(5, 4, 30)}};
    for (size_t id = 1; id < boxes.size(); ++id) tree.add(geom_of(id), boxes[id].lo, boxes[id].hi);
    ASSERT_TRUE(tree.ready());
    struct face_t {
        const char* name;
        size_t box;   // the box whose face it is
        int axis;     // the face's axis
        bool high;    // its high side
    };
    const face_t faces[] = {{"low x", 1, 0, false}, {"high x", 2, 0, true}, {"low y", 2, 1, false},
                            {"high y", 1, 1, true}, {"low z", 2, 2, false}, {"high z", 3, 2, true}};
    const f32 whole = 1.0f;
    for (const face_t& f : faces) {
        const box_t& b = boxes[f.box];
        const int u = (f.axis + 1) % 3;   // the segment runs along u, across the face
        for (const float off : {0.0f, 1.0f}) {
            vec3 from = (b.lo + b.hi) * 0.5f, to = from;
            from[f.axis] = to[f.axis] = f.high ? b.hi[f.axis] + off : b.lo[f.axis] - off;
            from[u] = b.lo[u] - 50.0f;
            to[u] = b.hi[u] + 50.0f;
            collect_t got;
            tree.walk(from, to, &collect, &got, &whole);
            const bool met = std::find(got.ids.begin(), got.ids.end(), f.box) != got.ids.end();
            EXPECT_EQ(met, off == 0.0f) << f.name << (off == 0.0f ? ", on the face" : ", a unit beyond");
            if (off != 0.0f) {
                EXPECT_TRUE(got.ids.empty()) << f.name << ", a unit beyond";
            }
        }
    }
}

TEST_F(static_tree_t_test, moves_and_removals_are_seen_by_the_next_walk)
{
    static_tree_t tree;
    const vec3 from(0, 0, 0), to(100, 0, 0);
    tree.add(geom_of(1), vec3(10, -1, -1), vec3(12, 1, 1));
    tree.add(geom_of(2), vec3(50, -1, -1), vec3(52, 1, 1));
    tree.add(geom_of(3), vec3(50, 10, -1), vec3(52, 12, 1));   // off the segment
    const f32 whole = 1.0f;
    auto walk = [&] {
        collect_t got;
        EXPECT_TRUE(tree.ready());
        tree.walk(from, to, &collect, &got, &whole);
        std::sort(got.ids.begin(), got.ids.end());
        return got.ids;
    };
    EXPECT_EQ(walk(), (std::vector<size_t>{1, 2}));
    tree.set_box(geom_of(3), vec3(70, -1, -1), vec3(72, 1, 1));   // moved onto it
    EXPECT_EQ(walk(), (std::vector<size_t>{1, 2, 3}));
    tree.remove(geom_of(1));
    tree.remove(geom_of(9));   // never registered: nothing happens
    EXPECT_EQ(walk(), (std::vector<size_t>{2, 3}));
    EXPECT_EQ(tree.get_count(), 2u);
}

// A geom that keeps inside its box (a box, a sphere) is met by less of it: a box only within the
// box drawn in by the inset, a sphere only within the ball inscribed in that. One geom of each
// fit in a 20-unit cube at the origin; segments along x at heights and depths that pass through
// the middle, through the inset shell, and past the ball near the cube's edge.
TEST_F(static_tree_t_test, a_geom_that_keeps_inside_its_box_is_met_only_where_it_can_be)
{
    struct case_t {
        const char* name;
        vec3 from;   // the segment runs from here 100 units along +x
        bool loose, inside, ball;   // met for each fit
    };
    const float in = static_tree_t::fit_inset;
    const case_t cases[] = {
        {"through the middle", {-50, 0, 0}, true, true, true},
        {"within the inset shell", {-50, 10 - 0.5f * in, 0}, true, false, false},
        {"just inside the inset", {-50, 9.9f - in, 0}, true, true, true},
        {"near an edge, past the ball", {-50, 8, 8}, true, true, false},
        {"grazing inside the ball", {-50, 6.3f, 6.3f}, true, true, true},
        {"outside the box", {-50, 10.5f, 0}, false, false, false},
    };
    const static_tree_t::fit_t fits[] = {static_tree_t::fit_loose, static_tree_t::fit_inside, static_tree_t::fit_ball};
    for (int f = 0; f < 3; ++f) {
        static_tree_t tree;
        tree.add(geom_of(1), vec3(-10, -10, -10), vec3(10, 10, 10), fits[f]);
        tree.add(geom_of(2), vec3(300, 300, 300), vec3(310, 310, 310), fits[f]);   // off every segment
        ASSERT_TRUE(tree.ready());
        for (const case_t& c : cases) {
            collect_t got;
            const f32 whole = 1.0f;
            tree.walk(c.from, c.from + vec3(100, 0, 0), &collect, &got, &whole);
            const bool want[3] = {c.loose, c.inside, c.ball};
            EXPECT_EQ(got.ids == std::vector<size_t>{1}, want[f]) << c.name << ", fit " << f;
            EXPECT_LE(got.ids.size(), 1u) << c.name << ", fit " << f;
        }
    }
}

// Segments a damaged value hands the walk: every one ends having opened no node twice (no more
// than the tree's nodes), meets every box the double-precision brute force meets and none twice,
// and a segment that is not finite meets nothing.
class static_tree_damaged_t : public static_tree_t_test, public testing::WithParamInterface<damaged::segment_t> {};

TEST_P(static_tree_damaged_t, ends_within_the_trees_nodes_and_meets_what_the_segment_meets)
{
    const damaged::segment_t& c = GetParam();
    static_tree_t tree;
    std::vector<box_t> boxes;
    fill(&tree, &boxes);
    ASSERT_TRUE(tree.ready());
    const u64 before = tree.nodes_opened();
    collect_t got;
    const f32 whole = 1.0f;
    tree.walk(c.from, c.to, &collect, &got, &whole);
    const u64 opened = tree.nodes_opened() - before;
    EXPECT_LE(opened, tree.wide_nodes());
    if (!c.finite) {
        EXPECT_TRUE(got.ids.empty()) << got.ids.size() << " boxes met";
        return;
    }
    expect_every_box_met_once(tree, boxes, c.from, c.to);
    size_t met = 0;
    for (size_t id = 1; id < boxes.size(); ++id) {
        double t;
        met += enters(c.from, c.to, boxes[id], &t) ? 1 : 0;
    }
    if (met > 0) {
        EXPECT_GT(opened, 0u) << "a walk that met " << met << " boxes opened no node";
    }
}
INSTANTIATE_TEST_SUITE_P(cases, static_tree_damaged_t, testing::ValuesIn(damaged::segments),
                         [](const auto& info) { return std::string(info.param.name); });

// Boxes near the float range's edges, whose centres' span overflows, are split without a bin of
// their own; the tree builds, and walks meet what lies on them.
TEST_F(static_tree_t_test, boxes_near_the_edges_of_the_float_range_build_and_are_walked)
{
    static_tree_t tree;
    std::vector<box_t> boxes(1);
    for (size_t id = 1; id <= 12; ++id) {
        const float x = id % 3 == 0 ? 3.3e38f : id % 3 == 1 ? -3.3e38f : 10.0f * static_cast<float>(id);
        boxes.push_back(box_t{vec3(x - 1, -1, -1), vec3(x + 1, 1, 1)});
        tree.add(geom_of(id), boxes.back().lo, boxes.back().hi);
    }
    ASSERT_TRUE(tree.ready());
    expect_every_box_met_once(tree, boxes, vec3(0, 0, 0), vec3(200, 0, 0));
    expect_every_box_met_once(tree, boxes, vec3(3.3e38f, 0, 0), vec3(3.3e38f, 0, 10));
}

// A box of no numbers among ordinary ones (a damaged map's) is sorted into the tree without
// converting its centre, and the walk meets the others as before.
TEST_F(static_tree_t_test, a_box_of_no_numbers_builds_and_the_others_are_walked)
{
    static_tree_t tree;
    std::vector<box_t> boxes(1);
    const float nan = std::nanf("");
    for (size_t id = 1; id <= 12; ++id) {
        const float x = 10.0f * static_cast<float>(id);
        boxes.push_back(id == 5 ? box_t{vec3(nan, -1, -1), vec3(nan, 1, 1)} : box_t{vec3(x - 1, -1, -1), vec3(x + 1, 1, 1)});
        tree.add(geom_of(id), boxes.back().lo, boxes.back().hi);
    }
    ASSERT_TRUE(tree.ready());
    collect_t seen;
    const f32 whole = 1.0f;
    tree.walk(vec3(0, 0, 0), vec3(200, 0, 0), &collect, &seen, &whole);
    std::sort(seen.ids.begin(), seen.ids.end());
    seen.ids.erase(std::remove(seen.ids.begin(), seen.ids.end(), size_t{5}), seen.ids.end());
    EXPECT_EQ(seen.ids, (std::vector<size_t>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(static_tree_t_test, a_box_it_has_no_room_for_refuses_walks_until_it_is_empty)
{
    static_tree_t tree;
    host_memory_fail_nth(1);
    tree.add(geom_of(1), vec3(0, 0, 0), vec3(1, 1, 1));
    host_memory_fail_nth(0);
    EXPECT_FALSE(tree.ready());   // the caller walks the hash instead
    EXPECT_EQ(log_count(msg_error, "[static_tree_t] no room for box 1 (out of memory); traces walk the spatial hash"), 1);
    tree.remove(geom_of(1));
    tree.add(geom_of(2), vec3(0, 0, 0), vec3(1, 1, 1));
    EXPECT_TRUE(tree.ready());
}

}  // namespace
