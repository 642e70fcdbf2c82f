// A mission's area by its name, as the level, the editor and the screens read it: one plain word
// picks "map_areas.<name>" of the game definitions; a name the level refuses picks nothing, even
// where the name read as a path would find another object.
#include <gtest/gtest.h>

#include <string>

#include "module/base/mission_area.h"
#include "tests/support/module_host.h"
#include "testkit/testkit.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

TEST(mission_area_name_t, a_plain_word_is_usable_and_a_separator_dot_or_control_character_is_not)
{
    for (const char* name : {"demo_hunt", "frontend", "Valley 2", "x"}) EXPECT_TRUE(mission_area_name_ok(name)) << name;
    for (const char* name : {"", "demo_hunt.weather", ".", "../saves", "a/b", "/maps", "a\\b", "tab\there", "line\n",
                             "\x1f"})
        EXPECT_FALSE(mission_area_name_ok(name)) << name;
    EXPECT_FALSE(mission_area_name_ok(nullptr));
}

class mission_area_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
    }
    void TearDown() override
    {
        defs.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    host_api_t table{};
    def_pool_t defs;
};

TEST_F(mission_area_t, only_a_usable_name_finds_its_area)
{
    ASSERT_TRUE(defs.read_from("map_areas { valley { name = \"Valley\" weather { fog { name = \"Fog\" } } } }", -1,
                               "game.def"));
    const def_obj_t* valley = mission_area(&defs, "valley");
    ASSERT_NE(valley, nullptr);
    EXPECT_STREQ(valley->get_dvalue("name", ""), "Valley");
    EXPECT_EQ(mission_area(&defs, "VALLEY"), valley) << "names compare as every look-up compares them";
    // Read as a path these would find the area's weathers and one weather.
    EXPECT_NE(defs.find("map_areas.valley.weather.fog"), nullptr);
    EXPECT_EQ(mission_area(&defs, "valley.weather"), nullptr);
    EXPECT_EQ(mission_area(&defs, "valley.weather.fog"), nullptr);
    EXPECT_EQ(mission_area(&defs, ""), nullptr);
    EXPECT_EQ(mission_area(&defs, "moon"), nullptr);
    EXPECT_EQ(mission_area(nullptr, "valley"), nullptr);
    EXPECT_EQ(mission_area(&defs, std::string(300, 'v').c_str()), nullptr) << "a name past the path's room";
}

}  // namespace
