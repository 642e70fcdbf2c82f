// The server of ambient sound emitters; registered as "utils.ambient_server".
#pragma once

#include "tolv/entity.h"

class ambient_server_t : public entity_t {
public:
    ambient_server_t();
};
