// Mesh geom: building and its refusals, primitives, rotation, and traces through the tree
// checked against a brute-force test of every triangle.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/world/collision/cd_test_helpers.h"
#include "tests/world/collision/damaged_inputs.h"
#include "world/collision/cd_geo_mesh.h"
#include "world/collision/cd_overlap.h"
#include "world/collision/cd_prim_cursor.h"

namespace {

class cd_geo_mesh_t_test : public cd_fixture_t {};

// A height field of n x n quads (2 triangles each, clockwise seen from above), spacing 10,
// heights random in [-20, 20].
struct terrain_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    explicit terrain_t(int n, u32 seed)
    {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> h(-20.0f, 20.0f);
        for (int z = 0; z <= n; ++z)
            for (int x = 0; x <= n; ++x) corners.push_back(vec3(10.0f * x, h(rng), 10.0f * z));
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                const u16 a = static_cast<u16>(z * (n + 1) + x), b = static_cast<u16>(a + 1);
                const u16 c = static_cast<u16>(a + n + 1), d = static_cast<u16>(c + 1);
                indices.insert(indices.end(), {a, b, c, b, d, c});   // faces up
            }
    }
};

TEST_F(cd_geo_mesh_t_test, adding_after_build_tree_needs_build_begin)
{
    const vec3 c[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const u16 idx[3] = {0, 1, 2};
    cd_geo_mesh_t* m = new cd_geo_mesh_t(4);
    ASSERT_TRUE(m->add_mesh(c, 3, idx, 3, nullptr, 0, nullptr, 0));
    m->build_tree(0.0f, 4);
    EXPECT_FALSE(m->add_mesh(c, 3, idx, 3, nullptr, 0, nullptr, 0));
    EXPECT_EQ(log_count(msg_message, "<cd_geo_mesh_t> error: cannot build mesh, missing build_begin"), 1);
    EXPECT_EQ(m->mesh_count, 1u);
    m->build_begin(false);
    EXPECT_TRUE(m->add_mesh(c, 3, idx, 3, nullptr, 0, nullptr, 0));
    m->release(1);
}

TEST_F(cd_geo_mesh_t_test, the_4096th_mesh_is_refused)
{
    const vec3 c[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const u16 idx[3] = {0, 1, 2};
    cd_geo_mesh_t* m = new cd_geo_mesh_t(256);
    for (u32 i = 0; i < 4095; ++i) ASSERT_TRUE(m->add_mesh(c, 3, idx, 3, nullptr, 0, nullptr, 0)) << i;
    EXPECT_FALSE(m->add_mesh(c, 3, idx, 3, nullptr, 0, nullptr, 0));
    EXPECT_EQ(log_count(msg_message, "<cd_geo_mesh_t> error: cannot build another mesh, mesh limit (0xfff) hit"), 1);
    EXPECT_EQ(m->mesh_count, 4095u);
    m->release(1);
}

TEST_F(cd_geo_mesh_t_test, indices_that_name_no_corner_are_refused)
{
    const vec3 c[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const u16 beyond[3] = {0, 1, 3};
    const u16 partial[4] = {0, 1, 2, 0};
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    EXPECT_FALSE(m->add_mesh(c, 3, beyond, 3, nullptr, 0, nullptr, 0));
    EXPECT_EQ(log_count(msg_message, "<cd_geo_mesh_t> error: mesh index 2 is 3, beyond its 3 corners"), 1);
    EXPECT_FALSE(m->add_mesh(c, 3, partial, 4, nullptr, 0, nullptr, 0));
    EXPECT_EQ(m->mesh_count, 0u);
    m->release(1);
}

// A triangle's feature id keeps its first corner index in 20 bits: a mesh whose last triangle
// starts beyond 0xFFFFF would hand out ids of another mesh, so it is refused whole.
TEST_F(cd_geo_mesh_t_test, a_mesh_beyond_the_feature_id_range_is_refused)
{
    const vec3 c[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    std::vector<u16> idx(3u * 349527u);   // last triangle starts at 0x100002
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<u16>(i % 3);
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    EXPECT_FALSE(m->add_mesh(c, 3, idx.data(), static_cast<u32>(idx.size()), nullptr, 0, nullptr, 0));
    EXPECT_EQ(log_count(msg_message, "<cd_geo_mesh_t> error: mesh of 1048581 indices is beyond the limit (1048578)"), 1);
    EXPECT_EQ(m->mesh_count, 0u);
    // The largest mesh whose ids fit: its last triangle starts at 0xFFFFF.
    EXPECT_TRUE(m->add_mesh(c, 3, idx.data(), 1048578u, nullptr, 0, nullptr, 0));
    cd_prim_t p;
    p.feature = 0xFFFFFu;
    p.parts = cd_part_corners;
    EXPECT_NE(m->get_primitive(&p, false), nullptr);
    m->release(1);
}

TEST_F(cd_geo_mesh_t_test, no_memory_for_a_copy_leaves_the_geom_unchanged)
{
    const vec3 c[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const u16 idx[3] = {0, 1, 2};
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    m->build_begin(true);
    host_memory_fail_nth(2);   // the mesh array, then the copy of the corners
    EXPECT_FALSE(m->add_mesh(c, 3, idx, 3, nullptr, 0, nullptr, 0));
    host_memory_fail_nth(0);
    EXPECT_EQ(m->mesh_count, 0u);
    EXPECT_EQ(log_count(msg_message, "<cd_geo_mesh_t> error: cannot allocate enough memory for mesh"), 1);
    m->release(1);
}

// Each host allocation of a mesh's build failing in turn, its tree's among them, is reported
// where it fails: a geom left without its tree collides with nothing, and must not say nothing.
TEST_F(cd_geo_mesh_t_test, every_failed_allocation_of_a_build_is_reported)
{
    const terrain_t ground(4, 7);
    // The build with its n-th host allocation failing (0: none); whether it has its tree, and how
    // many allocations it made.
    const auto build = [&](i64 n, i64* made) {
        cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
        const i64 first = host_memory_allocations();
        host_memory_fail_nth(static_cast<i32>(n));
        m->build_begin(true);
        const bool added = m->add_mesh(ground.corners.data(), static_cast<u32>(ground.corners.size()),
                                       ground.indices.data(), static_cast<u32>(ground.indices.size()), nullptr, 0,
                                       nullptr, 0);
        if (added) m->build_tree(1.0f, 4);
        host_memory_fail_nth(0);
        *made = host_memory_allocations() - first;
        const bool whole = added && m->root;
        m->release(1);
        return whole;
    };
    i64 count = 0;
    ASSERT_TRUE(build(0, &count));
    EXPECT_GE(count, 4);   // the mesh array, the corners, the tree's items and its block
    for (i64 n = 1; n <= count; ++n) {
        SCOPED_TRACE(testing::Message() << "allocation " << n << " of " << count << " fails");
        host_messages_reset();
        i64 made = 0;
        EXPECT_FALSE(build(n, &made));
        EXPECT_FALSE(log_lines().empty()) << "the failure says nothing";
    }
}

TEST_F(cd_geo_mesh_t_test, primitive_ids_planes_matters_and_user_words)
{
    // Two meshes; the second has a matter per triangle and user words for the first only.
    const vec3 c[4] = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}, {4, 0, 4}};
    const u16 idx[6] = {0, 2, 1, 2, 3, 1};
    const u8 one[1] = {5};
    const u8 each[2] = {6, 7};
    const u32 users[1] = {0xABCu};
    cd_geo_mesh_t* m = new cd_geo_mesh_t(2);
    ASSERT_TRUE(m->add_mesh(c, 4, idx, 6, one, 1, nullptr, 0));
    ASSERT_TRUE(m->add_mesh(c, 4, idx, 6, each, 2, users, 1));
    m->build_tree(0.0f, 1);
    struct {
        u32 feature;
        u32 matter;
        u32 user;
        u32 parts;
    } rows[] = {
        {cd_geo_mesh_t::feature_of(0, 1), 5, 0xFFFFFFFFu, cd_part_plane | cd_part_matter},
        {cd_geo_mesh_t::feature_of(1, 0), 6, 0xABCu, cd_part_plane | cd_part_matter | cd_part_user},
        {cd_geo_mesh_t::feature_of(1, 1), 7, 0xFFFFFFFFu, cd_part_plane | cd_part_matter},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r.feature);
        cd_prim_t rec;
        rec.feature = r.feature;
        rec.parts = cd_part_plane | cd_part_matter | cd_part_user;
        ASSERT_NE(m->get_primitive(&rec, false), nullptr);
        EXPECT_EQ(rec.parts, r.parts);
        EXPECT_EQ(rec.matter, r.matter);
        EXPECT_EQ(rec.user, r.user);
        // Corners run clockwise seen from above, so the plane faces up: y = 0.
        EXPECT_EQ(rec.plane, vec4(0, 1, 0, 0));
    }
    EXPECT_EQ(cd_geo_mesh_t::feature_of(1, 1), 0x100003u);
    cd_prim_t bad;
    bad.feature = cd_geo_mesh_t::feature_of(2, 0);
    EXPECT_EQ(m->get_primitive(&bad, false), nullptr) << "mesh 2 does not exist";
    bad.feature = cd_geo_mesh_t::feature_of(0, 2);
    EXPECT_EQ(m->get_primitive(&bad, false), nullptr) << "mesh 0 has two triangles";
    m->release(1);
}

TEST_F(cd_geo_mesh_t_test, rotation_needs_an_own_copy)
{
    terrain_t t(2, 1);
    cd_geo_mesh_t* shared = new cd_geo_mesh_t(1);
    ASSERT_TRUE(shared->add_mesh(t.corners.data(), static_cast<u32>(t.corners.size()), t.indices.data(),
                                 static_cast<u32>(t.indices.size()), nullptr, 0, nullptr, 0));
    shared->build_tree(0.0f, 2);
    quat_t q;
    q.set(vec3(0, 0, 1), 90.0f);
    shared->set_transform(&q);
    EXPECT_EQ(log_count(msg_message, "<cd_geo_mesh_t> WARNING: cd_geo_mesh_t collision data rotation not supported"), 1);
    EXPECT_EQ(t.corners[4], vec3(10, t.corners[4].y, 10)) << "the caller's corners are untouched";
    shared->release(1);

    // A flat 20 x 20 square in y = 0, turned 90 degrees about z, stands in the plane x = 0.
    const vec3 c[4] = {{0, 0, 0}, {0, 0, 20}, {20, 0, 0}, {20, 0, 20}};
    const u16 idx[6] = {0, 1, 2, 2, 1, 3};
    cd_geo_mesh_t* own = new cd_geo_mesh_t(1);
    own->build_begin(true);
    ASSERT_TRUE(own->add_mesh(c, 4, idx, 6, nullptr, 0, nullptr, 0));
    own->build_tree(0.0f, 1);
    own->set_transform(&q);
    const vec3 start(-5, 10, 10), delta(10, 0, 0);
    float hit_t = 0;
    u32 f = 0;
    ASSERT_TRUE(own->trace_nearest(&start, &delta, 0, &hit_t, &f));
    EXPECT_NEAR(hit_t, 0.5f, 1e-5f);
    EXPECT_EQ(c[3], vec3(20, 0, 20)) << "rotation works on the copy";
    own->release(1);
}

// The nearest hit of every triangle, tested one by one.
bool brute_nearest(const terrain_t& t, const vec3& s, const vec3& d, float* best)
{
    bool hit = false;
    *best = 2.0f;
    for (size_t i = 0; i + 2 < t.indices.size(); i += 3) {
        float ti = 0;
        if (seg_triangle_test(&t.corners[t.indices[i]], &t.corners[t.indices[i + 1]], &t.corners[t.indices[i + 2]],
                              &s, &d, &ti) &&
            ti < *best) {
            *best = ti;
            hit = true;
        }
    }
    return hit;
}

TEST_F(cd_geo_mesh_t_test, tree_traces_agree_with_testing_every_triangle)
{
    terrain_t t(24, 7);
    struct {
        float min_size;
        u16 leaf_limit;
    } builds[] = {{0.0f, 1}, {0.0f, 4}, {50.0f, 8}};
    for (const auto& b : builds) {
        SCOPED_TRACE(testing::Message() << "min size " << b.min_size << ", leaf limit " << b.leaf_limit);
        cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
        ASSERT_TRUE(m->add_mesh(t.corners.data(), static_cast<u32>(t.corners.size()), t.indices.data(),
                                static_cast<u32>(t.indices.size()), nullptr, 0, nullptr, 0));
        m->build_tree(b.min_size, b.leaf_limit);
        const vec3 place(1000, -50, 300);   // queries are local: the position must not matter
        m->set_position(&place);
        std::mt19937 rng(12345);
        std::uniform_real_distribution<float> xz(-20.0f, 260.0f), y(-40.0f, 40.0f), len(-300.0f, 300.0f);
        int hits = 0;
        for (int i = 0; i < 2000; ++i) {
            // One draw per coordinate in a fixed order, z first (the order in which a call's
            // arguments are evaluated is up to the compiler).
            const float sz = xz(rng), sy = y(rng), sx = xz(rng);
            const vec3 s(sx, sy, sz);
            // Every fourth segment is vertical, every fourth axis-aligned in x.
            const float dz = len(rng), dy = len(rng) * 0.2f, dx = len(rng);
            vec3 d(dx, dy, dz);
            if (i % 4 == 1) d = vec3(0, -100, 0);
            if (i % 4 == 2) d = vec3(d.x, 0, 0);
            float want = 0, got = 0;
            u32 f = 0;
            const bool expect = brute_nearest(t, s, d, &want);
            const bool found = m->trace_nearest(&s, &d, 0, &got, &f);
            ASSERT_EQ(found, expect) << "segment " << i;
            if (!expect) continue;
            ++hits;
            EXPECT_FLOAT_EQ(got, want) << "segment " << i;
            // The segment cursor reports every triangle hit; the nearest must be among them.
            cd_prim_cursor_t cur;
            cur.init();
            const vec3 ws = s + place, we = s + d + place;
            float nearest = 2.0f;
            if (cur.begin_segment(m, &ws, &we, nullptr, 0)) {
                cd_prim_t rec;
                float ct = 0;
                rec.parts = cd_part_corners;
                while (cur.next(&rec, &ct)) {
                    rec.parts = cd_part_corners;
                    if (ct < nearest) nearest = ct;
                }
            }
            cur.end();
            EXPECT_NEAR(nearest, want, 1e-5f) << "segment " << i << " through the cursor (world -> local rounds)";
        }
        EXPECT_GT(hits, 300) << "the random segments must exercise hits";
        m->release(1);
    }
}

// Segments a damaged value hands the flat walk, through a terrain of 24 x 24 quads: each walk
// ends having opened no node twice (no more than the copy's nodes), a finite one finds the hit
// the brute force finds, and one that is not finite finds nothing.
class cd_bvwalk_damaged_t : public cd_geo_mesh_t_test, public testing::WithParamInterface<damaged::segment_t> {};

TEST_P(cd_bvwalk_damaged_t, ends_within_the_copys_nodes_and_finds_the_nearest_hit)
{
    const damaged::segment_t& c = GetParam();
    terrain_t t(24, 7);
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    ASSERT_TRUE(m->add_mesh(t.corners.data(), static_cast<u32>(t.corners.size()), t.indices.data(),
                            static_cast<u32>(t.indices.size()), nullptr, 0, nullptr, 0));
    m->build_tree(0.0f, 4);
    ASSERT_TRUE(m->walk.ready());
    const vec3 delta = c.to - c.from;
    float got = 2.0f, want = 2.0f;
    u32 feature = cd_no_feature;
    const u64 before = m->walk.nodes_opened();
    const bool found = m->walk.nearest(&c.from, &delta, &got, &feature);
    const u64 opened = m->walk.nodes_opened() - before;
    EXPECT_LE(opened, m->walk.node_count);
    const bool expect = c.finite && brute_nearest(t, c.from, delta, &want);
    EXPECT_EQ(found, expect);
    if (found && expect) {
        EXPECT_EQ(got, want);
    }
    if (expect) {
        EXPECT_GT(opened, 0u);
    }
    m->release(1);
}
INSTANTIATE_TEST_SUITE_P(cases, cd_bvwalk_damaged_t, testing::ValuesIn(damaged::segments),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(cd_geo_mesh_t_test, traces_allocate_nothing)
{
    terrain_t t(16, 3);
    cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
    ASSERT_TRUE(m->add_mesh(t.corners.data(), static_cast<u32>(t.corners.size()), t.indices.data(),
                            static_cast<u32>(t.indices.size()), nullptr, 0, nullptr, 0));
    m->build_tree(0.0f, 4);
    alloc_counter_t::install();
    for (int i = 0; i < 100; ++i) {
        const vec3 s(1.5f * i, 30, 80), d(20, -60, 5);
        float tt = 0;
        u32 f = 0;
        (void)m->trace_nearest(&s, &d, 0, &tt, &f);
        cd_prim_cursor_t cur;
        cur.init();
        const vec3 e = s + d;
        if (cur.begin_segment(m, &s, &e, nullptr, 0)) {
            cd_prim_t rec;
            while (cur.next(&rec, &tt)) {
            }
        }
        cur.end();
    }
    EXPECT_EQ(alloc_counter_t::count, 0);
    module_bind_host_for_tests();
    m->release(1);
}

}  // namespace

TEST_F(cd_geo_mesh_t_test, the_flat_walk_names_every_triangle_it_hits)
{
    // Loose triangles, each on a spot of its own, across several meshes: a segment straight down
    // onto each one's centre must come back with exactly that triangle's feature id, whether
    // the tree is one leaf (a part-filled packet), leaves of one, or leaves that the walk joins.
    struct case_t {
        const char* name;
        u32 meshes;
        u32 triangles;   // per mesh
        u16 leaf_limit;
    };
    const case_t cases[] = {
        {"one_triangle", 1, 1, 4},       {"one_leaf_of_three", 1, 3, 4},   {"leaves_of_one", 3, 10, 1},
        {"leaves_of_four", 2, 40, 4},    {"leaves_of_sixteen", 5, 7, 16},  {"many_meshes", 9, 13, 2},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<vec3>> corners(c.meshes);
        std::vector<std::vector<u16>> indices(c.meshes);
        cd_geo_mesh_t* m = new cd_geo_mesh_t(1);
        u32 spot = 0;
        for (u32 k = 0; k < c.meshes; ++k) {
            for (u32 i = 0; i < c.triangles; ++i, ++spot) {
                // Spots on a 7-wide grid, heights that differ so no two answers coincide.
                const vec3 p(5.0f * static_cast<float>(spot % 7u), 0.25f * static_cast<float>(spot),
                             5.0f * static_cast<float>(spot / 7u));
                const u16 base = static_cast<u16>(corners[k].size());
                corners[k].insert(corners[k].end(), {p, p + vec3(0, 0, 3), p + vec3(3, 0, 0)});
                indices[k].insert(indices[k].end(), {base, static_cast<u16>(base + 1), static_cast<u16>(base + 2)});
            }
            ASSERT_TRUE(m->add_mesh(corners[k].data(), static_cast<u32>(corners[k].size()), indices[k].data(),
                                    static_cast<u32>(indices[k].size()), nullptr, 0, nullptr, 0));
        }
        m->build_tree(0.0f, c.leaf_limit);
        ASSERT_TRUE(m->walk.ready());
        for (u32 k = 0; k < c.meshes; ++k)
            for (u32 i = 0; i < c.triangles; ++i) {
                const vec3* tri = &corners[k][3 * i];
                const vec3 centre = (tri[0] + tri[1] + tri[2]) * (1.0f / 3.0f);
                const vec3 start = centre + vec3(0, 10, 0), delta(0, -20, 0);
                float t = -1.0f;
                u32 feature = cd_no_feature;
                ASSERT_TRUE(m->walk.nearest(&start, &delta, &t, &feature)) << "mesh " << k << " triangle " << i;
                EXPECT_EQ(feature, cd_geo_mesh_t::feature_of(k, i)) << "mesh " << k << " triangle " << i;
                EXPECT_FLOAT_EQ(t, 0.5f) << "mesh " << k << " triangle " << i;
            }
        // Between the spots a segment meets nothing and names nothing.
        const vec3 start(-1.0f, 100.0f, -1.0f), delta(0, -200, 0);
        float t = -1.0f;
        u32 feature = cd_no_feature;
        EXPECT_FALSE(m->walk.nearest(&start, &delta, &t, &feature));
        EXPECT_EQ(feature, cd_no_feature);
        m->release(1);
    }
}

namespace {

// FNV-1a over bytes, 64 bits.
struct tree_hash_t {
    u64 h = 14695981039346656037ull;
    void add(const void* p, size_t n)
    {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    // A node's place in the block, its bounds, and a leaf's ids or an inner node's children.
    void add_tree(const cd_bvnode_t* n, const void* block)
    {
        const i64 offset = reinterpret_cast<const u8*>(n) - static_cast<const u8*>(block);
        add(&offset, sizeof offset);
        add(n->min, sizeof n->min);
        add(n->max, sizeof n->max);
        if (n->is_leaf()) {
            const cd_bvleaf_t* leaf = cd_as_leaf(n);
            add(&leaf->count, sizeof leaf->count);
            add(leaf->ids, sizeof(u32) * leaf->count);
            return;
        }
        add_tree(n->left, block);
        add_tree(n->right, block);
    }
};

// A staircase of n quads along x, each a step of 1 unit: the variance split keeps cutting a
// few quads off one end, which drives the build past its balance depth.
struct stair_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    explicit stair_t(int n)
    {
        for (int i = 0; i <= n; ++i) {
            const float x = 2.0f * static_cast<float>(i), y = static_cast<float>(i * i) * 0.05f;
            corners.insert(corners.end(), {vec3(x, y, 0), vec3(x, y, 3)});
        }
        for (int i = 0; i < n; ++i) {
            const u16 a = static_cast<u16>(2 * i);
            indices.insert(indices.end(), {a, static_cast<u16>(a + 1), static_cast<u16>(a + 2), static_cast<u16>(a + 1),
                                           static_cast<u16>(a + 3), static_cast<u16>(a + 2)});
        }
    }
};

}  // namespace

// Builds of a terrain, of two terrains side by side, of a staircase and of a heap of identical
// triangles (split by count), with several leaf limits and minimum sizes: every tree is laid
// out, bounded and filled as when it was recorded, and so is the flat copy the traces walk.
// Recorded from the builder as it built before it was made faster.
TEST_F(cd_geo_mesh_t_test, builds_give_the_recorded_trees_and_walks)
{
    const terrain_t big(96, 21), left(40, 5), right(40, 6);
    const stair_t stair(3000);
    std::vector<vec3> heap_corners = {{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};
    std::vector<u16> heap_indices;
    for (int i = 0; i < 600; ++i) heap_indices.insert(heap_indices.end(), {0, 1, 2});
    struct case_t {
        const char* name;
        float min_size;
        u16 leaf_limit;
    };
    const case_t cases[] = {{"leaves_of_one", 0.0f, 1}, {"leaves_of_four", 0.0f, 4}, {"coarse", 35.0f, 6}};
    tree_hash_t hash;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        cd_geo_mesh_t* m = new cd_geo_mesh_t(2);
        ASSERT_TRUE(m->add_mesh(big.corners.data(), static_cast<u32>(big.corners.size()), big.indices.data(),
                                static_cast<u32>(big.indices.size()), nullptr, 0, nullptr, 0));
        m->build_tree(c.min_size, c.leaf_limit);
        ASSERT_NE(m->root, nullptr);
        hash.add_tree(m->root, m->tree_block);
        hash.add(m->walk.nodes, sizeof(cd_bvwalk_node_t) * m->walk.node_count);
        hash.add(m->walk.tris, sizeof(cd_bvwalk_tri4_t) * m->walk.tri_count);
        m->build_begin(false);
        std::vector<vec3> shifted = right.corners;
        for (vec3& p : shifted) p.x += 400.0f;
        ASSERT_TRUE(m->add_mesh(left.corners.data(), static_cast<u32>(left.corners.size()), left.indices.data(),
                                static_cast<u32>(left.indices.size()), nullptr, 0, nullptr, 0));
        ASSERT_TRUE(m->add_mesh(shifted.data(), static_cast<u32>(shifted.size()), right.indices.data(),
                                static_cast<u32>(right.indices.size()), nullptr, 0, nullptr, 0));
        ASSERT_TRUE(m->add_mesh(stair.corners.data(), static_cast<u32>(stair.corners.size()), stair.indices.data(),
                                static_cast<u32>(stair.indices.size()), nullptr, 0, nullptr, 0));
        ASSERT_TRUE(m->add_mesh(heap_corners.data(), 3, heap_indices.data(), static_cast<u32>(heap_indices.size()),
                                nullptr, 0, nullptr, 0));
        m->build_tree(c.min_size, c.leaf_limit);
        ASSERT_NE(m->root, nullptr);
        hash.add_tree(m->root, m->tree_block);
        hash.add(m->walk.nodes, sizeof(cd_bvwalk_node_t) * m->walk.node_count);
        hash.add(m->walk.tris, sizeof(cd_bvwalk_tri4_t) * m->walk.tri_count);
        m->release(1);
    }
    EXPECT_EQ(hash.h, 0xf776a1f09dfd9d8full) << std::hex << hash.h;
}
