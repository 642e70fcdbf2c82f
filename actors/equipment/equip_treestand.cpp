#include "actors/equipment/equip_treestand.h"

equip_treestand_t::equip_treestand_t() = default;
