// The horse in a running hunt on the flat map (ground at y 0, x and z in [0, 2000]): placed
// beside the hunter at the level's start, its gaits chosen at the ends of its behaviours, the
// turns, the ground it refuses, the hoof sounds and the activation. The body is the model
// builder's (tools/psx_horse.cpp); the rider is the test hunter with the getting-on and -off
// behaviours but without the riding ones (each only told). Riding is emulated as the hunter will do it: the hunter holds
// the horse, the test calls drive once a frame.
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "actors/vehicles/horse.h"
#include "tests/actors/hunter/hunt_fixture.h"
#include "tools/ogg_writer.h"
#include "tools/psx_horse.h"

namespace {

constexpr i32 imp_forward = 0x64, imp_backward = 0x65, imp_left = 0x66, imp_run = 0x68;

std::deque<f32> rand_script;   // values the next sys_rand calls answer; 0.5 when empty
std::vector<std::string> sounds_made;

f32 scripted_rand()
{
    if (rand_script.empty()) return 0.5f;
    const f32 r = rand_script.front();
    rand_script.pop_front();
    return r;
}

intptr_t recording_snd_new(const char* path, i32, intptr_t)
{
    sounds_made.emplace_back(path ? path : "");
    return 0;
}

class horse_test_t : public hunt_fixture_t {
protected:
    hunter_t* hunter_on = nullptr;
    horse_t* horse = nullptr;

    void write_more_data() override
    {
        for (psx_horse_file_t& f : psx_horse_files())
            write_file("/mdl/vehicles/horse/" + f.name, std::string(f.bytes.begin(), f.bytes.end()));
        write_file("/scripts/vehicles/horse.esc", "entity \"actors.horse\" { }\n");
        write_file("/models/hunter/hunter.pba", hunter_riding_pba_text());
        for (const char* s : {"walk", "walk_water", "run", "run_water"})
            write_file(std::string("/sounds/vehicles/horse/") + s + ".ogg", ogg_of_silence(4410));
    }

    void SetUp() override
    {
        hunt_fixture_t::SetUp();
        rand_script.clear();
        sounds_made.clear();
        set_gear("horse : vehicle_base { script = \"/scripts/vehicles/horse.esc\" }\n");
        hunter_on = start();
        ASSERT_NE(hunter_on, nullptr);
        ASSERT_TRUE(until_ready());
        horse = find_horse();
        ASSERT_NE(horse, nullptr);
    }

    horse_t* find_horse() const
    {
        entity_base_t* e = hunter_on;
        while (e && e->proc_prev) e = e->proc_prev;
        for (; e; e = e->proc_next)
            if (horse_t* h = horse_of(e)) return h;
        return nullptr;
    }

    // The hunter takes the seat: he holds the horse (and stands aside from his own input), the
    // horse hears the mount and the set-up.
    void mount()
    {
        host->ci_inc_refs(horse->item);
        hunter_on->vehicle = horse->item;
        horse->mount_complete();
        horse->rider_setup();
    }

    // Frames with the rider's input read by the horse first.
    void ride(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            horse->drive();
            run_frames(1);
        }
    }

    // Frames until the gait is the slot; false when it is not after the frames.
    bool ride_until(i32 slot, int frames)
    {
        for (int i = 0; i < frames && horse->gait != slot; ++i) ride(1);
        return horse->gait == slot;
    }

    // A scripted end of the running behaviour.
    void end_cycle() { horse->on_pba_event(pba_note_ended, -2, 0); }

    // Puts the horse at a place on the map, turned by a yaw.
    void put(const vec3& at, f32 yaw)
    {
        horse->angles = vec3(0.0f, yaw, 0.0f);
        horse->geom->set_position(&at);
        quat_t q;
        q.set_ypr(horse->angles);
        horse->geom->set_orientation(&q);
        horse->position = at;
    }

    static f32 yaw_gap(f32 a, f32 b) { return std::remainder(a - b, 360.0f); }
};

TEST_F(horse_test_t, stands_parked_beside_the_hunter_with_its_icon)
{
    EXPECT_TRUE(horse->active);
    ASSERT_NE(horse->map_object, nullptr);
    EXPECT_EQ(horse->map_object->hint, horse_icon_parked);
    EXPECT_EQ(horse->map_object->item, horse->item);
    const vec3 d = horse->position - hunter_on->position;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 250.0f, 1.0f);
    EXPECT_NEAR(horse->ground_position.y, 0.0f, 0.5f) << "the model stands on the ground";
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop actors.horse"), 0);
    // The test hunter has none of the riding behaviours: each is told for every slot that names
    // it, and the horse loads all the same.
    struct told_t { const char* name; int slots; };
    for (const told_t& t : {told_t{"horse_sit", 2}, told_t{"horse_walk", 2}, told_t{"horse_gallop", 1},
                            told_t{"horse_leap", 1}, told_t{"horse_bolt", 1}, told_t{"horse_backoff", 2}})
        EXPECT_EQ(log_count_containing(msg_error, std::string("cannot find hunter behavior ") + t.name), t.slots) << t.name;
    EXPECT_EQ(horse->get_rider_behavior(), -1);
}

// Without its behaviour file the horse refuses its init and the level goes on without it.
class horse_without_body_t : public hunt_fixture_t {
protected:
    void write_more_data() override { write_file("/scripts/vehicles/horse.esc", "entity \"actors.horse\" { }\n"); }
};

TEST_F(horse_without_body_t, refuses_its_init_with_a_message)
{
    set_gear("horse : vehicle_base { script = \"/scripts/vehicles/horse.esc\" }\n");
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    run_frames(5);
    EXPECT_EQ(log_count_containing(msg_error, "cannot load /mdl/vehicles/horse/horse.pba"), 1);
    entity_base_t* e = h;
    while (e->proc_prev) e = e->proc_prev;
    for (; e; e = e->proc_next) EXPECT_EQ(horse_of(e), nullptr) << "discarded";
}

// The hunter at 100, 124 and 126 units from the centre of the collision geom, on foot and
// riding: only within 125 units does the horse want the use, and ridden it always does.
TEST_F(horse_test_t, activation_within_125_units_only)
{
    struct row_t { const char* name; f32 distance; bool ridden; f64 expected; };
    const row_t rows[] = {{"near", 100.0f, false, 10000.0}, {"just_within", 124.0f, false, 15376.0},
                          {"just_beyond", 126.0f, false, -1.0}, {"ridden", 126.0f, true, 0.0}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        const vec3 centre = horse->geom->xf.position;
        const vec3 at(centre.x + row.distance, centre.y, centre.z);
        hunter_on->geom->set_position(&at);
        hunter_on->position = at;
        horse->engaged = row.ridden;
        EXPECT_NEAR(horse->use_priority(0), row.expected, 1.0);
    }
}

TEST_F(horse_test_t, walks_gallops_and_stands_as_the_rider_asks)
{
    mount();
    ASSERT_TRUE(ride_until(horse_stand, 180)) << "the mount ends standing";
    const vec3 start = horse->position;
    hunt_input::held[imp_forward] = 1.0f;
    ride(1);
    EXPECT_EQ(horse->gait, horse_walk) << "standing, a request starts the gait at once";
    ride(150);
    EXPECT_EQ(horse->gait, horse_walk);
    const vec3 walked = horse->position - start;
    const vec3 ahead = normal_rotate(vec3(0.0f, 0.0f, -1.0f), horse->angles);
    EXPECT_GT(walked.x * ahead.x + walked.z * ahead.z, 100.0f) << "the root motion carries it forward";
    hunt_input::held[imp_run] = 1.0f;
    EXPECT_TRUE(ride_until(horse_gallop, 120)) << "at the end of the walk cycle";
    EXPECT_EQ(horse->get_rider_behavior(), horse_t::rider_behaviors[horse_gallop]);
    hunt_input::held.clear();
    EXPECT_TRUE(ride_until(horse_stand, 120));
    EXPECT_EQ(horse->move_request, horse_move_none);
}

// Ridden at a walk and then at a gallop, each leg of the body the horse is drawn with swings
// under it: over a cycle of the gait the line from its hip to its knee in the posed skeleton
// turns forward and back through more than 15 degrees (a horse's leg reaches some 20 degrees
// either side of upright at a walk, more at a gallop); standing, it stays still.
TEST_F(horse_test_t, its_legs_swing_under_it_at_a_walk_and_a_gallop)
{
    mount();
    ASSERT_TRUE(ride_until(horse_stand, 180)) << "the mount ends standing";
    psm_t* psm = static_cast<pba_inst_t*>(horse->behavior->data)->psm();
    ASSERT_NE(psm, nullptr);
    const char* const legs[4] = {"lf", "rf", "lr", "rr"};
    i32 hips[4], knees[4];
    for (int l = 0; l < 4; ++l) {
        hips[l] = host->psm_bone_find_global(psm, (std::string(legs[l]) + "_leg").c_str());
        knees[l] = host->psm_bone_find_global(psm, (std::string(legs[l]) + "_shin").c_str());
        ASSERT_TRUE(hips[l] >= 0 && knees[l] >= 0) << legs[l];
    }
    // Degrees the hip-to-knee line of each leg spans, ahead (-z) and back, over the frames
    // ridden in the gait (none counted before the gait starts).
    const auto swing = [&](i32 gait, int frames, f32 spans[4]) {
        f32 lo[4] = {1e9f, 1e9f, 1e9f, 1e9f}, hi[4] = {-1e9f, -1e9f, -1e9f, -1e9f};
        ASSERT_TRUE(ride_until(gait, 120)) << "gait " << gait;
        for (int i = 0; i < frames && horse->gait == gait; ++i) {
            for (int l = 0; l < 4; ++l) {
                mat4 hip, knee;
                ASSERT_TRUE(host->psm_bone_get_matrix(psm, hips[l], &hip) > 0 && host->psm_bone_get_matrix(psm, knees[l], &knee) > 0);
                const f32 down = hip.m[3][1] - knee.m[3][1], ahead = hip.m[3][2] - knee.m[3][2];
                const f32 angle = std::atan2(ahead, down) * 57.29578f;
                lo[l] = std::fmin(lo[l], angle);
                hi[l] = std::fmax(hi[l], angle);
            }
            ride(1);
        }
        for (int l = 0; l < 4; ++l) spans[l] = hi[l] - lo[l];
    };
    f32 standing[4], walking[4], galloping[4];
    ASSERT_NO_FATAL_FAILURE(swing(horse_stand, 60, standing));
    hunt_input::held[imp_forward] = 1.0f;
    ASSERT_NO_FATAL_FAILURE(swing(horse_walk, 80, walking));   // a cycle is 1.2 s
    hunt_input::held[imp_run] = 1.0f;
    ASSERT_NO_FATAL_FAILURE(swing(horse_gallop, 40, galloping));   // a cycle is 0.6 s
    hunt_input::held.clear();
    for (int l = 0; l < 4; ++l) {
        SCOPED_TRACE(legs[l]);
        EXPECT_LT(standing[l], 1.0f);
        EXPECT_GT(walking[l], 15.0f);
        EXPECT_GT(galloping[l], 15.0f);
    }
}

// A gallop cycle ends in a leap when the draw is below 0.015.
TEST_F(horse_test_t, a_gallop_leaps_below_r_0_015)
{
    mount();
    table.sys_rand = &scripted_rand;
    struct row_t { f32 r; i32 next; };
    for (const row_t& row : {row_t{0.0149f, horse_leap}, row_t{0.0151f, horse_gallop}, row_t{0.9f, horse_gallop}}) {
        SCOPED_TRACE(row.r);
        horse->set_gait(horse_gallop, horse_start_now);
        horse->move_request = horse_move_gallop;
        rand_script = {row.r};
        end_cycle();
        EXPECT_EQ(horse->gait, row.next);
    }
}

TEST_F(horse_test_t, backwards_to_forwards_passes_a_stand_that_ends_as_stand)
{
    mount();
    horse->set_gait(horse_backwalk, horse_start_now);
    horse->move_request = horse_move_walk;
    end_cycle();
    EXPECT_EQ(horse->gait, horse_stand_between);
    horse->on_pba_event(pba_note_target, horse->slots[horse_stand_between], 0);
    EXPECT_EQ(horse->gait, horse_stand);
    end_cycle();
    EXPECT_EQ(horse->gait, horse_walk);
    horse->move_request = horse_move_back;
    end_cycle();
    EXPECT_EQ(horse->gait, horse_stand_between) << "and the other way round";
}

TEST_F(horse_test_t, backwards_to_forwards_in_play_reaches_the_walk_through_the_stand)
{
    mount();
    ASSERT_TRUE(ride_until(horse_stand, 180));
    hunt_input::held[imp_backward] = 1.0f;
    ASSERT_TRUE(ride_until(horse_backwalk, 5));
    hunt_input::held.clear();
    hunt_input::held[imp_forward] = 1.0f;
    std::vector<i32> seen = {horse->gait};
    for (int i = 0; i < 300 && horse->gait != horse_walk; ++i) {
        ride(1);
        if (seen.empty() || seen.back() != horse->gait) seen.push_back(horse->gait);
    }
    EXPECT_EQ(seen, (std::vector<i32>{horse_backwalk, horse_stand_between, horse_stand, horse_walk}));
}

TEST_F(horse_test_t, turns_in_place_45_degrees_a_cycle)
{
    mount();
    ASSERT_TRUE(ride_until(horse_stand, 180));
    const f32 yaw = horse->angles.y;
    hunt_input::held[imp_left] = 1.0f;
    ride(1);
    EXPECT_EQ(horse->gait, horse_turn_left);
    EXPECT_FLOAT_EQ(horse->pending_turn.y, 45.0f);
    hunt_input::held.clear();
    ASSERT_TRUE(ride_until(horse_stand, 120));
    EXPECT_NEAR(yaw_gap(horse->angles.y, yaw), 45.0f, 1e-3f);
    EXPECT_FLOAT_EQ(horse->pending_turn.y, 0.0f);
    ride(60);
    EXPECT_NEAR(yaw_gap(horse->shown_orientation.y, yaw), 45.0f, 1e-2f) << "the rider's view follows";
}

// Held left while moving, the turn rate saturates at 40 degrees a second: walking turns at 0.7 of
// it, galloping at all of it.
TEST_F(horse_test_t, turns_while_walking_at_28_and_galloping_at_40_degrees_a_second)
{
    mount();
    ASSERT_TRUE(ride_until(horse_stand, 180));
    put(vec3(1000.0f, horse->position.y, 1000.0f), 0.0f);
    struct row_t { const char* name; bool run; i32 slot; f32 rate; };
    for (const row_t& row : {row_t{"walk", false, horse_walk, 28.0f}, row_t{"gallop", true, horse_gallop, 40.0f}}) {
        SCOPED_TRACE(row.name);
        hunt_input::held.clear();
        hunt_input::held[imp_forward] = 1.0f;
        if (row.run) hunt_input::held[imp_run] = 1.0f;
        hunt_input::held[imp_left] = 1.0f;
        ASSERT_TRUE(ride_until(row.slot, 120));
        ride(30);   // the rate saturates within a third of a second
        EXPECT_FLOAT_EQ(horse->turn_rate, horse_turn_limit);
        const f32 yaw = horse->angles.y;
        ride(30);
        EXPECT_NEAR(yaw_gap(horse->angles.y, yaw) * 2.0f, row.rate, 0.5f);
    }
}

// A reaction of kind 0 twitches with the first draw below 0.8, else bolts; a twitch is "shake"
// only for a second draw below one half and a third not above 0.1.
TEST_F(horse_test_t, a_misfit_twitches_or_bolts)
{
    struct row_t { const char* name; std::deque<f32> draws; i32 slot; bool forced; };
    const row_t rows[] = {{"shake", {0.5f, 0.3f, 0.1f}, horse_shake, false},
                          {"tail_flip_instead_of_shake", {0.5f, 0.3f, 0.11f}, horse_tail_flip, false},
                          {"tail_flip", {0.79f, 0.7f}, horse_tail_flip, false},
                          {"bolt", {0.8f}, horse_bolt, true}};
    mount();
    table.sys_rand = &scripted_rand;
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        horse->reaction = -1;
        horse->set_gait(horse_walk, horse_start_now);
        rand_script = row.draws;
        horse->react(0);
        EXPECT_EQ(horse->reaction, horse->slots[row.slot]);
        EXPECT_EQ(horse->gait, row.forced ? row.slot : horse_walk) << "a twitch plays over the gait";
    }
}

TEST_F(horse_test_t, a_dismount_while_walking_is_refused)
{
    mount();
    horse->set_gait(horse_walk, horse_start_now);
    horse->activated(0);
    EXPECT_STREQ(hud()->message_text, "@@g_vh_slowdown@@");
    EXPECT_TRUE(horse->engaged);
    horse->set_gait(horse_stand, horse_start_now);
    horse->activated(0);
    EXPECT_FALSE(horse->engaged) << "standing, the rider gets off";
    for (int i = 0; i < 120 && hunter_on->vehicle; ++i) run_frames(1);   // the dismount behaviour runs
    const vec3 d = hunter_on->position - horse->position;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 75.0f, 1.0f);
}

// The map ends at x 2000. Facing the edge 40 units from it the ground 60 units ahead is missing:
// the horse backs off. Facing inward, a move that would take it past the edge leaves nothing
// under it: it backs off forward.
TEST_F(horse_test_t, refused_ground_makes_it_back_off)
{
    struct row_t { const char* name; f32 yaw; vec3 move; i32 slot; };
    const row_t rows[] = {{"ground_refused_ahead", -90.0f, {0.0f, 0.0f, 0.0f}, horse_backoff},
                          {"ground_refused_under_itself", 90.0f, {60.0f, 0.0f, 0.0f}, horse_backoff_fwd}};
    mount();
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        horse->reaction = -1;
        horse->set_gait(horse_walk, horse_start_now);
        put(vec3(1960.0f, horse->position.y, 1000.0f), row.yaw);
        horse->moving = 1;
        vec3 move = row.move;
        EXPECT_TRUE(horse->test(&move, nullptr)) << "the motion is blocked";
        EXPECT_EQ(horse->gait, row.slot);
        EXPECT_EQ(horse->reaction, horse->slots[row.slot]);
        EXPECT_EQ(horse->get_rider_behavior(), -1) << "the rider holds still through the reaction";
    }
}

TEST_F(horse_test_t, hoof_events_play_numbered_files)
{
    struct row_t { const char* name; const char* text; f32 r; bool ridden; const char* played; };
    const row_t rows[] = {
        {"one_file", "s:1/sounds/vehicles/horse/hoof", 0.99f, true, "/sounds/vehicles/horse/hoof01.ogg"},
        {"fourth_of_four", "S:4/sounds/vehicles/horse/hoof", 0.8f, true, "/sounds/vehicles/horse/hoof04.ogg"},
        {"first_of_four", "s:4/sounds/vehicles/horse/hoof", 0.0f, true, "/sounds/vehicles/horse/hoof01.ogg"},
        {"not_a_sound", "f", 0.0f, true, nullptr},
        {"unridden", "s:1/sounds/vehicles/horse/hoof", 0.0f, false, nullptr},
    };
    table.sys_rand = &scripted_rand;
    table._snd_new = &recording_snd_new;
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        sounds_made.clear();
        rand_script = {row.r};
        horse->engaged = row.ridden;
        horse->on_pba_event(pba_note_info, reinterpret_cast<intptr_t>(row.text), 0);
        if (row.played) {
            EXPECT_EQ(sounds_made, std::vector<std::string>{row.played});
        } else {
            EXPECT_TRUE(sounds_made.empty());
        }
    }
}

}  // namespace
