#include "actors/hunter/player_start.h"

player_start_t::player_start_t() = default;
