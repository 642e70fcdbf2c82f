#include "actors/equipment/equip_scent.h"

equip_scent_t::equip_scent_t() = default;
