/*
 * Constructs an ambient_server_t purely through base and member initialisation, with no further
 * steps.
 */
#include "environment/ambient_server.h"

ambient_server_t::ambient_server_t() = default;
