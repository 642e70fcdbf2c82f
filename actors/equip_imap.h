// Equipment: the hunter's map; registered as "equip.imap".
#pragma once

#include "tolv/entity.h"

class equip_imap_t : public entity_t {
public:
    equip_imap_t();
};
