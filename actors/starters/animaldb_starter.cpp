#include "actors/starters/animaldb_starter.h"

animaldb_starter_t::animaldb_starter_t() = default;
