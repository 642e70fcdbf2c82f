// The brain of the testdeer in the strip hunt with the level's hunter: as he walks up, the hunter
// level rises and the deer flees from him ("flee from hunter"); the flight is done once he is
// beyond 25000 units, and its flight goals stay on the navigation. "attack hunter" kills him only
// on foot, with the level's dangerous-animals switch on and an animal of a dangerous kind. A doe
// given her food appetite by corn at her feet eats, and the dispatch of her command ends.
#include <cmath>
#include <string>

#include "tests/ai/simple/simple_world.h"

namespace {

class brain_world_t : public simple_hunt_t {
protected:
    hunter_t* hunter = nullptr;

    void SetUp() override
    {
        simple_hunt_t::SetUp();
        ASSERT_TRUE(env->load_sectors("/maps/walk"));
        hunter = level_hunter();
        ASSERT_NE(hunter, nullptr);
        ASSERT_TRUE(hunter->hunter_aware());   // the deer senses him from its start
        hunter->scent_level = 1.0f;
    }
    // Loads the deer afresh at (200, 0, 200) as the testdeer's gender given ("male" is the
    // dangerous buck, "female" the harmless doe).
    bool load_as(const char* gender)
    {
        if (loaded) {
            deer.destroy(1);
            deer.state = 0;
            if (deer.init(0) != 0) return false;
        }
        loaded = true;
        const std::string text = std::string("animal { species = \"testdeer\" type = \"") + gender +
                                 "\" position = (200, 0, 200) }\n";
        instances.clear();
        if (!instances.read_from(text.c_str(), static_cast<i32>(text.size()), "instance")) return false;
        return deer.load_definition(0, instances.find("animal"),
                                    game_pool.find((std::string("species.testdeer.") + gender).c_str()), &game_pool);
    }

    bool loaded = false;
};

// An animal's own record carries its brain's values, as the free hunt, the presets and the
// editor's animal dialog write them; a key the record lacks comes from its species and gender
// (fade 1.0, fact 5.0, perception 0.5, hunger 0.4, stress 0).
TEST_F(brain_world_t, the_animal_record_sets_its_own_brain_values)
{
    ASSERT_TRUE(load("position = (200, 0, 200) fade_hunter = 3.0 fact_pain = 7.0 fact_call_perception = 2.0 "
                     "val_hunger = 0.9 val_stress = 0.25"));
    EXPECT_FLOAT_EQ(deer.brain.fade[ai_level_hunter], 0.3f);        // x 0.1
    EXPECT_FLOAT_EQ(deer.brain.fact[ai_level_pain], 0.7f);
    EXPECT_FLOAT_EQ(deer.brain.perception[ai_perception_call], 4.0f);   // x 2
    EXPECT_FLOAT_EQ(deer.brain.needs[ai_need_hunger], 0.9f);
    EXPECT_FLOAT_EQ(deer.brain.needs[ai_need_stress], 0.25f);
    EXPECT_FLOAT_EQ(deer.brain.fade[ai_level_enemy], 0.1f);          // the gender's
    EXPECT_FLOAT_EQ(deer.brain.perception[ai_level_hunter], 1.0f);
    EXPECT_FLOAT_EQ(deer.brain.needs[ai_need_thirst], 0.2f);
}

// The hunter walks from 3000 units straight at the deer, 100 units a quarter second; the brain
// ticks each step. The deer never chooses to attack, so the flight is the only answer.
TEST_F(brain_world_t, the_deer_flees_the_approaching_hunter_until_he_is_beyond_25000_units)
{
    ASSERT_TRUE(load_as("male"));
    deer.brain.val_attack_probability = 0.0f;
    for (f32& need : deer.brain.needs) need = 0.0f;
    deer.start();
    ASSERT_EQ(deer.brain.hunter_aware, ai_aware_hunter);
    const f32 first_level = deer.brain.levels[ai_level_hunter];

    f64 t = deer.brain.last_tick;
    for (f32 d = 3000.0f; d > 100.0f && deer.command.code != ai_cmd_flee_from_hunter; d -= 100.0f) {
        hunter->position = deer.position + vec3(0.0f, 0.0f, d);
        deer.brain.tick_at(t += 0.25);
    }
    EXPECT_GT(deer.brain.levels[ai_level_hunter], first_level);
    ASSERT_EQ(deer.command.code, ai_cmd_flee_from_hunter);
    EXPECT_EQ(deer.brain.activity, ai_activity_flee);
    EXPECT_EQ(deer.brain.processors.current, ai_proc_run_away);

    // The deer takes a new flight goal each time it leaves one behind; only beyond 25000 units
    // from the hunter is the flight done.
    for (const f32 d : {5000.0f, 25000.0f}) {
        SCOPED_TRACE(d);
        hunter->position = deer.position + vec3(0.0f, 0.0f, d);
        deer.status = ai_move_far;
        deer.brain.tick_at(t += 0.25);
        EXPECT_EQ(deer.command.code, ai_cmd_flee_from_hunter);
        EXPECT_NE(deer.command.phase, ai_phase_finish);
    }
    hunter->position = deer.position + vec3(0.0f, 0.0f, 25001.0f);
    deer.status = ai_move_far;
    deer.brain.tick_at(t += 0.25);
    EXPECT_EQ(deer.command.code, ai_cmd_flee_from_hunter);
    EXPECT_EQ(deer.command.phase, ai_phase_finish);
}

// On a grid of 3000 by 2000 units (cells of 1000) the hunter walks up from +z, so the way away
// from him leads off the grid 200 units behind the deer; the nearest ground there lies within the
// flight's arrival radius, so the flight turns along the edge. The first flight goal and each new
// one lie on the grid and beyond that radius: the deer neither heads off the ground it can stand
// on nor arrives at once.
TEST_F(brain_world_t, the_flight_goals_lie_on_the_navigation_where_the_way_away_leads_off_the_map)
{
    write_file("/maps/wide/sector.ai", testkit_sector_ai("/maps/wide/sector.ai", testkit_sector_grid(3, 2, 1000.0f)).bytes);
    ASSERT_TRUE(env->load_sectors("/maps/wide"));
    ASSERT_TRUE(load_as("male"));
    deer.brain.val_attack_probability = 0.0f;
    for (f32& need : deer.brain.needs) need = 0.0f;
    deer.start();
    f64 t = deer.brain.last_tick;
    for (f32 d = 3000.0f; d > 100.0f && deer.command.code != ai_cmd_flee_from_hunter; d -= 100.0f) {
        hunter->position = deer.position + vec3(0.0f, 0.0f, d);
        deer.brain.tick_at(t += 0.25);
    }
    ASSERT_EQ(deer.command.code, ai_cmd_flee_from_hunter);
    const auto on_the_grid = [this](const vec3& p) {
        const f32 dx = p.x - deer.position.x, dz = p.z - deer.position.z;
        return p.x >= 0.0f && p.x <= 3000.0f && p.z >= 0.0f && p.z <= 2000.0f && dx * dx + dz * dz > 1000.0f * 1000.0f;
    };
    EXPECT_TRUE(on_the_grid(deer.goal_point)) << deer.goal_point.x << ", " << deer.goal_point.z;
    for (int goal = 1; goal <= 3; ++goal) {
        SCOPED_TRACE(goal);
        deer.status = ai_move_far;   // a new flight goal each tick
        deer.brain.tick_at(t += 0.25);
        ASSERT_EQ(deer.command.code, ai_cmd_flee_from_hunter);
        EXPECT_TRUE(on_the_grid(deer.goal_point)) << deer.goal_point.x << ", " << deer.goal_point.z;
    }
}

// On the same grid the deer rests 300 units from its -z edge. Its wander factor 0.5 gives a reach
// of 1.5 x 0.9 x 1500 = 2025 units; the draws below send the point straight toward -z (angle
// 0.75 of a turn) as far as it reaches (1.0), 1725 units off the grid. It comes back along its
// own way onto the grid, between the deer and the edge, not at the centre of some cell; a draw
// that stays on the grid keeps its point.
f32 wander_draws[2];
u32 wander_next = 0;
f32 wander_rand()
{
    return wander_draws[wander_next++ % 2];
}

TEST_F(brain_world_t, a_wander_point_off_the_map_comes_back_along_its_way_onto_the_navigation)
{
    write_file("/maps/wide/sector.ai", testkit_sector_ai("/maps/wide/sector.ai", testkit_sector_grid(3, 2, 1000.0f)).bytes);
    ASSERT_TRUE(env->load_sectors("/maps/wide"));
    ASSERT_TRUE(load_as("female"));
    deer.position = vec3(1500.0f, 0.0f, 300.0f);
    deer.wander_factor = 0.5f;
    host_api_t table = *host;
    table.sys_rand = &wander_rand;
    const host_api_t* saved = host;
    struct row_t { const char* name; f32 angle, reach; vec3 goal; f32 tolerance; };
    const row_t rows[] = {
        {"off_the_map", 0.75f, 1.0f, vec3(1500.0f, 0.0f, 300.0f - 2025.0f / 8.0f), 1.0f},
        {"on_the_map", 0.25f, 0.5f, vec3(1500.0f, 0.0f, 300.0f + 1012.5f), 1.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        wander_draws[0] = r.angle;
        wander_draws[1] = r.reach;
        wander_next = 0;
        module_set_host(&table);
        deer.set_goal(ai_goal_point, deer.position, deer.heading, 1500.0f, 0.0f, 0.0f, false);
        deer.set_wander_goal();
        module_set_host(saved);
        EXPECT_NEAR(deer.goal_point.x, r.goal.x, r.tolerance);
        EXPECT_NEAR(deer.goal_point.z, r.goal.z, r.tolerance);
        EXPECT_EQ(deer.goal_centre, deer.position);
    }
}

// The deer 500 units from the hunter starts "attack hunter", closes in on him (near) and reaches
// him (arrived).
struct attack_case_t {
    const char* name;
    u8 dangerous_animals;   // the level's switch
    bool mounted;
    const char* gender;     // "male" is of a dangerous kind, "female" is not
    bool kills;
};

const attack_case_t attack_cases[] = {
    {"switch_off", 0, false, "male", false},
    {"mounted", 1, true, "male", false},
    {"kind_not_dangerous", 1, false, "female", false},
    {"on_foot_switch_on_dangerous_kind", 1, false, "male", true},
};

TEST_F(brain_world_t, attack_hunter_kills_only_an_unmounted_hunter_with_the_switch_on_and_a_dangerous_kind)
{
    for (const attack_case_t& row : attack_cases) {
        SCOPED_TRACE(row.name);
        env->set_dangerous_animals(row.dangerous_animals);
        ASSERT_TRUE(load_as(row.gender));
        ASSERT_EQ(deer.dangerous_animals, row.dangerous_animals);
        hunter->position = deer.position + vec3(0.0f, 0.0f, 500.0f);
        // Any item in the vehicle reference marks him mounted; it is cleared before anything
        // else reads it.
        if (row.mounted) hunter->vehicle = bridge()->get(slot_avatar);
        ASSERT_EQ(hunter->hunter_riding(), row.mounted);

        deer.command.code = ai_cmd_attack_hunter;
        deer.command.phase = ai_phase_start;
        (void)deer.brain.dispatch(&deer.command);
        EXPECT_EQ(deer.command.phase, ai_phase_running);
        deer.status = ai_move_near;
        (void)deer.brain.dispatch(&deer.command);
        EXPECT_EQ(deer.brain.processors.current, ai_proc_attack);
        deer.status = ai_move_arrived;
        (void)deer.brain.dispatch(&deer.command);
        hunter->vehicle = nullptr;

        EXPECT_EQ(deer.command.phase, ai_phase_finish);
        EXPECT_EQ(hunter->is_dead(), row.kills);
        if (row.kills) {
            EXPECT_EQ(env->dangerous_animals, 0) << "one kill ends the level's danger";
        }
    }
}

// A doe of the kind "Deer" in the strip hunt, from the mission as the level loads her, and corn
// (a food source by the bait's definition) where she stands: the spot drawn around her meal
// lies within her reach at once.
class doe_meal_t : public strip_hunt_files_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        std::string game_def = testdeer_game_def();
        const std::string doe_gender = "gender = 2\n";
        game_def.replace(game_def.find(doe_gender), doe_gender.size(), doe_gender + "            type = \"Deer\"\n");
        write_strip_hunt(game_def);
        write_file("/scripts/animals/ai_deer.esc", "entity \"ai.deer\" { }\n");
        write_file("/missions/meal.def",
                   "general { area = \"hunt\" }\n"
                   "animals { doe { species = \"testdeer\" type = \"female\" position = (600, 0, 200) val_hunger = 0.5 } }\n");
        boot();
        run_frames(2);
        ASSERT_NE(enter_level("start /missions/meal.def"), nullptr);
        env = ai_environment_of(world()->bridge);
        ASSERT_NE(env, nullptr);
        ASSERT_EQ(env->animal_count, 1u);
        doe = dynamic_cast<ai_deer_t*>(static_cast<entity_base_t*>(env->animal_item(0)->data));
        ASSERT_NE(doe, nullptr);
        def_pool_t corn_def;
        const std::string text = "corn { attract_type = \"smell\" effect_range = 400.0 attract00 = \"testdeer:1.0:food\" }\n";
        ASSERT_TRUE(corn_def.read_from(text.c_str(), static_cast<i32>(text.size()), "corn"));
        ASSERT_TRUE(corn.load(corn_def.find("corn"), env));
        ASSERT_TRUE(corn.publish(env, env->animal_item(0), &corn_of, doe->position));
    }
    void TearDown() override
    {
        if (env) corn.withdraw(env);
        corn.clear();   // its entries come from the host, which goes with the fixture
        game_client_test_t::TearDown();
    }
    static stimulus_source_t* corn_of(entity_base_t*) { return &corn; }

    static stimulus_source_t corn;   // the bait's source, published at the doe's feet
    ai_environment_t* env = nullptr;
    ai_deer_t* doe = nullptr;
};
stimulus_source_t doe_meal_t::corn;

f32 small_draw()
{
    return 0.05f;   // the spot: 0.05 x 0.55 x 1500 x 0.9 = 37 units from the corn, within 100
}

// Her food appetite's dispatch walks her to the corn, where she stands: she arrives at once, eats
// (a meal of 0.2 off her hunger) and is given the spot around the corn, where she stands too. The
// arrivals dispatch her command again inside the dispatch, and it ends.
TEST_F(doe_meal_t, a_doe_whose_meals_spot_lies_within_her_reach_eats_and_the_dispatch_ends)
{
    host_api_t table = *host;
    table.sys_rand = &small_draw;
    const host_api_t* saved = host;
    module_set_host(&table);
    doe->wander_factor = ai_wander_undrawn;
    doe->brain.needs[ai_need_hunger] = 0.5f;
    item_ref_reset(&doe->command.target);
    doe->command.code = ai_cmd_appetite;
    doe->command.argument = ai_appetite_food;
    doe->command.phase = ai_phase_start;
    doe->dispatch_command();
    module_set_host(saved);
    EXPECT_NEAR(doe->brain.needs[ai_need_hunger], 0.3f, 1e-6f) << "she did not eat, or ate more than one meal";
    EXPECT_EQ(doe->command.code, ai_cmd_appetite);
    EXPECT_LT(std::hypot(doe->goal_point.x - doe->position.x, doe->goal_point.z - doe->position.z), 100.0f)
        << "her goal is not within her reach";
}

}  // namespace
