// The archery target in a running hunt on the strip map: the countdown's beeps, the fading out
// and in with the move to a new spot, the time scale, the hits on numbered and unnumbered rings,
// the sideways shift of the spots by level and the close-up window.
#include "rules/targets/archery_target.h"

#include <cmath>
#include <string>

#include "module/base/host_table.h"
#include "tests/rules/targets/mini_target_world.h"
#include "module/game_module_data.h"
#include "tests/support/gfx_target.h"
#include "tolv/gfx_view.h"
#include "tolv/ui_frame.h"
#include "tools/psx_builder.h"

namespace {

// The target of the model builder, model frame: its face looks along -z, the side the hunter
// sees (the target turns its +z away from him).
//   "10"    x -40..40, y 0..100,   z  0..2    the board
//   "100"   x -10..10, y 40..60,   z -1..0    the bull in front of it
//   "frame" x -40..40, y 100..110, z  0..2    an unnumbered strip on top
std::vector<uint8_t> archery_model()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0};
    const float upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    const int paint = b.add_material("/materials/targets/archery.mat", 9);
    struct box_t {
        const char* name;
        float lo[3], hi[3];
    };
    const box_t boxes[] = {
        {"10", {-40, 0, 0}, {40, 100, 2}},
        {"100", {-10, 40, -1}, {10, 60, 0}},
        {"frame", {-40, 100, 0}, {40, 110, 2}},
    };
    for (const box_t& x : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_vertices(x.lo, x.hi, -1, &v, &idx);
        b.add_part(x.name, psx::part_visible, paint, 0, -1, v, idx);
    }
    b.add_variant("high", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

// The pips the target plays, in order, while a test listens.
std::vector<intptr_t> played;
bool (*real_play)(intptr_t) = nullptr;
bool record_play(intptr_t sound)
{
    played.push_back(sound);
    return real_play ? real_play(sound) : false;
}

class archery_target_world_t : public mini_target_world_t {
protected:
    void SetUp() override
    {
        mini_target_world_t::SetUp();
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> model = archery_model();
        write_file("/models/targets/archery.psx", std::string(model.begin(), model.end()));
        played.clear();
    }
    void TearDown() override
    {
        if (listening) module_set_host(real_host);
        mini_target_world_t::TearDown();
    }

    // The rectangle: 500 across at x 1000 .. 1500 less the edges, no depth, on the ground at z
    // 400; the hunter stands at (2600, 50, 700).
    archery_target_t* spawn_archery()
    {
        return spawn_target<archery_target_t>(
            "entity \"mini_games.archery_target\" { name \"archery\" evalues {\n"
            "  \"position\" : \"1250 30 400\"\n"
            "  \"rotation\" : \"0 0 0\"\n"
            "  \"depth\" : \"0\"\n"
            "  \"model_name\" : \"/models/targets/archery.psx\"\n"
            "  \"model_alpha_skins\" : \"/materials/targets/archery_alpha.mat\"\n"
            "  \"flash_win_skin\" : \"/materials/targets/archery_flash.mat\"\n"
            "  \"pip_sound_name\" : \"/sounds/targets/pip.ogg\"\n"
            "  \"final_pip_sound_name\" : \"/sounds/targets/final_pip.ogg\"\n"
            "} }\n");
    }

    // Every sound the module plays from now on is recorded in played.
    void listen()
    {
        real_host = host;
        listening_table = *host;
        real_play = host->snd_play;
        listening_table.snd_play = &record_play;
        module_set_host(&listening_table);
        listening = true;
    }

    // A shot from the hunter's eye through the target's spot at height y over it.
    bool shoot_at(const archery_target_t* t, f32 y)
    {
        const vec3 eye(2600.0f, t->spot.y + y, 700.0f);
        const vec3 aim(t->spot.x, t->spot.y + y, t->spot.z);
        return shoot(eye, eye + (aim - eye) * 1.5f);
    }

    const host_api_t* real_host = nullptr;
    host_api_t listening_table{};
    bool listening = false;
};

TEST_F(archery_target_world_t, the_first_frame_stands_the_target_on_the_ground_facing_the_hunter)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->model.model, nullptr);
    EXPECT_NE(t->pip_sound, 0);
    EXPECT_NE(t->final_pip_sound, 0);
    EXPECT_EQ(t->sideways_offset, -250.0f);
    frames(t, 1, 0.25f);
    EXPECT_FALSE(t->first_frame);
    EXPECT_FLOAT_EQ(t->time_left, 19.75f);
    EXPECT_NEAR(t->spot.y, 0.0f, 1e-3f);
    EXPECT_NEAR(t->spot.z, 400.0f, 1e-3f);
    EXPECT_GE(t->spot.x, 1000.0f - 1e-3f);
    EXPECT_LE(t->spot.x, 1500.0f + 1e-3f);
    // The model's +z points from the hunter to the spot.
    const vec3 forward = t->spot_rotation.transform_normal(vec3(0, 0, 1));
    vec3 away(t->spot.x - 2600.0f, 0.0f, t->spot.z - 700.0f);
    (void)away.normalize();
    EXPECT_NEAR(forward.dot(away), 1.0f, 1e-4f);
}

// Frames of 0.25 s from a showing of 20 s: after frame n, 20 - n / 4 s are left. The beeps come
// when 4, 3 and 2 s are passed (frames 65, 69, 73) and the final one at 1 (frame 77).
TEST_F(archery_target_world_t, the_countdown_beeps_at_4_3_and_2_seconds_and_ends_at_1)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    listen();
    std::vector<int> beep_frames;
    for (int n = 1; n <= 79; ++n) {
        const size_t before = played.size();
        frames(t, 1, 0.25f);
        if (played.size() != before) beep_frames.push_back(n);
    }
    EXPECT_EQ(beep_frames, (std::vector<int>{65, 69, 73, 77}));
    EXPECT_EQ(played, (std::vector<intptr_t>{t->pip_sound, t->pip_sound, t->pip_sound, t->final_pip_sound}));
    EXPECT_TRUE(t->last_beep_played);
}

// Out in 0.25 s (two frames of 0.125), moved, in in 0.25 s; the level controller hears that it
// appeared, a showing with a hit is finished for the range, and the marks are gone.
TEST_F(archery_target_world_t, a_showing_ends_by_fading_out_and_in_within_a_quarter_second_each)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    frames(t, 1, 0.125f);
    ASSERT_TRUE(shoot_at(t, 50.0f));
    EXPECT_TRUE(t->hit_this_showing);
    const i32 appeared = level()->targets_appeared;
    t->time_left = 0.125f;
    struct step_t {
        f32 alpha;
        u32 showings;
        size_t finished;
    };
    const step_t steps[] = {{0.5f, 0, 0}, {0.0f, 1, 1}, {0.5f, 1, 1}, {1.0f, 1, 1}};
    for (const step_t& s : steps) {
        SCOPED_TRACE(s.alpha);
        frames(t, 1, 0.125f);
        EXPECT_FLOAT_EQ(t->fade_alpha, s.alpha);
        EXPECT_EQ(t->showings, s.showings);
        EXPECT_EQ(recorder_of().finished.size(), s.finished);
    }
    EXPECT_EQ(recorder_of().finished[0], target_item);
    EXPECT_EQ(t->hits.count, 0u);
    EXPECT_FALSE(t->hit_this_showing);
    EXPECT_EQ(level()->targets_appeared, appeared + 1);
    EXPECT_FLOAT_EQ(t->time_left, 20.0f);
    EXPECT_EQ(t->fade_speed, 0.0f);
}

// Twice the time scale: the 20 s showing runs out after 10 s of world time, while the flash
// of a hit runs its 4 s at world speed.
TEST_F(archery_target_world_t, time_scale_2_halves_a_showing_but_not_the_flash)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    t->time_scale = 2.0f;
    frames(t, 1, 0.25f);   // 19.5 s left
    ASSERT_TRUE(shoot_at(t, 50.0f));
    ASSERT_TRUE(t->flashing);
    frames(t, 15, 0.25f);
    EXPECT_TRUE(t->flashing);
    frames(t, 1, 0.25f);   // 4 s of world time since the hit
    EXPECT_FALSE(t->flashing);
    frames(t, 22, 0.25f);  // 39 frames: 9.75 s of world time
    EXPECT_FLOAT_EQ(t->time_left, 0.5f);
    EXPECT_FLOAT_EQ(t->fade_alpha, 1.0f);
    frames(t, 1, 0.25f);   // 10 s: the showing is over, the target fades
    EXPECT_LE(t->time_left, 0.0f);
    EXPECT_LT(t->fade_alpha, 1.0f);
}

// The bull "100" scores, flashes and is reported with the distance from the shooter; the
// unnumbered "frame" only leaves its mark.
TEST_F(archery_target_world_t, a_numbered_ring_scores_and_flashes_an_unnumbered_part_only_marks)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    frames(t, 1, 0.25f);
    struct case_t {
        const char* name;
        f32 y;
        size_t reports;
        bool flashing;
    };
    const case_t cases[] = {{"frame", 105.0f, 0, false}, {"bull", 50.0f, 1, true}};
    u32 marks = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(shoot_at(t, c.y));
        EXPECT_EQ(t->hits.count, ++marks);
        EXPECT_EQ(recorder_of().hits.size(), c.reports);
        EXPECT_EQ(t->flashing, c.flashing);
        EXPECT_TRUE(t->hit_this_showing);
    }
    const range_report_t& hit = recorder_of().hits[0];
    EXPECT_EQ(hit.target, target_item);
    EXPECT_EQ(hit.points, 100.0f);
    const vec3 eye(2600.0f, t->spot.y + 50.0f, 700.0f);
    EXPECT_NEAR(hit.distance, (hit.position - eye).length(), 1e-2f);
    EXPECT_FLOAT_EQ(t->flash_timer, 16.0f);
    // Four world seconds run the flash timer out; the ring wears the alpha skin again.
    frames(t, 15, 0.25f);
    EXPECT_TRUE(t->flashing);
    frames(t, 1, 0.25f);
    EXPECT_FALSE(t->flashing);
}

// The level is taken as unsigned: (n - 8) x width x 0.05, clamped to half the width. Levels
// below 8 wrap round to the right edge; once there, the shift stays whatever comes.
TEST_F(archery_target_world_t, set_level_shifts_the_spots_and_stops_at_the_right_edge)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    struct case_t {
        f32 start;
        u32 level;
        f32 offset;
    };
    const case_t cases[] = {
        {-250.0f, 8, 0.0f},    {-250.0f, 10, 50.0f}, {-250.0f, 28, 250.0f}, {-250.0f, 2, 250.0f},
        {250.0f, 8, 250.0f},   {0.0f, 9, 25.0f},     {-250.0f, 0, 250.0f},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.level);
        t->sideways_offset = c.start;
        t->set_level(c.level);
        EXPECT_FLOAT_EQ(t->sideways_offset, c.offset);
    }
}

// The mini games pass levels from 2 up: the first level-up puts every spot in the right half,
// most of them on the edge, and the spots of level 8 spread over both halves.
TEST_F(archery_target_world_t, the_first_level_up_of_a_game_puts_the_spots_at_the_right_edge)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    frames(t, 1, 0.25f);
    t->set_level(2);
    int on_edge = 0;
    for (int i = 0; i < 50; ++i) {
        t->choose_spot();
        const f32 x = t->spot.x - 1250.0f;
        EXPECT_GE(x, -1e-3f);
        EXPECT_LE(x, 250.0f + 1e-3f);
        on_edge += std::fabs(x - 250.0f) < 1e-3f ? 1 : 0;
    }
    EXPECT_GT(on_edge, 10);
    t->set_level(8);
    EXPECT_FLOAT_EQ(t->sideways_offset, 250.0f);
    t->sideways_offset = -250.0f;
    t->set_level(8);
    int left = 0, right = 0;
    for (int i = 0; i < 50; ++i) {
        t->choose_spot();
        (t->spot.x < 1250.0f ? left : right) += 1;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}

// The close-up viewport: x from w - 170 a to w - 16 a and y from h - 290 b to h - 16 b in the
// window's pixels, a and b the ratios of the window to the UI reference mode; the full window
// comes back after it, and the frame's call log shows both.
TEST_F(archery_target_world_t, the_closeup_draws_into_its_corner_viewport_in_the_recorded_frame)
{
    archery_target_t* t = spawn_archery();
    ASSERT_NE(t, nullptr);
    frames(t, 1, 0.25f);
    ASSERT_TRUE(shoot_at(t, 50.0f));
    auto* context = static_cast<gfx_fbuffer_t*>(game_get_render_context());
    ASSERT_NE(context, nullptr);
    i32 w = 0, h = 0;
    ASSERT_TRUE(host->gfx_get_window_size(context, &w, &h));
    f32 ref_w = 0.0f, ref_h = 0.0f;
    ui_get_reference_mode(&ref_w, &ref_h);
    ASSERT_GT(ref_w, 0.0f);
    const f32 a = static_cast<f32>(w) / ref_w, b = static_cast<f32>(h) / ref_h;
    const i32 x0 = static_cast<i32>(static_cast<f32>(w) - 170.0f * a);
    const i32 y0 = static_cast<i32>(static_cast<f32>(h) - 290.0f * b);
    const i32 x1 = static_cast<i32>(static_cast<f32>(w) - 16.0f * a);
    const i32 y1 = static_cast<i32>(static_cast<f32>(h) - 16.0f * b);
    const i32 depth = gfx_view_depth();
    host_gfx_clear_calls();
    t->draw_closeup(context);
    const std::vector<std::string> views = calls_starting("gfx_viewport(");
    ASSERT_EQ(views.size(), 2u);
    const auto tail = [](const std::string& call) { return call.substr(call.find(',')); };
    EXPECT_EQ(tail(views[0]), ", " + std::to_string(x0) + ", " + std::to_string(y0) + ", " + std::to_string(x1 - x0) +
                                  ", " + std::to_string(y1 - y0) + ")");
    EXPECT_EQ(tail(views[1]), ", 0, 0, " + std::to_string(w) + ", " + std::to_string(h) + ")");
    EXPECT_EQ(gfx_view_depth(), depth);
}

}  // namespace

