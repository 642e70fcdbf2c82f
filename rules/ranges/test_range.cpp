#include "rules/ranges/test_range.h"

test_range_t::test_range_t() = default;
