#include "ui/toolkit/ui_text.h"

ui_text_t::ui_text_t() = default;
