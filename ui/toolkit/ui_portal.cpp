/*
 * Spawns a child window from a layout file, keeps it positioned against the portal's rectangle and
 * relays events, processing and drawing to it. Spawning leaves a layout request that the handler
 * carries out later: it sets the slider ranges, aligns the child's top with the portal's and then
 * shows it. Slider values reach scroll_to either through action or through the handler's per-frame
 * comparison with the values seen last. The child is held by a counted item reference, and the
 * window is looked up from it at each use.
 */
#include "ui/toolkit/ui_portal.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/pml_clip.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/ui_slider.h"

namespace {

// The last field of a row links to the next row, and the final row links to ui_view_value_chain. A
// new row must be linked in, or a walk along the chain misses it.
const evalue_def_t portal_values[] = {
    {"vslider_id", "-1", ev_int, 0, sizeof(i32), ev_field<&ui_portal_t::vslider_id>, nullptr, nullptr, &portal_values[1]},
    {"hslider_id", "-1", ev_int, 0, sizeof(i32), ev_field<&ui_portal_t::hslider_id>, nullptr, nullptr, &portal_values[2]},
    {"child", "", ev_string, 0, ui_path_size, ev_field<&ui_portal_t::child>, &ui_mark_ops<ui_mark_portal_child>, nullptr,
     &portal_values[3]},
    {"fitting", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_portal_t::fitting>, nullptr, nullptr, ui_view_value_chain},
};

}  // namespace

ui_portal_t::ui_portal_t()
{
    kind |= ui_kind_portal;
    eflags = 0;
    options = static_cast<u8>((options & ~0x1) | 0x2);
    child[0] = '\0';
}

ui_portal_t::~ui_portal_t()
{
    remove_child();
}

const evalue_def_t* ui_portal_t::get_evalue_root() const
{
    return portal_values;
}

ui_window_t* ui_portal_t::get_child() const
{
    return ui_window_of(child_window);
}

void ui_portal_t::request_layout()
{
    // A pending 2 is kept, since lowering it to 1 would lay the new child out without showing it.
    if (layout_request == 0) layout_request = 1;
}

void ui_portal_t::remove_child()
{
    if (!child_window) return;
    // The back pointer is cleared before removal, so the child no longer refers to the hosting
    // window while it is taken down.
    if (ui_window_t* w = get_child()) w->host_window = nullptr;
    (void)ui_wremove(child_window);
    item_ref_reset(&child_window);
}

// Child windows live in the group "ui_portal" as "slave"; further portals number theirs, since
// one group cannot hold two windows of one name.
void ui_portal_t::spawn_child()
{
    remove_child();
    if (!child[0]) return;
    char name[ui_name_size] = "slave";
    // Takes the first free name: with "slave" and "slave2" present, the result is "slave3".
    for (i32 n = 2; ui_wget("ui_portal", name) && n < 1000; ++n) std::snprintf(name, sizeof name, "slave%d", n);
    child_window = ui_winsert("ui_portal", name, ui_portal_layer, child, false);
    if (!child_window) {
        error("cannot spawn child '%s'", child);
        return;
    }
    // This count belongs to child_window and is given back by remove_child.
    host->ci_inc_refs(child_window);
    get_child()->host_window = window;
    get_child()->mark_redraw(nullptr);
    // Showing waits for the handler, so the child is positioned before it appears.
    layout_request = 2;
}

void ui_portal_t::show_child(bool on)
{
    if (!child_window) return;
    if (on) (void)ui_wshow(child_window, 0);
    else (void)ui_whide(child_window);
    if (on && window) window->focus();   // keys stay with the hosting window, which passes them on
}

void ui_portal_t::scroll_to(f32 x, f32 y)
{
    ui_window_t* c = get_child();
    if (!c) return;
    f32 sw = ui_ref_width;
    f32 sh = ui_ref_height;
    ui_screen_size(&sw, &sh);
    const f32 sx = ui_ref_width / sw;    // reference units per pixel
    const f32 sy = ui_ref_height / sh;
    // Rounds the absolute edge, not the relative offset, to a whole screen pixel. With sx 0.5,
    // rect.left 10 and x 3.3, the edge 13.3 becomes 13.5 and scroll_x 3.5.
    scroll_x = std::round((x + rect.left) / sx) * sx - rect.left;
    scroll_y = std::round((y + rect.bottom) / sy) * sy - rect.bottom;
    const ui_rect_t b = c->bounds();
    // move_by gets the target minus the present edge, so repeating a call with the same arguments
    // does not add up.
    c->move_by(rect.left + scroll_x - b.left, rect.bottom + scroll_y - b.bottom);
}

void ui_portal_t::lay_out()
{
    ui_window_t* c = get_child();
    if (!c || !window || !window->root) return;
    const ui_rect_t b = c->bounds();
    const f32 w = b.width();
    const f32 h = b.height();
    struct axis_t { i32 id; f32 mine; f32 theirs; i32* seen; };
    const axis_t axes[2] = {{hslider_id, rect.width(), w, &hslider_seen}, {vslider_id, rect.height(), h, &vslider_seen}};
    for (const axis_t& a : axes) {
        if (a.id == -1) continue;
        auto* s = dynamic_cast<ui_slider_t*>(window->root->find_component(static_cast<u32>(a.id), false));
        if (!s) continue;
        // The range is what the portal cannot show: a portal 200 high and a child 500 high give 0
        // to 300. The range is set before the value, because the slider stores its value as a
        // fraction of it. Setting 0 without notification, along with the seen value, keeps this
        // reset from counting as a scroll.
        if (a.mine < a.theirs) {
            (void)s->entity_base_t::set_value("action_on_drag", "true");
            s->activate(true);
            s->min_value = 0;
            s->max_value = static_cast<i32>(std::lround(a.theirs - a.mine));
            (void)s->set_value(0, false);
        } else {
            s->activate(false);
        }
        *a.seen = 0;
    }
    // Aligns the top edges, as y grows upward: heights 200 and 500 give scroll_y -300.
    scroll_to(0.0f, rect.height() - h);
}

// The sliders lie elsewhere in the window, so their actions do not pass the portal: it follows
// their values each frame instead.
void ui_portal_t::follow_sliders()
{
    if (!child_window || !window || !window->root) return;
    const ui_window_t* c = get_child();
    auto* hs = hslider_id != -1 ? dynamic_cast<ui_slider_t*>(window->root->find_component(static_cast<u32>(hslider_id), false)) : nullptr;
    auto* vs = vslider_id != -1 ? dynamic_cast<ui_slider_t*>(window->root->find_component(static_cast<u32>(vslider_id), false)) : nullptr;
    if (hs && hs->get_value() != hslider_seen) {
        hslider_seen = hs->get_value();
        scroll_to(static_cast<f32>(-hslider_seen), scroll_y);
    }
    if (vs && vs->get_value() != vslider_seen) {
        vslider_seen = vs->get_value();
        // Slider value 0 shows the child's top and larger values raise the child: with heights 200
        // and 500, value 120 gives -180, and 300 brings the bottom edges together.
        scroll_to(scroll_x, rect.height() - c->bounds().height() + static_cast<f32>(vslider_seen));
    }
}

i32 ui_portal_t::init(i32 stage)
{
    const i32 base = ui_group_t::init(stage);
    if (base == 0 && stage == 0) {
        // The path was just used, so its change mark is dropped; otherwise the next handler call
        // would spawn the child a second time.
        value_marks &= ~ui_mark_portal_child;
        spawn_child();
    }
    return base;
}

void ui_portal_t::destroy(i32 stage)
{
    if (stage == 0) remove_child();
    ui_group_t::destroy(stage);
}

void ui_portal_t::handler()
{
    ui_group_t::handler();
    if (layout_request) {
        const bool show = layout_request == 2;
        // Cleared before the work, so that a request raised during layout survives to the next
        // frame.
        layout_request = 0;
        lay_out();
        if (show) show_child(true);
    }
    if (value_marks & ui_mark_portal_child) {
        value_marks &= ~ui_mark_portal_child;
        spawn_child();
        changed(ui_changed_content);
    }
    follow_sliders();
    if (ui_window_t* c = get_child(); c && c->visible) c->process();
}

bool ui_portal_t::handle_event(ui_event_t* event)
{
    ui_window_t* c = get_child();
    if (!c) return ui_group_t::handle_event(event);
    const bool mouse = event->type == ui_ev_mouse_down || event->type == ui_ev_mouse_up || event->type == ui_ev_mouse_move;
    // Mouse events outside the area still go to the child while one of its views holds the
    // capture, so a drag can leave the portal and end properly. Other event types go to the child
    // wherever the pointer is.
    if (mouse && !area.contains(event->x, event->y) && !c->capture_view) return ui_group_t::handle_event(event);
    return c->handle_event(event);
}

bool ui_portal_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    if (child_window && code == ui_act_activate && source && param) {
        if (hslider_id != -1 && source->id == static_cast<u32>(hslider_id)) {
            // Recording the value here keeps follow_sliders from repeating the same scroll in the
            // next frame.
            hslider_seen = param->value;
            scroll_to(static_cast<f32>(-param->value), scroll_y);
            return true;
        }
        if (vslider_id != -1 && source->id == static_cast<u32>(vslider_id)) {
            vslider_seen = param->value;
            scroll_to(scroll_x, rect.height() - get_child()->bounds().height() + static_cast<f32>(param->value));
            return true;
        }
    }
    return ui_group_t::action(source, code, param);
}

void ui_portal_t::changed(u32 bits)
{
    // Without a child no request is needed, since spawn_child makes its own.
    if ((bits & ui_changed_rect) && get_child()) {
        get_child()->mark_redraw(nullptr);
        request_layout();
    }
    ui_group_t::changed(bits);
}

void ui_portal_t::draw_view(ui_draw_list_t* list)
{
    ui_window_t* c = get_child();
    if (!is_visible() || !c || !c->visible) return;
    // The child window is drawn through the portal's rectangle only: what it holds beyond the
    // rectangle is scrolled out of sight.
    const u32 first = list->count;
    c->draw(list);
    ui_rect_t box = rect;
    // Puts the edges in order for the scissor, with left no greater than right and bottom no
    // greater than top.
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.bottom > box.top) std::swap(box.bottom, box.top);
    ui_draw_scissor(list, first, box);
}
