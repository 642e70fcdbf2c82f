// Traces against an exact brute force in double precision, on random segments: over a small
// mesh (every triangle tested, nearest crossing) and over a field of boxes and spheres through
// the processor's trace. A segment whose exact answer changes under a nudge of 1e-3 units
// (grazing an edge or a silhouette) is not compared: float and double may rightly differ there.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "tests/world/physics/phys_test_scene.h"
#include "world/collision/cd_geo_mesh.h"
#include "world/physics/map_collide.h"

namespace {

struct dvec_t {
    double x, y, z;
};
dvec_t dv(const vec3& v)
{
    return {v.x, v.y, v.z};
}
dvec_t sub(const dvec_t& a, const dvec_t& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
dvec_t cross(const dvec_t& a, const dvec_t& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(const dvec_t& a, const dvec_t& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr double no_hit = 2.0;   // fraction standing for a miss

// First crossing of start + t d with triangle abc, t in [0, 1], either side.
double exact_triangle(const dvec_t& a, const dvec_t& b, const dvec_t& c, const dvec_t& s, const dvec_t& d)
{
    const dvec_t e1 = sub(b, a), e2 = sub(c, a);
    const dvec_t n = cross(e1, e2);
    const double dn = dot(d, n);
    if (dn == 0.0) return no_hit;
    const double t = dot(sub(a, s), n) / dn;
    if (t < 0.0 || t > 1.0) return no_hit;
    const dvec_t p = {s.x + d.x * t - a.x, s.y + d.y * t - a.y, s.z + d.z * t - a.z};
    // Barycentric coordinates by areas.
    const double nn = dot(n, n);
    const double u = dot(cross(p, e2), n) / nn, v = dot(cross(e1, p), n) / nn;
    if (u < 0.0 || v < 0.0 || u + v > 1.0) return no_hit;
    return t;
}

// First surface crossing of start + t d with the sphere, t in [0, 1]: the entry, or the exit
// for a start inside.
double exact_sphere(const dvec_t& c, double r, const dvec_t& s, const dvec_t& d)
{
    const dvec_t m = sub(s, c);
    const double a = dot(d, d), b = dot(m, d), cc = dot(m, m) - r * r;
    const double disc = b * b - a * cc;
    if (disc < 0.0) return no_hit;
    const double t0 = (-b - std::sqrt(disc)) / a, t1 = (-b + std::sqrt(disc)) / a;
    const double t = t0 >= 0.0 ? t0 : t1;
    return t >= 0.0 && t <= 1.0 ? t : no_hit;
}

// First surface crossing of start + t d with the box [lo, hi], t in [0, 1].
double exact_box(const dvec_t& lo, const dvec_t& hi, const dvec_t& s, const dvec_t& d)
{
    double tn = -1e300, tf = 1e300;
    const double so[3] = {s.x, s.y, s.z}, dd[3] = {d.x, d.y, d.z};
    const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        if (dd[k] == 0.0) {
            if (so[k] < l[k] || so[k] > h[k]) return no_hit;
            continue;
        }
        double a = (l[k] - so[k]) / dd[k], b = (h[k] - so[k]) / dd[k];
        if (a > b) std::swap(a, b);
        tn = std::max(tn, a);
        tf = std::min(tf, b);
    }
    if (tn > tf) return no_hit;
    const double t = tn >= 0.0 ? tn : tf;
    return t >= 0.0 && t <= 1.0 ? t : no_hit;
}

struct segment_t {
    vec3 start, delta;
};

// The exact answer when it is stable: the same hit or miss, and fractions within 1e-3 units,
// for the segment and for nudged copies of it; false when the segment is ambiguous.
template <typename exact_fn>
bool stable_answer(const segment_t& seg, exact_fn exact, double* t)
{
    const dvec_t s = dv(seg.start), d = dv(seg.delta);
    const double len = std::sqrt(dot(d, d));
    *t = exact(s, d);
    const double nudge = 1e-3;
    const dvec_t shifts[] = {{nudge, 0, 0}, {-nudge, 0, 0}, {0, nudge, 0}, {0, -nudge, 0}, {0, 0, nudge}, {0, 0, -nudge}};
    for (const dvec_t& sh : shifts) {
        const double u = exact({s.x + sh.x, s.y + sh.y, s.z + sh.z}, d);
        if ((u == no_hit) != (*t == no_hit)) return false;
        if (u != no_hit && std::fabs(u - *t) * len > 0.05) return false;   // a step in the surface
    }
    // Hits at the very ends may fall either way of them in float.
    if (*t != no_hit && (*t * len < 1e-2 || (1.0 - *t) * len < 1e-2)) return false;
    return true;
}

class cd_trace_property_t : public phys_scene_t {};

TEST_F(cd_trace_property_t, mesh_traces_match_the_exact_nearest_triangle)
{
    // A 12 x 12 height grid with rough heights and a few loose triangles standing in it.
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> height(-3.0f, 3.0f), spot(0.0f, 12.0f);
    std::vector<vec3> corners;
    std::vector<u16> indices;
    constexpr int n = 12;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) corners.push_back(vec3(static_cast<float>(x), height(rng), static_cast<float>(z)));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const u16 a = static_cast<u16>(z * (n + 1) + x), b = static_cast<u16>(a + 1);
            const u16 c = static_cast<u16>(a + n + 1), d = static_cast<u16>(c + 1);
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    for (int i = 0; i < 20; ++i) {
        const vec3 p(spot(rng), 0.0f, spot(rng));
        const u16 base = static_cast<u16>(corners.size());
        corners.insert(corners.end(), {p, p + vec3(1.5f, 4.0f, 0.3f), p + vec3(-0.4f, 5.0f, 1.2f)});
        indices.insert(indices.end(), {base, static_cast<u16>(base + 1), static_cast<u16>(base + 2)});
    }
    auto exact = [&](const dvec_t& s, const dvec_t& d) {
        double best = no_hit;
        for (size_t i = 0; i < indices.size(); i += 3)
            best = std::min(best, exact_triangle(dv(corners[indices[i]]), dv(corners[indices[i + 1]]),
                                                 dv(corners[indices[i + 2]]), s, d));
        return best;
    };
    // The segments with a stable exact answer, worked out once for every build below.
    struct known_t {
        segment_t seg;
        double t;
    };
    std::vector<known_t> known;
    std::uniform_real_distribution<float> pos(-2.0f, 14.0f), up(-4.0f, 8.0f), dir(-1.0f, 1.0f), len(0.5f, 30.0f);
    int hits = 0;
    for (int i = 0; i < 3000; ++i) {
        vec3 d(dir(rng), dir(rng), dir(rng));
        if (d.normalize() == 0.0f) continue;
        const segment_t seg{vec3(pos(rng), up(rng), pos(rng)), d * len(rng)};
        double t_exact;
        if (!stable_answer(seg, exact, &t_exact)) continue;
        known.push_back({seg, t_exact});
        if (t_exact != no_hit) ++hits;
    }
    EXPECT_GT(known.size(), 2500u);
    EXPECT_GT(hits, 800);
    struct build_t {
        const char* name;
        u16 leaf_limit;
    };
    const build_t builds[] = {{"leaves_of_one", 1}, {"leaves_of_four", 4}, {"leaves_of_sixteen", 16}};
    for (const build_t& bld : builds) {
        SCOPED_TRACE(bld.name);
        cd_geo_mesh_t* mesh = new cd_geo_mesh_t(1);
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(mesh->add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                                   static_cast<u32>(indices.size()), nullptr, 0, nullptr, 0));
        mesh->build_tree(0.0f, bld.leaf_limit);
        for (size_t i = 0; i < known.size(); ++i) {
            const segment_t& seg = known[i].seg;
            const double t_exact = known[i].t;
            float t = -1.0f;
            u32 feature = cd_no_feature;
            const bool hit = mesh->trace_nearest(&seg.start, &seg.delta, 0, &t, &feature);
            ASSERT_EQ(hit, t_exact != no_hit) << "segment " << i;
            if (!hit) continue;
            EXPECT_NEAR(t * seg.delta.length(), t_exact * seg.delta.length(), 2e-3) << "segment " << i;
            // The reported triangle is one the segment does cross there.
            ASSERT_LT(feature & 0xFFFFFu, indices.size());
            const u32 k = feature & 0xFFFFFu;
            const double on = exact_triangle(dv(corners[indices[k]]), dv(corners[indices[k + 1]]),
                                             dv(corners[indices[k + 2]]), dv(seg.start), dv(seg.delta));
            EXPECT_NEAR(on, t_exact, 1e-4) << "segment " << i;
            // The flat walk names the same triangle, and the normal it hands out with it is
            // the plane normal of that triangle's primitive, to the bit.
            if (!mesh->walk.ready()) continue;
            float tw = -1.0f;
            u32 fw = cd_no_feature;
            vec3 normal;
            ASSERT_TRUE(mesh->walk.nearest(&seg.start, &seg.delta, &tw, &fw, &normal)) << "segment " << i;
            ASSERT_EQ(fw, feature) << "segment " << i;
            cd_prim_t prim;
            prim.feature = fw;
            prim.parts = cd_part_plane;
            ASSERT_NE(mesh->get_primitive(&prim, false), nullptr);
            EXPECT_EQ(normal, vec3(prim.plane.x, prim.plane.y, prim.plane.z)) << "segment " << i;
        }
        mesh->release(1);
    }
}

TEST_F(cd_trace_property_t, field_traces_match_the_exact_nearest_shape)
{
    // 60 boxes and 60 spheres in a 200-unit cube, some overlapping, some far out.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> pos(-100.0f, 100.0f), half(0.5f, 12.0f), radius(0.5f, 14.0f);
    struct box_rec_t {
        vec3 lo, hi;
    };
    struct ball_rec_t {
        vec3 centre;
        float radius;
    };
    std::vector<box_rec_t> boxes;
    std::vector<ball_rec_t> balls;
    for (int i = 0; i < 60; ++i) {
        const vec3 c(pos(rng), pos(rng), pos(rng));
        const vec3 size(2 * half(rng), 2 * half(rng), 2 * half(rng));
        add_box(c, size);
        boxes.push_back({c - size * 0.5f, c + size * 0.5f});
        const vec3 s(pos(rng), pos(rng), pos(rng));
        const float r = radius(rng);
        add_sphere(s, r);
        balls.push_back({s, r});
    }
    auto exact = [&](const dvec_t& s, const dvec_t& d) {
        double best = no_hit;
        for (const box_rec_t& b : boxes) best = std::min(best, exact_box(dv(b.lo), dv(b.hi), s, d));
        for (const ball_rec_t& b : balls) best = std::min(best, exact_sphere(dv(b.centre), b.radius, s, d));
        return best;
    };
    std::uniform_real_distribution<float> dir(-1.0f, 1.0f), len(1.0f, 400.0f);
    int compared = 0, hits = 0;
    for (int i = 0; i < 3000; ++i) {
        vec3 d(dir(rng), dir(rng), dir(rng));
        if (d.normalize() == 0.0f) continue;
        const segment_t seg{vec3(pos(rng), pos(rng), pos(rng)), d * len(rng)};
        double t_exact;
        if (!stable_answer(seg, exact, &t_exact)) continue;
        ++compared;
        const vec3 to = seg.start + seg.delta;
        const cd_hit_t* h = phys_trace(proc, &seg.start, &to, nullptr, nullptr, 0, 0);
        ASSERT_EQ(h != nullptr, t_exact != no_hit) << "segment " << i;
        if (!h) continue;
        ++hits;
        const double dist = t_exact * seg.delta.length();
        EXPECT_NEAR(std::sqrt(h->key), dist, 2e-3 * (1.0 + dist / 100.0)) << "segment " << i;
    }
    EXPECT_GT(compared, 2500);
    EXPECT_GT(hits, 500);
}

// The static tree meets a box or a sphere by the part of its filed box the shape can fill; that
// part must hold the whole shape, also once the shape has moved and been filed anew. Level
// segments skim a box's top face and a sphere's side just inside and just outside, where the
// filed boxes' margins are thinnest, before and after both are moved and re-filed: the trace
// finds exactly what the shapes' own tests find, at the same key.
TEST_F(cd_trace_property_t, traces_skimming_statics_find_what_their_own_tests_find)
{
    cd_geo_box_t* box = add_box(vec3(100, 20, -40), vec3(30, 8, 12));
    cd_geo_sphere_t* ball = add_sphere(vec3(-60, 15, 80), 9.0f);
    struct skim_t {
        const char* name;
        cd_geo_t* geom;
        vec3 offset;   // from the shape's centre, where the segment passes it
        bool hits;
    };
    const skim_t skims[] = {
        {"just under the box's top", box, {0, 3.99f, 0}, true},
        {"just over the box's top", box, {0, 4.01f, 0}, false},
        {"along the box's top edge", box, {0, 3.99f, 5.99f}, true},
        {"just inside the sphere's side", ball, {0, 0, 8.99f}, true},
        {"just outside the sphere's side", ball, {0, 0, 9.01f}, false},
        {"just outside, off its axes", ball, {0, 6.38f, 6.38f}, false},
    };
    for (int moved = 0; moved < 2; ++moved) {
        if (moved) {
            const vec3 to_box(-300, 45, 210), to_ball(420, 5, -330);
            box->set_position(&to_box);
            ball->set_position(&to_ball);
            proc->update_geom(box);
            proc->update_geom(ball);
        }
        for (const skim_t& k : skims) {
            SCOPED_TRACE(testing::Message() << k.name << (moved ? ", moved" : ""));
            const vec3 c = k.geom == box ? box->xf.position : ball->xf.position + ball->centre;
            const vec3 from = c + k.offset + vec3(-200, 0, 0), to = c + k.offset + vec3(200, 0, 0);
            cd_hit_t own;
            vec3 point;
            const bool own_hit = geom_collide_segment(k.geom, &from, &to, &own, &point, nullptr, 0, 0);
            ASSERT_EQ(own_hit, k.hits) << "the case is drawn where it says";
            const cd_hit_t* h = phys_trace(proc, &from, &to, nullptr, nullptr, 0, 0);
            ASSERT_EQ(h != nullptr, own_hit);
            if (!h) continue;
            EXPECT_EQ(h->geom, k.geom);
            EXPECT_EQ(h->key, (from - point).length_sq());
        }
    }
}

// A trace walks the hash's cells in order and ends at the nearest solid hit; it must answer as
// if it had tested every geom. A dense field over many cells: geoms spanning several cells,
// centred or faced on cell borders, a third of them touch and some skipped; segments of every
// length, along cell borders and from cell corners. The brute force asks each geom's own
// segment test, so the keys agree exactly.
TEST_F(cd_trace_property_t, dense_field_traces_match_every_geom_tested)
{
    std::mt19937 rng(23);
    std::uniform_real_distribution<float> pos(-1000.0f, 1000.0f), height(-200.0f, 200.0f), unit(0.0f, 1.0f);
    const float sizes[] = {8.0f, 60.0f, 250.0f, 550.0f};   // up to three 200-unit cells
    const char* const names[] = {"solid", "solid", "touch", "skip", "solid", "touch"};
    auto border = [](float v) { return std::round(v / 200.0f) * 200.0f; };
    for (int i = 0; i < 500; ++i) {
        vec3 c(pos(rng), height(rng), pos(rng));
        if (i % 5 == 0) c = vec3(border(c.x), c.y, border(c.z));   // centred on a cell edge
        const float top = sizes[i % 4];
        const char* name = names[i % 6];
        if (i % 2 == 0) {
            vec3 size(top * (0.2f + unit(rng)), top * (0.2f + unit(rng)), top * (0.2f + unit(rng)));
            if (i % 7 == 0) c.x = border(c.x) + 0.5f * size.x;   // a face on a cell border
            add_box(c, size, name);
        } else {
            add_sphere(c, 0.5f * top * (0.2f + unit(rng)), name);
        }
    }
    std::uniform_real_distribution<float> dir(-1.0f, 1.0f), len(5.0f, 3000.0f);
    int solid_hits = 0;
    for (int i = 0; i < 1500; ++i) {
        SCOPED_TRACE(testing::Message() << "segment " << i);
        vec3 from(pos(rng), height(rng), pos(rng));
        vec3 d(dir(rng), 0.3f * dir(rng), dir(rng));
        if (d.normalize() == 0.0f) continue;
        d = d * len(rng);
        if (i % 6 == 0) {   // along a cell border line
            from = vec3(border(from.x), border(from.y), from.z);
            d = vec3(0.0f, 0.0f, d.z);
        } else if (i % 6 == 1) {   // from a cell corner
            from = vec3(border(from.x), border(from.y), border(from.z));
        }
        const vec3 to = from + d;
        const float limit = d.length_sq() + 5.0f;
        float solid = -1.0f;
        std::vector<std::pair<const cd_geo_t*, float>> touches;
        for (const cd_geo_t* g : geoms) {
            const u32 verdict = filter_by_name(0, nullptr, g);
            if (verdict == cd_skip) continue;
            cd_hit_t rec;
            vec3 point;
            if (!geom_collide_segment(g, &from, &to, &rec, &point, nullptr, 0, 0)) continue;
            const float key = (from - point).length_sq();
            if (key > limit) continue;
            if (verdict == cd_touch) touches.push_back({g, key});
            else if (solid < 0.0f || key < solid) solid = key;
        }
        const cd_hit_t* first = phys_trace(proc, &from, &to, &name_filter, nullptr, 0, 0);
        const cd_hit_node_t* last = phys_hit_list()->last();
        const bool got_solid = last && filter_by_name(0, nullptr, last->hit.geom) == cd_solid;
        ASSERT_EQ(got_solid, solid >= 0.0f);
        if (got_solid) {
            ++solid_hits;
            EXPECT_EQ(last->hit.key, solid);
        }
        // Every touch hit up to the solid one comes; none beyond the solid tolerance.
        for (const auto& [g, key] : touches) {
            bool listed = false;
            for (const cd_hit_node_t* n = phys_hit_list()->first(); n; n = n->next) listed |= n->hit.geom == g;
            if (solid < 0.0f || key <= solid) {
                EXPECT_TRUE(listed) << g->type_name << " at " << key;
            } else if (key > solid + 0.1f) {
                EXPECT_FALSE(listed) << g->type_name << " at " << key;
            }
        }
        EXPECT_EQ(first != nullptr, got_solid || !touches.empty());
    }
    EXPECT_GT(solid_hits, 500);
}

// A trace through the processor prepares its segment once, in the world, for the static tree's
// walk and for the walk of every mesh it meets, each in its own frame. A rough terrain mesh
// placed far from the origin (so its frame is not the world's), crossed by long shallow
// segments over many of its nodes, by segments straight down and by segments level along x and
// along z (directions with zero parts): every trace finds the triangle, key and normal that the
// mesh's own segment test finds.
TEST_F(cd_trace_property_t, mesh_traces_through_the_processor_match_the_meshs_own_test)
{
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> height(-6.0f, 6.0f);
    constexpr int n = 40;
    constexpr float step = 5.0f;   // world units between grid lines: the mesh spans 200
    std::vector<vec3> corners;
    std::vector<u16> indices;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) corners.push_back(vec3(x * step, height(rng), z * step));
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const u16 a = static_cast<u16>(z * (n + 1) + x), b = static_cast<u16>(a + 1);
            const u16 c = static_cast<u16>(a + n + 1), d = static_cast<u16>(c + 1);
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    cd_geo_mesh_t* mesh = new cd_geo_mesh_t(1);
    ASSERT_TRUE(mesh->add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                               static_cast<u32>(indices.size()), nullptr, 0, nullptr, 0));
    mesh->build_tree(0.0f, 4);
    ASSERT_TRUE(mesh->walk.ready());
    const vec3 place(1234.5f, -87.25f, -3021.75f);
    mesh->set_position(&place);
    geoms.push_back(mesh);
    ASSERT_TRUE(proc->insert_geom(mesh));

    std::uniform_real_distribution<float> over(-20.0f, 220.0f), up(-3.0f, 15.0f), turn(0.0f, 6.2831853f),
        pitch(-0.12f, 0.03f), len(50.0f, 400.0f);
    int hits = 0;
    for (int i = 0; i < 4000; ++i) {
        const vec3 start = place + vec3(over(rng), up(rng), over(rng));
        vec3 delta;
        switch (i % 4) {
        case 0:
        case 1: {
            const float a = turn(rng), p = pitch(rng);
            delta = vec3(std::cos(a) * std::cos(p), std::sin(p), std::sin(a) * std::cos(p)) * len(rng);
            break;
        }
        case 2: delta = vec3(0.0f, -30.0f, 0.0f); break;
        default: delta = i % 8 == 3 ? vec3(len(rng), 0.0f, 0.0f) : vec3(0.0f, 0.0f, -len(rng)); break;
        }
        const vec3 to = start + delta;
        cd_hit_t own;
        vec3 point;
        const bool own_hit = geom_collide_segment(mesh, &start, &to, &own, &point, nullptr, 0, 0);
        const cd_hit_t* h = phys_trace(proc, &start, &to, nullptr, nullptr, 0, 0);
        ASSERT_EQ(h != nullptr, own_hit) << "segment " << i;
        if (!h) continue;
        ++hits;
        EXPECT_EQ(h->geom, mesh) << "segment " << i;
        EXPECT_EQ(h->feature, own.feature) << "segment " << i;
        EXPECT_EQ(h->key, (start - point).length_sq()) << "segment " << i;
        EXPECT_EQ(h->normal, own.normal) << "segment " << i;
    }
    EXPECT_GT(hits, 1500);
}

}  // namespace
