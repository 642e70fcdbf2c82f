// The hunter on a ladder in a running hunt on the flat map (ground at y 0): the ladder's use
// priority and markers, a climb on and off through the ladder's activation, its pace, and
// dying on a ladder. The ladder is placed by the test in front of the hunter, its foot 59 units
// ahead along his facing and its top 80 units above his standing height:
//
//        top point = position - 63.649 x dir(enter_ypr)   . . . position
//          |   (80 up: two segments of 35, then 10 to go)
//   hunter ----- 59 ----- enter_pos (the foot)
#include <cmath>

#include "actors/hunter/hunter.h"
#include "environment/environment.h"
#include "rules/rules.h"
#include "tests/actors/hunter/hunt_fixture.h"

namespace {

constexpr f32 pi = 3.14159265f;

// Seconds of one 35-unit segment under the climbing law: 3 per second to half way (1/6 s), then
// dp/dt = 1.5 (1 + 4 (1 - p)^2), which integrates to atan(1) / 3 = pi / 12 s for the second half.
constexpr f32 segment_seconds = 1.0f / 6.0f + pi / 12.0f;
constexpr f32 step_seconds = 0.25f;   // phases 1 and 4 at 4 per second

vec3 dir_of(const vec3& ypr)
{
    vec3 d = ypr_2_cartes(ypr);
    d.normalize();
    return d;
}

class hunter_utility_test_t : public hunt_fixture_t {
protected:
    hunter_t* h = nullptr;
    ladder_t* ladder = nullptr;
    ladder_t* entrance = nullptr;

    void write_more_data() override
    {
        write_file("/maps/flat/world.esc",
                   "entity \"world.map\" { evalues { \"path\" : \"/maps/flat\" } }\n"
                   "entity \"player_start\" { evalues { \"position\" : \"1000 300 1000\" \"rotation\" : \"0 90 0\" } }\n"
                   "entity \"utility.ladder\" { evalues { \"position\" : \"500 100 500\" } }\n"
                   "entity \"utility.ladder\" { evalues { \"position\" : \"300 100 300\" \"look_type\" : \"entrance\" } }\n");
    }

    void SetUp() override
    {
        hunt_fixture_t::SetUp();
        h = start();
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(until_ready());
        entity_base_t* e = h;
        while (e && e->proc_prev) e = e->proc_prev;
        for (; e; e = e->proc_next) {
            if (ladder_t* l = ladder_of(e)) (l->look_type == usable_look_entrance ? entrance : ladder) = l;
        }
        ASSERT_NE(ladder, nullptr);
        ASSERT_NE(entrance, nullptr);
        place_ladder(59.0f, utility_ladder);
    }

    // Puts the ladder's foot at distance ahead of the hunter, facing his way, its top 80 up.
    void place_ladder(f32 distance, i32 kind)
    {
        const vec3 facing(0.0f, h->angles.y, 0.0f);
        const vec3 d = dir_of(facing);
        ladder->enter_ypr = facing;
        ladder->enter_pos = h->position + d * distance;
        ladder->position = ladder->enter_pos + vec3(0.0f, 80.0f, 0.0f) + d * 63.649f;
        ladder->angles = facing;
        ladder->enter_type = kind;
    }

    // The map-object kinds listed for a ladder's item, in list order.
    std::vector<i32> kinds_of(const ladder_t* l) const
    {
        std::vector<i32> kinds;
        c_item_t* item = bridge()->get(slot_level_ctrl);
        auto* level = item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
        if (!level) return kinds;
        for (void* at = level->map_objects.first(); at; at = level->map_objects.next(at)) {
            const auto* entry = static_cast<const map_object_t*>(at);
            if (entry->item == l->item) kinds.push_back(entry->hint);
        }
        return kinds;
    }

    // Frames until the view transition leaves the value; the seconds they took.
    f32 seconds_while(i32 transition, int limit = 200)
    {
        f32 t = 0.0f;
        for (int i = 0; i < limit && h->view_transition == transition; ++i) {
            run_frames(1);
            t += world()->frame_time();
        }
        return t;
    }
};

TEST_F(hunter_utility_test_t, use_priority_follows_range_and_facing)
{
    struct row_t { const char* name; f32 distance; f32 turn; f32 angle; bool usable; };
    const row_t rows[] = {
        {"facing_at_59", 59.0f, 0.0f, 120.0f, true},
        {"facing_at_61", 61.0f, 0.0f, 120.0f, false},
        // cos(1.0 x 0.5) = 0.878: a hunter turned by 40 degrees (cos 0.766) is outside the cone.
        {"turned_out_of_a_narrow_cone", 59.0f, 40.0f, 1.0f, false},
        {"negative_angle_takes_any_direction", 59.0f, 180.0f, -1.0f, true},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        place_ladder(row.distance, utility_ladder);
        ladder->enter_angle = row.angle;
        const vec3 before = h->angles;
        h->angles.y += row.turn;
        const f64 p = ladder->use_priority(0);
        h->angles = before;
        if (row.usable) {
            EXPECT_NEAR(p, static_cast<f64>(row.distance) * row.distance, 0.5);
        } else {
            EXPECT_EQ(p, -1.0);
        }
    }
}

TEST_F(hunter_utility_test_t, markers_take_kinds_by_look)
{
    EXPECT_EQ(kinds_of(ladder), (std::vector<i32>{17, 18}));
    EXPECT_EQ(kinds_of(entrance), (std::vector<i32>{19, 20}));
}

TEST_F(hunter_utility_test_t, climbing_off_is_refused_off_a_utility)
{
    EXPECT_EQ(ladder->use_priority(1), -1.0);
    ladder->activated(1);
    EXPECT_FALSE(ladder->in_use);
    EXPECT_FALSE(h->leave_utility());
    EXPECT_EQ(h->view_mode, hunter_view_first);
}

TEST_F(hunter_utility_test_t, a_climb_runs_its_phases_at_the_ladder_pace_and_back_down)
{
    const vec3 saved = h->position;
    ladder->activated(0);
    ASSERT_TRUE(ladder->in_use);
    EXPECT_EQ(h->view_mode, hunter_view_utility);
    EXPECT_EQ(h->view_transition, 1);
    const f32 phase1 = seconds_while(1);
    ASSERT_EQ(h->view_transition, 2);
    const f32 climb = seconds_while(2);
    ASSERT_EQ(h->view_transition, 4);
    const f32 phase4 = seconds_while(4);
    ASSERT_EQ(h->view_transition, 0);
    const f32 frame = world()->frame_time();
    EXPECT_NEAR(phase1, step_seconds, 1.5f * frame);
    EXPECT_NEAR(climb, 2.0f * segment_seconds, 3.0f * frame) << "two segments of 35 in 80 units";
    EXPECT_NEAR(phase4, step_seconds, 1.5f * frame);
    EXPECT_NEAR((h->position - ladder->position).length(), 0.0f, 0.01f);
    EXPECT_NEAR(h->angles.y, ladder->angles.y, 0.01f);
    EXPECT_EQ(ladder->use_priority(1), 0.0);
    EXPECT_EQ(ladder->use_priority(0), -1.0) << "in use";

    ladder->activated(1);
    EXPECT_FALSE(ladder->in_use);
    EXPECT_EQ(h->view_transition, -1);
    (void)seconds_while(-1);
    ASSERT_EQ(h->view_transition, -2);
    const f32 down = seconds_while(-2);
    ASSERT_EQ(h->view_transition, -4);
    (void)seconds_while(-4);
    EXPECT_EQ(h->view_transition, 0);
    EXPECT_EQ(h->view_mode, hunter_view_first);
    EXPECT_NEAR(down, 2.0f * segment_seconds, 3.0f * frame);
    EXPECT_NEAR((h->position - saved).length(), 0.0f, 0.5f);
    run_frames(5);
    EXPECT_NEAR((h->position - saved).length(), 0.0f, 1.0f) << "the body stands where it stood";
}

TEST_F(hunter_utility_test_t, dying_on_a_ladder_drops_the_hunter_at_the_saved_position)
{
    const vec3 saved = h->position;
    ladder->activated(0);
    ASSERT_TRUE(ladder->in_use);
    run_frames(15);   // half way up
    ASSERT_EQ(h->view_mode, hunter_view_utility);
    h->die();
    EXPECT_NE(h->view_mode, hunter_view_utility);
    EXPECT_EQ(h->view_transition == 2 || h->view_transition == -2, false);
    EXPECT_NEAR((h->position - saved).length(), 0.0f, 0.01f);
}

// A climb asked for from the external view waits for the view to come back; a hunter who dies
// meanwhile has it refused, and the ladder is free again instead of staying taken for good.
TEST_F(hunter_utility_test_t, a_waiting_climb_that_is_refused_frees_the_ladder)
{
    h->toggle_external_view(true);
    for (int i = 0; i < 240 && h->view_transition != 0; ++i) run_frames(1);
    ASSERT_EQ(h->view_mode, hunter_view_external);
    ladder->activated(0);
    ASSERT_TRUE(ladder->in_use) << "the climb is taken while it waits";
    ASSERT_EQ(h->utility_request, 1);
    EXPECT_NE(h->view_mode, hunter_view_utility);
    h->die();
    for (int i = 0; i < 240 && h->utility_request != 0; ++i) run_frames(1);
    EXPECT_EQ(h->utility_request, 0);
    EXPECT_NE(h->view_mode, hunter_view_utility);
    EXPECT_FALSE(ladder->in_use) << "the refused climb gives the ladder back";
    EXPECT_EQ(ladder->use_priority(1), -1.0) << "nobody is on it to climb off";
}

TEST_F(hunter_utility_test_t, teleport_takes_the_place_at_once_and_sees_from_the_camera_point)
{
    place_ladder(59.0f, utility_teleport);
    ladder->cam_offset = 10.0f;
    ladder->visibility = 0.1f;
    ladder->activated(0);
    ASSERT_TRUE(ladder->in_use);
    EXPECT_EQ(h->view_transition, 0);
    EXPECT_NEAR((h->position - ladder->position).length(), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(h->get_visibility(), 0.1f);
    EXPECT_TRUE(h->hunter_raised());
    placement_t eye;
    h->get_camera(&eye);
    EXPECT_NEAR((eye.position - (ladder->position + dir_of(ladder->angles) * 10.0f)).length(), 0.0f, 0.01f);
    ladder->activated(1);
    EXPECT_FALSE(ladder->in_use);
    EXPECT_EQ(h->view_mode, hunter_view_first);
}

}  // namespace
