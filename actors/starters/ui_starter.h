// Camera starter of the front-end scene that opens the menus; registered as
// "actors.ui_starter".
#pragma once

#include "actors/hunter/actor.h"

class ui_starter_t : public actor_t {
public:
    ui_starter_t();
};
