// Ambient animals in a running hunt on the strip map (ground at y 0, a navigation grid over
// x 0..1200, z 0..800): the level load places the mission's ambient animals, a shot bird falls
// and lies dead on the ground, a shot hare dies, expired animals are reused before new ones are
// made, one that finds no navigation stays inactive until it is reused, and the shipped demo
// valley fills with flying crows.
#include <filesystem>
#include <string>
#include <vector>

#include "ai/ambient/ambient_animals_server.h"
#include "platform/host/host.h"
#include "rules/rules.h"
#include "tests/ai/simple/simple_world.h"
#include "tolv/psm_types.h"
#include "tools/psx_ambient.h"

namespace {

// Plays the ambient animals in a level made of generated files, then once in the shipped demo. The
// fixture writes the definitions, models, navigation and mission, enters the level and takes over
// the two animals the mission placed: placed[0] is the bird and placed[1] the hare. Tests step
// them with run_until, or call spawn_attempt, which fills the separate spawned list. A shot takes
// two calls in order: ray_test remembers which animal it hit, and projectile_hit acts on that
// memory and clears it.
constexpr f32 frame = 1.0f / 60.0f;

// Two kinds on the builder's bodies: a bird that starts flying 10 m up and a hare that walks.
// The area spawns nothing at random (all frequencies 0) unless a test says so.
std::string ambient_kinds()
{
    std::string text = "ambient_animals {\n  bird {\n    model = \"/models/animals/ambient/bird/bird.psx\"\n"
                       "    animations {\n";
    // The entries come from the builder's own table, so the names and paths here match the
    // animation files that the fixture writes.
    for (int i = 0; i < psx_bird_anim_count; ++i)
        text += std::string("      ") + psx_bird_anims[i].name + " = \"/models/animals/ambient/bird/" +
                psx_bird_anims[i].name + ".psa\"\n";
    // The lowest and highest start altitude are equal, which leaves no room for a random height:
    // the bird starts at 10 m, 500 units, above its spot.
    text += "    }\n    materials { beak = \"\" }\n"
            "    parameters { standard_behaviour = \"flying\" standard_speed = 1.0 about_turn_duration = 2.0\n"
            "      persistent_direction_duration = 3.0 start_min_altitude = 10 start_max_altitude = 10\n"
            "      spooked_behaviour = \"spooked_flying\" spooked_proximity = 5 spooked_speed = 2.0\n"
            "      spooked_duration = 2.0 spooked_about_turn_duration = 1.0 }\n  }\n"
            "  hare {\n    model = \"/models/animals/ambient/hare/hare.psx\"\n    animations {\n";
    for (int i = 0; i < psx_hare_anim_count; ++i)
        text += std::string("      ") + psx_hare_anims[i].name + " = \"/models/animals/ambient/hare/" +
                psx_hare_anims[i].name + ".psa\"\n";
    text += "    }\n    parameters { standard_behaviour = \"walking\" standard_speed = 1.0\n"
            "      spooked_behaviour = \"spooked_running\" spooked_proximity = 5 spooked_speed = 1.5 spooked_duration = 2 }\n"
            "  }\n}\n";
    return text;
}

// Hands each test a running level with the bird and the hare restarted at known spots and nothing
// in the spawned list. The server's own driving is switched off, so an animal changes when a test
// updates it or calls the server.
class ambient_hunt_t : public strip_hunt_files_t {
protected:
    void SetUp() override
    {
        // Goes straight to the client fixture's setup; the hunt's files are written on the next
        // line with the ambient kinds added to the game definitions.
        game_client_test_t::SetUp();
        write_strip_hunt(testdeer_game_def() + ambient_kinds());
        std::string game_def = read_file("/defs/game.def");
        const std::string area_end = "weather_off = true } }";
        // Puts the ambient settings inside the area by replacing its closing text. If that text is
        // not found, find returns npos and replace throws std::out_of_range, so a change in the
        // generated hunt stops the setup here.
        game_def.replace(game_def.find(area_end), area_end.size(),
                         "weather_off = true\n  ambient_animals { spawn_frequency_seconds = 1000\n"
                         "    max_simultaneous_animals = 2 expiration_time_seconds = 60\n"
                         "    ambient_animal_frequencies { bird = 0 hare = 0 } } } }");
        write_file("/defs/game.def", game_def);
        // The level needs both the ai environment and the ambient server among its entities: the
        // fixture reaches the server through the environment.
        write_file("/scripts/helpers/game_support.esc", "entity \"helpers.shootables_manager\" { name \"shootables\" }\n"
                                                        "entity \"ai.environment\" { name \"ai\" }\n"
                                                        "entity \"ai.ambient.ambient_animals_server\" { name \"ambient\" }\n"
                                                        "entity \"psm.bits\" { name \"bits\" }\n"
                                                        "entity \"logic.level_ctrl\" { name \"level_ctrl\" }\n");
        for (const psx_ambient_file_t& f : psx_ambient_files()) {
            write_file("/models/animals/ambient/" + f.name, std::string(f.bytes.begin(), f.bytes.end()));
        }
        // Three by two cells of 400 units cover 1200 by 800, and the mission's positions all lie
        // inside.
        write_file("/maps/strips/sector.ai",
                   testkit_sector_ai("/maps/strips/sector.ai", testkit_sector_grid(3, 2, 400.0f)).bytes);
        // The unknown kind stands between two good ones, so the hare shows that the load goes on
        // after a bad entry.
        write_file("/missions/ambient.def", "general { area = \"hunt\" }\n"
                                            "ambient_animals {\n"
                                            "  a { type = \"bird\" position = (600, 0, 400) }\n"
                                            "  b { type = \"unicorn\" position = (700, 0, 400) }\n"
                                            "  c { type = \"hare\" position = (300, 0, 300) }\n"
                                            "}\n");
        boot();
        run_frames(2);
        ASSERT_NE(enter_level("start /missions/ambient.def"), nullptr);
        ai_environment_t* ai = ai_environment_of(world()->bridge);
        ASSERT_NE(ai, nullptr);
        server = dynamic_cast<ambient_animals_server_t*>(entity_of(ai->get_ambient_server()));
        ASSERT_NE(server, nullptr);
        // The tests drive the animals themselves, from where the mission placed them and facing
        // along -z.
        world()->bridge->ambient_switch = 0;
        // The unknown kind takes no slot, so the hare is at index 1 and not 2.
        ASSERT_EQ(server->placed_count, 2u);
        const vec3 spots[] = {vec3(600.0f, 0.0f, 400.0f), vec3(300.0f, 0.0f, 300.0f)};
        for (u32 i = 0; i < 2; ++i) {
            server->placed[i]->orientation = quat_t{};
            // Over 5000 units away, far outside the spooked proximity of 5 m or 250 units, so
            // nearness does not spook the animals until a test wants it.
            server->placed[i]->hunter = vec3(0.0f, 0.0f, -5000.0f);
            server->placed[i]->start(spots[i], server->services());
        }
        // Set after the level load, which writes these fields from the area. With the hunter at
        // (600, 400) a distance of at most 300 stays within x 300..900 and z 100..700, on the
        // navigation grid.
        server->min_distance = 100.0f;
        server->max_distance = 300.0f;
    }

    // Updates the animal frame by frame until its state is the one wanted or the seconds run out;
    // the states it went through, each once.
    std::vector<i32> run_until(ambient_animal_t* a, i32 wanted, f32 seconds)
    {
        // The list begins with the state at the call, so it is never empty and back() below is
        // valid.
        std::vector<i32> states = {a->state};
        const ambient_world_t s = server->services();
        for (f32 t = 0.0f; t < seconds && a->state != wanted; t += frame) {
            a->update(frame, s);
            // A state is added when it differs from the one before it, so the list is in order and
            // its last entry is the present state.
            if (a->state != states.back()) states.push_back(a->state);
        }
        return states;
    }

    // Borrowed from the level, so the fixture does not delete it.
    ambient_animals_server_t* server = nullptr;
};

TEST_F(ambient_hunt_t, the_mission_places_its_animals_and_reports_an_unknown_kind)
{
    ASSERT_EQ(server->kind_count, 2u);
    ASSERT_EQ(server->placed_count, 2u);
    // The area's frequencies are all 0, so the level's start adds nothing beyond the mission's
    // animals.
    EXPECT_EQ(server->spawned_count, 0u);
    EXPECT_EQ(log_count_containing(msg_warning, "could not spawn ambient animal with name 'unicorn'"), 1);
    // Frequencies of 0 still count as a block that was found.
    EXPECT_EQ(log_count_containing(msg_warning, "could not find ambient_animal_frequencies"), 0);
    ambient_animal_t* bird = server->placed[0];
    ambient_animal_t* hare = server->placed[1];
    EXPECT_EQ(bird->state, ambient_flying);
    EXPECT_NEAR(bird->position.y, 500.0f, 1.0f) << "10 m above the ground it was placed on";
    EXPECT_EQ(hare->state, ambient_walking);
    ASSERT_FALSE(hare->route.empty());
    // The route's tail step names the waypoint the hare aims from, which has to be its own spot
    // right after the start.
    const vec3 aim = hare->route.waypoints[hare->route.tail_step().waypoint];
    EXPECT_NEAR(aim.x, hare->position.x, 1.0f) << "its route aims from where it stands";
    EXPECT_NEAR(aim.z, hare->position.z, 1.0f);
    EXPECT_FLOAT_EQ(server->expiration, 60.0f);
    // The kind's materials hide the beak (an empty value without a fallback).
    const psm_t* psm = bird->info();
    ASSERT_NE(psm, nullptr);
    const i32 beak = host->psm_part_find(psm, "beak");
    ASSERT_GE(beak, 0);
    EXPECT_EQ(host->psm_part_get_visible(psm, static_cast<u32>(beak)), 0);
    EXPECT_GT(bird->sphere_radius, 0.0f);
    // A flying bird moves ahead by its animation.
    const vec3 before = bird->position;
    // The bird does not reach this state, so the call simply runs it for the whole second.
    run_until(bird, ambient_no_state, 1.0f);
    EXPECT_GT((bird->position - before).length(), 300.0f);
    EXPECT_TRUE(bird->active());
}

TEST_F(ambient_hunt_t, a_shot_bird_falls_and_lies_dead_on_the_ground)
{
    ambient_animal_t* bird = server->placed[0];
    // A copy, since the bird's own position changes as it falls.
    const vec3 at = bird->position;
    vec3 point;
    const vec3 miss_from(at.x + 200.0f, 1000.0f, at.z), miss_to(at.x + 200.0f, 0.0f, at.z);
    EXPECT_FALSE(server->ray_test(&miss_from, &miss_to, nullptr, &point));
    const vec3 from(at.x, 1000.0f, at.z), to(at.x, 0.0f, at.z);
    ASSERT_TRUE(server->ray_test(&from, &to, nullptr, &point));
    EXPECT_EQ(server->last_list, ambient_placed_list);
    EXPECT_EQ(server->last_index, 0);
    EXPECT_NEAR(point.y, at.y + 15.0f, 2.0f) << "the top of the body";
    // The bird is hit in the air, so it goes to falling and has its 500 units to drop before it is
    // dead; the dying state is not part of its way.
    server->projectile_hit(nullptr, nullptr, &from, &to, &point);
    EXPECT_EQ(bird->state, ambient_falling);
    const std::vector<i32> states = run_until(bird, ambient_dead, 5.0f);
    EXPECT_EQ(states, (std::vector<i32>{ambient_falling, ambient_dead}));
    EXPECT_NEAR(bird->position.y, 0.0f, 1.0f);
    EXPECT_TRUE(bird->active()) << "the dead bird stays to be seen";
    // A second projectile hit without a ray test reaches nobody.
    server->projectile_hit(nullptr, nullptr, &from, &to, &point);
    EXPECT_EQ(bird->state, ambient_dead);
}

TEST_F(ambient_hunt_t, a_hit_hare_dies_then_lies_dead)
{
    ambient_animal_t* hare = server->placed[1];
    const vec3 at = hare->position;
    // Ends below the ground at y 0, so the line crosses the whole height of the standing hare.
    const vec3 from(at.x, 200.0f, at.z), to(at.x, -10.0f, at.z);
    vec3 point;
    ASSERT_TRUE(server->ray_test(&from, &to, nullptr, &point));
    EXPECT_EQ(server->last_index, 1);
    server->projectile_hit(nullptr, nullptr, &from, &to, &point);
    // On the ground there is nothing to fall through: the hare goes to dying, whose animation
    // plays once, and then to dead.
    EXPECT_EQ(hare->state, ambient_dying);
    EXPECT_EQ(run_until(hare, ambient_dead, 3.0f), (std::vector<i32>{ambient_dying, ambient_dead}));
}

TEST_F(ambient_hunt_t, a_hit_on_an_animal_gone_since_the_ray_test_is_dropped)
{
    const vec3 at = server->placed[0]->position;
    const vec3 from(at.x, 1000.0f, at.z), to(at.x, 0.0f, at.z);
    vec3 point;
    ASSERT_TRUE(server->ray_test(&from, &to, nullptr, &point));
    server->load_animal_list();   // a new list deletes every animal
    EXPECT_EQ(server->placed_count, 0u);
    // The remembered list and index now name an entry that no longer exists. The hit must check
    // them against the list before it touches an animal, and forget them.
    server->projectile_hit(nullptr, nullptr, &from, &to, &point);
    EXPECT_EQ(server->last_list, -1);
}

TEST_F(ambient_hunt_t, an_expired_animal_of_the_kind_is_restarted_before_a_new_one_is_made)
{
    // The bird stays at 0 and the hare has the full 1, so whatever the draw, the choice is a hare.
    server->kinds[1].frequency = 1.0f;   // hares only
    const vec3 hunter(600.0f, 0.0f, 400.0f);
    server->spawn_attempt(hunter, 0.0f);
    ASSERT_EQ(server->spawned_count, 1u);
    ambient_animal_t* hare = server->spawned[0];
    EXPECT_EQ(hare->kind, 1u);
    EXPECT_EQ(hare->state, ambient_walking);
    EXPECT_GE((hare->position - hunter).length(), 100.0f - 1.0f);
    EXPECT_LE((hare->position - hunter).length(), 300.0f + 1.0f);
    // The area's expiration is 60 seconds: 59.99 and one frame of 1/60 make about 60.007, so the
    // first update ends its life.
    hare->life_elapsed = 59.99f;
    run_until(hare, ambient_inactive, 0.1f);
    EXPECT_EQ(hare->state, ambient_inactive);
    server->spawn_attempt(hunter, 0.0f);
    ASSERT_EQ(server->spawned_count, 1u) << "reused, although the list is below its maximum of 2";
    EXPECT_EQ(server->spawned[0], hare);
    EXPECT_EQ(hare->state, ambient_walking);
    // The restart has to clear the time lived, or the hare would expire again at its next update.
    EXPECT_FLOAT_EQ(hare->life_elapsed, 0.0f);
    // The first hare is walking again and cannot be reused, so this attempt makes a second one.
    // The next finds the list at its maximum of 2 and adds nothing.
    server->spawn_attempt(hunter, 0.0f);
    server->spawn_attempt(hunter, 0.0f);
    EXPECT_EQ(server->spawned_count, 2u) << "no more than the maximum";
}

// Behind the loading screen the server makes its spares, as many of a kind as may be alive at
// once; a spawn in play takes one and reads no file: with the hare's files gone from the disk,
// both hares still spawn, the first where a hare made at the spawn lands.
TEST_F(ambient_hunt_t, spawns_take_the_spares_made_behind_the_loading_screen_and_read_no_file)
{
    server->kinds[1].frequency = 1.0f;   // hares only
    const vec3 hunter(600.0f, 0.0f, 400.0f);
    // Fixes the random draws, so that the later spawn from a spare can be compared with this one.
    host_time_seed(7);
    server->spawn_attempt(hunter, 0.0f);
    ASSERT_EQ(server->spawned_count, 1u);
    // Copied now, because loading the list deletes the hare.
    const vec3 made_at_spawn = server->spawned[0]->position;
    server->load_animal_list();   // deletes every animal
    // The list was made anew, so the frequency is set again, and before the spares are made: the
    // bird, at 0, gets none.
    server->kinds[1].frequency = 1.0f;
    server->make_spares();
    ASSERT_EQ(server->spare_count, 2u) << "the area's maximum";
    for (u32 i = 0; i < server->spare_count; ++i) {
        EXPECT_EQ(server->spares[i]->kind, 1u);
        EXPECT_EQ(server->spares[i]->state, ambient_inactive);
    }
    std::filesystem::remove_all(data_dir + "/models/animals/ambient/hare");
    // Seeded again directly before the spawn, so that draws made since the first seeding cannot
    // shift the result.
    host_time_seed(7);
    server->spawn_attempt(hunter, 0.0f);
    ASSERT_EQ(server->spawned_count, 1u);
    // The spare moves from one list to the other: 2 spares become 1 here and 0 after the second
    // spawn.
    EXPECT_EQ(server->spare_count, 1u);
    EXPECT_EQ(server->spawned[0]->state, ambient_walking);
    EXPECT_EQ(server->spawned[0]->position, made_at_spawn) << "the same draws, the same spawn";
    server->spawn_attempt(hunter, 0.0f);
    EXPECT_EQ(server->spawned_count, 2u);
    EXPECT_EQ(server->spare_count, 0u);
    EXPECT_EQ(server->spawned[1]->state, ambient_walking);
}

TEST_F(ambient_hunt_t, an_animal_without_navigation_stays_inactive_and_is_reused)
{
    server->kinds[1].frequency = 1.0f;
    ai_environment_t* ai = ai_environment_of(world()->bridge);
    // This folder holds no sectors, so the load fails and the spawn below has no navigation to
    // stand on.
    EXPECT_FALSE(ai->load_sectors("/maps/none"));
    server->spawn_attempt(vec3(600.0f, 0.0f, 400.0f), 0.0f);
    ASSERT_EQ(server->spawned_count, 1u);
    ambient_animal_t* hare = server->spawned[0];
    EXPECT_EQ(hare->state, ambient_inactive);
    // Tells a hare that never found its place from one that expired; both are inactive.
    EXPECT_FALSE(hare->placed);
    ASSERT_TRUE(ai->load_sectors("/maps/strips"));
    server->spawn_attempt(vec3(600.0f, 0.0f, 400.0f), 0.0f);
    // The count stays at 1: the unplaced hare is started again once there is navigation, so a
    // failed spawn does not use up the maximum for good.
    ASSERT_EQ(server->spawned_count, 1u);
    EXPECT_EQ(hare->state, ambient_walking);
    EXPECT_TRUE(hare->placed);
}

TEST_F(ambient_hunt_t, every_animal_turns_inactive_after_its_expiration_wherever_it_is)
{
    for (u32 i = 0; i < server->placed_count; ++i) {
        ambient_animal_t* a = server->placed[i];
        SCOPED_TRACE(ambient_state_names[a->state]);
        // Overrides the area's 60 seconds. Half a second is about 30 updates, and the run allows
        // some six more.
        a->expiration = 0.5f;
        const std::vector<i32> states = run_until(a, ambient_inactive, 0.6f);
        EXPECT_EQ(a->state, ambient_inactive);
        // The two entries are the state at the start and inactive, with no dying or falling
        // between them.
        EXPECT_EQ(states.size(), 2u) << "straight from its standard behaviour";
    }
}

TEST_F(ambient_hunt_t, a_near_hunter_or_a_shot_spooks_the_animals)
{
    ambient_animal_t* bird = server->placed[0];
    ambient_animal_t* hare = server->placed[1];
    // The hunter is 100 units away on the +z side, inside the 250 units of the bird's proximity,
    // so one update is enough to spook it.
    bird->hunter = bird->position + vec3(0.0f, 0.0f, 100.0f);
    bird->update(frame, server->services());
    EXPECT_EQ(bird->state, ambient_spooked_flying);
    EXPECT_NEAR(bird->speed, 2.0f, 0.05f);
    // Rotating -z, the way an unturned animal faces, gives the direction the bird wants to fly: up
    // in y, and towards -z as the hunter is at +z.
    EXPECT_GT(bird->target_rotation.rotate(vec3(0.0f, 0.0f, -1.0f)).y, 0.2f) << "it climbs away";
    EXPECT_LT(bird->target_rotation.rotate(vec3(0.0f, 0.0f, -1.0f)).z, 0.0f) << "away from the hunter";
    // The shot is over 6000 units from the hare, and the hare's hunter is still far off, so the
    // report alone spooks it, at once and without an update.
    server->weapon_report(vec3(5000.0f, 0.0f, 5000.0f), 1.0f);
    EXPECT_EQ(hare->state, ambient_spooked_running) << "a report spooks wherever it was fired";
    EXPECT_FLOAT_EQ(hare->report_level, 1.0f);
    // Takes the hunter far out of the proximity, so that nearness does not spook the bird again
    // while it calms down.
    bird->hunter = vec3(-5000.0f, 0.0f, 0.0f);
    EXPECT_EQ(run_until(bird, ambient_flying, 13.0f).back(), ambient_flying) << "then its standard behaviour";
}

// Uses the client fixture as it is: the server is not switched off here, so the animals must come
// from running frames alone.
class ambient_shipped_t : public game_client_test_t {};

TEST_F(ambient_shipped_t, the_demo_valley_spawns_crows_that_fly_around_the_hunter)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    run_frames(10);
    ai_environment_t* ai = ai_environment_of(w->bridge);
    ASSERT_NE(ai, nullptr);
    auto* server = dynamic_cast<ambient_animals_server_t*>(entity_of(ai->get_ambient_server()));
    ASSERT_NE(server, nullptr);
    EXPECT_GE(server->kind_count, 2u);
    ASSERT_GE(server->spawned_count, 1u);
    i32 flying = 0;
    for (u32 i = 0; i < server->spawned_count; ++i) {
        const ambient_animal_t* a = server->spawned[i];
        // The hunter may already have scared a crow, so spooked flight counts as flying too, and
        // so does soaring.
        if (a->state == ambient_flying || a->state == ambient_spooked_flying || a->state == ambient_soaring) ++flying;
    }
    EXPECT_GE(flying, 1);
    for (const log_line_t& line : log_lines()) {
        if (line.level == msg_warning || line.level == msg_error) {
            // Lines about other parts of the game are let through; a warning or error that
            // mentions ambient fails the test.
            EXPECT_EQ(line.text.find("ambient"), std::string::npos) << line.text;
        }
    }
}

}  // namespace
