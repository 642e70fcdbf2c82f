// The no-weather area: its rotated box against points, the radius and measure the environment
// picks the nearest area by, and its outline for the editor.
#include "environment/weather/no_weather_area.h"

#include <cmath>
#include <string>

#include "tests/environment/weather/weather_fixture.h"
#include "tolv/edit_draw_list.h"

namespace {

// Width 2, height 1, depth 4 (half extents 50, 25, 100 along local x, y, z) at (1000, 0, 0),
// turned left by 90 degrees: local x points to world -z, local z to world +x.
//
//        z
//        ^        +------------------+   z = 50
//        |        |        o         |   x from 900 to 1100
//        +--> x   +------------------+   z = -50
no_weather_area_t& turned_area(no_weather_area_t& area)
{
    area.width = 2.0f;
    area.height = 1.0f;
    area.depth = 4.0f;
    area.position = vec3(1000.0f, 0.0f, 0.0f);
    area.angles = vec3(0.0f, 90.0f, 0.0f);
    area.build_geometry();
    return area;
}

struct point_case_t { const char* name; vec3 point; bool inside; };
const point_case_t point_cases[] = {
    {"centre", {1000, 0, 0}, true},
    {"along_the_long_side", {1090, 10, 0}, true},
    {"on_the_end_face", {1100, 0, 0}, true},
    {"past_the_end", {1101, 0, 0}, false},
    {"within_the_width", {1000, 0, 45}, true},
    {"past_the_width", {1000, 0, 55}, false},
    {"unturned_box_would_hold_it", {1040, 0, 80}, false},
    {"above", {1000, 26, 0}, false},
    {"below", {1000, -26, 0}, false},
};
class no_weather_area_point_t : public testing::TestWithParam<point_case_t> {};

TEST_P(no_weather_area_point_t, contains_points_of_its_turned_box)
{
    no_weather_area_t area;
    EXPECT_EQ(turned_area(area).contains(GetParam().point), GetParam().inside);
}
INSTANTIATE_TEST_SUITE_P(cases, no_weather_area_point_t, testing::ValuesIn(point_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// r = 25 x 4 x sqrt(2); the measure is the squared distance from the centre minus r².
TEST(no_weather_area_t, radius_and_measure_follow_the_largest_size)
{
    no_weather_area_t area;
    turned_area(area);
    EXPECT_NEAR(area.radius, 141.42136f, 1e-3f);
    EXPECT_NEAR(area.distance_measure(vec3(1000, 0, 0)), -20000.0f, 0.1f);
    EXPECT_NEAR(area.distance_measure(vec3(1200, 0, 0)), 20000.0f, 0.1f);
    EXPECT_NEAR(area.distance_measure(vec3(1000, 0, 141.42136f)), 0.0f, 0.1f);
}

// Two closed strips of five corners and four uprights, white; every point a corner of the
// turned box. The range ignores the factor of 25: half the largest size around the position.
class no_weather_area_test_t : public weather_fixture_t {};

TEST_F(no_weather_area_test_t, the_editor_outline_runs_over_the_turned_corners)
{
    no_weather_area_t area;
    turned_area(area);
    edit_draw_list_t list;
    area.edit_draw(0, &list);
    ASSERT_EQ(list.cmd_count, 3u);
    const edit_draw_kind_t kinds[3] = {edit_draw_kind_t::strip, edit_draw_kind_t::strip, edit_draw_kind_t::lines};
    const u32 counts[3] = {5, 5, 8};
    for (u32 c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(list.cmds[c].kind, kinds[c]);
        EXPECT_EQ(list.cmds[c].count, counts[c]);
        EXPECT_EQ(list.cmds[c].colour, 0xFFFFFFFFu);
        const vec3* p = list.points_of(&list.cmds[c]);
        for (u32 i = 0; i < list.cmds[c].count; ++i) {
            EXPECT_NEAR(std::fabs(p[i].x - 1000.0f), 100.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(p[i].y), 25.0f, 1e-3f);
            EXPECT_NEAR(std::fabs(p[i].z), 50.0f, 1e-3f);
        }
        if (kinds[c] == edit_draw_kind_t::strip) {
            EXPECT_TRUE(p[0] == p[4]) << "closed";
        }
    }
    vec3 lo, hi;
    ASSERT_TRUE(area.edit_get_range(&lo, &hi));
    EXPECT_TRUE(lo == vec3(998, -2, -2));
    EXPECT_TRUE(hi == vec3(1002, 2, 2));
    list.release();
}

}  // namespace
