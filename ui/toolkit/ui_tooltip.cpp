#include "ui/toolkit/ui_tooltip.h"

ui_tooltip_t::ui_tooltip_t() = default;
