// The simple animal: its load keys, the three interfaces (the ray tests of a living and a dead
// deer, the use priority), the frame (root motion, blood drops), the movement status, the
// events of the AI environment, the sense tests and the pain of bleeding hits.
#include "ai/simple/ai_simple.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "environment/environment.h"
#include "tests/ai/simple/simple_world.h"

namespace {

TEST_F(simple_world_t, the_load_reads_the_categories_and_refuses_an_unknown_place)
{
    struct row_t {
        const char* name;
        std::string keys;
        bool loads;
        u8 places;
        u8 nav;
        const char* message;   // error or warning the load reports, or null
    };
    const row_t rows[] = {
        {"species_defaults", "", true, 1, nav_normal, nullptr},
        {"own_place_and_mountain", "places_category = \"woodland\" navigation_category = \"MOUNTAIN\"", true, 0,
         nav_mountain, nullptr},
        {"misspelled_navigation", "navigation_category = \"normall\"", true, 1, nav_normal,
         "invalid navigation category type (normall) !"},
        {"unknown_place", "places_category = \"swamp\"", false, 0, 0, "invalid animal places category (swamp) !"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        host_messages_reset();
        EXPECT_EQ(reload("position = (0, 0, 0) " + r.keys), r.loads);
        if (r.message) {
            EXPECT_EQ(log_count_containing(msg_error, r.message) + log_count_containing(msg_warning, r.message), 1);
        }
        if (!r.loads) continue;
        EXPECT_EQ(deer.places_category, r.places);
        EXPECT_EQ(deer.nav_category, r.nav);
        EXPECT_EQ(deer.carcass.attract_type, stimulus_smell);
        EXPECT_EQ(deer.carcass.repel_count, 1u);
    }
}

// A hunter that stands where the test puts him.
class standing_hunter_t : public object_e {};

// A deer standing at (100, 0, 200), drawn there unturned; segments cross its body along +x. A
// hunter stands in the avatar slot.
class simple_shot_t : public simple_world_t {
protected:
    void SetUp() override
    {
        simple_world_t::SetUp();
        ASSERT_TRUE(load("position = (100, 0, 200)"));
        deer.draw_position = deer.position;
        deer.draw_orientation = quat_t{};
        hunter_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&hunter));
        ASSERT_NE(hunter_item, nullptr);
        ASSERT_TRUE(bridge()->register_slot(slot_avatar, hunter_item));
    }
    void TearDown() override
    {
        if (hunter_item) host->ci_dec_refs(hunter_item);
        simple_world_t::TearDown();
    }
    projectile_target_t& target() { return deer; }

    standing_hunter_t hunter;
    c_item_t* hunter_item = nullptr;
};

TEST_F(simple_shot_t, a_living_deer_answers_both_ray_tests_and_a_dead_one_only_ray_test)
{
    // The body spans x -10..10, y 40..68, z -32..32 of the model.
    const vec3 from(40, 54.3f, 203.1f), to(160, 54.3f, 203.1f);
    part_hit_t hit;
    vec3 point;
    ASSERT_TRUE(target().ray_test(&from, &to, &hit, &point));
    EXPECT_EQ(hit.part, static_cast<u32>(deer.part_index[0]));
    EXPECT_EQ(hit.entry, 1);
    EXPECT_NEAR(point.x, 90.0f, 1e-3f);
    EXPECT_NEAR(point.y, 54.3f, 1e-3f);
    EXPECT_TRUE(target().ray_test_quiet(&from, &to, nullptr, &point));

    for (u8 bit : {ai_simple_dead, ai_simple_out}) {
        SCOPED_TRACE(static_cast<int>(bit));
        deer.state = bit;
        EXPECT_TRUE(target().ray_test(&from, &to, &hit, &point));
        EXPECT_FALSE(target().ray_test_quiet(&from, &to, nullptr, &point));
    }

    // Past the bounding sphere nothing is touched and the contact is left as it was.
    const vec3 above_from(40, 400, 200), above_to(160, 400, 200);
    part_hit_t untouched;
    untouched.part = 77;
    EXPECT_FALSE(target().ray_test(&above_from, &above_to, &untouched, &point));
    EXPECT_EQ(untouched.part, 77u);
    vec3 where;
    target().get_target_position(&where);
    EXPECT_EQ(where, deer.position);
}

TEST_F(simple_shot_t, at_161_units_the_hunter_cannot_use_the_deer)
{
    activatable_t& usable = deer;
    hunter.position = deer.position + vec3(159, 0, 0);
    EXPECT_GT(usable.use_priority(0), 0.0);
    hunter.position = deer.position + vec3(161, 0, 0);
    EXPECT_LT(usable.use_priority(0), 0.0);
}

TEST_F(simple_hunt_t, root_motion_moves_the_body_unless_it_jumps_over_300_units)
{
    struct row_t {
        const char* name;
        f32 step;       // along the model's -z this frame
        f32 moved;      // along the heading
    };
    const row_t rows[] = {{"a_step_of_299", 299.0f, 299.0f}, {"a_jump_of_301", 301.0f, 0.0f}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(reload("position = (0, 0, 0)"));
        deer.heading = deer.desired = vec3(1, 0, 0);
        deer.root_motion = vec3(0, 0, -r.step);
        deer.handler();
        EXPECT_NEAR(deer.position.x, r.moved, 1e-2f);
        EXPECT_NEAR(deer.position.z, 0.0f, 1e-2f);
    }
}

// The frame moves the body and leaves the drawing to the draw, which queues the model where the
// body stands and only while it is seen: queued by the frame as well, every animal was skinned
// and drawn a second time each frame, seen or not.
TEST_F(simple_hunt_t, the_frame_moves_the_body_and_queues_nothing_to_draw)
{
    const auto queued = [] {
        i32 n = 0;
        for (const char* name : render_queue_names)
            if (const r_queue_t* q = gfx_queue_find(render_queue_table(), name)) n += q->count;
        return n;
    };
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    deer.heading = deer.desired = vec3(1, 0, 0);
    deer.root_motion = vec3(0, 0, -2);
    const i32 before = queued();
    deer.handler();
    EXPECT_NEAR(deer.position.x, 2.0f, 1e-2f);
    EXPECT_EQ(queued(), before);
}

// A deer given "orientation" (1, 0, 0) enters the hunt facing east: its heading, and standing
// still through its start and a second of frames it is still drawn facing east.
TEST_F(simple_hunt_t, the_deer_enters_facing_its_orientation)
{
    ASSERT_TRUE(load("position = (200, 0, 200) orientation = (1, 0, 0)"));
    EXPECT_NEAR(deer.heading.x, 1.0f, 1e-5f);
    EXPECT_NEAR(deer.heading.z, 0.0f, 1e-5f);
    deer.root_motion = vec3(0, 0, 0);
    deer.ai_simple_t::start();
    for (i32 i = 0; i < 60; ++i) deer.handler();
    const vec3 drawn = deer.draw_orientation.rotate(vec3(0, 0, -1));
    EXPECT_NEAR(drawn.x, 1.0f, 1e-3f);
    EXPECT_NEAR(drawn.z, 0.0f, 1e-3f);
}

TEST_F(simple_hunt_t, the_body_turns_towards_the_desired_direction_by_its_speed)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    deer.heading = vec3(0, 0, -1);
    deer.desired = vec3(1, 0, 0);   // to the right
    deer.root_motion = vec3(0, 0, -2);
    deer.handler();
    const f32 dt = world()->frame_time();
    const f32 v = 2.0f / dt;
    const f32 expected = 2.0f / (6.2831855f * v + 314.15927f) * 180.0f;
    const f32 turned = std::atan2(deer.heading.x, -deer.heading.z) * 57.295776f;
    EXPECT_NEAR(turned, expected, 1e-3f);
}

TEST_F(simple_hunt_t, a_light_bleeding_drops_blood_every_20_seconds)
{
    struct row_t {
        const char* name;
        f32 bleed;
        f32 low, high;   // where the timer restarts
    };
    const row_t rows[] = {{"bleed_0.05", 0.05f, 20.0f, 20.0f}, {"bleed_0.5", 0.5f, 40.0f, 80.0f}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(reload("position = (0, 0, 0)"));
        deer.state = ai_simple_hit;
        deer.bleed_total = r.bleed;
        deer.blood_timer = 0.0f;
        deer.handler();
        EXPECT_GE(deer.blood_timer, r.low);
        EXPECT_LE(deer.blood_timer, r.high);
    }
}

TEST_F(simple_world_t, the_movement_status_follows_the_goal_table)
{
    deer.position = vec3(0, 0, 0);
    deer.heading = vec3(0, 0, -1);
    struct row_t {
        const char* name;
        u8 mode;
        vec3 goal;
        bool direct;
        vec3 facing;
        u32 status;
    };
    // Arrival 300, near 1000, far 100 around a goal; the deer stands at the origin.
    const row_t rows[] = {
        {"fixed_point_within_far", ai_goal_point, {50, 0, 0}, false, {0, 0, -1}, ai_move_arrived},
        {"fixed_point_beyond_far", ai_goal_point, {150, 0, 0}, false, {0, 0, -1}, ai_move_near},
        {"reach_within_far", ai_goal_reach, {50, 0, 0}, false, {1, 0, 0}, ai_move_arrived},
        {"reach_direct_facing", ai_goal_reach, {50, 0, 0}, true, {0.2f, 0, -1}, ai_move_arrived},
        {"reach_direct_turned_away", ai_goal_reach, {50, 0, 0}, true, {1, 0, 0}, ai_move_turning},
        {"reach_within_arrival_only", ai_goal_reach, {200, 0, 0}, false, {0, 0, -1}, ai_move_turning},
        {"follow_within_near", ai_goal_follow, {600, 0, 0}, false, {0, 0, -1}, ai_move_near},
        {"follow_beyond_near", ai_goal_follow, {1600, 0, 0}, false, {0, 0, -1}, ai_move_far},
        {"flee", ai_goal_flee, {10, 0, 0}, false, {0, 0, -1}, ai_move_far},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        deer.set_goal(r.mode, r.goal, r.facing, 300.0f, 1000.0f, 100.0f, r.direct);
        EXPECT_EQ(deer.status, ai_move_near) << "a new goal starts at 3";
        EXPECT_EQ(deer.compute_status(), r.status);
    }

    // Read rule: a fixed goal within the arrival radius reads at least 5, plus 1 when it rose.
    deer.set_goal(ai_goal_point, vec3(150, 0, 0), vec3(0, 0, -1), 300.0f, 1000.0f, 100.0f, false);
    deer.status_read = 0;
    EXPECT_EQ(deer.read_status(), ai_move_standing + 1);
    EXPECT_EQ(deer.read_status(), ai_move_standing);
}

TEST_F(simple_world_t, events_reach_the_brain_weighed_by_distance)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    struct row_t {
        const char* name;
        f32 distance;
        f32 weight;
    };
    const row_t reports[] = {{"at_1500", 1500.0f, 1.0f}, {"halfway", 11375.0f, 0.5f}, {"at_21250", 21250.0f, 0.0f}};
    for (const row_t& r : reports) {
        SCOPED_TRACE(r.name);
        const vec3 at(r.distance, 0, 0);
        const ai_noise_event_t noise{&at, 2.0f, 0};
        EXPECT_TRUE(deer.notify(ai_event_noise, reinterpret_cast<intptr_t>(&noise)));
        EXPECT_NEAR(deer.noise, 2.0f * r.weight, 1e-4f);
    }
    const vec3 near_at(2375.0f, 0, 0);
    const ai_herd_event_t alert{&near_at, 1.0f, 1.0f};
    EXPECT_TRUE(deer.notify(ai_event_herd_alert, reinterpret_cast<intptr_t>(&alert)));
    EXPECT_NEAR(deer.near_first, 0.5f, 1e-4f);

    // Codes 3 and 4 put a told command over the running one; without the override bit it comes back.
    deer.command.code = 1;
    const ai_command_event_t pursue{nullptr, ai_command_override};
    EXPECT_TRUE(deer.notify(ai_event_pursue, reinterpret_cast<intptr_t>(&pursue)));
    EXPECT_EQ(deer.command.code, ai_cmd_pursue_animal);
    EXPECT_EQ(deer.command.activity, ai_activity_told);
    EXPECT_EQ(deer.dispatches, 1) << "the running command ends once";
    const ai_command_event_t mate{nullptr, ai_command_override};
    EXPECT_TRUE(deer.notify(ai_event_mate, reinterpret_cast<intptr_t>(&mate)));
    EXPECT_EQ(deer.command.code, ai_cmd_sex);
    EXPECT_EQ(deer.dispatches, 1);
    const ai_command_event_t undo{nullptr, 0};
    EXPECT_TRUE(deer.notify(ai_event_mate, reinterpret_cast<intptr_t>(&undo)));
    EXPECT_EQ(deer.command.code, 1);
    EXPECT_EQ(deer.command.phase, ai_phase_start);
    EXPECT_TRUE(deer.notify(ai_event_end_command, intptr_t{0}));
    EXPECT_EQ(deer.command.phase, ai_phase_finish);

    // Killed without a hit; a bagged deer hears nothing.
    const ai_command_event_t kill{nullptr, ai_command_kill};
    EXPECT_TRUE(deer.notify(ai_event_pursue, reinterpret_cast<intptr_t>(&kill)));
    EXPECT_EQ(deer.state & (ai_simple_dead | ai_simple_killed_by_hit), ai_simple_dead);
    deer.state |= ai_simple_bagged;
    deer.noise = -1.0f;
    const vec3 at(0, 0, 0);
    const ai_noise_event_t noise{&at, 2.0f, 0};
    EXPECT_FALSE(deer.notify(ai_event_noise, reinterpret_cast<intptr_t>(&noise)));
    EXPECT_EQ(deer.noise, -1.0f);
}

TEST_F(simple_world_t, sight_falls_off_outside_the_field_of_view_and_ends_at_4500)
{
    deer.position = vec3(0, 0, 0);
    deer.heading = vec3(0, 0, -1);
    struct row_t {
        const char* name;
        i32 species;
        f32 degrees;     // off the heading
        f32 distance;
        f32 factor;      // with visibility 0.9
    };
    const row_t rows[] = {
        {"ahead", 1, 0.0f, 1000.0f, 0.9f},
        {"wide_at_100", 1, 100.0f, 1000.0f, 0.6f},
        {"wide_behind", 1, 150.0f, 1000.0f, 0.0f},
        {"narrow_at_70", 7, 70.0f, 1000.0f, 0.6f},
        {"narrow_at_50", 12, 50.0f, 1000.0f, 0.9f},
        {"at_4500", 1, 0.0f, 4500.0f, 0.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        deer.species_index = r.species;
        const f32 a = r.degrees / 57.295776f;
        const vec3 point(std::sin(a) * r.distance, 0, -std::cos(a) * r.distance);
        EXPECT_NEAR(deer.sight_factor(point, 0.9f), r.factor, 1e-3f);
    }
    EXPECT_NEAR(deer.hearing_factor(vec3(250, 0, 0), 1000.0f), 0.75f, 1e-5f);
    EXPECT_EQ(deer.hearing_factor(vec3(2000, 0, 0), 1000.0f), 0.0f);
}

TEST_F(simple_world_t, scent_is_full_close_by_and_none_upwind_or_off_the_wind_band)
{
    deer.position = vec3(0, 0, 0);
    const f32 range = 10000.0f;
    write_file("/scripts/env.esc", "entity \"env.processor\" { name \"env\" }\n");
    ASSERT_NE(spawn_initialised("/scripts/env.esc"), nullptr);
    auto* env = dynamic_cast<env_processor_t*>(entity_of(bridge()->get(slot_environment)));
    ASSERT_NE(env, nullptr);
    env->wind_dir = vec3(0, 0, -1);
    struct row_t {
        const char* name;
        vec3 point;
        f32 low, high;
    };
    const row_t rows[] = {
        {"close_in_any_wind", {200, 0, 0}, 1.0f, 1.0f},
        {"half_way_through_the_close_fade", {335, 0, 0}, 0.5f - 1e-3f, 0.5f + 1e-3f},
        {"upwind_beyond_the_fade", {0, 0, -1000}, 0.0f, 0.0f},
        {"downwind_off_the_band", {1000, 0, 1000}, 0.0f, 0.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const f32 f = deer.scent_factor(r.point, range);
        EXPECT_GE(f, r.low);
        EXPECT_LE(f, r.high);
    }
}

// A herd senses its members four at a time: each answer is the one the animal gives the point
// alone, to the bit, about a deer with a wide and a narrow field of view, in a steady wind, a calm
// and no environment, over points all round it, on the field of view's edges, at the sight range,
// on its own spot, downwind along and across the scent band.
TEST_F(simple_world_t, senses_taken_four_at_a_time_are_each_points_own_to_the_bit)
{
    deer.position = vec3(130, 7, -40);
    deer.heading = vec3(0.6f, 0, -0.8f);
    write_file("/scripts/env.esc", "entity \"env.processor\" { name \"env\" }\n");
    ASSERT_NE(spawn_initialised("/scripts/env.esc"), nullptr);
    auto* env = dynamic_cast<env_processor_t*>(entity_of(bridge()->get(slot_environment)));
    ASSERT_NE(env, nullptr);
    env->wind_dir = vec3(0.28f, 0, 0.96f);
    std::vector<vec3> points;
    for (const f32 distance : {0.0f, 80.0f, 374.9f, 375.0f, 500.0f, 1200.0f, 4499.9f, 4500.0f, 9000.0f})
        for (int step = 0; step < 72; ++step) {
            const f32 a = static_cast<f32>(step) * 5.0f / 57.295776f;
            points.push_back(deer.position + vec3(std::sin(a) * distance, static_cast<f32>(step % 3) * 40.0f,
                                                  -std::cos(a) * distance));
        }
    // Just inside and outside the field of view's edges, and downwind across the band.
    for (const f32 degrees : {59.99f, 60.0f, 60.01f, 89.99f, 90.0f, 90.01f, 119.99f, 120.0f, 120.01f}) {
        const f32 a = degrees / 57.295776f;
        const vec3 side(std::sin(a), 0, -std::cos(a));
        const vec3 ahead(0.6f, 0, -0.8f);
        const vec3 across(0.8f, 0, 0.6f);
        for (const f32 sign : {-1.0f, 1.0f})
            points.push_back(deer.position + (ahead * side.z * -1.0f + across * side.x * sign) * 800.0f);
    }
    for (int along = 1; along < 40; ++along)
        points.push_back(deer.position - env->wind_dir * static_cast<f32>(along * 300) +
                         vec3(static_cast<f32>(along % 7) * 37.0f - 111.0f, 0, 0));
    const u32 count = static_cast<u32>(points.size());
    struct row_t {
        const char* name;
        i32 species;
        f32 wind_speed;      // below 0.05 the wind has no cone: the lines are the wind's own
        bool environment;
    };
    for (const row_t& r : {row_t{"wide_steady_wind", 1, 10.0f, true}, row_t{"narrow_steady_wind", 7, 10.0f, true},
                           row_t{"wide_calm", 1, 0.0f, true}, row_t{"narrow_no_environment", 12, 10.0f, false}}) {
        SCOPED_TRACE(r.name);
        deer.species_index = r.species;
        env->wind_speed = r.wind_speed;
        ai_sense_view_t view = deer.sense_view(r.environment ? env : nullptr);
        std::vector<ai_senses_t> batch(count);
        deer.sense_points(points.data(), count, 0.5f, 15000.0f, 12500.0f, &view, batch.data());
        EXPECT_EQ(view.lines_taken, r.environment);
        for (u32 i = 0; i < count; ++i) {
            ai_sense_view_t alone = view;   // the lines as the batch took them
            const ai_senses_t one = deer.senses(points[i], 0.5f, 15000.0f, 12500.0f, &alone);
            ASSERT_EQ(std::memcmp(&one, &batch[i], sizeof one), 0)
                << "point " << i << ": sight " << one.sight << " / " << batch[i].sight << ", smell " << one.smell
                << " / " << batch[i].smell << ", hearing " << one.hearing << " / " << batch[i].hearing;
        }
    }
}

TEST_F(simple_world_t, bleeding_hits_run_health_down_and_kill_below_zero)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    ai_hit_record_t hit;
    hit.bleed = 2.0f;
    ASSERT_TRUE(deer.add_hit_record(hit));
    hit.bleed = 0.0f;
    ASSERT_TRUE(deer.add_hit_record(hit));
    EXPECT_NEAR(deer.pain_step(1.0f), 1.99f * 0.01f, 1e-6f);
    EXPECT_NEAR(deer.health, 98.0f, 1e-4f);
    EXPECT_EQ(deer.state & ai_simple_dead, 0);
    deer.health = 1.0f;
    (void)deer.pain_step(1.0f);
    EXPECT_EQ(deer.state & (ai_simple_dead | ai_simple_killed_by_hit), ai_simple_dead | ai_simple_killed_by_hit);
}

}  // namespace

// An attractor's source is matched once per source id: the call is weighed by the squared
// distance to where it was used and by the matched appetite; a source of another species
// leaves the animal cold, and a changed source keeps its first match until its id changes.
TEST_F(simple_world_t, an_attractor_calls_by_its_cached_match_and_squared_distance)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    const u32 species = deer.listed_species();
    stimulus_entry_t entry{};
    stimulus_source_t source;
    source.init();
    source.entries = &entry;
    source.attract_count = 1;
    source.repel = &entry + 1;
    source.id = 0;
    deer.attractor = &source;
    struct row_t {
        const char* name;
        u32 species;
        u8 appetite;
        f32 distance_sq;
        f32 call;   // -1: on_call does not run
    };
    const row_t rows[] = {
        {"food_at_0", species, stimulus_food, 0.0f, 3.0f},
        {"sexual_halfway", species, stimulus_sexual, 451562528.0f * 0.5f, 1.5f},
        {"at_the_far_limit", species, stimulus_food, 451562528.0f, 0.0f},
        {"beyond_the_limit", species, stimulus_food, 451562528.0f * 4.0f, 0.0f},
        {"other_species", species + 1, stimulus_food, 0.0f, -1.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        entry = stimulus_entry_t{3.0f, r.species, 0, stimulus_any_gender, r.appetite};
        ++source.id;   // a fresh source each row
        deer.call = -1.0f;
        deer.call_heard = 0;
        const vec3 at(std::sqrt(r.distance_sq), 0, 0);
        const ai_attractor_event_t event{&at, nullptr, nullptr};
        EXPECT_TRUE(deer.notify(ai_event_attractor, reinterpret_cast<intptr_t>(&event)));
        EXPECT_NEAR(deer.call, r.call, 1e-3f);
        EXPECT_EQ(deer.call_heard, r.call >= 0.0f ? 1 : 0);
        if (r.call >= 0.0f) {
            EXPECT_EQ(deer.call_point, at);
        }
    }

    // The last source (another species) is cached: matching the deer now changes nothing until
    // the source id is new.
    entry = stimulus_entry_t{3.0f, species, 0, stimulus_any_gender, stimulus_food};
    const vec3 at(0, 0, 0);
    const ai_attractor_event_t event{&at, nullptr, nullptr};
    deer.call = -1.0f;
    EXPECT_TRUE(deer.notify(ai_event_attractor, reinterpret_cast<intptr_t>(&event)));
    EXPECT_EQ(deer.call, -1.0f) << "matched once per source id";
    ++source.id;
    EXPECT_TRUE(deer.notify(ai_event_attractor, reinterpret_cast<intptr_t>(&event)));
    EXPECT_NEAR(deer.call, 3.0f, 1e-4f);

    // Out of play or bagged, the animal ignores it.
    for (const u32 bit : {ai_simple_out, ai_simple_bagged}) {
        const auto saved = deer.state;
        deer.state |= bit;
        deer.call = -1.0f;
        EXPECT_FALSE(deer.notify(ai_event_attractor, reinterpret_cast<intptr_t>(&event)));
        EXPECT_EQ(deer.call, -1.0f);
        deer.state = saved;
    }
    source.entries = nullptr;   // the entries are the test's own
}
