// The ripple emitter over the pond of a running level: the shape of the ripples it hands the
// water, and that out of view it neither emits nor counts down.
#include "environment/weather/water_ripple.h"

#include <string>

#include "tests/environment/utility/water_fixture.h"
#include "tolv/edit_draw_list.h"
#include "tolv/gfx_view.h"

namespace {

class water_ripple_emitter_t : public water_world_t {
protected:
    // An emitter over the pond at (200, 50, 200) with the box range, initialised in the world.
    water_ripple_t* emitter(const char* box_range)
    {
        write_file("/scripts/ripple.esc", std::string("entity \"particles.water_ripple\" { evalues { \"position\" : "
                                                      "\"200 50 200\" \"box_range\" : \"") +
                                              box_range + "\" } }\n");
        c_item_t* item = w->spawn("/scripts/ripple.esc");
        if (!item || !w->init_eblock(item)) return nullptr;
        return dynamic_cast<water_ripple_t*>(static_cast<entity_base_t*>(item->data));
    }
    // Runs the emitter's draw from a camera at (200, 100, 700) looking along -z (towards the
    // emitter) or along +z (away from it); a camera looks along its -z axis.
    void draw_looking(water_ripple_t* e, bool towards)
    {
        const gfx_view_t view{1.0f, 5000.0f, 90.0f, 0, 0, 640, 480};
        ASSERT_TRUE(gfx_view_push(&view));
        const f32 s = towards ? 1.0f : -1.0f;
        const f32 camera[16] = {s, 0, 0, 0, 0, 1, 0, 0, 0, 0, s, 0, 200, 100, 700, 1};
        gfx_camera_load(camera);
        e->draw();
        (void)gfx_view_pop();
    }
    const water_ripple_rec_t* last_ripple() const
    {
        return static_cast<const water_ripple_rec_t*>(water->ripples.last());
    }
};

struct box_case_t {
    const char* box_range;
    f32 half_x, half_z;
};
const box_case_t box_cases[] = {
    {"100 50 50", 20.0f, 10.0f},
    {"50 50 100", 10.0f, 20.0f},
    {"50 50 50", 10.0f, 10.0f},
};

TEST_F(water_ripple_emitter_t, the_box_range_sets_the_ripples_aspect)
{
    for (const box_case_t& c : box_cases) {
        SCOPED_TRACE(c.box_range);
        water->ripples.remove_all();
        water_ripple_t* e = emitter(c.box_range);
        ASSERT_NE(e, nullptr);
        e->step(true, 0.3f);
        EXPECT_EQ(water->ripples.get_count(), 0u);   // 0.35 s between ripples
        e->step(true, 0.1f);
        ASSERT_EQ(water->ripples.get_count(), 1u);
        const water_ripple_rec_t* r = last_ripple();
        EXPECT_NEAR(r->params.half_x, c.half_x, 1e-4f);
        EXPECT_NEAR(r->params.half_z, c.half_z, 1e-4f);
        EXPECT_NEAR(r->params.duration, 2.0f, 1e-5f);   // the water fades it at fade_speed
        EXPECT_EQ(r->params.growth_x, 50.0f);
        EXPECT_EQ(r->params.kind, 1u);                  // foam by default
        EXPECT_EQ(r->position.y, 51.0f);
        EXPECT_NEAR(e->countdown, 0.35f, 1e-6f);
    }
}

TEST_F(water_ripple_emitter_t, out_of_view_it_neither_emits_nor_counts_down)
{
    water->ripples.remove_all();
    water_ripple_t* e = emitter("50 50 50");
    ASSERT_NE(e, nullptr);
    run_frames(1);
    const f32 start = e->countdown;
    EXPECT_GT(w->frame_time(), 0.0f);
    for (int i = 0; i < 60; ++i) draw_looking(e, false);
    EXPECT_EQ(e->countdown, start);
    EXPECT_EQ(water->ripples.get_count(), 0u);
    for (int i = 0; i < 60; ++i) draw_looking(e, true);   // one second in view
    EXPECT_GE(water->ripples.get_count(), 2u);
    EXPECT_LT(e->countdown, start);
}

// The editor draws the box +/- |box_range| as twelve edges: grey in state 1, colour 0 in state 2,
// nothing in other states.
TEST_F(water_ripple_emitter_t, the_editor_outline_is_the_box_range_around_the_position)
{
    water_ripple_t* e = emitter("100 -20 50");
    ASSERT_NE(e, nullptr);
    edit_draw_list_t list;
    e->edit_draw(0, &list);
    EXPECT_EQ(list.cmd_count, 0u);
    for (const i32 state : {1, 2}) {
        SCOPED_TRACE(state);
        list.clear();
        e->edit_draw(state, &list);
        ASSERT_EQ(list.cmd_count, 1u);
        EXPECT_EQ(list.cmds[0].count, 24u);
        EXPECT_EQ(list.cmds[0].colour, state == 1 ? 0xFF808080u : 0u);
        EXPECT_EQ(list.points[0], vec3(100, 30, 150));   // (200, 50, 200) - |(100, -20, 50)|
    }
}

}  // namespace
