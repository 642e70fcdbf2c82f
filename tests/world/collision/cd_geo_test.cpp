// Geom base: bounds records, a triangle's test against them, moving bounds into the local
// frame, reference counts, names, the log lines, refits of empty leaves and the base's missing
// overlap test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

#include "tests/world/collision/cd_test_helpers.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_sphere.h"

namespace {

// Checks bounds records directly, and the behaviour geoms share through sphere and box instances
// built on the common fixture. A record holds a minimum and maximum on five axes: x, y, z and the
// diagonals (x+z)/2 and (x-z)/2, and several tests turn on the diagonals alone. Geoms are
// reference counted, so a test ends by calling release(1) instead of deleting. Tests that alter
// the host binding or a leaf's primitive count put it back before the final release.
class cd_geo_t_test : public cd_fixture_t {};

TEST_F(cd_geo_t_test, an_empty_record_has_the_sentinel_bits_and_overlaps_nothing)
{
    cd_bvnode_t e;
    e.set_empty();
    u32 lo = 0, hi = 0;
    std::memcpy(&lo, &e.min[0], 4);
    std::memcpy(&hi, &e.max[4], 4);
    // The two patterns differ only in the sign bit, so an empty axis has a huge positive minimum
    // and an equally huge negative maximum. The first point added replaces both.
    EXPECT_EQ(lo, 0x7F7D87D7u);
    EXPECT_EQ(hi, 0xFF7D87D7u);
    cd_bvnode_t all;
    for (int i = 0; i < 5; ++i) {
        all.min[i] = -1e30f;
        all.max[i] = 1e30f;
    }
    EXPECT_FALSE(e.overlaps(all));
    EXPECT_FALSE(all.overlaps(e));
    // With minimum above maximum on its axes, an empty record fails even against itself.
    EXPECT_FALSE(e.overlaps(e));
}

TEST_F(cd_geo_t_test, records_touching_on_an_axis_overlap_and_a_diagonal_gap_separates)
{
    cd_bvnode_t a, b;
    a.set_empty();
    a.extend_box(vec3(0, 0, 0), vec3(2, 2, 2));
    b.set_empty();
    b.extend_box(vec3(2, 0, 0), vec3(4, 2, 2));
    // The ranges 0 .. 2 and 2 .. 4 share only the value 2, so the comparison has to count equality
    // as overlap.
    EXPECT_TRUE(a.overlaps(b)) << "sharing the face x = 2";
    // Two points whose x/y/z boxes overlap but whose (x+z)/2 ranges do not.
    cd_bvnode_t p, q;
    p.set_empty();
    p.extend(vec3(0, 0, 0));
    p.extend(vec3(1, 0, -1));   // (x+z)/2: 0 .. 0
    q.set_empty();
    q.extend(vec3(1, 0, 0));
    q.extend(vec3(0, 0, -1));   // box x 0..1, z -1..0 like p; (x+z)/2: -0.5 .. 0.5
    EXPECT_TRUE(p.overlaps(q));
    q.set_empty();
    q.extend(vec3(1, 0, 0));
    q.extend(vec3(1, 0, 0));    // (x+z)/2 = 0.5, beyond p's 0 .. 0
    // The point lies within p on x, y, z and also on (x-z)/2, where 0.5 falls in 0 .. 1, so
    // (x+z)/2 alone decides.
    EXPECT_FALSE(p.overlaps(q));
}

struct triangle_row_t {
    const char* name;
    vec3 a, b, c;
    bool meets;
};

// Each row is answered twice, by the direct triangle test and by a record grown from the three
// corners, so the two routes cannot drift apart.
TEST_F(cd_geo_t_test, a_triangle_meets_a_record_as_the_bounds_of_its_corners_do)
{
    cd_bvnode_t box;   // x, y, z in [0, 2]; (x+z)/2 in [0, 2]; (x-z)/2 in [-1, 1]
    box.set_empty();
    box.extend_box(vec3(0, 0, 0), vec3(2, 2, 2));
    // Ordered comparisons with a NaN are false, so such a coordinate moves neither end of a range.
    // Three NaN corners leave the built record empty, which meets nothing.
    const float nan = std::nanf("");
    const triangle_row_t rows[] = {
        {"inside", {0.5f, 0.5f, 0.5f}, {1, 1, 1}, {1.5f, 0.5f, 1}, true},
        {"touching_the_face_x_2", {2, 1, 1}, {3, 1, 1}, {3, 1, 2}, true},
        {"beyond_x", {2.1f, 1, 1}, {3, 1, 1}, {3, 1, 0}, false},
        {"below_z", {1, 1, -0.5f}, {1.5f, 1, -0.1f}, {0.5f, 1, -1}, false},
        {"above_y", {1, 2.5f, 1}, {1.5f, 3, 1}, {0.5f, 2.2f, 1.5f}, false},
        // x, y, z and (x+z)/2 overlap; (x-z)/2 runs 1.25 .. 1.3, beyond 1.
        {"only_a_diagonal_gap", {1.9f, 1, -0.6f}, {2.6f, 1, 0.1f}, {2.3f, 1, -0.3f}, false},
        // A coordinate that is not a number is passed over as the bounds pass over it.
        {"a_corner_not_a_number_inside", {0.5f, 0.5f, 0.5f}, {nan, 1, 1}, {1, 1, 1}, true},
        {"a_corner_not_a_number_beside_two_beyond", {nan, nan, nan}, {3, 1, 1}, {4, 1, 1}, false},
        {"every_corner_not_a_number", {nan, nan, nan}, {nan, nan, nan}, {nan, nan, nan}, false},
    };
    for (const triangle_row_t& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(box.overlaps_triangle(r.a, r.b, r.c), r.meets);
        cd_bvnode_t built;
        built.set_empty();
        built.extend(r.a);
        built.extend(r.b);
        built.extend(r.c);
        EXPECT_EQ(built.overlaps(box), r.meets) << "the bounds built from the corners";
    }
}

TEST_F(cd_geo_t_test, bounds_around_the_position_come_back_centred_on_zero)
{
    cd_geo_sphere_t* g = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    const vec3 p(10, 20, -30);
    g->set_position(&p);
    EXPECT_EQ(g->dirty, 1);
    cd_bvnode_t world;
    world.set_empty();
    world.extend_box(p - vec3(5, 5, 5), p + vec3(5, 5, 5));
    // Source and destination are the same record, so the conversion must also work in place.
    g->bounds_to_local(&world, &world);
    // The box's diagonal axes: (x+z)/2 spans -5 .. 5 around (10 - 30)/2 = -10, (x-z)/2
    // spans -5 .. 5 around (10 + 30)/2 = 20; both shift back to 0.
    const float want[5] = {5, 5, 5, 5, 5};
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(world.max[i], want[i]) << "axis " << i;
        EXPECT_FLOAT_EQ(world.min[i], -want[i]) << "axis " << i;
    }
    // Setting the position only marks the geom dirty; the matrix has to be rebuilt before it is
    // read.
    g->update_world_matrix();
    EXPECT_EQ(g->world.transform_point(vec3(1, 1, 1)), vec3(11, 21, -29));
    g->release(1);
}

TEST_F(cd_geo_t_test, release_destroys_at_the_last_reference)
{
    cd_geo_sphere_t* g = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    // The baseline is taken after construction, so it already includes the geom's own two blocks.
    const i64 live = host_memory_live_blocks();
    // Writing the count directly stands in for a second owner. The first release then returns 1
    // and frees nothing; the second returns 0, after which g must not be touched.
    g->refs = 2;
    EXPECT_EQ(g->release(1), 1u);
    EXPECT_EQ(host_memory_live_blocks(), live) << "still alive";
    EXPECT_EQ(g->release(1), 0u);
    EXPECT_EQ(host_memory_live_blocks(), live - 2) << "the geom and its leaf are freed";
}

TEST_F(cd_geo_t_test, names_are_cut_to_63_characters)
{
    cd_geo_sphere_t* g = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    EXPECT_STREQ(g->type_name, "cd_geo_sphere_t");
    const std::string long_name(100, 'n');
    g->set_name(long_name.c_str());
    EXPECT_EQ(std::string(g->type_name), std::string(63, 'n'));
    g->release(1);
}

std::string captured;
// Keeps the text only when it arrives as the argument of a plain "%s"; with another format,
// captured retains its previous value.
void capture_line(const char*, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    if (std::strcmp(fmt, "%s") == 0) captured = va_arg(args, const char*);
    va_end(args);
}

TEST_F(cd_geo_t_test, log_lines_carry_the_prefix_and_are_cut_to_their_buffer)
{
    cd_geo_sphere_t* g = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    g->log_warning("value %d", 42);
    EXPECT_EQ(log_count(msg_message, "<cd_geo_sphere_t> value 42"), 1);
    g->log_error("lost %s", "it");
    EXPECT_EQ(log_count(msg_error, "<cd_geo_sphere_t> \\r*** ERROR ***  lost it"), 1);

    // Static storage keeps the table valid for as long as it stays bound, and starts its unset
    // entries as null.
    static host_api_t table;
    module_bind_host_table(&table).message_proc = capture_line;
    table.error_proc = capture_line;
    const std::string huge(20000, 'x');
    g->log_warning("%s", huge.c_str());
    EXPECT_EQ(captured.size(), 10239u) << "10240 bytes with the terminator";
    // The prefix with its space takes 18 characters, so 10221 of the 20000 x's fit before the
    // terminator.
    EXPECT_EQ(captured.substr(0, 19), "<cd_geo_sphere_t> x");
    g->log_error("%s", huge.c_str());
    EXPECT_EQ(captured.size(), 10239u);
    // Rebinding comes before the release, so anything logged from here on no longer reaches
    // capture_line.
    module_bind_host_for_tests();
    g->release(1);
}

TEST_F(cd_geo_t_test, a_leaf_without_primitives_refits_to_empty)
{
    const vec3 size(2, 2, 2);
    cd_geo_box_t* box = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(box, nullptr);
    box->tree->count = 0;
    box->refit_node(&box->tree->node);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(box->tree->node.min[i], cd_empty_min);
        EXPECT_EQ(box->tree->node.max[i], cd_empty_max);
    }
    // The segment runs along x from -5 to 5 through the origin, so it is the emptied bounds that
    // turn it away, not its aim.
    const vec3 s(-5, 0, 0), d(10, 0, 0);
    float t = 0;
    u32 f = 0;
    EXPECT_FALSE(box->trace_nearest(&s, &d, 0, &t, &f)) << "an empty leaf is never entered";
    box->tree->count = 12;
    box->release(1);
}

TEST_F(cd_geo_t_test, shapes_without_an_overlap_test_say_so)
{
    cd_geo_sphere_t* g = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    cd_prim_t tri;
    tri.kind = cd_prim_triangle;
    axial_t here;
    const cd_geo_t* hit = nullptr;
    u32 f = 0;
    // The fallback returns false yet still fills both outputs: the geom itself and the no-feature
    // marker.
    EXPECT_FALSE(g->pri_collide(&here, &tri, &hit, &f));
    EXPECT_EQ(hit, g);
    EXPECT_EQ(f, cd_no_feature);
    EXPECT_EQ(log_count(msg_message, "<cd_geo_sphere_t> pri_collide NOT IMPLEMENTED!"), 1);
    EXPECT_EQ(g->get_polyhedron(), nullptr);
    g->release(1);
}

TEST_F(cd_geo_t_test, orientation_rebuilds_the_blocks_matrices)
{
    cd_geo_sphere_t* g = new cd_geo_sphere_t(1.0f, nullptr, -1, -1);
    // Cleared by hand so that the 1 seen below can only come from set_orientation.
    g->dirty = 0;
    quat_t q;
    q.set(vec3(0, 0, 1), 90.0f);
    g->set_orientation(&q);
    EXPECT_EQ(g->dirty, 1);
    // The rotation is read without calling update_world_matrix first, so set_orientation must
    // refresh it at once.
    const vec3 x = mult_normal(g->xf.rotation, vec3(1, 0, 0));
    EXPECT_NEAR(x.y, 1.0f, 1e-6f) << "+x turns to +y about z";
    g->release(1);
}

}  // namespace
