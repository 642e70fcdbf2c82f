// The AI areas of "areas.ai": the reader's layout and checks (a count past the bytes refused, a
// small stated table size harmless), the rating's type filter, the 500-unit floor and the
// earlier area keeping a tie, and the environment's message for a damaged file.
#include "ai/environment/ai_areas.h"

#include <string>
#include <vector>

#include "ai/environment/ai_environment.h"
#include "testkit/areas_ai.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

area_record_t area_at(float x, float z, float radius, float food, float water, uint32_t type = 0)
{
    area_record_t a;
    a.centre[0] = x;
    a.centre[2] = z;
    a.radius = radius;
    a.food = food;
    a.water = water;
    a.type = type;
    return a;
}

class ai_areas_fixture_t : public host_fixture_t {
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

    // Reads the bytes; the reason of a refusal lands in why.
    bool read(ai_areas_t* areas, const std::string& bytes)
    {
        return areas->read(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()), why, sizeof why);
    }
    // Reads the areas as the writer writes them.
    void read_areas(ai_areas_t* areas, const std::vector<area_record_t>& records)
    {
        ASSERT_TRUE(read(areas, areas_ai_bytes(records))) << why;
    }

    char why[ai_area_reason_size] = {};
};

class ai_areas_t_read : public ai_areas_fixture_t {};

TEST_F(ai_areas_t_read, swaps_the_extra_values_and_takes_the_flags_from_food_and_water)
{
    area_record_t a = area_at(10, 20, 30, 0.0f, 2.0f, 7);
    a.centre[1] = 5;
    a.extra[0] = 1.5f;
    a.extra[1] = 2.5f;
    ai_areas_t areas;
    read_areas(&areas, {a, area_at(0, 0, 1, 0.25f, -1.0f)});
    ASSERT_EQ(areas.count, 2u);
    const ai_area_t& water = areas.areas[0];
    EXPECT_EQ(water.centre, vec3(10, 5, 20));
    EXPECT_EQ(water.radius, 30.0f);
    EXPECT_EQ(water.extra[0], 2.5f);
    EXPECT_EQ(water.extra[1], 1.5f);
    EXPECT_EQ(water.type, 7u);
    EXPECT_EQ(water.flags, ai_area_water);
    EXPECT_EQ(areas.areas[1].flags, ai_area_food);
}

// The header's table size is not trusted: a size of one record with three records in the file
// still gives three areas, written inside their table (the sanitizer watches), and a count that
// runs past the bytes is refused.
TEST_F(ai_areas_t_read, sizes_the_table_by_the_count_and_refuses_a_count_past_the_bytes)
{
    std::string bytes = areas_ai_bytes({area_at(1, 0, 1, 1, 0), area_at(2, 0, 1, 1, 0), area_at(3, 0, 1, 1, 0)});
    bytes[4] = 36;   // stated table size: one record
    bytes[5] = bytes[6] = bytes[7] = 0;
    ai_areas_t areas;
    ASSERT_TRUE(read(&areas, bytes)) << why;
    ASSERT_EQ(areas.count, 3u);
    EXPECT_EQ(areas.areas[2].centre.x, 3.0f);

    struct damaged_case_t {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const damaged_case_t cases[] = {
        {"header_cut", bytes.substr(0, 7), "7 bytes, shorter than the header"},
        {"last_record_cut", bytes.substr(0, bytes.size() - 1), "3 areas need 116 bytes, the file has 115"},
        {"count_wraps", std::string("\xff\xff\xff\x7f\0\0\0\0", 8) + bytes.substr(8),
         "2147483647 areas need 77309411300 bytes, the file has 116"},
    };
    for (const damaged_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(read(&areas, c.bytes));
        EXPECT_STREQ(why, c.reason);
        EXPECT_EQ(areas.count, 0u);
        EXPECT_EQ(areas.areas, nullptr);
    }
}

class ai_areas_t_rating : public ai_areas_fixture_t {};

// The request stands at the origin and wants food and water, each weighing 1.
ai_area_request_t request_at_origin(u8 wanted, u32 type = 0)
{
    return ai_area_request_t{vec3(0, 0, 0), wanted, 1.0f, 1.0f, type, ai_no_area};
}

TEST_F(ai_areas_t_rating, divides_by_the_distance_to_the_edge_but_never_by_less_than_500)
{
    ai_areas_t areas;
    //   0: edge 100 from the origin, rated as 500 away      food 1 -> 1 / 500
    //   1: edge 1000 away                                   food 4 -> 4 / 1000
    //   2: edge 2000 away, food 1 and water 3               -> 4 / 2000
    read_areas(&areas, {area_at(300, 0, 200, 1, 0), area_at(0, 1500, 500, 4, 0), area_at(-2100, 0, 100, 1, 3)});
    const ai_area_request_t both = request_at_origin(ai_area_food | ai_area_water);
    struct rating_t {
        const char* name;
        u32 area;
        f32 score;
    };
    const rating_t ratings[] = {{"near_edge_floored", 0, 0.002f}, {"far", 1, 0.004f}, {"food_and_water", 2, 0.002f}};
    for (const rating_t& r : ratings) {
        SCOPED_TRACE(r.name);
        f32 score = -1.0f;
        ASSERT_TRUE(areas.rate_area(areas.areas[r.area], both, &score));
        EXPECT_NEAR(score, r.score, 1e-6f);
    }
    ai_area_request_t request = both;
    ASSERT_TRUE(areas.find_best_area(&request));
    EXPECT_EQ(request.chosen, 1u);
}

TEST_F(ai_areas_t_rating, serves_only_what_an_area_has_and_its_type)
{
    ai_areas_t areas;
    //   0: water only (food 0, water 2), any type
    //   1: food, type 3 only
    read_areas(&areas, {area_at(1000, 0, 0, 0, 2), area_at(-1000, 0, 0, 5, 0, 3)});
    struct request_case_t {
        const char* name;
        u8 wanted;
        u32 type;
        bool found;
        u32 chosen;
    };
    const request_case_t cases[] = {
        {"water_from_the_water_area", ai_area_water, 0, true, 0},
        {"food_of_another_type", ai_area_food, 2, false, ai_no_area},
        {"food_of_its_type", ai_area_food, 3, true, 1},
        {"water_of_type_3", ai_area_water, 3, true, 0},
        {"nothing_wanted", 0, 3, false, ai_no_area},
    };
    for (const request_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ai_area_request_t request = request_at_origin(c.wanted, c.type);
        EXPECT_EQ(areas.find_best_area(&request), c.found);
        EXPECT_EQ(request.chosen, c.chosen);
    }
}

TEST_F(ai_areas_t_rating, an_equal_score_keeps_the_earlier_area_and_no_areas_find_none)
{
    ai_areas_t areas;
    ai_area_request_t request = request_at_origin(ai_area_food);
    EXPECT_FALSE(areas.find_best_area(&request));
    // Mirror images at the same distance with the same food.
    read_areas(&areas, {area_at(0, -700, 0, 0, 1), area_at(0, 3000, 100, 1, 0), area_at(0, -3000, 100, 1, 0)});
    ASSERT_TRUE(areas.find_best_area(&request));
    EXPECT_EQ(request.chosen, 1u);
}

// The environment reports a damaged file with its path and reason and keeps no areas; a good
// file replaces them.
TEST_F(ai_areas_t_read, the_environment_reports_a_damaged_file_and_keeps_no_areas)
{
    const std::string good = areas_ai_bytes({area_at(1, 0, 1, 1, 0), area_at(2, 0, 1, 1, 0)});
    write_file("/maps/t/areas.ai", good);
    write_file("/maps/t/cut.ai", good.substr(0, 50));
    ai_environment_t environment;
    ASSERT_TRUE(environment.load_areas("/maps/t/areas.ai"));
    EXPECT_EQ(environment.areas.count, 2u);
    host_messages_reset();
    EXPECT_FALSE(environment.load_areas("/maps/t/cut.ai"));
    EXPECT_EQ(log_count_containing(msg_error, "cannot load ai_areas file (/maps/t/cut.ai) (2 areas need 80 bytes, the file has 50)"), 1);
    EXPECT_FALSE(environment.load_areas("/maps/t/none.ai"));
    EXPECT_EQ(log_count_containing(msg_error, "cannot load ai_areas file (/maps/t/none.ai) (no such file)"), 1);
    EXPECT_EQ(environment.areas.count, 0u);
    vec3 centre;
    f32 radius = 0.0f;
    EXPECT_FALSE(environment.get_area(0, &centre, &radius));
}

}  // namespace
