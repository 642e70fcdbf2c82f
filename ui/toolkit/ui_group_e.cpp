/*
 * Gives the layout-script group a default constructor; its behaviour comes from ui_group_t.
 */
#include "ui/toolkit/ui_group_e.h"

ui_group_e::ui_group_e() = default;
