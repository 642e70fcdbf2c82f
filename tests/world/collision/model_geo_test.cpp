/*
 * Checks the collision geom built from a psx model and the polygon helpers that clip a triangle to
 * a cell and fit a frame to a direction. The scene loads a demo model of two boxes, builds a geom
 * from it and puts that into the physics processor, so rays can be tested through the processor or
 * straight on the geom. Other tests swap a host table entry to count calls, hide parts, or make
 * host allocations fail to see what create reports and gives back. The polygon tests need no
 * scene.
 */
#include <cmath>
#include <string>

#include "tests/support/psm_host.h"
#include "tests/world/physics/phys_test_scene.h"
#include "world/collision/cd_poly.h"
#include "world/collision/model_geo.h"
#include "world/world.h"

namespace {

// Holds the host's own function while the counting one stands in the table; it must be set before
// the swap, since the counter forwards through it.
i32 (*real_part_collide)(c_item_t*, const vec3*, const vec3*, u32, vec3*, u32) = nullptr;
int part_collide_calls = 0;
// Passes its arguments on unchanged, so results stay those of the host and the count alone tells
// whether the geom asked it.
i32 counting_part_collide(c_item_t* item, const vec3* s, const vec3* e, u32 part, vec3* hit, u32 flags)
{
    ++part_collide_calls;
    return real_part_collide(item, s, e, part, hit, flags);
}

// The demo model: a body box (x, z in [-5, 5], y in [0, 10]) and an arm box (x, z in [-1, 1],
// y in [10, 20]) placed at (100, 0, 0).
class model_geo_scene_t : public phys_scene_t {
protected:
    c_item_t* inst = nullptr;
    model_geo_t* geom = nullptr;
    // The host's table with const cast away, so that a test can replace an entry; whoever does so
    // has to put the old one back.
    host_api_t* table = nullptr;

    void SetUp() override
    {
        phys_scene_t::SetUp();
        table = const_cast<host_api_t*>(psm_bind_host_for_tests());
        write_file("/models/demo.psx", psm_bytes(psx_demo_model()));
        inst = host->_psx_alloc("/models/demo.psx", 0, 16);
        ASSERT_NE(inst, nullptr);
        const vec3 scale(1, 1, 1);
        geom = model_geo_t::create(nullptr, inst, &scale, true);
        ASSERT_NE(geom, nullptr);
        const vec3 at(100, 0, 0);
        geom->set_position(&at);
        geoms.push_back(geom);
        ASSERT_TRUE(proc->insert_geom(geom));
    }
    void TearDown() override
    {
        host->psm_free(inst);
        phys_scene_t::TearDown();
    }
};

TEST_F(model_geo_scene_t, trace_hits_the_part_triangle_with_its_part_and_feature)
{
    // Here the segments are in world space: with the model at x = 100, the arm's left face lies at
    // 100 - 1 = 99 and the body's at 100 - 5 = 95. The third row passes at y = 25, over the arm's
    // top at 20.
    struct row_t { const char* name; vec3 from, to; bool hit; float x; u32 mesh; } rows[] = {
        {"arm_from_the_left", {80, 15, 0}, {120, 15, 0}, true, 99.0f, 1},
        {"body_from_the_left", {80, 5, 0}, {120, 5, 0}, true, 95.0f, 0},
        {"above_everything", {80, 25, 0}, {120, 25, 0}, false, 0, 0},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const cd_hit_t* h = phys_trace(proc, &r.from, &r.to, nullptr, nullptr, 0, 0);
        ASSERT_EQ(h != nullptr, r.hit);
        if (!h) continue;
        EXPECT_EQ(h->geom, geom);
        EXPECT_NEAR(h->point.x, r.x, 1e-3f);
        // The bits of a feature from 20 up give the mesh, here 0 for the body and 1 for the arm.
        EXPECT_EQ(h->feature >> 20, r.mesh);
    }
}

TEST_F(model_geo_scene_t, repeated_segment_is_answered_from_the_cache)
{
    real_part_collide = table->_psm_part_collide;
    table->_psm_part_collide = &counting_part_collide;
    // Unlike the trace rows, this segment is in the model's own space and is given as a start and
    // a step, not two ends: x runs from -20 to 20 and meets the arm's face at -1 after 19 of 40
    // units, t = 0.475.
    const vec3 s(-20, 15, -0.5f), d(40, 0, 0);
    const u32 feature = cd_geo_mesh_t::feature_of(1, 8);   // the arm's -x face, lower triangle
    float t1 = -1.0f, t2 = -1.0f;
    const i32 first = geom->collide_segment(&s, &d, feature, &t1, 0);
    const int calls = part_collide_calls;
    const i32 second = geom->collide_segment(&s, &d, feature, &t2, 0);
    // Put back before the first ASSERT, which would leave the test at once and keep the counter in
    // the table.
    table->_psm_part_collide = real_part_collide;
    ASSERT_EQ(first, cd_seg_hit);
    EXPECT_GT(calls, 0);
    EXPECT_EQ(second, cd_seg_hit);
    // An unchanged count shows that the second answer came without asking the host again.
    EXPECT_EQ(part_collide_calls, calls);
    EXPECT_NEAR(t1, 19.0f / 40.0f, 1e-4f);
    EXPECT_FLOAT_EQ(t2, t1);
}

TEST_F(model_geo_scene_t, hidden_parts_are_not_confirmed_and_all_hidden_gives_no_geom)
{
    psm_t* psm = host->psm_get_info(inst);
    // The geom was built with both parts visible and still has the arm's triangle, so the miss
    // below shows that visibility counts at query time too.
    host->psm_part_set_visible(psm, 1, 0);
    const vec3 s(-20, 15, -0.5f), d(40, 0, 0);
    float t = -1.0f;
    EXPECT_EQ(geom->collide_segment(&s, &d, cd_geo_mesh_t::feature_of(1, 8), &t, 0), cd_seg_miss);
    host->psm_part_set_visible(psm, 0, 0);
    EXPECT_EQ(model_geo_t::create(nullptr, inst, nullptr, true), nullptr);
}

// The geom record itself cannot be had (create's second host allocation, after its data
// block): the refusal is reported, no geom comes back and the data block is given back.
TEST_F(model_geo_scene_t, a_geom_that_cannot_be_allocated_is_reported_and_refused)
{
    const vec3 scale(1, 1, 1);
    host_messages_reset();
    // Counted before create, so the comparison at the end shows a data block that was not given
    // back.
    const i64 blocks = host_memory_live_blocks();
    host_memory_fail_nth(2);
    model_geo_t* made = model_geo_t::create(nullptr, inst, &scale, true);
    host_memory_fail_nth(0);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "[model_geo_t::create] cannot allocate the collision geom of"), 1);
    EXPECT_EQ(host_memory_live_blocks(), blocks);
}

// With each host allocation of create failing in turn (its data block, the geom, the meshes'
// copies, the tree), a geom that cannot be built is a failure that names the model, told apart
// from a model without visible parts, which is no failure and says nothing.
TEST_F(model_geo_scene_t, every_geom_that_cannot_be_built_is_a_failure_naming_the_model)
{
    const vec3 scale(1, 1, 1);
    const std::string named = std::string("'") + host->ci_get_name(inst) + "'";
    i64 refused = 0;
    const i64 count = fail_each_allocation(nullptr, [&] {
        // Starts as true, so a successful create has to write false to it.
        bool failed = true;
        model_geo_t* made = model_geo_t::create(nullptr, inst, &scale, true, &failed);
        if (made) {
            EXPECT_FALSE(failed);
            // Released within the run, as the lambda is called again for further allocations.
            made->release(1);
            return true;
        }
        ++refused;
        EXPECT_TRUE(failed);
        EXPECT_GE(log_count_containing(msg_error, named), 1) << "no error names the model";
        return false;
    });
    EXPECT_GT(count, 3);
    EXPECT_GT(refused, 3);

    host_messages_reset();
    psm_t* psm = host->psm_get_info(inst);
    host->psm_part_set_visible(psm, 0, 0);
    host->psm_part_set_visible(psm, 1, 0);
    // True again beforehand: create must clear it even though it returns no geom, which is how a
    // caller tells a model with nothing visible from a failure.
    bool failed = true;
    EXPECT_EQ(model_geo_t::create(nullptr, inst, &scale, true, &failed), nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(log_lines().size(), 0u);
}

TEST(cd_poly_t, clipped_triangle_gets_cell_coordinates_and_fading)
{
    axial_t frame;   // identity: the cell is the box [-1, 1]^3
    const vec3 h(1, 1, 1);
    // Lies in z = 0 and covers the cell's upper corners (at x = -1 its edge is at y = 1.83), so
    // clipping leaves the rectangle x in [-1, 1], y in [-0.5, 1].
    const vec3 tri[3] = {{-3, -0.5f, 0}, {3, -0.5f, 0}, {0, 3, 0}};
    cd_poly_buffer_t buf;
    ASSERT_TRUE(cd_clip_polygon_to_cell(&frame, &h, tri, &buf, 0.25f));
    ASSERT_GE(buf.vertex_count, 4u);
    // A convex polygon of n corners splits into n - 2 triangles, hence 3n - 6 indices: 6 for 4
    // corners.
    EXPECT_EQ(buf.index_count, 3 * buf.vertex_count - 6);
    for (u32 i = 0; i < buf.vertex_count; ++i) {
        EXPECT_LE(std::fabs(buf.positions[i].x), 1.0f + 1e-5f);
        // The cell's x range [-1, 1] maps to [0, 1]: x = -1 gives 0, x = 1 gives 1.
        EXPECT_NEAR(buf.uvs[i][0], (buf.positions[i].x + 1.0f) * 0.5f, 1e-5f);
        EXPECT_FLOAT_EQ(buf.intensity[i], 1.0f);   // |p|^2 <= 2, times 0.25 stays below 1
    }
    EXPECT_EQ(cd_shade_bytes(&buf, 200.0f), 200);
    // 200 is 0xC8, repeated in the three low bytes with the top byte 0.
    EXPECT_EQ(buf.colours[0], 0x00C8C8C8u);
    // Far outside the fade: nothing is committed.
    cd_poly_buffer_t faded;
    // The rectangle's corners nearest the centre, (1, -0.5) and (-1, -0.5), have |p|^2 = 1.25,
    // which times 100 is 125, far above 1.
    EXPECT_FALSE(cd_clip_polygon_to_cell(&frame, &h, tri, &faded, 100.0f));
    EXPECT_EQ(faded.vertex_count, 0u);
}

TEST(cd_poly_t, fitted_frame_points_z_along_the_direction)
{
    // Directions along z, against y and between two axes; their lengths differ from 1, so the
    // fitted axis must come out normalised, as (0, -2, 0) giving (0, -1, 0).
    for (const vec3 d : {vec3(0, 0, 5), vec3(0, -2, 0), vec3(1, 1, 0)}) {
        axial_t f;
        ASSERT_TRUE(cd_fit_axial(&f, &d));
        const vec3 z = f.transform_normal(vec3(0, 0, 1));
        const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        EXPECT_NEAR(z.x, d.x / len, 1e-5f);
        EXPECT_NEAR(z.y, d.y / len, 1e-5f);
        EXPECT_NEAR(z.z, d.z / len, 1e-5f);
    }
    axial_t f;
    const vec3 zero(0, 0, 0);
    // A zero vector has no direction to fit, so the call must refuse it.
    EXPECT_FALSE(cd_fit_axial(&f, &zero));
}

}  // namespace
