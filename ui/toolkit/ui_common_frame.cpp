#include "ui/toolkit/ui_common_frame.h"

ui_common_frame_t::ui_common_frame_t() = default;
