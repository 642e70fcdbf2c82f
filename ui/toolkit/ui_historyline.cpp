/*
 * Keeps accepted lines in a ring and lets the up and down controls bring them back into the input
 * line. Accepting a line stores it and leaves browsing just past it, so the first step up shows
 * the newest.
 */
#include "ui/toolkit/ui_historyline.h"

#include "tolv/vtext.h"

ui_historyline_t::ui_historyline_t()
{
    kind |= ui_kind_historyline;
    for (auto& line : lines) line[0] = '\0';
}

void ui_historyline_t::add_line(const char* line)
{
    *v_stpncpy(lines[write_index], line, ui_history_line_size - 1) = '\0';
    write_index = (write_index + 1) % ui_history_lines;
    if (count < ui_history_lines) ++count;
    browse_index = write_index;
}

bool ui_historyline_t::handle_event(ui_event_t* event)
{
    bool used = false;
    if (event->type == ui_ev_key_down && count > 0) {
        const u32 ctrl = ui_get_ctrlcallback()(event);
        if (ctrl & ui_ctrl_up) {
            // From 0 the step wraps to the last slot in use: with 3 lines stored, 0 gives 2.
            browse_index = (browse_index ? browse_index : count) - 1;
            set_text(lines[browse_index], false);
            set_cursor(0, true);
            used = true;
        } else if (ctrl & ui_ctrl_down) {
            browse_index = browse_index + 1 >= count ? 0 : browse_index + 1;
            set_text(lines[browse_index], false);
            set_cursor(0, true);
            used = true;
        }
    }
    if (used) return true;
    return ui_inputline_t::handle_event(event);
}

bool ui_historyline_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    const bool handled = ui_inputline_t::action(source, code, param);
    if (source == this && code == ui_act_activate) {
        // The text is copied into the ring before clear() empties it.
        add_line(get_text());
        clear();
        return true;
    }
    return handled;
}
