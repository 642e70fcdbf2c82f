// The hunter in a running hunt (tests/actors/hunter/hunt_fixture.h): the start spin, input,
// postures, looking, a fatal fall and the total of hunts.
#include <cmath>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "tests/actors/hunter/hunt_fixture.h"

namespace {

using hunt_input::held;
using hunt_input::pressed;

constexpr i32 imp_forward = 0x64, imp_lookup = 0x6b, imp_lookdown = 0x6c, imp_run_toggle = 0x6d, imp_mlookup = 0x70,
              imp_cam_stand = 0x78, imp_cam_crouch = 0x79, imp_cam_prone = 0x7a, imp_cam_external = 0x7c,
              imp_view_zoomin = 0x9a, imp_view_zoomout = 0x9b;

// An animal standing still where the test puts it, listed with the AI environment.
class still_animal_t : public object_e, public ai_listed_animal_t {
public:
    vec3 listed_position() const override { return position; }
    u32 listed_state() const override { return ai_state_listed; }
    i32 listed_kind() const override { return 1; }
    i32 listed_key() const override { return 0; }
    f32 listed_grass_radius() const override { return 0.0f; }
    void notify(i32, const void*) override {}
};

class hunter_hunt_t : public hunt_fixture_t {
protected:
    still_animal_t deer;   // outlives the worlds of the test
    ai_environment_t* environment() const
    {
        c_item_t* item = bridge() ? bridge()->get(slot_ai_environment) : nullptr;
        return item ? dynamic_cast<ai_environment_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
};

// The loading bar grows by 20 degrees of the turn per draw, 0 to 1004 pixels; after the full
// turn the world thaws, the loading screen goes, the screen fades in from black and play begins.
TEST_F(hunter_hunt_t, the_start_spin_fills_the_bar_then_thaws_and_makes_the_scene_ready)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(bridge()->scene_ready);
    std::vector<int> widths;
    for (int i = 0; i < 40 && !bridge()->scene_ready; ++i) {
        const std::string text = game_get_splash_text();
        const size_t at = text.find("width=");
        if (at != std::string::npos) {
            const int w = std::stoi(text.substr(at + 6));
            if (widths.empty() || widths.back() != w) widths.push_back(w);
        }
        EXPECT_TRUE(game_world_frozen() || i == 0);
        run_frames(1);
    }
    const std::string last = game_get_splash_text();
    ASSERT_TRUE(bridge()->scene_ready);
    std::vector<int> expected;
    for (int a = 0; a <= 360; a += 20) expected.push_back(a * 1004 / 360);
    // The last width is read from the text the final draw left behind.
    const size_t at = last.find("width=");
    if (at != std::string::npos && (widths.empty() || widths.back() != std::stoi(last.substr(at + 6))))
        widths.push_back(std::stoi(last.substr(at + 6)));
    EXPECT_EQ(widths, expected);
    EXPECT_FALSE(game_world_frozen());
    EXPECT_EQ(bridge()->flash_colour, 0xff000000u);
    EXPECT_NEAR(bridge()->flash_out_rate, 1.0f / 0.3f, 1e-3f);
    EXPECT_EQ(h->spin_angle, -1.0f);
    EXPECT_EQ(h->angles.y, 90.0f);   // the player start's heading, back after the turn
}

// The hunter stands on the ground at the player start: the box's centre half its height up.
TEST_F(hunter_hunt_t, the_level_puts_the_hunter_on_the_ground_at_the_player_start)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    EXPECT_NEAR(h->position.x, 1000.0f, 1e-3f);
    EXPECT_NEAR(h->position.z, 1000.0f, 1e-3f);
    EXPECT_NEAR(h->position.y, 50.0f, 1.5f);
    EXPECT_EQ(h->geom->xf.position.y, h->position.y);
    EXPECT_EQ(h->posture, hunter_stand);
    EXPECT_EQ(box_size(h).y, 100.0f);
    EXPECT_EQ(h->body->step_height, 15);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// While the scene is not ready the handler returns at once: "forward" moves nothing and the
// model stands still.
TEST_F(hunter_hunt_t, before_the_scene_is_ready_input_does_nothing)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    run_frames(30);
    bridge()->scene_ready = false;
    const vec3 before = h->position;
    held[imp_forward] = 1.0f;
    run_frames(60);
    EXPECT_EQ(h->position.x, before.x);
    EXPECT_EQ(h->position.z, before.z);
    EXPECT_EQ(h->move_state, hunter_still);
    bridge()->scene_ready = true;
    run_frames(30);
    EXPECT_NE(h->position.x, before.x);
}

// Facing yaw 90, "forward" carries the hunter along the view's direction by the walk's root
// motion (60 units a second) plus the push (75 a second), on the ground.
TEST_F(hunter_hunt_t, forward_moves_along_the_yaw_by_root_motion_and_push)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    run_frames(30);
    const vec3 before = h->position;
    const vec3 ahead = ypr_2_cartes(vec3(0.0f, h->angles.y, 0.0f));
    held[imp_forward] = 1.0f;
    run_frames(120);
    held.clear();
    run_frames(10);
    const vec3 moved = h->position - before;
    const f32 along = moved.dot(ahead);
    EXPECT_GT(along, 150.0f);   // two seconds at up to 135 units a second
    EXPECT_LT(along, 300.0f);
    EXPECT_NEAR((moved - ahead * along).length(), 0.0f, 5.0f);
    EXPECT_NEAR(h->position.y, 50.0f, 1.5f);
    EXPECT_EQ(h->position.x, h->geom->xf.position.x);
}

// With the run toggle on, walking forward plays one of "run" to "run3".
TEST_F(hunter_hunt_t, run_toggle_makes_forward_play_one_of_the_runs)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    press(imp_run_toggle);
    EXPECT_TRUE(h->run_toggle);
    held[imp_forward] = 1.0f;
    run_frames(1);
    EXPECT_EQ(h->move_state, hunter_run);
    EXPECT_TRUE(h->is_running());
    auto* inst = static_cast<pba_inst_t*>(h->body_model->data);
    ASSERT_NE(inst->channels[0].current, nullptr);
    const i32 playing = inst->channels[0].current->behavior;
    EXPECT_TRUE(playing == h->behaviors[6] || playing == h->behaviors[7] || playing == h->behaviors[8] ||
                playing == h->behaviors[9])
        << playing;
}

// Crouching makes the box 45 x 75 x 45 with a stair step of 11, prone 45 x 35 x 45 and 5; the
// HUD's posture number follows.
TEST_F(hunter_hunt_t, postures_size_the_box_and_the_step)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    struct row_t { i32 impulse; i32 posture; f32 height; i32 step; };
    const row_t rows[] = {{imp_cam_crouch, hunter_crouch, 75.0f, 11}, {imp_cam_prone, hunter_prone, 35.0f, 5},
                          {imp_cam_stand, hunter_stand, 100.0f, 15}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.posture);
        press(r.impulse);
        EXPECT_EQ(h->posture, r.posture);
        EXPECT_EQ(box_size(h).x, 45.0f);
        EXPECT_EQ(box_size(h).y, r.height);
        EXPECT_EQ(box_size(h).z, 45.0f);
        EXPECT_EQ(h->body->step_height, r.step);
        settle(h);
        EXPECT_EQ(h->posture_change, 0);
        run_frames(30);
        // Feet stay on the ground: the centre sits half the height up.
        EXPECT_NEAR(h->position.y, r.height * 0.5f, 2.0f);
    }
}

// Under the low roof a crouching hunter cannot stand up: the change is refused without a word.
TEST_F(hunter_hunt_t, standing_up_under_a_low_roof_is_refused_silently)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    press(imp_cam_crouch);
    settle(h);
    ASSERT_EQ(h->posture, hunter_crouch);
    h->place_on_ground(vec3(1500.0f, -30.0f, 1500.0f));
    run_frames(10);
    ASSERT_NEAR(h->position.y, 37.5f, 2.0f);
    host_messages_reset();
    press(imp_cam_stand);
    EXPECT_EQ(h->posture, hunter_crouch);
    EXPECT_EQ(box_size(h).y, 75.0f);
    EXPECT_EQ(h->posture_change, 0);
    EXPECT_EQ(log_count_containing(msg_message, "@@"), 0);   // no HUD text: the map's materials may say their part
    EXPECT_EQ(log_count_containing(msg_error, "object_e"), 0);
    // In the open the same impulse stands him up.
    h->place_on_ground(vec3(1000.0f, 0.0f, 1000.0f));
    run_frames(10);
    press(imp_cam_stand);
    EXPECT_EQ(h->posture, hunter_stand);
}

// First-person pitch stays within [-85, 85]; the orbit distance within [50, 750]; prone the
// orbit pitch goes no higher than -10.
TEST_F(hunter_hunt_t, pitch_and_orbit_distance_stay_in_range)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    held[imp_mlookup] = 50.0f;
    run_frames(10);
    EXPECT_EQ(h->angles.x, 85.0f);
    held.clear();
    held[imp_lookdown] = 1.0f;
    run_frames(300);
    EXPECT_EQ(h->angles.x, -85.0f);
    held.clear();

    press(imp_cam_external);
    run_frames(90);
    ASSERT_EQ(h->view_mode, hunter_view_external);
    held[imp_view_zoomout] = 1.0f;
    run_frames(600);
    EXPECT_EQ(h->orbit_distance, 750.0f);
    held.clear();
    held[imp_view_zoomin] = 1.0f;
    run_frames(600);
    EXPECT_EQ(h->orbit_distance, 50.0f);
    held.clear();
    press(imp_cam_prone);
    settle(h);
    held[imp_lookup] = 1.0f;
    run_frames(120);
    EXPECT_LE(h->orbit_pitch, -10.0f);
    EXPECT_LE(h->orbit_smooth_pitch, -10.0f);
}

// A fall that meets the ground faster than 750 units a second kills on that first contact: the
// screen flashes red and the hunter lies dead; a short drop does not.
TEST_F(hunter_hunt_t, a_fall_faster_than_750_units_a_second_kills_on_first_contact)
{
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    run_frames(30);
    const vec3 low(1000.0f, 120.0f, 1000.0f);   // about 70 units of fall: some 260 units a second
    h->geom->set_position(&low);
    run_frames(90);
    EXPECT_EQ(h->posture, hunter_stand);
    const vec3 high(1000.0f, 2000.0f, 1000.0f);   // nearly 2000 units: some 1380 units a second
    h->geom->set_position(&high);
    for (int i = 0; i < 300 && !h->is_dead(); ++i) run_frames(1);
    ASSERT_TRUE(h->is_dead());
    EXPECT_NEAR(h->position.y, 50.0f, 20.0f);   // it died where it landed
    EXPECT_EQ(bridge()->flash_colour, 0xffff0000u);   // opaque red
    EXPECT_EQ(h->move_state, hunter_still);
    EXPECT_EQ(h->view_mode, hunter_view_external);
    EXPECT_EQ(h->get_noise(), 0.0f);
    ASSERT_NE(hud(), nullptr);
    EXPECT_STREQ(hud()->message_text, "@@g_ht_died@@");
    EXPECT_NEAR(hud()->message_time, 15.0f, 0.5f);
    // The carcass is out for the animals, where the hunter lies.
    ASSERT_NE(environment(), nullptr);
    ASSERT_EQ(environment()->sources.get_count(), 1u);
    const auto* carcass = static_cast<const stimulus_published_t*>(environment()->sources.first());
    EXPECT_EQ(carcass->owner, h->item);
    EXPECT_NEAR(carcass->position.y, h->position.y, 1e-3f);
}

// The test range greets the hunter for 20 s once the spin is over; other hunts show nothing.
TEST_F(hunter_hunt_t, the_test_range_greets_the_hunter_for_20_seconds)
{
    ASSERT_NE(start(7), nullptr);
    ASSERT_TRUE(until_ready());
    ASSERT_NE(hud(), nullptr);
    EXPECT_STREQ(hud()->message_text, "@@g_ht_targetenter@@");
    EXPECT_NEAR(hud()->message_time, 20.0f, 0.1f);
    ASSERT_NE(start(3), nullptr);
    ASSERT_TRUE(until_ready());
    EXPECT_STREQ(hud()->message_text, "");
}

// A free hunt without animals gives control as soon as the spin ends.
TEST_F(hunter_hunt_t, a_free_hunt_without_animals_gives_control_at_once)
{
    hunter_t* h = start(1);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(until_ready());
    EXPECT_EQ(h->glimpse_animal, nullptr);
    EXPECT_EQ(h->glimpse_timer, -1.0f);
}

// With an animal, the free hunt first shows it for 5 s from afar, naming yards (down to tens)
// and the compass; the HUD panel fades out meanwhile and play begins when the glimpse ends.
TEST_F(hunter_hunt_t, a_free_hunt_glimpses_an_animal_naming_yards_and_compass_first)
{
    hunter_t* h = start(1);
    ASSERT_NE(h, nullptr);
    deer.position = vec3(h->position.x, 0.0f, h->position.z - 40000.0f);   // 874.9 yards north
    c_item_t* deer_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&deer));
    ASSERT_NE(deer_item, nullptr);
    ASSERT_NE(environment(), nullptr);
    ASSERT_TRUE(environment()->add_animal(deer_item));
    for (int i = 0; i < 60 && h->spin_angle != -1.0f; ++i) run_frames(1);
    ASSERT_EQ(h->spin_angle, -1.0f);
    EXPECT_FALSE(bridge()->scene_ready);
    EXPECT_EQ(h->glimpse_animal, deer_item);
    // Without the game's texts the keys stand for themselves: the line, then yards and compass.
    EXPECT_STREQ(hud()->message_text, "g_ht_glimpseanimal 870 g_ht_north");
    EXPECT_NEAR(hud()->message_time, 5.0f, 0.1f);
    placement_t eye;
    h->get_camera(&eye);
    EXPECT_NEAR((eye.position - vec3(deer.position.x, 125.0f, deer.position.z)).length(), 1250.0f, 1.0f);
    run_frames(5 * 60 + 5);
    EXPECT_TRUE(bridge()->scene_ready);
    EXPECT_EQ(h->glimpse_animal, nullptr);
    host->ci_dec_refs(deer_item);   // the environment keeps its own until the world ends
}

// Only challenges, missions, tournaments and missions from the editor count as hunts.
TEST_F(hunter_hunt_t, total_hunts_grows_only_for_game_types_2_to_5)
{
    def_obj_t* data = game_get_profile()->get_hunter();
    ASSERT_NE(data, nullptr);
    for (i32 type = 1; type <= 8; ++type) {
        SCOPED_TRACE(type);
        const i32 before = data->get_int("total_hunts", 0);
        ASSERT_NE(start(type), nullptr);
        EXPECT_EQ(data->get_int("total_hunts", 0) - before, type >= 2 && type <= 5 ? 1 : 0);
    }
}

// ---- The hunter's data ------------------------------------------------------------------------

// A player.def that cannot be read, a missing behaviour or bone: the hunter reports and is
// discarded, leaving the level without an avatar but otherwise whole.
TEST_F(hunter_hunt_t, missing_data_is_reported_and_the_hunter_is_discarded)
{
    struct case_t { const char* name; std::string player_def; std::string pba; const char* error; };
    const case_t cases[] = {
        {"no_player_def", "", hunter_pba_text(), "Cannot load player.def"},
        {"behaviour_missing", hunter_player_def(), hunter_pba_text({"crawl_back"}), "behavior 'crawl_back' not found"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        write_hunter_data([this](const std::string& p, const std::string& b) { write_file(p, b); }, c.player_def, c.pba);
        if (c.player_def.empty()) write_file("/defs/player.def", "{ broken");
        host_messages_reset();
        EXPECT_EQ(start(), nullptr);
        EXPECT_EQ(log_count_containing(msg_error, c.error), 1);
    }
}

// An empty hat list shows no hat part and divides by nothing; a list shows exactly the chosen
// part (the profile's hat modulo the number of parts).
TEST_F(hunter_hunt_t, the_hat_is_chosen_from_the_list_and_an_empty_list_shows_none)
{
    game_get_profile()->get_hunter()->set_int("hat", 3);
    hunter_t* h = start();
    ASSERT_NE(h, nullptr);
    psm_t* psm = static_cast<pba_inst_t*>(h->body_model->data)->psm();
    ASSERT_NE(psm, nullptr);
    EXPECT_EQ(host->psm_part_get_visible(psm, 1), 0);   // 3 mod 2 = 1: the second listed part
    EXPECT_EQ(host->psm_part_get_visible(psm, 2), 1);

    write_file("/defs/player.def", hunter_player_def(""));
    h = start();
    ASSERT_NE(h, nullptr);
    psm = static_cast<pba_inst_t*>(h->body_model->data)->psm();
    EXPECT_EQ(host->psm_part_get_visible(psm, 1), 1);   // untouched
    EXPECT_EQ(host->psm_part_get_visible(psm, 2), 1);
}

}  // namespace
