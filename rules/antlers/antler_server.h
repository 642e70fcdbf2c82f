// The antler generator and scorer; registered as "scoring.antler_server".
#pragma once

#include "tolv/entity.h"

class antler_server_t : public entity_t {
public:
    antler_server_t();
};
