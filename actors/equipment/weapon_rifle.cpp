#include "actors/equipment/weapon_rifle.h"

weapon_rifle_t::weapon_rifle_t() = default;
