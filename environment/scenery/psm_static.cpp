#include "environment/scenery/psm_static.h"

psm_static_t::psm_static_t() = default;
