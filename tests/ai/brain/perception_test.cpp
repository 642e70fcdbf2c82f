#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ai/brain/ai_animal.h"
#include "platform/testkit/testkit.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// Every key of the animal's and the species' AI parameters; a test removes one by its text.
std::string animal_keys()
{
    return "animal {\n"
           "  fade_hunter = 1.0 fade_enemy = 2.0 fade_prey = 3.0 fade_mate = 4.0 fade_partner = 5.0\n"
           "  fade_rival = 6.0 fade_pain = 7.0\n"
           "  fact_hunter = 10.0 fact_enemy = 10.0 fact_prey = 10.0 fact_mate = 10.0 fact_partner = 10.0\n"
           "  fact_rival = 10.0 fact_pain = 10.0\n"
           "  fact_hunter_perception = 0.5 fact_enemy_perception = 0.5 fact_prey_perception = 0.5\n"
           "  fact_mate_perception = 0.5 fact_partner_perception = 0.5 fact_rival_perception = 0.5\n"
           "  fact_pain_perception = 0.5 fact_call_perception = 0.25\n"
           "  val_hunger = 0.5 val_thirst = 0.5 val_tiredness = 0.5 val_aggression = 0.5 val_sex = 0.5\n"
           "  val_stress = 0.5\n"
           "}\n";
}

std::string species_keys(const std::string& calls = "calls_ideal = 2 calls_maximal = 4")
{
    return "species {\n"
           "  fact_hunger = 2.0 fade_hunger = 2.0 fact_thirst = 2.0 fade_thirst = 2.0\n"
           "  fact_tiredness = 2.0 fade_tiredness = 2.0 fact_aggression = 2.0 fade_aggression = 2.0\n"
           "  fact_sex = 2.0 fade_sex = 2.0 fact_stress = 2.0 fade_stress = 2.0\n"
           "  fact_fatigue = 2.0 fade_fatigue = 0.5\n"
           "  val_attack_probability = 0.25 calls_w_time = 30.0 calls_w_call = 60.0 call_back = 0.0\n"
           "  calls_w_length = 4.0 " + calls + "\n"
           "}\n";
}

class ai_brain_perception_t : public host_fixture_t {
protected:
    std::unique_ptr<ai_animal_t> animal;
    def_pool_t pool;

    void SetUp() override
    {
        host_fixture_t::SetUp();
        host_time_seed(77);
        animal = std::make_unique<ai_animal_t>();
    }
    void TearDown() override
    {
        animal.reset();
        pool.clear();
        host_fixture_t::TearDown();
    }
    ai_brain_t& brain() { return animal->brain; }
    bool load(const std::string& animal_text, const std::string& species_text)
    {
        pool.clear();
        const std::string text = animal_text + species_text;
        if (!pool.read_from(text.c_str(), static_cast<i32>(text.size()), "ai")) return false;
        return brain().load_parameters(pool.find("animal"), pool.find("species"));
    }
};

TEST_F(ai_brain_perception_t, parameters_are_scaled_as_stored)
{
    ASSERT_TRUE(load(animal_keys(), species_keys()));
    EXPECT_FLOAT_EQ(brain().fade[ai_level_pain], 0.7f);                     // x 0.1
    EXPECT_FLOAT_EQ(brain().fact[ai_level_hunter], 1.0f);
    EXPECT_FLOAT_EQ(brain().perception[ai_perception_call], 0.5f);          // x 2
    EXPECT_FLOAT_EQ(brain().need_rise[ai_need_hunger], 0.0013888889f / 2.0f);
    EXPECT_FLOAT_EQ(brain().need_fall[ai_need_fatigue], 0.0013888889f / 0.5f);
    EXPECT_FLOAT_EQ(brain().calls_w_length_inv, 0.25f);
    EXPECT_EQ(brain().calls_ideal, 2);
    EXPECT_EQ(brain().calls_maximal, 4);
    EXPECT_FLOAT_EQ(brain().needs[ai_need_stress], 0.5f);
    EXPECT_FLOAT_EQ(brain().needs[ai_need_fatigue], 0.0f);
    EXPECT_FLOAT_EQ(brain().call_efficacy, 0.1f);
    EXPECT_GE(brain().call_countdown, 0.0f);
    EXPECT_LT(brain().call_countdown, 2.0f);
}

// The first missing key is named, with the message of the definition it belongs to.
TEST_F(ai_brain_perception_t, a_missing_key_refuses_the_load_and_is_named)
{
    struct row_t {
        const char* removed;
        bool from_species;
        const char* message;
    };
    const row_t rows[] = {
        {"fade_hunter = 1.0 ", false, "missing AI parameter fade_hunter"},
        {"fact_call_perception = 0.25", false, "missing AI parameter fact_call_perception"},
        {"val_stress = 0.5", false, "missing AI parameter val_stress"},
        {"fade_fatigue = 0.5", true, "missing AI species parameter fade_fatigue"},
        {"val_attack_probability = 0.25 ", true, "missing AI parameter val_attack_probability"},
        {"calls_maximal = 4", true, "missing AI species parameter calls_maximal"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.message);
        std::string a = animal_keys(), s = species_keys();
        std::string& text = row.from_species ? s : a;
        const size_t at = text.find(row.removed);
        ASSERT_NE(at, std::string::npos);
        text.erase(at, std::strlen(row.removed));
        EXPECT_FALSE(load(a, s));
        EXPECT_EQ(log_count(msg_error, row.message), 1);
    }
}

// fact_call_perception 0.25 is stored as 0.5; calls of strength 1 are worth v = 0.5.
TEST_F(ai_brain_perception_t, counted_calls_follow_the_efficacy_rules)
{
    ASSERT_TRUE(load(animal_keys(), species_keys()));
    brain().on_call(1.0f);                      // first call: C1 += v x 0.1
    EXPECT_FLOAT_EQ(brain().call_answer, 0.05f);
    EXPECT_EQ(brain().counted_calls, 1);
    EXPECT_EQ(brain().call_heard, 1);
    brain().on_call(1.0f);                      // n = 2 = calls_ideal: e = 2 / 2 x 0.5, C1 replaced
    EXPECT_FLOAT_EQ(brain().call_efficacy, 0.5f);
    EXPECT_FLOAT_EQ(brain().call_answer, 0.25f);
    brain().on_call(1.0f);                      // n = 3: e = 1 - 1 / 2
    EXPECT_FLOAT_EQ(brain().call_efficacy, 0.5f);
    EXPECT_FLOAT_EQ(brain().call_answer, 0.5f);
    brain().on_call(1.0f);                      // n = 4 = calls_maximal: e = 0
    EXPECT_FLOAT_EQ(brain().call_answer, 0.5f);
    brain().on_call(1.0f);                      // n = 5: e = -1 / 2 takes pull away
    EXPECT_FLOAT_EQ(brain().call_efficacy, -0.5f);
    EXPECT_FLOAT_EQ(brain().call_answer, 0.25f);
}

// Equal counts would divide by zero; the calls beyond them still lose their pull, finitely.
TEST_F(ai_brain_perception_t, calls_maximal_equal_to_calls_ideal_stays_finite)
{
    ASSERT_TRUE(load(animal_keys(), species_keys("calls_ideal = 2 calls_maximal = 2")));
    EXPECT_EQ(log_count_containing(msg_warning, "calls_maximal (2) is not above calls_ideal (2)"), 1);
    for (int i = 0; i < 4; ++i) brain().on_call(1.0f);
    EXPECT_TRUE(std::isfinite(brain().call_answer));
    EXPECT_TRUE(std::isfinite(brain().call_efficacy));
    EXPECT_LT(brain().call_answer, 0.25f);
}

// A call that repels: the hunter level rises by -v, limited to 1.
TEST_F(ai_brain_perception_t, a_repelling_call_raises_the_hunter_level)
{
    ASSERT_TRUE(load(animal_keys(), species_keys()));
    brain().on_call(-1.0f);
    EXPECT_FLOAT_EQ(brain().levels[ai_level_hunter], 0.5f);
    brain().on_call(-4.0f);
    EXPECT_FLOAT_EQ(brain().levels[ai_level_hunter], 1.0f);
}

// Every processor over a long step: the needs end at a bound, never past it.
TEST_F(ai_brain_perception_t, needs_stay_within_zero_and_one)
{
    ASSERT_TRUE(load(animal_keys(), species_keys()));
    for (u32 p = 0; p < ai_processor_count; ++p) {
        SCOPED_TRACE(p);
        for (f32& n : brain().needs) n = 0.5f;
        brain().processors.current = p;
        brain().time_step = 1.0e6f;
        brain().update_needs();
        for (f32 n : brain().needs) {
            EXPECT_GE(n, 0.0f);
            EXPECT_LE(n, 1.0f);
        }
    }
    // Resting: hunger rises, tiredness falls, and the animal watches at half vigilance.
    brain().processors.current = ai_proc_rest;
    for (f32& n : brain().needs) n = 0.5f;
    brain().time_step = 720.0f;                 // rates of 1/2 per 720 s
    brain().update_needs();
    EXPECT_FLOAT_EQ(brain().needs[ai_need_hunger], 1.0f);
    EXPECT_FLOAT_EQ(brain().needs[ai_need_tiredness], 0.0f);
    EXPECT_FLOAT_EQ(brain().vigilance, 0.5f);
}

// A hit adds its pain and stress without a limit: stress may pass 1.
TEST_F(ai_brain_perception_t, a_hit_may_push_stress_past_one)
{
    ASSERT_TRUE(load(animal_keys(), species_keys()));
    brain().needs[ai_need_stress] = 0.9f;
    brain().on_hit(0.6f);                       // 0.6 x 1.6666666 x 1.0 + 0.4 = 1.4, clamped to 1
    EXPECT_FLOAT_EQ(brain().needs[ai_need_stress], 1.9f);
    EXPECT_FLOAT_EQ(brain().needs[ai_need_aggression], 0.8f);
    EXPECT_FLOAT_EQ(brain().levels[ai_level_pain], 1.0f);
}

// A level rises at its fact rate but not past its input, and falls at its fade rate.
TEST_F(ai_brain_perception_t, levels_move_toward_their_inputs)
{
    ASSERT_TRUE(load(animal_keys(), species_keys()));
    brain().time_step = 0.25f;
    brain().inputs[ai_level_enemy] = 0.1f;      // fact 1.0: 0.25 would pass the input
    brain().levels[ai_level_prey] = 1.0f;       // fade 0.3 toward 0
    brain().update_levels();
    EXPECT_FLOAT_EQ(brain().levels[ai_level_enemy], 0.1f);
    EXPECT_FLOAT_EQ(brain().levels[ai_level_prey], 0.925f);
}

}  // namespace
