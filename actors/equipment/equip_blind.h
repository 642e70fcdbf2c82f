// Equipment: a ground blind to hide in; registered as "equip.blind". Set on level enough ground
// ahead of the hunter, it carries a climbing marker through which the hunter enters it.
#pragma once

#include "actors/equipment/climbable.h"

constexpr f32 blind_min_normal_y = 0.87f;   // the ground's normal must point at least this far up

class equip_blind_t : public climbable_t {
public:
    bool align2sfc = true;      // "align2sfc": stands square to the ground instead of upright

    equip_blind_t();

    const char* get_default_name() const override { return "equip_blind_t"; }
    // The climbable keys and "align2sfc".
    void load(const def_obj_t* def) override;
    // The ground placeable_reach ahead of the eye, refused below blind_min_normal_y; the frame
    // from the normal and the hunter's heading with align2sfc, else upright; then the climbing
    // marker at the model's bones and the map marker.
    [[nodiscard]] bool place() override;
    // By the hunter's view (hunter_may_reach); on success the map marker and the climbing
    // marker's map objects go.
    [[nodiscard]] bool can_pick_up() override;
};
