/*
 * Fills and lays out a message box and turns a button press into an answer. on_wcreate records
 * where the layout put views 2 and 3, and setup moves the buttons to those places, so setup has to
 * come after it. A press reports its answer through game_messagebox_hidden, and on_whide makes the
 * same call with 0. Showing the box saves the current pointer, and hiding restores it.
 */
#include "ui/ingame/msgboxhdl.h"

#include "module/module.h"
#include "tolv/ui_frame.h"

msgboxhdl_t::msgboxhdl_t() = default;

// Labels go to the toolkit's value (common texts and buttons) or, for a plain text view, its
// mark-up.
void msgboxhdl_t::set_view_text(u32 view_id, const char* text)
{
    ui_view_t* view = window && window->root ? window->root->find_component(view_id, false) : nullptr;
    if (!view) return;
    if (!view->set_value("value", text ? text : "")) (void)view->set_value("text", text ? text : "");
}

void msgboxhdl_t::place_button(u32 view_id, const ui_rect_t& slot, const char* label)
{
    ui_view_t* view = window && window->root ? window->root->find_component(view_id, false) : nullptr;
    if (!view) return;
    // Only the slot's left and top are used; its width and height play no part.
    view->move_to(slot.left, slot.top);
    view->show(true);
    if (label) set_view_text(view_id, label);
}

void msgboxhdl_t::setup(const char* caption, const char* text, i32 buttons, u8 freeze_world)
{
    // Cleared first, so a handler set up again with two buttons doesn't keep the flag of an
    // earlier single-button set.
    remove_on_hide = 0;
    set_view_text(msgbox_caption_view, caption);
    set_view_text(msgbox_text_view, text);
    ui_view_t* first = window && window->root ? window->root->find_component(msgbox_first_view, false) : nullptr;
    ui_view_t* second = window && window->root ? window->root->find_component(msgbox_second_view, false) : nullptr;
    ui_view_t* single = window && window->root ? window->root->find_component(msgbox_single_view, false) : nullptr;
    // Bit 2 outranks the others: buttons = 3 gives the single button although bit 1 is set too.
    if (buttons & 2) {
        if (first) first->show(false);
        if (second) second->show(false);
        place_button(msgbox_single_view, saved_single, nullptr);
        remove_on_hide = 1;
    } else if (buttons & 5) {
        // The two buttons take the right-hand slots: 1 where 2 stood, 2 where 3 stood.
        const bool ok = (buttons & 1) != 0;
        // Bit 1 outranks bit 4, so 5 gives OK and Cancel while 4 alone gives Yes and No.
        if (single) single->show(false);
        place_button(msgbox_first_view, saved_second, ok ? "@@mm_ok@@" : "@@mm_yes@@");
        place_button(msgbox_second_view, saved_single, ok ? "@@mm_cancel@@" : "@@mm_no@@");
    }
    freeze = freeze_world;
}

bool msgboxhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    // Without a view, or from view id 0, the base handler's answer is passed on; for other views
    // it is dropped and the code below decides.
    if (!view || view->id == 0) return handled;
    if (code != ui_act_activate) return false;
    u32 answer = 0;
    if (view->id == msgbox_first_view) answer = box_first;
    else if (view->id == msgbox_second_view) answer = box_second;
    else if (view->id == msgbox_single_view) answer = box_single;
    else return false;
    game_messagebox_hidden(answer);   // hides the window
    return true;
}

void msgboxhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    const ui_view_t* single = window && window->root ? window->root->find_component(msgbox_single_view, false) : nullptr;
    const ui_view_t* second = window && window->root ? window->root->find_component(msgbox_second_view, false) : nullptr;
    // Both places are read before setup moves anything. Once place_button has put view 2 where
    // view 3 stood, its own rectangle no longer tells the layout's place.
    if (single) saved_single = single->screen_rect();
    if (second) saved_second = second->screen_rect();
}

void msgboxhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // Read before ui_pshow changes the pointer, since on_whide needs the earlier one.
    saved_pointer = ui_pindex();
    (void)ui_pshow(0);
}

// Hidden by any means: a box still open is answered "closed without a button".
void msgboxhdl_t::on_whide()
{
    basehdl_t::on_whide();
    game_messagebox_hidden(0);
    (void)ui_pshow(saved_pointer);   // -1 hides the pointer again
}

bool msgboxhdl_setup_window(c_item_t* window, const char* caption, const char* text, i32 buttons, u8 freeze)
{
    const ui_window_t* w = ui_window_of(window);
    // The cast gives null for a handler of another type, which ends in false and leaves that
    // window untouched.
    auto* handler = w ? dynamic_cast<msgboxhdl_t*>(w->get_handler()) : nullptr;
    if (!handler) return false;
    handler->setup(caption, text, buttons, freeze);
    return true;
}
