/*
 * Keeps a value as a fraction of its range and shows it as a knob on a horizontal or vertical
 * track. Presses on the knob start a drag, presses beside it start paging, and keys step the value
 * while the pointer hovers; all of them end in set_value. The handler renders the knob and
 * background texts when they are stale, then measures the layout from them, and drawing just
 * shifts the finished knob buffer to its place. Changes to rectangle, texts or margin therefore
 * only clear flags, and the next visible handler call does the work.
 */
#include "ui/toolkit/ui_slider.h"

#include <cmath>

#include "module/base/host_table.h"

#include <initializer_list>
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"
#include "tolv/pml_clip.h"

namespace {

const evalue_def_t slider_values[] = {
    {"margin", "0", ev_int, 0, sizeof(i32), ev_field<&ui_slider_t::margin>, &ui_mark_ops<ui_mark_slider_margin>, nullptr,
     &slider_values[1]},
    {"tick", "1", ev_uint, 0, sizeof(u32), ev_field<&ui_slider_t::tick>, nullptr, nullptr, &slider_values[2]},
    {"action_on_drag", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_slider_t::action_on_drag>, nullptr, nullptr,
     &slider_values[3]},
    {"d_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_slider_t::d_pml>, &ui_mark_ops<ui_mark_slider_pml>, nullptr,
     &slider_values[4]},
    {"p_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_slider_t::p_pml>, &ui_mark_ops<ui_mark_slider_pml>, nullptr,
     &slider_values[5]},
    {"n_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_slider_t::n_pml>, &ui_mark_ops<ui_mark_slider_pml>, nullptr,
     &slider_values[6]},
    {"s_pml", "", ev_string, 0, ui_pml_size, ev_field<&ui_slider_t::s_pml>, &ui_mark_ops<ui_mark_slider_pml>, nullptr,
     &slider_values[7]},
    {"d_background", "", ev_string, 0, ui_pml_size, ev_field<&ui_slider_t::d_background>,
     &ui_mark_ops<ui_mark_slider_pml>, nullptr, &slider_values[8]},
    {"n_background", "", ev_string, 0, ui_pml_size, ev_field<&ui_slider_t::n_background>,
     &ui_mark_ops<ui_mark_slider_pml>, nullptr, ui_view_value_chain},
};

f32 extent(const ui_rect_t& r, bool vertical)
{
    return vertical ? r.height() : r.width();
}

}  // namespace

// The table is local to this source file; this function gives other code access to it, for
// instance to chain further values in front.
const evalue_def_t* ui_slider_values()
{
    return slider_values;
}

ui_slider_t::ui_slider_t()
{
    kind |= ui_kind_slider;
    options = static_cast<u8>((options | 0x1) & ~0x2);
    s_pml[0] = n_pml[0] = p_pml[0] = d_pml[0] = n_background[0] = d_background[0] = '\0';
}

const evalue_def_t* ui_slider_t::get_evalue_root() const
{
    return slider_values;
}

i32 ui_slider_t::get_value() const
{
    // Adding 0.5 before the floor rounds to the nearest whole value: range 0 to 10 at position
    // 0.25 gives 2.5, read as 3.
    return static_cast<i32>(std::floor(static_cast<f32>(max_value - min_value) * position + static_cast<f32>(min_value) + 0.5f));
}

i32 ui_slider_t::set_value(i32 value, bool notify)
{
    const i32 previous = get_value();
    // With min and max equal, position becomes 0 and get_value answers min_value, which avoids a
    // division by zero. Otherwise the value is not clamped here.
    position = max_value != min_value ? static_cast<f32>(value - min_value) / static_cast<f32>(max_value - min_value) : 0.0f;
    redraw();   // the knob is placed at draw time: its rendered texts stay as they are
    if (notify) {
        ui_act_param_t param{};
        param.value = get_value();
        (void)action(this, ui_act_activate, &param);
    }
    return previous;
}

i32 ui_slider_t::stepped(bool toward_low, i32 s) const
{
    // In an ascending range the step stops at the end: with 0 to 100 and a step of 5, 3 goes down
    // to 0 and 98 goes up to 100. At the end itself the current value comes back, which page takes
    // as nowhere left to go.
    const i32 v = get_value();
    const bool ascending = toward_low ? min_value < max_value : min_value <= max_value;
    if (toward_low) {
        if (ascending && v > min_value) return v - s > min_value ? v - s : min_value;
        if (!ascending && v < max_value) return v + s < max_value ? v + s : max_value;
        return v;
    }
    if (ascending && v < max_value) return v + s < max_value ? v + s : max_value;
    if (!ascending && v > min_value) return v - s > min_value ? v - s : min_value;
    return v;
}

ui_rect_t ui_slider_t::knob_at(f32 at_position) const
{
    // A value set outside the range (set_value leaves that to its callers) still shows the
    // knob at the end of the track it passed, never beside it.
    const f32 along_track = at_position < 0.0f ? 0.0f : at_position > 1.0f ? 1.0f : at_position;
    ui_rect_t k = knob_rect;
    // With travel 90, margin 5 and position 0.5, along is 50. A horizontal knob's left edge then
    // lies 50 right of the track's left, and a vertical knob's top 50 below the track's top, so
    // min_value is at the top.
    const f32 along = static_cast<f32>(travel) * along_track + static_cast<f32>(margin);
    if (vertical) k.offset(0.0f, -along + (track_rect.top - k.top));
    else k.offset(along + (track_rect.left - k.left), 0.0f);
    return k;
}

void ui_slider_t::lay_out()
{
    // A square rectangle counts as horizontal.
    vertical = rect.height() > rect.width();
    // The normal state's buffer sets the knob size for all states, so it must be rendered before
    // this runs. Without content the knob has no size and sits at the top left corner.
    knob_rect = buffers[0].count ? buffers[0].bounds : ui_rect_t{rect.left, rect.left, rect.top, rect.top};
    track_rect = rect;
    if (n_background[0] && buffers[4].count) {
        const ui_rect_t& b = buffers[4].bounds;
        if (rect.width() >= 0.1f && rect.height() >= 0.1f) {
            // The track is the part of the background's bounds that lies inside the view.
            track_rect.left = b.left > rect.left ? b.left : rect.left;
            track_rect.right = b.right < rect.right ? b.right : rect.right;
            track_rect.top = b.top < rect.top ? b.top : rect.top;
            track_rect.bottom = b.bottom > rect.bottom ? b.bottom : rect.bottom;
        }
    }
    // Travel is how far the knob can move between the margins: track 200, knob 20 and margin 5
    // leave 170. A knob too large for the track leaves 0, and it stays put.
    travel = static_cast<i32>(std::fabs(extent(track_rect, vertical) - extent(knob_rect, vertical))) - 2 * margin;
    if (travel < 0) travel = 0;
    laid_out = true;
}

void ui_slider_t::follow(f32 x, f32 y)
{
    // Centers the knob on the pointer by working from the knob's left or top edge.
    const f32 px = x - knob_rect.width() / 2.0f;
    const f32 py = y + knob_rect.height() / 2.0f;
    i32 off = vertical ? static_cast<i32>(rect.top - static_cast<f32>(margin) - py)
                       : static_cast<i32>(px - rect.left - static_cast<f32>(margin));
    if (off < 0) off = 0;
    if (off > travel) off = travel;
    // The offset becomes a fraction and then a whole value, so the knob snaps: offset 52 of travel
    // 100 in a range of 0 to 10 gives 5.
    const f32 t = travel > 0 ? static_cast<f32>(off) / static_cast<f32>(travel) : 0.0f;
    (void)set_value(static_cast<i32>(std::lround(t * static_cast<f32>(max_value - min_value) + static_cast<f32>(min_value))), false);
    // Without action_on_drag, listeners hear of the new value when the capture ends, through
    // notify.
    if (action_on_drag) {
        ui_act_param_t param{};
        param.value = get_value();
        (void)action(this, ui_act_activate, &param);
    }
}

void ui_slider_t::page()
{
    paging_timer -= host->sys_get_lastdelta();
    if (paging_timer > 0.0f) return;
    paging_timer = ui_paging_period;
    const f32 range = static_cast<f32>(max_value - min_value);
    // Looks for the largest step up to tick that does not carry the knob past the pressed point.
    // With one unit per value, a knob 10 wide at 20, the point at 45 and tick 30, steps 30 to 26
    // overshoot and 25 puts the knob at 45 to 55. That covers the point, so paging ends there. If
    // no step fits, paging ends as well.
    for (i32 s = static_cast<i32>(tick); s >= 1; --s) {
        const i32 candidate = stepped(paging_down, s);
        if (candidate == get_value()) break;
        const ui_rect_t k = knob_at(range != 0.0f ? static_cast<f32>(candidate - min_value) / range : 0.0f);
        const f32 point = vertical ? paging_y : paging_x;
        const f32 low = vertical ? k.bottom : k.left;
        const f32 high = vertical ? k.top : k.right;
        // Short of the point: still before it in the direction of paging. The knob moves toward
        // larger coordinates going right (toward max) or up (toward min).
        const bool increasing = vertical ? paging_down : !paging_down;
        const bool short_of = increasing ? high < point : low > point;
        const bool covers = low <= point && point <= high;
        if (short_of || covers) {
            (void)set_value(candidate, true);
            if (covers) paging = false;
            return;
        }
    }
    paging = false;
}

void ui_slider_t::handler()
{
    ui_view_t::handler();
    if (paging) page();
    if (value_marks & ui_mark_slider_pml) {
        // The mark is cleared first; changed then makes all six buffers stale, whichever text was
        // set.
        value_marks &= ~ui_mark_slider_pml;
        changed(ui_changed_content);
    }
    if (value_marks & ui_mark_slider_margin) {
        value_marks &= ~ui_mark_slider_margin;
        // A new margin affects only the geometry, so the rendered texts are kept.
        laid_out = false;
    }
    if (!is_visible()) {
        if (shown_state != -1) redraw();
        shown_state = -1;
        return;
    }
    // The number is also the buffer index: 0 normal, 1 hovered, 2 dragged, 3 inactive. Inactive
    // wins over dragging, and dragging over hovering.
    const i32 state = !is_active() ? 3 : dragging ? 2 : is_hovered() ? 1 : 0;
    const char* texts[6] = {n_pml, s_pml, p_pml, d_pml, n_background, d_background};
    for (i32 i : {4, 5, 0, 1, 2, 3}) {
        if (built[i]) continue;
        pml_set_bounds(ui_ref_width, ui_ref_height, &rect, pml_bounds_of(options));
        (void)pml_render(texts[i]);
        (void)pml_buffer_get(&buffers[i], false);
        built[i] = true;
        // A newly rendered text for the current state must be shown even if the state is
        // unchanged; -2 matches no state and so forces the update below.
        if (i == state) shown_state = -2;
    }
    if (!laid_out) lay_out();
    if (state != shown_state) {
        // During a drag, follow already asks for the redraw through set_value.
        if (!dragging) redraw();
        shown_state = state;
    }
}

bool ui_slider_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    if (source == this && param) {
        const f32 x = param->mouse.x;
        const f32 y = param->mouse.y;
        if (code == ui_act_mouse_down && (param->mouse.buttons & ui_mouse_first)) {
            if (knob_at(position).contains(x, y)) {
                dragging = true;
                // The knob jumps to center on the pointer at the press, before any movement.
                follow(x, y);
                if (window) window->capture_events(this, true, true);
                (void)ui_view_t::action(this, ui_act_drag_start, param);
                options |= 0x2;
            } else {
                paging = true;
                // A zero timer makes the first step happen in the next handler call; later ones
                // wait for ui_paging_period.
                paging_timer = 0.0f;
                paging_x = x;
                paging_y = y;
                const ui_rect_t k = knob_at(position);
                // True means toward min_value: above the knob when vertical, left of it when
                // horizontal.
                paging_down = vertical ? y > k.top : x < k.left;
            }
        } else if (code == ui_act_mouse_up && (param->mouse.buttons & ui_mouse_first)) {
            // dragging stays set here; notify clears it when the capture end arrives, which also
            // covers a capture lost without a release.
            if (dragging && window) window->capture_events(this, false, true);
            else paging = false;
        } else if (code == ui_act_mouse_move && dragging) {
            follow(x, y);
        }
    }
    return ui_view_t::action(source, code, param);
}

bool ui_slider_t::handle_event(ui_event_t* event)
{
    if (event->type == ui_ev_key_down && is_hovered()) {
        const u32 ctrl = ui_get_ctrlcallback()(event);
        const u32 low = vertical ? (ui_ctrl_up | ui_ctrl_left) : ui_ctrl_left;
        const u32 high = vertical ? (ui_ctrl_down | ui_ctrl_right) : ui_ctrl_right;
        // A step key is consumed even when the value is already at its end. If both directions are
        // reported, the low one wins.
        if (ctrl & (low | high)) {
            (void)set_value(stepped((ctrl & low) != 0, static_cast<i32>(tick)), true);
            return true;
        }
    }
    return ui_view_t::handle_event(event);
}

void ui_slider_t::changed(u32 bits)
{
    if (bits & (ui_changed_rect | ui_changed_content)) {
        laid_out = false;
        // Texts are rendered within the view's rectangle, so a new rectangle makes them as stale
        // as new content does.
        for (bool& b : built) b = false;
    }
    ui_view_t::changed(bits);
}

void ui_slider_t::notify(i32 code)
{
    ui_view_t::notify(code);
    if (code & ui_notify_capture_end) {
        // The final value is reported before the end of the drag, and dragging is cleared after
        // both, so listeners still find it set.
        ui_act_param_t param{};
        param.value = get_value();
        (void)ui_view_t::action(this, ui_act_activate, &param);
        (void)ui_view_t::action(this, ui_act_drag_end, nullptr);
        dragging = false;
        redraw();
        options = static_cast<u8>(options & ~0x2);
    }
    if (code & ui_notify_paging_end) paging = false;
    // A negative code discards the rendered texts and the layout; the next visible handler call
    // makes them again.
    if (code < 0) {
        laid_out = false;
        for (bool& b : built) b = false;
    }
}

void ui_slider_t::draw_view(ui_draw_list_t* list)
{
    // A negative state means the handler has not yet prepared the buffers for a visible frame.
    if (!is_visible() || shown_state < 0) return;
    const i32 layer_of_window = window ? window->layer : 0;
    list->add_buffer(buffers[is_active() ? 4 : 5], 0.0f, 0.0f, id, layer_of_window);
    const ui_rect_t k = knob_at(position);
    // The buffer was rendered at knob_rect, so only the difference to the wanted place is passed.
    list->add_buffer(buffers[shown_state], k.left - knob_rect.left, k.top - knob_rect.top, id, layer_of_window);
}
