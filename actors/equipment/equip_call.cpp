#include "actors/equipment/equip_call.h"

equip_call_t::equip_call_t() = default;
