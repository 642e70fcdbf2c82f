// The water area in a running level: the depth of its column over the ground, the points that
// are not in the water, and its ripples' rings as they start, grow, fade and go.
#include <cmath>
#include <string>
#include <vector>

#include "tests/environment/utility/water_fixture.h"
#include "tolv/c_item.h"
#include "tolv/gfx_types.h"

namespace {

struct depth_case_t {
    const char* name;
    vec3 at;
    bool in_water;
    f32 depth;   // the whole column, surface 50 over ground 0
};

// Ground y 0 for x, z in [0, 400]; water surface y 50 for x in [0, 600], z in [0, 400].
const depth_case_t depth_cases[] = {
    {"low_in_the_column_answers_the_whole_column", {200, 10, 200}, true, 50.0f},
    {"just_below_the_surface", {150, 49.5f, 250}, true, 50.0f},
    {"exactly_at_the_surface_is_dry", {200, 50, 200}, false, 0.0f},
    {"above_the_surface_is_dry", {200, 80, 200}, false, 0.0f},
    {"over_a_hole_in_the_ground_is_dry", {500, 10, 200}, false, 0.0f},
    {"off_the_water_is_dry", {700, 10, 200}, false, 0.0f},
};

using water_depth_t = water_world_t;

TEST_F(water_depth_t, answers_the_column_depth_and_leaves_its_outputs_when_dry)
{
    for (const depth_case_t& c : depth_cases) {
        SCOPED_TRACE(c.name);
        f32 depth = -7.0f, surface = -7.0f;
        ASSERT_EQ(water->query_depth(c.at, &depth, &surface), c.in_water);
        if (c.in_water) {
            EXPECT_NEAR(depth, c.depth, 1e-3f);
            EXPECT_NEAR(surface, pond_surface, 1e-3f);
        } else {
            EXPECT_EQ(depth, -7.0f);
            EXPECT_EQ(surface, -7.0f);
        }
    }
}

using water_ripples_t = water_world_t;

// The half width of a ring along x: the distance of its first corner from the centre.
f32 half_width(const water_ripple_rec_t* r, i32 ring)
{
    return r->position.x - r->vertices[ring][0].x;
}

TEST_F(water_ripples_t, a_default_ring_starts_at_the_next_update_grows_50_a_second_and_fades_in_2_seconds)
{
    water->ripples.remove_all();
    water_ripple_rec_t* r = water->add_ripple(vec3(100, 50, 100), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->position.y, 51.0f);
    EXPECT_EQ(r->rings_started, 0);
    water->update_ripples(0.1f);
    ASSERT_EQ(r->rings_started, 1);
    EXPECT_EQ(r->alpha[0], 1.0f);
    EXPECT_EQ(half_width(r, 0), 10.0f);
    EXPECT_EQ(r->colours[0][0], 0xFFFFFFFFu);
    water->update_ripples(0.5f);
    EXPECT_NEAR(half_width(r, 0), 35.0f, 1e-3f);
    EXPECT_NEAR(r->position.z - r->vertices[0][1].z, 35.0f, 1e-3f);   // z grows alike
    EXPECT_NEAR(r->alpha[0], 0.75f, 1e-6f);
    EXPECT_EQ(r->colours[0][5], 0xBFFFFFFFu);   // 0.75 x 255 = 191.25, rounded
    EXPECT_EQ(r->rings_started, 1);             // one ring only
    water->update_ripples(1.4f);
    EXPECT_EQ(water->ripples.get_count(), 1u);  // 1.9 s: still fading
    water->update_ripples(0.2f);
    EXPECT_EQ(water->ripples.get_count(), 0u);  // 2.1 s: gone
}

// Ripple parameters of material kind 3 (drawn as foam) with the defaults' sizes.
water_ripple_params_t foam(f32 interval, u32 rings, f32 duration)
{
    water_ripple_params_t p;
    p.interval = interval;
    p.ring_count = rings;
    p.duration = duration;
    p.kind = 3;
    return p;
}

TEST_F(water_ripples_t, seven_rings_asked_start_five_and_kind_3_draws_foam)
{
    water->ripples.remove_all();
    const water_ripple_params_t p = foam(0.1f, 7, 10.0f);
    water_ripple_rec_t* r = water->add_ripple(vec3(100, 50, 100), &p);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < 20; ++i) water->update_ripples(0.11f);
    EXPECT_EQ(r->rings_started, 5);
    EXPECT_NEAR(r->params.duration, 0.1f, 1e-6f);   // kept as the fade rate
    ASSERT_NE(water->materials[r->params.kind], nullptr);
    EXPECT_STREQ(host->ci_get_name(water->materials[r->params.kind]), "/materials/effects/ripple_foam.mat");
}

// What the water hands the renderer: one record a ripple with live rings.
struct drawn_t {
    u32 mode;
    std::string material;
    i32 vertices;
    f32 first_x;   // x of the first vertex drawn
};
std::vector<drawn_t> drawn;
r_proto_t* (*real_cache_data)(const gfx_draw_desc_t*) = nullptr;
r_proto_t* recording_cache_data(const gfx_draw_desc_t* desc)
{
    drawn.push_back({desc->mode, desc->material ? host->ci_get_name(desc->material) : "", desc->vertex_count,
                     desc->positions[0]});
    return real_cache_data(desc);
}

TEST_F(water_ripples_t, live_rings_are_drawn_from_the_first_live_one_with_the_material_of_their_kind)
{
    water->ripples.remove_all();
    const water_ripple_params_t p = foam(0.5f, 3, 1.0f);
    ASSERT_NE(water->add_ripple(vec3(100, 50, 100), &p), nullptr);
    ASSERT_NE(water->add_ripple(vec3(300, 50, 100), nullptr), nullptr);
    water->update_ripples(0.1f);   // both start a ring
    water->update_ripples(0.6f);   // the foam starts its second
    water->update_ripples(0.55f);  // 1.25 s: the foam's first ring has faded, its third starts
    real_cache_data = host->gfx_cache_data;
    table.gfx_cache_data = &recording_cache_data;
    drawn.clear();
    water->draw();
    table.gfx_cache_data = real_cache_data;
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].mode, 0x10du);
    EXPECT_EQ(drawn[0].material, "/materials/effects/ripple_foam.mat");
    EXPECT_EQ(drawn[0].vertices, 12);            // rings 2 and 3
    EXPECT_NEAR(drawn[0].first_x, 100.0f - 10.0f - 0.55f * 50.0f, 1e-3f);   // ring 2, 0.55 s old
    EXPECT_EQ(drawn[1].material, "/materials/effects/ripple.mat");
    EXPECT_EQ(drawn[1].vertices, 6);
}

TEST_F(water_ripples_t, a_second_water_is_refused_its_slot_and_the_first_stays)
{
    host_messages_reset();
    c_item_t* second = w->spawn("/maps/ground/world.esc");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(w->init_eblock(second));
    EXPECT_EQ(w->bridge->get(slot_water)->data, water);
    EXPECT_EQ(log_count(msg_error, "[game_bridge_t] water already registered"), 1);
}

}  // namespace
