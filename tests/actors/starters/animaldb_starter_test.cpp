// The animal database's camera: which animal it shows, the cross-fade between two, and the
// orbit kept clear of what stands over the animal.
#include <cmath>
#include <cstdio>
#include <string>

#include "actors/starters/animaldb_starter.h"
#include "tests/actors/starters/starter_fixture.h"
#include "tolv/pml.h"
#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

namespace {

class animaldb_starter_world_t : public starter_fixture_t {
protected:
    void SetUp() override
    {
        starter_fixture_t::SetUp();
        if (HasFatalFailure()) return;
        deer.kind = 1;
        deer.key = 7;
        deer.position = vec3(0, 0, 0);
        bear.kind = 2;
        bear.key = 11;
        bear.position = vec3(3000, 0, 0);
        s = spawn<animaldb_starter_t>("/scripts/animaldb.esc", "entity \"actors.animaldb_starter\" { }\n");
        ASSERT_NE(s, nullptr);
        run_frames(20);   // the start-up sweep, with the world frozen
        ASSERT_FALSE(s->sweep.running());
        deer_item = list_animal(&deer);
        bear_item = list_animal(&bear);
        ASSERT_NE(deer_item, nullptr);
        ASSERT_NE(bear_item, nullptr);
    }

    // The markup of the fade window's text, empty without one.
    std::string fade_markup() const
    {
        const ui_window_t* window = ui_window_of(s->fade_window);
        const ui_view_t* text = window && window->root ? window->root->find_component(1, true) : nullptr;
        char markup[200] = {};
        if (!text || text->get_value("text", markup, sizeof markup) < 0) return "";
        return markup;
    }
    // The grey of the fade window's text, -1 without one.
    int fade_grey() const
    {
        const std::string text = fade_markup();
        const char* markup = text.c_str();
        if (text.empty()) return -1;
        unsigned r = 0, g = 0, b = 0;
        if (std::sscanf(markup, "<img src=/materials/ui/darken.mat color=ff%02x%02x%02x xscale=stretch ", &r, &g, &b) != 3)
            return -1;
        EXPECT_TRUE(r == g && g == b) << markup;
        return static_cast<int>(g);
    }

    listed_animal_t deer, bear;   // outlive the world
    c_item_t* deer_item = nullptr;
    c_item_t* bear_item = nullptr;
    animaldb_starter_t* s = nullptr;
};

// The fade's markup is a whole image tag: it lays out as one darkening image in the fade's grey,
// where a tag left open would end the text before anything is drawn.
TEST_F(animaldb_starter_world_t, the_fade_markup_lays_out_as_one_grey_image)
{
    s->show_animal(1);
    run_frames(2);
    const std::string markup = fade_markup();
    const int grey = fade_grey();
    ASSERT_GE(grey, 0) << markup;
    const ui_rect_t area{0, 200, 100, 0};
    pml_set_bounds(ui_ref_width, ui_ref_height, &area, 0);
    ASSERT_TRUE(pml_render(markup.c_str()));
    pml_buffer_t buffer;
    ASSERT_TRUE(pml_buffer_get(&buffer, false));
    ASSERT_EQ(buffer.count, 1u) << markup;
    ASSERT_EQ(buffer.image_count, 1u);
    EXPECT_STREQ(buffer.images[0].src, "/materials/ui/darken.mat");
    const u32 g = static_cast<u32>(grey);
    EXPECT_EQ(buffer.quads[0].color, 0xff000000u | g << 16 | g << 8 | g);
}

// A kind no animal has leaves everything as it was: before any animal is shown, and while one is.
TEST_F(animaldb_starter_world_t, show_animal_of_an_absent_kind_changes_nothing)
{
    s->show_animal(3);
    EXPECT_EQ(s->shown, nullptr);
    EXPECT_EQ(s->fade, animaldb_fade_none);
    s->show_animal(1);
    ASSERT_EQ(s->shown, deer_item);
    EXPECT_EQ(s->fade, animaldb_fade_in);
    run_frames(1);
    const f32 level = s->fade_level;
    const vec3 angles = s->angles;
    s->show_animal(3);
    s->show_animal(0);
    EXPECT_EQ(s->shown, deer_item);
    EXPECT_EQ(s->next, nullptr);
    EXPECT_EQ(s->fade, animaldb_fade_in);
    EXPECT_EQ(s->fade_level, level);
    EXPECT_EQ(s->angles, angles);
    bool k1 = false, k2 = false, k3 = true;
    s->get_animal_kinds(&k1, &k2, &k3);
    EXPECT_TRUE(k1);
    EXPECT_TRUE(k2);
    EXPECT_FALSE(k3);
    EXPECT_EQ(s->get_shown_animal(), 7) << "the key of the list's first animal";
}

// A second animal fades the first out where the fade in stood (level 1 - level), then itself in;
// each fade takes 0.1 s of world time, six frames of 1/60 s. The grey follows the level.
TEST_F(animaldb_starter_world_t, a_change_of_animal_reverses_the_running_fade_and_fades_the_next_in)
{
    s->show_animal(1);
    run_frames(2);
    EXPECT_NEAR(s->fade_level, 2.0f / 6.0f, 1e-4f);
    EXPECT_EQ(fade_grey(), static_cast<int>((1.0f - 2.0f / 6.0f) * 255.0f));
    s->show_animal(2);
    EXPECT_EQ(s->shown, deer_item);
    EXPECT_EQ(s->next, bear_item);
    EXPECT_EQ(s->fade, animaldb_fade_out);
    EXPECT_NEAR(s->fade_level, 4.0f / 6.0f, 1e-4f);
    run_frames(1);
    EXPECT_EQ(fade_grey(), static_cast<int>(s->fade_level * 255.0f));
    run_frames(1);
    EXPECT_EQ(s->shown, bear_item);
    EXPECT_EQ(s->next, nullptr);
    EXPECT_EQ(s->fade, animaldb_fade_in);
    EXPECT_EQ(s->fade_level, 0.0f);
    const ui_window_t* window = ui_window_of(s->fade_window);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->visible);
    run_frames(5);
    EXPECT_EQ(s->fade, animaldb_fade_in);
    run_frames(2);
    EXPECT_EQ(s->fade, animaldb_fade_none);
    EXPECT_FALSE(window->visible);
}

// In open ground the camera stands at the orbit's distance behind the animal's raised centre,
// at the pitch asked. A wall 300 units behind the animal, 200 high, blocks the view at a pitch
// of -10: the search raises the camera until the probe's sweep clears the wall, which it does
// some 33 degrees down (the probe's 100-unit box included), and settles within 2.51 degrees of a
// blocked pitch. The test's own sweeps judge the answer. The wall is thinner than a step of the
// sweep, and still stops it.
//
//        camera (pitch -10, blocked)      camera (about -35, clear)
//                                  .     /
//            wall |               .     /
//        centre --+-----------.--------/     z ->
TEST_F(animaldb_starter_world_t, the_orbit_keeps_its_distance_in_the_open_and_rises_over_a_wall)
{
    s->show_animal(1);
    s->angles.x = -45.0f;
    s->draw();
    placement_t seen;
    s->get_camera(&seen);
    const vec3 centre(0, 80, 0);
    EXPECT_NEAR((seen.position - centre).length(), 612.5f, 0.5f);
    EXPECT_NEAR(seen.position.y, 80.0f + 612.5f * std::sin(45.0f * 3.14159265f / 180.0f), 0.5f);
    s->angles.x = -10.0f;
    s->draw();
    EXPECT_EQ(s->free_pitch, -10.0f);

    const vec3 size(2000, 200, 20), at(0, 100, 300), probe_size(100, 100, 100);
    cd_geo_box_t* wall = cd_geo_box_t::build(&size, nullptr, -1, -1);
    ASSERT_NE(wall, nullptr);
    wall->set_position(&at);
    ASSERT_TRUE(phys_geom_insert(&w->phys, wall));
    s->draw();
    s->get_camera(&seen);
    // The test's own sweep of a box like the camera's, from the centre out at a pitch.
    cd_geo_box_t* probe = cd_geo_box_t::build(&probe_size, nullptr, -1, -1);
    ASSERT_NE(probe, nullptr);
    const auto blocked = [&](f32 pitch) {
        quat_t turn;
        turn.set_ypr(vec3(pitch, -8.0f, 0.0f));
        phys_motion_t from, to, reached;
        from.position = centre;
        to.position = centre + turn.rotate(vec3(0, 0, 612.5f));
        const cd_filter_t filter{&cd_filter_by_mode, 0};
        return phys_move_geom(&w->phys, &from, &to, probe, 100.0f, 0.0f, &filter, &reached) != nullptr;
    };
    EXPECT_TRUE(blocked(-10.0f));
    EXPECT_FALSE(blocked(s->free_pitch));
    EXPECT_TRUE(blocked(s->free_pitch + 2.51f)) << "settled within 2.51 degrees of a blocked pitch";
    (void)probe->release(1);
    EXPECT_NEAR((seen.position - centre).length(), 612.5f, 0.5f) << "a clear pitch keeps the distance";
    EXPECT_EQ(log_count_containing(msg_error, "animal cam loop detected"), 0);
    EXPECT_EQ(s->angles.x, -10.0f) << "the asked pitch is kept for when the wall goes";
    (void)phys_geom_remove(&w->phys, wall);
    (void)wall->release(1);
}

}  // namespace
