/*
 * Walks the views of every open window and reports mark-up that still holds a "%" and a digit.
 * Each view is sorted by its dynamic type into text, border, list or button, and its strings go
 * through one shared check that appends a line per hit. A button can therefore give up to five
 * lines, one for each state.
 */
#include "testkit/view_placeholders.h"

#include <cctype>
#include <set>

#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

bool holds_placeholder(const char* markup)
{
    // Null mark-up ends the loop at once. Reading c[1] is in bounds because c[0] is not the
    // terminator: "100%" compares the final zero and fails, while "50%1" matches.
    for (const char* c = markup; c && c[0]; ++c)
        if (c[0] == '%' && std::isdigit(static_cast<unsigned char>(c[1]))) return true;
    return false;
}

namespace {

void look_at(const std::string& where, const char* markup, std::vector<std::string>* out)
{
    // Null mark-up never reaches the concatenation, since the check answers false for it.
    if (holds_placeholder(markup)) out->push_back(where + " holds \"" + markup + "\"");
}

// The states a button can show: its second checked state only when it checks.
void look_at_button(const std::string& where, const ui_button_t* button, std::vector<std::string>* out)
{
    look_at(where + " (normal)", button->n_pml, out);
    look_at(where + " (hovered)", button->s_pml, out);
    look_at(where + " (pressed)", button->p_pml, out);
    look_at(where + " (inactive)", button->d_pml, out);
    if (button->button_type == ui_button_check || button->button_type == ui_button_radio)
        look_at(where + " (checked)", button->s2_pml, out);
}

}  // namespace

std::vector<std::string> placeholder_views(const std::string& where)
{
    std::vector<std::string> out;
    for (i32 w = 0; w < ui_window_count(); ++w) {
        const ui_window_t* window = ui_window_of(ui_window_at(w));
        if (!window) continue;
        // A list's buttons are looked at through the list, as the rows it shows: the spare ones
        // it keeps hidden stand for no item and hold no text of the screen.
        std::set<const ui_view_t*> rows;
        // Rows are gathered in a pass of their own because a list's button may stand before the
        // list among the window's views.
        for (u32 v = 0; v < window->view_count; ++v)
            if (const auto* list = dynamic_cast<const ui_list_t*>(window->views[v].view))
                for (u32 slot = 0; slot < list->button_count; ++slot) rows.insert(list->button_at(slot));
        for (u32 v = 0; v < window->view_count; ++v) {
            const ui_view_t* view = window->views[v].view;
            // Skipping the rows here also keeps a visible one from being reported twice, once
            // alone and once through its list.
            if (!view || rows.count(view)) continue;
            const std::string at = where + ": " + window->group + "/" + window->name + " view " + std::to_string(view->id);
            if (const auto* text = dynamic_cast<const ui_text_t*>(view)) {
                look_at(at, text->text, &out);
            } else if (const auto* frame = dynamic_cast<const ui_border_t*>(view)) {
                look_at(at, frame->text, &out);
            } else if (const auto* list = dynamic_cast<const ui_list_t*>(view)) {
                // The label carries the slot number, counted from 0 with hidden slots included.
                for (u32 slot = 0; slot < list->button_count; ++slot)
                    if (const ui_button_t* row = list->button_at(slot); row && row->is_visible())
                        look_at_button(at + " row " + std::to_string(slot), row, &out);
            } else if (const auto* button = dynamic_cast<const ui_button_t*>(view)) {
                look_at_button(at, button, &out);
            }
        }
    }
    return out;
}
