#include "ui/toolkit/ui_common_dropdown.h"

ui_common_dropdown_t::ui_common_dropdown_t() = default;
