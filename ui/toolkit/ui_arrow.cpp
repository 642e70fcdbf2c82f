#include "ui/toolkit/ui_arrow.h"

ui_arrow_t::ui_arrow_t() = default;
