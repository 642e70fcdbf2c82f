// An icon shown on the hunter's map; registered as "utility.map_icon".
#pragma once

#include "tolv/entity.h"

class map_icon_t : public entity_t {
public:
    map_icon_t();
};
