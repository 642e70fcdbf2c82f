#include "rules/ranges/archery_range.h"

archery_range_t::archery_range_t() = default;
