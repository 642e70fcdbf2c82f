// Projected decals on a triangle grid: clipped into their box, cut at max_points, dropped,
// faded and released, excluded matters, and plain decals on planes far from the origin.
#include <cmath>
#include <vector>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "render/render_internal.h"
#include "tests/support/module_host.h"
#include "world/collision/cd_geo_mesh.h"

namespace {

// A grid of cells x cells squares of side `side`, two triangles each, its corner at (x0, y, z0),
// counter-clockwise seen from above: flat at height y, or on a slope rising rise_x per unit of x
// and rise_z per unit of z.
struct grid_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    std::vector<u8> matters;
    cd_geo_mesh_t* mesh = nullptr;

    grid_t(int cells, float side, float x0, float y, float z0, u8 matter_of_first_row = 0, float rise_x = 0.0f,
           float rise_z = 0.0f)
    {
        for (int j = 0; j <= cells; ++j)
            for (int i = 0; i <= cells; ++i) {
                const float x = x0 + side * i, z = z0 + side * j;
                corners.push_back(vec3{x, y + rise_x * x + rise_z * z, z});
            }
        for (int j = 0; j < cells; ++j)
            for (int i = 0; i < cells; ++i) {
                const u16 a = u16(j * (cells + 1) + i), b = u16(a + 1), c = u16(a + cells + 1), d = u16(c + 1);
                for (u16 v : {a, c, b, b, c, d}) indices.push_back(v);
                const u8 m = j == 0 ? matter_of_first_row : 0;
                matters.push_back(m);
                matters.push_back(m);
            }
        mesh = new cd_geo_mesh_t(4);
        EXPECT_TRUE(mesh->add_mesh(corners.data(), u32(corners.size()), indices.data(), u32(indices.size()),
                                   matters.data(), u32(matters.size()), nullptr, 0));
        mesh->build_tree(0.0f, 4);
    }
    ~grid_t() { mesh->release(1); }
};

class decals_wrap_test_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    cd_hit_t hit_at(const grid_t& g, float x, float y, float z, u32 triangle = 0) const
    {
        cd_hit_t h;
        h.geom = g.mesh;
        h.point = vec3{x, y, z};
        h.normal = vec3{0.0f, 1.0f, 0.0f};
        h.feature2 = triangle * 3;
        return h;
    }
};

TEST_F(decals_wrap_test_t, a_placement_is_clipped_into_its_box)
{
    grid_t g(8, 1.0f, -4.0f, 0.0f, -4.0f);
    for (u32 wrap_type : {0u, 1u}) {   // 0: one frame looking down the hit normal; 1: per triangle
        SCOPED_TRACE(wrap_type);
        decals_wrap_t d;
        d.wrap_type = wrap_type;
        d.max_points = 200;               // room for every clipped triangle
        d.x_scale = 2.5f;                 // box half sizes 1.25 x 1.25, depth 1.25
        d.y_scale = 2.5f;
        ASSERT_TRUE(d.init());
        const cd_hit_t h = hit_at(g, 0.3f, 0.0f, -0.2f);
        ASSERT_TRUE(d.place(&h, nullptr, false));
        ASSERT_EQ(d.placements.get_count(), 1u);
        const auto* r = static_cast<const decal_record_t*>(d.placements.first());
        ASSERT_GE(r->vertex_count, 3u);
        EXPECT_EQ(r->index_count % 3, 0u);
        for (u32 i = 0; i < r->vertex_count; ++i) {
            const vec3& p = r->positions[i];
            EXPECT_LE(std::fabs(p.x - 0.3f), 1.25f + 1e-4f);
            EXPECT_LE(std::fabs(p.z + 0.2f), 1.25f + 1e-4f);
            EXPECT_NEAR(p.y, 0.0f, 1e-5f);
            EXPECT_GE(r->texcoords[2 * i], -1e-5f);
            EXPECT_LE(r->texcoords[2 * i], 1.0f + 1e-5f);
            EXPECT_EQ(r->colours[i], 0xFFFFFFFFu);
        }
        float area = 0.0f;
        for (u32 t = 0; t < r->index_count; t += 3) {
            const vec3 a = r->positions[r->indices[t]], b = r->positions[r->indices[t + 1]],
                       c = r->positions[r->indices[t + 2]];
            area += 0.5f * std::fabs((b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x));
        }
        EXPECT_NEAR(area, 2.5f * 2.5f, 1e-3f);   // the grid covers the box: the decal is the whole box
        EXPECT_EQ(g.mesh->refs, 2u);              // held by the placement
        d.reset();
        EXPECT_EQ(g.mesh->refs, 1u);
    }
}

TEST_F(decals_wrap_test_t, a_placement_never_holds_more_than_max_points_less_one)
{
    grid_t g(40, 0.1f, -2.0f, 0.0f, -2.0f);   // many small triangles under the box
    for (u32 max_points : {12u, 72u}) {
        SCOPED_TRACE(max_points);
        decals_wrap_t d;
        d.max_points = max_points;
        d.x_scale = d.y_scale = 3.0f;
        ASSERT_TRUE(d.init());
        const cd_hit_t h = hit_at(g, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(d.place(&h, nullptr, false));
        const auto* r = static_cast<const decal_record_t*>(d.placements.first());
        EXPECT_LE(r->vertex_count, max_points - 1);
        EXPECT_GE(r->vertex_count, max_points - 2 - 8);   // filled up to the budget
    }
}

// The area of a placement's triangles and the bounds of its points.
struct placed_shape_t {
    float area = 0.0f;
    vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};

placed_shape_t shape_of(const decal_record_t* r)
{
    placed_shape_t s;
    for (u32 t = 0; t + 2 < r->index_count; t += 3) {
        const vec3 a = r->positions[r->indices[t]], b = r->positions[r->indices[t + 1]], c = r->positions[r->indices[t + 2]];
        const vec3 u = b - a, v = c - a;
        const vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        s.area += 0.5f * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    }
    for (u32 i = 0; i < r->vertex_count; ++i) {
        const vec3& p = r->positions[i];
        s.lo = vec3{std::fmin(s.lo.x, p.x), std::fmin(s.lo.y, p.y), std::fmin(s.lo.z, p.z)};
        s.hi = vec3{std::fmax(s.hi.x, p.x), std::fmax(s.hi.y, p.y), std::fmax(s.hi.z, p.z)};
    }
    return s;
}

// A box turned about its projection axis and stretched, on a slope: the ground it is laid on is
// looked up within the box's own turned bounds. On a slope of many small triangles it must come
// out as on the same slope made of two large ones, which any query around the hit finds whole
// (what the cube around the box's sphere found): the same area, the same outline, and every point
// on the slope.
TEST_F(decals_wrap_test_t, a_turned_stretched_box_on_a_slope_takes_every_triangle_it_covers)
{
    constexpr float rise_x = 0.6f, rise_z = 0.25f;
    grid_t fine(35, 0.4f, -7.0f, 0.0f, -7.0f, 0, rise_x, rise_z);
    grid_t whole(1, 14.0f, -7.0f, 0.0f, -7.0f, 0, rise_x, rise_z);
    const float len = std::sqrt(rise_x * rise_x + 1.0f + rise_z * rise_z);
    const vec3 up{-rise_x / len, 1.0f / len, -rise_z / len};
    struct turn_t {
        float rotation, size_x, size_y, scale_u, scale_v;
    };
    const turn_t turns[] = {{35.0f, 1.5f, 0.5f, 1.4f, 1.0f}, {-70.0f, 0.4f, 1.8f, 1.0f, 1.3f}, {120.0f, 1.6f, 0.6f, 0.8f, 1.2f}};
    for (const turn_t& t : turns) {
        SCOPED_TRACE(t.rotation);
        decal_desc_t desc;
        desc.rotation = t.rotation;
        desc.size_x = t.size_x;
        desc.size_y = t.size_y;
        desc.scale_u = t.scale_u;
        desc.scale_v = t.scale_v;
        placed_shape_t shapes[2];
        const grid_t* grids[2] = {&fine, &whole};
        for (int k = 0; k < 2; ++k) {
            decals_wrap_t d;
            d.wrap_type = 0;
            d.max_points = 4000;
            d.x_scale = d.y_scale = 4.0f;
            ASSERT_TRUE(d.init());
            cd_hit_t h = hit_at(*grids[k], 0.3f, rise_x * 0.3f - rise_z * 0.2f, -0.2f);
            h.normal = up;
            ASSERT_TRUE(d.place(&h, &desc, false));
            const auto* r = static_cast<const decal_record_t*>(d.placements.first());
            ASSERT_LT(r->vertex_count, d.max_points - 2);   // nothing cut at the budget
            for (u32 i = 0; i < r->vertex_count; ++i) {
                const vec3& p = r->positions[i];
                ASSERT_NEAR(p.y, rise_x * p.x + rise_z * p.z, 1e-3f);
            }
            shapes[k] = shape_of(r);
        }
        EXPECT_GT(shapes[1].area, 4.0f * t.size_x * t.size_y) << "the box cuts the slope over a wide patch";
        EXPECT_NEAR(shapes[0].area, shapes[1].area, 1e-3f * shapes[1].area);
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR((&shapes[0].lo.x)[c], (&shapes[1].lo.x)[c], 1e-3f) << "axis " << c;
            EXPECT_NEAR((&shapes[0].hi.x)[c], (&shapes[1].hi.x)[c], 1e-3f) << "axis " << c;
        }
    }
}

TEST_F(decals_wrap_test_t, excluded_matters_and_missing_geometry_give_no_placement)
{
    grid_t g(4, 1.0f, -2.0f, 0.0f, -2.0f, 7);   // the first row has matter 7
    decals_wrap_t d;
    d.x_scale = d.y_scale = 0.5f;
    ASSERT_TRUE(d.init());
    const i32 excluded[] = {7};
    decal_desc_t desc;
    desc.excluded = excluded;
    desc.excluded_count = 1;
    cd_hit_t h = hit_at(g, -1.5f, 0.0f, -1.6f);   // inside the first row only
    EXPECT_FALSE(d.place(&h, &desc, false));
    EXPECT_EQ(d.placements.get_count(), 0u);
    EXPECT_TRUE(d.place(&h, nullptr, false));
    h.point = vec3{50.0f, 0.0f, 50.0f};            // nothing there
    EXPECT_FALSE(d.place(&h, nullptr, false));
    EXPECT_EQ(d.placements.get_count(), 1u);
}

TEST_F(decals_wrap_test_t, drop_oldest_skips_persistent_placements_then_the_fade_runs_3_s)
{
    grid_t g(4, 1.0f, -2.0f, 0.0f, -2.0f);
    decals_wrap_t d;
    ASSERT_TRUE(d.init());
    const cd_hit_t h = hit_at(g, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(d.place(&h, nullptr, true));
    ASSERT_TRUE(d.place(&h, nullptr, false));
    ASSERT_TRUE(d.place(&h, nullptr, false));
    EXPECT_EQ(g.mesh->refs, 4u);
    EXPECT_TRUE(d.drop_oldest(1));            // the persistent one moves to the end
    EXPECT_EQ(d.placements.get_count(), 2u);
    EXPECT_FALSE(d.drop_oldest(2));           // one more can go, then only the persistent one is left
    EXPECT_EQ(d.placements.get_count(), 1u);
    EXPECT_EQ(static_cast<const decal_record_t*>(d.placements.first())->persistent, 1);
    EXPECT_EQ(d.fade, -1.0f);
    d.reset();
    EXPECT_EQ(d.placements.get_count(), 0u);
    EXPECT_EQ(g.mesh->refs, 1u);
    int frames = 0;
    while (!d.tick(0.125f)) ++frames;
    EXPECT_EQ(frames, 23);                    // the 24th step of 1/8 s ends the 3 s fade
    EXPECT_FALSE(d.tick(0.125f));
}

TEST_F(decals_wrap_test_t, plain_decals_find_their_plane_far_from_the_origin)
{
    // A floor at height 10000, 20000 units out, and a step 0.5 above it next to it.
    grid_t floor(4, 1.0f, 19998.0f, 10000.0f, 19998.0f);
    grid_t step(4, 1.0f, 20002.0f, 10000.5f, 19998.0f);
    decals_wrap_t d;
    d.plain = true;
    d.x_scale = d.y_scale = 3.0f;
    ASSERT_TRUE(d.init());
    const cd_hit_t h = hit_at(floor, 20000.2f, 10000.0f, 20000.1f, 18);
    ASSERT_TRUE(d.place(&h, nullptr, false));
    const auto* r = static_cast<const decal_record_t*>(d.placements.first());
    ASSERT_GE(r->vertex_count, 3u);
    for (u32 i = 0; i < r->vertex_count; ++i) EXPECT_NEAR(r->positions[i].y, 10000.0f, 0.01f);
}

TEST_F(decals_wrap_test_t, axial_from_normal_gives_a_right_handed_frame_on_the_normal)
{
    for (const vec3 n : {vec3{0, 1, 0}, vec3{0, -1, 0}, vec3{1, 0, 0}, vec3{0, 0, -1}, vec3{0.6f, 0.0f, 0.8f}}) {
        const axial_t f = axial_from_normal(n);
        const vec3 z = f.transform_normal(vec3{0, 0, 1}), x = f.transform_normal(vec3{1, 0, 0}),
                   y = f.transform_normal(vec3{0, 1, 0});
        EXPECT_NEAR(z.x, n.x, 1e-5f);
        EXPECT_NEAR(z.y, n.y, 1e-5f);
        EXPECT_NEAR(z.z, n.z, 1e-5f);
        EXPECT_NEAR(x.x * y.x + x.y * y.y + x.z * y.z, 0.0f, 1e-5f);
        EXPECT_NEAR(x.x * x.x + x.y * x.y + x.z * x.z, 1.0f, 1e-5f);
    }
}

}  // namespace

namespace {

i32 packets_asked = 0;   // alloc_packet calls through the recording record

// A placement's packets come from the back end record in use and from nothing else: without a
// record it gets none (and reports no packets), with one it asks it for its vertex and index
// packets once, however often it is drawn.
TEST_F(decals_wrap_test_t, packets_come_from_the_back_end_record_in_use)
{
    grid_t g(4, 1.0f, -2.0f, 0.0f, -2.0f);
    decals_wrap_t d;
    d.max_points = 200;
    ASSERT_TRUE(d.init());
    const cd_hit_t h = hit_at(g, 0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(d.place(&h, nullptr, false));
    auto* r = static_cast<decal_record_t*>(d.placements.first());
    ASSERT_NE(r, nullptr);

    shader_gfx_set(nullptr);
    EXPECT_FALSE(d.record_packets(r));
    EXPECT_EQ(r->vpacket, nullptr);
    EXPECT_EQ(r->ipacket, nullptr);

    static shader_gfx_hooks_t recording{};
    recording.alloc_packet = [](const r_packet_desc_t* desc, void* owner) {
        ++packets_asked;
        return host->gfx_alloc_packet(desc, owner);
    };
    shader_gfx_set(&recording);
    packets_asked = 0;
    EXPECT_TRUE(d.record_packets(r));
    EXPECT_TRUE(d.record_packets(r));
    EXPECT_EQ(packets_asked, 2);   // one vertex and one index packet
    EXPECT_NE(r->vpacket, nullptr);
    EXPECT_NE(r->ipacket, nullptr);
    d.release();                    // gives the packets back
    shader_gfx_set(nullptr);
}

// A mark laid anew every frame (a vehicle's shadow: placed, drawn, reset after the scene) draws
// on the packets of the one before once no prototype holds them; packets a prototype still holds
// are let go detached and never handed to a new placement.
TEST_F(decals_wrap_test_t, a_mark_laid_anew_draws_on_the_packets_no_prototype_holds)
{
    grid_t g(4, 1.0f, -2.0f, 0.0f, -2.0f);
    decals_wrap_t d;
    d.max_points = 200;
    ASSERT_TRUE(d.init());
    static shader_gfx_hooks_t recording{};
    recording.alloc_packet = [](const r_packet_desc_t* desc, void* owner) {
        ++packets_asked;
        return host->gfx_alloc_packet(desc, owner);
    };
    shader_gfx_set(&recording);
    packets_asked = 0;
    const cd_hit_t h = hit_at(g, 0.0f, 0.0f, 0.0f);
    r_packet_t* first_v = nullptr;
    for (int frame = 0; frame < 5; ++frame) {
        ASSERT_TRUE(d.place(&h, nullptr, false));
        auto* r = static_cast<decal_record_t*>(d.placements.first());
        ASSERT_TRUE(d.record_packets(r));
        if (frame == 0) first_v = r->vpacket;
        EXPECT_EQ(r->vpacket, first_v);
        EXPECT_EQ(r->vpacket->owner, r);   // the accessors read the new placement
        EXPECT_EQ(r->ipacket->owner, r);
        EXPECT_GT(r->vpacket->count(), 0u);
        d.reset();
    }
    EXPECT_EQ(packets_asked, 2);

    // A prototype still draws the placement when it is dropped: its packets stay its own.
    ASSERT_TRUE(d.place(&h, nullptr, false));
    auto* r = static_cast<decal_record_t*>(d.placements.first());
    ASSERT_TRUE(d.record_packets(r));
    r_packet_t* held_v = r->vpacket;
    r_packet_t* held_i = r->ipacket;
    ++held_v->refs;
    ++held_i->refs;
    d.reset();
    EXPECT_EQ(held_v->owner, nullptr);
    EXPECT_EQ(held_v->count(), 0u);
    ASSERT_TRUE(d.place(&h, nullptr, false));
    r = static_cast<decal_record_t*>(d.placements.first());
    ASSERT_TRUE(d.record_packets(r));
    EXPECT_NE(r->vpacket, held_v);
    EXPECT_EQ(packets_asked, 4);
    EXPECT_EQ(gfx_packet_release(held_v), 0);
    EXPECT_EQ(gfx_packet_release(held_i), 0);
    d.release();
    shader_gfx_set(nullptr);
}

}  // namespace
