#include "ui/toolkit/ui_drag.h"

ui_drag_t::ui_drag_t() = default;
