// The antler server: one parts cache entry per species and gender, its score kind, score ranges
// and materials read from "/defs/game.def", the beam count, and the refusals with their messages.
#include "rules/antlers/antler_server.h"

#include "rules/antlers/antler_parts_cache.h"
#include "rules/antlers/antler_simple_beam.h"
#include "tests/rules/antlers/antler_fixture.h"
#include "tolv/c_item.h"

namespace {

using antler_server_test_t = antler_fixture_t;

TEST_F(antler_server_test_t, a_species_and_gender_is_read_once)
{
    // Called without arguments, start() sets up the testkit's own species, "stag" and "roe" among
    // them; the counts below are those of its part lists.
    start();
    antler_parts_cache_t* first = server.init_parts_cache("stag", "male");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(server.init_parts_cache("stag", "male"), first);
    // Making an antler looks its parts up by the same species and gender, so it has to find the
    // entry already read: cache_count stays at 1.
    EXPECT_NE(make("stag", 0, 1, 0, 1.0f, 1.0f), nullptr);
    EXPECT_EQ(server.cache_count, 1u);
    EXPECT_EQ(first->part_counts[antler_kind_beam], 2u);
    EXPECT_EQ(first->part_counts[antler_kind_normal_tine], 3u);
    EXPECT_EQ(first->part_counts[antler_kind_abnormal_tine], 3u);
    // Materials are counted by side, 0 for left and 1 for right, while the part counts above are
    // by kind and serve both sides.
    EXPECT_EQ(first->material_counts[0], 3u);
    EXPECT_EQ(first->material_counts[1], 3u);
    EXPECT_EQ(first->score_kind, antler_score_measured);
    ASSERT_NE(server.init_parts_cache("roe", "male"), nullptr);
    EXPECT_EQ(server.cache_count, 2u);
}

// Names are kept cut to 31 characters, so names equal that far share an entry.
TEST_F(antler_server_test_t, long_names_share_the_entry_of_their_first_31_characters)
{
    // 40 characters are kept as 31. The second lookup passes all 40 again, so the comparison must
    // stop at the kept length; comparing whole names would never match, and the same species would
    // be added again on each call.
    const std::string species(40, 's');
    start({{species, "male", antler_measured_set()}});
    antler_parts_cache_t* entry = server.init_parts_cache(species.c_str(), "male");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(std::string(entry->species), std::string(31, 's'));
    EXPECT_EQ(server.init_parts_cache(species.c_str(), "male"), entry);
    EXPECT_EQ(server.cache_count, 1u);
}

struct score_type_case_t {
    // Serves as the gender too: the rows share the species "deer", so this name is what gives each
    // row an entry of its own.
    const char* name;
    const char* score_type;   // "" leaves the key out
    u32 kind;
    // How often the message is expected. A missing key falls back to simple silently, while a
    // present but unknown value falls back with one report.
    int reports;              // the "unknown score_type" message
};
const score_type_case_t score_type_cases[] = {
    {"measured", "measured", antler_score_measured, 0},
    {"simple", "simple", antler_score_simple, 0},
    {"missing_is_simple", "", antler_score_simple, 0},
    {"case_matters", "Measured", antler_score_simple, 1},
    {"unknown_is_reported_and_simple", "trophy", antler_score_simple, 1},
};

TEST_F(antler_server_test_t, the_score_type_sets_the_kind)
{
    std::vector<antler_species_t> species;
    for (const score_type_case_t& c : score_type_cases) {
        antler_parts_set_t kit = antler_measured_set();
        kit.score_type = c.score_type;
        species.push_back({"deer", c.name, kit});
    }
    // All rows go into one start, so five entries of the same species stand side by side and a
    // lookup that ignored the gender would return the wrong kind.
    start(species);
    for (const score_type_case_t& c : score_type_cases) {
        SCOPED_TRACE(c.name);
        const antler_parts_cache_t* entry = server.init_parts_cache("deer", c.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->score_kind, c.kind);
        // The text is built for the silent rows too, so a report about "measured", "simple" or a
        // missing key would be counted against their expected 0.
        const std::string report = std::string("[antler_server_t] unknown score_type \"") + c.score_type +
                                   "\" of species \"deer\" gender \"" + c.name + "\": scored \"simple\"";
        EXPECT_EQ(log_count(msg_error, report), c.reports);
    }
}

struct range_case_t {
    const char* name;
    const char* range;   // "" leaves the key out
    f32 low, high;
};
// A range counts only as a whole: "10" gives 0 and 0, not a low of 10 with an open end, and "nan"
// is not taken as a number.
const range_case_t range_cases[] = {
    {"low_and_high", "10:160", 10.0f, 160.0f},
    {"no_colon_gives_none", "10", 0.0f, 0.0f},
    {"missing_gives_none", "", 0.0f, 0.0f},
    {"reals", "2.5:7.25", 2.5f, 7.25f},
    {"no_numbers_give_none", "nan:x", 0.0f, 0.0f},
};

TEST_F(antler_server_test_t, a_score_range_reads_low_and_high_at_the_first_colon)
{
    antler_parts_set_t kit = antler_simple_set();
    // The testkit's own beam and range are removed first, so that index i of the entry is row i of
    // the table.
    kit.simple_beams.clear();
    kit.score_ranges.clear();
    for (const range_case_t& c : range_cases) {
        // The same part is listed once per row; only the range at the same index differs, which
        // shows that ranges are matched to beams by position and not by part name.
        kit.simple_beams.push_back("simple_a");
        kit.score_ranges.push_back(c.range);
    }
    start({{"roe", "male", kit}});
    const antler_parts_cache_t* entry = server.init_parts_cache("roe", "male");
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->part_counts[antler_kind_simple_beam], std::size(range_cases));
    for (u32 i = 0; i < std::size(range_cases); ++i) {
        SCOPED_TRACE(range_cases[i].name);
        // The cast is unchecked and relies on the kind asked for: parts listed under
        // antler_kind_simple_beam are antler_simple_beam_t, the type that holds the range.
        const auto* beam = static_cast<const antler_simple_beam_t*>(entry->part(antler_kind_simple_beam, i));
        // Exact comparison works because the expected values, 2.5 and 7.25 included, have exact
        // binary forms.
        EXPECT_EQ(beam->range_low, range_cases[i].low);
        EXPECT_EQ(beam->range_high, range_cases[i].high);
    }
}

// Materials of one side only are not read: the antlers of either side draw without one.
TEST_F(antler_server_test_t, materials_of_one_side_alone_give_none)
{
    antler_parts_set_t kit = antler_measured_set();
    // The left list stays filled, so its count of 0 below comes from the missing right list and
    // not from an empty one.
    kit.right_materials.clear();
    start({{"stag", "male", kit}});
    const antler_parts_cache_t* entry = server.init_parts_cache("stag", "male");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->material_counts[0], 0u);
    EXPECT_EQ(entry->material_counts[1], 0u);
    // The antler itself is still made on both sides; only its material is null, which code that
    // draws it has to accept.
    for (u32 side : {0u, 1u}) {
        const antler_t* a = make("stag", side, 3, 0, 1.0f, 1.0f);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->material, nullptr);
    }
}

TEST_F(antler_server_test_t, the_beam_choice_counts_beams_and_simple_beams)
{
    start();
    // The stag's two are beams and the roe's one is a simple beam: the same call answers for both
    // kinds, giving the number of valid main_beam_index values.
    EXPECT_EQ(server.beam_choice_count("stag", "male"), 2u);
    EXPECT_EQ(server.beam_choice_count("roe", "male"), 1u);
    EXPECT_EQ(server.beam_choice_count("stag", "female"), 0u);   // no antler parts
    EXPECT_EQ(log_count(msg_error, "antler_server: There are no antler parts in game.def for species \"stag\" gender \"female\""), 1);
}

TEST_F(antler_server_test_t, an_object_without_parts_gives_no_entry_and_no_message)
{
    // Here the species and gender do have an object in game.def, but it lists no parts. That is a
    // silent null, unlike the absent "female" above, which is reported.
    antler_parts_set_t none;
    start({{"stag", "male", none}});
    // The whole log is compared by length, so a new line of whatever level or wording fails the
    // test.
    const i32 before = static_cast<i32>(log_lines().size());
    EXPECT_EQ(server.init_parts_cache("stag", "male"), nullptr);
    EXPECT_EQ(static_cast<i32>(log_lines().size()), before);
    // A refused read must not leave a half-filled entry behind, or the next lookup would find it
    // and return it as valid.
    EXPECT_EQ(server.cache_count, 0u);
}

// The refusals of create_antler, each with its message.
struct refusal_case_t {
    const char* name;
    const char* species;
    u32 side;
    u32 beam;
    const char* message;
};
// The beam rows use the first index that is too high: with 2 beams 0 and 1 are valid and 2 is
// refused, with 1 simple beam only 0 is valid. The wording differs between beams and simple beams.
const refusal_case_t refusal_cases[] = {
    {"no_parts", "elk", 0, 0,
     "antler_server: can't create antler because parts-cache for species \"elk\" gender \"male\" could not be loaded"},
    {"beam_index_past_the_beams", "stag", 0, 2,
     "antler_server: can't create antler because main_beam_index 2 is not below the 2 beams of species \"stag\" "
     "gender \"male\""},
    {"beam_index_past_the_simple_beams", "roe", 1, 1,
     "antler_server: can't create antler because main_beam_index 1 is not below the 1 simple beams of species \"roe\" "
     "gender \"male\""},
    {"no_third_side", "stag", 2, 0, "antler_server: can't create antler on side 2: only 0 (left) and 1 (right) exist"},
};

TEST_F(antler_server_test_t, refused_antlers_are_reported)
{
    start();
    for (const refusal_case_t& c : refusal_cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make(c.species, c.side, 1, c.beam, 1.0f, 1.0f), nullptr);
        // The log is not reset between rows. Counting exactly 1 still works because the four
        // messages differ from one another.
        EXPECT_EQ(log_count(msg_error, c.message), 1);
    }
}

// A description whose "main_beam_index" is negative reads as an index past every beam.
TEST_F(antler_server_test_t, a_negative_beam_index_in_a_description_is_refused)
{
    start();
    def_obj_t animal("animal");
    // An animal carries its gender under the key "type"; together with "species" it selects the
    // parts entry.
    ASSERT_TRUE(animal.set_value("species", "stag") && animal.set_value("type", "male"));
    def_obj_t description("left_antler");
    ASSERT_TRUE(description.set_int("main_beam_index", -1));
    EXPECT_EQ(keep(server.create_from_description(&animal, &description, 0)), nullptr);
    // -1 stored in 32 unsigned bits is 4294967295, so the one check against the beam count refuses
    // negative indices as well, and the message shows the converted number.
    EXPECT_EQ(log_count_containing(msg_error, "main_beam_index 4294967295 is not below the 2 beams"), 1);
}

TEST_F(antler_server_test_t, without_game_def_no_entry_is_read)
{
    // start() is left out on purpose, as it would supply the definitions. A missing file does not
    // make init fail; the error comes with the first lookup.
    ASSERT_EQ(server.init(-11), 0);   // no "/defs/game.def" in the data folder
    EXPECT_EQ(server.game_pool, nullptr);
    EXPECT_EQ(server.init_parts_cache("stag", "male"), nullptr);
    // Counted before beam_choice_count is called, so that whatever that call logs cannot change
    // the number.
    EXPECT_EQ(log_count(msg_error, "antler_server: init_parts_cache() called but game.def not loaded"), 1);
    EXPECT_EQ(server.beam_choice_count("stag", "male"), 0u);
}

// The animals find the server by its item; an item of another kind or without data is no source.
TEST_F(antler_server_test_t, an_item_of_the_server_is_its_antler_source)
{
    // The item's data is an untyped pointer that readers cast back to entity_base_t, so it must be
    // stored as that base; the address of another base of the same object may differ.
    c_item_t* item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&server));
    ASSERT_NE(item, nullptr);
    object_e other;
    c_item_t* other_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&other));
    ASSERT_NE(other_item, nullptr);
    EXPECT_EQ(antler_source_of(item), static_cast<antler_source_t*>(&server));
    EXPECT_EQ(antler_source_of(other_item), nullptr);
    // The casts select the overload, one taking an item and one taking the bridge; both must
    // accept null.
    EXPECT_EQ(antler_source_of(static_cast<c_item_t*>(nullptr)), nullptr);
    EXPECT_EQ(antler_source_of(static_cast<const game_bridge_t*>(nullptr)), nullptr);
    host->ci_dec_refs(other_item);
    host->ci_dec_refs(item);
}

TEST_F(antler_server_test_t, every_failed_allocation_of_an_antler_is_refused_and_reported)
{
    start();
    def_obj_t animal("animal");
    ASSERT_TRUE(animal.set_value("species", "stag") && animal.set_value("type", "male"));
    def_obj_t description("left_antler");
    // With both probabilities at 1 all the optional tines grow, so the run goes through the
    // allocations for normal and abnormal tines as well as the beam's.
    ASSERT_TRUE(description.set_int("seed", 11) && description.set_real("typicality", 1.0f) &&
                description.set_real("atypicality", 1.0f));
    const f32 one[3] = {1, 1, 1};
    ASSERT_TRUE(description.set_point("scale", one));
    // The entry is read beforehand, so the failures below hit the making of the antler and not the
    // reading of its parts.
    ASSERT_NE(server.init_parts_cache("stag", "male"), nullptr);
    // The answer tells whether an antler was made. It is destroyed again within the same run, so
    // that runs do not pile up memory; after a refusal destroy_antler receives null.
    const i64 allocations = fail_each_allocation({}, [&] {
        antler_t* a = server.create_from_description(&animal, &description, 0);
        server.destroy_antler(a);
        return a != nullptr;
    });
    // Zero would mean that no allocation was ever made to fail and the test had shown nothing.
    EXPECT_GT(allocations, 0);
}

}  // namespace
