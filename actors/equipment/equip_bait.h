// Equipment: a bait that draws animals; registered as "equip.bait". Set on the ground ahead of
// the hunter, it publishes its attracting source there until it is picked up.
#pragma once

#include "actors/equipment/placeable.h"
#include "ai/ai.h"

class equip_bait_t : public placeable_t {
public:
    stimulus_source_t stimulus;   // the entry's source definition
    bool align2sfc = true;        // "align2sfc": lies along the ground instead of upright

    equip_bait_t();

    const char* get_default_name() const override { return "equip_bait_t"; }
    // Stage 0 withdraws the published source.
    void destroy(i32 stage) override;
    // The placeable keys, the stimulus source and "align2sfc".
    void load(const def_obj_t* def) override;
    // The ground placeable_reach ahead of the eye; along its surface with align2sfc, else upright
    // facing the hunter's heading; then the map marker and the published source.
    [[nodiscard]] bool place() override;
    // By the hunter's view (hunter_may_reach); on success the marker and the source go.
    [[nodiscard]] bool can_pick_up() override;
};
