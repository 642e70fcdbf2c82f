#include "ai/ambient/ambient_animals_server.h"

ambient_animals_server_t::ambient_animals_server_t() = default;
