// Equipment: a scent; registered as "equip.scent". A cover scent lowers the hunter's own scent
// when raised; any other lays the entry's attracting source where the hunter stands.
#pragma once

#include "actors/equipment/equip_call.h"

class equip_scent_t : public equip_call_t {
public:
    bool cover = false;         // "cover_type": covers the hunter instead of attracting
    f32 cover_value = 0.0f;     // "cover_value", kept in [0, 1]
    f32 cover_wear = 0.0f;      // "cover_wear" per s, kept >= 0

    equip_scent_t();

    const char* get_default_name() const override { return "equip_scent_t"; }
    // The call's keys, then "cover_type" and with it "cover_value" and "cover_wear".
    void load(const def_obj_t* def) override;
    // A raise beginning covers the hunter or publishes the source at his position.
    void on_hand_state(i32 state, bool finished) override;
};
