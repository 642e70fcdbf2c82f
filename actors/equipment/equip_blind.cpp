#include "actors/equipment/equip_blind.h"

equip_blind_t::equip_blind_t() = default;
