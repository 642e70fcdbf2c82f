/*
 * Joins a button and a child list into a drop-down. lay_out() creates the button once and adopts
 * the first list among the children; it runs at setup and later from handler() when needs_layout
 * is set. Both views report to action(): the button opens and closes the list, and a selected item
 * is copied, shown on the button and passed on to the group. An open list goes with a pointer
 * capture, so losing the capture closes it.
 */
#include "ui/toolkit/ui_dropdown.h"

#include <cstdio>
#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/ui_window.h"
#include "tolv/vtext.h"
#include "ui/toolkit/ui_template.h"

namespace {

const evalue_def_t dropdown_values[] = {
    {"d_pml", "%s", ev_string, 0, ui_pml_size, ev_field<&ui_dropdown_t::d_pml>, &ui_mark_ops<ui_mark_dropdown_pml>,
     nullptr, &dropdown_values[1]},
    {"p_pml", "%s", ev_string, 0, ui_pml_size, ev_field<&ui_dropdown_t::p_pml>, &ui_mark_ops<ui_mark_dropdown_pml>,
     nullptr, &dropdown_values[2]},
    {"s_pml", "%s", ev_string, 0, ui_pml_size, ev_field<&ui_dropdown_t::s_pml>, &ui_mark_ops<ui_mark_dropdown_pml>,
     nullptr, &dropdown_values[3]},
    {"n_pml", "%s", ev_string, 0, ui_pml_size, ev_field<&ui_dropdown_t::n_pml>, &ui_mark_ops<ui_mark_dropdown_pml>,
     nullptr, &dropdown_values[4]},
    {"list_management", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_dropdown_t::list_management>, nullptr, nullptr,
     ui_view_value_chain},
};

}  // namespace

const evalue_def_t* ui_dropdown_values()
{
    return dropdown_values;
}

ui_dropdown_t::ui_dropdown_t()
{
    kind |= ui_kind_dropdown;
    selected_pml[0] = selected_text[0] = '\0';
    // The same "%s" as the table's defaults, so that unset formats show the text as it is.
    std::strcpy(n_pml, "%s");
    std::strcpy(s_pml, "%s");
    std::strcpy(p_pml, "%s");
    std::strcpy(d_pml, "%s");
}

ui_dropdown_t::~ui_dropdown_t()
{
    item_ref_reset(&button);
    item_ref_reset(&list);
}

const evalue_def_t* ui_dropdown_t::get_evalue_root() const
{
    return dropdown_values;
}

ui_list_t* ui_dropdown_t::get_list() const
{
    // The cast gives null when the view is of another type, so callers test the result.
    return dynamic_cast<ui_list_t*>(ui_view_of(list));
}

ui_button_t* ui_dropdown_t::get_button() const
{
    return dynamic_cast<ui_button_t*>(ui_view_of(button));
}

bool ui_dropdown_t::select_item(u32 index)
{
    ui_list_t* l = get_list();
    if (!l) return false;
    // While this is set, action() takes over the list's selection but does not pass it on, so a
    // selection made by code is not reported as the user's.
    selecting = true;
    const bool ok = l->select_item(static_cast<i32>(index), true);
    selecting = false;
    return ok;
}

bool ui_dropdown_t::get_selected_item(ui_list_item_t* out) const
{
    // Without a selection the result is false and out stays untouched. Otherwise the answer comes
    // from the copies that action() took, not from the list.
    if (!has_selection) return false;
    out->pml = selected_pml;
    out->text = selected_text;
    out->data = selected_data;
    out->active = selected_active;
    out->mask = ui_item_pml | ui_item_active | ui_item_text | ui_item_data;
    return true;
}

void ui_dropdown_t::clear()
{
    if (ui_button_t* b = get_button()) set_button_text(b, "");
    if (ui_list_t* l = get_list()) l->clear();
    has_selection = false;
}

// Keeps the flag, the button's checked state and the list's visibility together. The pointer
// capture is left to the caller.
void ui_dropdown_t::set_open(bool on)
{
    open = on;
    if (ui_button_t* b = get_button()) (void)b->set_checked(on);
    if (ui_list_t* l = get_list()) l->show(on);
}

c_item_t* ui_dropdown_t::make_button()
{
    c_item_t* item = ui_button_spawn();
    ui_button_t* b = static_cast<ui_button_t*>(ui_view_of(item));
    if (!b) return item;
    set_button_text(b, "");
    b->button_type = ui_button_check;
    return item;
}

// Fills all four state formats with the same text: with "[%s]" as n_pml, the text "Low" becomes
// "[Low]". Derived classes override this when their button does its own styling.
void ui_dropdown_t::set_button_text(ui_button_t* target, const char* text)
{
    char styled[1024];
    const char* formats[4] = {n_pml, s_pml, p_pml, d_pml};
    const char* names[4] = {"n_pml", "s_pml", "p_pml", "d_pml"};
    for (int i = 0; i < 4; ++i) {
        ui_format_text(styled, sizeof styled, formats[i], text);
        (void)target->set_value(names[i], styled);
    }
    target->changed(ui_changed_content);
}

void ui_dropdown_t::lay_out()
{
    if (!button_made && window) {
        // Set before the attempt, so a button that could not be made is not tried again at each
        // layout.
        button_made = true;
        button = make_button();
        ui_button_t* b = get_button();
        if (b) {
            b->rect = rect;
            b->area = area;
            // The button takes the drop-down's own id and tooltip, since it is the part that the
            // user points at.
            b->id = id;
            std::memcpy(b->tooltip, tooltip, sizeof tooltip);
            b->set_name("_drop button");
            if (window->insert_view(button, this, nullptr)) b->ui_setup();
        }
    }
    ui_list_t* l = get_list();
    // The list now belongs to another group: its reference and the selection are dropped, and the
    // search below may adopt another child.
    if (l && l->group != this) {
        item_ref_reset(&list);
        has_selection = false;
        activate(false);
        l = nullptr;
    }
    if (!list) {
        for (u32 i = 0; i < child_count; ++i)
            if (children[i]->kind & ui_kind_list) {
                list = children[i]->item;
                // The drop-down holds its own reference, which item_ref_reset() gives back.
                host->ci_inc_refs(list);
                break;
            }
        if (list) {
            // A newly adopted list starts closed; without any list the drop-down is made inactive.
            set_open(false);
            activate(true);
        } else {
            activate(false);
        }
    }
    l = get_list();
    if (list_management && l) {
        const f32 h = l->rect.height();
        // The list hangs below with the drop-down's width and its own height: with the drop-down's
        // bottom at 100 and a list 60 high, it spans from 100 down to 40.
        l->rect = {rect.left, rect.right, rect.bottom, rect.bottom - h};
        l->area = l->rect;
        l->changed(ui_changed_rect | ui_changed_area);
    }
    // Cleared last, so that a request raised by the steps above does not start another pass.
    needs_layout = false;
}

void ui_dropdown_t::handler()
{
    ui_group_t::handler();
    if (value_marks & ui_mark_dropdown_pml) {
        value_marks &= ~ui_mark_dropdown_pml;
        needs_layout = true;
    }
    if (needs_layout) lay_out();
}

void ui_dropdown_t::destroy(i32 stage)
{
    if (stage == 0) {
        // The references go at the first stage, before the base takes its own steps.
        item_ref_reset(&button);
        item_ref_reset(&list);
    }
    ui_group_t::destroy(stage);
}

void ui_dropdown_t::ui_setup()
{
    ui_group_t::ui_setup();
    lay_out();
}

// While the list is open the drop-down holds the pointer's capture: Escape, or a press outside
// both the drop-down and its list, closes the list and gives the capture back (the press is
// used up by the closing).
bool ui_dropdown_t::handle_event(ui_event_t* event)
{
    if (!open) return ui_group_t::handle_event(event);
    const ui_list_t* l = get_list();
    const bool outside = event->type == ui_ev_mouse_down && !area.contains(event->x, event->y) &&
                         !(l && l->area.contains(event->x, event->y));
    if (outside || (ui_get_ctrlcallback()(event) & ui_ctrl_cancel)) {
        close_list();
        return true;
    }
    return ui_group_t::handle_event(event);
}

void ui_dropdown_t::close_list()
{
    // Closed before the capture is released, so the notice of the capture's end finds nothing left
    // to close.
    set_open(false);
    if (window) window->capture_events(this, false, false);
    redraw();
}

bool ui_dropdown_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    if (code == ui_act_key_down || code == ui_act_key_up) return ui_group_t::action(source, code, param);
    ui_list_t* l = get_list();
    if (l && source == l) {
        if (code != ui_act_item_selected) return ui_group_t::action(source, code, param);
        has_selection = true;
        // A report without a parameter counts as item 0.
        const u32 index = param ? static_cast<u32>(param->item.index) : 0u;
        ui_list_item_t item;
        item.mask = ui_item_pml | ui_item_active | ui_item_text | ui_item_data;
        if (l->get_item(index, &item)) {
            *v_stpncpy(selected_pml, item.pml, sizeof selected_pml - 1) = '\0';
            *v_stpncpy(selected_text, item.text, sizeof selected_text - 1) = '\0';
            selected_data = item.data;
            selected_active = item.active;
        }
        if (ui_button_t* b = get_button()) set_button_text(b, selected_pml);
        // Closing comes before the report goes up, so its receivers find the drop-down already
        // closed.
        if (open) close_list();
        if (!selecting) (void)ui_group_t::action(source, code, param);
        return true;
    }
    if (source && source->item == button) {
        // Enter and leave pass on as if they were the drop-down's own. Other actions of the
        // button, apart from activation, stop here and return false.
        if (code == ui_act_enter || code == ui_act_leave) {
            (void)ui_group_t::action(source, code, param);
            return true;
        }
        if (code == ui_act_activate) {
            // The flag flips first, so the call below takes the capture on opening and gives it
            // back on closing.
            set_open(!open);
            if (window) window->capture_events(this, open, false);
            redraw();
            return true;
        }
        return false;
    }
    return ui_group_t::action(source, code, param);
}

void ui_dropdown_t::notify(i32 code)
{
    ui_group_t::notify(code);
    // Without the capture a press outside would no longer reach the drop-down, so the list must
    // not stay open.
    if (code & ui_notify_capture_end) set_open(false);
}

void ui_dropdown_t::changed(u32 bits)
{
    ui_group_t::changed(bits);
    if (bits & ui_changed_rect) {
        // The button covers the drop-down exactly and follows each move or resize; the list needs
        // placing again only when list_management is on.
        if (ui_button_t* b = get_button()) {
            b->rect = rect;
            b->area = area;
            b->changed(ui_changed_rect | ui_changed_area);
        }
        needs_layout = list_management;
    }
    if (bits & ui_changed_children) needs_layout = true;
}

bool ui_dropdown_t::public_component(const ui_view_t* child) const
{
    // The list is an inner part and is not public. A null child gives true.
    return !child || child->item != list;
}
