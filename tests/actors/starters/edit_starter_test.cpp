// The editor camera over a sloping map (y = 0.1 x + 0.05 z on 2000 x 2000 units): its zoom
// heights and the far clip, the pan within the level, and the mapping between the screen and
// the ground both ways.
#include <string>
#include <vector>

#include "actors/starters/edit_starter.h"
#include "editor/editor.h"
#include "tests/actors/starters/starter_fixture.h"
#include "tools/map_writer.h"

namespace {

f32 slope_height(f32 x, f32 z)
{
    return 0.1f * x + 0.05f * z;
}

std::vector<map_file_t> slope_map()
{
    map_source_t s;
    s.width = 21;
    s.depth = 21;
    s.spacing = 100.0f;
    for (u32 j = 0; j < s.depth; ++j)
        for (u32 i = 0; i < s.width; ++i) s.heights.push_back(slope_height(i * 100.0f, j * 100.0f));
    s.cell_size = 500;
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

class edit_starter_world_t : public starter_fixture_t {
protected:
    void SetUp() override
    {
        starter_fixture_t::SetUp();
        if (HasFatalFailure()) return;
        const std::vector<map_file_t> files = slope_map();
        ASSERT_FALSE(files.empty());
        for (const map_file_t& f : files) write_file("/maps/slope/" + f.name, f.bytes);
        write_file("/maps/slope/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/slope\" } }\n");
        ASSERT_TRUE(w->spawn_script("slope", "/maps/slope/world.esc", bridge_mode_editor));
        s = spawn<edit_starter_t>("/scripts/edit.esc",
                                  "entity \"actors.edit_starter\" { evalues { \"position\" : \"1000 0 1000\" } }\n");
        ASSERT_NE(s, nullptr);
        c_item_t* map = w->bridge->get(slot_map_script);
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(world_map_get_bounds(static_cast<entity_base_t*>(map->data), &lo, &hi));
    }

    // The ground straight under a point, by a trace of the test's own.
    f32 ground_under(const vec3& p) const
    {
        const vec3 from(p.x, 10000.0f, p.z), to(p.x, -10000.0f, p.z);
        const cd_hit_t* hit = phys_trace(&w->phys, &from, &to, nullptr, nullptr, 0, 0);
        return hit ? hit->point.y : -1e9f;
    }

    edit_starter_t* s = nullptr;
    vec3 lo, hi;   // the level's bounds
};

// A zoom level past the last acts as the last: 12500 above the ground and a far clip that
// reaches the level's bottom from there; the same level again changes nothing.
TEST_F(edit_starter_world_t, set_zoom_7_acts_as_3_and_the_same_level_twice_does_nothing)
{
    EXPECT_TRUE(w->bridge->scene_ready);
    EXPECT_EQ(w->bridge->scene_camera, s->item);
    s->set_zoom(7);
    EXPECT_EQ(s->zoom, 3u);
    EXPECT_NEAR(s->position.y, 150.0f + 12500.0f, 0.01f);
    EXPECT_NEAR(w->bridge->far_clip, 12500.0f + (hi.y - lo.y) + 50.0f, 0.01f);
    w->bridge->far_clip = 1.0f;
    s->position.y = 0.0f;
    s->set_zoom(3);
    EXPECT_EQ(w->bridge->far_clip, 1.0f);
    EXPECT_EQ(s->position.y, 0.0f);
    s->set_zoom(0);
    EXPECT_NEAR(s->position.y, 150.0f + 1000.0f, 0.01f);
    placement_t seen;
    s->get_camera(&seen);
    EXPECT_NEAR(seen.rotation.rotate(vec3(0, 0, -1)).y, -1.0f, 1e-5f) << "it looks straight down";
}

// The pan moves min(frame time, 0.1) x 5000 units a second at zoom 0 (a frame is 1/60 s) and
// stops at the bounds.
TEST_F(edit_starter_world_t, the_pan_moves_by_the_zoom_levels_speed_and_stays_in_the_level)
{
    s->pan_x = 1.0f;
    run_frames(1);
    EXPECT_NEAR(s->position.x, 1000.0f + 5000.0f / 60.0f, 0.01f);
    EXPECT_NEAR(s->position.y, slope_height(s->position.x, 1000.0f) + 1000.0f, 0.5f);
    run_frames(30);
    EXPECT_EQ(s->position.x, hi.x);
    s->pan_x = 0.00005f;
    const vec3 before = s->position;
    run_frames(1);
    EXPECT_EQ(s->position, before) << "below the least input nothing moves";
}

// Screen pixels (x right, y up on 1024 x 768) picked on the ground land on the map there, and the
// ground points project back onto the pixels they came from, one by one and as a batch. The
// editor screen hears of the changed view once per draw that rebuilt it.
TEST_F(edit_starter_world_t, pick_ground_hits_the_map_under_a_pixel_and_project_point_maps_it_back)
{
    s->place_camera();
    s->draw();
    c_item_t* window = w->bridge->find_window("edit", "menu");
    ASSERT_NE(window, nullptr);
    const auto* screen = dynamic_cast<const emainhdl_t*>(ui_window_of(window)->get_handler());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->label_layouts, 1u);
    EXPECT_EQ(screen->marker_moves, 1u);
    s->draw();
    EXPECT_EQ(screen->label_layouts, 1u) << "an unchanged view is not laid out again";

    struct pixel_t {
        f32 x, y;
    };
    const pixel_t pixels[] = {{512, 384}, {700, 300}, {100, 650}, {900, 100}};
    std::vector<vec3> points;
    for (const pixel_t& p : pixels) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        vec3 hit;
        ASSERT_TRUE(s->pick_ground(p.x, p.y, &hit));
        EXPECT_NEAR(hit.y, ground_under(hit), 0.05f);
        EXPECT_NEAR(hit.y, slope_height(hit.x, hit.z), 0.05f);
        f32 x = -1.0f, y = -1.0f;
        ASSERT_TRUE(s->project_point(hit, &x, &y));
        EXPECT_NEAR(x, p.x, 0.05f);
        EXPECT_NEAR(y, p.y, 0.05f);
        points.push_back(hit);
    }
    vec3 centre;
    ASSERT_TRUE(s->pick_ground(512, 384, &centre));
    EXPECT_NEAR(centre.x, 1000.0f, 0.05f);
    EXPECT_NEAR(centre.z, 1000.0f, 0.05f);
    std::vector<vec3> projected(points.size());
    s->project_points(points.data(), projected.data(), static_cast<u32>(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(projected[i].x, pixels[i].x, 0.05f) << i;
        EXPECT_NEAR(projected[i].y, pixels[i].y, 0.05f) << i;
        EXPECT_GT(projected[i].z, 0.0f) << i;
    }
    // Right of the centre is +x of the world, up the screen is -z: the camera's frame seen from
    // above with yaw 0.
    EXPECT_GT(points[1].x, 1000.0f);
    EXPECT_LT(points[2].z, 1000.0f);
    f32 x = 0.0f, y = 0.0f;
    EXPECT_FALSE(s->project_point(vec3(1000, s->position.y + 100.0f, 1000), &x, &y)) << "behind the camera";
}

}  // namespace
