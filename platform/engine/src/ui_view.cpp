// The view base: exposed values, show and activation through the parents, the upward action
// path to the window's handler, and the defaults of the operations the window system calls.
#include "tolv/ui_view.h"

#include <cstring>

#include "engine_mem.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/pml_clip.h"
#include "tolv/ui_window.h"

namespace {

// "clip": a bool kept as the ui_opt_clip bit of the options byte.
bool clip_set(entity_base_t* entity, const evalue_def_t* def, i32 index, const char* text)
{
    // The text is parsed into a local bool first, so text that me_parse refuses leaves the options
    // byte as it was.
    bool on = false;
    if (index != -1 || !me_parse(def, text, &on)) return false;
    u8& options = static_cast<ui_view_t*>(entity)->options;
    options = static_cast<u8>(on ? options | ui_opt_clip : options & ~ui_opt_clip);
    return true;
}

i32 clip_get(const entity_base_t* entity, const evalue_def_t* def, i32 index, char* buffer, u32 size)
{
    if (index != -1) return -1;
    const bool on = (static_cast<const ui_view_t*>(entity)->options & ui_opt_clip) != 0;
    return me_format(def, &on, buffer, size);
}

// The "clip" entry names the whole options byte as its field, so it needs these two functions:
// they touch one bit, where a plain bool store would overwrite the other options.
constexpr evalue_ops_t clip_ops = {&clip_set, &clip_get};

}  // namespace

// The entries form a linked list through their last member, ending at "clip"; a new entry must be
// linked in by index as well as added. Mind the names: the value "area" is the field rect, while
// "active_area" is the field area.
const evalue_def_t ui_view_value_chain[] = {
    {"id", "0", ev_uint, 0, sizeof(u32), ev_field<&ui_view_t::id>, nullptr, nullptr, &ui_view_value_chain[1]},
    {"area", nullptr, ev_vec4, 0, sizeof(ui_rect_t), ev_field<&ui_view_t::rect>, nullptr, nullptr, &ui_view_value_chain[2]},
    {"active_area", nullptr, ev_vec4, 0, sizeof(ui_rect_t), ev_field<&ui_view_t::area>, nullptr, nullptr,
     &ui_view_value_chain[3]},
    {"layer", "0", ev_int, 0, sizeof(i32), ev_field<&ui_view_t::layer>, nullptr, nullptr, &ui_view_value_chain[4]},
    {"tab", "0", ev_int, 0, sizeof(i32), ev_field<&ui_view_t::tab>, nullptr, nullptr, &ui_view_value_chain[5]},
    {"tooltip", "", ev_string, 0, ui_tooltip_size, ev_field<&ui_view_t::tooltip>, nullptr, nullptr, &ui_view_value_chain[6]},
    {"visible", "true", ev_bool, 0, sizeof(bool), ev_field<&ui_view_t::shown>, nullptr, nullptr, &ui_view_value_chain[7]},
    {"active", "true", ev_bool, 0, sizeof(bool), ev_field<&ui_view_t::active>, nullptr, nullptr, &ui_view_value_chain[8]},
    {"clip", "false", ev_bool, 0, sizeof(bool), ev_field<&ui_view_t::options>, &clip_ops, nullptr, nullptr},
};

const evalue_def_t* ui_view_values()
{
    return ui_view_value_chain;
}

ui_view_t::ui_view_t()
{
    tooltip[0] = '\0';
}

const evalue_def_t* ui_view_t::get_evalue_root() const
{
    return ui_view_value_chain;
}

// One hidden group on the way up hides everything below it, whatever the views' own flags say. A
// view outside a window counts as visible if its parents are.
bool ui_view_t::is_visible() const
{
    for (const ui_view_t* v = this; v; v = v->group)
        if (!v->shown) return false;
    return window ? window->visible : true;
}

// Activity is inherited like visibility, and a hidden view is never active: an active view in an
// inactive group gives false.
bool ui_view_t::is_active() const
{
    for (const ui_view_t* v = this; v; v = v->group)
        if (!v->active) return false;
    return is_visible();
}

bool ui_view_t::is_hovered() const
{
    return window && window->hover_view == this;
}

void ui_view_t::show(bool on)
{
    if (shown == on) return;
    shown = on;
    // A view being hidden must not keep the pointer. Ending the capture also sends the view
    // ui_notify_capture_end, so it can drop a drag it had begun.
    if (!on && window) {
        if (window->hover_view == this) window->hover_view = nullptr;
        if (window->capture_view == this) window->capture_events(this, false, true);
    }
    redraw();
}

void ui_view_t::activate(bool on)
{
    if (active == on) return;
    active = on;
    redraw();
}

// The screen positions of the next three operations are the only place where the screens' y
// (downward from the top) meets the rectangles' y (upward from the bottom): ui_screen_y.
void ui_view_t::move_to(f32 x, f32 y)
{
    f32 left = 0.0f;
    f32 top = 0.0f;
    position(&left, &top);
    // The y difference is reversed because offset counts upward: a view with its top at screen y
    // 100, moved to 130, gets 100 - 130 = -30 and so goes down by 30.
    offset(x - left, top - y, 0x3);
}

void ui_view_t::position(f32* x, f32* y) const
{
    const ui_rect_t r = screen_rect();
    if (x) *x = r.left;
    if (y) *y = r.top;
}

ui_rect_t ui_view_t::screen_rect() const
{
    // Either of the two edges may hold the larger y; the larger one becomes the top on the screen.
    const f32 upper = rect.top > rect.bottom ? rect.top : rect.bottom;
    const f32 lower = rect.top > rect.bottom ? rect.bottom : rect.top;
    return {rect.left, rect.right, ui_screen_y(upper), ui_screen_y(lower)};
}

void ui_view_t::move_rendered(f32 dx, f32 dy, u32 flags)
{
    rect.offset(dx, dy);
    const bool area_moves = area_set && (flags & 0x1);
    if (area_moves) area.offset(dx, dy);
    else if (!area_set) area = rect;
    // The qualified call runs this base version even where a derived view overrides changed;
    // offset makes the unqualified call instead.
    ui_view_t::changed(ui_changed_rect | (area_moves ? ui_changed_area : 0));
}

void ui_view_t::redraw()
{
    if (!window) return;
    // Two marks are needed: one on the view's entry in the window, and one on its layer, so that a
    // batched view's bin is collected again at the next draw.
    window->mark_redraw(this);
    window->mark_layer_dirty(this);
}

bool ui_view_t::action(ui_view_t* source, i32 code, ui_act_param_t* param)
{
    // The action climbs group by group and the topmost view asks its window's handler. The source
    // is passed on unchanged, so the handler knows where it began.
    if (group) return group->action(source, code, param);
    ui_handler_t* handler = window ? window->get_handler() : nullptr;
    return handler ? handler->handle(source, code, param) : false;
}

bool ui_view_t::handle_event(ui_event_t*)
{
    return false;
}

void ui_view_t::changed(u32 bits)
{
    // Until area_set is true the active area is a copy of rect, so each rect change has to renew
    // it.
    if ((bits & ui_changed_rect) && !area_set) area = rect;
    redraw();
}

void ui_view_t::notify(i32) {}

void ui_view_t::offset(f32 dx, f32 dy, u32 flags)
{
    rect.offset(dx, dy);
    // An area of its own moves only with flag 0x1; without one, changed copies the moved rect.
    if (area_set && (flags & 0x1)) area.offset(dx, dy);
    changed(ui_changed_rect | (area_set && (flags & 0x1) ? ui_changed_area : 0));
}

void ui_view_t::draw_view(ui_draw_list_t*) {}

void ui_view_t::draw_scene(gfx_fbuffer_t*) {}

void ui_view_t::uiref2view(i32 screen_width, i32 screen_height, i32* x, i32* y, i32* width, i32* height) const
{
    const f32 sx = static_cast<f32>(screen_width) / ui_ref_width;
    const f32 sy = static_cast<f32>(screen_height) / ui_ref_height;
    const f32 low = rect.top < rect.bottom ? rect.top : rect.bottom;
    const f32 left = rect.left < rect.right ? rect.left : rect.right;
    const i32 x0 = static_cast<i32>(left * sx + 0.5f);
    const i32 y0 = static_cast<i32>(low * sy + 0.5f);
    if (x) *x = x0;
    if (y) *y = y0;
    // The size is the rounded far edge minus the rounded near edge, so neighbours meet exactly. At
    // scale 1.5 a view from 1 to 2 gives x 2 and width 3 - 2 = 1, and the next view starts at 3;
    // rounding the width 1.5 by itself would give 2 and overlap it.
    if (width) *width = static_cast<i32>((left + rect.width()) * sx + 0.5f) - x0;
    if (height) *height = static_cast<i32>((low + rect.height()) * sy + 0.5f) - y0;
}

bool ui_view_t::deposits() const
{
    return false;
}

void ui_view_t::pml_precache()
{
    // During ui_window_t::draw the current bin is set only while a dirty layer is collected, so
    // the quads land in that layer's bin. With no bin selected nothing is drawn.
    if (window && window->current_bin) draw_view(window->current_bin);
}

void ui_view_t::ui_setup()
{
    if (!area_set) area = rect;
}

bool ui_view_t::handle_tab(ui_event_t*)
{
    return false;
}

u32 ui_default_ctrl(const ui_event_t* event)
{
    if (!event) return 0;
    const bool down = event->type == ui_ev_key_down || event->type == ui_ev_mouse_down;
    const bool up = event->type == ui_ev_key_up || event->type == ui_ev_mouse_up;
    // Mouse buttons count only when the ui_mouse_first bit is set in the event, and are settled
    // here, before the key is looked at.
    if (event->type == ui_ev_mouse_down || event->type == ui_ev_mouse_up)
        return (event->buttons & ui_mouse_first) ? (down ? ui_ctrl_activate_down : ui_ctrl_activate_up) : 0;
    if (!down && !up) return 0;
    switch (event->key) {
    case ui_key_enter:
    case ui_key_pad_enter:
    // Activation reports both edges, so Space gives a down and later an up; the arrows and Escape
    // answer the press alone and give 0 on release.
    case ui_key_space: return down ? ui_ctrl_activate_down : ui_ctrl_activate_up;
    case ui_key_left: return down ? ui_ctrl_left : 0;
    case ui_key_right: return down ? ui_ctrl_right : 0;
    case ui_key_up: return down ? ui_ctrl_up : 0;
    case ui_key_down: return down ? ui_ctrl_down : 0;
    case ui_key_escape: return down ? ui_ctrl_cancel : 0;
    default: return 0;
    }
}

ui_ctrl_fn ui_get_ctrlcallback()
{
    return &ui_default_ctrl;
}

ui_view_t* ui_view_of(const c_item_t* item)
{
    // The cast yields null for an entity that is no view, such as a handler, so callers can use it
    // as a test.
    return dynamic_cast<ui_view_t*>(entity_of(item));
}

c_item_t* ui_spawn_ci(const char* class_name)
{
    c_item_t* item = entity_item_create(class_name ? class_name : "");
    if (!item) return nullptr;
    // Views and window handlers are both accepted. Any other entity is released here, since the
    // caller gets null and could not drop the reference itself.
    if (!ui_view_of(item) && !dynamic_cast<ui_handler_t*>(entity_of(item))) {
        engine_error("[ui] class %s is no view", class_name);
        const host_api_t* host = tolv_host();
        if (host->ci_dec_refs) host->ci_dec_refs(item);
        return nullptr;
    }
    return item;
}

bool ui_init_ci(c_item_t* item)
{
    entity_base_t* entity = entity_of(item);
    if (!entity) return false;
    const entity_stages_t* stages = entity->get_init_list();
    // Stages run in list order and the first negative result stops them; stages already run are
    // not undone. An entity without a list succeeds at once.
    for (i32 i = 0; stages && i < stages->count; ++i)
        if (entity->init(stages->stage[i]) < 0) return false;
    return true;
}
