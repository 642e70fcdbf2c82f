// The mission's animals in a running hunt on the strip map: the level load creates them from the
// mission's "animals" section with their kind's script, names them after their entries and gives
// them their places in the list; entries that fail are reported and leave no animal behind, and
// the goals are sized for the animals that remain.
#include <string>

#include "rules/rules.h"
#include "tests/ai/simple/simple_world.h"

namespace {

// Each entry of the mission names one case: "buck" and "doe" load; "unicorn" names no species,
// "young" a gender without a kind and "lost" a places category the game does not know.
constexpr const char* mission_text =
    "general { area = \"hunt\" }\n"
    "goals { slot0 = \"testdeer\" }\n"
    "animals {\n"
    "  buck { species = \"testdeer\" type = \"male\" position = (200, 0, 200) scale = (1, 1, 1) }\n"
    "  unicorn { species = \"unicorn\" type = \"male\" position = (300, 0, 200) }\n"
    "  young { species = \"testdeer\" type = \"young\" position = (400, 0, 200) }\n"
    "  lost { species = \"testdeer\" type = \"male\" position = (500, 0, 200) places_category = \"nowhere\" }\n"
    "  doe { species = \"testdeer\" type = \"female\" position = (600, 0, 200) mate = \"buck\" }\n"
    "}\n";

class population_world_t : public strip_hunt_files_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        // The buck is of the kind "simple", the doe "Deer" (kinds compare without case).
        std::string game_def = testdeer_game_def();
        for (const auto& [gender, kind] : {std::pair{"gender = 1\n", "simple"}, std::pair{"gender = 2\n", "Deer"}})
            game_def.replace(game_def.find(gender), std::string(gender).size(),
                             std::string(gender) + "            type = \"" + kind + "\"\n");
        write_strip_hunt(game_def);
        write_file("/scripts/animals/ai_animal.esc", "entity \"ai.animal\" { }\n");
        write_file("/scripts/animals/ai_deer.esc", "entity \"ai.deer\" { }\n");
        write_file("/maps/strips/sector.ai",
                   testkit_sector_ai("/maps/strips/sector.ai", testkit_sector_grid(3, 2, 400.0f)).bytes);
        write_file("/missions/animals.def", mission_text);
        boot();
        run_frames(2);
    }

    static ai_simple_t* simple_of(c_item_t* item)
    {
        return item ? dynamic_cast<ai_simple_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
};

TEST_F(population_world_t, the_mission_animals_that_load_keep_their_order_and_the_others_are_reported)
{
    ASSERT_NE(enter_level("start /missions/animals.def"), nullptr);
    ai_environment_t* env = ai_environment_of(world()->bridge);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(env->animal_count, 2u);

    ai_simple_t* buck = simple_of(env->animal_item(0));
    ai_simple_t* doe = simple_of(env->animal_item(1));
    ASSERT_NE(buck, nullptr);
    ASSERT_NE(doe, nullptr);
    EXPECT_STREQ(buck->name, "buck");
    EXPECT_STREQ(doe->name, "doe");
    EXPECT_EQ(dynamic_cast<ai_deer_t*>(buck), nullptr) << "the kind \"simple\" is the animal with a brain";
    EXPECT_NE(dynamic_cast<ai_animal_t*>(buck), nullptr);
    EXPECT_NE(dynamic_cast<ai_deer_t*>(doe), nullptr);
    EXPECT_EQ(buck->env_index, 0);
    EXPECT_EQ(doe->env_index, 1);
    EXPECT_EQ(doe->mate, env->animal_item(0)) << "the mate came earlier in the list";
    EXPECT_EQ(env->find_animal("lost"), ai_no_index);

    EXPECT_EQ(log_count_containing(msg_error, "invalid animal species (unicorn.male)"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "cannot get animal (testdeer.young) type"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "cannot initialize animal (lost)!"), 1);

    // The goals are sized after the animals.
    auto* level = dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(world()->bridge->get(slot_level_ctrl)->data));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->animal_count, 2);
}

struct kind_case_t {
    const char* kind;
    bool deer;
    bool fallback;   // reported and taken as "simple"
};

TEST_F(population_world_t, add_animal_spawns_the_script_of_its_kind_and_falls_back_to_simple)
{
    write_file("/missions/empty.def", "general { area = \"hunt\" }\n");
    ASSERT_NE(enter_level("start /missions/empty.def"), nullptr);
    ai_environment_t* env = ai_environment_of(world()->bridge);
    ASSERT_NE(env, nullptr);
    const kind_case_t cases[] = {{"SIMPLE", false, false}, {"deer", true, false}, {"bird", false, true}};
    for (const kind_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        const i32 before = log_count_containing(msg_error, "unknown animal type ! falling back to simple");
        u32 index = 99;
        ASSERT_TRUE(env->add_animal(c.kind, &index));
        EXPECT_EQ(index, env->animal_count - 1);
        ai_simple_t* animal = simple_of(env->animal_item(index));
        ASSERT_NE(animal, nullptr);
        EXPECT_EQ(dynamic_cast<ai_deer_t*>(animal) != nullptr, c.deer);
        EXPECT_EQ(log_count_containing(msg_error, "unknown animal type ! falling back to simple"),
                  before + (c.fallback ? 1 : 0));
    }
    write_file("/scripts/animals/ai_animal.esc", "not a script\n");
    u32 index = 99;
    EXPECT_FALSE(env->add_animal("simple", &index));
    EXPECT_EQ(log_count_containing(msg_error, "cannot spawn/init /scripts/animals/ai_animal.esc"), 1);
    EXPECT_EQ(env->animal_count, 3u);
}

}  // namespace
