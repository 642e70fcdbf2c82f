// The hunter riding the quad bike in a running hunt on the flat map (ground at y 0), through the
// bike's activation as the level controller hands it on: a raised rifle goes down first, the
// ride begins half a second after the seat is taken, getting off is refused at speed, without
// room or onto ground too steep to stand on, and afterwards the hunter stands at the spot with
// its view as it was. Then the trophy photo pose: the tip once per profile, a downed animal's
// pull on the camera's target, and the hands suspended for the pose.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/equipment/weapon_base.h"
#include "actors/vehicles/vehicle.h"
#include "environment/environment.h"
#include "tests/actors/equipment/arms_data.h"
#include "tests/actors/hunter/hunt_fixture.h"
#include "tools/psx_atv.h"
#include "tools/psx_weapon.h"

namespace {

constexpr i32 imp_weap_use = 132;
constexpr i32 imp_photopose = 0x9c;

constexpr const char* ride_gear = R"(
rifle : weapon_base {
    script = "/scripts/weapons/rifle.esc" short = "rifle" pba_main = "/models/weapons/30-06_bolt" look = 0 fov = 50
    ammo = "/scripts/ammo/test.esc" ammo_char = "r" ammo_count = 3 noise = 1.0 zero_range = 100 irons = "/ui/irons.esc"
    root_bone = "root" flash_bone = "flash"
}
atv : vehicle_base { script = "/scripts/vehicles/atv.esc" }
)";

class hunter_riding_t : public hunt_fixture_t {
protected:
    hunter_t* h = nullptr;
    atv_t* bike = nullptr;

    void write_more_data() override
    {
        write_arms_data([this](const std::string& p, const std::string& b) { write_file(p, b); });
        for (const psx_weapon_file_t& f : psx_weapon_files())
            write_file("/models/weapons/" + f.path, std::string(f.bytes.begin(), f.bytes.end()));
        write_file("/ui/irons.esc", "entity \"ui.handler.ingame.irons\" { }\n");
        write_file("/scripts/ammo/test.esc", "entity \"actors.projectile\" { evalues { \"muzzle_velocity\" : \"1700\" } }\n");
        write_file("/scripts/weapons/rifle.esc", "entity \"equip.weapon.rifle\" { }\n");
        write_file("/defs/particles/gun_smoke.def", "particle { max_count = 4 }\n");
        for (const psx_atv_file_t& f : psx_atv_files()) write_file("/mdl/vehicles/atv/" + f.path, hunter_bytes(f.bytes));
        const std::string sound = ogg_of_silence(4410);
        for (const char* s : {"start", "stop", "idle", "run", "coll", "coll0", "coll1"})
            write_file(std::string("/sounds/vehicles/atv/") + s + ".ogg", sound);
        write_file("/scripts/vehicles/atv.esc", "entity \"actors.atv\" { }\n");
        write_file("/defs/particles/atv_smoke.def", "particle { max_count = 12 live_time = 1.5 flow_speed = (0, 4, 0) }\n");
        std::string pba = hunter_riding_pba_text();
        const std::string anims = "\"idle\" : \"idle.psa\"";
        pba.insert(pba.find(anims) + anims.size(), " \"atv_turn\" : \"walk.psa\"");
        write_file("/models/hunter/hunter.pba", pba);
    }

    // The hunter's gear: the rifle and the bike.
    virtual std::string gear() const { return ride_gear; }

    void SetUp() override
    {
        hunt_fixture_t::SetUp();
        set_gear(gear());
        h = start();
        ASSERT_NE(h, nullptr);
        ASSERT_TRUE(until_ready());
        run_frames(2);
        entity_base_t* e = h;
        while (e && e->proc_prev) e = e->proc_prev;
        for (; e && !bike; e = e->proc_next) bike = dynamic_cast<atv_t*>(e);
        ASSERT_NE(bike, nullptr);
        ASSERT_NE(h->get_weapon(), nullptr);
    }

    equipment_t* rifle() const { return h->get_weapon(); }
    bool rifle_suspended() const { return weapon_base_of(static_cast<entity_base_t*>(h->weapon->data))->suspended; }

    // Raises the rifle by "weap_use" and waits for it to settle.
    void raise_rifle()
    {
        press(imp_weap_use);
        for (int i = 0; i < 240 && rifle()->get_hand_state() != hand_raised; ++i) run_frames(1);
        ASSERT_EQ(rifle()->get_hand_state(), hand_raised);
    }

    // Frames until the hunter's vehicle state is the value; the frames run, or -1.
    int frames_until_state(i32 state, int limit = 300)
    {
        for (int i = 0; i < limit; ++i) {
            if (h->vehicle && h->vehicle_state == state) return i;
            run_frames(1);
        }
        return -1;
    }

    // Mounts through the activation and waits for the ride to begin.
    void ride()
    {
        bike->activated(0);
        ASSERT_NE(frames_until_state(hunter_ride_mounting), -1);
        ASSERT_NE(frames_until_state(hunter_ride_on), -1);
    }
};

TEST_F(hunter_riding_t, a_raised_rifle_goes_down_before_the_seat_and_the_ride_begins_half_a_second_later)
{
    raise_rifle();
    bike->activated(0);
    ASSERT_EQ(h->vehicle, bike->item);
    EXPECT_EQ(h->vehicle_state, hunter_ride_waiting);
    run_frames(1);
    EXPECT_EQ(rifle()->get_hand_state(), hand_changing) << "the rifle is lowered first";
    EXPECT_EQ(h->vehicle_state, hunter_ride_waiting);
    ASSERT_NE(frames_until_state(hunter_ride_mounting), -1);
    EXPECT_EQ(rifle()->get_hand_state(), hand_stowed);
    EXPECT_TRUE(bike->rider_seated);
    EXPECT_FALSE(bike->engaged);
    EXPECT_EQ(h->view_mode, hunter_view_external);
    EXPECT_FALSE(h->geom_inserted) << "the rider leaves the physics";
    // The mount timer runs from 1 at twice the frame time: 30 frames of 1/60 s.
    run_frames(28);
    EXPECT_FALSE(bike->engaged);
    run_frames(3);
    EXPECT_TRUE(bike->engaged) << "the ride has begun";
    EXPECT_EQ(h->vehicle_state, hunter_ride_on);
    EXPECT_FLOAT_EQ(h->orbit_yaw, 0.0f) << "the orbit has turned from -40 behind the rider";
}

TEST_F(hunter_riding_t, getting_off_is_refused_at_speed_and_without_room)
{
    ride();
    bike->body->live()->velocity = vec3(100.0f, 0.0f, 0.0f);
    bike->activated(0);
    EXPECT_STREQ(hud()->message_text, "@@g_vh_slowdown@@");
    EXPECT_TRUE(bike->engaged);
    bike->body->live()->velocity = vec3();

    // The spot lies 100 units under the ground: the sweep finds nothing.
    EXPECT_FALSE(h->dismount("atv_off", h->position + vec3(0.0f, -400.0f, 0.0f)));
    EXPECT_FALSE(h->dismount("no_such_behavior", h->position));
    EXPECT_EQ(h->vehicle_state, hunter_ride_on);
    bool reported = false;
    for (const log_line_t& line : log_lines())
        reported = reported || line.text.find("bad dismount behavior 'no_such_behavior'") != std::string::npos;
    EXPECT_TRUE(reported);
}

// A second bike in the gear, set down apart from the first.
class hunter_riding_beside_t : public hunter_riding_t {
protected:
    std::string gear() const override
    {
        return std::string(ride_gear) + "atv2 : vehicle_base { script = \"/scripts/vehicles/atv.esc\" }\n";
    }
};

// The other bike moved to where the rider got off before: the sweep and the line to the spot
// pass through a vehicle, but he would stand inside it, so he stays on with the message; with
// the spot free again he gets off.
TEST_F(hunter_riding_beside_t, getting_off_where_the_other_vehicle_stands_is_refused_with_the_message)
{
    atv_t* other = nullptr;
    for (entity_base_t* e = bike; e && !other; e = e->proc_next)
        if (e != bike) other = dynamic_cast<atv_t*>(e);
    for (entity_base_t* e = bike; e && !other; e = e->proc_prev)
        if (e != bike) other = dynamic_cast<atv_t*>(e);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->active);
    const vec3 parked = other->geom->xf.position;
    ride();
    bike->activated(0);
    ASSERT_EQ(h->vehicle_state, hunter_ride_leaving);
    const vec3 spot = h->dismount_position;
    for (int i = 0; i < 120 && h->vehicle; ++i) run_frames(1);
    ASSERT_EQ(h->vehicle, nullptr);

    ride();
    game_world_t* w = game_world_of(bike->proc);
    ASSERT_NE(w, nullptr);
    const auto move_other = [&](const vec3& to) {
        other->geom->set_position(&to);
        phys_geom_update(w->physics(), other->geom);
    };
    move_other(vec3(spot.x, parked.y, spot.z));
    hud()->message_text[0] = 0;
    bike->activated(0);
    EXPECT_STREQ(hud()->message_text, "@@g_vh_nodismount@@");
    EXPECT_TRUE(bike->engaged);
    EXPECT_EQ(h->vehicle_state, hunter_ride_on);

    move_other(parked);
    bike->activated(0);
    EXPECT_FALSE(bike->engaged);
    EXPECT_EQ(h->vehicle_state, hunter_ride_leaving);
}

f32 first_draw()
{
    return 0.0f;
}

// Ground beside the bike: a strip 150 wide along z through the start (x 925 to 1075), level,
// and on either side of it ground that rises across x at a grade: level ground, a slope the
// hunter stands on, and one too steep for him. Every draw of the host's stream is 0, so the bike
// stands on the strip 250 units ahead of the start, along it; the spot where its rider gets off,
// 72 units to its side, lies over the rising ground, whose foot stays below the box he is swept
// down in until he comes down on it.
struct dismount_ground_t {
    const char* name;
    f32 grade;      // rise per unit across x beside the strip
    bool let_off;   // whether he may get off there
};

void PrintTo(const dismount_ground_t& ground, std::ostream* os)
{
    *os << ground.name;
}

const dismount_ground_t dismount_grounds[] = {
    {"level", 0.0f, true},
    {"walkable_slope", 0.8f, true},   // faces up 0.78, above the walker's limit 0.7
    {"steep_slope", 1.5f, false},     // faces up 0.55
};

class hunter_riding_ground_t : public hunter_riding_t, public testing::WithParamInterface<dismount_ground_t> {
protected:
    void write_more_data() override
    {
        hunter_riding_t::write_more_data();
        adjust_table = [](host_api_t* t) { t->sys_rand = &first_draw; };
        map_source_t s;
        s.width = 81;
        s.depth = 81;
        s.spacing = 25.0f;
        s.cell_size = 500;
        const f32 grade = GetParam().grade;
        for (u32 j = 0; j < s.depth; ++j)
            for (u32 i = 0; i < s.width; ++i) {
                const f32 across = std::fabs(static_cast<f32>(i) * s.spacing - 1000.0f);
                s.heights.push_back(across > 75.0f ? grade * (across - 75.0f) : 0.0f);
            }
        std::vector<map_file_t> files;
        std::string why;
        ASSERT_TRUE(map_build(s, &files, &why)) << why;
        for (const map_file_t& f : files) write_file("/maps/flat/" + f.name, f.bytes);
    }
};

TEST_P(hunter_riding_ground_t, getting_off_is_refused_with_the_message_only_onto_ground_too_steep_to_stand_on)
{
    const dismount_ground_t& ground = GetParam();
    vec3 at;
    bike->get_position(&at);
    ASSERT_NEAR(at.x, 1000.0f, 1.0f) << "the bike stands on the strip";
    ASSERT_NEAR(at.z, 1250.0f, 1.0f);
    ride();
    hud()->message_text[0] = 0;
    bike->activated(0);
    if (!ground.let_off) {
        EXPECT_STREQ(hud()->message_text, "@@g_vh_nodismount@@");
        EXPECT_TRUE(bike->engaged);
        EXPECT_EQ(h->vehicle_state, hunter_ride_on) << "he stays on";
        return;
    }
    EXPECT_STRNE(hud()->message_text, "@@g_vh_nodismount@@");
    EXPECT_FALSE(bike->engaged);
    ASSERT_EQ(h->vehicle_state, hunter_ride_leaving);
    for (int i = 0; i < 120 && h->vehicle; ++i) run_frames(1);
    ASSERT_EQ(h->vehicle, nullptr) << "the dismount behaviour ended";
    EXPECT_GT(std::fabs(h->position.x - 1000.0f), 60.0f) << "he stands beside the bike";
    EXPECT_FALSE(h->is_dead());
}

INSTANTIATE_TEST_SUITE_P(grounds, hunter_riding_ground_t, testing::ValuesIn(dismount_grounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(hunter_riding_t, afterwards_the_hunter_stands_at_the_spot_with_its_view_restored)
{
    const i32 view_before = h->view_mode;
    const f32 distance_before = h->orbit_distance;
    ride();
    bike->activated(0);
    EXPECT_FALSE(bike->engaged);
    EXPECT_EQ(h->vehicle_state, hunter_ride_leaving);
    const vec3 spot = h->dismount_position;
    for (int i = 0; i < 120 && h->vehicle; ++i) run_frames(1);
    ASSERT_EQ(h->vehicle, nullptr) << "the dismount behaviour ended";
    EXPECT_FALSE(bike->rider_seated);
    EXPECT_TRUE(h->geom_inserted);
    EXPECT_EQ(h->view_mode, view_before);
    EXPECT_FLOAT_EQ(h->orbit_distance, distance_before);
    const vec3 d = h->position - spot;
    EXPECT_LT(d.x * d.x + d.z * d.z, 1.0f);
    for (const atv_t::exhaust_t& x : bike->exhaust) {
        if (x.emitter) {
            EXPECT_FALSE(x.emitter->emitting) << "the smoke stops with the engine";
        }
    }
}

TEST_F(hunter_riding_t, the_photo_pose_tips_once_per_profile_and_suspends_the_hands)
{
    pprofile_t* profile = game_get_profile();
    ASSERT_NE(profile, nullptr);
    def_obj_t* profile_hunter = profile->get_hunter();
    ASSERT_NE(profile_hunter, nullptr);
    (void)profile_hunter->set_int("trophypose_tipped", 0);
    raise_rifle();
    press(imp_photopose);
    ASSERT_TRUE(h->posing) << "\"photopose\" starts the pose with the rifle up";
    EXPECT_STREQ(hud()->message_text, "@@g_hd_trophyposetip@@");
    EXPECT_EQ(profile_hunter->get_int("trophypose_tipped", 0), 1);
    EXPECT_TRUE(rifle_suspended());
    EXPECT_EQ(h->view_mode, hunter_view_external);
    EXPECT_FLOAT_EQ(h->orbit_yaw, 180.0f);
    EXPECT_FLOAT_EQ(h->orbit_distance, 250.0f);
    EXPECT_NEAR(h->pose_target.y, h->eye_base.y + h->eye_offset.y - 30.0f, 0.01f);
    press(imp_photopose);
    EXPECT_FALSE(h->posing) << "\"photopose\" ends the pose";
    EXPECT_FALSE(rifle_suspended());
    EXPECT_EQ(h->view_mode, hunter_view_first);

    hud()->message("", 1.0f);
    h->photo_pose(true);
    EXPECT_STRNE(hud()->message_text, "@@g_hd_trophyposetip@@") << "the tip shows once per profile";
    h->photo_pose(false);
}

}  // namespace
