#include "environment/scenery/bits_server.h"

bits_server_t::bits_server_t() = default;
