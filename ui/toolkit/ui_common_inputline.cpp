#include "ui/toolkit/ui_common_inputline.h"

ui_common_inputline_t::ui_common_inputline_t() = default;
