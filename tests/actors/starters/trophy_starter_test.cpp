// The trophy room's camera: its distance within [225, 500] whatever the mouse does, the near clip
// of the room, the sweep from (-30, 125, 0) that ends with the scene ready, and the orbit.
#include <cmath>

#include "actors/starters/starter_links.h"
#include "actors/starters/trophy_starter.h"
#include "environment/environment.h"
#include "tests/actors/starters/starter_fixture.h"

namespace {

class trophy_starter_world_t : public starter_fixture_t {};

TEST_F(trophy_starter_world_t, the_distance_stays_within_its_bounds_whatever_the_mouse_does)
{
    struct row_t {
        const char* name;
        u8 mode;
        f32 down, up;    // "mlookdown" and "mlookup" held
        int frames;
        f32 distance;    // expected afterwards, from 350
    };
    const row_t rows[] = {
        {"zoom_out_stops_at_500", starter_mouse_zoom, 30.0f, 0.0f, 10, 500.0f},
        {"zoom_in_stops_at_225", starter_mouse_zoom, 0.0f, 40.0f, 10, 225.0f},
        {"one_step_out_is_ten_units_an_impulse", starter_mouse_zoom, 2.5f, 0.0f, 1, 375.0f},
        {"orbit_mode_leaves_the_distance", starter_mouse_orbit, 30.0f, 0.0f, 10, 350.0f},
        {"no_mode_leaves_the_distance", 0, 30.0f, 0.0f, 10, 350.0f},
    };
    auto* s = spawn<trophy_starter_t>("/scripts/room.esc", "entity \"actors.trophy_starter\" { }\n");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->distance, 350.0f);
    EXPECT_EQ(w->bridge->near_clip, 50.0f);
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        s->distance = 350.0f;
        s->mouse_mode = r.mode;
        starter_input::held = {{starter_mouse_down, r.down}, {starter_mouse_up, r.up}};
        for (int i = 0; i < r.frames; ++i) {
            s->handler();
            EXPECT_GE(s->distance, 225.0f);
            EXPECT_LE(s->distance, 500.0f);
        }
        EXPECT_EQ(s->distance, r.distance);
    }
    // The orbit holds its pitch in [-60, 0].
    s->mouse_mode = starter_mouse_orbit;
    starter_input::held = {{starter_mouse_down, 100.0f}};
    s->handler();
    EXPECT_EQ(s->angles.x, 0.0f);
    starter_input::held = {{starter_mouse_up, 500.0f}};
    s->handler();
    EXPECT_EQ(s->angles.x, -60.0f);
}

// Eighteen drawn frames turn the view once round from (-30, 125, 0); then the world thaws, the
// scene is ready, the environment's clock stands and the camera looks at the focus from the
// room's distance.
TEST_F(trophy_starter_world_t, the_sweep_ends_at_its_start_angles_with_the_scene_ready)
{
    auto* s = spawn<trophy_starter_t>("/scripts/room.esc", "entity \"actors.trophy_starter\" { }\n"
                                                           "entity \"env.processor\" { }\n");
    ASSERT_NE(s, nullptr);
    s->focus = vec3(100, 0, -40);
    int frames = 0;
    for (; frames < 40 && s->sweep.running(); ++frames) run_frames(1);
    EXPECT_EQ(frames, 18);
    EXPECT_EQ(s->angles, vec3(-30, 125, 0));
    EXPECT_TRUE(w->bridge->scene_ready);
    EXPECT_FALSE(game_world_frozen());
    c_item_t* env_item = w->bridge->get(slot_environment);
    auto* env = env_item ? dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(env_item->data)) : nullptr;
    ASSERT_NE(env, nullptr);
    EXPECT_TRUE(env->time_frozen);
    placement_t seen;
    s->get_camera(&seen);
    const vec3 centre(100, 30, -40);
    EXPECT_NEAR((seen.position - centre).length(), 350.0f, 1e-2f);
    // It looks at the centre: along its -z.
    const vec3 ahead = seen.rotation.rotate(vec3(0, 0, -1));
    const vec3 to_centre = (centre - seen.position) * (1.0f / 350.0f);
    EXPECT_NEAR(ahead.dot(to_centre), 1.0f, 1e-4f);
    EXPECT_GT(seen.position.y, centre.y) << "a pitch of -30 looks down from above";
}

}  // namespace
