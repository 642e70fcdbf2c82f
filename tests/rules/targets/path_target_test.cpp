// The simple path target in a hunt on the strip map: its curve and segments, the run along the
// path by the model's root motion with pauses, blends, the escape at the end of an open path and
// the word when it passes the hunter; the hit, the fall of a flyer, the sinking and the end of
// its run; paths too short to run; the editor's new points.
#include "rules/targets/simple_path_target.h"

#include <cmath>

#include "tests/rules/targets/path_world.h"
#include "tolv/edit_draw_list.h"

namespace {

const std::string runner = "/models/targets/runner/";

class path_target_world_t : public path_world_t {
protected:
    simple_path_target_t* spawn(const std::vector<point_t>& points, bool loop, const std::string& extra = "")
    {
        return spawn_target<simple_path_target_t>(
            "mini_games.simple_path_target", "runner" + std::to_string(spawned++),
            "  \"model_name\" : \"" + runner + "model.psx\"\n  \"target_score\" : \"20\"\n" +
                path_values(points, loop, runner, extra));
    }
    int spawned = 0;   // each target its own script
    // A line of count points 100 apart, 100 above the ground, far from the hunter.
    std::vector<point_t> far_line(u32 count, f32 height = 100.0f)
    {
        return line(far_from_hunter() + vec3(-200.0f, height, 0.0f), count, 100.0f);
    }
};

TEST(path_curve, a_straight_cubic_measures_its_chord_and_segments_follow_the_points)
{
    // Handles of a third of the chord along it make the cubic a straight line of 300.
    const f32 length = path_target_t::curve_length(vec3(0, 0, 0), vec3(300, 0, 0), vec3(300, 0, 0), vec3(300, 0, 0));
    EXPECT_NEAR(length, 300.0f, 0.01f);
    // A loop of a quarter circle: longer than its chord.
    const f32 bent = path_target_t::curve_length(vec3(0, 0, 0), vec3(0, 0, 300), vec3(300, 0, 300), vec3(300, 0, 0));
    EXPECT_GT(bent, 425.0f);
}

TEST_F(path_target_world_t, a_spawned_target_is_idle_and_open_and_looped_paths_of_three_points_run)
{
    struct case_t {
        bool loop;
        u32 segments;
        size_t escapes;
    };
    for (const case_t& c : {case_t{false, 2, 1}, case_t{true, 3, 0}}) {
        SCOPED_TRACE(c.loop ? "loop" : "open");
        range().removed.clear();
        simple_path_target_t* t = spawn(far_line(3), c.loop);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->segment_count, c.segments);
        t->start();
        // Two laps of the loop at 100 units a second; the open path ends after its 200.
        frames(t, 90);
        EXPECT_EQ(range().removed.size(), c.escapes);
        if (c.loop) {
            EXPECT_EQ(t->state, path_running);
        } else {
            EXPECT_EQ(t->state, path_idle);
            EXPECT_EQ(range().removed[0], t->item);
            EXPECT_EQ(t->anim_current, -1);
        }
        t->reset();
    }
    {
        simple_path_target_t* t = spawn(far_line(3), false);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->state, path_idle);
        EXPECT_EQ(t->segment_count, 2u);
        EXPECT_NEAR(t->segment_lengths[0], 100.0f, 0.5f);
        EXPECT_NEAR(t->segment_lengths[1], 100.0f, 0.5f);
        ASSERT_GE(range().targets_count, 1u);   // registered at its init, after the others
        EXPECT_EQ(range().targets[range().targets_count - 1], t->item);
        // An idle target cannot be hit.
        EXPECT_FALSE(shoot_down(*t->point_pos.at<vec3>(0)));
    }
}

TEST_F(path_target_world_t, the_runner_moves_by_its_root_motion_along_the_curve_and_is_drawn_only_out_of_idle_and_in_view)
{
    std::vector<point_t> points = far_line(3);
    simple_path_target_t* t = spawn(points, false);
    ASSERT_NE(t, nullptr);
    t->start();
    // The first frame starts at the first point and takes a step of 10 units along the curve;
    // the curve eases out of its points, so the position follows the parameter.
    frames(t, 1);
    ASSERT_EQ(t->state, path_running);
    const f32 length = t->segment_lengths[0];
    EXPECT_NEAR(t->parameter, 10.0f / length, 1e-3f);
    vec3 expected;
    axial_t turn;
    f32 speed = 0.0f;
    ASSERT_TRUE(t->evaluate(0, t->parameter, &expected, &turn, &speed));
    EXPECT_EQ(t->current_position, expected);
    frames(t, 4);   // 0.5 s at 100 units a second: half way, which is the middle
    EXPECT_EQ(t->segment, 0u);
    EXPECT_NEAR(t->parameter, 50.0f / length, 1e-3f);
    EXPECT_NEAR(t->current_position.x, points[0].pos.x + 50.0f, 1.0f);
    EXPECT_NEAR(t->current_position.y, points[0].pos.y, 0.01f);
    EXPECT_GT(t->velocity.x, 100.0f);   // fastest in the middle
    // The model walks along its -z: its z axis points back along the path.
    EXPECT_NEAR(t->frame.transform_normal(vec3(0, 0, -1)).x, 1.0f, 1e-3f);
    // The time scale given by the game scales the step.
    t->time_scale = 2.0f;
    const f32 before = t->parameter;
    frames(t, 1);
    EXPECT_NEAR(t->parameter - before, 20.0f / length, 1e-3f);
    {
        simple_path_target_t* t = spawn(far_line(3), false);
        ASSERT_NE(t, nullptr);
        t->current_position = *t->point_pos.at<vec3>(0);
        EXPECT_EQ(draw_from(t), 0);   // idle: invisible
        t->start();
        frames(t, 2);
        EXPECT_GT(draw_from(t), 0);
        EXPECT_EQ(draw_from(t, false), 0);   // behind the camera
    }
}

TEST_F(path_target_world_t, a_bank_turns_the_frame_about_the_way_and_a_dropped_target_walks_on_the_ground)
{
    std::vector<point_t> points = far_line(3);
    for (point_t& p : points) p.bank = 90.0f;
    simple_path_target_t* flyer = spawn(points, false);
    ASSERT_NE(flyer, nullptr);
    flyer->start();
    frames(flyer, 2);
    // Banked a quarter turn about the way (+x): the model's up lies across it.
    const vec3 up = flyer->frame.transform_normal(vec3(0, 1, 0));
    EXPECT_NEAR(std::fabs(up.z), 1.0f, 1e-3f);
    EXPECT_NEAR(up.y, 0.0f, 1e-3f);

    // The same path 100 above the ground, kept to the ground: on it and upright.
    simple_path_target_t* walker = spawn(far_line(3), false, "  \"is_dropped\" : \"true\"\n");
    ASSERT_NE(walker, nullptr);
    walker->start();
    frames(walker, 2);
    ASSERT_EQ(walker->state, path_running);
    EXPECT_NEAR(walker->current_position.y, 0.0f, 1e-3f);
    EXPECT_NEAR(walker->frame.transform_normal(vec3(0, 1, 0)).y, 1.0f, 1e-3f);
    EXPECT_NEAR(walker->frame.transform_normal(vec3(0, 0, -1)).x, 1.0f, 1e-3f);
    // Off the map there is no ground to walk on: it leaves its course.
    std::vector<point_t> off = line(vec3(-5000.0f, 100.0f, -5000.0f), 3, 100.0f);
    simple_path_target_t* lost = spawn(off, false, "  \"is_dropped\" : \"true\"\n");
    ASSERT_NE(lost, nullptr);
    range().removed.clear();
    lost->start();
    frames(lost, 1);
    EXPECT_EQ(lost->state, path_idle);
    EXPECT_EQ(range().removed.size(), 1u);
}

TEST_F(path_target_world_t, a_pause_holds_the_target_on_its_point_then_it_goes_on_from_the_next)
{
    std::vector<point_t> points = far_line(4);
    points[1].pause = 2.0f;
    simple_path_target_t* t = spawn(points, false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->segment_lengths[1], 1.0f);   // a pause point's segment is not measured
    t->start();
    frames_until(t, [&] { return t->segment == 1; });
    ASSERT_EQ(t->segment, 1u);
    EXPECT_EQ(t->current_position, points[1].pos);
    EXPECT_FLOAT_EQ(t->pause_timer, 2.0f);
    frames(t, 19);   // 1.9 s
    EXPECT_EQ(t->segment, 1u);
    EXPECT_EQ(t->current_position, points[1].pos);
    // 2.0 s (a frame later when the sum of the frame times falls short by a rounding): on
    // from point 2.
    EXPECT_LE(frames_until(t, [&] { return t->segment != 1; }), 2);
    EXPECT_EQ(t->segment, 2u);
    EXPECT_EQ(t->current_position, points[2].pos);
    frames(t, 3);
    EXPECT_GT(t->current_position.x, points[2].pos.x + 20.0f);
    EXPECT_TRUE(range().removed.empty());
}

TEST_F(path_target_world_t, only_a_change_of_animation_blends)
{
    std::vector<point_t> points = far_line(3);
    points[2].anim = "fly";
    points[2].pos.z += 100.0f;   // a closed triangle
    simple_path_target_t* t = spawn(points, true);
    ASSERT_NE(t, nullptr);
    t->start();
    frames(t, 1);
    EXPECT_FLOAT_EQ(t->weight_current, path_run_weight);
    frames_until(t, [&] { return t->segment == 1; });
    EXPECT_FALSE(t->blending);   // run to run
    EXPECT_EQ(t->anim_next, -1);
    frames_until(t, [&] { return t->segment == 2; });
    EXPECT_TRUE(t->blending);    // run to fly
    EXPECT_GE(t->anim_next, 0);
    const i32 incoming = t->anim_next;
    frames(t, 2);
    EXPECT_NEAR(t->weight_next, 1.0f / 3.0f, 1e-3f);
    EXPECT_NEAR(t->weight_current + t->weight_next, 1.0f, 1e-5f);
    // 0.3 s: the new animation is the current one.
    EXPECT_LE(frames_until(t, [&] { return !t->blending; }), 2);
    EXPECT_EQ(t->anim_current, incoming);
    EXPECT_EQ(t->anim_next, -1);
}

TEST_F(path_target_world_t, a_flyer_hit_300_above_the_ground_falls_onto_it_and_one_over_no_ground_stops)
{
    simple_path_target_t* t = spawn(far_line(3, 300.0f), false);
    ASSERT_NE(t, nullptr);
    t->start();
    frames(t, 3);
    const vec3 at = t->current_position + vec3(0.0f, 20.0f, 0.0f);
    ASSERT_TRUE(shoot_down(at));
    ASSERT_EQ(range().hits.size(), 1u);
    EXPECT_EQ(range().hits[0].target, t->item);
    EXPECT_EQ(range().hits[0].points, 20.0f);
    EXPECT_NEAR(range().hits[0].position.y, 340.0f, 0.01f);   // the top of the body
    EXPECT_EQ(t->hits.count, 1u);
    frames(t, 1);
    ASSERT_EQ(t->state, path_dying);
    EXPECT_FALSE(shoot_down(at));   // a dying target is not hit again
    EXPECT_NEAR(t->fall_height, t->current_position.y, 0.01f);   // the ground is at 0
    EXPECT_LT(t->current_position.y, 300.0f);
    // 300 units at 981 units/s^2: about 0.78 s, on the ground exactly.
    const int n = frames_until(t, [&] { return t->requested_state == path_dead; });
    EXPECT_GE(n, 6);
    EXPECT_LE(n, 8);
    EXPECT_EQ(t->current_position.y, 0.0f);
    EXPECT_TRUE(range().finished.empty());
    frames(t, 5);   // dead, sinking 50 units a second
    EXPECT_EQ(t->state, path_dead);
    EXPECT_NEAR(t->current_position.y, -25.0f, 0.01f);
    // After a second dead: idle, and the range hears it finished.
    const int dead = frames_until(t, [&] { return t->state == path_idle; });
    EXPECT_GE(dead, 6);
    EXPECT_LE(dead, 8);
    ASSERT_EQ(range().finished.size(), 1u);
    EXPECT_EQ(range().finished[0], t->item);
    EXPECT_TRUE(range().removed.empty());
    {
        range().finished.clear();
        // Off the strip map: no ground under the path.
        simple_path_target_t* t = spawn(line(vec3(-5000.0f, 100.0f, -5000.0f), 3, 100.0f), false);
        ASSERT_NE(t, nullptr);
        t->start();
        frames(t, 2);
        t->requested_state = path_dying;
        frames(t, 1);
        EXPECT_EQ(t->state, path_idle);
        EXPECT_EQ(range().finished.size(), 1u);
    }
}

TEST_F(path_target_world_t, passing_the_hunter_is_reported_once_per_run)
{
    // A loop round the hunter 200 units out.
    const vec3 h = hunter;
    std::vector<point_t> points(4);
    const vec3 corners[4] = {vec3(200, 0, 0), vec3(0, 0, 200), vec3(-200, 0, 0), vec3(0, 0, -200)};
    for (u32 i = 0; i < 4; ++i) {
        points[i].pos = h + corners[i];
        points[i].handle = points[i].pos + corners[(i + 1) % 4] * (1.0f / 3.0f) - corners[(i + 3) % 4] * (1.0f / 3.0f);
    }
    simple_path_target_t* t = spawn(points, true);
    ASSERT_NE(t, nullptr);
    t->start();
    frames(t, 40);   // round the hunter several times
    ASSERT_EQ(range().missed.size(), 1u);
    EXPECT_EQ(range().missed[0], t->item);
    EXPECT_TRUE(t->is_near_hunter());
    t->reset();
    t->start();
    frames(t, 2);
    EXPECT_EQ(range().missed.size(), 2u);   // a new run reports again
}

TEST_F(path_target_world_t, a_path_of_one_point_or_a_zero_length_segment_neither_divides_nor_loops)
{
    struct case_t {
        const char* name;
        u32 points;
        bool loop;
        size_t removed;
    };
    for (const case_t& c : {case_t{"one open point", 1, false, 1}, case_t{"one looped point", 1, true, 0},
                            case_t{"two points on one spot", 2, false, 1}}) {
        SCOPED_TRACE(c.name);
        range().removed.clear();
        std::vector<point_t> points = far_line(c.points);
        for (point_t& p : points) p = points[0];
        simple_path_target_t* t = spawn(points, c.loop);
        ASSERT_NE(t, nullptr);
        t->start();
        frames(t, 5);
        EXPECT_EQ(range().removed.size(), c.removed);
        EXPECT_TRUE(std::isfinite(t->current_position.x));
        EXPECT_TRUE(std::isfinite(t->parameter));
        t->reset();
    }
}

TEST_F(path_target_world_t, the_editor_adds_points_64_along_x_with_their_handles)
{
    simple_path_target_t* t = spawn({}, false);
    ASSERT_NE(t, nullptr);
    t->position = vec3(10, 20, 30);
    ASSERT_NE(t->point_pos.append(sizeof(vec3)), nullptr);
    EXPECT_TRUE(t->edit_val_changed("point_pos", 0, "", "0 0 0", nullptr, nullptr));
    EXPECT_EQ(*t->point_pos.at<vec3>(0), vec3(74, 20, 30));
    EXPECT_EQ(*t->point_curve.at<vec3>(0), vec3(138, 20, 94));
    ASSERT_NE(t->point_pos.append(sizeof(vec3)), nullptr);
    EXPECT_TRUE(t->edit_val_changed("point_pos", 1, "", "0 0 0", nullptr, nullptr));
    EXPECT_EQ(*t->point_pos.at<vec3>(1), vec3(138, 20, 30));
    vec3 lo, hi;
    ASSERT_TRUE(t->edit_get_range(&lo, &hi));
    EXPECT_EQ(lo, vec3(10, 20, 30));
    EXPECT_EQ(hi, vec3(138, 20, 30));
    edit_draw_list_t list;
    t->edit_draw(0, &list);
    EXPECT_GE(list.cmd_count, 1u);
    list.release();
}

}  // namespace
