// The server of ambient animals; registered as "ai.ambient.ambient_animals_server".
#pragma once

#include "tolv/entity.h"

class ambient_animals_server_t : public entity_t {
public:
    ambient_animals_server_t();
};
