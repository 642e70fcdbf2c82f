#include "rules/antlers/antler_server.h"

antler_server_t::antler_server_t() = default;
