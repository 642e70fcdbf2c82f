#include "environment/scenery/psm_container.h"

psm_container_t::psm_container_t() = default;
