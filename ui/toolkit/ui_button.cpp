/*
 * Shows one of five rendered mark-up texts according to the button's state and turns control
 * events into presses. handle_event() tracks the press, press() settles the checked state and then
 * sends the action. handler() renders whatever buffers are out of date and asks for a redraw when
 * the visible state changes. draw_view() uses the state which handler() last recorded in
 * shown_state, so handler() must run before anything appears.
 */
#include "ui/toolkit/ui_button.h"

#include <new>

#include "module/base/host_table.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"
#include "tolv/pml_clip.h"

namespace {

const evalue_enum_t button_types[] = {{"normal", 0}, {"check", 1}, {"radio", 2}, {"menu", 3}, {nullptr, 0}};

// Only the texts carry a mark, since they must be rendered; button_type is read directly wherever
// it matters.
const evalue_def_t button_values[] = {
    {"button_type", "normal", ev_enum, 0, sizeof(i32), ev_field<&ui_button_t::button_type>, nullptr, button_types,
     &button_values[1]},
    {"p_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_button_t::p_pml>, &ui_mark_ops<ui_mark_button_pml>, nullptr,
     &button_values[2]},
    {"d_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_button_t::d_pml>, &ui_mark_ops<ui_mark_button_pml>, nullptr,
     &button_values[3]},
    {"s2_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_button_t::s2_pml>, &ui_mark_ops<ui_mark_button_pml>,
     nullptr, &button_values[4]},
    {"s_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_button_t::s_pml>, &ui_mark_ops<ui_mark_button_pml>, nullptr,
     &button_values[5]},
    {"n_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_button_t::n_pml>, &ui_mark_ops<ui_mark_button_pml>, nullptr,
     ui_view_value_chain},
};

entity_base_t* button_create(void* place)
{
    // Given a place, the button is built there; otherwise the host allocates, and button_destroy()
    // must hand that memory back to the same host.
    void* memory = place ? place : host->mem_sys_alloc(sizeof(ui_button_t));
    return memory ? ::new (memory) ui_button_t() : nullptr;
}
void button_destroy(entity_base_t* instance, i32 in_place)
{
    instance->~entity_base_t();
    // Storage passed in by the caller is not freed here.
    if (!in_place) host->mem_sys_free(instance);
}
// Lists and drop-downs make their buttons from this record; it is not registered by name.
const entity_reg_t button_reg = {"ui.comp.button", 0, 0, nullptr, nullptr, sizeof(ui_button_t), &button_create,
                                 &button_destroy};

}  // namespace

c_item_t* ui_button_spawn()
{
    c_item_t* item = entity_item_create_reg(&button_reg);
    if (!item) host->error("[ui_button_t] cannot spawn ui.comp.button");
    return item;
}

const evalue_def_t* ui_button_values()
{
    return button_values;
}

ui_button_t::ui_button_t()
{
    kind |= ui_kind_button;
    options = static_cast<u8>((options | 0x1) & ~0x2);
    n_pml[0] = s_pml[0] = s2_pml[0] = d_pml[0] = p_pml[0] = '\0';
}

const evalue_def_t* ui_button_t::get_evalue_root() const
{
    return button_values;
}

// Inactive outranks the rest. A held push button shows as checked even under the pointer, and a
// hovered check or radio button does so too when its s2_pml is empty.
i32 ui_button_t::state() const
{
    if (!is_active()) return ui_state_inactive;
    const bool hovered = is_hovered();
    if (!checked) return hovered ? ui_state_hovered : ui_state_normal;
    if (button_type != ui_button_normal && hovered && s2_pml[0]) return ui_state_checked_hovered;
    return ui_state_checked;
}

bool ui_button_t::set_checked(bool on)
{
    const bool previous = checked;
    checked = on;
    // Unchecking leaves the siblings alone, so a group may have no radio button checked. It also
    // ends the recursion: the calls below pass false and go no deeper.
    if (button_type == ui_button_radio && on && group) {
        for (u32 i = 0; i < group->child_count; ++i) {
            ui_view_t* other = group->children[i];
            if (other == this || !(other->kind & ui_kind_button)) continue;
            ui_button_t* button = dynamic_cast<ui_button_t*>(other);
            if (button && button->button_type == ui_button_radio) (void)button->set_checked(false);
        }
    }
    return previous;
}

void ui_button_t::press()
{
    // A radio button pressed while already checked stays checked and still sends its action.
    if (button_type == ui_button_check) (void)set_checked(!checked);
    else if (button_type == ui_button_radio) (void)set_checked(true);
    else checked = false;
    ui_act_param_t param{};
    // Taken after the change, so the receiver gets the new state; for push and menu buttons it is
    // 0.
    param.checked = checked ? 1 : 0;
    (void)action(this, ui_act_activate, &param);
}

bool ui_button_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    if (source == this && (code == ui_act_cancel_press || code == ui_act_leave)) {
        // Forgetting the press keeps a later release from counting as a click on a check or radio
        // button.
        pressed = false;
        if (code == ui_act_leave && button_type == ui_button_normal) checked = false;
    }
    return ui_view_t::action(source, code, param);
}

bool ui_button_t::handle_event(ui_event_t* event)
{
    const bool mouse = event->type == ui_ev_mouse_down || event->type == ui_ev_mouse_up;
    // Mouse buttons go on to the control callback even without hover; other events need the button
    // hovered.
    if (!mouse && !is_hovered()) return ui_view_t::handle_event(event);
    const u32 ctrl = ui_get_ctrlcallback()(event);
    bool used = false;
    // A push button uses checked as its held state: down sets it, and up presses only if it is
    // still set.
    if (button_type == ui_button_normal) {
        if (ctrl & ui_ctrl_activate_down) {
            (void)set_checked(true);
            used = true;
        } else if (checked && (ctrl & ui_ctrl_activate_up)) {
            press();
            used = true;
        }
    } else if (button_type == ui_button_menu) {
        // A menu button acts on the way down and ignores the release.
        if (ctrl & ui_ctrl_activate_down) {
            press();
            used = true;
        }
    } else if (ctrl & ui_ctrl_activate_down) {
        // Here checked holds the lasting state, so the press in progress is kept in pressed.
        pressed = true;
        used = true;
    } else if (pressed && (ctrl & ui_ctrl_activate_up)) {
        pressed = false;
        press();
        used = true;
    }
    (void)ui_view_t::handle_event(event);
    // The base has seen the event too, but its answer is dropped: only what the button took counts
    // as used.
    return used;
}

void ui_button_t::changed(u32 bits)
{
    // All five texts are laid out in the same rectangle, so a new one outdates every buffer.
    if (bits & (ui_changed_rect | ui_changed_content))
        for (bool& b : built) b = false;
    ui_view_t::changed(bits);
}

void ui_button_t::notify(i32 code)
{
    if (code < 0)
        for (bool& b : built) b = false;
    ui_view_t::notify(code);
}

void ui_button_t::offset(f32 dx, f32 dy, u32 flags)
{
    // The quick way shifts all five buffers, so each must hold a current rendering.
    const bool all_built = built[0] && built[1] && built[2] && built[3] && built[4];
    if (!all_built || !(flags & 0x2)) {
        ui_view_t::offset(dx, dy, flags);
        return;
    }
    for (pml_buffer_t& b : buffers) b.offset(dx, dy);
    move_rendered(dx, dy, flags);
}

void ui_button_t::handler()
{
    ui_view_t::handler();
    if (value_marks & ui_mark_button_pml) {
        value_marks &= ~ui_mark_button_pml;
        changed(ui_changed_content);
    }
    if (!is_visible()) {
        // A single redraw removes the button; -1 then keeps later hidden frames idle.
        if (shown_state != -1) {
            redraw();
            shown_state = -1;
        }
        return;
    }
    const i32 now = state();
    // The order must follow the ui_state_* values, as state() serves as the index; p comes before
    // d, unlike the fields.
    const char* texts[5] = {n_pml, s_pml, s2_pml, p_pml, d_pml};
    // All states are rendered ahead, so that a later hover or press needs only a redraw.
    for (i32 i = 0; i < 5; ++i) {
        if (built[i]) continue;
        pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
        (void)pml_render(texts[i]);
        (void)pml_buffer_get(&buffers[i], false);
        built[i] = true;
        // If state 1 is showing and its buffer was rendered anew, -2 makes the comparison below
        // fail and forces the redraw. A new buffer of another state does not.
        if (i == now) shown_state = -2;
    }
    if (now == shown_state) return;
    redraw();
    shown_state = now;
}

void ui_button_t::draw_view(ui_draw_list_t* list)
{
    // The test keeps -1 and -2 from being used as an index.
    if (shown_state >= 0 && is_visible()) list->add_buffer(buffers[shown_state], 0.0f, 0.0f, id, window ? window->layer : 0);
}
