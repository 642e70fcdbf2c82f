/*
 * Runs a one-line text question whose answer is collected outside this class. setup() fills the
 * views once the window holds its layout, the line then asks accepts() through handle() before a
 * change stands, and a button press reports which button it was together with the text. Showing
 * swaps the mouse pointer and focuses the line; hiding reports once more and gives the pointer
 * back.
 */
#include "ui/ingame/inpboxhdl.h"

#include <cctype>

#include "module/module.h"
#include "tolv/ui_frame.h"

inpboxhdl_t::inpboxhdl_t() = default;

ui_view_t* inpboxhdl_t::find(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

const char* inpboxhdl_t::line_text() const
{
    const auto* line = dynamic_cast<const ui_inputline_t*>(find(inpbox_line_view));
    return line ? line->get_text() : "";
}

void inpboxhdl_t::setup(const char* caption, const char* text, u8 freeze_world, u32 filter_mode)
{
    if (ui_view_t* view = find(inpbox_caption_view)) {
        // A view that refuses "value" gets the caption as "text" instead.
        if (!view->set_value("value", caption ? caption : "")) (void)view->set_value("text", caption ? caption : "");
    }
    if (auto* line = dynamic_cast<ui_inputline_t*>(find(inpbox_line_view))) {
        line->set_text(text ? text : "", false);   // the cursor goes to the start
    }
    freeze = freeze_world;
    filter = filter_mode;
}

bool inpboxhdl_t::accepts(const char* text) const
{
    if (filter != inpbox_filter_name && filter != inpbox_filter_digits) return true;
    // Read as unsigned char because std::isalnum is undefined for negative values. An empty text
    // passes either filter, so the line can be emptied.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text ? text : ""); *c; ++c) {
        const bool fits = filter == inpbox_filter_digits ? (*c >= '0' && *c <= '9') : (std::isalnum(*c) || *c == '_');
        // One misfit refuses the whole text: with the digits filter "12a" fails at the "a".
        if (!fits) return false;
    }
    return true;
}

bool inpboxhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool handled = basehdl_t::handle(view, code, param);
    if (!view || view->id == 0) return handled;
    if (code == ui_act_activate && (view->id == inpbox_ok_view || view->id == inpbox_cancel_view)) {
        game_inputbox_hidden(view->id == inpbox_ok_view ? box_first : box_second, line_text());   // hides the window
        return true;
    }
    // The input line asks before every change; a refused text never enters it.
    if (code == ui_act_validate && view->id == inpbox_line_view && param) {
        param->text.accept = accepts(param->text.text);
        return true;
    }
    return false;
}

void inpboxhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // Read before pointer 0 is shown, since on_whide() needs the index that was there earlier.
    saved_pointer = ui_pindex();
    (void)ui_pshow(0);
    if (window) window->focus(find(inpbox_line_view));
}

// Hidden by any means: a box still open is answered Cancel, with the text the line holds.
void inpboxhdl_t::on_whide()
{
    basehdl_t::on_whide();
    game_inputbox_hidden(0, line_text());
    (void)ui_pshow(saved_pointer);   // -1 hides the pointer again
}

bool inpboxhdl_setup_window(c_item_t* window, const char* caption, const char* text, u8 freeze, u32 filter)
{
    const ui_window_t* w = ui_window_of(window);
    auto* handler = w ? dynamic_cast<inpboxhdl_t*>(w->get_handler()) : nullptr;
    if (!handler) return false;
    handler->setup(caption, text, freeze, filter);
    return true;
}
