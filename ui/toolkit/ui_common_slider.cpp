#include "ui/toolkit/ui_common_slider.h"

ui_common_slider_t::ui_common_slider_t() = default;
