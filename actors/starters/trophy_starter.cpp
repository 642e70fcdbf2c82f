#include "actors/starters/trophy_starter.h"

trophy_starter_t::trophy_starter_t() = default;
