// Primitive cursor: box and segment queries over a mesh and a box, stopping answers, geoms
// without a tree, segments that only the diagonal slabs can judge, and the nearest search.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_mesh.h"
#include "world/collision/cd_prim_cursor.h"

namespace {

class cd_prim_cursor_t_test : public cd_fixture_t {};

// A row of n unit-spaced flat triangles along x in y = 0: triangle i spans x in [10i, 10i + 4].
struct strip_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    explicit strip_t(int n)
    {
        for (int i = 0; i < n; ++i) {
            const float x = 10.0f * i;
            const u16 b = static_cast<u16>(corners.size());
            corners.insert(corners.end(), {{x, 0, 0}, {x + 4, 0, 0}, {x, 0, 4}});
            indices.insert(indices.end(), {b, static_cast<u16>(b + 2), static_cast<u16>(b + 1)});
        }
    }
};

cd_geo_mesh_t* strip_mesh(const strip_t& s, u16 leaf_limit)
{
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    EXPECT_TRUE(m->add_mesh(s.corners.data(), static_cast<u32>(s.corners.size()), s.indices.data(),
                            static_cast<u32>(s.indices.size()), nullptr, 0, nullptr, 0));
    m->build_tree(0.0f, leaf_limit);
    return m;
}

std::set<u32> box_query(cd_geo_t* g, const vec3& a, const vec3& b, bool* begun)
{
    std::set<u32> got;
    cd_prim_cursor_t cur;
    cur.init();
    *begun = cur.begin_box(g, &a, &b, nullptr);
    cd_prim_t rec;
    rec.parts = cd_part_corners;
    while (cur.next(&rec, nullptr)) got.insert((rec.feature & 0xFFFFFu) / 3);
    cur.end();
    return got;
}

TEST_F(cd_prim_cursor_t_test, box_queries_hand_out_the_triangles_in_the_box)
{
    strip_t s(8);
    struct {
        const char* name;
        u16 leaf_limit;
        vec3 a, b;
        std::set<u32> want;
    } rows[] = {
        {"one_triangle", 1, {11, -1, 1}, {12, 1, 2}, {1}},
        // A leaf of one triangle is handed out when its widened bounds (x 9 .. 15 for
        // triangle 1) meet the box.
        {"three_triangles", 1, {15.5f, -1, 1}, {42, 1, 2}, {2, 3, 4}},
        {"one_more_through_the_margin", 1, {15, -1, 1}, {42, 1, 2}, {1, 2, 3, 4}},
        {"corners_given_reversed", 1, {42, 1, 2}, {15.5f, -1, 1}, {2, 3, 4}},
        // Leaves of four: the box meets the leaf's widened bounds, and only the triangle
        // bounds decide what is handed out.
        {"inside_a_big_leaf", 4, {11, -1, 1}, {12, 1, 2}, {1}},
        {"in_a_leaf_but_between_triangles", 4, {5, -0.5f, 1}, {5.5f, 0.5f, 2}, {}},
        {"above_everything", 1, {0, 5, 0}, {80, 6, 4}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        cd_geo_mesh_t* m = strip_mesh(s, r.leaf_limit);
        bool begun = false;
        EXPECT_EQ(box_query(m, r.a, r.b, &begun), r.want);
        if (!r.want.empty()) {
            EXPECT_TRUE(begun);
        }
        m->release(1);
    }
}

TEST_F(cd_prim_cursor_t_test, a_geom_without_a_tree_yields_nothing)
{
    cd_geo_mesh_t* empty = new cd_geo_mesh_t(1);
    empty->build_tree(0.0f, 1);
    bool begun = true;
    EXPECT_TRUE(box_query(empty, vec3(-10, -10, -10), vec3(10, 10, 10), &begun).empty());
    EXPECT_FALSE(begun);
    cd_prim_cursor_t cur;
    cur.init();
    const vec3 a(0, 5, 0), b(0, -5, 0);
    EXPECT_FALSE(cur.begin_segment(empty, &a, &b, nullptr, 0));
    cd_prim_t rec;
    EXPECT_FALSE(cur.next(&rec, nullptr));
    cur.end();
    empty->release(1);
}

TEST_F(cd_prim_cursor_t_test, segment_queries_report_hits_with_their_fraction)
{
    strip_t s(8);
    cd_geo_mesh_t* m = strip_mesh(s, 2);
    const vec3 pos(100, 0, 0);
    m->set_position(&pos);   // queries are in world terms
    struct {
        const char* name;
        vec3 from, to;
        std::vector<u32> tris;
        float t;
    } rows[] = {
        // Straight down through triangle 3 at world x = 131: only y moves.
        {"axis_aligned_down", {131, 8, 1}, {131, -8, 1}, {3}, 0.5f},
        {"axis_aligned_up_misses_the_gap", {136, -8, 1}, {136, 8, 1}, {}, 0},
        {"slanted_into_the_first", {101, 2, 0.5f}, {105, -2, 0.5f}, {0}, 0.5f},
        {"slanted_over_the_gap", {101, 2, 1}, {111, -2, 1}, {}, 0},
        {"zero_length_on_a_face", {131, 0, 1}, {131, 0, 1}, {}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        cd_prim_cursor_t cur;
        cur.init();
        std::vector<u32> got;
        float t = -1;
        if (cur.begin_segment(m, &r.from, &r.to, nullptr, 0)) {
            cd_prim_t rec;
            rec.parts = cd_part_plane;
            while (cur.next(&rec, &t)) got.push_back((rec.feature & 0xFFFFFu) / 3);
        }
        cur.end();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, r.tris);
        if (r.tris.size() == 1) {
            EXPECT_NEAR(t, r.t, 1e-6f);
        }
    }
    m->release(1);
}

// A bumpy 8 x 8 terrain of 128 triangles (heights from a fixed generator, within +-3) moved to
// (50, 0, -20), and 300 segments over it from the same generator: the cursor's nearest search
// finds what a brute force over every primitive of the mesh finds, the nearest fraction.
TEST_F(cd_prim_cursor_t_test, the_nearest_search_agrees_with_a_brute_force)
{
    u32 seed = 12345u;
    auto next_unit = [&seed] {   // [0, 1)
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    std::vector<vec3> corners;
    std::vector<u16> indices;
    for (int z = 0; z <= 8; ++z)
        for (int x = 0; x <= 8; ++x) corners.push_back({x * 10.0f, next_unit() * 6.0f - 3.0f, z * 10.0f});
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x) {
            const u16 a = static_cast<u16>(z * 9 + x), b = static_cast<u16>(a + 1), c = static_cast<u16>(a + 9),
                      d = static_cast<u16>(a + 10);
            indices.insert(indices.end(), {a, c, b, b, c, d});
        }
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    ASSERT_TRUE(m->add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                            static_cast<u32>(indices.size()), nullptr, 0, nullptr, 0));
    m->build_tree(0.0f, 2);
    const vec3 pos(50, 0, -20);
    m->set_position(&pos);
    std::vector<u32> every;
    {
        cd_prim_cursor_t all;
        all.init();
        cd_prim_t rec;
        if (all.begin_all(m, nullptr))
            while (all.next(&rec, nullptr)) every.push_back(rec.feature);
        all.end();
    }
    ASSERT_EQ(every.size(), 128u);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const vec3 from(40.0f + next_unit() * 100.0f, 5.0f + next_unit() * 20.0f, -30.0f + next_unit() * 100.0f);
        const vec3 to(40.0f + next_unit() * 100.0f, -10.0f + next_unit() * 14.0f, -30.0f + next_unit() * 100.0f);
        const vec3 start = from - pos, delta = to - from;
        float want = 2.0f;
        for (u32 id : every) {
            float t = 2.0f;
            if (m->collide_segment(&start, &delta, id, &t, 0) > 0 && t >= 0.0f && t <= 1.0f && t < want) want = t;
        }
        cd_prim_cursor_t cur;
        cur.init();
        float got = 2.0f;
        u32 feature = cd_no_feature;
        const bool found = cur.open_segment(m, &from, &to, nullptr, 0) && cur.nearest(&got, &feature);
        cur.end();
        SCOPED_TRACE(i);
        ASSERT_EQ(found, want <= 1.0f);
        if (found) {
            EXPECT_FLOAT_EQ(got, want);
            ++hits;
        }
    }
    EXPECT_GT(hits, 50) << "the segments reach the terrain often enough to test something";
    EXPECT_LT(hits, 300) << "and miss it sometimes";
    m->release(1);
}

// A geom whose every segment test answers "hit, and stop".
class stopping_box_t : public cd_geo_box_t {
public:
    i32 collide_segment(const vec3*, const vec3*, u32, float* t, u32) const override
    {
        *t = 0.5f;
        return cd_seg_hit_stop;
    }
};

TEST_F(cd_prim_cursor_t_test, a_stopping_hit_ends_the_segment_query)
{
    stopping_box_t* box = new stopping_box_t();
    const vec3 size(2, 2, 2);
    ASSERT_TRUE(box->build_box(&size, nullptr, -1, -1));
    cd_prim_cursor_t cur;
    cur.init();
    const vec3 a(-5, 0, 0), b(5, 0, 0);
    ASSERT_TRUE(cur.begin_segment(box, &a, &b, nullptr, 0));
    cd_prim_t rec;
    float t = 0;
    EXPECT_TRUE(cur.next(&rec, &t));
    EXPECT_EQ(rec.feature, 0u);
    EXPECT_FALSE(cur.next(&rec, &t)) << "eleven triangles remain, but the query has ended";
    cur.end();
    box->release(1);
}

TEST_F(cd_prim_cursor_t_test, the_diagonal_slabs_keep_a_segment_out_of_a_leaf)
{
    // One triangle near the corner x = 4, z = 4 of its leaf's x/y/z box: its (x+z)/2 slab is
    // what keeps a segment across the far corner out.
    const vec3 c[3] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
    const u16 idx[3] = {0, 2, 1};
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    ASSERT_TRUE(m->add_mesh(c, 3, idx, 3, nullptr, 0, nullptr, 0));
    m->build_tree(0.0f, 1);
    // Leaf bounds: x, z in [-1, 5]; (x+z)/2 in [-1, 3]. The segment at x = z = 4.5 lies in the
    // x/y/z box but (x+z)/2 = 4.5 is beyond the diagonal slab.
    cd_prim_cursor_t cur;
    cur.init();
    const vec3 a(4.5f, 0.5f, 4.5f), b(4.5f, -0.5f, 4.5f);
    EXPECT_FALSE(cur.begin_segment(m, &a, &b, nullptr, 0));
    cur.end();
    // Starting at the same point but slanting back over the triangle, it enters the leaf and
    // crosses y = 0 at (1, 0, 1), half way.
    const vec3 p(4.5f, 0.5f, 4.5f), q(-2.5f, -0.5f, -2.5f);
    ASSERT_TRUE(cur.begin_segment(m, &p, &q, nullptr, 0));
    cd_prim_t rec;
    float t = 0;
    EXPECT_TRUE(cur.next(&rec, &t)) << "the segment crosses the triangle at y = 0";
    EXPECT_NEAR(t, 0.5f, 1e-5f);
    cur.end();
    m->release(1);
}

}  // namespace
