/*
 * Turns a press of the drag button into a mouse capture and a drag start. A release only gives the
 * capture back; the drag end is sent from notify() when the capture ends, whatever ended it.
 */
#include "ui/toolkit/ui_drag.h"

#include "tolv/ui_window.h"

ui_drag_t::ui_drag_t()
{
    options = static_cast<u8>(options & ~0x3);   // never drawn in batches
}

bool ui_drag_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    if (source == this && param) {
        if (code == ui_act_mouse_down && (param->mouse.buttons & ui_mouse_drag)) {
            dragging = true;
            if (window) window->capture_events(this, true, true);
            (void)action(this, ui_act_drag_start, param);
        } else if (code == ui_act_mouse_up && (param->mouse.buttons & ui_mouse_drag) && dragging) {
            if (window) window->capture_events(this, false, true);
        }
    }
    return ui_view_t::action(source, code, param);
}

void ui_drag_t::notify(i32 code)
{
    ui_view_t::notify(code);
    if (code & ui_notify_capture_end) {
        (void)action(this, ui_act_drag_end, nullptr);
        // Cleared after the action, so that its receivers still see the drag as running.
        dragging = false;
    }
}
