// The animal body in a running hunt on the strip map of animal_ground.h (seven strips of ground,
// one matter each, a pond placed where a test wants it): the view states as the camera comes and
// goes, the hunter's comment on coming into near view, the drop onto the ground and into water,
// and the spoor marks. The step sounds run on a body outside any world, the step ripples on the
// builder map's pond of water_fixture.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/hunter/hunter.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/module.h"
#include "render/decals_wrap.h"
#include "tests/actors/hunter/hunter_data.h"
#include "tests/ai/body/animal_ground.h"
#include "tests/ai/body/test_animal.h"
#include "tests/environment/utility/water_fixture.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "world/entities/decals_wrap_e.h"
#include "world/world.h"

namespace {

std::vector<f32> rand_script;   // what sys_rand answers next, in order; 0.5 once it runs out
f32 scripted_rand()
{
    if (rand_script.empty()) return 0.5f;
    const f32 r = rand_script.front();
    rand_script.erase(rand_script.begin());
    return r;
}

// A hunt on the strip map with the level's impact bits (a spoor trail and the blood holes) and a
// test animal placed in it.
class animal_level_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        rand_script.clear();
        ASSERT_TRUE(entity_register(&test_animal_reg));
        write_file("/scripts/helpers/game_support.esc", "entity \"ai.environment\" { name \"ai\" }\n"
                                                        "entity \"psm.bits\" { name \"bits\" }\n"
                                                        "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        write_file("/defs/game.def", "map_areas { hunt { name = \"Hunt\" path = \"/maps/strips\" interactive = true\n"
                                     "  avatar = \"/scripts/profiles/player.esc\" weather_off = true } }\n");
        write_file("/maps/strips/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/strips\" } }\n"
                                             "entity \"player_start\" { evalues { \"position\" : \"1400 50 100\" } }\n");
        for (const map_file_t& f : ground_strip_map()) write_file("/maps/strips/" + f.name, f.bytes);
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/missions/h.def", "general { area = \"hunt\" }\n");
        write_file("/defs/bits_server.def", "blood_hole { type = \"decal\" limit = 8 size = 4 }\n"
                                            "deer_spoor { type = \"trail\" limits = \"64\" pattern = \"1\" size = 4 }\n"
                                            "blood_trail { type = \"blood\" limits = \"64\" pattern = \"1\" size = 4 }\n");
        write_file("/scripts/test_animal.esc", "entity \"test.animal\" { }\n");
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
        boot();
        run_frames(2);
        ASSERT_NE(enter_level("start /missions/h.def"), nullptr);
        table.sys_rand = &scripted_rand;
        host_messages_reset();
    }

    void TearDown() override
    {
        water.remove();
        game_client_test_t::TearDown();
        entity_unregister(&test_animal_reg);
    }

    game_bridge_t* bridge() const { return world() ? world()->bridge : nullptr; }
    hunter_t* hunter() const
    {
        return bridge() ? dynamic_cast<hunter_t*>(entity_of(bridge()->get(slot_avatar))) : nullptr;
    }
    bits_server_t* bits() const { return bits_server_of(bridge()); }

    // A test animal standing at a point of the map, with a model so that it is drawn.
    test_animal_t* animal_at(const vec3& at)
    {
        c_item_t* item = spawn_initialised("/scripts/test_animal.esc");
        auto* a = item ? dynamic_cast<test_animal_t*>(entity_of(item)) : nullptr;
        if (!a || !a->take_model("/models/hunter/hunter.pba")) return nullptr;
        a->stand_at(at);
        return a;
    }

    // Draws the animal once from a camera distance units from it along +z, level with it, looking
    // at it along the camera's -z (or away from it); fov is the bridge's field of view.
    void draw_from(test_animal_t* a, f32 distance, f32 fov = 65.0f, bool facing = true)
    {
        bridge()->fov = fov;
        gfx_camera_reset();
        const gfx_view_t view{1.0f, 30000.0f, 90.0f, 0, 0, 800, 600};
        ASSERT_TRUE(gfx_view_push(&view));
        const vec3& p = a->draw_position;
        const f32 turn = facing ? 1.0f : -1.0f;
        const f32 camera[16] = {turn, 0, 0, 0, 0, 1, 0, 0, 0, 0, turn, 0, p.x, p.y, p.z + distance, 1};
        gfx_camera_load(camera);
        a->draw();
        (void)gfx_view_pop();
    }

    // The world's block of the blob shadow over a plain shadow material, made by a first cast at
    // the map's far corner; null when none was made.
    c_item_t* shadow_block()
    {
        write_file("/scripts/decals/shadow.esc", "entity \"decals.wrap\" { evalues { \"material\" : \"/m/shadow.mat\" "
                                                 "\"max_points\" : \"72\" \"wrap_type\" : \"0\" } }\n");
        write_file("/m/shadow.mat", "material { shader = \"unlit_blob\" }");
        const vec3 corner_from(2700.0f, 100.0f, 700.0f), corner_to(2700.0f, -100.0f, 700.0f);
        return world()->project_decal(&corner_from, &corner_to, nullptr, "/scripts/decals/shadow.esc", nullptr);
    }

    // The parts waiting in the world's queues.
    static i32 queued_parts()
    {
        i32 n = 0;
        for (const char* name : render_queue_names)
            if (const r_queue_t* q = gfx_queue_find(render_queue_table(), name)) n += q->count;
        return n;
    }
    // Lets go of what a frame queued, as the world's queue pass does once it has drawn.
    void flush_queues()
    {
        for (const char* name : render_queue_names) gfx_queue_flush(gfx_queue_find(render_queue_table(), name));
        world()->frame_data.free_all();
    }

    test_water_t water;
};

// ---- View states --------------------------------------------------------------------------------

struct view_case_t {
    const char* name;
    f32 fov;           // the bridge's, degrees
    f32 before;        // camera distance of a first draw, 0 for none (the animal comes from state 0)
    f32 distance;      // camera distance of the draw under test
    i32 state;         // view state after it
};

// At 65 degrees k = 1: near view inside 1750 units, left only beyond 4250. At 30 degrees
// k = tan 15 / tan 32.5 = 0.4206: in at 1750 / k = 4161, out at 4250 / k = 10105.
const view_case_t view_cases[] = {
    {"unseen_to_near_inside_1750", 65.0f, 0.0f, 1700.0f, animal_view_near},
    {"unseen_to_far_outside_1750", 65.0f, 0.0f, 1800.0f, animal_view_far},
    {"far_to_near_inside_1750", 65.0f, 3000.0f, 1740.0f, animal_view_near},
    {"far_stays_far_until_1750", 65.0f, 3000.0f, 1760.0f, animal_view_far},
    {"near_stays_near_up_to_4250", 65.0f, 1000.0f, 4200.0f, animal_view_near},
    {"near_to_far_beyond_4250", 65.0f, 1000.0f, 4300.0f, animal_view_far},
    {"zoomed_unseen_to_near_at_4100", 30.0f, 0.0f, 4100.0f, animal_view_near},
    {"zoomed_unseen_to_far_at_4220", 30.0f, 0.0f, 4220.0f, animal_view_far},
    {"zoomed_near_stays_near_at_10000", 30.0f, 1000.0f, 10000.0f, animal_view_near},
    {"zoomed_near_to_far_at_10200", 30.0f, 1000.0f, 10200.0f, animal_view_far},
};

class animal_view_state_t : public animal_level_t, public testing::WithParamInterface<view_case_t> {};

TEST_P(animal_view_state_t, follows_the_zoom_corrected_distance_with_hysteresis)
{
    const view_case_t& c = GetParam();
    test_animal_t* a = animal_at(ground_strip_centre(1));
    ASSERT_NE(a, nullptr);
    if (c.before > 0.0f) draw_from(a, c.before, c.fov);
    draw_from(a, c.distance, c.fov);
    EXPECT_EQ(a->view_state, c.state);
    EXPECT_EQ(a->near, c.distance < 3000.0f ? 1 : 0);
    EXPECT_EQ(a->far, c.distance < 10000.0f ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(cases, animal_view_state_t, testing::ValuesIn(view_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// An animal seen first at 1000 units goes straight to near view and is put on the ground once,
// not again while it stays in view; out of sight it is in no view state at all.
TEST_F(animal_level_t, entering_view_at_1000_units_gives_near_view_and_one_drop)
{
    const vec3 at = ground_strip_centre(2);
    test_animal_t* a = animal_at(vec3(at.x, 300.0f, at.z));
    ASSERT_NE(a, nullptr);
    draw_from(a, 1000.0f);
    EXPECT_EQ(a->view_state, animal_view_near);
    EXPECT_EQ(a->drops, 1);
    EXPECT_NEAR(a->position.y, 0.0f, 0.5f);
    EXPECT_EQ(a->ground_surface, 3);
    draw_from(a, 900.0f);
    EXPECT_EQ(a->drops, 1);
    draw_from(a, 900.0f, 65.0f, false);
    EXPECT_EQ(a->view_state, animal_view_none);
    EXPECT_EQ(a->body_flags & animal_body_drawn, 0);
}

// The body's work of a frame in near view allocates nothing once warm: the model's parts queued
// and let go again as the world's queue pass does, the ground probes of a drop, a step, a spoor
// mark and a blood mark.
TEST_F(animal_level_t, drawing_drops_steps_and_marks_allocate_nothing_after_warm_up)
{
    test_animal_t* a = animal_at(ground_strip_centre(0));
    ASSERT_NE(a, nullptr);
    draw_from(a, 800.0f);
    ASSERT_EQ(a->view_state, animal_view_near);
    flush_queues();
    a->trail_type = bits()->find_trail_type("deer_spoor");
    a->blood_trail_type = bits()->find_trail_type("blood_trail");
    a->hole_bit = bits()->find_bit("blood_hole");
    a->spoor_distance = 100.0f;
    i32 queued = 0;
    const auto frame = [&] {
        draw_from(a, 800.0f);
        queued = queued_parts();
        flush_queues();
        ASSERT_TRUE(a->drop());
        a->play_step();
        a->lay_spoor();
        a->lay_blood(1);
    };
    for (int i = 0; i < 3; ++i) frame();
    const i64 before = host_memory_allocations();
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(host_memory_allocations(), before);
    EXPECT_GT(queued, 0);   // the model was drawn in every frame
    EXPECT_EQ(a->view_state, animal_view_near);
}

// ---- The hunter's comment -----------------------------------------------------------------------

struct comment_case_t {
    const char* name;
    i32 code;          // pending before the animal comes into near view
    f32 hunter;        // hunter's distance from the animal
    bool silent;       // the hunter is in his silent state (dead)
    i32 after;         // pending afterwards: 15 when spoken
};

const comment_case_t comment_cases[] = {
    {"attacked_at_1800_stays_pending", 10, 1800.0f, false, 10},
    {"attacked_at_1000_is_spoken", 10, 1000.0f, false, animal_comment_none},
    {"trophy_at_1800_stays_pending", 14, 1800.0f, false, 14},
    {"monster_at_1800_is_spoken", 11, 1800.0f, false, animal_comment_none},
    {"a_silent_hunter_keeps_small_pending", 12, 500.0f, true, 12},
};

class animal_comment_t : public animal_level_t, public testing::WithParamInterface<comment_case_t> {};

// The camera is zoomed (30 degrees) so that the animal is in near view wherever the hunter stands.
TEST_P(animal_comment_t, is_spoken_on_coming_into_near_view_when_the_rule_allows)
{
    const comment_case_t& c = GetParam();
    test_animal_t* a = animal_at(ground_strip_centre(3));
    hunter_t* h = hunter();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(h, nullptr);
    a->pending_comment = c.code;
    h->position = a->position + vec3(c.hunter, 0.0f, 0.0f);
    if (c.silent) h->posture = hunter_dead;
    draw_from(a, 1800.0f, 30.0f);
    ASSERT_EQ(a->view_state, animal_view_near);
    EXPECT_EQ(a->pending_comment, c.after);
}
INSTANTIATE_TEST_SUITE_P(cases, animal_comment_t, testing::ValuesIn(comment_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A comment kept at 1800 units is spoken at a later entry into near view closer by.
TEST_F(animal_level_t, an_attacked_comment_waits_for_a_later_entry_closer_by)
{
    test_animal_t* a = animal_at(ground_strip_centre(3));
    hunter_t* h = hunter();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(h, nullptr);
    a->pending_comment = 10;
    h->position = a->position + vec3(1800.0f, 0.0f, 0.0f);
    draw_from(a, 1000.0f);
    EXPECT_EQ(a->pending_comment, 10);
    h->position = a->position + vec3(1000.0f, 0.0f, 0.0f);
    draw_from(a, 900.0f);
    EXPECT_EQ(a->pending_comment, 10);   // still in view: no new entry
    draw_from(a, 900.0f, 65.0f, false);
    draw_from(a, 900.0f);
    EXPECT_EQ(a->pending_comment, animal_comment_none);
}

// ---- Drop -----------------------------------------------------------------------------------------

// Away from near view one probe under the position finds the strip, also from below the ground
// (the probe widens by 1000 units a try); the pond's surface is met first and the body lies at
// its lying height (56.6) in the water.
TEST_F(animal_level_t, drop_sets_the_position_the_surface_code_and_the_water)
{
    for (u32 i = 0; i < ground_strip_count; ++i) {
        SCOPED_TRACE(ground_strip_matters[i]);
        const vec3 at = ground_strip_centre(i);
        for (f32 start : {150.0f, -900.0f}) {
            test_animal_t* a = animal_at(vec3(at.x, start, at.z));
            ASSERT_NE(a, nullptr);
            ASSERT_TRUE(a->drop());
            EXPECT_NEAR(a->position.y, 0.0f, 0.5f);
            EXPECT_EQ(a->ground_surface, static_cast<i32>(ground_strip_matters[i]));
            EXPECT_EQ(a->in_water, 0);
        }
    }
    const vec3 pond = ground_strip_centre(5);
    ASSERT_TRUE(water.place(&world()->phys, vec3(pond.x, 100.0f, pond.z), 300.0f));
    test_animal_t* a = animal_at(vec3(pond.x, 150.0f, pond.z));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->drop());
    EXPECT_EQ(a->in_water, 1);
    EXPECT_EQ(a->ground_surface, 13);
    EXPECT_NEAR(a->water_height, 100.0f, 0.01f);
    EXPECT_NEAR(a->position.y, 100.0f - 56.6f, 0.5f);
}

// In near view the body spans two strips: the probe behind it (0.4 x 80 back) gives the surface,
// the one ahead (0.36 x 80) the other end, and the body turns to face along the ground.
//   strip 2 (matter 3) | strip 3 (matter 6), boundary at x 1200; the animal at x 1190 facing +x
TEST_F(animal_level_t, drop_in_near_view_takes_the_surface_behind_and_faces_along_the_ground)
{
    test_animal_t* a = animal_at(vec3(1190.0f, 60.0f, 400.0f));
    ASSERT_NE(a, nullptr);
    a->view_state = animal_view_near;
    a->forward = vec3(1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(a->drop());
    EXPECT_EQ(a->ground_surface, 3);
    EXPECT_NEAR(a->position.x, 1190.0f, 0.5f);
    EXPECT_NEAR(a->position.y, 0.0f, 0.5f);
    const vec3 facing = a->orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR(facing.x, 1.0f, 1e-3f);
    EXPECT_NEAR(facing.y, 0.0f, 1e-3f);
}

// At the map's west edge facing out, the probe ahead finds no ground: the body stands on the
// ground under it, with no error (an animal stopped at the level's rim is not off the map).
TEST_F(animal_level_t, drop_in_near_view_with_the_head_over_the_maps_edge_stands_on_the_ground_under_it)
{
    test_animal_t* a = animal_at(vec3(10.0f, 60.0f, 400.0f));
    ASSERT_NE(a, nullptr);
    a->view_state = animal_view_near;
    a->forward = vec3(-1.0f, 0.0f, 0.0f);
    ASSERT_TRUE(a->drop());
    EXPECT_NEAR(a->position.x, 10.0f, 0.01f);
    EXPECT_NEAR(a->position.y, 0.0f, 0.5f);
    EXPECT_EQ(a->ground_surface, static_cast<i32>(ground_strip_matters[0]));
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop animal !"), 0);
}

// Against ground too steep to walk in near view: a box across the strip ahead of the animal (at
// x 1000 facing +x), its face 10 units on, where the probe ahead (0.36 x 80 = 28.8 on) meets it
// and the one behind (32 back) the flat strip. The animal stands a unit under the strip's surface,
// as the probe ahead of a body at the foot of rising ground starts under that ground: each
// probe's first try meets nothing and its second comes down from 1000 units over. Upright, the
// probe ahead lands on the box's top 320 up, a rise no body follows; leaning back, on its face, a
// slope of 60 degrees (normal y 0.5). The body stands level on the strip under it instead of
// pitching up the wall.
//        ____               /
//   >   |    |   320   >   /  60 degrees
//  _____|    |_____   ____/
struct wall_case_t {
    const char* name;
    f32 lean;       // degrees the box turns about z: its top face becomes the slope
    vec3 size;      // full extents
    vec3 centre;
};
const wall_case_t wall_cases[] = {
    {"upright_wall_320_high", 0.0f, {200.0f, 640.0f, 800.0f}, {1110.0f, 0.0f, 400.0f}},
    // Turned by 60 degrees the top face's lower edge lies on the strip at x 1010.
    {"slope_face_of_60_degrees", 60.0f, {400.0f, 400.0f, 800.0f}, {1283.2f, 73.2f, 400.0f}},
};

class animal_wall_t : public animal_level_t, public testing::WithParamInterface<wall_case_t> {};

TEST_P(animal_wall_t, drop_in_near_view_stands_level_before_ground_too_steep_to_walk)
{
    const wall_case_t& c = GetParam();
    cd_geo_box_t* wall = cd_geo_box_t::build(&c.size, nullptr, 2, -1);
    ASSERT_NE(wall, nullptr);
    quat_t lean;
    lean.set(vec3(0.0f, 0.0f, 1.0f), c.lean);
    wall->set_position(&c.centre);
    wall->set_orientation(&lean);
    wall->set_transform(&lean);
    ASSERT_TRUE(phys_geom_insert(&world()->phys, wall));
    test_animal_t* a = animal_at(vec3(1000.0f, -1.0f, 400.0f));
    ASSERT_NE(a, nullptr);
    a->view_state = animal_view_near;
    a->forward = vec3(1.0f, 0.0f, 0.0f);
    const bool dropped = a->drop();
    (void)phys_geom_remove(&world()->phys, wall);
    (void)wall->release(1);
    ASSERT_TRUE(dropped);
    EXPECT_NEAR(a->position.x, 1000.0f, 0.5f);
    EXPECT_NEAR(a->position.y, 0.0f, 0.5f);
    const vec3 facing = a->orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    const vec3 up = a->orientation.rotate(vec3(0.0f, 1.0f, 0.0f));
    EXPECT_NEAR(facing.x, 1.0f, 1e-3f);
    EXPECT_NEAR(up.y, 1.0f, 1e-3f);
    EXPECT_EQ(a->draw_orientation.rotate(vec3(0.0f, 1.0f, 0.0f)).y, up.y) << "drawn as it stands";
}
INSTANTIATE_TEST_SUITE_P(cases, animal_wall_t, testing::ValuesIn(wall_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(animal_level_t, drop_off_the_map_reports_and_fails)
{
    test_animal_t* a = animal_at(vec3(-20000.0f, 0.0f, 400.0f));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->drop());
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop animal !"), 1);
}

// ---- Carcass box ----------------------------------------------------------------------------------

// The box goes into the physics only where it overlaps nothing: around the position it cuts the
// ground and stays out; lifted clear by its offset it goes in, a trace down meets it, and taking
// the carcass away leaves the trace to the ground again.
TEST_F(animal_level_t, the_carcass_box_goes_in_only_clear_of_the_ground_and_comes_out)
{
    test_animal_t* a = animal_at(ground_strip_centre(0));
    ASSERT_NE(a, nullptr);
    const vec3 from = a->position + vec3(0.0f, 500.0f, 0.0f), to = a->position - vec3(0.0f, 100.0f, 0.0f);
    a->set_carcass(true);
    ASSERT_NE(a->geom, nullptr);
    EXPECT_EQ(a->body_flags & (animal_body_geom_owned | animal_body_geom_inserted), animal_body_geom_owned);
    a->box_offset = vec3(0.0f, 60.0f, 0.0f);
    a->set_carcass(true);
    EXPECT_NE(a->body_flags & animal_body_geom_inserted, 0);
    const cd_hit_t* hit = phys_trace(&world()->phys, &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->geom, a->geom);
    EXPECT_NEAR(hit->point.y, 110.0f, 0.5f);
    a->set_carcass(false);
    EXPECT_EQ(a->body_flags & animal_body_geom_inserted, 0);
    hit = phys_trace(&world()->phys, &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->point.y, 0.0f, 0.5f);
}

// ---- Blob shadow -----------------------------------------------------------------------------------

// The middle of a placement of the blob shadow over the ground: the middle of its vertices'
// bounds, carried from the geom it lies on into the world.
vec3 placement_middle(const decal_record_t& r)
{
    vec3 lo(0.0f, 0.0f, 0.0f), hi(0.0f, 0.0f, 0.0f);
    for (u32 i = 0; i < r.vertex_count; ++i) {
        const vec3& q = r.positions[i];
        lo = i ? vec3(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)) : q;
        hi = i ? vec3(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)) : q;
    }
    const vec3 middle = (lo + hi) * 0.5f;
    return r.geom ? middle + r.geom->xf.position : middle;
}

// An animal running along the strips in view, 450 units a second, with a camera 1000 units off
// keeping level with it: each frame its pre-draw (the shadow) and its draw as the world calls
// them, the camera loaded. The shadow's newest placement lies under the body every frame, not
// where the animal came into view.
TEST_F(animal_level_t, the_shadow_keeps_under_a_running_animal_in_view)
{
    test_animal_t* a = animal_at(vec3(200.0f, 0.0f, 400.0f));
    ASSERT_NE(a, nullptr);
    c_item_t* block = shadow_block();
    ASSERT_NE(block, nullptr);
    auto* shadows = dynamic_cast<decals_wrap_e*>(static_cast<entity_base_t*>(block->data));
    ASSERT_NE(shadows, nullptr);
    const gfx_view_t view{1.0f, 30000.0f, 90.0f, 0, 0, 800, 600};
    f32 worst = 0.0f;
    for (i32 frame = 0; frame < 240; ++frame) {
        a->position.x += 450.0f / 60.0f;   // as the handler moves a galloping body
        a->draw_position = a->position;
        a->body_flags |= animal_body_pose_changed;
        gfx_camera_reset();
        ASSERT_TRUE(gfx_view_push(&view));
        const vec3& p = a->draw_position;
        const f32 camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y + 150.0f, p.z + 1000.0f, 1};
        gfx_camera_load(camera);
        a->pre_draw();
        a->draw();
        (void)gfx_view_pop();
        flush_queues();
        ASSERT_EQ(a->view_state, animal_view_near);
        const auto* newest = static_cast<const decal_record_t*>(shadows->wrap.placements.last());
        ASSERT_NE(newest, nullptr);
        if (frame == 0) continue;   // coming into view, the shadow is cast where it was last drawn
        const vec3 middle = placement_middle(*newest);
        const f32 off = std::hypot(middle.x - p.x, middle.z - p.z);
        worst = std::max(worst, off);
        ASSERT_LT(off, 5.0f) << "frame " << frame << ": the shadow lies " << off << " units from the body at x " << p.x;
    }
    EXPECT_GT(a->position.x, 1900.0f) << "it ran across four strips";
    std::printf("the shadow lay at most %.1f units from the running body\n", static_cast<double>(worst));
}

// Two animals in view, 400 units apart, with a camera 1000 units off: each frame both cast their
// shadow in the world's pre-draw order, the shadows' block draws, and the frame's end lets the
// marks go. Both shadows lie under their animals and are drawn, not only the one cast last.
TEST_F(animal_level_t, every_animal_in_view_keeps_its_shadow_in_the_frame)
{
    test_animal_t* animals[2] = {animal_at(vec3(600.0f, 0.0f, 400.0f)), animal_at(vec3(1000.0f, 0.0f, 400.0f))};
    ASSERT_NE(animals[0], nullptr);
    ASSERT_NE(animals[1], nullptr);
    c_item_t* block = shadow_block();
    ASSERT_NE(block, nullptr);
    auto* shadows = dynamic_cast<decals_wrap_e*>(static_cast<entity_base_t*>(block->data));
    ASSERT_NE(shadows, nullptr);
    ASSERT_TRUE(eblock_cache_release_check(block));   // the corner's mark let go as a frame's end does
    const r_queue_t* decals = gfx_queue_find(render_queue_table(), "decal");
    ASSERT_NE(decals, nullptr);
    const gfx_view_t view{1.0f, 30000.0f, 90.0f, 0, 0, 800, 600};
    for (i32 frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        gfx_camera_reset();
        ASSERT_TRUE(gfx_view_push(&view));
        const f32 camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 800.0f, 150.0f, 1400.0f, 1};
        gfx_camera_load(camera);
        for (test_animal_t* a : animals) a->pre_draw();
        for (test_animal_t* a : animals) a->draw();
        const i32 before = decals->count;
        shadows->draw();
        (void)gfx_view_pop();
        EXPECT_EQ(decals->count - before, 2) << "shadows drawn";
        std::vector<vec3> middles;
        for (void* at = shadows->wrap.placements.first(); at; at = shadows->wrap.placements.next(at))
            middles.push_back(placement_middle(*static_cast<const decal_record_t*>(at)));
        ASSERT_EQ(middles.size(), 2u) << "shadows in the frame";
        for (const test_animal_t* a : animals) {
            const auto under = std::find_if(middles.begin(), middles.end(), [a](const vec3& m) {
                return std::hypot(m.x - a->draw_position.x, m.z - a->draw_position.z) < 5.0f;
            });
            EXPECT_NE(under, middles.end()) << "no shadow under the animal at x " << a->draw_position.x;
        }
        flush_queues();
        ASSERT_TRUE(eblock_cache_release_check(block));   // the frame's end lets its marks go
    }
}

// What a frame's shadow under a point holds: its triangles carried into the world, their texture
// coordinates, colours and fans, compared bit for bit.
struct shadow_cut_t {
    std::vector<f32> positions;   // world
    std::vector<f32> texcoords;
    std::vector<u32> colours;
    std::vector<u16> indices;
    bool operator==(const shadow_cut_t&) const = default;
};

// The placement of the block whose middle lies within 5 units of the point across the ground.
std::optional<shadow_cut_t> shadow_under(const decals_wrap_e* shadows, const vec3& at)
{
    for (void* p = shadows->wrap.placements.first(); p; p = shadows->wrap.placements.next(p)) {
        const auto& r = *static_cast<const decal_record_t*>(p);
        const vec3 middle = placement_middle(r);
        if (!r.geom || std::hypot(middle.x - at.x, middle.z - at.z) >= 5.0f) continue;
        shadow_cut_t cut;
        for (u32 i = 0; i < r.vertex_count; ++i) {
            const vec3 q = r.positions[i] + r.geom->xf.position;
            cut.positions.insert(cut.positions.end(), {q.x, q.y, q.z});
        }
        cut.texcoords.assign(r.texcoords, r.texcoords + 2 * r.vertex_count);
        cut.colours.assign(r.colours, r.colours + r.vertex_count);
        cut.indices.assign(r.indices, r.indices + r.index_count);
        return cut;
    }
    return std::nullopt;
}

// A still animal in view, seen by the world's frames from a viewer 1000 units off: each frame
// lets the last frame's shadow go and casts it anew. Cast from the same spot on the same ground it
// is the very cut a first cast makes (the block reset beforehand, so that nothing of an earlier
// frame is at hand); turned in place (a deer's body, longer than wide), the shadow turns with it
// in the next frame; moved, on the ground or a step on a placed box (a pond's), the shadow follows
// the animal in the next frame; and the box moved sideways under the same hit, along either of its
// diagonals, is followed too: the shadow lies on the box where it now is, cut as a first cast cuts
// it.
TEST_F(animal_level_t, the_shadow_cast_each_frame_is_a_first_casts_cut_however_still_or_moved)
{
    const vec3 spot = ground_strip_centre(2);
    test_animal_t* a = animal_at(spot);
    ASSERT_NE(a, nullptr);
    c_item_t* block = shadow_block();
    ASSERT_NE(block, nullptr);
    auto* shadows = dynamic_cast<decals_wrap_e*>(static_cast<entity_base_t*>(block->data));
    ASSERT_NE(shadows, nullptr);
    c_item_t* viewer_item = spawn_initialised("/scripts/test_animal.esc");
    auto* viewer = viewer_item ? dynamic_cast<test_animal_t*>(entity_of(viewer_item)) : nullptr;
    ASSERT_NE(viewer, nullptr);   // no model: it casts no shadow of its own
    viewer->stand_at(vec3(spot.x, 150.0f, spot.z + 1000.0f));   // looking along -z at the animal
    host->ci_inc_refs(viewer_item);
    bridge()->camera_override = viewer_item;   // the bridge's counted reference
    run_frames(2);
    ASSERT_NE(a->view_state, animal_view_none) << "the animal is in the viewer's view";

    // A frame's cast, then the cut of a first cast in the frame after a reset of the block.
    const auto still_and_first = [&](const char* when) {
        SCOPED_TRACE(when);
        run_frames(2);
        const std::optional<shadow_cut_t> cast = shadow_under(shadows, a->draw_position);
        ASSERT_TRUE(cast.has_value()) << "no shadow under the animal at x " << a->draw_position.x;
        EXPECT_GE(cast->positions.size(), 9u);
        shadows->reset();
        run_frames(1);
        const std::optional<shadow_cut_t> first = shadow_under(shadows, a->draw_position);
        ASSERT_TRUE(first.has_value());
        EXPECT_TRUE(*cast == *first) << "the cast differs from a first cast's cut";
    };
    still_and_first("standing");

    // Turned in place, a quarter round and then an eighth more: the same hit on the same ground
    // under the same body, where only the shadow's turn tells the new cast from the last one.
    for (const f32 yaw : {90.0f, 135.0f}) {
        SCOPED_TRACE("yaw " + std::to_string(yaw));
        const std::optional<shadow_cut_t> before = shadow_under(shadows, a->draw_position);
        ASSERT_TRUE(before.has_value());
        a->orientation.set_ypr(vec3(0.0f, yaw, 0.0f));
        a->draw_orientation = a->orientation;
        a->body_flags |= animal_body_pose_changed;
        run_frames(1);
        const std::optional<shadow_cut_t> turned = shadow_under(shadows, a->draw_position);
        ASSERT_TRUE(turned.has_value()) << "no shadow under the turned animal";
        EXPECT_FALSE(*turned == *before) << "the shadow kept the turn it had before";
        still_and_first("turned in place");
    }

    a->position.x += 60.0f;
    a->draw_position = a->position;
    a->body_flags |= animal_body_pose_changed;
    run_frames(1);
    EXPECT_TRUE(shadow_under(shadows, a->draw_position).has_value()) << "the shadow followed in the next frame";
    still_and_first("moved");

    const vec3 under(a->draw_position.x, 10.0f, a->draw_position.z);
    ASSERT_TRUE(water.place(&world()->phys, under, 300.0f));
    still_and_first("on the box");
    // Small steps on the box's top, along either of its diagonals, so that one of them stays on
    // the triangle hit before: only the hit point tells the new cast from the old one.
    for (const vec3 shift : {vec3(15.0f, 0.0f, 15.0f), vec3(15.0f, 0.0f, -15.0f)}) {
        a->position = a->position + shift;
        a->draw_position = a->position;
        a->drawn_position = a->position;
        run_frames(1);
        EXPECT_TRUE(shadow_under(shadows, a->draw_position).has_value()) << "the shadow followed on the box";
        still_and_first("stepped on the box");
    }
    for (const vec3 shift : {vec3(30.0f, 0.0f, 30.0f), vec3(30.0f, 0.0f, -30.0f)}) {
        const vec3 middle = water.box->xf.position + shift;
        water.box->set_position(&middle);
        run_frames(1);
        const std::optional<shadow_cut_t> cast = shadow_under(shadows, a->draw_position);
        ASSERT_TRUE(cast.has_value()) << "the shadow lies under the animal on the moved box";
        EXPECT_NEAR(cast->positions[1], 10.0f, 0.01f);
        still_and_first("the box moved");
    }
}

// ---- Spoor ------------------------------------------------------------------------------------------

u32 trail_prints(const bits_server_t* bits, i32 trail)
{
    return bits->bits[bits->trails[trail].entries[0].bit].count;
}

// A print is laid only on the nine matters that take one: of the strips, water (13) takes none.
TEST_F(animal_level_t, spoor_is_laid_only_on_the_matters_that_take_it)
{
    bits_server_t* b = bits();
    ASSERT_NE(b, nullptr);
    const i32 trail = b->find_trail_type("deer_spoor");
    ASSERT_GE(trail, 0);
    for (u32 i = 0; i < ground_strip_count; ++i) {
        const u32 matter = ground_strip_matters[i];
        SCOPED_TRACE(matter);
        test_animal_t* a = animal_at(ground_strip_centre(i));
        ASSERT_NE(a, nullptr);
        a->trail_type = trail;
        a->spoor_distance = 100.0f;
        const u32 before = trail_prints(b, trail);
        a->lay_spoor();
        EXPECT_EQ(trail_prints(b, trail) - before, matter == 13 ? 0u : 1u);
        EXPECT_EQ(a->spoor_side, matter == 13 ? 0 : 1);
    }
    EXPECT_EQ(log_count_containing(msg_error, "cannot place animal spoor !"), 0);
}

// The last try spans 4000 units above and below the point: ground 3900 below is found, ground
// 4100 below is not, which is reported and lays nothing. While the menu flag is up nothing is
// tried at all.
TEST_F(animal_level_t, spoor_finds_ground_within_4000_units_and_reports_beyond)
{
    bits_server_t* b = bits();
    ASSERT_NE(b, nullptr);
    const i32 trail = b->find_trail_type("deer_spoor");
    const vec3 at = ground_strip_centre(0);
    struct height_case_t {
        const char* name;
        f32 height;
        bool menu;
        u32 prints;
        i32 reports;
    };
    const height_case_t cases[] = {
        {"ground_3900_below", 3900.0f, false, 1, 0},
        {"ground_4100_below", 4100.0f, false, 0, 1},
        {"menu_scene", 100.0f, true, 0, 0},
    };
    for (const height_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        bridge()->menu_scene = c.menu;
        test_animal_t* a = animal_at(vec3(at.x, c.height, at.z));
        ASSERT_NE(a, nullptr);
        a->trail_type = trail;
        const u32 before = trail_prints(b, trail);
        a->lay_spoor();
        EXPECT_EQ(trail_prints(b, trail) - before, c.prints);
        EXPECT_EQ(log_count_containing(msg_error, "cannot place animal spoor !"), c.reports);
    }
    bridge()->menu_scene = false;
}

// Blood needs the hole bit: without one nothing is laid; with it each call lays one print of the
// blood trail, and off the map the miss is reported. Each call draws four times: the offset
// (0.5, 0.5: none) and the mark's direction (0.9, 0.2: (-0.3, 0.01, 0.4)).
TEST_F(animal_level_t, blood_is_laid_by_an_animal_with_a_hole_bit_and_reported_off_the_map)
{
    bits_server_t* b = bits();
    ASSERT_NE(b, nullptr);
    const i32 trail = b->find_trail_type("blood_trail");
    ASSERT_GE(trail, 0);
    test_animal_t* a = animal_at(ground_strip_centre(1));
    ASSERT_NE(a, nullptr);
    a->blood_trail_type = trail;
    const u32 before = trail_prints(b, trail);
    a->lay_blood(3);
    EXPECT_EQ(trail_prints(b, trail), before);
    a->hole_bit = b->find_bit("blood_hole");
    ASSERT_GE(a->hole_bit, 0);
    for (i32 index : {3, 2, 1}) {
        rand_script = {0.5f, 0.5f, 0.9f, 0.2f};
        a->lay_blood(index);
    }
    EXPECT_EQ(trail_prints(b, trail) - before, 3u);
    a->position = vec3(-20000.0f, 0.0f, 400.0f);
    a->lay_blood(1);
    EXPECT_EQ(trail_prints(b, trail) - before, 3u);
    EXPECT_EQ(log_count_containing(msg_error, "cannot place animal blood !"), 1);
}

// ---- Step sounds ----------------------------------------------------------------------------------

std::vector<intptr_t> played;   // sounds started, in order
bool record_play(intptr_t sound)
{
    played.push_back(sound);
    return true;
}
void no_position(intptr_t, const f32*) {}

struct step_case_t {
    const char* name;
    i32 surface;
    f32 r;             // the draw
    i32 slot;          // the sound played
};

// Each sound is its slot + 1, so the played handle names the slot.
const step_case_t step_cases[] = {
    {"grass_three_in_four_grass2", 2, 0.75f, animal_s_grass2},
    {"grass_above_three_quarters_grass1", 2, 0.76f, animal_s_grass1},
    {"tall_grass_is_grass", 16, 0.1f, animal_s_grass2},
    {"leaves_one_in_four_lvs2", 3, 0.25f, animal_s_lvs2},
    {"leaves_above_a_quarter_lvs1", 3, 0.3f, animal_s_lvs1},
    {"snow_even_odds_snow2", 8, 0.5f, animal_s_snow2},
    {"snow_even_odds_snow1", 8, 0.51f, animal_s_snow1},
    {"water_low_water2", 13, 0.2f, animal_s_water2},
    {"water_high_water1", 13, 0.9f, animal_s_water1},
    {"dirt_low_dirt2", 1, 0.5f, animal_s_dirt2},
    {"sand_steps_on_dirt", 6, 0.9f, animal_s_dirt1},
};

bool call_playing = false;   // what snd_playing answers
bool fake_playing(intptr_t)
{
    return call_playing;
}

// A body outside any world whose sounds are the handles 1 to 13, the played ones recorded.
class animal_sounds_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        host_api_t& t = module_bind_host_table(&table);
        t.sys_rand = &scripted_rand;
        t.snd_play = &record_play;
        t.snd_position = &no_position;
        t.snd_playing = &fake_playing;
        call_playing = false;
        rand_script.clear();
        played.clear();
        body.emplace();
        for (i32 i = 0; i < animal_sound_count; ++i) body->sounds[i] = i + 1;
    }
    void TearDown() override
    {
        for (intptr_t& s : body->sounds) s = 0;   // the handles are the test's, not the host's
        body.reset();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    host_api_t table{};
    std::optional<test_animal_t> body;   // outside any world
};

class animal_step_t : public animal_sounds_t, public testing::WithParamInterface<step_case_t> {};

// A fall plays "s_drop1" above an even draw and "s_drop2" otherwise and reports the one the
// species lacks; the call plays at any distance unless it is playing already.
TEST_F(animal_sounds_t, a_fall_takes_its_sound_by_the_draw_and_the_call_never_plays_twice)
{
    body->near = 1;
    rand_script = {0.6f, 0.5f};
    body->play_fall();
    body->play_fall();
    EXPECT_EQ(played, (std::vector<intptr_t>{animal_s_drop1 + 1, animal_s_drop2 + 1}));
    body->sounds[animal_s_drop1] = 0;
    rand_script = {0.9f};
    body->play_fall();
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(log_count_containing(msg_error, "animal has no define drop1 sound !"), 1);
    body->near = 0;
    played.clear();
    call_playing = true;
    body->play_call();
    EXPECT_TRUE(played.empty());
    call_playing = false;
    body->play_call();
    EXPECT_EQ(played, (std::vector<intptr_t>{animal_s_specific + 1}));
}

TEST_P(animal_step_t, picks_the_sound_by_surface_and_draw)
{
    const step_case_t& c = GetParam();
    body->near = 1;
    body->ground_surface = c.surface;
    rand_script = {c.r};
    body->play_step();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0], c.slot + 1);
}
INSTANTIATE_TEST_SUITE_P(cases, animal_step_t, testing::ValuesIn(step_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Far from the camera nothing is heard; a step whose sound the species lacks is skipped.
TEST_P(animal_step_t, is_silent_far_off_and_without_its_sound)
{
    body->ground_surface = GetParam().surface;
    rand_script = {GetParam().r};
    body->play_step();
    EXPECT_TRUE(played.empty());
    body->near = 1;
    body->sounds[GetParam().slot] = 0;
    rand_script = {GetParam().r};
    body->play_step();
    EXPECT_TRUE(played.empty());
}

// ---- Step ripples ---------------------------------------------------------------------------------

// A test animal dropped into the level's pond, its ripples cleared.
class animal_pond_t : public water_world_t {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(entity_register(&test_animal_reg));
        water_world_t::SetUp();
        write_file("/scripts/test_animal.esc", "entity \"test.animal\" { }\n");
        c_item_t* item = spawn_initialised("/scripts/test_animal.esc");
        animal = item ? dynamic_cast<test_animal_t*>(entity_of(item)) : nullptr;
        ASSERT_NE(animal, nullptr);
        animal->stand_at(vec3(100.0f, 150.0f, 200.0f));
        ASSERT_TRUE(animal->drop());
        ASSERT_EQ(animal->in_water, 1);
        water->ripples.remove_all();
    }
    void TearDown() override
    {
        water_world_t::TearDown();
        entity_unregister(&test_animal_reg);
    }

    test_animal_t* animal = nullptr;   // the world's
};

struct ripple_case_t {
    const char* name;
    u8 near;            // camera closer than 3000 units
    i32 steps;
    u32 ripples;        // on the water afterwards
};

const ripple_case_t ripple_cases[] = {
    {"one_step_leaves_none", 1, 1, 0},
    {"the_second_step_ripples", 1, 2, 1},
    {"five_steps_leave_two", 1, 5, 2},
    {"far_off_steps_leave_none", 0, 4, 0},
};

class animal_pond_ripple_t : public animal_pond_t, public testing::WithParamInterface<ripple_case_t> {};

// Every second step near the camera lays the water's default ripple at the drawn position, at the
// water height the drop noted (raised by the water's ripple lift).
TEST_P(animal_pond_ripple_t, every_second_step_in_water_ripples_the_surface)
{
    const ripple_case_t& c = GetParam();
    animal->near = c.near;
    animal->draw_position = vec3(120.0f, 10.0f, 180.0f);
    for (i32 i = 0; i < c.steps; ++i) animal->play_step();
    ASSERT_EQ(water->ripples.get_count(), c.ripples);
    for (void* at = water->ripples.first(); at; at = water->ripples.next(at)) {
        const auto* r = static_cast<const water_ripple_rec_t*>(at);
        EXPECT_FLOAT_EQ(r->position.x, 120.0f);
        EXPECT_FLOAT_EQ(r->position.y, animal->water_height + water_ripple_lift);
        EXPECT_FLOAT_EQ(r->position.z, 180.0f);
        EXPECT_EQ(r->params.ring_count, water_ripple_params_t{}.ring_count);
        EXPECT_EQ(r->params.kind, 0u);
    }
}
INSTANTIATE_TEST_SUITE_P(cases, animal_pond_ripple_t, testing::ValuesIn(ripple_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
