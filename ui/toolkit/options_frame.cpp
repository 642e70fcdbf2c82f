/*
 * Finds a window's options frame by a dynamic_cast of the handler it holds.
 */
#include "ui/toolkit/options_frame.h"

#include "tolv/ui_view.h"
#include "tolv/ui_window.h"

options_frame_t* options_frame_of(const c_item_t* window)
{
    const ui_window_t* w = ui_window_of(window);
    return w ? dynamic_cast<options_frame_t*>(w->get_handler()) : nullptr;
}
