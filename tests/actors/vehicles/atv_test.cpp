// The quad bike in a hunt on the flat builder map (ground at y 0): set down beside the hunter
// from the gear's entry, answering activation, steering and posing its turn, and, engaged as a
// rider would engage it, driven through its physics callbacks. The bike's model set is the one
// the model builder writes into the data folder.
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "actors/vehicles/atv.h"
#include "actors/vehicles/vehicle_place.h"
#include "module/base/game_world.h"
#include "rules/rules.h"
#include "tests/actors/hunter/hunt_fixture.h"
#include "tests/environment/utility/water_fixture.h"
#include "tolv/psm_types.h"
#include "tools/psx_atv.h"

namespace {

constexpr f32 frame = 1.0f / 60.0f;   // the host's headless frame, s

class atv_fixture_t : public hunt_fixture_t {
protected:
    void write_more_data() override
    {
        for (const psx_atv_file_t& f : psx_atv_files()) write_file("/mdl/vehicles/atv/" + f.path, hunter_bytes(f.bytes));
        const std::string sound = ogg_of_silence(4410);
        for (const char* s : {"start", "stop", "idle", "run", "coll", "coll0", "coll1"})
            write_file(std::string("/sounds/vehicles/atv/") + s + ".ogg", sound);
        write_file("/scripts/vehicles/atv.esc", "entity \"actors.atv\" { }\n");
        write_file("/models/hunter/hunter.pba", rider_pba());
        write_file("/defs/particles/atv_smoke.def", "particle { max_count = 12 live_time = 1.5 flow_speed = (0, 4, 0) }\n");
        write_ground();
    }

    // The hunter's behaviours with the rider's seated behaviour and turn animation added.
    static std::string rider_pba()
    {
        std::string text = hunter_pba_text();
        const std::string anims = "\"idle\" : \"idle.psa\"";
        text.insert(text.find(anims) + anims.size(), " \"atv_turn\" : \"walk.psa\"");
        text.insert(text.rfind("}\n}\n"), "  \"atv_sit\" { channels { \"c\" { 0 anim { anim : \"idle\" } } } }\n");
        return text;
    }

    // The ground the hunt is played on; the flat map unless a case says otherwise.
    virtual void write_ground() {}

    // Writes an n x n map of samples 100 apart over the flat map's folder, heights by sample.
    void write_map(u32 n, const std::function<f32(u32 i, u32 j)>& height)
    {
        map_source_t s;
        s.width = n;
        s.depth = n;
        s.spacing = 100.0f;
        s.cell_size = 500;
        for (u32 j = 0; j < n; ++j)
            for (u32 i = 0; i < n; ++i) s.heights.push_back(height(i, j));
        std::vector<map_file_t> files;
        std::string why;
        ASSERT_TRUE(map_build(s, &files, &why)) << why;
        for (const map_file_t& f : files) write_file("/maps/flat/" + f.name, f.bytes);
    }

    // Starts the hunt with the bike in the gear; the hunter, or null.
    hunter_t* start_with_bike()
    {
        set_gear("atv : vehicle_base { script = \"/scripts/vehicles/atv.esc\" }\n");
        hunter_t* h = start();
        if (!h || !until_ready()) return nullptr;
        run_frames(2);
        return h;
    }

    // Starts the hunt with two bikes in the gear: the hunter and the bikes, in the world's order.
    void start_with_two_bikes(hunter_t** h, std::vector<atv_t*>* bikes)
    {
        set_gear("atv : vehicle_base { script = \"/scripts/vehicles/atv.esc\" }\n"
                 "atv2 : vehicle_base { script = \"/scripts/vehicles/atv.esc\" }\n");
        *h = start();
        ASSERT_NE(*h, nullptr);
        ASSERT_TRUE(until_ready());
        run_frames(2);
        entity_base_t* e = *h;
        while (e && e->proc_prev) e = e->proc_prev;
        for (; e; e = e->proc_next)
            if (auto* b = dynamic_cast<atv_t*>(e)) bikes->push_back(b);
        ASSERT_EQ(bikes->size(), 2u);
    }

    // The level's controller, or null.
    level_ctrl_t* level() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_level_ctrl) : nullptr;
        return item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    // The map object of an icon code, or null.
    const map_object_t* map_object(i32 icon) const
    {
        level_ctrl_t* level = this->level();
        if (!level) return nullptr;
        for (void* at = level->map_objects.first(); at; at = level->map_objects.next(at)) {
            const auto* entry = static_cast<const map_object_t*>(at);
            if (entry->item && entry->hint == icon) return entry;
        }
        return nullptr;
    }

    // The bike listed with its parked icon, or null.
    atv_t* bike() const
    {
        const map_object_t* entry = map_object(atv_icon_parked);
        if (!entry) entry = map_object(atv_icon_ridden);
        return entry ? dynamic_cast<atv_t*>(static_cast<entity_base_t*>(entry->item->data)) : nullptr;
    }

    static f32 flat_distance(const vec3& a, const vec3& b)
    {
        const f32 dx = a.x - b.x, dz = a.z - b.z;
        return std::sqrt(dx * dx + dz * dz);
    }

    static f32 speed(const atv_t* b) { return b->body->live()->velocity.length(); }
    static f32 flat_speed(const atv_t* b)
    {
        const vec3& v = b->body->live()->velocity;
        return std::sqrt(v.x * v.x + v.z * v.z);
    }

    // Turns the bike's body by an angle triple, leaving its place.
    static void turn_body(atv_t* b, const vec3& angles)
    {
        quat_t q;
        q.set_ypr(angles);
        b->geom->set_orientation(&q);
    }
};

TEST_F(atv_fixture_t, stands_250_units_from_the_hunter_on_the_ground_with_its_yaw_and_icon)
{
    hunter_t* h = start_with_bike();
    ASSERT_NE(h, nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->active);
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop"), 0);
    vec3 at, turn;
    b->get_position(&at);
    b->get_orientation(&turn);
    // The spot lies along the yaw the bike stands turned to: (0, 0, 250) turned about y.
    const f32 yaw = turn.y * 3.14159265f / 180.0f;
    EXPECT_NEAR(at.x - h->position.x, 250.0f * std::sin(yaw), 1.0f);
    EXPECT_NEAR(at.z - h->position.z, 250.0f * std::cos(yaw), 1.0f);
    EXPECT_NEAR(flat_distance(at, h->position), 250.0f, 1.0f);
    // Parked, it rests where the drop put it: its box's centre 7.5 above where the box met the
    // ground (half its height, 10, above y 0).
    EXPECT_NEAR(at.y, 17.5f, 1.0f);
    EXPECT_EQ(map_object(atv_icon_ridden), nullptr);
}

f32 scripted_draw = 0.5f;   // what sys_rand answers in the placing cases
f32 scripted_rand() { return scripted_draw; }

// The placing is a function of the draw: the same draw sets the bike down on the same spot with
// the same heading, another draw starts the ring elsewhere.
TEST_F(atv_fixture_t, the_same_draw_gives_the_same_spot)
{
    hunter_t* h = start_with_bike();
    ASSERT_NE(h, nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    game_world_t* w = game_world_of(b->proc);
    ASSERT_NE(w, nullptr);
    table.sys_rand = &scripted_rand;
    const auto place = [&](f32 draw) {
        scripted_draw = draw;
        vehicle_spot_t spot;
        EXPECT_TRUE(vehicle_place(b, b->get_class_name(), w->physics(), b->geom, &h->position, &spot));
        return spot;
    };
    const vehicle_spot_t first = place(0.25f), again = place(0.25f), other = place(0.75f);
    EXPECT_EQ(first.yaw, again.yaw);
    EXPECT_EQ(first.position.x, again.position.x);
    EXPECT_EQ(first.position.y, again.position.y);
    EXPECT_EQ(first.position.z, again.position.z);
    EXPECT_NE(first.yaw, other.yaw);
    EXPECT_GT(flat_distance(first.position, other.position), 100.0f);
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop"), 0);
}

// A spot under something the drop sweep starts inside (the flat map's low roof, 90 to 200 up over
// x and z 1400 to 1600, as a tree's collision would be) is passed over: the bike would stand in
// it. Seen from (1500, 50, 1250), the ring's spots from yaw 0 (straight +z, (1500, 1500)) on lie
// under the roof until the bike's footprint (72 x 106) clears it.
TEST_F(atv_fixture_t, a_spot_under_a_roof_the_sweep_starts_in_is_passed_over)
{
    hunter_t* h = start_with_bike();
    ASSERT_NE(h, nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    game_world_t* w = game_world_of(b->proc);
    ASSERT_NE(w, nullptr);
    const vec3 hunter(1500.0f, 50.0f, 1250.0f);
    vehicle_spot_t spot;
    ASSERT_TRUE(vehicle_find_spot(w->physics(), b->geom, &hunter, 0.0f, &spot));
    EXPECT_GE(spot.yaw, 40.0f);
    EXPECT_NEAR(spot.position.y, 17.5f, 1.0f);   // on the ground, not on the roof
    const bool under = spot.position.x > 1400.0f && spot.position.x < 1600.0f && spot.position.z > 1400.0f &&
                       spot.position.z < 1600.0f;
    EXPECT_FALSE(under) << spot.position.x << " " << spot.position.z;
}

// Whatever is set down beside the hunter stands clear of every entity's shape: two bikes that
// draw the same starting yaw do not share its spot (the second takes the next one where the
// two do not meet), and a spot the hunter stands on is passed over.
TEST_F(atv_fixture_t, a_spot_another_vehicle_or_the_hunter_takes_is_passed_over)
{
    table.sys_rand = &scripted_rand;
    scripted_draw = 0.25f;
    hunter_t* h = nullptr;
    std::vector<atv_t*> bikes;
    ASSERT_NO_FATAL_FAILURE(start_with_two_bikes(&h, &bikes));
    game_world_t* w = game_world_of(h->proc);
    ASSERT_NE(w, nullptr);
    for (atv_t* b : bikes) {
        ASSERT_TRUE(b->active);
        phys_motion_t at;
        at.position = b->geom->xf.position;
        at.orientation = b->geom->xf.orientation;
        EXPECT_TRUE(phys_test_overlap(w->physics(), &at, b->geom, &cd_probe_filter))
            << "a bike set down at " << at.position.x << " " << at.position.z << " meets a shape";
    }
    vec3 first, second;
    bikes[0]->get_orientation(&first);
    bikes[1]->get_orientation(&second);
    EXPECT_GE(std::fabs(first.y - second.y), 19.9f);

    // The ring's first spot is where the hunter stands.
    atv_t* b = bikes[0];
    const vec3 centre = h->position - vec3(0.0f, 0.0f, vehicle_drop_distance);
    vehicle_spot_t spot;
    ASSERT_TRUE(vehicle_find_spot(w->physics(), b->geom, &centre, 0.0f, &spot));
    EXPECT_GE(spot.yaw, 19.9f);
    phys_motion_t there;
    there.position = spot.position;
    there.orientation.set(vec3(0.0f, 1.0f, 0.0f), spot.yaw);
    const cd_filter_t every_shape{&cd_filter_by_mode, cd_filter_mode_count};
    EXPECT_TRUE(phys_test_overlap(w->physics(), &there, b->geom, &every_shape));
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop"), 0);
}

// The room a bike keeps from another entity's shape, at its sides and at its corners: the other
// bike stands unturned, as the ring's first spot (straight +z) turns the bike, beside that spot,
// ahead of it or corner to corner with it, its box a gap away from the spot's across x, z or
// both. A gap under a hunter's width (vehicle_clearance) passes the spot over; a wider one keeps
// it. The spot lies on the flat map, far from the hunter and the low roof.
struct clearance_case_t {
    const char* name;
    f32 gap_x, gap_z;   // units between the two boxes across x and z; negative: side by side along it
    bool kept;          // whether the first spot is taken
};

const clearance_case_t clearance_cases[] = {
    {"beside_within_reach", 30.0f, -1.0f, false},
    {"beside_beyond_reach", 70.0f, -1.0f, true},
    {"ahead_within_reach", -1.0f, 30.0f, false},
    {"corner_to_corner_within_reach", 30.0f, 30.0f, false},
    {"corner_to_corner_beyond_reach", 70.0f, 70.0f, true},
};

TEST_F(atv_fixture_t, a_spot_keeps_a_hunters_width_from_another_shape_at_its_sides_and_corners)
{
    hunter_t* h = nullptr;
    std::vector<atv_t*> bikes;
    ASSERT_NO_FATAL_FAILURE(start_with_two_bikes(&h, &bikes));
    game_world_t* w = game_world_of(h->proc);
    ASSERT_NE(w, nullptr);
    atv_t* b = bikes[0];
    atv_t* other = bikes[1];
    const vec3 size = b->box_size;
    const vec3 first(600.0f, other->geom->xf.position.y, 600.0f);   // the ring's first spot
    const vec3 centre = vec3(first.x, h->position.y, first.z) - vec3(0.0f, 0.0f, vehicle_drop_distance);
    for (const clearance_case_t& c : clearance_cases) {
        SCOPED_TRACE(c.name);
        const vec3 apart(c.gap_x < 0.0f ? 0.0f : size.x + c.gap_x, 0.0f, c.gap_z < 0.0f ? 0.0f : size.z + c.gap_z);
        const vec3 at = first - apart;
        const quat_t unturned;
        other->geom->set_position(&at);
        other->geom->set_orientation(&unturned);
        other->geom->set_transform(&unturned);
        phys_geom_update(w->physics(), other->geom);
        vehicle_spot_t spot;
        ASSERT_TRUE(vehicle_find_spot(w->physics(), b->geom, &centre, 0.0f, &spot));
        if (c.kept) {
            EXPECT_EQ(spot.yaw, 0.0f);
            EXPECT_NEAR(spot.position.x, first.x, 1.0f);
            EXPECT_NEAR(spot.position.z, first.z, 1.0f);
        } else {
            EXPECT_GE(spot.yaw, 19.9f) << "the spot " << c.gap_x << " and " << c.gap_z << " units from the other bike is kept";
        }
    }
}

// Ground that rises at 63 degrees from 150 units around the start: every spot of the ring lies
// on the slope (normal y 0.45).
class atv_steep_ring_t : public atv_fixture_t {
protected:
    void write_ground() override
    {
        write_map(21, [](u32 i, u32 j) {
            const f32 di = static_cast<f32>(i) - 10.0f, dj = static_cast<f32>(j) - 10.0f;
            const f32 r = std::sqrt(di * di + dj * dj) * 100.0f;
            return r > 150.0f ? 2.0f * (r - 150.0f) : 0.0f;
        });
    }
};

TEST_F(atv_steep_ring_t, logs_cannot_drop_and_stays_inactive)
{
    ASSERT_NE(start_with_bike(), nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop actors.atv"), 1);
    EXPECT_EQ(bike(), nullptr);   // no map object either
}

// A pond over the whole flat map, its surface at a height the case gives. The bike's box centre
// stands 17.5 above the ground, so the point 50 above it is at 67.5.
class atv_pond_t : public atv_fixture_t, public testing::WithParamInterface<f32> {
protected:
    void write_ground() override
    {
        for (const map_file_t& f : flat_sheet(21, 21, GetParam(), 13)) write_file("/maps/pond/" + f.name, f.bytes);
        write_file("/maps/flat/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/flat\" } }\n"
                                           "entity \"utility.water\" { evalues { \"path\" : \"/maps/pond\" } }\n"
                                           "entity \"player_start\" { evalues { \"position\" : \"1000 0 1000\" } }\n");
    }
};

TEST_P(atv_pond_t, crashes_when_the_point_50_above_its_centre_is_under_water)
{
    hunter_t* h = start_with_bike();
    ASSERT_NE(h, nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    run_frames(2);
    const bool under = GetParam() > 67.5f;
    EXPECT_EQ(b->wrecked != 0, under);
    EXPECT_FALSE(h->is_dead());   // parked: no one rides it
}
// Surfaces at 40 (the probe stays dry) and 100 (it is under water).
INSTANTIATE_TEST_SUITE_P(surfaces, atv_pond_t, testing::Values(40.0f, 100.0f));

TEST_F(atv_fixture_t, activation_answers_by_distance_hands_and_rider)
{
    hunter_t* h = start_with_bike();
    ASSERT_NE(h, nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    struct use_case_t { const char* name; f32 away; bool engaged; f64 want; };
    const use_case_t cases[] = {
        {"ridden_answers_zero_whatever_the_distance", 500.0f, true, 0.0},
        {"within_100_units_the_squared_distance", 60.0f, false, 3600.0},
        {"just_inside_100", 99.0f, false, 9801.0},
        {"at_100_units_unusable", 100.0f, false, -1.0},
        {"far_away_unusable", 250.0f, false, -1.0},
    };
    for (const use_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const vec3 at = h->position + vec3(c.away, 0.0f, 0.0f);
        b->geom->set_position(&at);
        b->engaged = c.engaged ? 1 : 0;
        EXPECT_NEAR(b->use_priority(0), c.want, 0.5);
    }
    b->engaged = 0;
}

struct steer_case_t {
    const char* name;
    f32 from;      // degrees
    f32 left, right;
    f32 seconds;
    f32 want;
};
// 50 degrees a second away from straight, 100 back towards it (with input or without).
const steer_case_t steer_cases[] = {
    {"left_from_straight_at_50", 0.0f, 1.0f, 0.0f, 0.2f, 10.0f},
    {"left_saturates_at_30", 0.0f, 1.0f, 0.0f, 1.0f, 30.0f},
    {"right_saturates_at_minus_30", 0.0f, 0.0f, 1.0f, 1.0f, -30.0f},
    {"left_from_right_at_100", -30.0f, 1.0f, 0.0f, 0.1f, -20.0f},
    {"right_from_left_at_100", 30.0f, 0.0f, 1.0f, 0.1f, 20.0f},
    {"released_returns_at_100", 30.0f, 0.0f, 0.0f, 0.1f, 20.0f},
    {"released_stops_at_straight", -30.0f, 0.0f, 0.0f, 1.0f, 0.0f},
    {"half_input_half_rate", 0.0f, 0.5f, 0.0f, 0.2f, 5.0f},
};

TEST_F(atv_fixture_t, steering_saturates_at_30_and_returns_at_100_degrees_a_second)
{
    ASSERT_NE(start_with_bike(), nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    for (const steer_case_t& c : steer_cases) {
        SCOPED_TRACE(c.name);
        b->steer = c.from;
        const int steps = static_cast<int>(std::lround(c.seconds / 0.01f));
        for (int i = 0; i < steps; ++i) b->steer_by(c.left, c.right, 0.01f);
        EXPECT_NEAR(b->steer, c.want, 1e-3f);
    }
}

TEST_F(atv_fixture_t, the_turn_pose_is_0_048_and_096_of_the_animation)
{
    ASSERT_NE(start_with_bike(), nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    ASSERT_GE(b->turn_anim, 0);
    EXPECT_NEAR(b->turn_anim_length, psx_atv_turn_seconds, 1e-4f);
    psm_t* psm = host->psm_get_info(b->body_model);
    const struct { f32 from; f32 left, right; f32 want; } poses[] = {
        {29.0f, 1.0f, 0.0f, 0.0f},      // full left
        {1.0f, 0.0f, 0.0f, 0.48f},      // back to straight
        {-29.0f, 0.0f, 1.0f, 0.96f},    // full right
    };
    for (const auto& p : poses) {
        b->steer = p.from;
        b->steer_by(p.left, p.right, 0.1f);
        EXPECT_NEAR(host->psm_adesc_get_rtime(psm, b->turn_anim), p.want * psx_atv_turn_seconds, 1e-4f) << p.want;
    }
}

// ---- Physics, the bike engaged as a rider engages it ----------------------------------------

// 8000 units of flat ground with the hunter at its centre: room for six seconds at top speed.
class atv_ride_t : public atv_fixture_t {
protected:
    void write_ground() override
    {
        write_map(81, [](u32, u32) { return 0.0f; });
        write_file("/maps/flat/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/flat\" } }\n"
                                           "entity \"player_start\" { evalues { \"position\" : \"4000 300 4000\" } }\n");
    }

    void SetUp() override
    {
        atv_fixture_t::SetUp();
        h = start_with_bike();
        ASSERT_NE(h, nullptr);
        b = bike();
        ASSERT_NE(b, nullptr);
        // The rider leaves the physics as a mount takes him out of it: the bike, set down
        // facing him, drives where he stood.
        game_world_t* world = game_world_of(h->proc);
        ASSERT_NE(world, nullptr);
        if (h->geom_inserted) {
            (void)phys_geom_remove(world->physics(), h->geom);
            h->geom_inserted = 0;
        }
        b->rider_setup();
        run_frames(60);   // drops the 7.5 units onto its springs and settles
    }

    // Frames with the throttle held (drive_state as the hunter's drive call would set it).
    void ride(i32 state, int frames)
    {
        for (int i = 0; i < frames; ++i) {
            b->drive_state = state;
            run_frames(1);
        }
    }

    hunter_t* h = nullptr;
    atv_t* b = nullptr;
};

// The rider set-up finds the rider's seated behaviour and builds its turn animation on the
// rider's model, which the steering then poses.
TEST_F(atv_ride_t, the_rider_sits_with_its_turn_animation)
{
    EXPECT_TRUE(b->engaged);
    EXPECT_GE(b->get_rider_behavior(), 0);
    ASSERT_EQ(b->rider_model, h->body_model);
    EXPECT_GE(b->rider_turn_anim, 0);
    EXPECT_GT(b->rider_turn_length, 0.0f);
    EXPECT_NE(map_object(atv_icon_ridden), nullptr);
}

// Both exhausts smoke while the engine runs, and a parked bike's stay clear.
TEST_F(atv_ride_t, the_exhausts_smoke_while_the_engine_runs)
{
    const auto smoking = [](atv_t* bike) {
        i32 n = 0;
        for (const atv_t::exhaust_t& x : bike->exhaust) {
            if (x.bone < 0 || !x.emitter) continue;
            r_proto_t* proto = x.emitter->draw();
            if (proto) (void)gfx_proto_release(proto);
            n += proto && x.emitter->vertex_count > 0 ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(smoking(b), 2);
    EXPECT_EQ(log_count_containing(msg_error, "cannot find bone"), 0);
}

TEST_F(atv_fixture_t, a_parked_bike_does_not_smoke)
{
    ASSERT_NE(start_with_bike(), nullptr);
    atv_t* parked = bike();
    ASSERT_NE(parked, nullptr);
    run_frames(60);
    for (const atv_t::exhaust_t& x : parked->exhaust) {
        ASSERT_NE(x.emitter, nullptr);
        EXPECT_FALSE(x.emitter->emitting);
        EXPECT_EQ(x.emitter->draw(), nullptr);
    }
}

TEST_F(atv_ride_t, settles_on_four_wheels)
{
    EXPECT_EQ(b->touching, 4u);
    EXPECT_LT(speed(b), 1.0f);
    vec3 at;
    b->get_position(&at);
    EXPECT_GT(at.y, 0.0f);
    EXPECT_FALSE(b->wrecked);
}

// Throttle from rest: the speed rises and levels off near 405 units/s; released, the bike
// coasts to a dead stop. The figures are printed for the record.
TEST_F(atv_ride_t, throttle_levels_off_near_405_and_coasting_stops_dead)
{
    vec3 start;
    b->get_position(&start);
    f32 reached_at = -1.0f;
    f32 top = 0.0f;
    for (int i = 1; i <= 360; ++i) {
        ride(1, 1);
        const f32 v = speed(b);
        top = v > top ? v : top;
        if (reached_at < 0.0f && v >= 0.95f * 405.0f) reached_at = static_cast<f32>(i) * frame;
    }
    const f32 level = speed(b);
    vec3 driven;
    b->get_position(&driven);
    EXPECT_NEAR(level, 405.0f, 15.0f);
    EXPECT_LT(top, 405.0f + 20.0f);
    EXPECT_GT(reached_at, 0.0f);
    vec3 from;
    b->get_position(&from);
    int coast_frames = 0;
    while (flat_speed(b) > 0.5f && coast_frames < 600) {
        ride(0, 1);
        ++coast_frames;
    }
    vec3 stop;
    b->get_position(&stop);
    EXPECT_LT(coast_frames, 120);                   // the coasting decay and the dead stop below 25
    run_frames(30);
    EXPECT_LT(speed(b), 0.5f);
    EXPECT_GT(flat_distance(start, from), 1500.0f);   // it really travelled
    std::printf("[ figures  ] top speed %.1f units/s, 95%% of 405 after %.2f s; coasting stop %.1f units in %.2f s\n",
                level, reached_at, flat_distance(from, stop), static_cast<f32>(coast_frames) * frame);
}

TEST_F(atv_ride_t, idle_on_four_wheels_below_25_stops_dead)
{
    ASSERT_EQ(b->touching, 4u);
    b->drive_state = 0;
    b->body->live()->velocity = vec3(0.0f, 0.0f, -20.0f);
    vec3 move(0.0f, 0.0f, -0.5f);
    EXPECT_TRUE(b->test(&move, nullptr));
    EXPECT_EQ(speed(b), 0.0f);
    // Above 25 the move goes on.
    b->body->live()->velocity = vec3(0.0f, 0.0f, -30.0f);
    EXPECT_FALSE(b->test(&move, nullptr));
}

TEST_F(atv_ride_t, front_wheels_in_the_air_give_no_drive_and_full_sound_targets)
{
    struct air_case_t { const char* name; f32 front_distance; f32 front_friction; bool drives; };
    const air_case_t cases[] = {
        {"front_wheels_down", 10.0f, 1.0f, true},
        {"front_wheels_in_the_air", 100.0f, 1.0f, false},
        {"front_on_steep_ground", 10.0f, 0.7f, false},
    };
    for (const air_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        b->body->live()->velocity = vec3();
        for (i32 w = 0; w < 2; ++w) {
            b->wheels[w].distance = c.front_distance;
            b->wheels[w].ground_normal = vec3(0.0f, c.front_friction, 0.0f);
        }
        b->engine_volume_target = b->engine_rate_target = 0.5f;
        b->drive_state = 1;
        b->on_step(phys_step_time);
        b->body->clear_forces();
        EXPECT_EQ(speed(b) > 0.0f, c.drives);
        if (!c.drives) {
            EXPECT_EQ(b->engine_volume_target, 1.0f);
            EXPECT_EQ(b->engine_rate_target, 1.0f);
        }
    }
    b->drive_state = 0;
}

TEST_F(atv_ride_t, past_60_degrees_of_tilt_the_springs_give_no_force)
{
    struct tilt_case_t { const char* name; f32 roll; bool sprung; };
    const tilt_case_t cases[] = {{"upright", 0.0f, true}, {"at_59", 59.0f, true}, {"at_61", 61.0f, false}};
    for (const tilt_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        turn_body(b, vec3(0.0f, 0.0f, c.roll));
        b->body->clear_forces();
        for (atv_wheel_t& w : b->wheels) w.distance = 5.0f;
        b->apply_forces();
        // The wheel test runs again inside; only a sprung bike adds forces.
        EXPECT_EQ(b->body->force.length_sq() > 0.0f, c.sprung && b->touching > 0);
        b->body->clear_forces();
    }
}

TEST_F(atv_ride_t, on_its_roof_it_crashes_and_the_rider_dies)
{
    turn_body(b, vec3(0.0f, 0.0f, 180.0f));
    run_frames(1);
    EXPECT_TRUE(b->wrecked);
    EXPECT_TRUE(h->is_dead() || h->death_requested);
    EXPECT_EQ(b->drive_state, 0);
}

// The engine idles under the rider and runs with the throttle; the crash ends both for good,
// though the wreck stays engaged and its physics steps go on.
TEST_F(atv_ride_t, the_engine_falls_silent_at_the_crash_and_stays_so)
{
    ride(0, 30);
    EXPECT_TRUE(host->snd_playing(b->idle_sound));
    ride(1, 30);
    EXPECT_TRUE(host->snd_playing(b->run_sound));
    turn_body(b, vec3(0.0f, 0.0f, 180.0f));
    run_frames(1);
    ASSERT_TRUE(b->wrecked);
    for (int second = 0; second < 3; ++second) {
        run_frames(60);
        SCOPED_TRACE(second);
        EXPECT_FALSE(host->snd_playing(b->idle_sound));
        EXPECT_FALSE(host->snd_playing(b->run_sound));
        EXPECT_FALSE(host->snd_playing(b->start_sound));
    }
}

// Riding, the bike is what the level offers first (Enter gets the rider off); once the crash
// has killed him, nothing is offered, and Enter leaves him where he lies.
TEST_F(atv_ride_t, a_dead_rider_is_offered_nothing)
{
    level_ctrl_t* lc = level();
    ASSERT_NE(lc, nullptr);
    const auto first = [lc] {
        lc->refresh_map_objects();
        return static_cast<const map_object_t*>(lc->map_objects.first());
    };
    ASSERT_NE(first(), nullptr);
    EXPECT_GE(first()->priority, 0.0f);
    EXPECT_EQ(first()->hint, atv_icon_ridden);
    turn_body(b, vec3(0.0f, 0.0f, 180.0f));
    run_frames(3);
    ASSERT_TRUE(h->is_dead());
    ASSERT_NE(first(), nullptr);
    EXPECT_LT(first()->priority, 0.0f);
    lc->poll_first_map_object();
    run_frames(60);
    EXPECT_TRUE(b->engaged);
    ASSERT_NE(hud(), nullptr);
    EXPECT_STREQ(hud()->message_text, "@@g_ht_died@@");
}

TEST_F(atv_fixture_t, a_parked_bike_on_its_roof_is_wrecked_but_kills_no_one)
{
    hunter_t* h = start_with_bike();
    ASSERT_NE(h, nullptr);
    atv_t* b = bike();
    ASSERT_NE(b, nullptr);
    quat_t q;
    q.set_ypr(vec3(0.0f, 0.0f, 180.0f));
    b->geom->set_orientation(&q);
    run_frames(1);
    EXPECT_TRUE(b->wrecked);
    EXPECT_FALSE(h->is_dead() || h->death_requested);
}

TEST_F(atv_ride_t, a_fall_faster_than_750_crashes)
{
    b->body->live()->velocity = vec3(0.0f, -700.0f, 0.0f);
    b->on_contact(nullptr, 1);
    EXPECT_FALSE(b->wrecked);
    b->collision_handled = 0;
    b->body->live()->velocity = vec3(0.0f, -760.0f, 0.0f);
    b->on_contact(nullptr, 1);
    EXPECT_TRUE(b->wrecked);
}

TEST_F(atv_ride_t, an_impact_above_250_only_sounds_at_most_every_two_seconds)
{
    b->crash_sound_timer = -0.1f;
    b->body->live()->velocity = vec3(300.0f, 0.0f, 0.0f);
    b->on_contact(nullptr, 1);
    EXPECT_FALSE(b->wrecked);
    EXPECT_FLOAT_EQ(b->crash_sound_timer, 2.0f);
    // A second impact within the pause leaves the timer running down.
    b->crash_sound_timer = 1.0f;
    b->collision_handled = 0;
    b->body->live()->velocity = vec3(300.0f, 0.0f, 0.0f);
    b->on_contact(nullptr, 1);
    EXPECT_FLOAT_EQ(b->crash_sound_timer, 1.0f);
    // Slower than 250 nothing sounds.
    b->crash_sound_timer = -0.1f;
    b->collision_handled = 0;
    b->body->live()->velocity = vec3(200.0f, 0.0f, 0.0f);
    b->on_contact(nullptr, 1);
    EXPECT_FLOAT_EQ(b->crash_sound_timer, -0.1f);
    EXPECT_FALSE(b->wrecked);
}

TEST_F(atv_ride_t, the_wheels_turn_a_full_circle_per_circumference_with_two_touching)
{
    const f32 circumference = 2.0f * 3.14159265f * b->wheels[0].bounds_max.y;
    struct spin_case_t { const char* name; u32 touching; f32 share; f32 want; };
    const spin_case_t cases[] = {
        {"quarter_circumference", 2, 0.25f, 90.0f},
        {"full_circumference_wraps", 4, 1.0f, 0.0f},
        {"one_wheel_down_no_spin", 1, 0.25f, 0.0f},
    };
    for (const spin_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        b->wheel_spin = 0.0f;
        b->touching = c.touching;
        b->drive_state = 1;   // moving under throttle: no rest
        vec3 move(0.0f, 0.0f, -c.share * circumference);
        EXPECT_FALSE(b->test(&move, nullptr));
        EXPECT_NEAR(std::fmod(b->wheel_spin + 1e-3f, 360.0f), c.want, 2e-2f);
    }
    b->drive_state = 0;
}

}  // namespace
