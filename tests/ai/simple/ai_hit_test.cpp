// The simple animal struck by projectiles: the path through the testdeer's hit parts, the
// damage, the wound reactions, the trophy keys, the kill, the carcass and the bagging, with a
// referee that records what the animal reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>

#include "ai/simple/trophy_record.h"
#include "environment/environment.h"
#include "tests/ai/simple/simple_world.h"
#include "tests/support/psm_host.h"

namespace {

// A shot as the test sets it. The energy is given as the animal meets it: the testdeer
// buck's scale (1, 1, 1) has the length sqrt(3), by which the animal divides.
struct shot_t {
    f32 energy = 0.0f;
    f32 absorption = 1.0f;
    f32 damage = 1.0f;
    u32 pellet_count = 1;
    vec3 launch{0.0f, 0.0f, 0.0f};
    i32 model = -1;             // impact bit left stuck in the body
};

class test_projectile_t : public hit_projectile_t {
public:
    explicit test_projectile_t(const shot_t& shot) : shot_(shot) {}
    vec3 launch_point() const override { return shot_.launch; }
    u32 shot_pellets() const override { return shot_.pellet_count; }
    i32 stuck_model() const override { return shot_.model; }
    f32 energy_at(const vec3&) const override { return shot_.energy * std::sqrt(3.0f); }
    f32 absorption_factor() const override { return shot_.absorption; }
    f32 damage_factor() const override { return shot_.damage; }

private:
    shot_t shot_;
};

shot_t arrow(f32 energy)
{
    return shot_t{energy, 0.04f, 3.0f};
}

shot_t bullet(f32 energy)
{
    return shot_t{energy};
}

// The level controller as the animal reports to it.
class test_referee_t : public object_e, public hunt_referee_t {
public:
    struct hit_t {
        f32 share, distance;
        i32 animal;
        u32 zones;
        bool vital;
        f32 values[hunt_part_count];
    };
    std::vector<hit_t> hits;
    std::vector<std::pair<i32, bool>> deaths;   // animal, by the hunter
    std::vector<i32> bags;
    bool accept = true;                         // what animal_bagged answers
    f32 clock = 42.5f;
    i32 offers = 0, withdrawals = 0, marks = 0, unmarks = 0;

    void eval_hit(f32 share, f32 distance, i32 animal, u32 zones, bool vital,
                  const f32 (&part_values)[hunt_part_count]) override
    {
        hit_t h{share, distance, animal, zones, vital, {}};
        std::memcpy(h.values, part_values, sizeof h.values);
        hits.push_back(h);
    }
    void animal_died(i32 animal, bool by_hunter) override { deaths.emplace_back(animal, by_hunter); }
    bool animal_bagged(i32 animal) override
    {
        bags.push_back(animal);
        return accept;
    }
    f32 hunt_clock() const override { return clock; }
    bool offer_carcass(c_item_t*) override { return ++offers > 0; }
    void withdraw_carcass(c_item_t*) override { ++withdrawals; }
    bool mark_animal(c_item_t*, const vec3&, const char*) override { return ++marks > 0; }
    void unmark_animal(c_item_t*) override { ++unmarks; }
};

// The testdeer buck at (100, 0, 200), drawn there unturned, with an item of its own, in the
// level's projectile targets, watched by a referee. Its parts (model frame, the world's minus
// (100, 0, 200)): "body" x -10..10, y 40..68, z -32..32; "head" x -5..5, y 62..82, z -56..-34;
// the legs x -9..-3 (left) and 3..9 (right), y 0..42, z -30..-24 (front) and 22..28 (rear);
// "c_spine" x -2..2, y 62..67, z -30..30; "c_head" x -4..4, y 64..80, z -54..-36; "c_brain"
// x -2..2, y 72..78, z -44..-38.
class ai_hit_t : public simple_world_t {
protected:
    // A wander factor of -1 keeps every wander goal on its centre: the brain's first choice feeds
    // where the deer stands, and the shots below meet it in its eating pose.
    static constexpr f32 stay_put = -1.0f;

    void SetUp() override
    {
        simple_world_t::SetUp();
        referee_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&referee));
        ASSERT_NE(referee_item, nullptr);
        ASSERT_TRUE(bridge()->register_slot(slot_level_ctrl, referee_item));
        deer_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&deer));
        ASSERT_NE(deer_item, nullptr);
        deer.item = deer_item;
        ASSERT_TRUE(load("position = (100, 0, 200)"));
        deer.draw_position = deer.position;
        deer.draw_orientation = quat_t{};
        deer.wander_factor = stay_put;
        deer.start();
    }
    void TearDown() override
    {
        deer.destroy(0);
        deer.item = nullptr;
        if (deer_item) host->ci_dec_refs(deer_item);
        if (referee_item) host->ci_dec_refs(referee_item);
        simple_world_t::TearDown();
    }

    // A shot along x at the model's height y and depth z: from the left (x -60 to 60 of the
    // model) or from the right (60 to -60). It strikes where the ray test says.
    void shoot(const shot_t& shot, f32 y, f32 z, bool from_right = false)
    {
        const vec3 at = deer.position;
        const f32 s = from_right ? -1.0f : 1.0f;
        const vec3 from = at + vec3(-60.0f * s, y, z), to = at + vec3(60.0f * s, y, z);
        part_hit_t hit;
        vec3 point = from;
        (void)deer.ray_test(&from, &to, &hit, &point);
        const test_projectile_t p(shot);
        deer.take_hit(&p, from, to, point);
    }
    // A bit "arrow" in the deer's bits server, the demo model (two parts) standing in for
    // the arrow's model.
    void add_arrow_bit(i32* bit)
    {
        write_file("/models/arrow.psx", psm_bytes(psx_demo_model()));
        def_pool_t arrows;
        ASSERT_TRUE(arrows.read_from("arrow { type = \"model\" model = \"/models/arrow.psx\" }\n", -1, "arrows"));
        bits_server_t* bits = deer.bits_server();
        ASSERT_NE(bits, nullptr);
        bits->load_defs(&arrows);
        *bit = bits->find_bit("arrow");
        ASSERT_GE(*bit, 0);
    }
    // The buck loaded afresh, unhurt, in the projectile targets.
    void fresh()
    {
        ASSERT_TRUE(reload("position = (100, 0, 200)"));
        deer.draw_position = deer.position;
        deer.draw_orientation = quat_t{};
        deer.wander_factor = stay_put;
        deer.start();
    }
    // The death animation ends, as the simple animal takes it; the brain's sink hands the same
    // event on to the same death step.
    void end_death_animation() { deer.ai_simple_t::on_pba_event(ai_pba_ended, 0, ai_channel_death); }

    test_referee_t referee;
    c_item_t* referee_item = nullptr;
    c_item_t* deer_item = nullptr;
};

constexpr u32 bit(i32 part) { return 1u << part; }

// ---- penetration and damage ----

// Along x at y 41, z 0 only "body" lies on the path: an entrance, then an exit 20 units on. An
// arrow absorbs 0.04 x 50 = 2 energy on each and does 3 x 5 = 15 damage; what it cannot pay
// for, it does in proportion. Travel inside costs nothing here: the exit ends the path.
struct arrow_case_t {
    const char* name;
    f32 energy;
    f32 damage;
    bool passed;
};
const arrow_case_t arrow_cases[] = {
    {"pays_both_skins", 10.0f, 30.0f, true},
    {"pays_the_entrance_and_half_the_exit", 3.0f, 15.0f + 7.5f, true},
    {"stops_in_the_entrance", 1.0f, 7.5f, false},
};

TEST_F(ai_hit_t, an_arrow_into_body_absorbs_2_and_does_15)
{
    for (const arrow_case_t& c : arrow_cases) {
        SCOPED_TRACE(c.name);
        fresh();
        const u32 before = deer.hit_count_records;
        shoot(arrow(c.energy), 41.0f, 0.0f);
        ASSERT_EQ(deer.hit_count_records, before + 1);
        const ai_hit_record_t& r = deer.hits[deer.hit_count_records - 1];
        EXPECT_NEAR(deer.shot_total, c.damage, 1e-3f);
        EXPECT_NEAR(deer.part_damage[0], c.damage, 1e-3f);
        EXPECT_NEAR(deer.health, 100.0f - c.damage, 1e-3f);
        EXPECT_NEAR(r.bleed, c.damage * 0.1f, 1e-4f);
        EXPECT_EQ(r.part_mask, bit(0));
        EXPECT_EQ(r.passed, c.passed ? 1 : 0);
        EXPECT_EQ(r.entry.entry, 1);
        EXPECT_EQ(r.entry.part, static_cast<u32>(deer.part_index[0]));
        EXPECT_EQ(deer.state & ai_simple_dead, 0);
    }
}

// At y 41, z -27 the path crosses "body", then both front legs. The bullet enters the body
// (absorbs 50, does 5), enters the left leg (200, 5) and is charged the unit of travel since the
// body's entrance by both parts it is then inside (energy 1 x 13 + 1 x 4 cumulated, damage 0.4
// and 0.2); leaving the leg does 5 more and ends the path with energy to spare, still inside
// the body: it did not pass, and no exit from the body is kept, since it never made one.
TEST_F(ai_hit_t, a_bullet_leaving_its_first_part_ends_there)
{
    shoot(bullet(1000.0f), 41.0f, -27.0f);
    const ai_hit_record_t& r = deer.hits[0];
    EXPECT_EQ(r.part_mask, bit(0) | bit(5));                // the right leg is never reached
    EXPECT_NEAR(deer.shot_damage[0], 5.0f + 0.4f, 1e-4f);
    EXPECT_NEAR(deer.shot_damage[5], 5.0f + 0.2f + 5.0f, 1e-4f);
    EXPECT_NEAR(deer.shot_total, 15.6f, 1e-4f);
    EXPECT_EQ(r.passed, 0);
    EXPECT_EQ(r.exit.entry, 0);
    EXPECT_EQ(r.exit.part, 0u);                             // no exit kept
    EXPECT_EQ(r.exit.key, 0.0f);
    // The debug lines: the contacts, then the path.
    EXPECT_EQ(log_count_containing(msg_message, "6 parts hit"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "ray coll:  c_lf_leg (entrance)"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "damaging part c_lf_leg on exit"), 1);
    EXPECT_EQ(log_count_containing(msg_message, "damaging part c_rf_leg on entrance"), 0);
}

// ---- effects ----

struct instant_case_t {
    const char* name;
    f32 y, z;
    i32 zone;
    const char* label;
};
const instant_case_t instant_cases[] = {
    {"spine", 64.5f, 0.0f, 12, "@@az_spine@@"},
    {"brain", 75.0f, -41.0f, 13, "@@az_head@@"},
};

TEST_F(ai_hit_t, c_spine_and_c_brain_kill_at_once)
{
    for (const instant_case_t& c : instant_cases) {
        SCOPED_TRACE(c.name);
        fresh();
        deer.deaths.clear();
        referee.hits.clear();
        shoot(bullet(1000.0f), c.y, c.z);
        EXPECT_EQ(deer.state & (ai_simple_dead | ai_simple_killed_by_hit), ai_simple_dead | ai_simple_killed_by_hit);
        EXPECT_EQ(deer.health, 0.0f);
        EXPECT_EQ(deer.kill_zone(), c.zone);
        ASSERT_NE(deer.trophy, nullptr);
        EXPECT_STREQ(deer.trophy->get_value("kill_zone"), c.label);
        EXPECT_EQ(deer.trophy->get_real("kill_time"), 42.5f);
        EXPECT_EQ(deer.deaths, std::vector<i32>{c.zone});
        ASSERT_EQ(referee.hits.size(), 1u);
        EXPECT_TRUE(referee.hits[0].vital);
        EXPECT_TRUE(referee.hits[0].zones & bit(c.zone));
        EXPECT_EQ(deer.pending_comment, 14);
    }
}

TEST_F(ai_hit_t, the_21st_full_hit_sets_health_0)
{
    // A bullet with next to no energy stops in the body's skin and does a trace of damage.
    for (int i = 0; i < 20; ++i) shoot(bullet(0.001f), 41.0f, 0.0f);
    EXPECT_EQ(deer.hit_count, 20.0f);
    EXPECT_GT(deer.health, 99.9f);
    shoot(bullet(0.001f), 41.0f, 0.0f);
    EXPECT_EQ(deer.health, 0.0f);
    EXPECT_EQ(deer.hit_count_records, 21u);
}

// One leg limps with that leg's manner on the wound channel; a second cripples and stops the
// script. Legs are reached below the body, from either side.
struct leg_case_t {
    const char* name;
    f32 z;
    bool from_right;
    i32 part, manner;
};
const leg_case_t leg_cases[] = {
    {"left_front", -27.0f, false, 5, 60},
    {"right_front", -27.0f, true, 6, 61},
    {"left_rear", 25.0f, false, 7, 62},
    {"right_rear", 25.0f, true, 8, 63},
};

TEST_F(ai_hit_t, one_leg_limps_and_two_legs_cripple_and_stop_the_script)
{
    for (const leg_case_t& c : leg_cases) {
        SCOPED_TRACE(c.name);
        fresh();
        deer.manners.clear();
        shoot(bullet(1000.0f), 20.0f, c.z, c.from_right);
        EXPECT_EQ(deer.hits[0].part_mask, bit(c.part));
        EXPECT_EQ(deer.state & (ai_simple_limping | ai_simple_crippled), ai_simple_limping);
        const std::vector<std::vector<i32>> played = {{44, 2, 0}, {c.manner, 3, 1}};
        EXPECT_EQ(deer.manners, played);
    }
    // The right rear leg limps already; the left front one cripples.
    deer.script_stops = deer.script_hits = 0;
    shoot(bullet(1000.0f), 20.0f, -27.0f);
    EXPECT_EQ(deer.state & (ai_simple_limping | ai_simple_crippled), ai_simple_crippled);
    EXPECT_EQ(deer.script_stops, 1);
    EXPECT_EQ(deer.script_hits, 1);
}

TEST_F(ai_hit_t, the_injury_processor_keeps_the_flinch_unplayed)
{
    deer.processor = 7;
    shoot(bullet(0.001f), 41.0f, 0.0f);
    EXPECT_TRUE(deer.manners.empty());
    deer.processor = 3;
    shoot(bullet(0.001f), 41.0f, 0.0f);
    EXPECT_EQ(deer.manners, (std::vector<std::vector<i32>>{{44, 2, 0}}));
}

TEST_F(ai_hit_t, eight_pellets_count_0_125_each)
{
    shot_t shot = bullet(1000.0f);
    shot.pellet_count = 8;
    shoot(shot, 41.0f, 0.0f);
    EXPECT_EQ(deer.hit_count, 0.125f);
    ASSERT_EQ(referee.hits.size(), 1u);
    EXPECT_EQ(referee.hits[0].share, 0.125f);
    EXPECT_EQ(referee.hits[0].animal, deer.env_index);
    EXPECT_EQ(referee.hits[0].zones, bit(0));
    EXPECT_FALSE(referee.hits[0].vital);
    EXPECT_NEAR(referee.hits[0].values[0], 10.0f, 1e-4f);   // in and out of the body, 5 each
    EXPECT_NEAR(deer.severities.at(0), 0.1f, 1e-5f);
}

TEST_F(ai_hit_t, a_miss_of_every_part_still_keeps_a_record_but_no_hit)
{
    // Below the body and between the legs.
    shoot(bullet(1000.0f), 20.0f, 0.0f);
    EXPECT_EQ(deer.hit_count_records, 1u);
    EXPECT_EQ(deer.hit_count, 0.0f);
    EXPECT_EQ(deer.hits[0].part_mask, 0u);
    EXPECT_EQ(deer.health, 100.0f);
    EXPECT_EQ(referee.hits.size(), 1u);
}

// ---- trophy record ----

TEST_F(ai_hit_t, shoot_distance_keeps_the_shortest)
{
    shot_t shot = bullet(0.001f);
    const vec3 point = deer.position + vec3(-10.0f, 41.0f, 0.0f);   // the body's skin on the path
    for (f32 d : {80.0f, 120.0f}) {
        shot.launch = point - vec3(d, 0.0f, 0.0f);
        shoot(shot, 41.0f, 0.0f);
    }
    ASSERT_NE(deer.trophy, nullptr);
    EXPECT_NEAR(deer.trophy->get_real("shoot_distance"), 80.0f, 1e-3f);
    EXPECT_NEAR(referee.hits.at(1).distance, 120.0f, 1e-3f);
    EXPECT_STREQ(deer.trophy->get_value("species"), "testdeer");
    EXPECT_NE(deer.trophy->get_value("shoot_by"), nullptr);
}

// The record is an object of the AI environment's trophy pool, made on the first hit; one the
// species path cannot name goes back out of the pool. When the environment goes, the animals
// it lists forget their records with it.
TEST_F(ai_hit_t, the_trophy_record_is_an_object_of_the_ai_environments_pool)
{
    ai_environment_t* env = ai_environment_of(bridge());
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env->trophies, nullptr);
    shoot(bullet(0.001f), 41.0f, 0.0f);
    shoot(bullet(0.001f), 41.0f, 0.0f);
    ASSERT_NE(env->trophies, nullptr);
    ASSERT_EQ(env->trophies->count(), 1);
    EXPECT_EQ(env->trophies->get(0), deer.trophy);
    EXPECT_STREQ(deer.trophy->get_value("species"), "testdeer");

    fresh();
    EXPECT_EQ(deer.trophy, nullptr);
    std::snprintf(deer.species_path, deer.species_path_length + 1, "%s", "testdeer");
    shoot(bullet(0.001f), 41.0f, 0.0f);
    EXPECT_EQ(deer.trophy, nullptr);
    EXPECT_EQ(env->trophies->count(), 1);

    {
        ai_environment_t level;
        ASSERT_TRUE(level.add_animal(deer_item));
        deer.trophy = level.get_trophy_object("trophy");
        ASSERT_NE(deer.trophy, nullptr);
    }
    EXPECT_EQ(deer.trophy, nullptr);
}

// The record's writers on their own: a clean host (their values live in host memory).
class trophy_record_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
};

TEST_F(trophy_record_t, kill_time_human_is_month_day_year_two_blanks_and_the_12_hour_clock)
{
    char text[trophy_time_size];
    ASSERT_TRUE(trophy_time_human(1700000000, text));
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d\d/\d\d/\d{4}  \d\d:\d\d (AM|PM))"))) << text;
}

TEST_F(trophy_record_t, shoot_by_names_the_second_name_only_when_asked)
{
    def_obj_t hunter("hunter");
    char name[trophy_name_size];
    ASSERT_TRUE(hunter.set_value("name", "Ann"));
    ASSERT_TRUE(hunter.set_value("second_name", "Deadeye"));
    trophy_shooter_name(&hunter, name, sizeof name);
    EXPECT_STREQ(name, "Ann");
    ASSERT_TRUE(hunter.set_bool("use_second_name", true));
    trophy_shooter_name(&hunter, name, sizeof name);
    EXPECT_STREQ(name, "Ann (Deadeye)");
}

// ---- kill, death, carcass and bagging ----

TEST_F(ai_hit_t, a_scripted_death_writes_no_kill_keys_loses_its_marker_and_cannot_be_shot)
{
    EXPECT_EQ(referee.marks, 1);
    shoot(bullet(0.001f), 41.0f, 0.0f);                       // the record exists
    ASSERT_NE(deer.trophy, nullptr);
    const ai_command_event_t kill{nullptr, ai_command_kill};
    EXPECT_TRUE(deer.notify(ai_event_pursue, reinterpret_cast<intptr_t>(&kill)));
    EXPECT_EQ(deer.state & (ai_simple_dead | ai_simple_killed_by_hit), ai_simple_dead);
    EXPECT_EQ(deer.deaths, std::vector<i32>{0});
    for (const char* key : {"kill_zone", "kill_time", "kill_time_human", "hit", "hit_arrow"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(deer.trophy->find_key(key, -1), nullptr);
        EXPECT_EQ(deer.trophy->find_key(key, 0), nullptr);
    }
    ASSERT_NE(deer.shootable, nullptr);
    end_death_animation();
    EXPECT_EQ(deer.state & (ai_simple_dead | ai_simple_out), ai_simple_out);
    EXPECT_EQ(referee.unmarks, 1);
    EXPECT_EQ(referee.offers, 0);
    EXPECT_EQ(deer.shootable, nullptr);
    EXPECT_EQ(referee.deaths, (std::vector<std::pair<i32, bool>>{{deer.env_index, false}}));
    const u32 records = deer.hit_count_records;
    shoot(bullet(1000.0f), 41.0f, 0.0f);
    EXPECT_EQ(deer.hit_count_records, records);
}

TEST_F(ai_hit_t, a_second_kill_record_changes_nothing)
{
    shoot(bullet(1000.0f), 64.5f, 0.0f);                      // the spine
    ASSERT_NE(deer.trophy, nullptr);
    char before[4096];
    const i32 length = deer.trophy->write_to_mem(before, sizeof before);
    const u8 state = deer.state;
    deer.pending_comment = 3;
    deer.kill_record();
    deer.kill(true);
    deer.kill(false);
    char after[4096];
    ASSERT_EQ(deer.trophy->write_to_mem(after, sizeof after), length);
    EXPECT_EQ(std::memcmp(before, after, static_cast<size_t>(length)), 0);
    EXPECT_EQ(deer.state, state);
    EXPECT_EQ(deer.deaths.size(), 1u);
    EXPECT_EQ(deer.pending_comment, 3);
}

TEST_F(ai_hit_t, the_death_animations_end_makes_a_carcass_once)
{
    end_death_animation();                                    // alive: nothing
    EXPECT_EQ(deer.state & ai_simple_out, 0);
    shoot(bullet(1000.0f), 64.5f, 0.0f);
    deer.ai_simple_t::on_pba_event(ai_pba_ended, 0, 0);       // the body channel: nothing
    EXPECT_EQ(deer.state & ai_simple_out, 0);
    end_death_animation();
    end_death_animation();
    EXPECT_EQ(deer.state & (ai_simple_dead | ai_simple_out | ai_simple_killed_by_hit),
              ai_simple_out | ai_simple_killed_by_hit);
    EXPECT_EQ(referee.offers, 1);
    EXPECT_EQ(referee.unmarks, 0);
    EXPECT_NE(deer.shootable, nullptr);                      // a kill by the hunter stays listed
    EXPECT_EQ(referee.deaths, (std::vector<std::pair<i32, bool>>{{deer.env_index, true}}));
}

TEST_F(ai_hit_t, bagging_reports_to_the_referee_and_a_refusal_leaves_the_carcass_baggable)
{
    shoot(bullet(1000.0f), 64.5f, 0.0f);
    end_death_animation();
    activatable_t& usable = deer;
    referee.accept = false;
    referee.clock = 77.0f;
    usable.activated(0);
    EXPECT_EQ(referee.bags, std::vector<i32>{deer.env_index});
    EXPECT_EQ(deer.state & ai_simple_bagged, 0);
    EXPECT_EQ(referee.withdrawals, 0);
    EXPECT_EQ(deer.trophy->get_real("bagged_time"), 77.0f);
    EXPECT_NE(deer.shootable, nullptr);

    referee.accept = true;
    referee.clock = 80.0f;
    usable.activated(0);
    EXPECT_EQ(referee.bags.size(), 2u);
    EXPECT_EQ(deer.state & ai_simple_bagged, ai_simple_bagged);
    EXPECT_EQ(referee.withdrawals, 1);
    EXPECT_EQ(referee.unmarks, 1);
    EXPECT_EQ(deer.trophy->get_real("bagged_time"), 80.0f);
    EXPECT_EQ(deer.shootable, nullptr);
}

// The carcass's up axis goes onto the plane of its three ground samples; samples that miss the
// ground keep the body's own height. On the strip map's flat ground a tilted carcass lies flat,
// facing its heading, in the middle of the map (every sample meets the ground) and in its
// corner facing out (the sample ahead misses it).
TEST_F(simple_hunt_t, a_carcass_lies_flat_on_flat_ground_and_where_its_samples_miss)
{
    struct carcass_case_t {
        const char* name;
        const char* place;
        vec3 heading;
    };
    const f32 r = std::sqrt(0.5f);
    const carcass_case_t cases[] = {
        {"middle", "position = (1000, 0, 400)", vec3(0.0f, 0.0f, -1.0f)},
        {"corner_facing_out", "position = (5, 0, 5)", vec3(-r, 0.0f, -r)},
    };
    for (const carcass_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reload(c.place));
        deer.state = ai_simple_out;
        deer.heading = c.heading;
        quat_t yaw, roll;
        yaw.set_cartes(c.heading);
        roll.set(c.heading, 30.0f);
        deer.orientation = roll * yaw;
        deer.draw_orientation = deer.orientation;
        ASSERT_TRUE(deer.drop());
        const vec3 up = deer.orientation.rotate(vec3(0.0f, 1.0f, 0.0f));
        const vec3 ahead = deer.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
        EXPECT_NEAR(up.y, 1.0f, 1e-4f);
        EXPECT_NEAR(ahead.x, c.heading.x, 1e-4f);
        EXPECT_NEAR(ahead.z, c.heading.z, 1e-4f);
    }
}

// What the shot's own projectile gives a struck animal.
TEST_F(ai_hit_t, the_projectile_reads_as_an_arrow_or_a_bullet)
{
    projectile_t p;
    p.origin = vec3(1.0f, 2.0f, 3.0f);
    p.model_bit = 4;
    p.pellet_count = 0;
    const hit_projectile_t* reading = hit_projectile_of(&p);
    ASSERT_NE(reading, nullptr);
    EXPECT_EQ(reading->absorption_factor(), 1.0f);
    EXPECT_EQ(reading->damage_factor(), 1.0f);
    EXPECT_EQ(reading->stuck_model(), -1);
    EXPECT_EQ(reading->shot_pellets(), 1u);
    EXPECT_EQ(reading->launch_point(), p.origin);
    p.arrow = true;
    p.pellet_count = 8;
    EXPECT_EQ(reading->absorption_factor(), 0.04f);
    EXPECT_EQ(reading->damage_factor(), 3.0f);
    EXPECT_EQ(reading->stuck_model(), 4);
    EXPECT_EQ(reading->shot_pellets(), 8u);
    EXPECT_EQ(hit_projectile_of(nullptr), nullptr);
}

// The trophy as the level controller copies it into the profile keeps its "hit" bytes.
TEST_F(ai_hit_t, a_trophy_with_its_hit_values_reads_back_the_same_after_a_profile_save_and_load)
{
    shoot(bullet(0.001f), 41.0f, 0.0f);
    ASSERT_NE(deer.bits_server(), nullptr);
    shot_t stuck = bullet(1000.0f);
    stuck.model = deer.bits_server()->find_bit("bullet_hole");
    ASSERT_GE(stuck.model, 0);
    shoot(stuck, 75.0f, -41.0f);                              // the brain
    ASSERT_EQ(deer.hit_count_records, 2u);
    ASSERT_NE(deer.trophy, nullptr);
    pprofile_t p;
    ASSERT_TRUE(p.set_file_name("trophy_keeper", true));
    def_obj_t* copy = def_pool_t::new_object("trophy");
    ASSERT_TRUE(copy->clone(deer.trophy));
    ASSERT_TRUE(p.get_object("temp_trophies")->add_object(copy));
    ASSERT_TRUE(p.save());

    pprofile_t q;
    ASSERT_TRUE(q.set_file_name("trophy_keeper.def", false));
    ASSERT_TRUE(q.load());
    const def_obj_t* trophies = q.data.find("temp_trophies");
    ASSERT_NE(trophies, nullptr);
    const def_obj_t* back = trophies->find("trophy");
    ASSERT_NE(back, nullptr);
    for (u32 i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        u32 size = 0;
        const u8* bytes = back->get_binary("hit", &size, static_cast<i32>(i));
        ASSERT_EQ(size, 172u);
        EXPECT_EQ(std::memcmp(bytes, &deer.hits[i], 172), 0);
    }
    u32 size = 0;
    EXPECT_EQ(back->get_binary("hit", &size, 2), nullptr);
    EXPECT_EQ(back->get_value("hit_arrow", 0), nullptr);      // the first hit left nothing stuck
    EXPECT_STREQ(back->get_value("hit_arrow", 1), "bullet_hole");
    for (const char* key : {"species", "type", "kill_zone", "kill_time_human", "shoot_by"}) {
        SCOPED_TRACE(key);
        EXPECT_STREQ(back->get_value(key), deer.trophy->get_value(key));
    }
    EXPECT_EQ(back->get_real("shoot_distance"), deer.trophy->get_real("shoot_distance"));
}

// ---- drawing ----

// The prototypes of one of the world's queues whose world matrix carries them to the point.
i32 queued_at(const char* name, const vec3& at)
{
    const r_queue_t* q = gfx_queue_find(render_queue_table(), name);
    i32 count = 0;
    for (const r_proto_t* p = q ? q->head : nullptr; p; p = p->next)
        if (p->world && (vec3(p->world[12], p->world[13], p->world[14]) - at).length() < 1e-3f) ++count;
    return count;
}

// Along x at y 41, z 0 a shot enters "body" at x -10 of the model and leaves it at x 10. Each hit
// shows the hole bit where it went in and, when it went through, where it came out; an arrow's
// model, from its tip, once: at the exit when it went through, else at the entrance.
struct hole_case_t {
    const char* name;
    shot_t shot;
    bool arrow;
    bool passed;
};
const hole_case_t hole_cases[] = {
    {"bullet_through", bullet(1000.0f), false, true},
    {"bullet_in_the_skin", bullet(0.001f), false, false},
    {"arrow_through", arrow(10.0f), true, true},
    {"arrow_in_the_entrance", arrow(1.0f), true, false},
};

TEST_F(ai_hit_t, each_hit_draws_its_holes_and_an_arrow_its_model_on_the_body)
{
    i32 arrow_bit = -1;
    ASSERT_NO_FATAL_FAILURE(add_arrow_bit(&arrow_bit));
    const vec3 entrance = deer.position + vec3(-10.0f, 41.0f, 0.0f);
    const vec3 exit = deer.position + vec3(10.0f, 41.0f, 0.0f);
    for (const hole_case_t& c : hole_cases) {
        SCOPED_TRACE(c.name);
        fresh();
        ASSERT_GE(deer.hole_bit, 0);
        draw_from(&deer, deer.position);
        EXPECT_EQ(queued("decal"), 0);   // unhurt
        flush_queues();
        shot_t shot = c.shot;
        if (c.arrow) shot.model = arrow_bit;
        shoot(shot, 41.0f, 0.0f);
        ASSERT_EQ(deer.hits[0].passed, c.passed ? 1 : 0);
        draw_from(&deer, deer.position);
        EXPECT_EQ(queued("decal"), c.passed ? 2 : 1);
        EXPECT_EQ(queued_at("decal", entrance), 1);
        EXPECT_EQ(queued_at("decal", exit), c.passed ? 1 : 0);
        EXPECT_EQ(queued_at("solid", c.passed ? exit : entrance), c.arrow ? 2 : 0);
        EXPECT_EQ(queued_at("solid", c.passed ? entrance : exit), 0);
        EXPECT_EQ(gfx_matrix_depth(), 0);
        flush_queues();
    }
}

// Along x at y 20, z -27 a shot crosses the front legs alone: it enters the left one at x -9 and
// spends itself leaving it at x -3. It passed, but left neither "body" nor "head", so the record
// keeps no exit: one hole, at the entrance, and an arrow's model there too.
TEST_F(ai_hit_t, a_shot_through_a_leg_alone_draws_no_exit)
{
    i32 arrow_bit = -1;
    ASSERT_NO_FATAL_FAILURE(add_arrow_bit(&arrow_bit));
    const vec3 entrance = deer.position + vec3(-9.0f, 20.0f, -27.0f);
    for (const bool arrow_shot : {false, true}) {
        SCOPED_TRACE(arrow_shot ? "arrow" : "bullet");
        fresh();
        shot_t shot = arrow_shot ? arrow(10.0f) : bullet(1000.0f);
        if (arrow_shot) shot.model = arrow_bit;
        shoot(shot, 20.0f, -27.0f);
        ASSERT_EQ(deer.hit_count_records, 1u);
        ASSERT_EQ(deer.hits[0].passed, 1);
        EXPECT_FALSE(deer.hits[0].has_exit());
        draw_from(&deer, deer.position);
        EXPECT_EQ(queued("decal"), 1);
        EXPECT_EQ(queued_at("decal", entrance), 1);
        EXPECT_EQ(queued_at("solid", entrance), arrow_shot ? 2 : 0);
        EXPECT_EQ(gfx_matrix_depth(), 0);
        flush_queues();
    }
}

// A downed deer still shows where it was hit; a bagged one draws nothing at all.
TEST_F(ai_hit_t, a_downed_deer_shows_its_holes_and_a_bagged_one_draws_nothing)
{
    shoot(bullet(0.001f), 41.0f, 0.0f);
    shoot(bullet(1000.0f), 64.5f, 0.0f);   // the spine: killed at once
    end_death_animation();
    ASSERT_EQ(deer.state & ai_simple_out, ai_simple_out);
    const i32 holes = 1 + (deer.hits[1].passed ? 2 : 1);
    draw_from(&deer, deer.position);
    EXPECT_EQ(queued("decal"), holes);
    flush_queues();
    activatable_t& usable = deer;
    usable.activated(0);
    ASSERT_EQ(deer.state & ai_simple_bagged, ai_simple_bagged);
    draw_from(&deer, deer.position);
    for (const char* name : render_queue_names) EXPECT_EQ(queued(name), 0) << name;
    flush_queues();
}

}  // namespace
