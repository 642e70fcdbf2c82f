// The command operations of the animal: the goals and phases of the flight (done beyond 25000
// units from the threat), the pursuit (chase, stalking, out of reach beyond 15000 units), the
// stalking point by the wind, staying at the spot and the operations that do nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/brain/ai_animal.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "module/base/cache_item.h"
#include "tolv/c_item.h"
#include "tolv/entity_item.h"

namespace {

f32 draw = 0.5f;            // what sys_rand gives, unless draws holds a sequence
std::vector<f32> draws;     // given in turn, round and round
size_t next_draw = 0;

f32 fixed_rand()
{
    if (draws.empty()) return draw;
    return draws[next_draw++ % draws.size()];
}

// An animal at the origin facing -z, with another animal and a plain entity it can be told
// about through their items.
class ai_commands_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        table.sys_rand = &fixed_rand;
        draw = 0.5f;
        draws.clear();
        next_draw = 0;
        // The other animal's item as the entity list holds it; the fixture keeps one reference.
        other_cell.refs = 1;
        other_cell.flags = ci_resident | ci_held;
        other_cell.ops = entity_item_ops();
        other_cell.data = static_cast<entity_base_t*>(&other);
        other_item = &other_cell;
        command.code = ai_cmd_none;
    }
    void TearDown() override
    {
        item_ref_reset(&command.target);
        animal.destroy(1);
        other.destroy(1);
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    // A command about the other animal, in phase 0.
    void give(i32 code)
    {
        command.code = code;
        command.phase = ai_phase_start;
        host->ci_inc_refs(other_item);
        item_ref_reset(&command.target);
        command.target = other_item;
    }

    host_api_t table{};
    ai_animal_t animal;
    ai_animal_t other;
    c_item_t other_cell{};
    c_item_t* other_item = nullptr;
    ai_command_t command;
};

// The flight goal for each draw: turned by (r - 0.5) x 90 degrees off the way away from the
// threat, (r + 1) x 2500 units out.
struct flight_case_t {
    const char* name;
    f32 draw;
    f32 turn;       // degrees off straight away, either side
    f32 distance;   // units from the animal
};

const flight_case_t flight_cases[] = {
    {"straight_away_at_the_middle_draw", 0.5f, 0.0f, 3750.0f},
    {"turned_45_degrees_at_draw_0", 0.0f, 45.0f, 2500.0f},
    {"turned_45_degrees_at_draw_1", 1.0f, 45.0f, 5000.0f},
};

class ai_animal_t_flight : public ai_commands_fixture_t, public testing::WithParamInterface<flight_case_t> {};

TEST_P(ai_animal_t_flight, the_goal_leads_away_from_the_threat)
{
    const flight_case_t& c = GetParam();
    draw = c.draw;
    other.position = vec3(0.0f, 0.0f, 1000.0f);   // the threat stands behind, along +z
    animal.brain.drives[ai_drive_flee] = 0.9f;
    animal.brain.needs[ai_need_fatigue] = 0.4f;
    give(ai_cmd_flee);
    (void)animal.cmd_flee(&command);
    EXPECT_EQ(command.phase, ai_phase_running);
    EXPECT_EQ(animal.goal_mode, ai_goal_reach);
    EXPECT_FLOAT_EQ(animal.near_radius, 100.0f);
    EXPECT_FLOAT_EQ(animal.arrival_radius, 1000.0f);
    EXPECT_FLOAT_EQ(animal.far_radius, 5500.0f);
    EXPECT_FLOAT_EQ(animal.brain.alertness, 0.7f) << "flee 0.9 - 0.5 x fatigue 0.4";
    const vec3 goal = animal.goal_point;
    EXPECT_NEAR(goal.length(), c.distance, 0.5f);
    const f32 off = std::acos(std::clamp(-goal.z / goal.length(), -1.0f, 1.0f)) * 57.29578f;
    EXPECT_NEAR(off, c.turn, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(cases, ai_animal_t_flight, testing::ValuesIn(flight_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using ai_animal_t_flee = ai_commands_fixture_t;

TEST_F(ai_animal_t_flee, flight_ends_only_beyond_25000_units_from_the_threat)
{
    other.position = vec3(0.0f, 0.0f, 1000.0f);
    animal.brain.drives[ai_drive_flee] = 0.9f;
    give(ai_cmd_flee);
    (void)animal.cmd_flee(&command);
    EXPECT_EQ(command.phase, ai_phase_running);
    (void)animal.cmd_flee(&command);
    EXPECT_EQ(command.phase, ai_phase_running2) << "the flee drive beats the fatigue by more than 0.2";

    for (const f32 z : {1000.0f, 24000.0f, 25000.0f}) {
        SCOPED_TRACE(z);
        other.position = vec3(0.0f, 0.0f, z);
        animal.status = ai_move_far;   // the goal was left behind: a new one is taken
        (void)animal.cmd_flee(&command);
        EXPECT_NE(command.phase, ai_phase_finish);
    }
    other.position = vec3(0.0f, 0.0f, 25001.0f);
    animal.status = ai_move_far;
    (void)animal.cmd_flee(&command);
    EXPECT_EQ(command.phase, ai_phase_finish);
}

TEST_F(ai_animal_t_flee, without_a_threat_the_flight_is_over_at_once)
{
    command.code = ai_cmd_flee;
    command.phase = ai_phase_start;
    (void)animal.cmd_flee(&command);
    EXPECT_EQ(command.phase, ai_phase_finish);
}

// The pursuit plans at once: by the distance to the prey it chases, stalks or gives up.
struct pursuit_case_t {
    const char* name;
    f32 distance;
    i32 phase;
    u8 goal_mode;
    f32 alertness;
};

const pursuit_case_t pursuit_cases[] = {
    {"chases_within_3750_units", 3750.0f, ai_phase_running2, ai_goal_follow, 1.0f},
    {"stalks_beyond_3750_units", 10000.0f, ai_phase_running, ai_goal_reach, 10000.0f * 6.666667e-05f},
    {"stalks_up_to_15000_units", 15000.0f, ai_phase_running, ai_goal_reach, 1.0f},
    {"gives_up_beyond_15000_units", 15001.0f, ai_phase_finish, ai_goal_reach, 0.0f},
};

class ai_animal_t_pursuit : public ai_commands_fixture_t, public testing::WithParamInterface<pursuit_case_t> {};

TEST_P(ai_animal_t_pursuit, plans_by_the_distance_to_the_prey)
{
    const pursuit_case_t& c = GetParam();
    other.position = vec3(c.distance, 0.0f, 0.0f);
    give(ai_cmd_pursue_animal);
    (void)animal.cmd_pursue_animal(&command);
    EXPECT_EQ(command.phase, c.phase);
    EXPECT_EQ(animal.goal_mode, c.goal_mode);
    EXPECT_NEAR(animal.brain.alertness, c.alertness, 1e-5f);
    EXPECT_EQ(animal.replan_counter, 0u);
    if (c.phase == ai_phase_running2) {
        EXPECT_FLOAT_EQ(animal.arrival_radius, 800.0f);
        EXPECT_EQ(animal.goal_entity, other_item);
        EXPECT_EQ(animal.pending_comment, 9);
    }
    if (c.phase == ai_phase_running) {
        // No wind in a level without an environment: the stalker heads for the prey itself.
        EXPECT_EQ(animal.goal_point, other.position);
        other.position = vec3(2000.0f, 0.0f, 0.0f);
        for (u32 call = 1; call < 20; ++call) (void)animal.cmd_pursue_animal(&command);
        EXPECT_EQ(command.phase, ai_phase_running) << "19 calls do not plan again";
        (void)animal.cmd_pursue_animal(&command);
        EXPECT_EQ(command.phase, ai_phase_running2) << "the 20th call does";
    }
}

INSTANTIATE_TEST_SUITE_P(cases, ai_animal_t_pursuit, testing::ValuesIn(pursuit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

using ai_animal_t_pursue = ai_commands_fixture_t;

TEST_F(ai_animal_t_pursue, a_prey_out_of_play_ends_pursuit_and_mating_at_once)
{
    other.position = vec3(1000.0f, 0.0f, 0.0f);
    other.state = ai_simple_out;
    for (const i32 code : {ai_cmd_pursue_animal, ai_cmd_sex}) {
        give(code);
        (void)animal.brain.dispatch(&command);
        EXPECT_EQ(command.phase, ai_phase_finish) << code;
    }
}

// The stalking point, 3750 units from the prey at (0, 0, -10000) ahead of the stalker at the
// origin: downwind of it when the wind blows from the prey toward the stalker or across,
// otherwise beside it on the side the wind blows toward.
TEST(ai_stalking_point_t, lies_downwind_or_beside_the_prey)
{
    const vec3 prey(0.0f, 0.0f, -10000.0f);
    struct row_t {
        const char* name;
        vec3 wind;
        vec3 point;
    };
    const row_t rows[] = {
        {"wind_toward_the_stalker", vec3(0, 0, 1), vec3(0, 0, -6250)},
        {"wind_across", vec3(1, 0, 0), vec3(3750, 0, -10000)},
        {"wind_from_the_stalker_slightly_right", vec3(0.6f, 0, -0.8f), vec3(3750, 0, -10000)},
        {"wind_from_the_stalker_slightly_left", vec3(-0.6f, 0, -0.8f), vec3(-3750, 0, -10000)},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const vec3 p = ai_stalking_point(vec3(0, 0, 0), prey, r.wind);
        EXPECT_NEAR(p.x, r.point.x, 0.5f);
        EXPECT_NEAR(p.z, r.point.z, 0.5f);
    }
}

using ai_animal_t_commands = ai_commands_fixture_t;

TEST_F(ai_animal_t_commands, rest_stays_at_the_spot_and_idle_commands_change_nothing)
{
    animal.position = vec3(300.0f, 0.0f, 400.0f);
    animal.brain.drives[ai_drive_flee] = 0.2f;
    animal.brain.needs[ai_need_fatigue] = 1.0f;
    command.code = ai_cmd_rest;
    command.phase = ai_phase_start;
    (void)animal.brain.dispatch(&command);
    EXPECT_EQ(command.phase, ai_phase_running2);
    EXPECT_EQ(animal.goal_mode, ai_goal_point);
    EXPECT_EQ(animal.goal_centre, animal.position);
    EXPECT_FLOAT_EQ(animal.arrival_radius, 1500.0f);
    EXPECT_FLOAT_EQ(animal.brain.alertness, 0.0f) << "clamped: 0.2 - 0.5 x 1.0";

    const vec3 goal = animal.goal_point;
    for (const i32 code : {ai_cmd_wander, ai_cmd_hide, ai_cmd_fight_animal, ai_cmd_fight_tree}) {
        SCOPED_TRACE(code);
        command.code = code;
        command.phase = ai_phase_start;
        animal.brain.alertness = 0.4f;
        (void)animal.brain.dispatch(&command);
        EXPECT_EQ(command.phase, ai_phase_start);
        EXPECT_EQ(animal.goal_point, goal);
        EXPECT_FLOAT_EQ(animal.brain.alertness, 0.4f);
    }
}

// The wander goal around a centre at (300, 0, 400) with the arrival radius 1500 of a stay at the
// spot: distance r2 x (factor + 1) x 1500 x 0.9 at the angle r1 x 2 pi (x toward +x, then +z).
struct wander_case_t {
    const char* name;
    f32 r1, r2;       // the two draws, in that order
    f32 factor;       // the animal's wander factor
    vec3 offset;      // the goal point from the centre
    size_t drawn;     // draws taken
};

const wander_case_t wander_cases[] = {
    {"no_distance_at_draw_0", 0.25f, 0.0f, 0.5f, {0.0f, 0.0f, 0.0f}, 2},
    {"a_quarter_turn_points_along_z", 0.25f, 1.0f, 0.0f, {0.0f, 0.0f, 1350.0f}, 2},
    {"a_half_turn_points_along_minus_x", 0.5f, 0.5f, 0.0f, {-675.0f, 0.0f, 0.0f}, 2},
    {"the_factor_widens_the_reach", 0.0f, 1.0f, 1.0f, {2700.0f, 0.0f, 0.0f}, 2},
    {"a_negative_radius_keeps_the_centre", 0.1f, 0.5f, -1.0f, {0.0f, 0.0f, 0.0f}, 0},
};

class ai_animal_t_wander : public ai_commands_fixture_t, public testing::WithParamInterface<wander_case_t> {};

TEST_P(ai_animal_t_wander, the_goal_is_drawn_around_the_centre)
{
    const wander_case_t& c = GetParam();
    draws = {c.r1, c.r2};
    animal.wander_factor = c.factor;
    animal.position = vec3(300.0f, 0.0f, 400.0f);
    command.code = ai_cmd_rest;
    command.phase = ai_phase_start;
    (void)animal.brain.dispatch(&command);
    EXPECT_EQ(next_draw, c.drawn);
    EXPECT_EQ(animal.goal_mode, ai_goal_point);
    EXPECT_EQ(animal.goal_centre, animal.position);
    const vec3 offset = animal.goal_point - animal.goal_centre;
    EXPECT_NEAR(offset.x, c.offset.x, 0.01f);
    EXPECT_NEAR(offset.y, c.offset.y, 0.01f);
    EXPECT_NEAR(offset.z, c.offset.z, 0.01f);
    EXPECT_FLOAT_EQ(animal.far_radius, 100.0f);
    EXPECT_FLOAT_EQ(animal.far_sq, 10000.0f);
    EXPECT_FLOAT_EQ(animal.near_radius, 10000.0f);
    EXPECT_FLOAT_EQ(animal.near_sq, 1e8f);
    EXPECT_FLOAT_EQ(animal.arrival_radius, 1500.0f);
    EXPECT_EQ(animal.status, ai_move_near);
}

INSTANTIATE_TEST_SUITE_P(cases, ai_animal_t_wander, testing::ValuesIn(wander_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Twelve animals resting on one spot and twelve feeding with no area to go to (their own spot):
// each draws its wander factor and its own point within its reach, no two the same, and the points lie all round the
// centre. Reaching the point (status 20) draws the next one around the same
// centre, not around the point reached.
TEST_F(ai_animal_t_commands, animals_given_the_wander_goal_spread_over_the_area)
{
    u32 seed = 12345;
    draws.clear();
    for (int i = 0; i < 997; ++i) {
        seed = seed * 1664525u + 1013904223u;
        draws.push_back(static_cast<f32>(seed >> 8) / 16777216.0f);
    }
    const vec3 centre(300.0f, 0.0f, 400.0f);
    for (const i32 code : {ai_cmd_rest, ai_cmd_feed}) {
        SCOPED_TRACE(code);
        std::vector<vec3> points;
        bool quarter[4] = {};
        for (int i = 0; i < 12; ++i) {
            ai_animal_t herd_member;
            herd_member.position = centre;
            herd_member.brain.drives[ai_drive_food] = 0.5f;
            ai_command_t order;
            order.code = code;
            order.phase = ai_phase_start;
            (void)herd_member.brain.dispatch(&order);
            EXPECT_GE(herd_member.wander_factor, -0.5f) << "drawn with the first wander goal";
            EXPECT_LT(herd_member.wander_factor, 0.5f);
            const vec3 offset = herd_member.goal_point - centre;
            EXPECT_LE(offset.length(), (herd_member.wander_factor + 1.0f) * 1500.0f * 0.9f + 0.01f);
            for (const vec3& p : points) EXPECT_GT((p - herd_member.goal_point).length(), 1.0f);
            points.push_back(herd_member.goal_point);
            quarter[(offset.x < 0.0f ? 1 : 0) + (offset.z < 0.0f ? 2 : 0)] = true;

            // At the point: the next one is drawn around the centre again.
            herd_member.position = herd_member.goal_point;
            herd_member.status = herd_member.compute_status();
            EXPECT_EQ(herd_member.status, ai_move_arrived);
            (void)herd_member.brain.dispatch(&order);
            EXPECT_NE(herd_member.goal_point, herd_member.position);
            EXPECT_EQ(herd_member.goal_centre, centre);
            EXPECT_LE((herd_member.goal_point - centre).length(),
                      (herd_member.wander_factor + 1.0f) * 1500.0f * 0.9f + 0.01f);
            herd_member.destroy(1);
        }
        for (bool q : quarter) EXPECT_TRUE(q);
    }
}

// The status last read that a command's new goal starts the reading from: 10 for goals to reach,
// follow or stay at, 5 for a flight (an attack's 4 needs a level's hunter, which this fixture
// lacks). The status read first after the new goal (3, or 5 for a goal point within the arrival
// radius) is no rise above it; a command that does not read at its start leaves the start state
// for the first read.
struct start_state_case_t {
    const char* name;
    i32 code;
    u32 start;          // the start state, when the command does not read at its start
    i32 first_read;     // what the command returns when it does, -1 when it does not
};

const start_state_case_t start_state_cases[] = {
    {"rest", ai_cmd_rest, ai_start_normal, -1},
    {"feed", ai_cmd_feed, 0, 5},
    {"appetite", ai_cmd_appetite, 0, 3},
    {"search_mate", ai_cmd_search_mate, 0, 3},
    {"pursue_animal", ai_cmd_pursue_animal, 0, 3},
    {"sex", ai_cmd_sex, 0, 3},
    {"flee", ai_cmd_flee, 0, 3},
};

class ai_animal_t_start_state : public ai_commands_fixture_t,
                                public testing::WithParamInterface<start_state_case_t> {};

TEST_P(ai_animal_t_start_state, a_new_goal_reads_from_the_command_start_state)
{
    const start_state_case_t& c = GetParam();
    other.position = vec3(8000.0f, 0.0f, 0.0f);
    animal.brain.drives[ai_drive_flee] = 0.9f;
    animal.brain.needs[ai_need_fatigue] = 0.0f;
    host->ci_inc_refs(other_item);
    animal.mate = other_item;
    give(c.code);
    command.argument = ai_appetite_food;
    animal.status_read = 0;   // a fresh animal: every status would rise
    const i32 read = animal.brain.dispatch(&command);
    EXPECT_NE(command.phase, ai_phase_finish);
    if (c.first_read < 0) {
        EXPECT_EQ(animal.status_read, c.start);
        EXPECT_EQ(animal.read_status(), ai_move_standing) << "5 is no rise above the start state";
    } else {
        EXPECT_EQ(read, c.first_read);
    }
    item_ref_reset(&animal.mate);
}

INSTANTIATE_TEST_SUITE_P(cases, ai_animal_t_start_state, testing::ValuesIn(start_state_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An answered call: the buck sets off for where he heard it, 3000 units off, alert as he walks
// there (0.5), still drawn by it; heard 1000 units off, within the 1500 units of an answered
// call's arrival, he is there at once and the answer is spent.
TEST_F(ai_animal_t_commands, a_sexual_appetite_walks_to_the_call_and_is_spent_there)
{
    struct row_t {
        const char* name;
        f32 distance;   // units from the buck to the call
        bool there;
    };
    for (const row_t& r : {row_t{"far", 3000.0f, false}, row_t{"near", 1000.0f, true}}) {
        SCOPED_TRACE(r.name);
        animal.position = vec3(0.0f, 0.0f, 0.0f);
        animal.call_point = vec3(r.distance, 0.0f, 0.0f);
        animal.call_heard = 1;
        animal.brain.call_answer = 1.0f;
        animal.brain.call_attraction = 0.0f;
        animal.brain.alertness = 0.0f;
        command.code = ai_cmd_appetite;
        command.phase = ai_phase_start;
        command.argument = ai_appetite_sexual;
        (void)animal.brain.dispatch(&command);
        EXPECT_EQ(animal.goal_centre, animal.call_point);
        if (r.there) {
            EXPECT_EQ(command.phase, ai_phase_running2);
            EXPECT_FLOAT_EQ(animal.brain.call_answer, 0.0f);
        } else {
            EXPECT_EQ(command.phase, ai_phase_running);
            EXPECT_FLOAT_EQ(animal.brain.alertness, 0.5f) << "on his way";
            EXPECT_FLOAT_EQ(animal.brain.call_answer, 1.0f);
        }
    }
}

TEST_F(ai_animal_t_commands, unresolved_script_arguments_end_their_commands)
{
    for (const i32 code : {ai_cmd_move, ai_cmd_appetite, ai_cmd_play_behavior}) {
        SCOPED_TRACE(code);
        command.code = code;
        command.phase = ai_phase_start;
        command.argument = 0x7fffffff;
        (void)animal.brain.dispatch(&command);
        EXPECT_EQ(command.phase, ai_phase_finish);
    }
}

}  // namespace
