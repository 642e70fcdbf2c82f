// The weapon base in a running hunt: the zero range's limits, the sights elevation's steps and
// limits, weapons without adjustable sights, the reload request, and the lag a turn of the view
// leaves.
#include "tests/actors/equipment/weapon_fixture.h"

namespace {

class weapon_base_hunt_t : public weapon_hunt_t {};

TEST_F(weapon_base_hunt_t, zero_range_is_held_between_5_and_300_yards)
{
    struct row_t { const char* name; const char* given; i32 used; };
    const row_t rows[] = {{"too_near", "2", 5}, {"too_far", "500", 300}, {"within", "100", 100}, {"lowest", "5", 5}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_irons", {{"zero_range", r.given}});
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->zero_range, r.used);
        discard(w);
    }
}

// The hunt's end takes the bridge's windows down first; a weapon that goes after that hides and
// releases its sights window without asking the bridge to remove it a second time.
TEST_F(weapon_base_hunt_t, the_end_of_the_hunt_takes_the_sights_window_down_once)
{
    weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_scoped");
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->sights_window, nullptr);
    exec("menu");
    run_frames(3);
    EXPECT_EQ(log_count_containing(msg_error, "removing window not inserted using bridge"), 0);
}

// Each step is 1/120 of a degree; the value stops at +-10 and every step is stored under
// "<entry>(<scope>)".
TEST_F(weapon_base_hunt_t, elevation_steps_by_a_120th_and_stops_at_ten_either_way)
{
    weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_irons");
    ASSERT_NE(w, nullptr);
    def_obj_t* stored = game_get_profile()->get_object("sights_elevation");
    struct row_t { const char* name; f32 start; bool up; i32 steps; f32 expected; };
    const row_t rows[] = {
        {"one_up", 0.0f, true, 1, 1.0f / 120.0f},
        {"two_down", 0.0f, false, 2, -2.0f / 120.0f},
        {"stops_at_plus_ten", 9.995f, true, 3, 10.0f},
        {"stops_at_minus_ten", -9.995f, false, 3, -10.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(stored->set_real("rifle_irons()", r.start));
        for (i32 i = 0; i < r.steps; ++i) w->step_sights_elevation(r.up);
        EXPECT_NEAR(stored_elevation("rifle_irons()"), r.expected, 1e-5);
        EXPECT_NEAR(w->get_sights_elevation(), r.expected, 1e-5);
    }
}

// The first call zeroes the sights through the ballistics and keeps the answer; a reset zeroes
// again after the key is gone.
TEST_F(weapon_base_hunt_t, a_missing_elevation_is_zeroed_once_and_a_reset_zeroes_again)
{
    weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_irons");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(stored_elevation("rifle_irons()"), -999.0f);
    const f32 zeroed = w->get_sights_elevation();
    EXPECT_GT(zeroed, 0.0f);   // a 1700 ft/s bullet 1.5 in below the sight rises to meet it at 100 yards
    EXPECT_LT(zeroed, 1.0f);
    EXPECT_FLOAT_EQ(stored_elevation("rifle_irons()"), zeroed);
    w->step_sights_elevation(true);
    w->reset_sights_elevation();
    EXPECT_FLOAT_EQ(stored_elevation("rifle_irons()"), zeroed);
}

TEST_F(weapon_base_hunt_t, without_adjustable_sights_the_elevation_impulses_do_nothing)
{
    weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_fixed");
    ASSERT_NE(w, nullptr);
    raise_now(w);
    ASSERT_EQ(w->hand_state, hand_raised);
    def_obj_t* stored = game_get_profile()->get_object("sights_elevation");
    ASSERT_TRUE(stored->set_real("rifle_fixed()", 0.25f));
    host_messages_reset();
    for (i32 impulse : {weapon_imp_elev_up, weapon_imp_elev_down, weapon_imp_elev_reset}) {
        weapon_pressed = {impulse};
        w->input();
    }
    weapon_pressed.clear();
    EXPECT_FLOAT_EQ(stored_elevation("rifle_fixed()"), 0.25f);
    EXPECT_LE(hud()->message_time, 0.0f);   // neither "adjusted" nor "reset" was shown
}

TEST_F(weapon_base_hunt_t, reload_is_asked_for_only_below_capacity)
{
    struct row_t { const char* name; i32 rounds; bool raised; bool requested; };
    const row_t rows[] = {
        {"full_raised", 3, true, false}, {"short_raised", 2, true, true},
        {"full_stowed", 3, false, false}, {"empty_stowed", 0, false, true},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_irons");
        ASSERT_NE(w, nullptr);
        if (r.raised) raise_now(w);
        w->rounds = r.rounds;
        weapon_pressed = {weapon_imp_reload};
        w->input();
        weapon_pressed.clear();
        EXPECT_EQ(w->reload_requested, r.requested);
        discard(w);
    }
}

// One frame of 1/60 s after a turn of the view. Not aiming: k 0.5, decay m 0.6; aiming: k 0.2,
// m 0.2. A turn whose lag would grow faster than 2m per second adds exactly 2m x dt, and the
// frame's decay of m x dt follows.
TEST_F(weapon_base_hunt_t, a_fast_turn_adds_exactly_twice_the_decay_rate_of_lag)
{
    struct row_t { const char* name; bool aiming; f32 turn; f32 lag; };
    const f32 dt = 1.0f / 60.0f;
    const row_t rows[] = {
        {"fast_turn", false, 30.0f, 2 * 0.6f * dt - 0.6f * dt},
        {"fast_turn_back", false, -30.0f, -(2 * 0.6f * dt - 0.6f * dt)},
        {"fast_turn_aiming", true, 30.0f, 2 * 0.2f * dt - 0.2f * dt},
        {"slow_turn", false, 0.03f, 0.03f * 0.5f - 0.6f * dt},
        {"slow_turn_decays_to_zero", false, 0.01f, 0.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_irons");
        ASSERT_NE(w, nullptr);
        raise_now(w);
        w->advance(dt);   // the first frame settles the posture factor, which resets the lag
        ASSERT_EQ(w->lag.y, 0.0f);
        w->aiming = r.aiming;
        hunter()->angles.y += r.turn;
        w->advance(dt);
        EXPECT_NEAR(w->lag.y, r.lag, 1e-6);
        EXPECT_EQ(w->lag.x, 0.0f);
        hunter()->angles.y -= r.turn;
        discard(w);
    }
}

TEST_F(weapon_base_hunt_t, the_first_frame_recomputes_the_posture_factor)
{
    weapon_rifle_t* w = make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", "rifle_irons");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->posture_factor, weapon_factor_unknown);
    raise_now(w);
    w->advance(1.0f / 60.0f);
    EXPECT_EQ(w->posture_factor, 1.0f);       // standing
    EXPECT_FLOAT_EQ(w->unsteadiness, 1.0f);   // a new factor makes the weapon unsteady
}

}  // namespace

namespace {

// Every test entry loads its instance, sights window, scope model and sounds without a message;
// a missing noise level and a special without its behaviours are reported.
TEST_F(weapon_base_hunt_t, loading_reports_only_what_the_entry_lacks)
{
    struct row_t { const char* name; const char* entry; const char* key; const char* value; const char* message; };
    const row_t rows[] = {
        {"irons", "rifle_irons", "short", "rifle", nullptr},
        {"scope", "rifle_scoped", "short", "rifle", nullptr},
        {"bow_scope", "bow_scoped", "short", "bow", nullptr},
        {"no_noise", "rifle_fixed", "noise", "<none>", "weapon rifle_fixed has no defined noise level"},
        {"special_without_behaviours", "rifle_irons", "special", "last_fire_and_load",
         "special 'last_fire_and_load' specified but no special behavior found"},
        {"missing_scope", "rifle_irons", "scope", "scope_9x", "cannot find scope 'scope_9x'"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        host_messages_reset();
        const std::map<std::string, std::string> keys = {{r.key, r.value}};
        weapon_base_t* w = r.entry[0] == 'b' ? static_cast<weapon_base_t*>(make_weapon<weapon_bow_t>("/scripts/weapons/bow.esc", r.entry, keys))
                                             : make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", r.entry, keys);
        ASSERT_NE(w, nullptr);
        std::vector<std::string> errors;
        for (const log_line_t& l : log_lines())
            if (l.level == msg_error) errors.push_back(l.text);
        if (!r.message) {
            EXPECT_TRUE(errors.empty()) << errors.front();
        } else {
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.front().find(r.message), std::string::npos) << errors.front();
        }
        discard(w);
    }
}

}  // namespace
