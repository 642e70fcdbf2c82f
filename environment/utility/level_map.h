// What the level's utilities ask of the level controller: its map-object list (the usable
// markers of ladders, blinds and tree stands) and its map markers (the icons of containers and
// map icons). The level controller implements it; the utilities find it on the entity of the
// bridge's level controller slot through level_map_of, the one place it is looked up.
#pragma once

#include "module/base/activatable.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

class level_map_t {
public:
    level_map_t(const level_map_t&) = delete;
    level_map_t& operator=(const level_map_t&) = delete;

    // Lists a usable thing (one reference on its item) with the getter of its activatable side,
    // a hint (the map-object kind) and a user word. Answers the listed record's item slot, which
    // stays valid while the record is listed: item_ref_reset on it takes the record away at the
    // controller's next draw. Null when the list refuses (reported there).
    virtual c_item_t** add_usable(c_item_t* item, activatable_getter_fn getter, i32 hint, i32 user) = 0;
    // A map marker with an icon name at a position, in a marker group.
    virtual void add_map_marker(const vec3& position, const char* icon, u8 group) = 0;

protected:
    level_map_t() = default;
    ~level_map_t() = default;   // the controller is destroyed as the entity it is
};

// The level map of a level controller slot's item, or null.
level_map_t* level_map_of(c_item_t* level_ctrl);
