#include "ui/toolkit/ui_portal.h"

ui_portal_t::ui_portal_t() = default;
