// The climbing marker of a blind or a tree stand: the "utility.ladder" entity of the item's
// script, through which the hunter climbs onto the placed item. The item takes it over at load
// (its map objects withdrawn until the item is placed), places it with the item and withdraws it
// again when the item is picked up.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

#include "environment/environment.h"

struct c_item_t;
class entity_base_t;

class climb_marker_t {
public:
    c_item_t* marker = nullptr;   // the ladder's item; counted, null without one
    vec3 camera;                  // where the hunter's eye goes on the item; world units
    vec3 camera_angles;           // his view angles there; degrees
    vec3 entry;                   // where he climbs from; world units
    vec3 entry_angles;            // the facing there; degrees
    bool listed = false;          // placed with the item: the marker may be used

    climb_marker_t() = default;
    ~climb_marker_t();
    climb_marker_t(const climb_marker_t&) = delete;
    climb_marker_t& operator=(const climb_marker_t&) = delete;

    // Takes the item's first child when it is a "utility.ladder": the item is registered as its
    // owner (told of climbs through getter) and its map objects are withdrawn. False without one.
    bool take(entity_base_t* owner, utility_owner_getter_fn getter);
    // Where the hunter climbs to (camera point and view angles) and where he climbs from (entry
    // point and facing); then its map objects are listed again.
    void set(const vec3& camera, const vec3& camera_angles, const vec3& entry, const vec3& entry_angles);
    // Withdraws the map objects until the next set.
    void withdraw();
    // Clears the ladder's owner and drops the ladder.
    void release();
    ladder_t* ladder() const;
};
