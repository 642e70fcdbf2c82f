// The names of the equipment the build ships. A record's "short" is what the lists, the slots,
// the HUD while browsing, the messages and the score rows show, its "long" key what the HUD shows
// in hand and the weapon screen under its picture: the two read the same, so that each weapon,
// scope, item and vehicle goes by one name, begun with a capital (or a figure) as a name is.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "testkit/testkit.h"
#include "tests/data/shipped_data.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* name_folders[] = {"defs", "scripts"};

class item_names_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        copy_shipped_folders(data_dir, name_folders);
    }
    // A definition file of the data folder; asserts that it reads.
    void read_def(const std::string& path, def_pool_t* pool)
    {
        const std::string text = read_file(path);
        ASSERT_FALSE(text.empty()) << path;
        ASSERT_TRUE(pool->read_from(text.data(), static_cast<i32>(text.size()), path.c_str())) << path;
    }
};

TEST_F(item_names_t, every_weapon_scope_item_and_vehicle_reads_its_long_name_where_its_short_one_is_shown)
{
    def_pool_t equipment;
    def_pool_t local;
    ASSERT_NO_FATAL_FAILURE(read_def("/defs/equipment.def", &equipment));
    ASSERT_NO_FATAL_FAILURE(read_def("/scripts/local.def", &local));
    const def_obj_t* texts = local.find("translate");
    ASSERT_NE(texts, nullptr);
    i32 named = 0;
    for (i32 i = 0; i < equipment.count(); ++i) {
        const def_obj_t* record = equipment.get(i);
        if (!record->get_value("category")) continue;   // not a thing a player carries
        SCOPED_TRACE(record->get_name());
        const std::string shown = record->get_dvalue("short", "");
        const std::string long_key = record->get_dvalue("long", "");
        ASSERT_FALSE(shown.empty());
        ASSERT_GT(long_key.size(), 4u);
        ASSERT_EQ(long_key.substr(0, 2), "@@");
        ASSERT_EQ(long_key.substr(long_key.size() - 2), "@@");
        const char* long_text = texts->get_value(long_key.substr(2, long_key.size() - 4).c_str());
        ASSERT_NE(long_text, nullptr) << long_key;
        EXPECT_EQ(shown, long_text);
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(shown[0]))) << shown;
        ++named;
    }
    EXPECT_EQ(named, 17);   // three weapons, two scopes, ten items, two vehicles
}

}  // namespace
