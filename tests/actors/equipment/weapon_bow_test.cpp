// The bow in a running hunt: when its arrow leaves, one arrow per draw through a scope, the
// arrow count back to one after every shot, the follow-up delay and a list of too many arrow
// parts. Behaviour ends and texts are handed to the bow as its instance would hand them.
#include "tests/actors/equipment/weapon_fixture.h"

namespace {

class weapon_bow_hunt_t : public weapon_hunt_t {
protected:
    weapon_bow_t* bow(const char* entry, const std::map<std::string, std::string>& keys = {})
    {
        return make_weapon<weapon_bow_t>("/scripts/weapons/bow.esc", entry, keys);
    }
    static void behaviour_ends(weapon_bow_t* w) { w->on_pba_event(pba_note_ended, 0, 0); }
    static void says(weapon_bow_t* w, const char* text) { w->on_pba_event(pba_note_info, reinterpret_cast<intptr_t>(text), 0); }
};

// Shots counted after "weap_fire", after the behaviour's "arrow" text, and after a second one.
TEST_F(weapon_bow_hunt_t, the_arrow_leaves_at_weap_fire_without_arrow_parts_else_at_the_arrow_text)
{
    struct row_t { const char* name; const char* entry; bool through_scope; i32 at_fire, at_text, at_second_text; };
    const row_t rows[] = {
        {"no_arrow_parts", "bow_plain", false, 1, 1, 1},
        {"arrow_parts", "bow_parts", false, 0, 1, 1},
        {"through_a_scope", "bow_scoped", true, 1, 1, 1},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        weapon_bow_t* w = bow(r.entry);
        ASSERT_NE(w, nullptr);
        raise_now(w);
        if (r.through_scope) {
            w->toggle_sights();
            behaviour_ends(w);
            ASSERT_TRUE(w->aiming);
            ASSERT_TRUE(w->scope_mounted);
        }
        w->trigger();
        EXPECT_EQ(w->shots_fired, r.at_fire);
        says(w, "Arrow");
        EXPECT_EQ(w->shots_fired, r.at_text);
        says(w, "arrow");
        EXPECT_EQ(w->shots_fired, r.at_second_text);
        discard(w);
    }
}

TEST_F(weapon_bow_hunt_t, after_every_shot_the_arrow_count_returns_to_one_and_the_bow_nocks_again)
{
    weapon_bow_t* w = bow("bow_plain");
    ASSERT_NE(w, nullptr);
    raise_now(w);
    for (i32 shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(shot);
        ASSERT_EQ(w->rounds, 1);
        w->trigger();
        EXPECT_EQ(w->rounds, 0);
        behaviour_ends(w);   // the end of "fire": put away, one arrow again, raised again
        EXPECT_EQ(w->rounds, 1);
        EXPECT_EQ(w->hand_state, hand_changing);
        EXPECT_EQ(w->target_state, hand_raised);
        behaviour_ends(w);   // the end of "raise"
        EXPECT_EQ(w->hand_state, hand_raised);
        behaviour_ends(w);   // an end in idle belongs to no shot: the bow stays up
        EXPECT_EQ(w->hand_state, hand_raised);
        EXPECT_EQ(w->rounds, 1);
    }
    EXPECT_EQ(w->shots_fired, 2);
}

TEST_F(weapon_bow_hunt_t, a_bow_lowered_and_raised_again_stays_raised)
{
    weapon_bow_t* w = bow("bow_plain");
    ASSERT_NE(w, nullptr);
    raise_now(w);
    w->lower();
    behaviour_ends(w);
    ASSERT_EQ(w->hand_state, hand_stowed);
    raise_now(w);
    w->advance(1.0f / 60.0f);
    EXPECT_EQ(w->hand_state, hand_raised);
    EXPECT_FALSE(w->lower_requested);
}

TEST_F(weapon_bow_hunt_t, a_300_fps_arrow_gives_a_follow_up_of_2_5_s)
{
    weapon_bow_t* w = bow("bow_plain");
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->chamber_delay, 2.5, 1e-5);
}

TEST_F(weapon_bow_hunt_t, arrow_parts_beyond_two_are_reported_once_and_dropped)
{
    struct row_t { const char* name; const char* list; i32 count; i32 first, second; i32 reports; };
    const row_t rows[] = {
        {"none", "", 0, -1, -1, 0},
        {"one", "2", 1, 2, -1, 0},
        {"two", "2, 1", 2, 2, 1, 0},
        {"three_keep_two", "2,1,0", 2, 2, 1, 1},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        host_messages_reset();
        weapon_bow_t* w = bow("bow_plain", {{"arrow_part", r.list}});
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->arrow_part_count, r.count);
        EXPECT_EQ(w->arrow_parts[0], r.first);
        EXPECT_EQ(w->arrow_parts[1], r.second);
        EXPECT_EQ(log_count_containing(msg_error, "\"arrow_part\" lists 3 parts; the first 2 are kept"), r.reports);
        discard(w);
    }
}

}  // namespace
