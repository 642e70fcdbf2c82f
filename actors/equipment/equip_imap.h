// Equipment: the hunter's map; registered as "equip.imap".
#pragma once

#include "module/base/object_e.h"

class equip_imap_t : public object_e {
public:
    equip_imap_t();
};
