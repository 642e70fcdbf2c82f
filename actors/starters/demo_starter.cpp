#include "actors/starters/demo_starter.h"

demo_starter_t::demo_starter_t() = default;
