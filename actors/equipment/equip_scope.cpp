#include "actors/equipment/equip_scope.h"

equip_scope_t::equip_scope_t() = default;
