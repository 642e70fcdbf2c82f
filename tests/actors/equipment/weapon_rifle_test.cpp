// The rifle in a running hunt: its chamber delay, misfires, the reload round by round and its
// stop, the hold pose while the hunter runs, and the first raise's zeroing. Behaviour ends are
// handed to the rifle as its instance would hand them.
#include "tests/actors/equipment/weapon_fixture.h"

namespace {

class weapon_rifle_hunt_t : public weapon_hunt_t {
protected:
    weapon_rifle_t* rifle(const char* entry = "rifle_irons", const std::map<std::string, std::string>& keys = {})
    {
        return make_weapon<weapon_rifle_t>("/scripts/weapons/rifle.esc", entry, keys);
    }
    static void behaviour_ends(weapon_rifle_t* w) { w->on_pba_event(pba_note_ended, 0, 0); }
};

TEST_F(weapon_rifle_hunt_t, a_1700_fps_bullet_gives_a_chamber_delay_near_1_03_s)
{
    weapon_rifle_t* w = rifle();
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->chamber_delay, 13716.0 / (1700.0 * 15.24) + 0.5, 1e-5);
    EXPECT_NEAR(w->chamber_delay, 1.03, 0.005);
}

// A misfire uses the round and launches nothing; a shot launches one projectile and works the
// action.
TEST_F(weapon_rifle_hunt_t, a_misfire_uses_the_round_and_fires_nothing)
{
    struct row_t { const char* name; const char* probability; i32 shots; i32 hand; };
    const row_t rows[] = {{"always_misfires", "1.0", 0, hand_raised}, {"never_misfires", "0.0", 1, hand_changing}};
    // Either way the HUD's row loses a glyph.
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(ammo_view(), nullptr);
        ASSERT_TRUE(ammo_view()->set_value("value", "rifle||"));
        weapon_rifle_t* w = rifle("rifle_irons", {{"missfire_prob", r.probability}});
        ASSERT_NE(w, nullptr);
        raise_now(w);
        ASSERT_EQ(w->rounds, 3);
        EXPECT_EQ(ammo_row(), "rifle||rrr");
        w->trigger();
        EXPECT_EQ(w->rounds, 2);
        EXPECT_EQ(ammo_row(), "rifle||rr");
        EXPECT_EQ(w->shots_fired, r.shots);
        EXPECT_EQ(w->hand_state, r.hand);
        discard(w);
    }
}

TEST_F(weapon_rifle_hunt_t, an_empty_rifle_dry_fires_with_the_hud_message)
{
    weapon_rifle_t* w = rifle();
    ASSERT_NE(w, nullptr);
    raise_now(w);
    w->rounds = 0;
    w->trigger();
    EXPECT_EQ(w->shots_fired, 0);
    EXPECT_EQ(w->rounds, 0);
    EXPECT_GT(hud()->message_time, 0.0f);
}

// An empty rifle of three rounds reloads: "open", then one "load" per round until full or
// stopped by "weap_use" (unless "load_force"), then "close" and back to raised.
TEST_F(weapon_rifle_hunt_t, a_reload_fills_round_by_round_and_weap_use_stops_it_unless_forced)
{
    struct row_t { const char* name; bool force; i32 stop_after; i32 rounds; };
    const row_t rows[] = {
        {"fills_to_capacity", false, -1, 3},
        {"stopped_after_the_first_round", false, 1, 1},
        {"forced_goes_on", true, 1, 3},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        weapon_rifle_t* w = rifle("rifle_irons", {{"load_force", r.force ? "true" : "false"}});
        ASSERT_NE(w, nullptr);
        raise_now(w);
        w->rounds = 0;
        w->reload_requested = true;
        w->advance(1.0f / 60.0f);
        ASSERT_EQ(w->action, rifle_loading);   // "open" playing
        std::vector<i32> seen;
        for (i32 i = 0; i < 10 && w->action == rifle_loading; ++i) {
            behaviour_ends(w);
            if (w->action == rifle_loading) seen.push_back(w->rounds);   // a "load" started
            if (static_cast<i32>(seen.size()) == r.stop_after) {
                weapon_pressed = {weapon_imp_use};
                w->input();
                weapon_pressed.clear();
            }
        }
        EXPECT_EQ(w->action, rifle_closing);
        behaviour_ends(w);
        EXPECT_EQ(w->rounds, r.rounds);
        EXPECT_EQ(w->action, rifle_idle);
        EXPECT_EQ(w->hand_state, hand_raised);
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], static_cast<i32>(i) + 1) << "round by round";
        discard(w);
    }
}

// Steps of 0.5 s (exact in binary): six make 3.0 s, which is not more than 3.0; steps of 0.15 s:
// two make 0.3 s.
TEST_F(weapon_rifle_hunt_t, the_hold_pose_starts_after_more_than_3_s_running_and_ends_after_more_than_0_3_s_still)
{
    weapon_rifle_t* w = rifle();
    ASSERT_NE(w, nullptr);
    raise_now(w);
    w->advance(0.0f);
    hunter_t* h = hunter();
    h->move_state = hunter_run;
    ASSERT_TRUE(h->is_running());
    for (i32 i = 0; i < 6; ++i) w->advance(0.5f);
    EXPECT_FALSE(w->holding);
    EXPECT_EQ(w->action, rifle_idle);
    w->advance(0.5f);
    ASSERT_EQ(w->action, rifle_to_hold);
    behaviour_ends(w);
    ASSERT_TRUE(w->holding);

    h->move_state = hunter_still;
    for (i32 i = 0; i < 2; ++i) w->advance(0.15f);
    EXPECT_EQ(w->action, rifle_idle);
    w->advance(0.15f);
    ASSERT_EQ(w->action, rifle_from_hold);
    behaviour_ends(w);
    EXPECT_FALSE(w->holding);
    EXPECT_EQ(w->hand_state, hand_raised);
}

TEST_F(weapon_rifle_hunt_t, the_first_raise_stores_the_elevation_under_name_and_scope_once)
{
    weapon_rifle_t* w = rifle("rifle_scoped");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->scope_mounted);
    EXPECT_EQ(stored_elevation("rifle_scoped(scope_4x)"), -999.0f);
    raise_now(w);
    const f32 zeroed = stored_elevation("rifle_scoped(scope_4x)");
    EXPECT_NE(zeroed, -999.0f);
    EXPECT_EQ(game_get_profile()->get_object("used_items")->get_int("rifle_scoped", 0), 1);

    w->step_sights_elevation(true);   // the hunter's own setting survives later raises
    w->lower();
    behaviour_ends(w);
    ASSERT_EQ(w->hand_state, hand_stowed);
    raise_now(w);
    EXPECT_NEAR(stored_elevation("rifle_scoped(scope_4x)"), zeroed + 1.0f / 120.0f, 1e-5);
}

}  // namespace

namespace {

// A raised rifle through its scope and one over its irons sway, lag and draw every frame
// without a host allocation once warmed up.
TEST_F(weapon_rifle_hunt_t, raised_rifles_allocate_nothing_per_frame)
{
    for (const char* entry : {"rifle_scoped", "rifle_irons"}) {
        SCOPED_TRACE(entry);
        weapon_rifle_t* w = rifle(entry);
        ASSERT_NE(w, nullptr);
        w->raise();
        run_frames(90);   // the raise ends and the elevation is zeroed
        ASSERT_EQ(w->hand_state, hand_raised);
        EXPECT_EQ(bridge()->fov_1st, 50.0f);   // the draw placed the model with the entry's "fov"
        EXPECT_TRUE(frames_allocate_nothing(30));
        discard(w);
    }
}

}  // namespace

namespace {

// A shot over the irons flashes for 0.06 s and puffs smoke at the muzzle for a second; through
// the scope neither shows.
TEST_F(weapon_rifle_hunt_t, a_shot_flashes_and_puffs_smoke_at_the_muzzle_unless_through_the_scope)
{
    struct row_t { const char* name; const char* entry; bool aim; bool smoke; };
    const row_t rows[] = {{"irons", "rifle_irons", false, true}, {"scope", "rifle_scoped", true, false}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        weapon_rifle_t* w = rifle(r.entry);
        ASSERT_NE(w, nullptr);
        ASSERT_GE(w->flash_bone, 0);
        w->raise();
        run_frames(90);
        ASSERT_EQ(w->hand_state, hand_raised);
        if (r.aim) {
            w->toggle_sights();
            for (int i = 0; i < 90 && !w->aiming; ++i) run_frames(1);
            ASSERT_TRUE(w->aiming);
        }
        w->trigger();
        EXPECT_EQ(w->puff_due, r.smoke);
        EXPECT_EQ(w->flash_time > 0.0f, r.smoke);
        run_frames(1);
        EXPECT_FALSE(w->puff_due);
        EXPECT_EQ(w->smoke->emitting, r.smoke);
        run_frames(3);   // 0.05 s: the flash is over
        EXPECT_LE(w->flash_time, 0.0f);
        run_frames(60);  // a second: the smoke is over
        EXPECT_FALSE(w->smoke->emitting);
        discard(w);
    }
}

}  // namespace
