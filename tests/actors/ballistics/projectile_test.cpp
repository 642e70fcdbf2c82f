// The projectile in a running hunt on a flat builder map 6000 units square (ground at y 0, every
// face of one matter the test chooses), with the AI environment, the shootables manager, the
// impact bits server and the level controller of a hunt: a target 100 yards down range, hits on
// the ground, the level's sides, the bullet camera's decision, start and end, and the shot's
// evaluation. The level's voice, the animals' noises and the sounds made are recorded.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "actors/ballistics/projectile.h"
#include "actors/ballistics/projectile_links.h"
#include "ai/ai.h"
#include "environment/environment.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tests/actors/hunter/hunter_data.h"
#include "tests/environment/utility/water_fixture.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tools/map_writer.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr f32 yards_100 = 4572.0f;   // world units
constexpr f32 map_size = 6000.0f;

std::vector<std::string> sounds;   // paths of the sounds made, in order

intptr_t recording_snd_new(const char* path, i32, intptr_t)
{
    sounds.emplace_back(path ? path : "");
    return 0;   // nothing is played
}

std::vector<map_file_t> flat_map(u32 matter)
{
    map_source_t s;
    s.width = 61;
    s.depth = 61;
    s.spacing = 100.0f;
    s.heights.assign(61 * 61, 0.0f);
    s.cell_size = 500;
    s.terrain_matter = matter;
    std::vector<map_file_t> files;
    std::string why;
    if (!map_build(s, &files, &why)) files.clear();
    return files;
}

// A sphere that takes shots, reached through the shootables manager.
class ball_target_t : public projectile_target_t {
public:
    vec3 centre;
    f32 radius = 30.0f;
    i32 hits = 0;
    vec3 hit_point;
    f32 energy = 0.0f;   // the projectile's energy at the hit point, asked during the hit

    bool touch(const vec3* from, const vec3* to, vec3* point) const
    {
        const vec3 d = *to - *from, m = *from - centre;
        const f32 a = d.dot(d), b = m.dot(d), c = m.dot(m) - radius * radius;
        const f32 disc = b * b - a * c;
        if (a <= 0.0f || disc < 0.0f) return false;
        const f32 t = (-b - std::sqrt(disc)) / a;
        if (t < 0.0f || t > 1.0f) return false;
        *point = *from + d * t;
        return true;
    }
    bool ray_test(const vec3* from, const vec3* to, part_hit_t*, vec3* point) override { return touch(from, to, point); }
    bool ray_test_quiet(const vec3* from, const vec3* to, projectile_t*, vec3* point) override
    {
        return touch(from, to, point);
    }
    void projectile_hit(const part_hit_t*, projectile_t* projectile, const vec3*, const vec3*, const vec3* point) override
    {
        ++hits;
        hit_point = *point;
        energy = projectile->get_energy_at(*point);
    }
    void get_target_position(vec3* out) override { *out = centre; }
};

ball_target_t ball;
projectile_target_t* ball_of(void*)
{
    return &ball;
}

// A target that reports a touch exactly where the flight's own world trace meets the ground.
class ground_target_t : public projectile_target_t {
public:
    physproc* physics = nullptr;
    i32 hits = 0;

    bool ray_test(const vec3* from, const vec3* to, part_hit_t*, vec3* point) override
    {
        const cd_filter_t filter{&cd_filter_by_mode, 5};
        const u16 passed[] = {10, 14};
        const cd_hit_t* hit = phys_trace(physics, from, to, &filter, passed, 2, 0);
        if (!hit) return false;
        *point = hit->point;
        return true;
    }
    void projectile_hit(const part_hit_t*, projectile_t*, const vec3*, const vec3*, const vec3*) override { ++hits; }
};

ground_target_t ground;
projectile_target_t* ground_of(void*)
{
    return &ground;
}

// Slots in use of an impact bit, 0 when the level's server has no such bit.
u32 bit_slots(const bits_server_t* server, const char* name)
{
    const i32 bit = server ? server->find_bit(name) : -1;
    return bit >= 0 ? server->bits[bit].count : 0u;
}

// Records what the level controller makes the hunter say.
class voice_recorder_t : public hunter_voice_t {
public:
    std::vector<i32> said;
    void say(i32 event) override { said.push_back(event); }
};

// An animal that hears the impacts.
class listening_animal_t : public object_e, public ai_listed_animal_t {
public:
    std::vector<f32> noises;
    vec3 listed_position() const override { return position; }
    u32 listed_state() const override { return ai_state_listed; }
    i32 listed_kind() const override { return 1; }
    i32 listed_key() const override { return 0; }
    f32 listed_grass_radius() const override { return 0.0f; }
    void notify(i32 code, const void* data) override
    {
        if (code == ai_event_noise) noises.push_back(static_cast<const ai_noise_event_t*>(data)->value);
    }
};

class projectile_hunt_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        sounds.clear();
        ball = ball_target_t();
        write_file("/scripts/helpers/game_support.esc", "entity \"ai.environment\" { name \"ai\" }\n"
                                                        "entity \"helpers.shootables_manager\" { name \"shootables\" }\n"
                                                        "entity \"psm.bits\" { name \"bits\" }\n"
                                                        "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        write_file("/defs/game.def", "map_areas { hunt { name = \"Hunt\" path = \"/maps/flat\" interactive = true\n"
                                     "  avatar = \"/scripts/profiles/player.esc\" weather_off = true } }\n");
        write_file("/maps/flat/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/flat\" } }\n"
                                           "entity \"player_start\" { evalues { \"position\" : \"3000 300 3000\" } }\n");
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/ui/sload.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
        write_file("/missions/h.def", "general { area = \"hunt\" }\n");
        // The hunter's effect sounds: ricochet and bullet_hit each of a file of its own.
        std::string player = hunter_player_def();
        const std::string quiet_hit = "bullet_hit { }";
        player.replace(player.find(quiet_hit), quiet_hit.size(), "bullet_hit { sound00 = \"/sounds/player/hit.ogg\" }");
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); }, player);
        write_file("/sounds/player/hit.ogg", ogg_of_silence(4410));
        write_bits_data();
        boot();
        run_frames(2);
        table._snd_new = &recording_snd_new;
        host_messages_reset();
    }

    void TearDown() override
    {
        if (ball_node) shootables()->remove(ball_node);
        ball_node = nullptr;
        game_client_test_t::TearDown();
    }

    // The impact bits of the hunt: the hole and an arrow model, and the particles of the hits.
    void write_bits_data()
    {
        write_file("/defs/bits_server.def",
                   "bullet_hole { type = \"decal\" limit = 8 size = 4 }\n"
                   "arrow { type = \"model\" model = \"/models/bits/arrow.psx\" limit = 4 }\n");
        write_file("/models/bits/arrow.psx", hunter_model_bytes());
        for (const char* name : {"proj_puff", "proj_puff_rock", "proj_puff_snow", "proj_puff_water", "proj_smoke",
                                 "proj_smoke_snow", "trail"})
            write_file(std::string("/defs/particles/") + name + ".def",
                       "particle { max_count = 16 live_time = 2.0 flow_speed = \"0 10 0\" }\n");
    }

    // Starts a hunt on ground of a matter; false when the level did not come up.
    bool start(u32 matter, i32 game_type = 3)
    {
        for (const map_file_t& f : flat_map(matter)) write_file("/maps/flat/" + f.name, f.bytes);
        def_obj_t* context = game_get_context();
        if (!context || !context->set_int("game_type", game_type)) return false;
        if (!enter_level("start /missions/h.def") || !level() || !shootables()) return false;
        level()->set_hunter_voice(&voice);
        host_messages_reset();
        return true;
    }

    game_bridge_t* bridge() const { return world() ? world()->bridge : nullptr; }
    template <class T> T* slot(game_slot_t s) const
    {
        c_item_t* item = bridge() ? bridge()->get(s) : nullptr;
        return item ? dynamic_cast<T*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
    level_ctrl_t* level() const { return slot<level_ctrl_t>(slot_level_ctrl); }
    shootables_manager_t* shootables() const { return slot<shootables_manager_t>(slot_shootables_manager); }
    bits_server_t* bits() const { return slot<bits_server_t>(slot_bits_server); }
    ai_environment_t* environment() const { return slot<ai_environment_t>(slot_ai_environment); }

    // A projectile of the values given (script text of evalues), initialised in the world.
    projectile_t* ammo(const std::string& values)
    {
        write_file("/scripts/ammo_test.esc", "entity \"actors.projectile\" { evalues { " + values + " } }\n");
        c_item_t* item = spawn_initialised("/scripts/ammo_test.esc");
        return item ? projectile_of(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    void place_ball(const vec3& centre)
    {
        ball.centre = centre;
        c_item_t* holder = bridge()->get(slot_level_ctrl);   // any living item of the level will do
        ball_node = shootables()->add(holder, &ball_of);
        ASSERT_NE(ball_node, nullptr);
    }

    void hear_noises()
    {
        animal.position = vec3(3000.0f, 0.0f, 3000.0f);
        c_item_t* item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&animal));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(environment()->add_animal(item));
        host->ci_dec_refs(item);   // the environment keeps its own until the world ends
    }

    // Frames until the flight is over (at most ten seconds).
    void fly(projectile_t* p)
    {
        for (int i = 0; i < 600 && p->flight_state != flight_done; ++i) run_frames(1);
    }

    voice_recorder_t voice;
    listening_animal_t animal;   // outlives the worlds of the test
    shootable_node_t* ball_node = nullptr;
};

// From 100 yards, level with the target's centre, a 3000 ft/s bullet drops well under the
// target's radius: it strikes, the shot is counted at launch and closed once after the hit.
TEST_F(projectile_hunt_t, a_target_100_yards_away_is_hit_between_eval_shot_and_end_shot)
{
    ASSERT_TRUE(start(1));
    exec("set g_bullet_time 0");
    const vec3 muzzle(3000.0f, 100.0f, 5500.0f);
    place_ball(vec3(muzzle.x, muzzle.y, muzzle.z - yards_100));
    projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\" \"weight\" : \"150\"");
    ASSERT_NE(p, nullptr);
    const i32 shots = level()->shots;
    p->launch(muzzle, vec3(0.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
    EXPECT_EQ(level()->shots, shots + 1);
    EXPECT_TRUE(voice.said.empty());
    fly(p);
    EXPECT_EQ(ball.hits, 1);
    EXPECT_LT((ball.hit_point - ball.centre).length(), ball.radius + 0.01f);
    EXPECT_GT(ball.energy, 1000.0f);   // ft·lbf of a 150-grain bullet still near 2700 ft/s
    EXPECT_LT(ball.energy, 150.0f * 3000.0f * 3000.0f * 2.2203474e-06f);
    EXPECT_EQ(voice.said.size(), 1u);
    EXPECT_TRUE(p->pellets[0].hit);
}

// A pellet in flight costs two traces a frame and no memory: five frames of flight allocate
// no more than five frames of the same hunt without a shot.
TEST_F(projectile_hunt_t, frames_of_a_flight_allocate_nothing_more)
{
    ASSERT_TRUE(start(1));
    exec("set g_bullet_time 0");
    projectile_t* p = ammo("\"muzzle_velocity\" : \"1000\"");
    ASSERT_NE(p, nullptr);
    run_frames(30);
    const i64 before_idle = host_memory_allocations();
    run_frames(5);
    const i64 idle = host_memory_allocations() - before_idle;
    p->launch(vec3(3000.0f, 100.0f, 5900.0f), vec3(0.2f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
    run_frames(1);
    const i64 before_flight = host_memory_allocations();
    run_frames(5);
    EXPECT_LE(host_memory_allocations() - before_flight, idle);
    EXPECT_FALSE(p->pellets[0].finished);
}

// A target and the world struck at the same distance: the target takes the hit and the world
// gets no hole.
TEST_F(projectile_hunt_t, a_target_as_near_as_the_world_takes_the_hit)
{
    ASSERT_TRUE(start(4));
    exec("set g_bullet_time 0");
    ground = ground_target_t();
    ground.physics = &world()->phys;
    shootable_node_t* node = shootables()->add(bridge()->get(slot_level_ctrl), &ground_of);
    ASSERT_NE(node, nullptr);
    projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\"");
    ASSERT_NE(p, nullptr);
    p->launch(vec3(3000.0f, 100.0f, 3000.0f), vec3(-30.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
    fly(p);
    shootables()->remove(node);
    EXPECT_EQ(ground.hits, 1);
    EXPECT_TRUE(p->pellets[0].hit);
    EXPECT_EQ(bit_slots(bits(), "bullet_hole"), 0u);
}

// Bad counts and a drift without company: 0 pellets make one, and a single pellet flies along
// the aim whatever its drift.
TEST_F(projectile_hunt_t, pellet_count_0_flies_one_pellet_and_a_lone_pellet_ignores_its_drift)
{
    ASSERT_TRUE(start(1));
    exec("set g_bullet_time 0");
    const vec3 muzzle(3000.0f, 100.0f, 5500.0f);
    place_ball(vec3(muzzle.x, muzzle.y, muzzle.z - yards_100));
    projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\" \"pellet_count\" : \"0\" \"pellet_drift\" : \"30\"");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pellet_count, 1);
    p->launch(muzzle, vec3(0.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
    fly(p);
    EXPECT_EQ(ball.hits, 1);
    EXPECT_EQ(voice.said.size(), 1u);
}

// Straight up nothing is met and the sides are never left: the pellet runs out of its recorded
// flight, and the shot's evaluation is still closed, once.
TEST_F(projectile_hunt_t, a_shot_fired_upward_closes_its_evaluation_once)
{
    ASSERT_TRUE(start(1));
    exec("set g_bullet_time 0");
    projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\"");
    ASSERT_NE(p, nullptr);
    p->launch(vec3(3000.0f, 100.0f, 3000.0f), vec3(89.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
    fly(p);
    EXPECT_EQ(p->flight_state, flight_done);
    EXPECT_FALSE(p->pellets[0].hit);
    run_frames(10);
    EXPECT_EQ(voice.said, std::vector<i32>{voice_miss});
}



bool has(const std::vector<std::string>& list, const std::string& item)
{
    for (const std::string& s : list)
        if (s == item) return true;
    return false;
}

// A bullet into rock: a hole where it struck, a burst of the rock puff (and no smoke), the
// ricochet, and a noise of 0.2 for the animals.
TEST_F(projectile_hunt_t, a_bullet_into_matter_4_leaves_a_hole_a_rock_puff_the_ricochet_and_a_noise)
{
    ASSERT_TRUE(start(4));
    exec("set g_bullet_time 0");
    hear_noises();
    projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\"");
    ASSERT_NE(p, nullptr);
    p->launch(vec3(3000.0f, 100.0f, 3000.0f), vec3(-30.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
    fly(p);
    const pellet_t& pellet = p->pellets[0];
    EXPECT_NEAR(pellet.position.y, 0.0f, 1.0f);
    EXPECT_LT(pellet.position.z, 3000.0f);
    EXPECT_EQ(bit_slots(bits(), "bullet_hole"), 1u);
    EXPECT_GT(pellet.puff.particles.get_count(), 0u);
    EXPECT_EQ(pellet.smoke.particles.get_count(), 0u);
    EXPECT_FALSE(pellet.puff.emitting);
    EXPECT_TRUE(has(sounds, "/sounds/player/ricochet.ogg"));
    EXPECT_EQ(animal.noises, std::vector<f32>{0.2f});
    EXPECT_EQ(voice.said, std::vector<i32>{voice_miss});
}

// Ground of rock under a pond whose surface lies at y 20: the shot ends where it meets the water,
// the strike is a water strike (no hole) and the water ripples there.
TEST_F(projectile_hunt_t, a_shot_into_water_ripples_it_where_it_meets_the_surface)
{
    write_file("/maps/flat/world.esc", "entity \"world.map\" { evalues { \"path\" : \"/maps/flat\" } }\n"
                                       "entity \"utility.water\" { evalues { \"path\" : \"/maps/pond\" } }\n"
                                       "entity \"player_start\" { evalues { \"position\" : \"3000 300 3000\" } }\n");
    for (const map_file_t& f : flat_sheet(61, 61, 20.0f, 13)) write_file("/maps/pond/" + f.name, f.bytes);
    ASSERT_TRUE(start(4));
    exec("set g_bullet_time 0");
    water_t* water = slot<water_t>(slot_water);
    ASSERT_NE(water, nullptr);
    water->ripples.remove_all();
    projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\"");
    ASSERT_NE(p, nullptr);
    p->launch(vec3(3000.0f, 100.0f, 3000.0f), vec3(-30.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
    fly(p);
    ASSERT_EQ(water->ripples.get_count(), 1u);
    const auto* r = static_cast<const water_ripple_rec_t*>(water->ripples.first());
    EXPECT_NEAR(r->position.y, 21.0f, 0.01f);   // the surface, raised by 1
    EXPECT_NEAR(r->position.x, 3000.0f, 1.0f);
    EXPECT_NEAR(r->position.z, p->pellets[0].position.z, 0.01f);
    EXPECT_NEAR(p->pellets[0].position.y, 20.0f, 0.01f);
    EXPECT_EQ(bit_slots(bits(), "bullet_hole"), 0u);
}

// With particles off a world hit makes nothing at all, except that an arrow still sticks.
TEST_F(projectile_hunt_t, particles_off_leave_only_an_arrow_sticking)
{
    ASSERT_TRUE(start(1));
    exec("set g_bullet_time 0");
    exec("set g_particles 0");
    hear_noises();
    struct row_t { const char* name; const char* values; u32 holes; u32 arrows; };
    const row_t rows[] = {
        {"bullet", "\"muzzle_velocity\" : \"3000\" \"model\" : \"arrow\"", 0, 0},
        {"arrow", "\"muzzle_velocity\" : \"300\" \"arrow\" : \"true\" \"model\" : \"arrow\"", 0, 1},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        projectile_t* p = ammo(row.values);
        ASSERT_NE(p, nullptr);
        EXPECT_GE(p->model_bit, 0);
        p->launch(vec3(3000.0f, 100.0f, 3000.0f), vec3(-30.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
        fly(p);
        EXPECT_NEAR(p->pellets[0].position.y, 0.0f, 1.0f);
        EXPECT_EQ(bit_slots(bits(), "bullet_hole"), row.holes);
        EXPECT_EQ(bit_slots(bits(), "arrow"), row.arrows);
        EXPECT_EQ(p->pellets[0].puff.particles.get_count(), 0u);
    }
    EXPECT_FALSE(has(sounds, "/sounds/player/hit.ogg"));
    EXPECT_TRUE(animal.noises.empty());
}

// Flat towards each side of the level from 2000 units inside it, a little upward so that the
// ground is never met: the pellet (some 760 units a frame) stops at its last place inside, with
// no effects.
TEST_F(projectile_hunt_t, a_shot_leaving_the_x_or_z_bounds_ends_there_without_effects)
{
    ASSERT_TRUE(start(4));
    exec("set g_bullet_time 0");
    hear_noises();
    vec3 min, max;
    projectile_t* probe = ammo("\"muzzle_velocity\" : \"3000\"");
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(projectile_level_bounds(probe, &min, &max));
    EXPECT_NEAR(max.x - min.x, map_size, 101.0f);
    struct row_t { const char* name; vec3 from; f32 yaw; };
    const row_t rows[] = {
        {"west", {min.x + 2000.0f, 100.0f, 3000.0f}, 90.0f},
        {"east", {max.x - 2000.0f, 100.0f, 3000.0f}, -90.0f},
        {"north", {3000.0f, 100.0f, min.z + 2000.0f}, 0.0f},
        {"south", {3000.0f, 100.0f, max.z - 2000.0f}, 180.0f},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\"");
        ASSERT_NE(p, nullptr);
        voice.said.clear();
        p->launch(row.from, vec3(0.5f, row.yaw, 0.0f), vec3(), 1.5f, 0.0f);
        fly(p);
        const vec3 at = p->pellets[0].position;
        EXPECT_TRUE(at.x >= min.x && at.x <= max.x && at.z >= min.z && at.z <= max.z);
        EXPECT_GT((at - row.from).length(), 1000.0f);
        EXPECT_FALSE(p->pellets[0].hit);
        EXPECT_EQ(voice.said, std::vector<i32>{voice_miss});
    }
    EXPECT_EQ(bit_slots(bits(), "bullet_hole"), 0u);
    EXPECT_FALSE(has(sounds, "/sounds/player/ricochet.ogg"));
    EXPECT_TRUE(animal.noises.empty());
}

struct camera_case_t {
    const char* name;
    i32 game_type;
    const char* bullet_time;
    const char* mini_bullet_time;
    bool target;      // a target lies on the path
    bool camera;      // the bullet camera starts
};

// The camera's console variables: the hunt's in a hunt, the mini game's in a mini game.
const camera_case_t camera_cases[] = {
    {"off", 3, "0", "2", true, false},
    {"with_a_target", 3, "1", "0", true, true},
    {"not_without_a_target", 3, "1", "2", false, false},
    {"always", 3, "2", "0", false, true},
    {"minigame_off", 8, "2", "0", true, false},
    {"minigame_with_a_target", 8, "0", "1", true, true},
    {"minigame_always", 8, "0", "2", false, true},
};

TEST_F(projectile_hunt_t, the_bullet_camera_starts_as_the_settings_say_and_gives_the_view_back)
{
    for (const camera_case_t& c : camera_cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(start(1, c.game_type));
        exec(std::string("set g_bullet_time ") + c.bullet_time);
        exec(std::string("set g_mini_bullet_time ") + c.mini_bullet_time);
        const vec3 muzzle(3000.0f, 100.0f, 5500.0f);
        if (c.target) place_ball(vec3(muzzle.x, muzzle.y, muzzle.z - yards_100));
        projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\"");
        ASSERT_NE(p, nullptr);
        game_bridge_t* b = bridge();
        const f32 near_clip = b->near_clip;
        p->launch(muzzle, vec3(0.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
        EXPECT_EQ(p->cam_state, c.camera ? bullet_cam_requested : bullet_cam_off);
        if (c.camera) {
            // The slower of the two: a third of the muzzle speed in units, or half of it over
            // the way to the target.
            const f32 speed = 3000.0f * 15.24f;
            const f32 expected = c.target ? std::min(3000.0f / speed, (yards_100 - 30.0f) / (2.0f * speed)) : 3000.0f / speed;
            EXPECT_NEAR(b->time_speed, expected, 1e-3f);
            run_frames(1);
            EXPECT_EQ(p->cam_state, bullet_cam_following);
            EXPECT_EQ(b->camera_override, p->item);
            EXPECT_TRUE(game_get_context()->get_bool("bullet_time", false));
            for (int i = 0; i < 3000 && p->cam_state != bullet_cam_off; ++i) run_frames(1);
            EXPECT_EQ(p->cam_state, bullet_cam_off);
        }
        fly(p);
        EXPECT_EQ(b->camera_override, nullptr);
        EXPECT_FLOAT_EQ(b->near_clip, near_clip);
        EXPECT_FLOAT_EQ(b->time_speed, 1.0f);
        EXPECT_FALSE(game_get_context()->get_bool("bullet_time", false));
        EXPECT_EQ(ball.hits, c.target ? 1 : 0);
        if (ball_node) shootables()->remove(ball_node);
        ball_node = nullptr;
        ball.hits = 0;
    }
}

// The tip comes with the first bullet camera of a profile only.
TEST_F(projectile_hunt_t, the_bullet_camera_tip_shows_once_per_profile)
{
    ASSERT_TRUE(start(1));
    exec("set g_bullet_time 2");
    def_obj_t* hunter = game_get_profile()->get_hunter();
    ASSERT_NE(hunter, nullptr);
    (void)hunter->set_bool("bulletcam_tipped", false);
    ghudhdl_t* hud = ghudhdl_of(bridge());
    ASSERT_NE(hud, nullptr);
    for (int shot = 0; shot < 2; ++shot) {
        SCOPED_TRACE(shot);
        hud->message("", 0.0f);
        projectile_t* p = ammo("\"muzzle_velocity\" : \"3000\"");
        ASSERT_NE(p, nullptr);
        p->launch(vec3(3000.0f, 100.0f, 3000.0f), vec3(-10.0f, 0.0f, 0.0f), vec3(), 1.5f, 0.0f);
        EXPECT_EQ(std::string(hud->message_text), shot == 0 ? "@@g_hd_bulletcamtip@@" : "");
        EXPECT_TRUE(hunter->get_bool("bulletcam_tipped", false));
        for (int i = 0; i < 600 && p->cam_state != bullet_cam_off; ++i) run_frames(1);
    }
}
}  // namespace

namespace {

struct impact_case_t {
    i32 matter;
    const char* puff;
    const char* smoke;
    i32 sound;
    bool decal;
    bool arrow_sticks;
};

// Every matter a level uses, 0 to 18, as the impact table and the arrows read them.
const impact_case_t impact_cases[] = {
    {0, nullptr, nullptr, 2, false, false},
    {1, "/defs/particles/proj_puff.def", "/defs/particles/proj_smoke.def", 2, true, true},
    {2, "/defs/particles/proj_puff.def", nullptr, 2, true, true},
    {3, "/defs/particles/proj_puff.def", "/defs/particles/proj_smoke.def", 2, true, true},
    {4, "/defs/particles/proj_puff_rock.def", nullptr, 1, true, false},
    {5, "/defs/particles/proj_puff_rock.def", nullptr, 1, true, false},
    {6, "/defs/particles/proj_puff.def", "/defs/particles/proj_smoke.def", 2, true, true},
    {7, nullptr, nullptr, 3, true, true},
    {8, "/defs/particles/proj_puff_snow.def", "/defs/particles/proj_smoke_snow.def", 2, true, true},
    {9, "/defs/particles/proj_puff_rock.def", nullptr, 1, true, false},
    {10, nullptr, nullptr, 2, false, false},
    {11, "/defs/particles/proj_puff.def", nullptr, 0, false, false},
    {12, "/defs/particles/proj_puff.def", "/defs/particles/proj_smoke.def", 2, true, true},
    {13, "/defs/particles/proj_puff_water.def", nullptr, 0, false, false},
    {14, nullptr, nullptr, 2, false, false},
    {15, nullptr, nullptr, 2, false, false},
    {16, "/defs/particles/proj_puff.def", nullptr, 2, true, true},
    {17, nullptr, nullptr, 3, true, true},
    {18, nullptr, nullptr, 2, false, false},
    {-1, nullptr, nullptr, 2, false, false},
};

std::string text_or_none(const char* s)
{
    return s ? s : "(none)";
}

TEST(projectile_impact_t, every_matter_has_its_particles_sound_decal_and_arrow_rule)
{
    for (const impact_case_t& c : impact_cases) {
        SCOPED_TRACE(c.matter);
        const impact_effect_t& e = projectile_impact_of(c.matter);
        EXPECT_EQ(text_or_none(e.puff), text_or_none(c.puff));
        EXPECT_EQ(text_or_none(e.smoke), text_or_none(c.smoke));
        EXPECT_EQ(e.sound, c.sound);
        EXPECT_EQ(e.decal, c.decal);
        EXPECT_EQ(projectile_arrow_sticks(c.matter), c.arrow_sticks);
    }
}

}  // namespace

namespace {

struct plane_case_t {
    const char* name;
    vec3 point;
    bool left;   // behind one of the four planes
};

// Bounds x and z in [0, 1000], y in [0, 200]: the planes pass through the low and the high
// corner at the middle height 100 and lean inwards as they rise (30 degrees off level).
const plane_case_t plane_cases[] = {
    {"centre", {500.0f, 100.0f, 500.0f}, false},
    {"deep_below_the_centre", {500.0f, -5000.0f, 500.0f}, false},
    {"beyond_min_x", {-10.0f, 100.0f, 500.0f}, true},
    {"beyond_max_x", {1010.0f, 100.0f, 500.0f}, true},
    {"beyond_min_z", {500.0f, 100.0f, -10.0f}, true},
    {"beyond_max_z", {500.0f, 100.0f, 1010.0f}, true},
    {"inside_x_but_high_near_the_side", {100.0f, 400.0f, 500.0f}, true},   // needs x > 0 + 300 x 1.732
    {"high_over_the_centre", {500.0f, 300.0f, 500.0f}, false},             // 200 up: the walls are 346 in
    {"very_high_over_the_centre", {500.0f, 500.0f, 500.0f}, true},
};

TEST(projectile_bound_planes_t, a_free_flight_ends_beyond_the_leaning_sides)
{
    vec4 planes[4];
    projectile_bound_planes(vec3(0.0f, 0.0f, 0.0f), vec3(1000.0f, 200.0f, 1000.0f), planes);
    for (const plane_case_t& c : plane_cases) {
        SCOPED_TRACE(c.name);
        bool left = false;
        for (const vec4& plane : planes) left = left || point_left(c.point, plane);
        EXPECT_EQ(left, c.left);
    }
}

}  // namespace
