// Placing and picking up the bait and the blind in a running hunt on the tools' sloped map.
#include "actors/equipment/placeable.h"

#include <cmath>
#include <string>

#include "actors/equipment/equip_bait.h"
#include "actors/equipment/equip_blind.h"
#include "tests/actors/equipment/tools_fixture.h"

namespace {

// The slope's ground normal: the surface y = 0.7 x has the normal (-0.7, 1, 0) normalised.
const vec3 slope_normal(-0.7f / std::sqrt(1.49f), 1.0f / std::sqrt(1.49f), 0.0f);

void expect_near(const vec3& a, const vec3& b, float tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

using placeable_hunt_t = tools_hunt_t;

// On the slope, looking along it (heading 30, from -z towards the side): with "align2sfc" the
// bait's up axis is the ground's normal; without, it stands upright and faces the way the hunter
// looked. Either way it lies on the ground 125 units (level) ahead of the eye.
class placeable_bait_slope_t : public tools_hunt_t, public testing::WithParamInterface<bool> {};

TEST_P(placeable_bait_slope_t, lies_along_the_slope_only_with_align2sfc)
{
    const bool align = GetParam();
    equip_bait_t* bait = start_with<equip_bait_t>("bait", placeable_keys(align ? "" : "align2sfc = false"));
    ASSERT_NE(bait, nullptr);
    stand_at(1600.0f, 800.0f, 30.0f);
    const vec3 eye = vec3(1600.0f, tools_ground_y(1600.0f) + hunter_data_eye, 800.0f);
    ASSERT_TRUE(bait->toggle());
    EXPECT_TRUE(bait->placed);
    EXPECT_EQ(bait->use_count, 1);
    EXPECT_STREQ(hud()->message_text, "tool");
    vec3 level = bait->position - eye;
    level.y = 0.0f;
    EXPECT_NEAR(level.length(), placeable_reach, 0.1f);
    EXPECT_NEAR(bait->position.y, tools_ground_y(bait->position.x), 0.5f);
    const vec3 up = bait->orientation.rotate(vec3(0.0f, 1.0f, 0.0f));
    if (align) {
        expect_near(up, slope_normal, 1e-3f);
    } else {
        expect_near(up, vec3(0.0f, 1.0f, 0.0f), 1e-4f);
        (void)level.normalize();
        expect_near(bait->orientation.rotate(vec3(0.0f, 0.0f, -1.0f)), level, 1e-3f);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, placeable_bait_slope_t, testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "align2sfc" : "upright"); });

// The blind needs ground whose normal points at least 0.87 up: the slope (0.819) is refused
// with its localised key on the HUD and the blind stays carried; level ground takes it.
TEST_F(placeable_hunt_t, a_blind_on_steep_ground_is_refused_with_its_key)
{
    equip_blind_t* blind = start_with<equip_blind_t>("blind", placeable_keys());
    ASSERT_NE(blind, nullptr);
    stand_at(1600.0f, 800.0f, 0.0f);
    EXPECT_FALSE(blind->toggle());
    EXPECT_FALSE(blind->placed);
    EXPECT_STREQ(blind->refusal, placeable_too_steep);
    EXPECT_STREQ(hud()->message_text, placeable_too_steep);
    EXPECT_EQ(blind->use_count, 0);

    stand_at(600.0f, 800.0f, 0.0f);
    ASSERT_TRUE(blind->toggle());
    EXPECT_TRUE(blind->placed);
    expect_near(blind->position, vec3(600.0f, 0.0f, 800.0f - placeable_reach), 0.1f);
}

// On level ground, the hunter looking along -z: the blind's frame is the identity, so its
// climbing marker takes the model's "cam_point" 150 up and its "enter" 60 towards the hunter
// (+z); picked up, the marker is withdrawn.
TEST_F(placeable_hunt_t, a_placed_blind_lists_its_climbing_marker_at_its_bones)
{
    equip_blind_t* blind = start_with<equip_blind_t>("blind", placeable_keys());
    ASSERT_NE(blind, nullptr);
    ASSERT_NE(blind->climb.marker, nullptr);
    EXPECT_FALSE(blind->climb.listed);
    stand_at(600.0f, 800.0f, 0.0f);
    ASSERT_TRUE(blind->toggle());
    EXPECT_TRUE(blind->climb.listed);
    expect_near(blind->climb.camera, blind->position + vec3(0.0f, 150.0f, 0.0f), 0.01f);
    expect_near(blind->climb.entry, blind->position + vec3(0.0f, 0.0f, 60.0f), 0.01f);
    hunter()->view_mode = hunter_view_external;
    hunter()->position = blind->position + vec3(0.0f, 0.0f, 100.0f);
    ASSERT_TRUE(blind->can_pick_up());
    EXPECT_FALSE(blind->climb.listed);
}

// A wall right before the eye blocks the way to the spot; nothing below the spot (past the
// map's edge) leaves no ground. Each refusal has its own key.
TEST_F(placeable_hunt_t, each_refusal_names_its_cause)
{
    equip_bait_t* bait = start_with<equip_bait_t>("bait", placeable_keys());
    ASSERT_NE(bait, nullptr);
    stand_at(100.0f, 60.0f, 0.0f);   // 125 ahead along -z is past the map's edge
    EXPECT_FALSE(bait->toggle());
    EXPECT_STREQ(bait->refusal, placeable_no_ground);
    // Just before the slope, looking along +x into it: the ground rises above the eye's height.
    const float towards_x = ypr_2_cartes(vec3(0.0f, 90.0f, 0.0f)).x > 0.0f ? 90.0f : -90.0f;
    stand_at(1190.0f, 800.0f, towards_x);
    hunter()->eye_offset = vec3(0.0f, 50.0f, 0.0f);
    EXPECT_FALSE(bait->toggle());
    EXPECT_STREQ(bait->refusal, placeable_blocked);
    EXPECT_FALSE(bait->placed);
}

// In the external view the hunter reaches an item within 200 units inside a wide cone of his
// view: 190 units facing it, but not with it behind him, nor 210 units away.
TEST_F(placeable_hunt_t, external_view_picks_up_at_190_facing_not_behind)
{
    equip_bait_t* bait = start_with<equip_bait_t>("bait", placeable_keys());
    ASSERT_NE(bait, nullptr);
    stand_at(600.0f, 800.0f, 0.0f);
    ASSERT_TRUE(bait->toggle());
    hunter_t* h = hunter();
    h->view_mode = hunter_view_external;
    struct reach_case_t {
        const char* name;
        float distance;   // behind the item along +z, level with it
        float heading;    // 0 faces -z, towards the item
        bool allowed;
    };
    const reach_case_t cases[] = {
        {"behind_him", 190.0f, 180.0f, false},
        {"too_far", 210.0f, 0.0f, false},
        {"facing_at_190", 190.0f, 0.0f, true},
    };
    for (const reach_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        h->position = bait->position + vec3(0.0f, 0.0f, c.distance);
        h->angles = vec3(0.0f, c.heading, 0.0f);
        EXPECT_EQ(bait->can_pick_up(), c.allowed);
    }
    h->view_mode = hunter_view_utility;
    h->position = bait->position + vec3(0.0f, 0.0f, 10.0f);
    EXPECT_FALSE(bait->can_pick_up());
}

// While the put sound (one second) plays a use does nothing; afterwards it asks for the pick-up,
// which a hunter out of reach is refused with "@@g_dr_pick@@".
TEST_F(placeable_hunt_t, use_during_the_put_sound_does_nothing)
{
    equip_bait_t* bait = start_with<equip_bait_t>("bait", placeable_keys());
    ASSERT_NE(bait, nullptr);
    stand_at(600.0f, 800.0f, 0.0f);
    ASSERT_TRUE(bait->toggle());
    run_frames(30);
    EXPECT_FALSE(bait->toggle());
    EXPECT_FALSE(bait->pick_requested);
    EXPECT_EQ(bait->use_count, 1);
    run_frames(45);
    EXPECT_TRUE(bait->toggle());
    EXPECT_TRUE(bait->pick_requested);
}
