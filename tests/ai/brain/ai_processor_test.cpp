// The behaviour processors read from definition text: the tokeniser, the edge weights by repeat
// count and alertness, the chain choice, the weighted random step, every load message, and the
// species' processors with the "attack" stand-in for "run_away". The host's random numbers and
// messages are the test's.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ai/brain/ai_animal.h"
#include "ai/brain/ai_processor.h"
#include "testkit/ai_def.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

std::vector<f32> draws;          // the next sys_rand values, first first; 0.5 when used up
std::vector<std::string> said;   // errors and warnings, in order

f32 scripted_rand()
{
    if (draws.empty()) return 0.5f;
    const f32 d = draws.front();
    draws.erase(draws.begin());
    return d;
}

// The host's error and warning output: both are kept, in order.
void said_line(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    said.emplace_back(line);
}

class ai_processor_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
        table.sys_rand = &scripted_rand;
        table.error = &said_line;
        table.warning = &said_line;
        draws.clear();
        said.clear();
    }
    void TearDown() override
    {
        for (ai_processor_t* p : made) ai_processor_t::destroy(p);
        pool.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // A processor "p" of the given keys.
    ai_processor_t* load(const std::string& keys)
    {
        pool.clear();
        const std::string text = "p {\n" + keys + "\n}\n";
        EXPECT_TRUE(pool.read_from(text.c_str(), static_cast<i32>(text.size()), "ai.def"));
        ai_processor_t* p = ai_processor_t::load(pool.find("p"));
        if (p) made.push_back(p);
        return p;
    }

    host_api_t table{};
    def_pool_t pool;
    std::vector<ai_processor_t*> made;
};

// One chain "c" (stand) over the whole band with the states "s" (walk) and "t" (lay).
const std::string one_chain = "chains_count = 1 states_count = 2 chains = \"c:stand\" chain00 = \"c:0:1\" "
                              "states = \"s:walk,t:lay\" ";

using ai_tokeniser_t = ai_processor_fixture_t;

TEST_F(ai_tokeniser_t, splits_at_commas_and_colons_and_skips_other_characters)
{
    const char* cursor = " a b:c-1,d.e_F ";
    char token[ai_token_max + 1];
    struct row_t { const char* token; i32 result; };
    const row_t rows[] = {{"ab", ai_token_colon}, {"c-1", ai_token_comma}, {"d.e_F", ai_token_end}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.token);
        EXPECT_EQ(ai_next_token(&cursor, token), r.result);
        EXPECT_STREQ(token, r.token);
    }
}

TEST_F(ai_tokeniser_t, takes_1024_characters_and_refuses_1025)
{
    char token[ai_token_max + 1];
    const std::string longest(ai_token_max, 'x');
    const char* cursor = longest.c_str();
    EXPECT_EQ(ai_next_token(&cursor, token), ai_token_end);
    EXPECT_EQ(std::string(token), longest);
    const std::string too_long(ai_token_max + 1, 'x');
    cursor = too_long.c_str();
    EXPECT_EQ(ai_next_token(&cursor, token), ai_token_too_long);
}

using ai_processor_edges_t = ai_processor_fixture_t;

// Repeat bounds 2 and 5 with weights 1.0 and 0.0: flat to the lower bound, linear to the upper.
TEST_F(ai_processor_edges_t, weight_moves_between_the_repeat_bounds)
{
    ai_processor_t* p = load(one_chain + "edge00 = \"c:s:2:1.0:5:0.0\" edge01 = \"c:t\"");
    ASSERT_NE(p, nullptr);
    const f32 expected[] = {1.0f, 1.0f, 1.0f, 2.0f / 3.0f, 1.0f / 3.0f, 0.0f, 0.0f};
    for (u32 r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        EXPECT_NEAR(p->edge_weight(0, 1, r, 0.5f), expected[r], 1e-6f);
        EXPECT_EQ(p->edge_weight(0, 2, r, 0.5f), 1.0f);   // two names alone: always 1.0
    }
    EXPECT_EQ(p->edge_weight(1, 2, 0, 0.5f), 0.0f);       // no edge
    EXPECT_TRUE(said.empty());
}

// The factor band 0.2 .. 0.6 with one factor at both ends, on a base weight of 0.2.
TEST_F(ai_processor_edges_t, alertness_factor_silences_keeps_or_lifts)
{
    struct row_t { const char* name; const char* factor; f32 weight; };
    const row_t rows[] = {{"minus_one_silences", "-1.0", 0.0f}, {"zero_keeps", "0.0", 0.2f},
                          {"half_lifts_to_half", "0.5", 0.5f}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string f = r.factor;
        ai_processor_t* p = load(one_chain + "edge00 = \"c:s:0:0.2:0:0.2:0.2:" + f + ":0.6:" + f + "\"");
        ASSERT_NE(p, nullptr);
        for (f32 a : {0.0f, 0.4f, 1.0f}) EXPECT_NEAR(p->edge_weight(0, 1, 3, a), r.weight, 1e-6f);
    }
}

// Between the band's ends the factor is interpolated: -1 at 0.2 to 1 at 0.6 gives 0 at 0.4,
// which keeps the base weight.
TEST_F(ai_processor_edges_t, factor_between_the_band_ends_is_interpolated)
{
    ai_processor_t* p = load(one_chain + "edge00 = \"c:s:0:0.2:0:0.2:0.2:-1.0:0.6:1.0\"");
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->edge_weight(0, 1, 0, 0.3f), 0.5f * 0.2f, 1e-6f);   // f = -0.5: (f + 1) x w
    EXPECT_NEAR(p->edge_weight(0, 1, 0, 0.4f), 0.2f, 1e-6f);
    EXPECT_NEAR(p->edge_weight(0, 1, 0, 0.5f), 0.5f, 1e-6f);          // f = 0.5 > w
}

using ai_processor_walk_t = ai_processor_fixture_t;

// From "c": s weighs 1, t weighs 3. A draw of 0.2 (x = 0.8) stops at s, 0.5 (x = 2) at t.
TEST_F(ai_processor_walk_t, random_step_walks_the_active_weights_upward)
{
    ai_processor_t* p = load(one_chain + "edge00 = \"c:s:0:1.0:0:1.0\" edge01 = \"c:t:0:3.0:0:3.0\"");
    ASSERT_NE(p, nullptr);
    struct row_t { f32 draw; u32 node; };
    for (const row_t& r : {row_t{0.2f, 1}, row_t{0.5f, 2}}) {
        SCOPED_TRACE(r.draw);
        p->current_node = 0;
        p->repeat = 4;
        draws = {r.draw};
        p->random_step(0.5f);
        EXPECT_EQ(p->current_node, r.node);
        EXPECT_EQ(p->repeat, 1u);
    }
}

// No active edge, or the current node drawn again, counts one more repeat.
TEST_F(ai_processor_walk_t, staying_on_the_node_counts_a_repeat)
{
    ai_processor_t* p = load(one_chain + "edge00 = \"s:s\" edge01 = \"c:s\"");
    ASSERT_NE(p, nullptr);
    p->current_node = 1;
    p->repeat = 1;
    p->random_step(0.5f);   // only s -> s
    EXPECT_EQ(p->current_node, 1u);
    EXPECT_EQ(p->repeat, 2u);
    p->current_node = 2;    // t: no edge out
    p->repeat = 1;
    p->random_step(0.5f);
    EXPECT_EQ(p->current_node, 2u);
    EXPECT_EQ(p->repeat, 2u);
}

// Two chains split at 0.5, each with a walking state: "calm" (0) holds "cw" (2), "alert" (1)
// holds "aw" (3) and "al" (4, lay).
const std::string two_chains = "chains_count = 2 states_count = 3 chains = \"calm:stand,alert:stand\" "
                               "chain00 = \"calm:0:0.5\" chain01 = \"alert:0.5:1\" "
                               "states = \"cw:walk,aw:walk,al:lay\" edge00 = \"calm:cw\" edge01 = \"alert:aw\" "
                               "edge02 = \"aw:al\"";

TEST_F(ai_processor_walk_t, a_chain_change_keeps_the_manner_playing)
{
    ai_processor_t* p = load(two_chains);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->nodes[4].chain, 1u);   // reached through aw
    ASSERT_TRUE(p->choose_chain(0.8f, static_cast<i32>(ai_manner_walk), false));
    EXPECT_EQ(p->current_chain, 1u);
    EXPECT_EQ(p->current_node, 3u);
    EXPECT_EQ(p->repeat, 1u);
    // A manner the chain has no state for, and a switch, start at the chain's own node.
    ASSERT_TRUE(p->choose_chain(0.2f, static_cast<i32>(ai_manner_gallop), false));
    EXPECT_EQ(p->current_node, 0u);
    EXPECT_EQ(p->repeat, 1u);
    ASSERT_TRUE(p->choose_chain(0.8f, static_cast<i32>(ai_manner_walk), true));
    EXPECT_EQ(p->current_node, 1u);
    EXPECT_EQ(p->repeat, 0u);
}

TEST_F(ai_processor_walk_t, no_chain_for_the_alertness_leaves_the_walk)
{
    ai_processor_t* p = load("chains_count = 1 chains = \"c:stand\" chain00 = \"c:0.2:0.4\"");
    ASSERT_NE(p, nullptr);
    p->repeat = 7;
    EXPECT_FALSE(p->choose_chain(0.9f, -1, false));
    EXPECT_EQ(p->repeat, 7u);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "appropriate chain not found !!!");
    // A switch into a processor of one chain takes it whatever the alertness.
    EXPECT_TRUE(p->choose_chain(0.9f, -1, true));
    EXPECT_EQ(p->repeat, 0u);
}

// Each load fault with its message and what it leaves of the valid flag.
struct load_case_t {
    const char* name;
    const char* keys;
    const char* message;
    bool valid;
};
const load_case_t load_cases[] = {
    {"no_chains", "chains_count = 1", "invalid ai definition file !", false},
    {"chains_without_manner", "chains_count = 1 chains = \"c\"", "invalid ai definition file !", false},
    {"chain_of_unknown_manner", "chains_count = 1 chains = \"c:fly\"", "invalid manner (fly)", false},
    {"band_missing", "chains_count = 1 chains = \"c:stand\"", "cannot find chain00", false},
    {"band_malformed", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0.5\"", "invalid chain00 item", false},
    {"band_of_unknown_chain", "chains_count = 1 chains = \"c:stand\" chain00 = \"x:0:1\"",
     "invalid chain00 item name (x)", false},
    {"duplicate_state", "chains_count = 1 states_count = 2 chains = \"c:stand\" chain00 = \"c:0:1\" "
     "states = \"s:walk,s:lay\" edge00 = \"c:s\"", "duplicate state name (s) !", false},
    {"state_of_unknown_manner", "chains_count = 1 states_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" "
     "states = \"s:fly\"", "invalid manner (fly)", false},
    {"edge_to_unknown_node", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" edge00 = \"c:zz\"",
     "cannot find manner zz - invalid edge00", true},
    {"edge_of_three_items", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" edge00 = \"c:c:1\"",
     "invalid edge00", true},
    {"edge_with_a_word_for_a_weight", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" "
     "edge00 = \"c:c:0:heavy:1:1.0\"", "invalid edge00", true},
    {"chains_joined", "chains_count = 2 chains = \"a:stand,b:walk\" chain00 = \"a:0:1\" chain01 = \"b:0:1\" "
     "edge00 = \"a:b\"", "<p> some chain00 and chain01 are connected !", true},
    {"state_of_two_chains", "chains_count = 2 states_count = 1 chains = \"a:stand,b:walk\" chain00 = \"a:0:1\" "
     "chain01 = \"b:0:1\" states = \"s:lay\" edge00 = \"a:s\" edge01 = \"b:s\"",
     "<p> state02 is accesible from chain00 and chain01", true},
    {"isolated_state", "chains_count = 1 states_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" "
     "states = \"s:lay\"", "some izolated states !!!", true},
    {"addons_of_unknown_state", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" "
     "allowed_addons00 = \"zz:eyes\"", "invalid state zz for allowed_addons00", true},
    {"addons_without_state", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" "
     "allowed_addons00 = \"eyes\"", "invalid allowed_addons00", true},
    {"addon_of_unknown_group", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" "
     "addon00 = \"wings:0:1:1:2\"", "invalid addon group wings for addon00", true},
    {"addon_short", "chains_count = 1 chains = \"c:stand\" chain00 = \"c:0:1\" addon00 = \"eyes:0:1\"",
     "invalid addon00", true},
};

class ai_processor_load_t : public ai_processor_fixture_t, public testing::WithParamInterface<load_case_t> {};

TEST_P(ai_processor_load_t, logs_the_fault_and_keeps_the_processor)
{
    const load_case_t& c = GetParam();
    ai_processor_t* p = load(c.keys);
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], c.message);
    EXPECT_EQ((p->flags & ai_processor_valid) != 0, c.valid);
}
INSTANTIATE_TEST_SUITE_P(cases, ai_processor_load_t, testing::ValuesIn(load_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Without chains the states stay states, owned by none.
TEST_F(ai_processor_load_t, states_without_chains_stay_states)
{
    ai_processor_t* p = load("chains_count = 0 states_count = 2 chains = \"\" states = \"s:walk,t:lay\"");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->node_count, 2u);
    for (u32 i = 0; i < 2; ++i) {
        EXPECT_EQ(p->nodes[i].flags & ai_node_chain, 0);
        EXPECT_EQ(p->nodes[i].chain, ai_node_max);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "some izolated states !!!");
}

// Memberships through states, the addon mask and the addon rates of a clean processor.
TEST_F(ai_processor_load_t, clean_processor_owns_its_states_and_addons)
{
    ai_processor_t* p = load("chains_count = 1 states_count = 2 chains = \"c:stand\" chain00 = \"c:-3:7\" "
                             "states = \"s:walk,t:lay\" edge00 = \"c:s\" edge01 = \"s:t\" "
                             "allowed_addons00 = \"t:EYES,tail,wings\" addon00 = \"tail:0.1:2:0.9:4\"");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(said.empty());
    EXPECT_TRUE(p->flags & ai_processor_valid);
    EXPECT_EQ(p->bands[0], 0.0f);   // clamped into 0..1
    EXPECT_EQ(p->bands[1], 1.0f);
    EXPECT_EQ(p->nodes[2].chain, 0u);
    EXPECT_EQ(p->nodes[2].manner, ai_manner_lay);
    EXPECT_EQ(p->nodes[2].addons, (1u << 0) | (1u << 6));
    EXPECT_EQ(p->nodes[1].addons, 0u);
    EXPECT_TRUE(p->addons[6].defined);
    EXPECT_EQ(p->addons[6].value_low, 0.1f);
    EXPECT_EQ(p->addons[6].result_low, 2.0f);
    EXPECT_EQ(p->addons[6].value_high, 0.9f);
    EXPECT_EQ(p->addons[6].result_high, 4.0f);
    EXPECT_FALSE(p->addons[0].defined);
}

// The species' processors from the test writer's "ai.def".
class ai_load_processors_t : public ai_processor_fixture_t {
protected:
    void SetUp() override
    {
        ai_processor_fixture_t::SetUp();
        const std::string text = testkit_ai_def({{"bold", true}, {"shy", false}});
        ASSERT_TRUE(defs.read_from(text.c_str(), static_cast<i32>(text.size()), "ai.def"));
    }
    void TearDown() override
    {
        brain.processors.free_processors();
        defs.clear();
        ai_processor_fixture_t::TearDown();
    }

    def_pool_t defs;
    ai_brain_t brain{nullptr};
};

TEST_F(ai_load_processors_t, reads_all_eight_processors)
{
    ASSERT_TRUE(ai_load_processors_from(&brain, &defs, "bold"));
    EXPECT_TRUE(said.empty());
    for (u32 k = 0; k < ai_processor_count; ++k) {
        SCOPED_TRACE(ai_processor_name(k));
        ASSERT_NE(brain.processors.processors[k], nullptr);
        EXPECT_TRUE(brain.processors.processors[k]->flags & ai_processor_valid);
    }
    EXPECT_EQ(brain.processors.processors[ai_proc_run_away]->nodes[0].manner, ai_manner_trott);
}

TEST_F(ai_load_processors_t, attack_stands_in_for_a_missing_run_away)
{
    ASSERT_TRUE(ai_load_processors_from(&brain, &defs, "shy"));
    EXPECT_TRUE(said.empty());
    const ai_processor_t* flight = brain.processors.processors[ai_proc_run_away];
    ASSERT_NE(flight, nullptr);
    EXPECT_NE(flight, brain.processors.processors[ai_proc_attack]);   // a processor of its own
    EXPECT_EQ(flight->nodes[1].manner, brain.processors.processors[ai_proc_attack]->nodes[1].manner);
}

TEST_F(ai_load_processors_t, missing_processor_warns_and_stays_empty)
{
    def_obj_t* bold = defs.find("ai.bold");
    ASSERT_NE(bold, nullptr);
    ASSERT_TRUE(bold->remove_object("scrape"));
    ASSERT_TRUE(ai_load_processors_from(&brain, &defs, "bold"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "processor (scrape) not defined !");
    EXPECT_EQ(brain.processors.processors[ai_proc_scrape], nullptr);
}

// A species the file lacks refuses the animal's load.
TEST_F(ai_load_processors_t, missing_species_fails)
{
    EXPECT_FALSE(ai_load_processors_from(&brain, &defs, "moose"));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "error loading ai processors for species (moose)");
}

TEST_F(ai_load_processors_t, changing_processor_refuses_bad_numbers_and_missing_kinds)
{
    def_obj_t* bold = defs.find("ai.bold");
    ASSERT_TRUE(bold->remove_object("eat"));
    ASSERT_TRUE(ai_load_processors_from(&brain, &defs, "bold"));
    said.clear();
    ai_processor_set_t& set = brain.processors;
    set.reset_processor();
    EXPECT_EQ(set.current, ai_proc_rest);
    set.change_processor(9);
    set.change_processor(ai_proc_eat);
    EXPECT_EQ(set.current, ai_proc_rest);
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "invalid processor 9");
    EXPECT_EQ(said[1], "cannot change to no existing processor (eat)");
    // A switch starts at the chain of the alertness, on its own node, with no repeat yet.
    brain.alertness = 0.7f;
    set.change_processor(ai_proc_move);
    EXPECT_EQ(set.current, ai_proc_move);
    EXPECT_EQ(set.active()->current_node, 1u);
    EXPECT_EQ(set.active()->repeat, 0u);
}

// Every species of the shipped "/defs/game.def" has its eight processors in the shipped
// "/defs/ai.def", read without a message.
TEST_F(ai_load_processors_t, shipped_species_load_clean)
{
    auto read = [](const char* file, def_pool_t* into) {
        std::ifstream in(std::string(TW_SOURCE_DIR) + "/data/defs/" + file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string s = text.str();
        return into->read_from(s.c_str(), static_cast<i32>(s.size()), file);
    };
    def_pool_t game, shipped;
    ASSERT_TRUE(read("game.def", &game));
    ASSERT_TRUE(read("ai.def", &shipped));
    const def_obj_t* species = game.find("species");
    ASSERT_NE(species, nullptr);
    ASSERT_GT(species->count(), 0);
    for (i32 i = 0; i < species->count(); ++i) {
        const char* name = species->get(i)->get_name();
        SCOPED_TRACE(name);
        ASSERT_TRUE(ai_load_processors_from(&brain, &shipped, name));
        for (u32 k = 0; k < ai_processor_count; ++k) {
            ASSERT_NE(brain.processors.processors[k], nullptr) << ai_processor_name(k);
            EXPECT_TRUE(brain.processors.processors[k]->flags & ai_processor_valid) << ai_processor_name(k);
        }
    }
    for (const std::string& line : said) ADD_FAILURE() << line;
}

}  // namespace
