// The call, the scent, the scope and the map in a running hunt (tools_fixture.h).
#include <string>
#include <vector>

#include "actors/equipment/equip_call.h"
#include "actors/equipment/equip_imap.h"
#include "actors/equipment/equip_scent.h"
#include "actors/equipment/equip_scope.h"
#include "tests/actors/equipment/tools_fixture.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"

namespace {

// Materials given to model parts, in call order.
std::vector<std::string> materials_set;
decltype(host_api_t::psm_set_material) real_set_material = nullptr;
i32 record_set_material(psm_t* psm, u32 part, const char* path)
{
    materials_set.push_back(path ? path : "");
    return real_set_material(psm, part, path);
}

// Arms of one part named "map_part", the paper the map's material goes on.
std::string map_arms_bytes()
{
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, none[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, zero, none);
    const int paper = b.add_material("/materials/paper", 1);
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    psx_box_vertices(lo, hi, root, &v, &idx);
    b.add_part("map_part", psx::part_visible, paper, 0, root, v, idx);
    b.add_variant("default", 0, 1);
    return hunter_bytes(b.bytes());
}

constexpr const char* arms_keys = "pba = \"/models/arms/arms.pba\" ";
constexpr i32 imp_zoom_in = 135;

}  // namespace

class hand_tools_hunt_t : public tools_hunt_t {
protected:
    void write_more_data() override
    {
        tools_hunt_t::write_more_data();
        write_file("/ui/tools/scope.esc", "entity \"ui.handler.ingame.scope\" { }\n");
        write_file("/ui/gmap.esc", "entity \"ui.handler.ingame.map\" { }\n");
        write_file("/defs/game.def", "map_areas { hunt { name = \"Hunt\" path = \"/maps/flat\" interactive = true\n"
                                     "  avatar = \"/scripts/profiles/player.esc\" weather_off = true\n"
                                     "  map_shd_gm = \"/materials/maps/hunt.mat\" }\n"
                                     "  az { map_shd_gm = \"/materials/maps/az.mat\" } }\n"
                                     "species { deer { index = 2 } }\n");
        write_file("/models/arms/map.psx", map_arms_bytes());
        std::string pba = arms_pba_text();
        pba.replace(pba.find("arms.psx"), 8, "map.psx");
        write_file("/models/arms/map.pba", pba);
    }

    void SetUp() override
    {
        tools_hunt_t::SetUp();
        materials_set.clear();
        real_set_material = table.psm_set_material;
        table.psm_set_material = &record_set_material;
    }

    // Frames until the item's hand state is settled, at most four seconds.
    void settle(const hand_item_t* item)
    {
        for (int i = 0; i < 240 && item->hand_state == hand_changing; ++i) run_frames(1);
    }
};

// A call without arms is only heard: its use keeps the hands busy (state 1) until both its two
// seconds and its sound are over, then it is stowed again. No use is counted.
struct silent_call_case_t {
    const char* name;
    const char* sound;
    int busy_frames;    // frames after the use it is still changing
    int done_frames;    // frames after the use it is stowed
};
const silent_call_case_t silent_call_cases[] = {
    {"one_second_sound_waits_for_the_timer", "/sounds/tools/second.ogg", 115, 125},
    {"three_second_sound_outlasts_the_timer", "/sounds/tools/three.ogg", 175, 185},
};
class hand_tools_silent_call_t : public hand_tools_hunt_t, public testing::WithParamInterface<silent_call_case_t> {};

TEST_P(hand_tools_silent_call_t, waits_for_its_time_and_its_sound)
{
    const silent_call_case_t& c = GetParam();
    equip_call_t* call = start_with<equip_call_t>("call", std::string("use_sound = \"") + c.sound + "\"");
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->arms, nullptr);
    ASSERT_TRUE(call->toggle());
    EXPECT_EQ(call->hand_state, hand_changing);
    EXPECT_STREQ(hud()->message_text, "tool");
    EXPECT_FALSE(call->toggle());
    run_frames(c.busy_frames);
    EXPECT_EQ(call->hand_state, hand_changing);
    run_frames(c.done_frames - c.busy_frames);
    EXPECT_EQ(call->hand_state, hand_stowed);
    EXPECT_EQ(call->use_count, 0);
}
INSTANTIATE_TEST_SUITE_P(cases, hand_tools_silent_call_t, testing::ValuesIn(silent_call_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// "cover_value" is held to [0, 1] and "cover_wear" to at least 0; raising the scent lowers the
// hunter's scent by the value and lets it come back at the wear.
struct cover_case_t {
    const char* name;
    const char* keys;
    f32 value, wear;
};
const cover_case_t cover_cases[] = {
    {"too_strong_and_negative", "cover_value = 1.7 cover_wear = -0.2", 1.0f, 0.0f},
    {"in_range", "cover_value = 0.5 cover_wear = 0.1", 0.5f, 0.1f},
    {"negative_value", "cover_value = -0.3 cover_wear = 2", 0.0f, 2.0f},
};
class hand_tools_cover_t : public hand_tools_hunt_t, public testing::WithParamInterface<cover_case_t> {};

TEST_P(hand_tools_cover_t, clamps_its_value_and_wear)
{
    const cover_case_t& c = GetParam();
    equip_scent_t* scent = start_with<equip_scent_t>("scent", std::string("cover_type = true ") + c.keys);
    ASSERT_NE(scent, nullptr);
    EXPECT_TRUE(scent->cover);
    EXPECT_FLOAT_EQ(scent->cover_value, c.value);
    EXPECT_FLOAT_EQ(scent->cover_wear, c.wear);
}
INSTANTIATE_TEST_SUITE_P(cases, hand_tools_cover_t, testing::ValuesIn(cover_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(hand_tools_hunt_t, a_cover_scent_lowers_the_hunters_scent_when_raised)
{
    equip_scent_t* scent = start_with<equip_scent_t>("scent", "cover_type = true cover_value = 0.5 cover_wear = 0.1");
    ASSERT_NE(scent, nullptr);
    hunter_t* h = hunter();
    const f32 before = h->scent_level;
    ASSERT_TRUE(scent->toggle());
    EXPECT_NEAR(h->scent_level, before - 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(h->scent_rate, 0.1f);
}

// The zoom impulse steps the scope's overlay only while the scope is raised and not suspended.
TEST_F(hand_tools_hunt_t, scope_zoom_is_ignored_while_lowered_or_suspended)
{
    equip_scope_t* scope = start_with<equip_scope_t>(
        "scope", std::string(arms_keys) + "scope = \"/ui/tools/scope.esc\" zoom_min = 2 zoom_max = 8 zoom_step = 2");
    ASSERT_NE(scope, nullptr);
    gscopehdl_t* overlay = scope->overlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_FLOAT_EQ(overlay->magnification, 2.0f);
    hunt_input::held[imp_zoom_in] = 1.0f;
    run_frames(10);
    EXPECT_FLOAT_EQ(overlay->magnification, 2.0f) << "stowed";
    hunt_input::held.clear();

    ASSERT_TRUE(scope->toggle());
    settle(scope);
    ASSERT_EQ(scope->hand_state, hand_raised);
    EXPECT_TRUE(ui_window_of(scope->window)->visible);
    EXPECT_FALSE(scope->draw_arms);
    run_frames(2);
    scope->set_suspended(true);
    hunt_input::held[imp_zoom_in] = 1.0f;
    run_frames(10);
    EXPECT_FLOAT_EQ(overlay->magnification, 2.0f) << "suspended";
    scope->set_suspended(false);
    run_frames(10);   // past the overlay's delay after it is applied again
    EXPECT_GT(overlay->magnification, 2.0f) << "raised";
    hunt_input::held.clear();

    const vec3 before = hunter()->angles;
    ASSERT_TRUE(scope->toggle());
    EXPECT_FALSE(ui_window_of(scope->window)->visible);
    EXPECT_TRUE(scope->draw_arms);
    const vec3 after = hunter()->angles;
    EXPECT_LE(std::fabs(after.x - before.x), 1.0f);
    EXPECT_LE(std::fabs(after.y - before.y), 1.0f);
}

// The map window ("/ui/gmap.esc") shows while the map is raised; suspended, its root view is
// parked at (0, 768) below the screen and the arms are not drawn.
TEST_F(hand_tools_hunt_t, the_map_window_follows_the_hands_and_parks_while_suspended)
{
    equip_imap_t* map = start_with<equip_imap_t>("imap", arms_keys);
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->window, nullptr);
    ui_window_t* w = ui_window_of(map->window);
    EXPECT_FALSE(w->visible);
    ASSERT_TRUE(map->toggle());
    settle(map);
    EXPECT_TRUE(w->visible);
    map->set_suspended(true);
    f32 x = -1.0f, y = -1.0f;
    w->root->position(&x, &y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, equip_map_parked_y);
    EXPECT_FALSE(map->draw_arms);
    map->set_suspended(false);
    w->root->position(&x, &y);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_TRUE(map->draw_arms);
    ASSERT_TRUE(map->toggle());
    EXPECT_FALSE(w->visible);
}

// The paper in the hands takes the "map_shd_gm" of the context's area, and "az"'s without one.
TEST_F(hand_tools_hunt_t, the_map_shows_the_areas_material_or_azs_without_an_area)
{
    equip_imap_t* map = start_with<equip_imap_t>("imap", "pba = \"/models/arms/map.pba\"");
    ASSERT_NE(map, nullptr);
    ASSERT_FALSE(materials_set.empty());
    EXPECT_EQ(materials_set.back(), "/materials/maps/hunt.mat");
    def_obj_t* context = game_get_context();
    ASSERT_TRUE(context->remove("area"));
    pprofile_t* profile = game_get_profile();
    map->load(profile->gear.find("tool"));
    EXPECT_EQ(materials_set.back(), "/materials/maps/az.mat");
}
