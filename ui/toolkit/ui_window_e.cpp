/*
 * Marks a group view as a window, keeping kind bits already set.
 */
#include "ui/toolkit/ui_window_e.h"

ui_window_e::ui_window_e()
{
    kind |= ui_kind_window;
}
