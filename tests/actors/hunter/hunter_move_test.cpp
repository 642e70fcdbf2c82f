// The hunter's ground contact at the frame rates players run (tests/actors/hunter/hunt_fixture.h):
// walking keeps him on the ground, standing he does not creep, and only a fall faster than 750
// units a second kills.
#include <cmath>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "tests/actors/hunter/hunt_fixture.h"

namespace {

using hunt_input::held;

constexpr i32 imp_forward = 0x64, imp_left = 0x66;

struct frame_rate_case_t {
    const char* name;
    f32 hertz;   // headless frames a second
};

const frame_rate_case_t frame_rates[] = {
    {"20_hz", 20.0f},
    {"60_hz", 60.0f},
    {"144_hz", 144.0f},
};

// The hunt's map as rolling ground: heights of up to 30 units up and down over 600 units, slopes
// of at most 1 in 3, so that every stride takes the body's stair step up or down.
class hunter_move_rate_t : public hunt_fixture_t, public testing::WithParamInterface<frame_rate_case_t> {
protected:
    void write_more_data() override
    {
        map_source_t s;
        s.width = 21;
        s.depth = 21;
        s.spacing = 100.0f;
        for (u32 j = 0; j < s.depth; ++j)
            for (u32 i = 0; i < s.width; ++i)
                s.heights.push_back(30.0f * std::sin(static_cast<f32>(i) * 1.05f) * std::cos(static_cast<f32>(j) * 0.9f));
        s.cell_size = 500;
        std::vector<map_file_t> files;
        std::string why;
        ASSERT_TRUE(map_build(s, &files, &why)) << why;
        for (const map_file_t& f : files) write_file("/maps/flat/" + f.name, f.bytes);
    }

    // Frames of the given game time at the case's rate.
    void run_seconds(f32 seconds, hunter_t* h, f32* lowest_fall)
    {
        const int frames = static_cast<int>(seconds * GetParam().hertz + 0.5f);
        for (int i = 0; i < frames; ++i) {
            run_frames(1);
            if (lowest_fall && h->body && h->body->working.velocity.y < *lowest_fall) *lowest_fall = h->body->working.velocity.y;
        }
    }
};

// From the mission's start: forward and a left turn held for 10 s walk a circle of some 150
// units' radius over the rolling ground (a turn of 50 degrees a second), then 10 s standing, then
// two drops from above the ground where he stands.
//
//      y over the ground
//    750 +  drop of 700 units: some 830 units a second at the ground, fatal
//    500 +  drop of 450 units: some 660 units a second, survived
//     50 +  the geom's centre standing on the ground
TEST_P(hunter_move_rate_t, walks_ten_seconds_alive_stands_still_and_dies_only_of_a_fast_fall)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    host_time_use_fixed(1.0f / GetParam().hertz);
    run_seconds(0.5f, h, nullptr);

    held[imp_forward] = 1.0f;
    held[imp_left] = 1.0f;
    f32 lowest_fall = 0.0f;
    const vec3 from = h->position;
    run_seconds(10.0f, h, &lowest_fall);
    held.clear();
    EXPECT_FALSE(h->is_dead());
    EXPECT_GT((h->position - from).length(), 20.0f);   // he walked
    EXPECT_GT(lowest_fall, -100.0f);   // no fall builds up over the strides

    run_seconds(1.0f, h, nullptr);   // the last stride ends
    const vec3 rest = h->position;
    const f32 ground = rest.y;
    run_seconds(10.0f, h, nullptr);
    EXPECT_LT((h->position - rest).length(), 0.01f);
    EXPECT_FALSE(h->is_dead());

    const vec3 survivable(rest.x, ground + 450.0f, rest.z);
    h->geom->set_position(&survivable);
    run_seconds(3.0f, h, nullptr);
    EXPECT_FALSE(h->is_dead());
    EXPECT_NEAR(h->position.y, ground, 1.5f);

    const vec3 fatal(rest.x, ground + 700.0f, rest.z);
    h->geom->set_position(&fatal);
    run_seconds(3.0f, h, nullptr);
    EXPECT_TRUE(h->is_dead());
}

INSTANTIATE_TEST_SUITE_P(rates, hunter_move_rate_t, testing::ValuesIn(frame_rates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

class hunter_off_the_map_t : public hunt_fixture_t {};

// Beyond the level's edge there is no ground to land on and no contact to end the fall: once it
// has carried the hunter 500 units under the lowest ground of the map (the flat map, at y 0),
// it ends as a fatal fall. A fall of some 360 units does not yet.
TEST_F(hunter_off_the_map_t, a_fall_far_below_the_lowest_ground_ends_in_death)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    run_frames(10);
    const vec3 beyond(-1000.0f, 50.0f, 1000.0f);
    h->geom->set_position(&beyond);
    run_frames(72);   // 1.2 s
    EXPECT_FALSE(h->is_dead());
    EXPECT_LT(h->position.y, -250.0f);
    run_frames(120);
    EXPECT_TRUE(h->is_dead());
    EXPECT_GT(h->position.y, -2000.0f);   // it ended soon after it passed the mark
}

}  // namespace
