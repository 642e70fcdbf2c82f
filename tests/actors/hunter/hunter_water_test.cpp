// The hunter in a hunt whose ground lies under a pond: deep water at x below 200 (100 units),
// shallower water at x from 300 (60 units). Going prone into water deeper than 10 raises a
// moving hunter to crouch, standing in 85 or more drowns him, and his steps ripple the water.
#include <string>

#include "actors/hunter/hunter.h"
#include "environment/environment.h"
#include "module/module.h"
#include "tests/actors/hunter/hunter_data.h"
#include "tests/environment/utility/water_fixture.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_pool.h"
#include "tools/map_writer.h"

namespace {

constexpr f32 surface_y = 100.0f;

// 5 x 5 samples 100 apart: y 0 where x <= 200, y 40 where x >= 300; one matter.
std::vector<map_file_t> stepped_ground()
{
    map_source_t s;
    s.width = 5;
    s.depth = 5;
    s.spacing = 100.0f;
    for (u32 j = 0; j < 5; ++j)
        for (u32 i = 0; i < 5; ++i) s.heights.push_back(i >= 3 ? 40.0f : 0.0f);
    s.cell_size = 200;
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

class hunter_water_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/scripts/helpers/game_support.esc", "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        write_file("/defs/game.def", "map_areas { hunt { name = \"Hunt\" path = \"/maps/wet\" interactive = true\n"
                                     "  avatar = \"/scripts/profiles/player.esc\" weather_off = true } }\n");
        write_file("/maps/wet/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/wet\" } }\n"
                                          "entity \"utility.water\" { evalues { \"path\" : \"/maps/pond\" } }\n"
                                          "entity \"player_start\" { evalues { \"position\" : \"350 300 200\" } }\n");
        for (const map_file_t& f : stepped_ground()) write_file("/maps/wet/" + f.name, f.bytes);
        for (const map_file_t& f : flat_sheet(5, 5, surface_y, 13)) write_file("/maps/pond/" + f.name, f.bytes);
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/missions/h.def", "general { area = \"hunt\" }\n");
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
        boot();
        run_frames(2);
        def_obj_t* context = game_get_context();
        ASSERT_TRUE(context && context->set_int("game_type", 3));
        exec("start /missions/h.def");
        for (int i = 0; i < 80 && !(bridge() && bridge()->scene_ready); ++i) run_frames(1);
        ASSERT_TRUE(bridge() && bridge()->scene_ready);
        run_frames(30);   // the start puts him on the surface; he sinks through it to the ground
        c_item_t* item = bridge()->get(slot_avatar);
        h = item ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
        ASSERT_NE(h, nullptr);
        c_item_t* w = bridge()->get(slot_water);
        water = w ? dynamic_cast<water_t*>(static_cast<entity_base_t*>(w->data)) : nullptr;
        ASSERT_NE(water, nullptr);
    }
    game_bridge_t* bridge() const { return world() ? world()->bridge : nullptr; }

    hunter_t* h = nullptr;
    water_t* water = nullptr;   // borrowed from the bridge
};

TEST_F(hunter_water_t, the_hunter_wades_to_the_ground_and_knows_the_depth)
{
    EXPECT_NEAR(h->position.y, 90.0f, 2.0f);   // standing on y 40, through the surface
    EXPECT_NEAR(h->water_depth, 60.0f, 1e-3f);
    EXPECT_NEAR(h->water_surface, surface_y, 1e-3f);
    EXPECT_EQ(h->posture, hunter_stand);
    EXPECT_FALSE(h->death_requested);
}

TEST_F(hunter_water_t, crawling_into_water_past_10_rises_to_crouch_and_only_a_moving_hunter_rises)
{
    struct case_t {
        const char* name;
        i32 move_state;
        i32 posture;
        bool drowns;   // a prone hunter drowns from 20 units on
    } cases[] = {{"moving", hunter_forward, hunter_crouch, false}, {"still", hunter_still, hunter_prone, true}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        h->apply_posture_geom(vec3(350, 58, 200), hunter_prone);   // as if crawled in from dry land
        h->posture = hunter_prone;
        h->posture_change = hunter_change_none;
        h->water_depth = hunter_dry;
        h->move_state = c.move_state;
        EXPECT_EQ(h->wade(), c.move_state != hunter_still);
        EXPECT_EQ(h->posture, c.posture);
        EXPECT_NEAR(h->water_depth, 60.0f, 1e-3f);
        EXPECT_EQ(h->death_requested != 0, c.drowns);
        h->death_requested = 0;
    }
}

TEST_F(hunter_water_t, standing_in_85_or_more_drowns)
{
    h->move_state = hunter_still;
    h->apply_posture_geom(vec3(100, 50, 200), hunter_stand);   // 100 units of water
    EXPECT_FALSE(h->wade());
    EXPECT_TRUE(h->death_requested);
    run_frames(2);
    EXPECT_EQ(h->posture, hunter_dead);
}

TEST_F(hunter_water_t, his_steps_ripple_the_water_at_its_surface)
{
    water->ripples.remove_all();
    const vec3 from(h->geom->xf.position.x, 200, h->geom->xf.position.z), to(from.x, 0, from.z);
    const cd_filter_t ground{&cd_filter_by_mode, 11};
    const cd_hit_t* hit = phys_trace(world()->physics(), &from, &to, &ground, nullptr, 0, 0);
    ASSERT_NE(hit, nullptr);
    const cd_hit_t step = *hit;
    h->footstep_pending = 1;
    h->on_contact(&step, 1);
    ASSERT_EQ(water->ripples.get_count(), 1u);
    const auto* r = static_cast<const water_ripple_rec_t*>(water->ripples.first());
    EXPECT_EQ(r->position, vec3(h->geom->xf.position.x, surface_y + 1.0f, h->geom->xf.position.z));
    h->water_depth = hunter_dry;   // on dry ground the steps leave the water alone
    h->footstep_pending = 1;
    h->on_contact(&step, 1);
    EXPECT_EQ(water->ripples.get_count(), 1u);
}

// A step on dry ground plays the footstep of the struck ground's matter (the terrain's grass). The
// mover's contact names its own primitive first and the struck ground's second; a record that
// names no struck primitive gives no matter and no step.
TEST_F(hunter_water_t, a_step_plays_the_footstep_of_the_ground_the_contact_struck)
{
    def_pool_t steps;
    ASSERT_TRUE(steps.read_from("grass { sound00 = \"/sounds/player/v.ogg\" count = 1 }", -1, "player.def"));
    constexpr i32 grass = 1;   // the map writer's terrain matter
    h->footsteps[grass] = steps.find("grass");
    h->water_depth = hunter_dry;
    // Under the pond's surface (y 100), down to the ground (y 40 where he stands).
    const vec3 from(h->geom->xf.position.x, 90, h->geom->xf.position.z), to(from.x, 0, from.z);
    const cd_filter_t ground{&cd_filter_by_mode, 11};
    const cd_hit_t* hit = phys_trace(world()->physics(), &from, &to, &ground, nullptr, 0, 0);
    ASSERT_NE(hit, nullptr);
    ASSERT_EQ(cd_hit_matter(*hit), grass);
    cd_hit_t contact = *hit;   // as the mover reports it: the hunter's box first, the ground second
    contact.feature2 = hit->feature;
    contact.feature = cd_no_feature;
    const i32 sounds = host_sound_count();
    h->footstep_pending = 1;
    h->on_contact(&contact, 1);
    EXPECT_EQ(host_sound_count(), sounds + 1);
    EXPECT_EQ(h->footstep_pending, 0);
    contact.feature2 = cd_no_feature;   // nothing struck named
    contact.feature = hit->feature;
    h->footstep_pending = 1;
    h->on_contact(&contact, 1);
    EXPECT_EQ(host_sound_count(), sounds + 1);
    h->footsteps[grass] = nullptr;   // the pool goes before the hunter
}

// A rider's orbit camera over the pond: at or below 17 above the surface it holds the water's
// colour once, and rising past that lets it fade out over 0.7 s.
TEST_F(hunter_water_t, a_riders_low_camera_holds_the_water_colour_until_it_rises)
{
    game_bridge_t* b = bridge();
    const vec3 at = h->position;
    h->tint_riding_camera(vec3(at.x, surface_y + 17.0f, at.z));
    EXPECT_EQ(b->flash_colour, 0xb0828227u);
    EXPECT_LT(b->flash_out_rate, 0.0f) << "held until released";
    b->flash_color(0xff000000u, 0.0f, -1.0f);   // another flash meanwhile
    h->tint_riding_camera(vec3(at.x, surface_y + 5.0f, at.z));
    EXPECT_EQ(b->flash_colour, 0xff000000u) << "the tint is given once, not every frame";
    h->tint_riding_camera(vec3(at.x, surface_y + 17.5f, at.z));
    EXPECT_EQ(b->flash_colour, 0xb0828227u);
    EXPECT_NEAR(b->flash_out_rate, 1.0f / 0.7f, 1e-4f) << "released over 0.7 s";
    b->flash_color(0xff000000u, 0.0f, -1.0f);
    h->tint_riding_camera(vec3(at.x, surface_y + 40.0f, at.z));
    EXPECT_EQ(b->flash_colour, 0xff000000u) << "released once";
}

}  // namespace
