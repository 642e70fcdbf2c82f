#include "ui/toolkit/ui_common_list.h"

ui_common_list_t::ui_common_list_t() = default;
