// The marks of a gear section as the readers and the equipment screens read them: categories
// open, closed or decided per record, the record's own mark, the scope after '*', the item key
// cut at 63 characters, and the copy into "__dpool".
#include "module/gear_section.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/testkit.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// Records of two categories, and a record whose item key runs past 63 characters.
constexpr const char* gear_records = R"(
rifle { category = "rifles" }
other_rifle { category = "rifles" }
call { category = "calls" }
loose { }
a_very_long_record_name_that_makes_the_key_longer_than_the_limit { category = "rifles" }
)";

// The section objects handed out belong to the fixture's two pools. `records` is filled once per
// test, while `sections` is emptied and refilled by each call of section().
class gear_section_rules_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        ASSERT_TRUE(records.read_from(gear_records, -1, "records.def"));
    }
    void TearDown() override
    {
        // The pools are members, so their destructors run after TearDown. Emptying them here
        // releases their contents while the host fixture is still up.
        records.clear();
        sections.clear();
        host_fixture_t::TearDown();
    }
    // A section read from the keys given (the body of a "gear" object).
    const def_obj_t* section(const std::string& keys)
    {
        // Emptying the pool first means the lookup below can meet just the new "gear". A pointer
        // from an earlier call must not be used after this one.
        sections.clear();
        // ASSERT_TRUE cannot stand here, because it returns without a value and this function
        // returns a pointer. A failed read is recorded and the function goes on, so callers check
        // present() themselves.
        EXPECT_TRUE(sections.read_from(("gear { " + keys + " }").c_str(), -1, "gear.def"));
        return sections.find("gear");
    }
    const def_obj_t* record(const char* name) const { return records.find(name); }

    def_pool_t records;
    def_pool_t sections;
};

// Preselection needs '*' on both the category and the record. A '+' category makes its records
// available whatever their own mark, and a '*' category leaves the decision to the record.
TEST_F(gear_section_rules_t, availability_and_preselection_follow_both_marks)
{
    struct case_t {
        const char* keys;
        const char* record;
        bool available;
        bool preselected;
        const char* scope;
    };
    // With "rifles" = "*", "*sp_scope" preselects the rifle with scope "sp_scope", while "+*x"
    // starts with '+' and gives neither. The long name has 64 characters, so its full key would
    // have 72: the key looked up is "rifles(" plus the first 56 characters of the name, with no
    // closing parenthesis. The last two rows show that the full spelling is missed and the cut one
    // is found.
    const case_t cases[] = {
        {"rifles = \"+\"", "rifle", true, false, ""},
        {"rifles = \"+\" \"rifles(rifle)\" = \"*\"", "rifle", true, false, ""},   // '+' category preselects nothing
        {"rifles = \"*\" \"rifles(rifle)\" = \"+\"", "rifle", true, false, ""},
        {"rifles = \"*\" \"rifles(rifle)\" = \"*\"", "rifle", true, true, ""},
        {"rifles = \"*\" \"rifles(rifle)\" = \"*sp_scope\"", "rifle", true, true, "sp_scope"},
        {"rifles = \"*\" \"rifles(rifle)\" = \"*sp_scope\"", "other_rifle", false, false, ""},
        {"rifles = \"*+\" \"rifles(rifle)\" = \"+*x\"", "rifle", true, false, ""},   // the first character counts
        {"rifles = \"-\" \"rifles(rifle)\" = \"*\"", "rifle", false, false, ""},
        {"rifles = \"\" \"rifles(rifle)\" = \"*\"", "rifle", false, false, ""},
        {"\"rifles(rifle)\" = \"*\"", "rifle", false, false, ""},                  // category missing
        {"rifles = \"*\" \"rifles(rifle)\" = \"-\"", "rifle", false, false, ""},
        {"calls = \"+\"", "rifle", false, false, ""},
        {"calls = \"*\" \"calls(call)\" = \"*\"", "call", true, true, ""},
        {"rifles = \"+\" calls = \"+\"", "loose", false, false, ""},            // a record without category
        {"rifles = \"*\" \"rifles(a_very_long_record_name_that_makes_the_key_longer_than_the_limit)\" = \"*\"",
         "a_very_long_record_name_that_makes_the_key_longer_than_the_limit", false, false, ""},
        {"rifles = \"*\" \"rifles(a_very_long_record_name_that_makes_the_key_longer_than_t\" = \"*\"",
         "a_very_long_record_name_that_makes_the_key_longer_than_the_limit", true, true, ""},   // the cut key
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.keys) + " / " + c.record);
        const gear_section_t gear(section(c.keys));
        // An absent section offers everything, so going on without one would make the rows below
        // fail for a misleading reason.
        ASSERT_TRUE(gear.present());
        EXPECT_EQ(gear.available(record(c.record)), c.available);
        EXPECT_EQ(gear.preselected(record(c.record)), c.preselected);
        // The expected value for no scope is an empty string; EXPECT_STREQ would tell a null
        // pointer apart from it.
        EXPECT_STREQ(gear.preselected_scope(record(c.record)), c.scope);
    }
}

TEST_F(gear_section_rules_t, no_section_offers_everything_and_preselects_nothing)
{
    const gear_section_t gear(nullptr);
    EXPECT_FALSE(gear.present());
    // "loose" has no category and is refused once a section exists, yet it is offered here.
    EXPECT_TRUE(gear.available(record("loose")));
    EXPECT_FALSE(gear.preselected(record("rifle")));
    EXPECT_TRUE(gear.scopes_open());
    EXPECT_TRUE(gear.secondary_slot());
    EXPECT_EQ(gear.mark("rifles"), 0);
    EXPECT_FALSE(gear.available(nullptr));
    // A null record is refused both without a section and with an empty one.
    EXPECT_FALSE(gear_section_t(section("")).available(nullptr));
}

TEST_F(gear_section_rules_t, scopes_and_second_slot_are_closed_unless_opened)
{
    struct case_t {
        const char* keys;
        bool scopes;
        bool second;
    };
    // Scopes open on a leading '+', so "+all" opens them and "*" does not. The second slot takes 1
    // as well as true.
    for (const case_t& c : {case_t{"", false, false}, case_t{"scopes = \"+\" secondary_slot = true", true, true},
                            case_t{"scopes = \"*\" secondary_slot = false", false, false},
                            case_t{"scopes = \"+all\" secondary_slot = 1", true, true}}) {
        SCOPED_TRACE(c.keys);
        const gear_section_t gear(section(c.keys));
        EXPECT_EQ(gear.scopes_open(), c.scopes);
        EXPECT_EQ(gear.secondary_slot(), c.second);
    }
}

TEST_F(gear_section_rules_t, item_keys_are_cut_at_63_characters)
{
    char key[gear_key_size];
    EXPECT_TRUE(gear_section_t::item_key(key, sizeof key, "rifles", "303_british_bolt"));
    EXPECT_STREQ(key, "rifles(303_british_bolt)");
    // The whole key would have 4 + 60 + 1 = 65 characters. The cut keeps "cat(" and 59 of the 60
    // letters, and the result reports the loss.
    const std::string record(60, 'r');
    EXPECT_FALSE(gear_section_t::item_key(key, sizeof key, "cat", record.c_str()));
    EXPECT_EQ(std::string(key), "cat(" + record.substr(0, 59));
    // The longest key that fits: 2 + 60 + 1 = 63 characters, closing parenthesis included.
    EXPECT_TRUE(gear_section_t::item_key(key, sizeof key, "c", std::string(60, 'r').c_str()));   // 63 exactly
    EXPECT_EQ(std::string(key).size(), 63u);
    // With no room at all the call has to fail; the buffer's content is not looked at afterwards.
    EXPECT_FALSE(gear_section_t::item_key(key, 0, "a", "b"));
}

// The copy replaces what "__dpool" held, keeps the pool's one "gear" object and leaves the file's
// section alone.
TEST_F(gear_section_rules_t, a_file_section_is_copied_over_the_pool_section)
{
    def_pool_t dpool;
    EXPECT_FALSE(gear_section_t::copy_to_dpool(nullptr, &dpool));
    EXPECT_EQ(dpool.count(), 0);
    // The second section() call empties the pool the first source lived in, so the first copy has
    // to stand on its own.
    ASSERT_TRUE(gear_section_t::copy_to_dpool(section("rifles = \"+\" old = \"1\""), &dpool));
    ASSERT_TRUE(gear_section_t::copy_to_dpool(section("calls = \"*\" \"calls(call)\" = \"*\""), &dpool));
    ASSERT_EQ(dpool.count(), 1);
    const gear_section_t copied = gear_section_t::of_dpool(&dpool);
    ASSERT_TRUE(copied.present());
    // Keys of the first copy are gone: the second replaces the section instead of merging into it.
    EXPECT_EQ(copied.mark("rifles"), 0);
    EXPECT_EQ(copied.section->get_value("old"), nullptr);
    EXPECT_TRUE(copied.preselected(record("call")));
    // The pool holds an object of its own, not a pointer to the file's section.
    EXPECT_NE(copied.section, sections.find("gear"));
    EXPECT_FALSE(gear_section_t::of_dpool(nullptr).present());
}

}  // namespace
