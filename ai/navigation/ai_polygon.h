// A polygon bounding an AI area; registered as "ai.polygon".
#pragma once

#include "tolv/entity.h"

class ai_polygon_t : public entity_t {
public:
    ai_polygon_t();
};
