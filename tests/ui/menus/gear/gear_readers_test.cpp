// The gear readers over the equipment file: only records whose category and own key are both
// marked '*' reach the gear pool, in the file's order, weapons with the scope the section names;
// and the five steps a starting screen runs with a file's "gear".
#include "ui/menus/gear/gear_readers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module/module.h"
#include "testkit/screen_kit.h"
#include "testkit/testkit.h"
#include "tests/data/shipped_data.h"
#include "tests/support/module_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* gear_readers_bases = R"(
weapon_base { }
eqitem_base { }
rifle_base : weapon_base { }
weapon_scope { }
)";

const std::string long_record(70, 'x');   // its item key is cut, so no section names it

class gear_readers_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        write_file("/saves/keep", "");
        write_file("/defs/equipment_bases.def", gear_readers_bases);
        const std::string long_body = "category = \"rifles\" short = \"long\"";
        write_file("/defs/equipment.def",
                   screen_equipment_def({{"30-06_bolt", "rifle_base", "category = \"rifles\" scope = \"scope_4x\""},
                                         {"binocs", "eqitem_base", "category = \"optics\" short = \"binoculars\""},
                                         {"303_british_bolt", "rifle_base", "category = \"rifles\" short = \"303\""},
                                         {"recurve", "weapon_base", "category = \"bows\""},
                                         {"map", "eqitem_base", "category = \"misc\""},
                                         {"sp_scope", "weapon_scope", "category = \"rifles\" short = \"spotting\""},
                                         {long_record.c_str(), "rifle_base", long_body.c_str()}}));
        ASSERT_GE(game_module_data_init(), 1u);
        profile = game_get_profile();
        ASSERT_NE(profile, nullptr);
    }
    void TearDown() override
    {
        (void)game_module_data_release();
        game_module_data_unload();
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // A mission text with the gear section's keys.
    static std::string mission(const std::string& gear_keys)
    {
        return "general { name = \"m\" }\ngear { " + gear_keys + " }\n";
    }
    // The gear pool as "name" or "name/scope" for weapons, in its order.
    std::vector<std::string> gear_pool() const
    {
        std::vector<std::string> out;
        for (const def_obj_t* o : profile->gear.objects) {
            const char* scope = o->based_on("weapon_base") ? o->get_value("scope") : nullptr;
            out.push_back(std::string(o->get_name()) + (scope ? std::string("/") + scope : ""));
        }
        return out;
    }

    pprofile_t* profile = nullptr;
};

using names_t = std::vector<std::string>;

TEST_F(gear_readers_t, only_records_marked_twice_are_preselected_in_file_order)
{
    struct case_t {
        const char* what;
        std::string keys;
        names_t pool;
    };
    const case_t cases[] = {
        {"a '+' category with '*' records", "rifles = \"+\" \"rifles(303_british_bolt)\" = \"*\" optics = \"+\" \"optics(binocs)\" = \"*\"", {}},
        {"a '*' category with a '+' record", "rifles = \"*\" \"rifles(303_british_bolt)\" = \"+\"", {}},
        {"a weapon marked exactly '*'", "rifles = \"*\" \"rifles(303_british_bolt)\" = \"*\"", {"303_british_bolt/"}},
        {"weapons, then items, each in file order",
         "rifles = \"*\" \"rifles(303_british_bolt)\" = \"*sp_scope\" \"rifles(30-06_bolt)\" = \"*\" optics = \"*\" "
         "\"optics(binocs)\" = \"*\" misc = \"*\" \"misc(map)\" = \"*\" bows = \"+\" \"bows(recurve)\" = \"*\"",
         {"30-06_bolt/", "303_british_bolt/sp_scope", "binocs", "map"}},
        {"a scope naming no record is kept", "rifles = \"*\" \"rifles(30-06_bolt)\" = \"*nothing\"", {"30-06_bolt/nothing"}},
        {"a scope record is no weapon", "rifles = \"*\" \"rifles(sp_scope)\" = \"*\"", {}},
        {"a key over 63 characters", "rifles = \"*\" \"rifles(" + long_record + ")\" = \"*\"", {}},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        def_pool_t file;
        ASSERT_TRUE(file.read_from(mission(c.keys).c_str(), -1, "m.def"));
        ASSERT_TRUE(take_file_gear(&file));
        EXPECT_EQ(gear_pool(), c.pool);
    }
}

// The clones are whole records: the profile's gear carries the record's keys, the weapon's
// "scope" replaced by the section's choice.
TEST_F(gear_readers_t, clones_carry_the_record_keys_and_the_sections_scope)
{
    def_pool_t file;
    ASSERT_TRUE(file.read_from(mission("rifles = \"*\" \"rifles(30-06_bolt)\" = \"*\" optics = \"*\" \"optics(binocs)\" = \"*x\"").c_str(),
                               -1, "m.def"));
    ASSERT_TRUE(take_file_gear(&file));
    ASSERT_EQ(profile->gear.count(), 2);
    EXPECT_STREQ(profile->gear.get(0)->get_value("scope"), "");
    EXPECT_STREQ(profile->gear.get(0)->get_value("category"), "rifles");
    EXPECT_EQ(profile->gear.get(1)->get_value("scope"), nullptr);   // items carry no scope
    EXPECT_STREQ(profile->gear.get(1)->get_value("short"), "binoculars");
    EXPECT_TRUE(profile->gear.get(1)->based_on("eqitem_base"));
}

// Without a copied section, or without the equipment file, the readers add nothing.
TEST_F(gear_readers_t, nothing_is_preselected_without_a_copied_section_or_the_file)
{
    preselect_gear_weapons();
    preselect_gear_items();
    EXPECT_EQ(profile->gear.count(), 0);

    def_obj_t* gear = game_get_dpool()->find("gear", -1, true);
    ASSERT_NE(gear, nullptr);
    ASSERT_TRUE(gear->set_value("rifles", "*"));
    ASSERT_TRUE(gear->set_value("rifles(30-06_bolt)", "*"));
    std::filesystem::remove(data_dir + "/defs/equipment.def");
    preselect_gear_weapons();
    EXPECT_EQ(profile->gear.count(), 0);
}

// The five steps: the file's section replaces the copied one and the gear pool starts empty; a
// file without "gear" is refused and changes nothing.
TEST_F(gear_readers_t, a_file_gear_replaces_the_copied_section_and_the_gear_pool)
{
    def_pool_t first, second, none;
    ASSERT_TRUE(first.read_from(mission("misc = \"*\" \"misc(map)\" = \"*\" secondary_slot = true").c_str(), -1, "a.def"));
    ASSERT_TRUE(second.read_from(mission("optics = \"*\" \"optics(binocs)\" = \"*\"").c_str(), -1, "b.def"));
    ASSERT_TRUE(none.read_from("general { name = \"n\" }\n", -1, "n.def"));
    ASSERT_TRUE(take_file_gear(&first));
    EXPECT_EQ(gear_pool(), names_t{"map"});

    EXPECT_FALSE(take_file_gear(&none));
    EXPECT_FALSE(take_file_gear(nullptr));
    EXPECT_EQ(gear_pool(), names_t{"map"});
    EXPECT_TRUE(gear_section_t::of_dpool(game_get_dpool()).secondary_slot());

    ASSERT_TRUE(take_file_gear(&second));
    EXPECT_EQ(gear_pool(), names_t{"binocs"});
    const gear_section_t copied = gear_section_t::of_dpool(game_get_dpool());
    EXPECT_FALSE(copied.secondary_slot());
    EXPECT_EQ(copied.mark("misc"), 0);
    EXPECT_EQ(game_get_dpool()->count(), 1);
}

// The shipped equipment: every weapon and item has a gear category, and the test range's rifle
// reaches the gear pool with the spotting scope and the keys the equipment screens read.
TEST_F(gear_readers_t, the_shipped_test_range_rifle_is_preselected_with_its_scope)
{
    constexpr const char* folders[] = {"defs"};
    copy_shipped_folders(data_dir, folders);
    def_pool_t* shipped = def_pool_load("/defs/equipment.def");
    ASSERT_NE(shipped, nullptr);
    for (const def_obj_t* record : shipped->objects)
        if (record->based_on("weapon_base") || record->based_on("eqitem_base")) {
            EXPECT_STRNE(record->get_dvalue("category", ""), "") << record->get_name();
        }
    const def_obj_t* scope = shipped->find("sp_scope");
    ASSERT_NE(scope, nullptr);
    EXPECT_TRUE(scope->based_on("weapon_scope"));
    delete shipped;

    def_pool_t file;
    ASSERT_TRUE(file.read_from(mission("rifles = \"*\" \"rifles(303_british_bolt)\" = \"*sp_scope\"").c_str(), -1, "m.def"));
    ASSERT_TRUE(take_file_gear(&file));
    EXPECT_EQ(gear_pool(), names_t{"303_british_bolt/sp_scope"});
    const def_obj_t* rifle = profile->gear.get(0);
    EXPECT_TRUE(rifle->get_bool("public", false));
    EXPECT_TRUE(rifle->get_bool("scoped", false));
    EXPECT_GT(rifle->get_int("zero_range", 0), 0);
    EXPECT_STRNE(rifle->get_dvalue("short", ""), "");
    EXPECT_STRNE(rifle->get_dvalue("icon", ""), "");
}

}  // namespace
