#include "actors/starters/ui_starter.h"

ui_starter_t::ui_starter_t() = default;
