#include "actors/equipment/equip_imap.h"

equip_imap_t::equip_imap_t() = default;
