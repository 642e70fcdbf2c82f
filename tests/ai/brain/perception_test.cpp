#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>

#include "ai/body/ai_deer.h"
#include "ai/brain/ai_animal.h"
#include "ai/environment/ai_environment.h"
#include "platform/host/host.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tests/ai/simple/simple_world.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"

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
        module_bind_host_for_tests();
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

// The animal's own record's attack probability wins over its species' 0.25, as its own fades,
// facts, perceptions and needs win over its definition's.
TEST_F(ai_brain_perception_t, the_animals_own_attack_probability_wins_over_its_species)
{
    def_pool_t records;
    ASSERT_TRUE(records.read_from("own { val_attack_probability = 0.6 fade_hunter = 3.0 } none { }", -1, "records"));
    const std::string text = animal_keys() + species_keys();
    ASSERT_TRUE(pool.read_from(text.c_str(), static_cast<i32>(text.size()), "ai"));
    ASSERT_TRUE(brain().load_parameters(pool.find("animal"), pool.find("species"), records.find("own")));
    EXPECT_FLOAT_EQ(brain().val_attack_probability, 0.6f);
    EXPECT_FLOAT_EQ(brain().fade[ai_level_hunter], 0.3f);
    ASSERT_TRUE(brain().load_parameters(pool.find("animal"), pool.find("species"), records.find("none")));
    EXPECT_FLOAT_EQ(brain().val_attack_probability, 0.25f);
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

namespace {

// An animal at the origin facing -z and other deer set out around it in a standalone AI
// environment, on items the test holds once.
class ai_brain_senses_animals_t : public host_fixture_t {
protected:
    static constexpr i32 other_count = 150;
    std::unique_ptr<ai_deer_t> self;
    std::unique_ptr<ai_deer_t> others[other_count];
    c_item_t items[other_count] = {};
    std::unique_ptr<ai_environment_t> environment;

    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        self = std::make_unique<ai_deer_t>();
        self->species_index = 1;
        self->gender = 1;
        for (f32& p : self->brain.perception) p = 1.0f;
        self->brain.vigilance = 1.0f;
        environment = std::make_unique<ai_environment_t>();
        for (i32 n = 0; n < other_count; ++n) {
            others[n] = std::make_unique<ai_deer_t>();
            others[n]->score = 100.0f;
            others[n]->score_max = 150.0f;
            others[n]->weight = 50.0f;
            items[n].refs = 1;
            items[n].flags = ci_resident;
            items[n].ops = entity_item_ops();
            items[n].data = static_cast<entity_base_t*>(others[n].get());
        }
    }
    void TearDown() override
    {
        environment.reset();
        for (auto& o : others) o.reset();
        self.reset();
        host_fixture_t::TearDown();
    }
    // Lists another deer at a point with its species and gender.
    void place(i32 n, const vec3& at, i32 species, i32 gender)
    {
        others[n]->position = at;
        others[n]->species_index = species;
        others[n]->gender = gender;
        ASSERT_TRUE(environment->add_animal(&items[n]));
    }
};

struct sensing_row_t {
    const char* name;
    f32 interaction;      // this deer's value for species 2, or for its own species 1
    i32 species;          // of the other deer
    i32 other_gender;
    i32 self_gender;
    f32 distance;         // ahead of this deer, world units
    i32 winner;           // 0 partner, 1 rival, 2 enemy, 3 prey, -1 none
};

//  self (0, 0, 0) facing -z ....... other at (0, 0, -distance)
const sensing_row_t sensing_rows[] = {
    {"prey_from_0_3", 0.3f, 2, 2, 1, 1000.0f, 3},
    {"enemy_from_minus_0_3", -0.3f, 2, 2, 1, 1000.0f, 2},
    {"partner_below_0_3_for_gender_1", 0.29f, 1, 2, 1, 1000.0f, 0},
    {"rival_of_the_same_gender_bit", 0.29f, 1, 1, 1, 1000.0f, 1},
    {"nothing_below_0_3_for_gender_2", 0.29f, 1, 1, 2, 1000.0f, -1},
    {"nothing_at_10001_units", 0.3f, 2, 2, 1, 10001.0f, -1},
    {"nothing_at_the_same_point", 0.3f, 2, 2, 1, 0.0f, -1},
    {"nothing_of_a_species_past_the_table", 0.3f, 13, 2, 2, 1000.0f, -1},
};

TEST_F(ai_brain_senses_animals_t, others_are_sorted_by_interaction_and_reach)
{
    for (const sensing_row_t& row : sensing_rows) {
        SCOPED_TRACE(row.name);
        environment = std::make_unique<ai_environment_t>();
        for (f32& k : self->interaction) k = 0.0f;
        self->interaction[row.species == 1 ? 1 : 2] = row.interaction;
        self->gender = row.self_gender;
        for (f32& i : self->brain.inputs) i = 0.0f;
        place(0, vec3(0.0f, 0.0f, -row.distance), row.species, row.other_gender);
        self->brain.sense_animals_of(environment.get());
        c_item_t* const found[4] = {self->brain.partner, self->brain.rival, self->brain.enemy, self->brain.prey};
        const u32 inputs[4] = {ai_level_partner, ai_level_rival, ai_level_enemy, ai_level_prey};
        for (i32 k = 0; k < 4; ++k) {
            EXPECT_EQ(found[k], k == row.winner ? &items[0] : nullptr) << k;
            if (k == row.winner) EXPECT_GT(self->brain.inputs[inputs[k]], 0.0f);
            else EXPECT_EQ(self->brain.inputs[inputs[k]], 0.0f);
        }
    }
}

// Of two prey the one worth more wins: the same distance, the lighter one (value |k| x s / w).
TEST_F(ai_brain_senses_animals_t, the_lighter_prey_wins)
{
    self->interaction[2] = 0.5f;
    place(0, vec3(0.0f, 0.0f, -1000.0f), 2, 2);
    place(1, vec3(0.0f, 0.0f, -1000.0f), 2, 2);
    others[1]->weight = 10.0f;
    self->brain.sense_animals_of(environment.get());
    EXPECT_EQ(self->brain.prey, &items[1]);
}

// A buck among a herd of 150 in a ring round it, bucks and does of many weights: the partner and
// the rival it picks, or the prey when it takes its own kind for prey (the lighter the better),
// and what they weigh in its inputs to the bit, are those of sensing each other deer alone in
// the herd's order and keeping the first of the highest; the herd is sensed in batches, a deer
// whose best case cannot beat the best found is passed over, and the deer worth most at the
// last tick are sensed first. Whichever deer are sensed first (the winner, the second of two
// equal twins, deer no longer listed, the ones the last tick left), the answer is the list's:
// equal values go to the first listed, and a value that is not a number (a deer whose weight is
// not one, first in the list) keeps its class as it does in the list's order.
TEST_F(ai_brain_senses_animals_t, a_herd_sensed_in_batches_picks_what_each_alone_picks)
{
    struct row_t {
        const char* name;
        f32 interaction;    // with its own species
        // Early in the herd a doe ahead, and late in it a doe so close that it is sensed within
        // half a percent of what a deer can be, worth half a percent more than the first (its best
        // case is barely above it: it must not be passed over); with twins, the heaviest bucks
        // follow at one spot: the first of them is kept.
        f32 early_weight, late_weight;
        bool twins;
        bool weightless_first;   // the first deer listed weighs what is not a number
        i32 winner[4];      // the items of partner, rival, enemy and prey; -1 none
    };
    const row_t rows[] = {{"partners_and_rivals", 0.0f, 500.0f, 368.5f, true, false, {147, 148, -1, -1}},
                          {"prey", 10.0f, 20.0f, 27.15f, false, false, {-1, -1, -1, 147}},
                          {"prey_after_a_weightless_deer", 10.0f, 20.0f, 27.15f, false, true, {-1, -1, -1, 0}}};
    struct firsts_t {
        const char* name;
        u32 seeds[4];   // list indices sensed first; ai_sense_no_seed for none
    };
    const u32 none = ai_sense_no_seed;
    const firsts_t firsts[] = {{"none", {none, none, none, none}},
                               {"the_winners_and_the_early_doe", {148, 147, 2, none}},
                               {"the_second_twin", {149, none, none, none}},
                               {"past_the_list", {other_count, 7000, 0x7fffffffu, 3}},
                               {"left_by_the_last_tick", {none, none, none, none}}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        environment = std::make_unique<ai_environment_t>();
        self->heading = vec3(0.6f, 0.0f, -0.8f);
        for (f32& k : self->interaction) k = 0.0f;
        self->interaction[1] = r.interaction;
        self->gender = 1;
        u32 seed = 11;
        const auto next = [&seed] {
            return static_cast<f32>((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0f;
        };
        for (i32 n = 0; n < other_count; ++n) {
            const f32 a = next() * 6.2831855f, d = 60.0f + next() * 6000.0f;
            others[n]->weight = 40.0f + next() * 60.0f;
            others[n]->score = next() * 150.0f;
            place(n, vec3(std::sin(a) * d, next() * 30.0f, std::cos(a) * d), 1, n % 3 == 0 ? 1 : 2);
        }
        const auto set = [&](i32 n, f32 distance, f32 weight, i32 gender) {
            others[n]->position = self->heading * distance;
            others[n]->weight = weight;
            others[n]->score = 0.0f;
            others[n]->gender = gender;
        };
        set(2, 1000.0f, r.early_weight, 2);
        set(147, 200.0f, r.late_weight, 2);
        if (r.twins) {
            set(148, 300.0f, 400.0f, 1);
            set(149, 300.0f, 400.0f, 1);
        }
        if (r.weightless_first) others[0]->weight = std::numeric_limits<f32>::quiet_NaN();

        ai_sense_view_t view = self->sense_view(nullptr);
        c_item_t* best[4] = {};
        f32 value[4] = {};
        for (i32 n = 0; n < other_count; ++n) {
            const f32 w = others[n]->score / others[n]->score_max * 20.0f + others[n]->weight;
            const f32 sensed = self->brain.sense_along(&view, others[n]->position, 0.5f, 0.5f, 0.5f);
            const bool prey = r.interaction >= 0.3f;
            const i32 slot = prey ? 3 : (others[n]->gender & 1) == 0 ? 0 : 1;
            const f32 v = prey ? r.interaction * sensed / w : w * sensed;
            if (!best[slot] || v > value[slot]) {
                best[slot] = &items[n];
                value[slot] = v;
            }
        }
        for (i32 k = 0; k < 4; ++k) EXPECT_EQ(best[k], r.winner[k] >= 0 ? &items[r.winner[k]] : nullptr) << k;

        for (const firsts_t& f : firsts) {
            SCOPED_TRACE(f.name);
            if (std::strcmp(f.name, "left_by_the_last_tick") != 0) {
                std::fill(std::begin(self->brain.sense_seeds), std::end(self->brain.sense_seeds), none);
                std::copy(std::begin(f.seeds), std::end(f.seeds), self->brain.sense_seeds);
            }
            for (f32& i : self->brain.inputs) i = 0.0f;
            self->brain.sense_animals_of(environment.get());
            c_item_t* const found[4] = {self->brain.partner, self->brain.rival, self->brain.enemy, self->brain.prey};
            const u32 levels[4] = {ai_level_partner, ai_level_rival, ai_level_enemy, ai_level_prey};
            for (i32 k = 0; k < 4; ++k) {
                EXPECT_EQ(found[k], best[k]) << k;
                EXPECT_EQ(std::memcmp(&self->brain.inputs[levels[k]], &value[k], sizeof value[k]), 0) << k;
            }
        }
    }
}

}  // namespace

namespace {

// The deer of the strip hunt 100 units from the hunter, facing him, aware of him and with the
// "run_away" slot active, as an attacking animal has it.
class ai_brain_senses_hunter_t : public simple_hunt_t {
protected:
    hunter_t* hunter = nullptr;

    void SetUp() override
    {
        simple_hunt_t::SetUp();
        hunter = level_hunter();
        ASSERT_NE(hunter, nullptr);
        hunter->scent_level = 1.0f;             // smelt in full within 375 units in any wind
        face_the_hunter();
    }
    // The deer's place and brain as above (again after a load, which sets them from its keys).
    void face_the_hunter()
    {
        deer.position = hunter->position + vec3(0.0f, 0.0f, -100.0f);
        deer.heading = vec3(0.0f, 0.0f, 1.0f);
        ai_brain_t& b = deer.brain;
        for (f32& p : b.perception) p = 1.0f;
        b.vigilance = 1.0f;
        b.hunter_aware = ai_aware_hunter;
        b.processors.current = ai_proc_run_away;
        b.time_step = 0.1f;
    }
};

TEST_F(ai_brain_senses_hunter_t, a_dead_hunter_gives_no_input_and_no_contact)
{
    ai_brain_t& b = deer.brain;
    b.sense_hunter();
    EXPECT_GT(b.inputs[ai_level_hunter], 0.0f);
    b.check_attack_contact();                  // 100 units: 10000 below 16875 squared units
    EXPECT_FLOAT_EQ(b.attack_contact_timer, 2.0f);

    hunter->posture = hunter_dead;
    b.inputs[ai_level_hunter] = 0.0f;
    b.attack_contact_timer = 0.0f;
    b.sense_hunter();
    EXPECT_EQ(b.inputs[ai_level_hunter], 0.0f);
    b.check_attack_contact();
    EXPECT_FLOAT_EQ(b.attack_contact_timer, -0.1f);
}

// The contact's sound is opened with the deer's species sounds at its load, so that the host
// decodes its file with the level's: once they are decoded, the first contact in the running
// level plays it without decoding anything in its frame.
TEST_F(ai_brain_senses_hunter_t, the_first_contact_decodes_nothing_in_its_frame)
{
    ASSERT_TRUE(load("position = (0, 0, 0)"));
    face_the_hunter();
    for (i32 i = 0; i < 200; ++i) {
        const i64 before = host_sound_decoding().frames;
        run_frames(1);
        if (host_sound_decoding().frames == before) break;
    }
    const i64 decoded = host_sound_decoding().frames;
    const i32 setups = host_sound_decoding().setups;
    const i32 sounds = host_sound_count();
    deer.brain.check_attack_contact();
    EXPECT_FLOAT_EQ(deer.brain.attack_contact_timer, 2.0f);
    EXPECT_EQ(host_sound_count(), sounds + 1);   // played, released once heard
    run_frames(1);
    EXPECT_EQ(host_sound_decoding().frames, decoded);
    EXPECT_EQ(host_sound_decoding().setups, setups);
}

}  // namespace
