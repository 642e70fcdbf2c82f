#include "ui/toolkit/ui_historyline.h"

ui_historyline_t::ui_historyline_t() = default;
