#include "ui/toolkit/ui_hunter.h"

ui_hunter_t::ui_hunter_t() = default;
