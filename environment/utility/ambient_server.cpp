#include "environment/utility/ambient_server.h"

ambient_server_t::ambient_server_t() = default;
