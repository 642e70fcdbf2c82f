// Face of the UI component toolkit: the handler base every screen derives from and the
// component classes. Everything else in ui/toolkit/ is its own.
#pragma once

#include "ui/toolkit/basehdl.h"
#include "ui/toolkit/ui_arrow.h"
#include "ui/toolkit/ui_common_button.h"
#include "ui/toolkit/ui_common_dropdown.h"
#include "ui/toolkit/ui_common_frame.h"
#include "ui/toolkit/ui_common_inputline.h"
#include "ui/toolkit/ui_common_list.h"
#include "ui/toolkit/ui_common_slider.h"
#include "ui/toolkit/ui_common_text.h"
#include "ui/toolkit/ui_drag.h"
#include "ui/toolkit/ui_group_e.h"
#include "ui/toolkit/ui_historyline.h"
#include "ui/toolkit/ui_hunter.h"
#include "ui/toolkit/ui_logview.h"
#include "ui/toolkit/ui_portal.h"
#include "ui/toolkit/ui_text.h"
#include "ui/toolkit/ui_tooltip.h"
#include "ui/toolkit/ui_weapon.h"
#include "ui/toolkit/ui_window_e.h"
