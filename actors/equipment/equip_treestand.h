// Equipment: a tree stand; registered as "equip.treestand". Hung on a tree with a stand point
// before the hunter, facing back towards him, it carries a climbing marker whose foot is the
// ground below the stand.
#pragma once

#include "actors/equipment/climbable.h"

constexpr f32 treestand_foot_reach = 250.0f;        // world units below the tree the foot is searched
constexpr f32 treestand_pick_reach_sq = 62500.0f;   // squared level distance to the foot a pick-up reaches
constexpr u32 treestand_foot_filter = 8;            // trace filter mode of the foot search

class equip_treestand_t : public climbable_t {
public:
    vec3 foot;                  // where the climbing marker is entered; world units

    equip_treestand_t();

    const char* get_default_name() const override { return "equip_treestand_t"; }
    // The plant server's stand point before the hunter, turned to his heading + 180; the
    // climbing marker at the "cam_point" bone with its foot on the ground below; the map marker.
    [[nodiscard]] bool place() override;
    // The hunter within 250 units of the foot, measured level, in any view, and not on the
    // stand; on success the map marker and the climbing marker's map objects go.
    [[nodiscard]] bool can_pick_up() override;
};
