// Equipment: an animal call; registered as "equip.call". Raising it tells every animal that an
// attractor was used. A call without an arms model is only heard: using it plays its sound and
// keeps the hands busy until both equip_call_silent_time has passed and the sound has ended.
#pragma once

#include "actors/equipment/hand_item.h"
#include "ai/ai.h"

constexpr f32 equip_call_silent_time = 2.0f;   // s an armless call keeps the hands busy at least

class equip_call_t : public hand_item_t {
public:
    stimulus_source_t stimulus;                       // the entry's source definition
    intptr_t use_sound = 0;                           // "use_sound"; owned (snd_delete)
    f32 use_timer = 0.0f;                             // s left of an armless use
    char arms_lower_anim[equipment_name_size] = {};   // "arms_lower_anim"; empty with an arms model

    static const entity_stages_t destroy_stages;      // stage 0

    equip_call_t();
    ~equip_call_t() override;

    const char* get_default_name() const override { return "equip_call_t"; }
    // Ends an armless use once its time and its sound are over.
    void handler() override;
    // Stage 0 frees the use sound and withdraws the source.
    void destroy(i32 stage) override;
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // The hand-item keys, the stimulus source, "use_sound" and, without arms, "arms_lower_anim".
    void load(const def_obj_t* def) override;
    // With arms the hand-item toggle. Without: from stowed, plays the use sound and starts the
    // silent use (no use counted); false otherwise.
    bool toggle() override;
    // A raise beginning (stowed, false) tells the animals.
    void on_hand_state(i32 state, bool finished) override;

protected:
    // The sound of a definition key, made once at load; 0 without one.
    intptr_t make_sound(const def_obj_t* def, const char* key);
};
