#include "actors/equipment/equip_bait.h"

equip_bait_t::equip_bait_t() = default;
