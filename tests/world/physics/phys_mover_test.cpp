// The character mover, stepped through the processor: walking, sliding along walls, climbing
// stair steps, stopping at the first impact, the owner's veto, a walk over a mesh ground with a
// step and a wall, and a walker begun inside a shape walking out of it.
#include <cmath>
#include <string>

#include "tests/world/physics/phys_test_scene.h"
#include "tests/world/physics/walker.h"
#include "world/collision/geom_owner.h"

namespace {

// Side view (x right, y up); the ground's top is y = 0, the walker a 2-unit cube whose centre
// starts at (10, 1.5, 0), half a unit above the ground.
//
//        |wall x=19..21            ____ ledge top y = 1.5 (low) or 3.5 (high), x = 20..30
//   [w]  |                   [w] |
//  ------+------            -----+----
struct mover_case_t {
    const char* name;
    int obstacle;         // 0 none, 1 wall at x = 19, 2 low ledge, 3 high ledge, 4 corner of the
                          //   wall at x = 19 and a wall at z = 19
    vec3 delta;           // move_delta for one step
    i32 clip;             // clip setting
    i32 step_height;
    vec3 want_min;        // the centre ends inside this box
    vec3 want_max;
};

const mover_case_t mover_cases[] = {
    {"walks_freely", 0, {10, 0, 0}, 3, 1, {19.99f, 1.49f, -0.01f}, {20.01f, 1.51f, 0.01f}},
    // Into the wall at 45 degrees, aiming at (20, 1.5, 10): the part into the wall is removed
    // (with 1.001 overshoot), the rest slides on along z.
    {"slides_along_a_wall_met_at_an_angle", 1, {10, 0, 10}, 3, 1, {16.9f, 1.49f, 9.5f}, {18.0f, 1.51f, 10.01f}},
    {"stops_at_the_first_impact_without_clipping", 1, {10, 0, 10}, 0, 1, {16.9f, 1.49f, 6.9f}, {18.0f, 1.51f, 8.0f}},
    // A ledge 1.5 high with a step height of 2 is climbed and the walk ends on its top.
    {"climbs_a_step_no_higher_than_the_step_height", 2, {15, 0, 0}, 3, 2, {24.9f, 2.5f, -0.01f}, {25.01f, 3.6f, 0.01f}},
    // A ledge 3.5 high is not: the walker stays in front of it at its old height.
    {"does_not_climb_a_higher_step", 3, {15, 0, 0}, 3, 2, {16.9f, 1.49f, -0.01f}, {19.0f, 1.51f, 0.01f}},
    // Straight into the corner: both walls are met at once and the walker stays in the corner.
    {"stops_in_a_corner_met_head_on", 4, {20, 0, 20}, 3, 1, {16.9f, 1.49f, 16.9f}, {18.01f, 1.51f, 18.01f}},
    // Aiming past the corner: met first by the z wall, the slide along it runs into the x wall
    // and the crease of the two holds the walker in the corner.
    {"follows_a_wall_into_the_corner", 4, {10, 0, 30}, 3, 1, {16.9f, 1.49f, 16.9f}, {18.01f, 1.51f, 18.01f}},
};

class phys_mover_t : public phys_scene_t, public testing::WithParamInterface<mover_case_t> {};

TEST_P(phys_mover_t, ends_where_the_geometry_lets_it)
{
    const mover_case_t& c = GetParam();
    add_box({0, -1, 0}, {400, 2, 400});
    if (c.obstacle == 1 || c.obstacle == 4) add_box({20, 10, 0}, {2, 20, 400});
    if (c.obstacle == 4) add_box({0, 10, 20}, {400, 20, 2});
    if (c.obstacle == 2) add_box({25, 0.75f, 0}, {10, 1.5f, 400});
    if (c.obstacle == 3) add_box({25, 1.75f, 0}, {10, 3.5f, 400});
    cd_geo_box_t* g = make_box({10, 1.5f, 0}, {2, 2, 2});
    phys_body_t body;
    body.clip = c.clip;
    body.step_height = c.step_height;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    body.move_delta = c.delta;
    proc->step(phys_step_time);
    const vec3 p = g->xf.position;
    for (int k = 0; k < 3; ++k) {
        EXPECT_GE(p[k], c.want_min[k]) << "axis " << k;
        EXPECT_LE(p[k], c.want_max[k]) << "axis " << k;
    }
    // The move is committed: the delta is consumed and the processor's state is clean.
    EXPECT_EQ(body.move_delta, vec3());
    EXPECT_EQ(proc->running(), nullptr);
    EXPECT_EQ(proc->mover_nesting(), 0u);
    (void)proc->remove_geom(g);
}
INSTANTIATE_TEST_SUITE_P(cases, phys_mover_t, testing::ValuesIn(mover_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A walker with gravity: walks along +x at a fixed pace, falls under gravity and stops falling
// (its vertical velocity is cleared) whenever it meets something. Can veto every move.
// Mesh ground, side view:            wall x = 100 (to y = 50)
//                     ____________________|
//   y = 1.5          |   step top         |
//   y = 0  __________| riser x = 50       |
//         x = -50                         
struct quad_mesh_t {
    std::vector<vec3> corners;
    std::vector<u16> indices;
    // Adds a quad whose face plane (as the mesh reports it) points along facing.
    void quad(const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec3& facing)
    {
        const u16 base = static_cast<u16>(corners.size());
        corners.insert(corners.end(), {a, b, c, d});
        const u16 tri[2][3] = {{0, 1, 2}, {0, 2, 3}};
        for (const auto& t : tri) {
            const vec3& p0 = corners[base + t[0]];
            const vec3& p1 = corners[base + t[1]];
            const vec3& p2 = corners[base + t[2]];
            const bool flip = (p2 - p0).cross(p1 - p0).dot(facing) < 0.0f;   // the mesh's plane order
            indices.insert(indices.end(), {static_cast<u16>(base + t[0]), static_cast<u16>(base + (flip ? t[2] : t[1])),
                                           static_cast<u16>(base + (flip ? t[1] : t[2]))});
        }
    }
    // The quads as a mesh geom with leaves of at most two triangles; null when it is refused.
    cd_geo_mesh_t* build() const
    {
        cd_geo_mesh_t* mesh = new cd_geo_mesh_t(1);
        mesh->build_begin(false);
        if (!mesh->add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                            static_cast<u32>(indices.size()), nullptr, 0, nullptr, 0)) {
            mesh->release(1);
            return nullptr;
        }
        mesh->build_tree(0.0f, 2);
        return mesh;
    }
};

TEST_F(phys_scene_t, a_walker_crosses_mesh_ground_climbs_the_step_and_stops_at_the_wall)
{
    quad_mesh_t m;
    const vec3 up(0, 1, 0), back(-1, 0, 0);
    m.quad({-50, 0, -50}, {50, 0, -50}, {50, 0, 50}, {-50, 0, 50}, up);              // low ground
    m.quad({50, 0, -50}, {50, 1.5f, -50}, {50, 1.5f, 50}, {50, 0, 50}, back);        // riser
    m.quad({50, 1.5f, -50}, {150, 1.5f, -50}, {150, 1.5f, 50}, {50, 1.5f, 50}, up);  // step top
    m.quad({100, 0, -50}, {100, 50, -50}, {100, 50, 50}, {100, 0, 50}, back);        // wall
    cd_geo_mesh_t* ground = m.build();
    ASSERT_NE(ground, nullptr);
    geoms.push_back(ground);
    ASSERT_TRUE(proc->insert_geom(ground));

    walker_t walker;
    cd_geo_box_t* g = make_box({0, 1.5f, 0}, {2, 2, 2});
    walker.own(g);
    phys_body_t body;
    walker.drive(&body, {2, 2, 2}, 80.0f, {5, 0, 0});
    body.step_height = 3;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));

    float highest_before_step = -1e9f;
    for (int i = 0; i < 40; ++i) {
        proc->step(phys_step_time);
        if (g->xf.position.x < 45.0f && g->xf.position.y > highest_before_step) highest_before_step = g->xf.position.y;
    }
    const vec3 p = g->xf.position;
    EXPECT_GE(p.x, 97.0f);          // at the wall: its face at x = 100, the walker's half width 1
    EXPECT_LE(p.x, 99.0f);
    EXPECT_GE(p.y, 2.5f);           // standing on the step top (1.5) with its half height 1
    EXPECT_LE(p.y, 3.6f);
    EXPECT_NEAR(p.z, 0.0f, 0.01f);
    EXPECT_LE(highest_before_step, 1.6f);   // on the low ground it never rose above its start
    EXPECT_GT(walker.contacts, 0);
    EXPECT_EQ(walker.item.item.locks, 0u);
    (void)proc->remove_geom(g);
}

// A slope of angle a rising along +x from its foot at x = 20 on the ground (top y = 0), side view:
//                         /
//   [w] -> 30 units     / a          the walker, a 2-unit cube at (10, 1.5, 0), slope limit 0.7:
//  ------------------+/---------     it may stand on normals with y >= 0.7 (up to 45.57 degrees);
//                                    with the limit -1 on any surface
// fold: the slope's far corner at z = -50 is raised by this much, so its two triangles differ
// by a small angle (one plane by the mover's crease rule when their normals agree to 0.9998).
struct slope_case_t {
    const char* name;
    float degrees;     // slope angle
    float fold;        // height added to one far corner
    bool gravity;      // a walker under gravity for ten steps, else one step of 30 units
    bool climbs;       // ends clearly above the ground
    float limit = 0.7f;// the body's slope limit
};
const slope_case_t slope_cases[] = {
    {"climbs_30_degrees", 30.0f, 0.0f, false, true},
    {"climbs_45_degrees", 45.0f, 0.0f, false, true},
    {"stops_at_60_degrees", 60.0f, 0.0f, false, false},
    {"stops_at_80_degrees", 80.0f, 0.0f, false, false},
    {"stops_at_60_degrees_under_gravity", 60.0f, 0.0f, true, false},
    {"climbs_30_degrees_under_gravity", 30.0f, 0.0f, true, true},
    {"nearly_parallel_triangles_are_one_plane", 30.0f, 0.6f, false, true},
    {"without_a_limit_climbs_60_degrees", 60.0f, 0.0f, false, true, -1.0f},
};
class phys_mover_slope_t : public phys_scene_t, public testing::WithParamInterface<slope_case_t> {};

TEST_P(phys_mover_slope_t, climbs_only_what_the_slope_limit_allows)
{
    const slope_case_t& c = GetParam();
    add_box({0, -1, 0}, {400, 2, 400});
    const float rad = c.degrees * 0.017453292f;
    const float run = 60.0f * std::cos(rad), rise = 60.0f * std::sin(rad);
    const vec3 facing(-std::sin(rad), std::cos(rad), 0.0f);
    quad_mesh_t m;
    m.quad({20, 0, -50}, {20 + run, rise + c.fold, -50}, {20 + run, rise, 50}, {20, 0, 50}, facing);
    if (c.fold > 0.0f) {
        // The two triangles' normals agree to better than 0.9998, not to 1e-6.
        vec3 a = (m.corners[1] - m.corners[0]).cross(m.corners[2] - m.corners[0]);
        vec3 b = (m.corners[2] - m.corners[0]).cross(m.corners[3] - m.corners[0]);
        a.normalize();
        b.normalize();
        ASSERT_GT(std::fabs(a.dot(b)), 0.9998f);
        ASSERT_LT(std::fabs(a.dot(b)), 0.999999f);
    }
    cd_geo_mesh_t* slope = m.build();
    ASSERT_NE(slope, nullptr);
    geoms.push_back(slope);
    ASSERT_TRUE(proc->insert_geom(slope));

    walker_t walker;
    cd_geo_box_t* g = make_box({10, 1.5f, 0}, {2, 2, 2});
    phys_body_t body;
    body.slope_limit = c.limit;
    if (c.gravity) {
        walker.own(g);
        walker.drive(&body, {2, 2, 2}, 80.0f, {3, 0, 0});
    }
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    if (c.gravity) {
        for (int i = 0; i < 10; ++i) proc->step(phys_step_time);
    } else {
        body.move_delta = vec3(30, 0, 0);
        proc->step(phys_step_time);
    }
    const vec3 p = g->xf.position;
    if (c.climbs) {
        EXPECT_GT(p.y, 5.0f) << "the walker went up the slope";
        EXPECT_GT(p.x, 21.0f) << "past the slope's foot";
    } else {
        EXPECT_LE(p.y, 1.51f) << "the walker never rises above where it started";
        EXPECT_LE(p.x, 21.0f) << "nor passes the slope's foot";
    }
    EXPECT_NEAR(p.z, 0.0f, 0.5f) << "the slope turns no walk sideways";
    (void)proc->remove_geom(g);
}
INSTANTIATE_TEST_SUITE_P(cases, phys_mover_slope_t, testing::ValuesIn(slope_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(phys_scene_t, the_owner_vetoes_a_move)
{
    walker_t walker;
    cd_geo_box_t* g = make_box({10, 1.5f, 0}, {2, 2, 2});
    walker.own(g);
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    add_box({25, 1.5f, 0}, {2, 20, 20});   // a wall whose face is at x = 24
    walker.veto = true;
    body.move_delta = vec3(10, 0, 0);
    proc->step(phys_step_time);
    EXPECT_EQ(walker.tests, 1);
    EXPECT_EQ(g->xf.position, vec3(10, 1.5f, 0));
    EXPECT_EQ(body.working.position, vec3(10, 1.5f, 0));
    walker.veto = false;
    body.move_delta = vec3(10, 0, 0);
    proc->step(phys_step_time);
    EXPECT_EQ(g->xf.position, vec3(20, 1.5f, 0));
    EXPECT_EQ(walker.contacts, 0);   // a free move reports no hit
    // Into the wall: a vetoed move tells the owner of no hit, a committed one does.
    walker.veto = true;
    body.move_delta = vec3(10, 0, 0);
    proc->step(phys_step_time);
    EXPECT_EQ(g->xf.position, vec3(20, 1.5f, 0));
    EXPECT_EQ(walker.contacts, 0);
    walker.veto = false;
    body.move_delta = vec3(10, 0, 0);
    proc->step(phys_step_time);
    EXPECT_GE(g->xf.position.x, 21.9f);   // within the sweep's one-unit resolution of x = 23
    EXPECT_LE(g->xf.position.x, 23.0f);
    EXPECT_GT(walker.contacts, 0);
    (void)proc->remove_geom(g);
}

// Moves a runaway value asks for: one that holds no number or an infinity leaves the walker
// where it stood, and one of 1e30 units ends, at most 4096 placements along its way, somewhere
// finite. The step ends each time and leaves the processor clean.
TEST_F(phys_scene_t, a_runaway_move_ends_and_one_that_is_not_finite_goes_nowhere)
{
    add_box({0, -1, 0}, {400, 2, 400});
    add_box({20, 10, 0}, {2, 20, 400});
    cd_geo_box_t* g = make_box({10, 1.5f, 0}, {2, 2, 2});
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char* name;
        vec3 delta;
    } not_finite[] = {{"not a number", {nan, 0, 0}}, {"infinite", {0, -inf, 0}}, {"both", {inf, nan, -inf}}};
    for (const auto& c : not_finite) {
        body.move_delta = c.delta;
        proc->step(phys_step_time);
        EXPECT_EQ(g->xf.position, vec3(10, 1.5f, 0)) << c.name;
        EXPECT_EQ(proc->running(), nullptr) << c.name;
    }
    body.move_delta = vec3(1e30f, 0, 0);
    proc->step(phys_step_time);
    EXPECT_TRUE(std::isfinite(g->xf.position.x) && std::isfinite(g->xf.position.y) && std::isfinite(g->xf.position.z));
    EXPECT_EQ(proc->running(), nullptr);
    EXPECT_EQ(proc->mover_nesting(), 0u);
    (void)proc->remove_geom(g);
}

// A walker that begins a step inside a shape (a vehicle set down against him, a dismount beside
// it) walks out of it and not deeper. Seen from above; the walker, a 2-unit cube at y 1.5 over
// the ground, starts inside the block (x 15..25, z -5..5, 10 high) or on the post (x and z
// 9.75..10.25, 10 high) that runs through him from his feet to above his head:
//
//   z  5 +------------- +                       post: a thin box through the walker's middle,
//        | block        |                       0.2 left of his centre, so that its faces cut
//   z  0 [w]            |                       his on every side and their normals cancel
//   z -5 +--------------+
//       x 15           x 25
struct escape_case_t {
    const char* name;
    int shape;          // 0 the block, 1 the post
    vec3 start;         // the walker's centre
    vec3 pace;          // move per step
    int steps;
    float want_x_min, want_x_max;   // where the walker's centre ends along x
    float want_z_min, want_z_max;   // and along z
};

const escape_case_t escape_cases[] = {
    // Half a unit into the block's -x face: walking away he leaves it.
    {"out_of_a_face_walking_away", 0, {15.5f, 1.5f, 0}, {-1, 0, 0}, 4, 11.4f, 11.6f, -0.01f, 0.01f},
    // Walking into it from there he stays where he began: no deeper.
    {"not_deeper_into_a_face", 0, {15.5f, 1.5f, 0}, {1, 0, 0}, 4, 15.49f, 15.51f, -0.01f, 0.01f},
    // Caught at the block's corner, walking out straight across either face.
    {"out_of_a_corner_across_the_x_face", 0, {15.5f, 1.5f, 5.0f}, {-0.5f, 0, 0}, 8, 11.4f, 11.6f, 4.99f, 5.01f},
    {"out_of_a_corner_across_the_z_face", 0, {15.5f, 1.5f, 5.0f}, {0, 0, 0.5f}, 8, 15.49f, 15.51f, 8.9f, 9.1f},
    // The post through him: out on the side his middle lies, held on the other.
    {"off_a_post_on_his_side_of_it", 1, {10.2f, 1.5f, 0}, {1, 0, 0}, 4, 14.1f, 14.3f, -0.01f, 0.01f},
    {"not_across_a_post", 1, {10.2f, 1.5f, 0}, {-1, 0, 0}, 4, 10.19f, 10.21f, -0.01f, 0.01f},
};

class phys_mover_escape_t : public phys_scene_t, public testing::WithParamInterface<escape_case_t> {};

TEST_P(phys_mover_escape_t, a_walker_begun_inside_a_shape)
{
    const escape_case_t& c = GetParam();
    add_box({0, -1, 0}, {400, 2, 400});
    if (c.shape == 0) add_box({20, 5, 0}, {10, 10, 10});
    else add_box({10, 5, 0}, {0.5f, 10, 0.5f});
    cd_geo_box_t* g = make_box(c.start, unit2_size());
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    for (int i = 0; i < c.steps; ++i) {
        body.move_delta = c.pace;
        proc->step(phys_step_time);
    }
    const vec3 p = g->xf.position;
    EXPECT_GE(p.x, c.want_x_min);
    EXPECT_LE(p.x, c.want_x_max);
    EXPECT_GE(p.z, c.want_z_min);
    EXPECT_LE(p.z, c.want_z_max);
    EXPECT_FLOAT_EQ(p.y, 1.5f);
    EXPECT_EQ(proc->running(), nullptr);
    (void)proc->remove_geom(g);
}
INSTANTIATE_TEST_SUITE_P(cases, phys_mover_escape_t, testing::ValuesIn(escape_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Once out, the shape he left stops him again: walked back at it he halts at its face.
TEST_F(phys_scene_t, a_walker_out_of_a_shape_is_stopped_by_it_again)
{
    add_box({0, -1, 0}, {400, 2, 400});
    add_box({20, 5, 0}, {10, 10, 10});
    cd_geo_box_t* g = make_box({15.5f, 1.5f, 0}, unit2_size());
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    for (const float pace : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f, 1.0f}) {
        body.move_delta = vec3(pace, 0, 0);
        proc->step(phys_step_time);
    }
    EXPECT_GT(g->xf.position.x, 13.0f);
    EXPECT_LE(g->xf.position.x, 14.0f) << "back at the face, not in the block";
    (void)proc->remove_geom(g);
}

TEST_F(phys_scene_t, a_move_below_the_threshold_resets_the_working_transform)
{
    cd_geo_box_t* g = make_box({10, 1.5f, 0}, {2, 2, 2});
    phys_body_t body;
    body.attach_geom(g);
    ASSERT_TRUE(proc->insert_geom(g));
    body.move_delta = vec3(0.0005f, 0, 0);   // squared length 2.5e-7
    proc->step(phys_step_time);
    EXPECT_EQ(g->xf.position, vec3(10, 1.5f, 0));
    (void)proc->remove_geom(g);
}

}  // namespace
