#include "ui/toolkit/ui_weapon.h"

ui_weapon_t::ui_weapon_t() = default;
