#include "environment/vegetation/plant_server.h"

plant_server_t::plant_server_t() = default;
