#include "ui/toolkit/ui_common_button.h"

ui_common_button_t::ui_common_button_t() = default;
