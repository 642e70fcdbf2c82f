// The server of impact debris and blood; registered as "psm.bits".
#pragma once

#include "tolv/entity.h"

class bits_server_t : public entity_t {
public:
    bits_server_t();
};
