// The free hunt's population on its own: the share of at most 40 animals among the species, the
// genders of one and two animals, the herd's places around its centre, the candidates by their
// distance to the hunter, the hourly patterns, the keys each animal gets in their order, the
// refused entries and the same population from the same seed.
#include "ai/environment/ai_environment.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/randomizer.h"

namespace {

// A global, because the host calls a plain function pointer; it outlives each test, so SetUp
// empties it. A draw removes its number, so a test can see from the size left whether the code
// drew.
std::vector<f32> rand_script;   // what sys_rand answers next, in order; 0.25 once it is empty
f32 scripted_rand()
{
    if (rand_script.empty()) return 0.25f;
    const f32 r = rand_script.front();
    rand_script.erase(rand_script.begin());
    return r;
}

// A species with the keys the generation reads, a buck (1), a doe (2) and a young one (3).
std::string species_text(const std::string& name, const std::string& counts, i32 herd, const std::string& extra = "")
{
    // The counts list is picked from by an entry's group, and the patterns are pairs of hour and
    // value. The extra text stands before the gender blocks inside the species, so it can bring
    // keys as well as blocks of its own.
    return "  " + name + " { freehunt_counts = \"" + counts + "\" maximal_herd_size = " + std::to_string(herd) +
           " hunger_pattern = \"6:0.2:18:0.6\" thirst_pattern = \"1:0.5\" rest_pattern = \"1:0.5\"\n"
           "    sex_pattern = \"1:0.5\" " + extra + "\n"
           "    buck { gender = 1 weight_range = \"60:120\" score_range = \"100:200\" }\n"
           "    doe { gender = 2 weight_range = \"40:80\" score_range = \"40:80\" }\n"
           "    young { gender = 3 weight_range = \"10:30\" } }\n";
}

// A test fills game_def and nodes, calls spawn and reads the result from output. The generation
// writes its used marks straight into nodes, so they can be checked after the call.
class population_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        // Binding comes first, then the draw is replaced in the table the host now uses, so that
        // code asking the host for a random number gets the scripted ones.
        module_bind_host_table(&table).sys_rand = &scripted_rand;
        rand_script.clear();
    }
    void TearDown() override
    {
        // The members are destroyed only after TearDown, when no host is set any more. Emptying
        // both pools here means their contents go while the host is still bound.
        output.clear();
        game_def.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    void read_species(const std::string& species)
    {
        // Clearing first lets one test read several definitions in turn without the species of the
        // one before. A failed ASSERT ends just this helper, not the test that called it.
        game_def.clear();
        ASSERT_TRUE(game_def.read_from(("species {\n" + species + "}\n").c_str(), -1, "game.def"));
    }
    // A ring of candidates, each 20000 units from the origin (near) or 60000 (far).
    void ring(u32 count, f32 radius)
    {
        for (u32 i = 0; i < count; ++i) {
            // Steps of 2 pi / count, starting on +z: ring(4, 20000) gives about (0, 20000),
            // (20000, 0), (0, -20000) and (-20000, 0) in x and z. Nodes are appended, so two calls
            // make two rings.
            const f32 a = 6.2831855f * static_cast<f32>(i) / static_cast<f32>(count);
            nodes.push_back({vec3(radius * std::sin(a), 0.0f, radius * std::cos(a)), 0});
        }
    }
    void spawn(const std::vector<freehunt_species_t>& entries, randomizer_t* random, f32 hour = 12.0f)
    {
        // No place is set for the hunter here; the rings and the distances the tests expect are
        // reckoned from the origin. The request holds bare pointers to the entries and nodes,
        // which have to last until the call returns.
        freehunt_request_t request;
        request.output = &output;
        request.game_def = &game_def;
        request.candidates = nodes.data();
        request.candidate_count = static_cast<u32>(nodes.size());
        request.species = entries.data();
        request.species_count = static_cast<u32>(entries.size());
        request.hour = hour;
        request.random = random;
        environment.spawn_freehunt(request);
    }
    // Generated animals per species.
    std::map<std::string, i32> per_species() const
    {
        std::map<std::string, i32> counts;
        // An animal without a species key is counted under an empty name, so it shows up in a
        // comparison instead of being dropped.
        for (i32 i = 0; i < output.count(); ++i) ++counts[output.get(i)->get_dvalue("species", "")];
        return counts;
    }
    std::string output_text() const
    {
        // One mebibyte is room enough for these small populations; the text is then cut to the
        // length write_to_mem returns, so that two texts compare without the unused zeros.
        std::string text(1 << 20, '\0');
        text.resize(static_cast<size_t>(output.write_to_mem(text.data(), static_cast<i32>(text.size()))));
        return text;
    }

    // The host stays bound to this table for the whole test, so it has to be a member and not a
    // local of SetUp; TearDown unbinds it before it is destroyed.
    host_api_t table{};
    ai_environment_t environment;
    def_pool_t game_def;
    def_pool_t output;
    std::vector<freehunt_node_t> nodes;
};

freehunt_species_t entry(const char* name, i32 group = 0)
{
    // The braces zero the entry, so fields not set below start from 0. The group is an index into
    // the species' counts: with "1,20", group 0 asks for 1 animal and group 1 for 20.
    freehunt_species_t e{};
    std::snprintf(e.name, sizeof e.name, "%s", name);
    e.group = group;
    return e;
}

TEST_F(population_t, counts_above_40_are_shared_by_ratio_each_species_keeping_one)
{
    // The wanted counts are 30, 20 (the boar's group 1) and 10, 60 in all. Scaled by 40 / 60 they
    // are 20, 13.33 and 6.67, which round to 20, 13 and 7 and again add up to 40.
    read_species(species_text("elk", "30", 40) + species_text("boar", "1,20", 40) + species_text("hare", "10", 40));
    // With 64 candidates there is a centre for each of 40 animals even if every herd were a single
    // one, so a lack of places cannot lower the counts.
    ring(64, 60000.0f);
    randomizer_t random(11);
    spawn({entry("elk"), entry("boar", 1), entry("hare")}, &random);
    const std::map<std::string, i32> expected = {{"elk", 20}, {"boar", 13}, {"hare", 7}};
    EXPECT_EQ(per_species(), expected);
}

// Count 1 goes to either gender by an even draw; count 2 gives one of each, whatever the draw.
TEST_F(population_t, one_animal_takes_either_gender_and_two_take_one_of_each)
{
    read_species(species_text("elk", "1,2", 4));
    ring(16, 20000.0f);
    std::map<std::string, i32> single_types;
    for (u32 seed = 0; seed < 16; ++seed) {
        SCOPED_TRACE(seed);
        // The group picks the count here: group 0 is one animal, group 1 is two. Both start from a
        // fresh randomizer with the same seed.
        for (const i32 group : {0, 1}) {
            output.clear();
            randomizer_t random(seed);
            spawn({entry("elk", group)}, &random);
            if (group == 0) {
                ASSERT_EQ(output.count(), 1);
                ++single_types[output.get(0)->get_dvalue("type", "")];
            } else {
                ASSERT_EQ(output.count(), 2);
                EXPECT_STREQ(output.get(0)->get_dvalue("type", ""), "buck");
                EXPECT_STREQ(output.get(1)->get_dvalue("type", ""), "doe");
            }
        }
    }
    // The seeds are fixed, so this gives the same answer on each run; it needs both genders to
    // turn up somewhere in the 16 single draws.
    EXPECT_GT(single_types["buck"], 0);
    EXPECT_GT(single_types["doe"], 0);
    // The sum leaves no room for a third type: the young one of the definition is never generated
    // here.
    EXPECT_EQ(single_types["buck"] + single_types["doe"], 16);
}

// A herd limit of 4 and a herd draw near 0.5 give herds of two, 250 units from the centre at
// angles pi and pi / 2. The draws: the genders, then the herd's size.
TEST_F(population_t, a_herd_of_two_stands_250_units_round_its_centre_at_pi_and_half_pi)
{
    read_species(species_text("elk", "2", 4));
    // A lone candidate makes the centre known, and leaves no place for a second herd: both animals
    // have to stand round this one.
    nodes.push_back({vec3(20000.0f, 0.0f, 0.0f), 0});
    u32 seed = 0;
    for (;; ++seed) {
        // The probe repeats the generation's first two draws to find a seed that gives the wanted
        // herd. If the generation drew anything more before the herd's size, the seed found here
        // would no longer fit.
        randomizer_t probe(seed);
        (void)probe.rand();
        // The draw is mapped to 0.05 to 1 and multiplied by the limit of 4. A draw of 0.5 gives
        // 0.525, then 2.1, cut to 2; draws from about 0.474 to 0.737 fit, so the search ends after
        // a few seeds.
        const f32 herd = probe.rand() * 0.95f + 0.05f;
        if (static_cast<i32>(herd * 4.0f) == 2) break;
    }
    // A new randomizer, since the probe has already used up the draws that the generation must
    // see.
    randomizer_t random(seed);
    spawn({entry("elk")}, &random);
    ASSERT_EQ(output.count(), 2);
    f32 p[3];
    ASSERT_TRUE(output.find("elk_buck00")->get_point("position", p));
    // The offset is 250 x (sin, cos) in x and z. Angle pi gives (0, -250) for the buck, and pi / 2
    // gives (250, 0) for the doe.
    EXPECT_NEAR(p[0], 20000.0f, 0.01f);
    EXPECT_NEAR(p[2], -250.0f, 0.01f);
    ASSERT_TRUE(output.find("elk_doe00")->get_point("position", p));
    EXPECT_NEAR(p[0], 20250.0f, 0.01f);
    EXPECT_NEAR(p[2], 0.0f, 0.01f);
    EXPECT_TRUE(nodes[0].used);
}

// Candidates within 8750 units are never used; the first herd starts on the nearest near one,
// the next on a near one still free, else on a far one; when none is left the generation stops.
TEST_F(population_t, herds_start_beyond_8750_units_near_first_and_stop_when_none_is_left)
{
    // A herd limit of 1 makes each animal need a centre of its own, so four animals compete for
    // the two usable candidates.
    read_species(species_text("elk", "3", 1) + species_text("hare", "1", 1));
    // The nodes come in marked as used, yet two of them are taken: the generation resets the marks
    // before it starts, so marks from an earlier call do not matter.
    nodes = {{vec3(8000.0f, 0.0f, 0.0f), 1}, {vec3(0.0f, 0.0f, 60000.0f), 1}, {vec3(30000.0f, 0.0f, 0.0f), 1}};
    randomizer_t random(3);
    spawn({entry("elk"), entry("hare")}, &random);
    ASSERT_EQ(output.count(), 2) << "the third animal finds no centre and leaves the pool";
    EXPECT_EQ(log_count_containing(msg_error, "cannot find any more valid start positions!"), 1);
    f32 first[3], second[3];
    ASSERT_TRUE(output.get(0)->get_point("position", first));
    ASSERT_TRUE(output.get(1)->get_point("position", second));
    // An animal may stand 250 units from its herd's centre; the tolerance adds one unit for
    // rounding.
    EXPECT_NEAR(first[0], 30000.0f, 251.0f);
    EXPECT_NEAR(second[2], 60000.0f, 251.0f);
    EXPECT_EQ(per_species().count("hare"), 0u) << "the generation ended";
    // The mark was 1 on entry and is 0 now: it was reset even on a candidate too close to be used.
    EXPECT_FALSE(nodes[0].used);

    output.clear();
    // One node is a single unit short of 8750 and the other is almost on the hunter, so not even
    // the first herd finds a centre.
    nodes = {{vec3(8749.0f, 0.0f, 0.0f), 0}, {vec3(0.0f, 100.0f, 0.0f), 0}};
    spawn({entry("elk")}, &random);
    EXPECT_EQ(output.count(), 0);
    // The log was not reset since the first generation, so its message is counted again here.
    EXPECT_EQ(log_count_containing(msg_error, "cannot find any more valid start positions!"), 2);
}

TEST_F(population_t, each_animal_gets_its_keys_in_order_and_antler_descriptions_when_its_species_has_parts)
{
    // The preset overrides one value of the table, so that preset and default can be told apart
    // below. The antler_parts key is what brings the antler descriptions.
    read_species(species_text("elk", "2", 2, "ai_presets { default { fact_hunter = 1.25 } } antler_parts = \"x\""));
    ring(4, 20000.0f);
    randomizer_t random(5);
    spawn({entry("elk")}, &random);
    ASSERT_EQ(output.count(), 2);
    const def_obj_t* follower = nullptr;
    // A mate key marks an animal that follows another of its herd; the last one found is kept, and
    // null means there is none.
    for (i32 i = 0; i < 2; ++i)
        if (output.get(i)->get_value("mate")) follower = output.get(i);
    const def_obj_t* doe = output.find("elk_doe00");
    ASSERT_NE(doe, nullptr);
    std::vector<std::string> keys;
    // The names are gathered in stored order and compared as a list, so a key that is added,
    // missing or moved fails the test.
    for (const def_key_t& k : doe->keys) keys.emplace_back(k.name.c_str());
    std::vector<std::string> expected = {"name", "species", "type", "position"};
    for (const char* k : {"fact_hunter_perception", "fact_hunter", "fade_hunter", "fact_enemy_perception",
                          "fact_enemy", "fade_enemy", "fact_prey_perception", "fact_prey", "fade_prey",
                          "fact_mate_perception", "fact_mate", "fade_mate", "fact_partner_perception", "fact_partner",
                          "fade_partner", "fact_rival_perception", "fact_rival", "fade_rival", "fact_pain_perception",
                          "fact_pain", "fade_pain", "fact_call_perception", "val_hunger", "val_thirst",
                          "val_tiredness", "val_sex", "val_aggression", "val_stress", "val_attack_probability"})
        expected.emplace_back(k);
    for (const char* k : {"scale", "weight", "score"}) expected.emplace_back(k);
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(follower, nullptr) << "one animal a gender: both lead";
    EXPECT_FLOAT_EQ(doe->get_real("fact_hunter"), 1.25f) << "from the species' preset";
    EXPECT_FLOAT_EQ(doe->get_real("fade_enemy"), 0.6f) << "the table's default";
    EXPECT_FLOAT_EQ(doe->get_real("val_attack_probability"), 0.85f) << "the table's default";
    // Hour 12 of "6:0.2:18:0.6" is 0.4, times 0.9 to 1.1.
    EXPECT_GE(doe->get_real("val_hunger"), 0.36f);
    EXPECT_LE(doe->get_real("val_hunger"), 0.44f);
    // The scale is drawn from a half-open range: 0.8 can occur, 1.2 cannot.
    const f32 s = doe->get_real("scale");
    EXPECT_GE(s, 0.8f);
    EXPECT_LT(s, 1.2f);

    // The two antlers are the animal's only child objects, and the doe gets them as well: the
    // species decides, not the gender.
    ASSERT_EQ(doe->count(), 2);
    for (const char* side : {"left_antler", "right_antler"}) {
        SCOPED_TRACE(side);
        const def_obj_t* antler = doe->find(side);
        ASSERT_NE(antler, nullptr);
        std::vector<std::string> antler_keys;
        for (const def_key_t& k : antler->keys) antler_keys.emplace_back(k.name.c_str());
        EXPECT_EQ(antler_keys, (std::vector<std::string>{"seed", "main_beam_index", "typicality", "atypicality",
                                                         "scale", "rotation"}));
        // The fallback of -1 lies outside the range, so a missing seed fails here instead of
        // passing as 0.
        EXPECT_GE(antler->get_int("seed", -1), 0);
        EXPECT_LT(antler->get_int("seed", -1), 60000);
        EXPECT_EQ(antler->get_int("main_beam_index", -1), 0) << "no antler server: the first beam";
        EXPECT_GE(antler->get_real("atypicality"), 0.0f);
        EXPECT_LT(antler->get_real("atypicality"), 1.0f);
        f32 rotation[3];
        ASSERT_TRUE(antler->get_point("rotation", rotation));
        EXPECT_EQ(rotation[0], 0.0f);
    }
}

// The shipped deer of a free hunt never charge the hunter: every one is generated with an attack
// probability of 0, where the table's default would be 0.85.
TEST_F(population_t, the_shipped_deer_are_generated_to_flee_rather_than_charge)
{
    std::ifstream in(TW_SOURCE_DIR "/data/defs/game.def", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(game_def.read_from(text.str().c_str(), -1, "game.def"));
    // Twenty candidates are enough for 20 animals even if each stands alone.
    ring(20, 20000.0f);
    randomizer_t random(3);
    // Group 2 of the shipped deer counts has to stand for 20 animals; changing that number in the
    // definitions breaks the count below.
    spawn({entry("deer", 2)}, &random);
    ASSERT_EQ(output.count(), 20);
    for (i32 i = 0; i < output.count(); ++i) {
        SCOPED_TRACE(output.get(i)->get_name());
        ASSERT_NE(output.get(i)->get_value("val_attack_probability"), nullptr);
        // The fallback of 1 keeps a missing or unreadable key from passing as the wanted 0.
        EXPECT_EQ(output.get(i)->get_real("val_attack_probability", 1.0f), 0.0f);
    }
}

TEST_F(population_t, the_same_seed_and_host_draws_give_the_same_population)
{
    read_species(species_text("elk", "9", 3, "antler_parts = \"x\"") + species_text("hare", "5", 2));
    ring(24, 20000.0f);
    ring(24, 60000.0f);
    std::vector<std::string> texts;
    for (const u32 seed : {21u, 21u, 22u}) {
        output.clear();
        // The script is refilled for each run, because a run uses its numbers up and the next
        // would otherwise get 0.25 in their place.
        rand_script = {0.7f, 0.2f};
        randomizer_t random(seed);
        spawn({entry("elk"), entry("hare")}, &random);
        ASSERT_EQ(output.count(), 14);
        texts.push_back(output_text());
    }
    // Equal texts also show that the marks the first run left in nodes have no influence on the
    // second.
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_NE(texts[0], texts[2]);
}

// The entry under test, with a part of the error it must cause; the name labels the case in a
// failure.
struct refused_entry_t {
    const char* name;
    freehunt_species_t species;
    const char* message;
};

// An entry that fails a check gets no animals; the others still do. No animal at all warns.
TEST_F(population_t, refused_entries_get_no_animals_and_none_at_all_warns)
{
    // For elk, group 0 asks for 2 animals, group 1 for 0, and group 2 lies past the list; bare has
    // no counts key at all.
    read_species(species_text("elk", "2,0", 4) + "  bare { }\n");
    ring(8, 20000.0f);
    const refused_entry_t cases[] = {
        {"unknown_species", entry("moose"), "invalid species (moose) for the freehunt"},
        {"no_counts", entry("bare"), "cannot get freehunt counts for species (bare)"},
        {"group_past_the_counts", entry("elk", 2), "count for group (2) not specified in (elk)"},
        {"count_0", entry("elk", 1), "count for group (1) is 0 in (elk)"},
    };
    randomizer_t random(1);
    for (const refused_entry_t& c : cases) {
        SCOPED_TRACE(c.name);
        output.clear();
        // The faulty entry comes first and a good one after it, so the 2 animals below prove that
        // the refusal does not end the loop.
        spawn({c.species, entry("elk")}, &random);
        EXPECT_EQ(log_count_containing(msg_error, c.message), 1);
        EXPECT_EQ(output.count(), 2);
    }
    output.clear();
    // The runs above each made animals, so this one alone can account for the single warning.
    spawn({entry("moose")}, &random);
    EXPECT_EQ(output.count(), 0);
    EXPECT_EQ(log_count_containing(msg_warning, "no animals created on the freehunt"), 1);
    game_def.clear();
    spawn({entry("elk")}, &random);
    EXPECT_EQ(log_count_containing(msg_error, "cannot find game.def (species) section"), 1);
}

struct pattern_case_t {
    const char* name;
    const char* pattern;   // null: no key
    f32 hour;
    f32 value;
    const char* message;   // null: none
};

TEST_F(population_t, pattern_value_interpolates_between_its_hours_and_refuses_damaged_patterns)
{
    // Hour 12 lies halfway from 6 to 18, so 0.2 + 0.5 x 0.4 = 0.4; outside the hours the nearest
    // value holds, with no wrap over midnight. A missing or unsplittable pattern gives -1, while
    // damage further on keeps the last good value, 0.2. Hour 0 is refused and gives 0, not its
    // 0.3.
    const pattern_case_t cases[] = {
        {"between", "6:0.2:18:0.6", 12.0f, 0.4f, nullptr},
        {"before_the_first", "6:0.2:18:0.6", 3.0f, 0.2f, nullptr},
        {"after_the_last", "6:0.2:18:0.6", 20.0f, 0.6f, nullptr},
        {"at_an_hour", "6:0.2:18:0.6", 18.0f, 0.6f, nullptr},
        {"missing", nullptr, 12.0f, -1.0f, "cannot get (p) value of species (elk)"},
        {"unsplittable", "0.5", 12.0f, -1.0f, "invalid (p) value of species (elk)"},
        {"hours_not_rising", "6:0.2:6:0.9", 12.0f, 0.2f, "invalid (p) value of species (elk)"},
        {"value_missing", "6:0.2:18", 20.0f, 0.2f, "invalid (p) value of species (elk)"},
        {"hour_0", "0:0.3", 12.0f, 0.0f, "invalid (p) value of species (elk)"},
    };
    for (const pattern_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        def_obj_t species("elk");
        if (c.pattern) {
            ASSERT_TRUE(species.set_value("p", c.pattern));
        }
        // Several cases share one message and the log runs on through the loop, so the counts are
        // compared with those from before the call.
        const i32 before = log_count_containing(msg_error, "value of species (elk)");
        const i32 own_before = c.message ? log_count_containing(msg_error, c.message) : 0;
        EXPECT_NEAR(pattern_value(&species, "p", c.hour, "elk"), c.value, 1e-6f);
        if (c.message) {
            EXPECT_EQ(log_count_containing(msg_error, c.message), own_before + 1);
        } else {
            EXPECT_EQ(log_count_containing(msg_error, "value of species (elk)"), before);
        }
    }
}

// pick_start_node takes the nearest free node, or the second nearest when the host draws 0.5 or
// more; pick_random_node starts at floor(count x r) and walks on, wrapping, past used nodes.
TEST_F(population_t, start_and_random_picks_skip_used_nodes)
{
    // The distances are 400, 100, 200 and 300; the nearest is used, so the free ones in order are
    // n[2], n[3] and n[0].
    freehunt_node_t n[4] = {{vec3(400, 0, 0), 0}, {vec3(100, 0, 0), 1}, {vec3(200, 0, 0), 0}, {vec3(300, 0, 0), 0}};
    freehunt_node_t* list[4] = {&n[0], &n[1], &n[2], &n[3]};
    const vec3 origin(0, 0, 0);
    rand_script = {0.49f, 0.5f};
    EXPECT_EQ(pick_start_node(list, 4, origin), &n[2]);
    EXPECT_EQ(pick_start_node(list, 4, origin), &n[3]);
    rand_script = {0.9f};
    EXPECT_EQ(pick_start_node(list, 1, origin), &n[0]) << "a lone node draws nothing";
    EXPECT_EQ(rand_script.size(), 1u);

    // Index 0 is still n[0] after the two nearest-node picks, so those leave the caller's list in
    // its order.
    EXPECT_EQ(pick_random_node(list, 4, 0.0f), &n[0]);
    EXPECT_EQ(pick_random_node(list, 4, 0.25f), &n[2]) << "index 1 is used: the next";
    EXPECT_EQ(pick_random_node(list, 4, 0.9999f), &n[3]);
    // The picks do not mark what they return: n[2] and n[3] were each picked twice above. Marking
    // a node is the caller's part.
    n[3].used = 1;
    EXPECT_EQ(pick_random_node(list, 4, 0.9999f), &n[0]) << "wraps to the first";
    // With each node used, both searches have to end with null instead of walking round without
    // end.
    for (freehunt_node_t& node : n) node.used = 1;
    EXPECT_EQ(pick_start_node(list, 4, origin), nullptr);
    EXPECT_EQ(pick_random_node(list, 4, 0.5f), nullptr);
    EXPECT_EQ(pick_random_node(list, 0, 0.5f), nullptr);
}

}  // namespace
