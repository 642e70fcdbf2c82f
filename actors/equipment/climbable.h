// The placeable tools the hunter climbs onto (the blind and the tree stand): their climbing
// marker and the two bones of their model that place it.
#pragma once

#include "actors/equipment/climb_marker.h"
#include "actors/equipment/placeable.h"

class climbable_t : public placeable_t, public utility_owner_t {
public:
    climb_marker_t climb;       // the "utility.ladder" child of the item's script
    i32 camera_bone = -1;       // "cam_point" of the model; -1 missing
    i32 enter_bone = -1;        // "enter" of the model; -1 missing
    bool occupied = false;      // the hunter is on it

    climbable_t();

    const char* get_default_name() const override { return "climbable_t"; }
    // Stage 0 releases the climbing marker.
    void destroy(i32 stage) override;
    // The placeable keys, the climbing marker and the model's two bones.
    void load(const def_obj_t* def) override;
    // The climbing marker tells of the hunter climbing on (1) and off (0).
    void utility_notice(i32 on) override { occupied = on != 0; }
};
