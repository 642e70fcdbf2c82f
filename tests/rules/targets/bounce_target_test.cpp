// The bounce target in a running hunt on the strip map (flat ground at y 0): the flight under
// gravity, the bounce with its elasticity, the states a piece runs through, the miss near the
// hunter, the shot piece and the pool of forty.
#include "rules/targets/bounce_target.h"

#include <string>

#include "module/base/host_table.h"
#include "tests/rules/targets/mini_target_world.h"
#include "tools/psx_builder.h"

namespace {

constexpr f32 h = 1.0f / 60.0f;

// A piece of the model builder: a box of 10 around its origin, part "1", with the bone "flash"
// 5 above the origin where its sparks come from.
std::vector<uint8_t> piece_model()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0};
    const float top[3] = {0, 5, 0};
    const float upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    (void)b.add_bone("flash", 0, top, upright);
    const int paint = b.add_material("/materials/targets/piece.mat", 9);
    const float lo[3] = {-5, -5, -5}, hi[3] = {5, 5, 5};
    std::vector<psx::vertex_t> v;
    std::vector<uint16_t> idx;
    psx_box_vertices(lo, hi, 0, &v, &idx);
    b.add_part("1", psx::part_visible, paint, 0, 0, v, idx);
    b.add_variant("high", 0, 1);
    return b.bytes();
}

class bounce_target_world_t : public mini_target_world_t {
protected:
    void SetUp() override
    {
        mini_target_world_t::SetUp();
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> model = piece_model();
        write_file("/models/targets/piece.psx", std::string(model.begin(), model.end()));
        bounce_target_t::step_clock = 0.0f;
    }

    // A launcher at (1000, 0, 400) with the given gravity and elasticity.
    bounce_target_t* spawn_bounce(const char* gravity = "490.50003", const char* elasticity = "1.0")
    {
        bounce_target_t* t = spawn_target<bounce_target_t>(
            std::string("entity \"mini_games.bounce_target\" { name \"bounce\" evalues {\n"
                        "  \"position\" : \"1000 0 400\"\n"
                        "  \"gravity\" : \"") + gravity + "\"\n  \"elasticity\" : \"" + elasticity + "\"\n"
                        "  \"model_name\" : \"/models/targets/piece.psx\"\n"
                        "  \"model_skins\" : \"/materials/targets/piece.mat\"\n"
                        "  \"explosion_warning_model_skins\" : \"/materials/targets/piece_warn.mat\"\n"
                        "  \"explosion_particles_name\" : \"/defs/particles/sparks.def\"\n"
                        "  \"spark_particles_name\" : \"/defs/particles/sparks.def\"\n"
                        "  \"explosion_sound_names\" : \"/sounds/targets/boom.ogg\"\n"
                        "  \"drop_sound_names\" : \"/sounds/targets/drop.ogg\"\n"
                        "  \"spark_sound_names\" : \"/sounds/targets/hiss.ogg\"\n"
                        "} }\n");
        if (t) frames(t, 1, 0.0f);   // the first frame: the hunter's position
        return t;
    }

    // The piece the last launch sent out.
    static bounce_piece_t* last_piece(bounce_target_t* t)
    {
        bounce_piece_t* last = nullptr;
        for (run_node_t* node = t->runs.first(); node; node = t->runs.next(node)) last = t->piece_of(node);
        return last;
    }
};

TEST_F(bounce_target_world_t, the_launcher_makes_forty_pieces_with_their_bone_effects_and_sounds)
{
    bounce_target_t* t = spawn_bounce();
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->gravity, 490.50003f);
    EXPECT_FLOAT_EQ(bounce_default_gravity, 490.50003f);
    ASSERT_NE(t->pieces, nullptr);
    ASSERT_NE(t->sphere, nullptr);
    EXPECT_FLOAT_EQ(t->sphere->radius, t->pieces[0].model.sphere_radius);
    for (u32 i = 0; i < bounce_piece_count; ++i) {
        SCOPED_TRACE(i);
        const bounce_piece_t& piece = t->pieces[i];
        ASSERT_NE(piece.model.model, nullptr);
        EXPECT_GE(piece.flash_bone, 0);
        EXPECT_NE(piece.explosion_sound, 0);
        EXPECT_NE(piece.drop_sound, 0);
        EXPECT_NE(piece.spark_sound, 0);
    }
    EXPECT_TRUE(t->first_frame);
    EXPECT_FALSE(t->is_active());
}

// Shorter lists than the explosions': the drawn index finds no drop or hiss, and they stay
// silent without a word in the log.
TEST_F(bounce_target_world_t, a_sound_list_shorter_than_the_explosions_gives_no_sound)
{
    bounce_target_t* t = spawn_target<bounce_target_t>(
        "entity \"mini_games.bounce_target\" { name \"bounce\" evalues {\n"
        "  \"model_name\" : \"/models/targets/piece.psx\"\n"
        "  \"explosion_sound_names\" : \"/sounds/targets/boom.ogg\"\n"
        "  \"explosion_sound_names\" : \"/sounds/targets/boom.ogg\"\n"
        "  \"explosion_sound_names\" : \"/sounds/targets/boom.ogg\"\n"
        "  \"explosion_sound_names\" : \"/sounds/targets/boom.ogg\"\n"
        "} }\n");
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->pieces, nullptr);
    for (u32 i = 0; i < bounce_piece_count; ++i) {
        EXPECT_NE(t->pieces[i].explosion_sound, 0);
        EXPECT_EQ(t->pieces[i].drop_sound, 0);
        EXPECT_EQ(t->pieces[i].spark_sound, 0);
    }
    EXPECT_EQ(log_count_containing(msg_error, "No sound filename specified!"), 0);
    EXPECT_TRUE(t->launch(&t->position, &t->position));
}

// Straight up at 981 under 490.50003: the first step flies without gravity, so the piece is
// back at its height after 241 steps, about 4 s, still flying.
TEST_F(bounce_target_world_t, a_piece_thrown_up_at_981_comes_back_to_its_height_after_about_4_s)
{
    bounce_target_t* t = spawn_bounce();
    ASSERT_NE(t, nullptr);
    const vec3 start(1000.0f, 300.0f, 400.0f), up(0.0f, 981.0f, 0.0f);
    ASSERT_TRUE(t->launch(&start, &up));
    bounce_piece_t* piece = last_piece(t);
    ASSERT_NE(piece, nullptr);
    frames(t, 1, h);
    EXPECT_EQ(piece->state, piece_flying);
    EXPECT_FLOAT_EQ(piece->position.y, 300.0f + 981.0f * h);
    frames(t, 120, h);
    EXPECT_NEAR(piece->position.y, 1281.0f, 10.0f);   // the top, 2 s up
    frames(t, 119, h);
    EXPECT_GT(piece->position.y, 300.5f);
    frames(t, 1, h);
    EXPECT_NEAR(piece->position.y, 300.0f, 0.5f);
    EXPECT_EQ(piece->state, piece_flying);
    EXPECT_EQ(piece->position.x, 1000.0f);
}

// Without gravity, straight down on the ground at 600: it comes back up at 600 times the
// elasticity, spinning by |v| / 120 degrees about the horizontal.
TEST_F(bounce_target_world_t, a_bounce_reflects_the_piece_and_keeps_the_elasticitys_share_of_its_speed)
{
    struct case_t {
        const char* elasticity;
        f32 speed;
    };
    const case_t cases[] = {{"0.5", 300.0f}, {"1.0", 600.0f}};
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.elasticity);
        bounce_target_t* t = spawn_bounce("0", c.elasticity);
        ASSERT_NE(t, nullptr);
        const vec3 start(1000.0f, 60.0f, 400.0f), down(0.0f, -600.0f, 0.0f);
        ASSERT_TRUE(t->launch(&start, &down));
        bounce_piece_t* piece = last_piece(t);
        int n = 0;
        while (piece->velocity.y < 0.0f && n < 60) {
            frames(t, 1, h);
            ++n;
        }
        ASSERT_LT(n, 60);
        EXPECT_NEAR(piece->velocity.y, c.speed, 1e-2f);
        EXPECT_NEAR(piece->velocity.x, 0.0f, 1e-3f);
        EXPECT_GT(piece->position.y, 0.0f);
        EXPECT_LT(piece->position.y, 20.0f);
        const f32 angle = 2.0f * std::acos(piece->spin.w) * 180.0f / 3.14159265f;
        EXPECT_NEAR(angle, c.speed / 120.0f, 1e-2f);
        t->clear_hits();
        target_item = nullptr;
    }
}

// The life of a piece at 1/60 s a step: 14 s flying, 5 s warning (blinking each step), 0.8 s
// exploding, then back in the pool; each state change takes effect a step or two after its
// timer runs out.
TEST_F(bounce_target_world_t, a_piece_flies_14_s_warns_5_s_explodes_and_returns_to_the_pool)
{
    bounce_target_t* t = spawn_bounce("0");
    ASSERT_NE(t, nullptr);
    const vec3 start(1000.0f, 300.0f, 400.0f), still(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(t->launch(&start, &still));
    bounce_piece_t* piece = last_piece(t);
    frames(t, 1, h);
    EXPECT_EQ(piece->state, piece_flying);
    EXPECT_TRUE(piece->sparks_on);
    // Steps until the piece leaves the state it is in.
    const auto steps_in = [&](u32 state) {
        int n = 1;
        while (piece->state == state && n < 2000) {
            frames(t, 1, h);
            ++n;
        }
        return n;
    };
    EXPECT_NEAR(steps_in(piece_flying) * h, 14.0f, 3.5f * h);
    EXPECT_EQ(piece->state, piece_warning);
    const bool blink = piece->blink;
    frames(t, 1, h);
    EXPECT_NE(piece->blink, blink);
    EXPECT_NEAR((steps_in(piece_warning) + 1) * h, 5.0f, 3.5f * h);
    EXPECT_EQ(piece->state, piece_exploding);
    EXPECT_TRUE(piece->explosion_on);
    EXPECT_FALSE(piece->sparks_on);
    EXPECT_TRUE(recorder_of().misses.empty());   // far from the hunter
    EXPECT_NEAR(steps_in(piece_exploding) * h, 0.8f, 3.5f * h);
    EXPECT_FALSE(t->is_active());
    EXPECT_FALSE(piece->explosion_on);
}

// A piece exploding within 250 of the hunter counts as a miss for the range (here above him).
TEST_F(bounce_target_world_t, a_piece_exploding_near_the_hunter_is_a_miss)
{
    struct case_t {
        f32 distance;
        size_t misses;
    };
    const case_t cases[] = {{200.0f, 1}, {300.0f, 0}};
    bounce_target_t* t = spawn_bounce("0");
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->first_frame);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.distance);
        recorder_of().misses.clear();
        const vec3 start = t->hunter_position + vec3(0.0f, c.distance, 0.0f), still;
        ASSERT_TRUE(t->launch(&start, &still));
        bounce_piece_t* piece = last_piece(t);
        frames(t, 1, h);
        piece->requested_state = piece_exploding;
        frames(t, 1, h);
        EXPECT_EQ(piece->state, piece_exploding);
        ASSERT_EQ(recorder_of().misses.size(), c.misses);
        if (c.misses) { EXPECT_EQ(recorder_of().misses[0], target_item); }
        t->clear_hits();
    }
}

// A shot at a warning piece: 20 points for the game at distance 0, and the piece explodes at
// the next step.
TEST_F(bounce_target_world_t, a_shot_in_the_warning_phase_scores_20_and_explodes_the_piece)
{
    bounce_target_t* t = spawn_bounce("0");
    ASSERT_NE(t, nullptr);
    const vec3 start(1000.0f, 300.0f, 400.0f), still;
    ASSERT_TRUE(t->launch(&start, &still));
    bounce_piece_t* piece = last_piece(t);
    frames(t, 1, h);
    piece->requested_state = piece_warning;
    frames(t, 1, h);
    ASSERT_EQ(piece->state, piece_warning);
    // The piece is shot at 1.5 times its size: a line 6.5 beside its centre still touches.
    EXPECT_TRUE(shoot(vec3(500.0f, 300.0f, 406.5f), vec3(1500.0f, 300.0f, 406.5f)));
    ASSERT_EQ(recorder_of().hits.size(), 1u);
    EXPECT_EQ(recorder_of().hits[0].target, target_item);
    EXPECT_EQ(recorder_of().hits[0].points, 20.0f);
    EXPECT_EQ(recorder_of().hits[0].distance, 0.0f);
    EXPECT_NEAR(recorder_of().hits[0].position.x, 1000.0f - 7.5f, 1e-2f);
    frames(t, 1, h);
    EXPECT_EQ(piece->state, piece_exploding);
    // An exploding piece is no longer a target.
    EXPECT_FALSE(shoot(vec3(500.0f, 300.0f, 400.0f), vec3(1500.0f, 300.0f, 400.0f)));
}

// The pool holds forty: the forty-first launch finds no free piece and does nothing; cleared,
// every piece is free again and silent.
TEST_F(bounce_target_world_t, the_41st_launch_does_nothing_and_clearing_frees_the_pool)
{
    bounce_target_t* t = spawn_bounce("0");
    ASSERT_NE(t, nullptr);
    const vec3 start(1000.0f, 300.0f, 400.0f), still;
    for (u32 i = 0; i < bounce_piece_count; ++i) ASSERT_TRUE(t->launch(&start, &still));
    EXPECT_EQ(t->runs.active_count(), bounce_piece_count);
    EXPECT_FALSE(t->launch(&start, &still));
    EXPECT_EQ(t->runs.active_count(), bounce_piece_count);
    frames(t, 1, h);
    EXPECT_TRUE(t->is_active());
    const intptr_t hiss = last_piece(t)->spark_sound;
    ASSERT_NE(hiss, 0);
    EXPECT_TRUE(host->snd_playing(hiss));
    t->clear_hits();
    EXPECT_FALSE(t->is_active());
    EXPECT_FALSE(host->snd_playing(hiss));   // no hiss of a cleared piece loops on
    EXPECT_TRUE(t->launch(&start, &still));
}

}  // namespace
