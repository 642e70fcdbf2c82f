// A standing target of a shooting range; registered as "test_ranges.static_target".
#pragma once

#include "tolv/entity.h"

class static_target_t : public entity_t {
public:
    static_target_t();
};
