#include "actors/hunter/hunter.h"

hunter_t::hunter_t() = default;
