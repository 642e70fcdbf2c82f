// The mission's script points: read in order from "script_points", found by name in any letter
// case, names cut at 63 characters, a facing normalised or all zero.
#include "ai/environment/ai_script_points.h"

#include <string>

#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

// Parses a small definition text into a pool, hands its section to the point list, and follows a
// name through find to an index and through get to the record. The fixture binds the module to the
// test host before the body runs and unbinds it before the base fixture is torn down.
class ai_script_points_t_load : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

TEST_F(ai_script_points_t_load, reads_points_in_order_and_finds_them_in_any_letter_case)
{
    // At 70 letters the name is 7 over the limit, so the stored name differs from the written one.
    const std::string long_name(70, 'w');
    const std::string text = "script_points {\n"
                             "  Meadow { position = (10, 20, 30) radius = 150 orientation = (0, 0, -4) }\n"
                             "  spring { position = (1, 2, 3) radius = 50 orientation = (0, 0, 0) }\n"
                             "  " + long_name + " { position = (5, 5, 5) }\n"
                             "}\n";
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from(text.c_str(), -1, "mission.def"));
    ai_script_points_t points;
    ASSERT_TRUE(points.load(pool.find("script_points")));
    ASSERT_EQ(points.count, 3u);

    const ai_script_point_t* meadow = points.get(points.find("MEADOW"));
    ASSERT_NE(meadow, nullptr);
    EXPECT_EQ(meadow->position, vec3(10, 20, 30));
    EXPECT_EQ(meadow->radius, 150.0f);
    // The written facing (0, 0, -4) has length 4, and dividing by it leaves (0, 0, -1).
    EXPECT_EQ(meadow->orientation, vec3(0, 0, -1));
    EXPECT_EQ(points.find("Spring"), 1u);
    EXPECT_EQ(points.get(1)->orientation, vec3(0, 0, 0));   // a zero facing means none

    EXPECT_EQ(std::string(points.get(2)->name), long_name.substr(0, 63));
    EXPECT_EQ(points.find(long_name.substr(0, 63).c_str()), 2u);
    // The searched name is not cut to fit: all 70 letters miss the point that their first 63 find.
    EXPECT_EQ(points.find(long_name.c_str()), ai_no_index);
    EXPECT_EQ(points.find("marsh"), ai_no_index);
    // Three points take indices 0 to 2, so 3 is the first index past the end.
    EXPECT_EQ(points.get(3), nullptr);

    // A mission without the section holds none.
    ASSERT_TRUE(points.load(nullptr));
    // The same object held three points before, so a successful load from null also drops the
    // earlier ones.
    EXPECT_EQ(points.count, 0u);
    EXPECT_EQ(points.find("meadow"), ai_no_index);
}

}  // namespace
