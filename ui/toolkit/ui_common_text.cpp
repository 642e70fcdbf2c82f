#include "ui/toolkit/ui_common_text.h"

ui_common_text_t::ui_common_text_t() = default;
