#include "rules/ranges/eagle_flak.h"

eagle_flak_t::eagle_flak_t() = default;
