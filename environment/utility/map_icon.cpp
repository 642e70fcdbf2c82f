#include "environment/utility/map_icon.h"

map_icon_t::map_icon_t() = default;
