// A shooting range; registered as "test_ranges.test_range".
#pragma once

#include "tolv/entity.h"

class test_range_t : public entity_t {
public:
    test_range_t();
};
