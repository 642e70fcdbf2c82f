// A stimulus source read from its definition against the species of "/defs/game.def": the
// fade, the attract type, the range in metres, and attract and repel entries in their three-
// and four-part forms, each faulty entry reported and skipped while the rest is kept.
#include "ai/environment/stimulus_source.h"

#include <string>

#include "ai/environment/ai_environment.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// The gaps are deliberate input for the faulty cases: unicorn has no index and the boar's sow no
// gender value. The indices 2 and 5 differ from the places in the list, so a mix-up of the two
// shows.
constexpr const char* species_defs =
    "species {\n"
    "  deer { index = 2 male { gender = 0 } female { gender = 1 } }\n"
    "  boar { index = 5 sow { } }\n"
    "  unicorn { }\n"
    "}\n";

// Gives each test a bound host, the registered definition loader and a game.def with the species,
// which load looks up by name. The item definition itself comes from the pool member.
class stimulus_source_t_load : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        // The loader is registered after the host is bound, and the file is in place before a test
        // loads its first source.
        ASSERT_TRUE(def_loader_register());
        write_file("/defs/game.def", species_defs);
    }
    void TearDown() override
    {
        // Checked before the loader and the host go. The tests' sources are locals and already
        // destroyed, so an item still cached here was taken by a load and not given back.
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // The first object of a definition text.
    const def_obj_t* definition(const std::string& text)
    {
        // The returned object belongs to the pool, and the next call clears it: a test can hold
        // one definition at a time.
        pool.clear();
        EXPECT_TRUE(pool.read_from(text.c_str(), -1, "item.def"));
        return pool.get(0);
    }

    def_pool_t pool;
};

TEST_F(stimulus_source_t_load, reads_the_fade_type_range_and_entries_in_order)
{
    ai_environment_t environment;
    stimulus_source_t source;
    // The record is set up by init before its first load; later loads reuse it without another
    // init.
    source.init();
    // "Visual" and "Sexual" are written with a capital on purpose: both words are taken without
    // regard to case.
    const def_obj_t* bait = definition(
        "corn { fadeout_time = 4.5 attract_type = \"Visual\" hunter_attached = true effect_range = 100\n"
        "       attract00 = \"deer:2.5:food\" attract01 = \"deer:female:1.5:Sexual\" attract02 = \"all:0.5:food\"\n"
        "       repell00 = \"boar:3:food\" }\n");
    ASSERT_TRUE(source.load(bait, &environment));
    EXPECT_EQ(source.id, 0);
    EXPECT_EQ(environment.next_source_id, 1u);
    EXPECT_EQ(source.flags, stimulus_fades);
    EXPECT_EQ(source.fadeout_time, 4.5f);
    EXPECT_EQ(source.attract_type, stimulus_visual);
    EXPECT_TRUE(source.hunter_attached);
    // A metre is 50 units, so 100 m are 5000; the default of 25000 further down is 500 m.
    EXPECT_EQ(source.effect_range, 5000.0f);   // 100 m
    ASSERT_EQ(source.attract_count, 3u);
    ASSERT_EQ(source.repel_count, 1u);
    // The three-part form is species, weight and appetite. Without a gender the entry gets the
    // flag for either one, and the species is stored by its index, 2 for deer.
    const stimulus_entry_t& any_deer = source.entries[0];
    EXPECT_EQ(any_deer.species, 2u);
    EXPECT_EQ(any_deer.flags, stimulus_any_gender);
    EXPECT_EQ(any_deer.weight, 2.5f);
    EXPECT_EQ(any_deer.appetite, stimulus_food);
    // The four-part form puts a gender after the species; its value from the definition is stored
    // and no flag is set.
    const stimulus_entry_t& doe = source.entries[1];
    EXPECT_EQ(doe.species, 2u);
    EXPECT_EQ(doe.gender, 1u);
    EXPECT_EQ(doe.flags, 0);
    EXPECT_EQ(doe.appetite, stimulus_sexual);
    EXPECT_EQ(source.entries[2].flags, stimulus_all_species);
    // Attract and repel entries share one array, attract first, and repel points behind the last
    // of them: three attract entries put it at entries + 3. It is no allocation of its own.
    ASSERT_EQ(source.repel, source.entries + 3);
    EXPECT_EQ(source.repel[0].species, 5u);
    EXPECT_EQ(source.repel[0].weight, 3.0f);

    // A second load gets the next id and starts from an empty record.
    ASSERT_TRUE(source.load(definition("plain { }\n"), &environment));
    EXPECT_EQ(source.id, 1);
    EXPECT_EQ(source.attract_count + source.repel_count, 0u);
    EXPECT_EQ(source.flags, 0);
    EXPECT_EQ(source.attract_type, stimulus_smell);
    EXPECT_EQ(source.effect_range, 25000.0f);
    source.clear();
    EXPECT_EQ(source.entries, nullptr);
}

// The keys hold one fault each, to be read along with the good entries of index 1 that the test
// adds.
struct faulty_case_t {
    const char* name;
    const char* keys;
    const char* message;
    u32 attract, repel;   // entries kept of "attract01" and "repell01", read after a faulty index 0
};
// A faulty index 0 still lets index 1 of its kind be read, hence one entry kept there and none of
// the other kind. The last two cases have no index 0 at all, so both lists stay empty.
const faulty_case_t faulty_cases[] = {
    {"two_parts", "attract00 = \"deer:1\"", "[stimulus_source_t] invalid (attract0) of (bait)", 1, 0},
    {"five_parts", "repell00 = \"a:b:c:d:e\"", "[stimulus_source_t] invalid (repell0) of (bait)", 0, 1},
    {"unknown_species", "attract00 = \"moose:1:food\"",
     "[stimulus_source_t] invalid animal species (moose) for (attract00) of (bait) !", 1, 0},
    {"species_without_index", "attract00 = \"unicorn:1:food\"", "[stimulus_source_t] cannot get animal species (unicorn) index", 1, 0},
    {"repel_species_without_index", "repell00 = \"unicorn:male:1:food\"",
     "[stimulus_source_t] cannot find animal species (unicorn) index", 0, 1},
    {"unknown_gender", "repell00 = \"deer:stag:1:food\"",
     "[stimulus_source_t] invalid animal species (deer) gender (stag) for (repell00) of (bait) !", 0, 1},
    {"gender_without_value", "attract00 = \"boar:sow:1:food\"",
     "[stimulus_source_t] cannot find animal (boar.sow) gender value index", 1, 0},
    {"unknown_appetite", "attract00 = \"deer:1:thirst\"", "[stimulus_source_t] invalid appetite category (thirst) of (bait)", 1, 0},
    {"bad_attract_type", "attract_type = \"sound\"", "[stimulus_source_t] invalid attract_type (sound) of (bait)", 0, 0},
    {"fade_not_above_zero", "fadeout_time = 0", "[stimulus_source_t] invalid item fadout time (0.000000)", 0, 0},
};

TEST_F(stimulus_source_t_load, a_faulty_entry_is_reported_and_skipped_and_the_rest_kept)
{
    for (const faulty_case_t& c : faulty_cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, so the count of 1 belongs to this load alone.
        host_messages_reset();
        stimulus_source_t source;
        source.init();
        const std::string text =
            std::string("bait { ") + c.keys + " attract01 = \"boar:2:food\" repell01 = \"deer:1:food\" }\n";
        // A faulty entry does not make the load fail. No environment is passed either, which is
        // allowed and leaves the source without an id.
        ASSERT_TRUE(source.load(definition(text), nullptr));
        EXPECT_EQ(log_count(msg_error, c.message), 1);
        EXPECT_EQ(source.id, -1);   // no environment
        EXPECT_EQ(source.flags, 0);
        EXPECT_EQ(source.attract_type, stimulus_smell);
        // Entries are read by index until the first one missing: index 1 counts only after a
        // faulty index 0 of its own kind.
        EXPECT_EQ(source.attract_count, c.attract);
        EXPECT_EQ(source.repel_count, c.repel);
    }
}

TEST_F(stimulus_source_t_load, without_the_game_definitions_nothing_is_read)
{
    // The file is there but has no species section. Unlike a faulty entry this makes load return
    // false, since no species could be looked up.
    write_file("/defs/game.def", "areas { }\n");
    stimulus_source_t source;
    source.init();
    EXPECT_FALSE(source.load(definition("bait { attract00 = \"deer:1:food\" }\n"), nullptr));
    EXPECT_EQ(log_count(msg_error, "[stimulus_source_t] cannot find (species) section in game.def"), 1);
    EXPECT_EQ(source.attract_count, 0u);
}

// Deer are species 2 (male gender 0, female 1), boars species 5 (gender 0 here).
struct match_case_t {
    // The has_ fields tell an appetite no entry spoke for from a weight that was added up.
    const char* name;
    const char* keys;
    u32 species, gender;
    bool applies;
    u8 has_food;
    f32 food;
    u8 has_sexual;
    f32 sexual;
};
// Weights of one appetite are summed, 3 + 0.5 = 3.5, and a repel weight counts as negative, 4
// becoming -4. The boar of gender 1 fits the doe's gender but not her species, so both have to
// agree.
const match_case_t match_cases[] = {
    {"all_reaches_a_boar", "attract00 = \"all:1:food\"", 5, 0, true, 1, 1.0f, 0, 0.0f},
    {"four_parts_take_the_doe", "attract00 = \"deer:female:2:sexual\"", 2, 1, true, 0, 0.0f, 1, 2.0f},
    {"four_parts_pass_the_stag", "attract00 = \"deer:female:2:sexual\"", 2, 0, false, 0, 0.0f, 0, 0.0f},
    {"four_parts_pass_a_boar", "attract00 = \"deer:female:2:sexual\"", 5, 1, false, 0, 0.0f, 0, 0.0f},
    {"weights_of_an_appetite_add_up", "attract00 = \"deer:3:food\" attract01 = \"all:0.5:food\"", 2, 0, true, 1,
     3.5f, 0, 0.0f},
    // An attract entry that applies hides every repel entry.
    {"attract_one_repel_all_keeps_the_deer", "attract00 = \"deer:3:food\" repell00 = \"all:4:food\"", 2, 1, true, 1,
     3.0f, 0, 0.0f},
    {"attract_one_repel_all_repels_a_boar", "attract00 = \"deer:3:food\" repell00 = \"all:4:food\"", 5, 0, true, 1,
     -4.0f, 0, 0.0f},
};

TEST_F(stimulus_source_t_load, matches_attract_entries_first_and_repel_entries_only_for_the_rest)
{
    for (const match_case_t& c : match_cases) {
        SCOPED_TRACE(c.name);
        stimulus_source_t source;
        source.init();
        ASSERT_TRUE(source.load(definition(std::string("bait { ") + c.keys + " }\n"), nullptr));
        stimulus_match_t match{};
        EXPECT_EQ(source.match(c.species, c.gender, &match), c.applies);
        // The evaluated bit is set even when nothing applies, so a stored match tells "asked, no
        // effect" from "not asked yet".
        EXPECT_EQ(match.state, stimulus_match_evaluated | (c.applies ? stimulus_match_applies : 0));
        EXPECT_EQ(match.has_food, c.has_food);
        EXPECT_FLOAT_EQ(match.food, c.food);
        EXPECT_EQ(match.has_sexual, c.has_sexual);
        EXPECT_FLOAT_EQ(match.sexual, c.sexual);
    }
}

}  // namespace
