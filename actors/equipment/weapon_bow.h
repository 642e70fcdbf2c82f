// The bow ("equip.weapon.bow", weapon kind 2): one arrow per draw. "weap_fire" plays the draw and
// release, the arrow leaves at the behaviour's "arrow" text (at once without arrow parts or
// through a scope), and when the behaviour ends the bow is put away and raised again, which
// nocks the next arrow: one arrow is always ready and there is no magazine to reload.
#pragma once

#include "actors/equipment/weapon_base.h"

// Action states.
enum bow_action_t : i32 {
    bow_idle,             // 0
    bow_firing,           // 1 "fire" or "i_fire" playing
    bow_after_shot,       // 2
    bow_kick_rising,      // 3
    bow_kick_falling,     // 4
    bow_waiting,          // 5 the chamber delay runs
    bow_follow_up,        // 6
    bow_special,          // 7 "special" playing
    bow_entering_sights,  // 8
    bow_leaving_sights,   // 9
    bow_to_hold,          // 10 "up2hold" playing
    bow_from_hold,        // 11 "hold2up" playing
};

constexpr f32 bow_chamber_units = 9144.0f;   // world units (200 yards) the follow-up waits the flight over
constexpr f32 bow_chamber_extra = 0.5f;      // s
constexpr i32 bow_arrow_parts_max = 2;       // model parts of the arrow the bow shows

// Follow-up delay of a muzzle velocity (ft/s): the flight time over 200 yards plus half a second.
f32 bow_chamber_delay(f32 muzzle_velocity);

class weapon_bow_t : public weapon_base_t {
public:
    i32 arrow_part_count = 0;                     // entries of "arrow_part" kept [0, 2]
    i32 arrow_parts[bow_arrow_parts_max] = {-1, -1};   // model parts of the arrow
    bool arrow_pending = false;                   // drawn and not yet loosed: the "arrow" text looses it

    weapon_bow_t();

    const char* get_default_name() const override { return "weapon_bow_t"; }
    void destroy(i32 stage) override;
    void draw() override;

    void load(const def_obj_t* def) override;
    void raise() override;
    void lower() override;
    void input() override;
    void toggle_sights() override;
    void trigger() override;
    void advance(f32 dt) override;
    // The "arrow" text shows the arrow parts and looses a drawn arrow; other events as the
    // base has them.
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

protected:
    void raise_ended() override;
    // The lower is done: a request left standing would put the bow away again after its next
    // raise; an empty bow holds one arrow again.
    void lower_ended() override;
    void behavior_ended() override;

private:
    // The arrow parts' visibility, the same value at release and at re-nocking.
    void show_arrow_parts();
    void loose();
    // One arrow ready when none is.
    void restock();
    // After the draw: out of the sights, stowed, one arrow again, and raised, which nocks it.
    void renock();
};
