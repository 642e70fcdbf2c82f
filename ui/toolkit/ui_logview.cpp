#include "ui/toolkit/ui_logview.h"

ui_logview_t::ui_logview_t() = default;
