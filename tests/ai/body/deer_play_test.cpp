// The deer of the data the build ships as the hunter sees them in the demo valley, played through
// the host's input alone: each test is a mission of its own written into the player's home and
// started with the console's "start", watched from the hunter's view once the loading spin is
// over. A stag killed before him lies on its flank on the ground with its legs out, its carcass
// box lying with it; a herd driven into the valley's east rim by a running hunter never stands
// pitched against the rim's wall; a resting doe within a corn bait's reach goes to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/equipment/equip_bait.h"
#include "actors/hunter/hunter.h"
#include "ai/ai.h"
#include "ai/brain/ai_animal.h"
#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "platform/host/host.h"
#include "tests/ai/valley_play.h"
#include "tolv/psm_types.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "world/world.h"

namespace {

constexpr f32 degrees = 57.295776f;   // per radian
constexpr u32 ground_mode = 8;        // the filter of the animals' ground probes

class deer_play_t : public testing::Test, protected valley_play_t {
protected:
    // One game for every test: the valley is started once for its ground, each test's mission after.
    static void SetUpTestSuite() { start_suite("tarnwold-deer"); }
    static void TearDownTestSuite() { end_suite(); }

    // The level's physics, which the animals' probes and the test's own traces run in.
    static physproc* physics()
    {
        game_bridge_t* b = driver->bridge();
        game_world_t* w = b ? b->owning_world() : nullptr;
        return w ? w->physics() : nullptr;
    }
    // The valley's ground under a point (or a little over it): its height and its normal. The
    // trace starts 100 units over the point, below the pines' crowns.
    static bool ground(const vec3& at, f32* height, vec3* normal = nullptr)
    {
        physproc* p = physics();
        if (!p) return false;
        const vec3 from(at.x, at.y + 100.0f, at.z), to(at.x, at.y - 3000.0f, at.z);
        const cd_filter_t filter{&cd_filter_by_mode, ground_mode};
        const cd_hit_t* hit = phys_trace(p, &from, &to, &filter, nullptr, 0, 0);
        if (!hit) return false;
        *height = hit->point.y;
        if (normal) *normal = hit->normal;
        return true;
    }
    // A point of the valley on its ground, lifted by above.
    static vec3 on_ground(f32 x, f32 z, f32 above)
    {
        f32 y = 0.0f;
        (void)mover->ground_under(vec3(x, 2000.0f, z), &y);
        return vec3(x, y + above, z);
    }

    // Writes the mission into the player's home folder and starts it; true once the hunter and
    // every animal named are in the world.
    static bool start(const char* name, const mission_writer_t& m, std::initializer_list<const char*> animals)
    {
        if (!write_mission_file(name, m)) return false;
        const long asked = driver->frame();
        start_mission(name, 1);
        driver->run(1);
        return driver->run_until(
            [asked, animals] {
                const game_bridge_t* b = driver->bridge();
                const hunter_t* h = driver->hunter();
                if (driver->frame() <= asked || !b || !b->scene_ready || !h) return false;
                for (const char* a : animals)
                    if (!driver->animal(a)) return false;
                return true;
            },
            1200);
    }
    // Runs frames until the loading spin is over; whether it ended.
    static bool spin_over()
    {
        return driver->run_until([] { return driver->hunter() && driver->hunter()->spin_angle == hunter_spin_done; }, 1200);
    }
    // A deer of the mission's animals, standing at a point and facing a way.
    static mission_object_t& add_deer(mission_writer_t* m, const char* name, const char* type, const vec3& at,
                                      const vec3& facing)
    {
        return m->section("animals")
            .object(name)
            .set_text("species", "deer")
            .set_text("type", type)
            .set_point("position", at.x, at.y, at.z)
            .set_point("orientation", facing.x, facing.y, facing.z)
            .set_point("scale", 1, 1, 1)
            .set_number("score", 0)
            .set_number("weight", 70);
    }
};

// The model's matrix of the animal as the frame draws it.
mat4 drawn_matrix(const animal_t* a)
{
    return animal_model_matrix(a->draw_position, a->draw_orientation, a->scale);
}

// The index of the model's part of the name, -1 without one.
i32 part_named(const psm_t* psm, const char* name)
{
    for (u32 i = 0; i < psm->part_count; ++i)
        if (std::strcmp(psm->parts[i].name, name) == 0) return static_cast<i32>(i);
    return -1;
}

// The world's points of a part as the frame draws it: its skinned vertices under the model's
// matrix.
std::vector<vec3> drawn_points(const animal_t* a, const char* part)
{
    std::vector<vec3> out;
    pba_inst_t* inst = a->instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    const i32 p = psm ? part_named(psm, part) : -1;
    if (p < 0) return out;
    (void)host->psm_update_gdata(psm, static_cast<u32>(p));
    const psm_part_t& info = psm->parts[p];
    const vec3* points = info.current ? info.current : info.corners;
    const mat4 m = drawn_matrix(a);
    for (u32 v = 0; v < info.vertex_count; ++v) out.push_back(mult_point(m, points[v]));
    return out;
}

// The middle of the bounds of some points.
vec3 middle_of(const std::vector<vec3>& points)
{
    vec3 lo = points.empty() ? vec3(0, 0, 0) : points[0], hi = lo;
    for (const vec3& q : points) {
        lo = vec3(std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z));
        hi = vec3(std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z));
    }
    return (lo + hi) * 0.5f;
}

// The angle in degrees between two directions.
f32 angle_between(vec3 a, vec3 b)
{
    if (!(a.normalize() > 0.0f) || !(b.normalize() > 0.0f)) return 180.0f;
    return std::acos(std::clamp(a.dot(b), -1.0f, 1.0f)) * degrees;
}

// Where the hunter, a doe and the wind are at one frame of a mission.
struct mission_frame_t {
    vec3 hunter;
    vec3 doe;
    i32 command;       // the doe's
    f32 wind_target;   // degrees: where the wind's heading wanders to
    bool operator==(const mission_frame_t&) const = default;
};

// The level's environment, which draws the wind's wanderings.
const env_processor_t* level_environment(game_bridge_t* b)
{
    c_item_t* item = b ? b->get(slot_environment) : nullptr;
    return item ? dynamic_cast<const env_processor_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
}

// A mission started again plays as it did the first time, whatever mission the game ran before
// it: the hunter and a grazing doe in the valley's meadow, watched every 20 frames for four
// seconds from the frame she is in the world, first after the valley the suite starts, then
// after a mission of a stag and a doe elsewhere that ran for a second. The wind's wandering
// and her manners come from the host's random numbers, his first fall from the physics' steps.
TEST_F(deer_play_t, a_mission_plays_alike_whatever_mission_ran_before_it)
{
    ASSERT_TRUE(started) << mover->failure;
    const vec3 hunter_at = on_ground(1500.0f, 3300.0f, 60.0f);
    mission_writer_t again = valley_mission("Again", hunter_at, vec3(0, 0, -1), vec3(1, 0, 0));
    add_deer(&again, "doe", "doe", on_ground(1500.0f, 2500.0f, 10.0f), vec3(0, 0, -1));
    mission_writer_t other = valley_mission("Other", on_ground(3000.0f, 1500.0f, 60.0f), vec3(1, 0, 0), vec3(0, 0, 1));
    add_deer(&other, "stag", "buck", on_ground(3600.0f, 1500.0f, 10.0f), vec3(-1, 0, 0));
    add_deer(&other, "doe", "doe", on_ground(3400.0f, 1900.0f, 10.0f), vec3(0, 0, 1));

    const auto play = [&](std::vector<mission_frame_t>* path) {
        ASSERT_TRUE(start("again", again, {"doe"})) << "the mission did not start";
        ai_simple_t* doe = driver->animal("doe");
        for (i32 step = 0; step < 12; ++step) {
            const env_processor_t* env = level_environment(driver->bridge());
            ASSERT_NE(env, nullptr);
            path->push_back({driver->hunter()->position, doe->position, doe->command.code, env->wind_target_yaw});
            driver->run(20);
        }
    };
    std::vector<mission_frame_t> first, second;
    play(&first);
    ASSERT_TRUE(start("other", other, {"stag", "doe"})) << "the other mission did not start";
    driver->run(60);
    play(&second);

    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(20 * i) + " of the mission");
        const mission_frame_t& a = first[i];
        const mission_frame_t& b = second[i];
        EXPECT_EQ(a.hunter, b.hunter) << "the hunter at (" << a.hunter.x << ", " << a.hunter.y << ", " << a.hunter.z
                                      << ") against (" << b.hunter.x << ", " << b.hunter.y << ", " << b.hunter.z << ")";
        EXPECT_EQ(a.doe, b.doe) << "the doe at (" << a.doe.x << ", " << a.doe.z << ") against (" << b.doe.x << ", "
                                << b.doe.z << ")";
        EXPECT_EQ(a.command, b.command) << "her command";
        EXPECT_EQ(a.wind_target, b.wind_target) << "the wind's target heading";
        if (!(a == b)) break;
    }
}

// A stag 14 m north of the hunter in the open meadow west of the valley's middle, broadside to
// him, killed as the mission starts: once its death
// animation has ended and the spin is over, he sees it lying on its left flank where it fell,
// its legs stretched out sideways and none of them below the ground (its hooves and the rest of
// each leg above the valley's ground under them), and its carcass box lying with the body: the
// box's middle at the barrel's, its up axis and its faces turned across the ground as the body's
// are.
TEST_F(deer_play_t, a_killed_stag_lies_on_its_side_with_no_leg_below_the_ground)
{
    ASSERT_TRUE(started) << mover->failure;
    const vec3 stag_at = on_ground(1100.0f, 2500.0f, 10.0f);
    const vec3 hunter_at = on_ground(1100.0f, 3200.0f, 60.0f);
    mission_writer_t m = valley_mission("Fallen", hunter_at, vec3(0, 0, -1), vec3(1, 0, 0));
    add_deer(&m, "stag", "buck", stag_at, vec3(1, 0, 0));
    ASSERT_TRUE(start("fallen", m, {"stag"})) << "the mission did not start";
    ai_simple_t* stag = driver->animal("stag");
    ASSERT_NE(stag, nullptr);
    stag->kill(true);
    ASSERT_TRUE(driver->run_until([stag] { return (stag->state & ai_simple_out) != 0; }, 600))
        << "the death animation did not end";
    ASSERT_TRUE(spin_over());
    driver->run(30);
    ASSERT_NE(stag->body_flags & animal_body_drawn, 0) << "the hunter does not see the stag";
    ASSERT_EQ(stag->view_state, animal_view_near);

    // No part of a leg below the ground under it.
    f32 deepest = 1e9f;
    u32 points = 0;
    for (const char* part : {"legs", "hooves"}) {
        for (const vec3& q : drawn_points(stag, part)) {
            f32 floor_y = 0.0f;
            ASSERT_TRUE(ground(q, &floor_y));
            deepest = std::min(deepest, q.y - floor_y);
            ++points;
        }
    }
    ASSERT_GT(points, 0u) << "the model has no legs";
    std::printf("the stag lies at (%.0f, %.0f); its legs: %u points, the lowest %.1f units above the ground\n",
                static_cast<double>(stag->position.x), static_cast<double>(stag->position.z), points,
                static_cast<double>(deepest));
    EXPECT_GT(deepest, -1.5f) << "a leg lies below the ground";

    // On its side: the body's up axis (its pelvis bone's) lies across the ground, and each leg
    // runs out sideways from hip to hoof rather than down.
    pba_inst_t* inst = stag->instance();
    psm_t* psm = inst ? inst->psm() : nullptr;
    ASSERT_NE(psm, nullptr);
    const mat4 model = drawn_matrix(stag);
    vec3 up_normal(0, 1, 0);
    f32 floor_y = 0.0f;
    ASSERT_TRUE(ground(stag->draw_position, &floor_y, &up_normal));
    const auto bone_axis = [&](const char* bone, i32 axis) {
        mat4 b;
        const i32 index = host->psm_bone_find_global(psm, bone);
        EXPECT_GE(index, 0) << bone;
        if (index < 0 || host->psm_bone_get_matrix(psm, index, &b) < 0) return vec3(0, 0, 0);
        const vec3 local(b.m[axis][0], b.m[axis][1], b.m[axis][2]);
        return mult_point(model, local) - mult_point(model, vec3(0, 0, 0));
    };
    const f32 body_tilt = angle_between(bone_axis("pelvis", 1), up_normal);
    EXPECT_GT(body_tilt, 60.0f) << "the body's up axis is " << body_tilt << " degrees off the ground's";
    for (const char* leg : {"lf_leg", "rf_leg", "lr_leg", "rr_leg"}) {
        const f32 off_down = angle_between(-bone_axis(leg, 1), -up_normal);
        EXPECT_GT(off_down, 55.0f) << leg << " points " << off_down << " degrees off straight down";
    }
    // Where it fell, not thrown off to a side.
    const vec3 barrel = middle_of(drawn_points(stag, "body"));
    EXPECT_LT(std::hypot(barrel.x - stag->position.x, barrel.z - stag->position.z), 20.0f)
        << "the barrel lies away from where it fell";
    EXPECT_LT(barrel.y - floor_y, 25.0f) << "the barrel lies on the ground";

    // The carcass box lies with it.
    ASSERT_NE(stag->geom, nullptr);
    EXPECT_LT((stag->carcass_centre - barrel).length(), 15.0f) << "the box's middle is off the barrel's";
    const quat_t box_turn = stag->geom->xf.orientation;
    EXPECT_GT(angle_between(box_turn.rotate(vec3(0, 1, 0)), up_normal), 60.0f) << "the box stands upright";
    // Its faces lie with it too: the box's bounds stand as high as the body is wide, not as deep.
    const cd_bvnode_t* bounds = stag->geom->get_bbox();
    EXPECT_LT(bounds->max[1] - bounds->min[1], 0.75f * stag->box_size.y) << "the box's faces stand upright";
}

// Four deer grazing 42 m ahead of the hunter, 5 m short of the foot of the valley's east rim (its
// wall rises 320 units at x 4880 to 4920), facing it. Once the spin is over he runs at them,
// keeping them in his view: they hear him and run from him into the rim and along it. In no frame
// is a deer he sees near stood with its up axis more than 50 degrees from the ground's under it
// (pitched up the wall's face), and he sees deer at the wall's foot.
TEST_F(deer_play_t, a_herd_driven_into_the_rim_never_stands_up_its_wall)
{
    ASSERT_TRUE(started) << mover->failure;
    const vec3 hunter_at = on_ground(2600.0f, 2550.0f, 60.0f);
    mission_writer_t m = valley_mission("Driven", hunter_at, vec3(1, 0, 0), vec3(0, 0, 1));
    const char* names[] = {"deer0", "deer1", "deer2", "deer3"};
    for (i32 i = 0; i < 4; ++i)
        add_deer(&m, names[i], i % 2 ? "doe" : "buck", on_ground(4650.0f, 2400.0f + 100.0f * static_cast<f32>(i), 10.0f),
                 vec3(1, 0, 0));
    ASSERT_TRUE(start("driven", m, {"deer0", "deer1", "deer2", "deer3"})) << "the mission did not start";
    std::vector<ai_simple_t*> herd;
    for (const char* n : names) herd.push_back(driver->animal(n));
    ASSERT_TRUE(spin_over());

    driver->give("in_press W");
    driver->give("in_press LSHIFT");
    bool running = true;
    f32 worst = 0.0f;
    u32 seen = 0, at_wall = 0;
    std::string worst_at;
    for (i32 frame = 0; frame < 900; ++frame) {
        vec3 middle(0, 0, 0);
        for (const ai_simple_t* d : herd) middle += d->position * 0.25f;
        driver->steer_for(middle);
        driver->run(1);
        if (running && driver->hunter()->position.x > 4300.0f) {
            driver->give("in_release W");
            driver->give("in_release LSHIFT");
            running = false;
        }
        for (const ai_simple_t* d : herd) {
            if (!(d->body_flags & animal_body_drawn) || d->view_state != animal_view_near) continue;
            f32 floor_y = 0.0f;
            vec3 normal(0, 1, 0);
            ASSERT_TRUE(ground(d->draw_position, &floor_y, &normal));
            const f32 off = angle_between(d->draw_orientation.rotate(vec3(0, 1, 0)), normal);
            ++seen;
            if (d->draw_position.x > 4800.0f) ++at_wall;
            if (off > worst) {
                worst = off;
                worst_at = std::string(d->name) + " at x " + std::to_string(d->draw_position.x) + " in frame " +
                           std::to_string(frame);
            }
        }
    }
    if (running) {
        driver->give("in_release W");
        driver->give("in_release LSHIFT");
    }
    driver->run(2);
    std::printf("%u deer seen near, %u of them at the wall's foot; the most a body leant off the ground: %.1f degrees (%s)\n",
                seen, at_wall, static_cast<double>(worst), worst_at.c_str());
    EXPECT_GT(at_wall, 0u) << "no deer came to the wall in his view";
    EXPECT_LE(worst, 50.0f) << worst_at;
}

// A corn bait laid by the hunter's keys behind a resting doe's shoulder, out of her sight: he
// starts a few steps beyond the bait's spot facing her, browses his items with C until the HUD's
// item line shows the corn and lays it with X once his hands hold it (the shipped "bait_corn":
// smell, 400 m, deer 1.0 for food, its source published where it lies), then walks 20 m off
// across the wind, away from her, and lies down there, out of her senses. Within its reach (close
// by in any wind, or farther where the wind carries it to her along its scent line, the wind
// turned 15.35 degrees off the line between them in the valley's 6 mph) her food drive (hunger
// 0.5 and the bait's pull) beats her rest (0.7): she takes the food appetite at her next stock and
// walks to it, to within its arrival radius (500 units, 10 m), and eats there (a meal of 0.2 off
// her hunger). Across the wind and beyond 17 m it does not reach her and she rests on.
struct bait_row_t {
    const char* name;
    f32 metres;        // from her to the bait
    f32 bearing;       // degrees round from her facing (north) to it
    bool carried;      // the wind carries the bait's scent to her; else it blows across
    bool comes;        // she comes to it
};
// The rows she comes to, and the row she rests through: two entries of the suite, each within
// CI's time for one. Down its wind the bait lies behind her a little east of south, at 130
// degrees, 25 m off: there she comes to it and, at her meal, the spot drawn around the corn lies
// within her reach at once, so that her arrivals at the corn and at the spot follow one another
// in one frame. At 135 degrees her route first leads her west, past the bait some 519 units off,
// to the rim of a hole in the valley's navigation west of (1840, 3040); there it starts anew from
// the cell she stands in, and her walk's wide circle turns her back on a loop of several hundred
// units, so whether she comes within the bait's reach in the row's time depends on the draws
// (with four draws in ten she does not).
const bait_row_t bait_rows_reached[] = {
    {"close_by_across_the_wind_13m", 13.0f, 135.0f, false, true},
    {"down_its_wind_25m", 25.0f, 130.0f, true, true},
};
const bait_row_t bait_rows_out_of_reach[] = {
    {"across_the_wind_25m", 25.0f, 135.0f, false, false},
};

constexpr const char* corn_icon = "/materials/ui/icon/bait_corn.mat";   // the corn's picture

// Whether the HUD's item line drew the picture in the last frame: the item a player has chosen.
bool item_line_shows(const char* picture)
{
    const ui_window_t* hud = ui_window_of(ui_wget("game", "hud"));
    const ui_view_t* line = hud ? hud->find_view(ghud_item_icon_view) : nullptr;
    const ui_draw_list_t* list = ui_frame_list();
    for (u32 i = 0; line && list && i < list->count; ++i) {
        const ui_draw_item_t& item = list->items[i];
        if (item.window_layer == hud->layer && item.view_id == ghud_item_icon_view && !item.quad.hidden && item.src &&
            std::strcmp(item.src, picture) == 0)
            return true;
    }
    return false;
}

class deer_bait_t : public deer_play_t, public testing::WithParamInterface<bait_row_t> {};

TEST_P(deer_bait_t, a_resting_doe_within_its_reach_comes_to_the_bait)
{
    const bait_row_t& r = GetParam();
    ASSERT_TRUE(started) << mover->failure;
    const vec3 doe_at = on_ground(1500.0f, 2500.0f, 10.0f);
    const f32 turn = r.bearing / degrees;
    const vec3 to_bait(std::sin(turn), 0.0f, -std::cos(turn));
    const vec3 bait_point = on_ground(doe_at.x + to_bait.x * r.metres * 50.0f, doe_at.z + to_bait.z * r.metres * 50.0f, 0.0f);
    // From the bait to her, turned off the line by the scent line's angle; or across the line.
    const f32 spread = 15.35f / degrees;
    const vec3 to_her = -to_bait;
    const vec3 wind = r.carried ? vec3(to_her.x * std::cos(spread) + to_her.z * std::sin(spread), 0.0f,
                                       -to_her.x * std::sin(spread) + to_her.z * std::cos(spread))
                                : vec3(to_her.z, 0.0f, -to_her.x);
    // He stands beyond the spot, facing her: the bait goes down ahead of him, at the spot.
    const vec3 stand = on_ground(bait_point.x + to_bait.x * placeable_reach, bait_point.z + to_bait.z * placeable_reach, 60.0f);
    mission_writer_t m = valley_mission("Bait", stand, to_her, wind);
    add_deer(&m, "doe", "doe", doe_at, vec3(0, 0, -1))
        .set_number("val_hunger", 0.5)
        .set_number("val_thirst", 0)
        .set_number("val_tiredness", 0.7)
        .set_number("val_aggression", 0)
        .set_number("val_sex", 0)
        .set_number("val_stress", 0);
    ASSERT_TRUE(start(r.name, m, {"doe"})) << "the mission did not start";
    auto* doe = dynamic_cast<ai_animal_t*>(driver->animal("doe"));
    ASSERT_NE(doe, nullptr);
    driver->run(60);
    ASSERT_EQ(doe->command.code, ai_cmd_rest) << "she does not rest before the bait";

    // The corn chosen on the item panel (C, as often as the item line takes to show it) and,
    // once the hands hold it, laid (X).
    ASSERT_TRUE(spin_over());
    for (int step = 0; step < 40 && !item_line_shows(corn_icon); ++step) {
        driver->tap("C");
        driver->run(8);
    }
    ASSERT_TRUE(item_line_shows(corn_icon)) << "the item panel offers no corn";
    const auto held_bait = [] { return driver->hunter() ? dynamic_cast<equip_bait_t*>(driver->hunter()->get_item()) : nullptr; };
    ASSERT_TRUE(driver->run_until([&] { return held_bait() != nullptr; }, 240)) << "the corn was not taken";
    equip_bait_t* bait = held_bait();
    driver->tap("X");
    ASSERT_TRUE(driver->run_until([bait] { return bait->placed; }, 60)) << "the corn was not laid";
    EXPECT_LT(std::hypot(bait->position.x - bait_point.x, bait->position.z - bait_point.z), 60.0f) << "laid off its spot";
    // He walks off across the wind, away from her, and lies down there, out of her senses.
    vec3 off(wind.z, 0.0f, -wind.x);
    if (off.dot(to_bait) < 0.0f) off = -off;
    const vec3 here = driver->hunter()->position;
    ASSERT_TRUE(driver->walk_to(on_ground(here.x + off.x * 1000.0f, here.z + off.z * 1000.0f, 60.0f), 100.0f, 900))
        << driver->failure;
    driver->tap("F3");
    const auto lying = [] { return driver->hunter()->posture == hunter_prone && driver->hunter()->posture_change == 0; };
    ASSERT_TRUE(driver->run_until(lying, 240)) << "he did not lie down";

    const f32 hungry = doe->brain.needs[ai_need_hunger];
    const f32 start_off = std::hypot(doe->position.x - bait->position.x, doe->position.z - bait->position.z);
    f32 nearest = start_off;
    bool appetite = false;
    for (i32 frame = 0; frame < 1900 && nearest > 480.0f; ++frame) {
        driver->run(1);
        nearest = std::min(nearest, std::hypot(doe->position.x - bait->position.x, doe->position.z - bait->position.z));
        if (doe->command.code == ai_cmd_appetite && doe->command.argument == ai_appetite_food) appetite = true;
    }
    // Come to it, she eats: her hunger falls by a meal (0.2), less what it rose on her way.
    if (r.comes) (void)driver->run_until([doe, hungry] { return doe->brain.needs[ai_need_hunger] < hungry - 0.15f; }, 120);
    const f32 ate = hungry - doe->brain.needs[ai_need_hunger];
    std::printf("[row] %s: %.0f units from the bait, %.0f at the nearest, %s\n", r.name, static_cast<double>(start_off),
                static_cast<double>(nearest), appetite ? "by the food appetite" : "no food appetite");
    if (r.comes) {
        EXPECT_TRUE(appetite) << "the bait's pull did not give her the food appetite";
        EXPECT_LE(nearest, 500.0f) << "she did not come to the bait";
        EXPECT_GT(ate, 0.15f) << "she did not eat there";
    } else {
        EXPECT_FALSE(appetite);
        EXPECT_GT(nearest, start_off - 200.0f) << "she went towards a bait out of her reach";
    }
}

const auto bait_row_name = [](const testing::TestParamInfo<bait_row_t>& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(reached, deer_bait_t, testing::ValuesIn(bait_rows_reached), bait_row_name);
INSTANTIATE_TEST_SUITE_P(out_of_reach, deer_bait_t, testing::ValuesIn(bait_rows_out_of_reach), bait_row_name);

}  // namespace
