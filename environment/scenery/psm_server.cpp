#include "environment/scenery/psm_server.h"

psm_server_t::psm_server_t() = default;
