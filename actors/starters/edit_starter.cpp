#include "actors/starters/edit_starter.h"

edit_starter_t::edit_starter_t() = default;
