#include "actors/equipment/weapon_bow.h"

weapon_bow_t::weapon_bow_t() = default;
