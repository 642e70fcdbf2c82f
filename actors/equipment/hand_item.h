// An item held in the hands and shown as first-person arms: it plays its "raise" and "lower"
// behaviours on its arms instance, settles its hand state when the behaviour ends and passes
// the arms' sound and text events on to the world and the hunter.
#pragma once

#include "actors/equipment/behavior_resolve.h"
#include "actors/equipment/equipment.h"
#include "render/render.h"

struct c_item_t;

// Slots of the hand item's behaviour array.
constexpr i32 hand_behavior_raise = 0;
constexpr i32 hand_behavior_lower = 1;
constexpr i32 hand_behavior_count = 2;
// Field of view the arms are drawn with; degrees.
constexpr f32 hand_arms_fov = 60.0f;

class hand_item_t : public equipment_t, public anim_event_sink_t {
public:
    i32 target_state = 0;                    // the state the running raise or lower leads to; 0 none
    bool lower_requested = false;            // a lower was asked for while changing
    bool auto_lower = false;                 // "auto_lower": lower as soon as a raise completes
    bool draw_arms = true;                   // the arms model is drawn
    c_item_t* arms = nullptr;                // behaviour instance of the arms model; counted, null
                                             //   when the entry names no "pba"
    i32 behaviors[hand_behavior_count];      // "raise" and "lower" in the arms instance; -1 missing

    // {"raise", 0}, {"lower", 1}, then the end.
    static const behavior_slot_t behavior_table[];
    static const entity_stages_t destroy_stages;   // stage 0

    hand_item_t();
    ~hand_item_t() override;

    const char* get_default_name() const override { return "hand_item_t"; }
    // Advances the arms while the item is not stowed and carries out a lower asked for earlier.
    void handler() override;
    // Stage 0 releases the arms instance.
    void destroy(i32 stage) override;
    // The arms, fixed to the camera; nothing when stowed, hidden or without arms.
    void draw() override;
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // The base keys, "auto_lower", the arms instance of "pba" with its two behaviours and the
    // camouflage of its "hand_part" list.
    void load(const def_obj_t* def) override;
    // From stowed only: starts "raise"; the state settles at raised when it ends.
    void raise() override;
    // From raised: starts "lower". While changing: remembered for the frame after the change.
    void lower() override;
    // Raised lowers, stowed raises (each a use); false while changing.
    bool toggle() override;
    void input() override {}
    void spare_hook_0(intptr_t) override {}
    void spare_hook_1(intptr_t) override {}
    void set_suspended(bool) override {}

    // Kind 0 settles a pending state, kind 5 plays a sound, kind 6 handles an "arms:" text.
    void on_pba_event(u32 kind, intptr_t data, u32 channel) override;

    // The state change of the item: (stowed, false) when a raise begins, (raised, false) when a
    // lower begins, (new state, true) when the behaviour that led to it has ended.
    virtual void on_hand_state(i32 state, bool finished) = 0;

protected:
    // Starts a behaviour of the arms on channel 0; nothing without arms or for a missing one.
    void play(i32 slot);

private:
    void apply_camouflage(const def_obj_t* def);
};
