// A shooting range; registered as "test_ranges.test_range". The level's targets announce
// themselves to it; it is found on the entity of the bridge's test-range slot.
#pragma once

#include "module/base/object_e.h"

struct c_item_t;
class game_bridge_t;

class test_range_t : public object_e {
public:
    test_range_t();

    // A target joined the level: its entity's item.
    virtual void register_target(c_item_t* target);
};

// The range of the bridge's test-range slot, or null (no bridge, empty slot, another entity).
test_range_t* test_range_of(const game_bridge_t* bridge);
