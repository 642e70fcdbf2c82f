// The UI window registry: a fixed table of inserted window items, searched by group and name,
// and each window's views built from its layout script.
//
// A window item is an anonymous cache item whose owner word is set, so the unlock rule never
// hands it to the cache's most-recently-used list; its remove hook destroys the window, which
// drops the window's references on its views, its layout script and its handler.
#include "tolv/ui_window.h"

#include <strings.h>

#include <cstring>
#include <new>
#include <utility>

#include "engine_mem.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_view.h"
#include "tolv/vtext.h"

namespace {

c_item_t* windows[ui_max_windows];   // inserted windows in insertion order; one reference each
i32 window_count = 0;
c_item_t* splash = nullptr;          // borrowed from the table while set
c_item_t* focus_item = nullptr;      // borrowed from the table: the window that gets keys
u32 show_counter = 0;                // stamps the order in which windows were shown

// Groups of which one window at a time is shown.
const char* const exclusive_groups[] = {"menu", "menu_tab"};

// The root group a layout without its own "ui.window" entity gets.
class ui_root_t : public ui_group_t {
public:
    const char* get_default_name() const override { return "window"; }
};
entity_base_t* root_create(void* place)
{
    void* memory = place ? place : engine_alloc(sizeof(ui_root_t));
    return memory ? ::new (memory) ui_root_t() : nullptr;
}
void root_destroy(entity_base_t* instance, i32 in_place)
{
    instance->~entity_base_t();
    if (!in_place) engine_free(instance);
}
const entity_reg_t root_reg = {"ui.window", 0, 0, nullptr, nullptr, sizeof(ui_root_t), &root_create, &root_destroy};

// The window stays where it is for as long as the item exists.
i32 window_load(c_item_t* item)
{
    return item->data != nullptr;
}

void window_keep(c_item_t*) {}

void drop(c_item_t** field)
{
    const host_api_t* host = tolv_host();
    if (*field && host->ci_dec_refs) host->ci_dec_refs(*field);
    *field = nullptr;
}

void take(c_item_t* item)
{
    const host_api_t* host = tolv_host();
    if (item && host->ci_inc_refs) host->ci_inc_refs(item);
}

void run_destroy(entity_base_t* entity)
{
    const entity_stages_t* stages = entity->get_destroy_list();
    for (i32 i = stages ? stages->count - 1 : -1; i >= 0; --i) entity->destroy(stages->stage[i]);
}

void destroy_window(ui_window_t* window)
{
    ui_handler_t* handler = window->get_handler();
    if (handler && window->root) handler->on_wdestroy();
    if (window->root) window->remove_view(window->root);
    engine_free(window->views);
    window->views = nullptr;
    window->view_count = window->view_capacity = 0;
    if (handler) {
        handler->window = nullptr;
        handler->window_item = nullptr;
    }
    drop(&window->handler);
    drop(&window->layout);
    window->~ui_window_t();
    engine_free(window);
}

// The last reference is gone: the window follows its item.
void window_remove(c_item_t* item)
{
    ui_window_t* window = static_cast<ui_window_t*>(item->data);
    item->data = nullptr;
    item->owner = 0;
    if (splash == item) splash = nullptr;
    if (focus_item == item) focus_item = nullptr;
    if (window) destroy_window(window);
}

ci_ops_t window_ops = {&window_load, nullptr, &window_keep, nullptr, nullptr, nullptr, &window_remove, 0, 0};
bool ops_made_up = false;

i32 index_of(const c_item_t* item)
{
    for (i32 i = 0; i < window_count; ++i)
        if (windows[i] == item) return i;
    return -1;
}

// Creates one view of the layout under parent, with its children. False with a message when a
// class is unknown or is no view; what was made stays in the window and goes with it.
bool build_view(ui_window_t* window, const esc_node_t& node, ui_group_t* parent, const char* path)
{
    c_item_t* item = entity_item_create(node.class_name.c_str());
    ui_view_t* view = ui_view_of(item);
    if (!view) {
        if (item) engine_error("[ui] window layout %s: %s is no view", path, node.class_name.c_str());
        drop(&item);
        return false;
    }
    if (!node.name.empty()) view->set_name(node.name.c_str());
    for (const esc_value_t& value : node.values) {
        if (!view->set_value(value.key.c_str(), value.value.c_str()))
            engine_error("[ui] %s:%d: value %s refused", path, value.line, value.key.c_str());
        if (strcasecmp(value.key.c_str(), "active_area") == 0) view->area_set = true;
    }
    if (!view->area_set) view->area = view->rect;
    const bool inserted = window->insert_view(item, parent, nullptr);
    drop(&item);   // the window holds it now
    if (!inserted) return false;
    if (node.children.empty()) return true;
    if (!(view->kind & ui_kind_group)) {
        engine_error("[ui] window layout %s:%d: %s holds no views", path, node.line, node.class_name.c_str());
        return false;
    }
    for (const esc_node_t& child : node.children)
        if (!build_view(window, child, static_cast<ui_group_t*>(view), path)) return false;
    return true;
}

// Runs init and set-up of a view and its children in tree order. Views a set-up adds (a list's
// item buttons) were made and initialised by that view, so only the layout's children follow.
void setup_tree(ui_view_t* view)
{
    (void)ui_init_ci(view->item);
    const u32 from_layout = (view->kind & ui_kind_group) ? static_cast<ui_group_t*>(view)->child_count : 0;
    view->ui_setup();
    if (!(view->kind & ui_kind_group)) return;
    ui_group_t* g = static_cast<ui_group_t*>(view);
    for (u32 i = 0; i < from_layout && i < g->child_count; ++i) setup_tree(g->children[i]);
}

void set_values(entity_base_t* entity, const esc_node_t& node, const char* path)
{
    if (!node.name.empty()) entity->set_name(node.name.c_str());
    for (const esc_value_t& value : node.values)
        if (!entity->set_value(value.key.c_str(), value.value.c_str()))
            engine_error("[ui] %s:%d: value %s refused", path, value.line, value.key.c_str());
}

// Makes the handler from the layout's first entity and the views from the others, under a root
// that covers the reference screen. A first entity that is a window view ("ui.window", a group
// of kind window) is no handler: it becomes the root itself, with its values and its child
// views, and the window has no handler.
bool make_window(ui_window_t* window, const char* path)
{
    const esc_block_t* block = esc_block_lock(window->layout);
    if (!block) {
        engine_error("[ui] cannot load window layout %s", path);
        return false;
    }
    bool ok = true;
    const esc_node_t* root_node = nullptr;
    if (!block->entities.empty()) {
        const esc_node_t& node = block->entities.front();
        c_item_t* first = entity_item_create(node.class_name.c_str());
        const ui_view_t* view = ui_view_of(first);
        if (view && (view->kind & ui_kind_window) && (view->kind & ui_kind_group)) {
            window->root_item = first;
            root_node = &node;
        } else {
            window->handler = first;
        }
        if (!first) {
            engine_error("[ui] window layout %s has no handler of class %s", path, node.class_name.c_str());
            ok = false;
        } else if (!root_node) {
            set_values(entity_of(first), node, path);
        }
    }
    if (ok && !window->root_item) window->root_item = entity_item_create_reg(&root_reg);
    if (ok) {
        window->root = static_cast<ui_group_t*>(ui_view_of(window->root_item));
        ok = window->root != nullptr;
    }
    if (ok) {
        ui_group_t* root = window->root;
        root->kind |= ui_kind_window;
        root->window = window;
        root->rect = {0.0f, ui_ref_width, ui_ref_height, 0.0f};
        if (root_node) {
            set_values(root, *root_node, path);
            for (const esc_node_t& child : root_node->children)
                if (ok) ok = build_view(window, child, root, path);
        }
        root->area = root->rect;
    }
    for (size_t i = 1; ok && i < block->entities.size(); ++i) ok = build_view(window, block->entities[i], nullptr, path);
    esc_block_unlock(window->layout);
    return ok;
}

// Pointer windows only draw: they take neither keys nor clicks.
bool is_pointer(const ui_window_t* w)
{
    return strcasecmp(w->group, ui_pointer_group) == 0;
}

// A window its owner draws into the world (ui_show_world).
bool in_world(const ui_window_t* w)
{
    return (w->show_flags & ui_show_world) != 0;
}

bool is_exclusive(const char* group)
{
    for (const char* name : exclusive_groups)
        if (strcasecmp(group, name) == 0) return true;
    return false;
}

void hide_group_others(const c_item_t* shown, const char* group)
{
    for (i32 i = 0; i < window_count; ++i) {
        ui_window_t* other = ui_window_of(windows[i]);
        if (windows[i] != shown && other && other->visible && strcasecmp(other->group, group) == 0)
            (void)ui_whide(windows[i]);
    }
}

// Visible windows in drawing order (layer, then the order of showing), each with a reference
// that release_sorted drops; the walk survives windows removed by the handlers it calls.
i32 sorted_windows(c_item_t** out)
{
    i32 n = 0;
    for (i32 i = 0; i < window_count; ++i) {
        const ui_window_t* w = ui_window_of(windows[i]);
        if (!w || !w->visible) continue;
        i32 at = n++;
        while (at > 0) {
            const ui_window_t* before = ui_window_of(out[at - 1]);
            if (before->layer < w->layer || (before->layer == w->layer && before->show_stamp <= w->show_stamp)) break;
            out[at] = out[at - 1];
            --at;
        }
        out[at] = windows[i];
        take(windows[i]);
    }
    return n;
}

void release_sorted(c_item_t** list, i32 n)
{
    for (i32 i = 0; i < n; ++i) drop(&list[i]);
}

// The deepest visible view under the point below view (view itself when no child is hit); null
// when the point is outside. Later children lie above earlier ones.
ui_view_t* hit_view(ui_view_t* view, f32 x, f32 y)
{
    if (!view->shown) return nullptr;
    if (view->kind & ui_kind_group) {
        const ui_group_t* g = static_cast<const ui_group_t*>(view);
        for (u32 i = g->child_count; i-- > 0;) {
            ui_view_t* hit = hit_view(g->children[i], x, y);
            if (hit) return hit;
        }
    }
    return view->area.contains(x, y) ? view : nullptr;
}

void process_tree(ui_view_t* view)
{
    view->handler();
    if (!(view->kind & ui_kind_group)) return;
    ui_group_t* g = static_cast<ui_group_t*>(view);
    for (u32 i = 0; i < g->child_count; ++i) process_tree(g->children[i]);
}

// Draws the views of one layer that draw on their own; batched views went into the bin.
void draw_tree(ui_view_t* view, ui_draw_list_t* list, i32 layer)
{
    if (!view->shown) return;
    if (view->layer == layer && !view->batched()) view->draw_view(list);
    if (view->layer == layer && (view->options & ui_opt_scene)) list->add_pass(view);
    if (!(view->kind & ui_kind_group)) return;
    ui_group_t* g = static_cast<ui_group_t*>(view);
    for (u32 i = 0; i < g->child_count; ++i) draw_tree(g->children[i], list, layer);
}

// Collects the batched views of one layer into the window's current bin.
void collect_tree(ui_view_t* view, i32 layer)
{
    if (!view->shown) return;
    if (view->layer == layer && view->batched()) view->pml_precache();
    if (!(view->kind & ui_kind_group)) return;
    ui_group_t* g = static_cast<ui_group_t*>(view);
    for (u32 i = 0; i < g->child_count; ++i) collect_tree(g->children[i], layer);
}

// The smallest view layer above floor in the tree, or floor when none.
i32 next_layer(const ui_view_t* view, i32 floor, i32 best)
{
    if (view->layer > floor && (best == floor || view->layer < best)) best = view->layer;
    if (!(view->kind & ui_kind_group)) return best;
    const ui_group_t* g = static_cast<const ui_group_t*>(view);
    for (u32 i = 0; i < g->child_count; ++i) best = next_layer(g->children[i], floor, best);
    return best;
}

i32 lowest_layer(const ui_view_t* view)
{
    i32 low = view->layer;
    if (!(view->kind & ui_kind_group)) return low;
    const ui_group_t* g = static_cast<const ui_group_t*>(view);
    for (u32 i = 0; i < g->child_count; ++i) {
        const i32 l = lowest_layer(g->children[i]);
        if (l < low) low = l;
    }
    return low;
}

void grow_bounds(const ui_view_t* view, ui_rect_t* out, bool* any)
{
    if (!(view->kind & ui_kind_window)) {
        if (!*any) {
            *out = view->rect;
            *any = true;
        } else {
            if (view->rect.left < out->left) out->left = view->rect.left;
            if (view->rect.right > out->right) out->right = view->rect.right;
            if (view->rect.top > out->top) out->top = view->rect.top;
            if (view->rect.bottom < out->bottom) out->bottom = view->rect.bottom;
        }
    }
    if (!(view->kind & ui_kind_group)) return;
    const ui_group_t* g = static_cast<const ui_group_t*>(view);
    for (u32 i = 0; i < g->child_count; ++i) grow_bounds(g->children[i], out, any);
}

// Views taking part in Tab order: visible, active, tab >= 0; the next one after current by
// (tab, id), wrapping; null when there is none.
ui_view_t* next_tab_view(const ui_window_t* w, const ui_view_t* current)
{
    ui_view_t* first = nullptr;
    ui_view_t* next = nullptr;
    auto before = [](const ui_view_t* a, const ui_view_t* b) {
        return a->tab < b->tab || (a->tab == b->tab && a->id < b->id) || (a->tab == b->tab && a->id == b->id && a < b);
    };
    for (u32 i = 0; i < w->view_count; ++i) {
        ui_view_t* v = w->views[i].view;
        if (v->tab < 0 || !v->is_active() || (v->kind & ui_kind_group)) continue;
        if (!first || before(v, first)) first = v;
        if (current && before(current, v) && (!next || before(v, next))) next = v;
    }
    return next ? next : first;
}

char clipboard[4096];   // the clipboard's text
f32 screen_width = ui_ref_width;     // pixels
f32 screen_height = ui_ref_height;
ui_material_size_fn material_size = nullptr;

}  // namespace

// ---- ui_window_t ------------------------------------------------------------------------------

ui_handler_t* ui_window_t::get_handler() const
{
    return dynamic_cast<ui_handler_t*>(entity_of(handler));
}

ui_view_t* ui_window_t::find_view(u32 view_id) const
{
    for (u32 i = 0; i < view_count; ++i) {
        if (views[i].id == view_id) return views[i].view;
        if (views[i].id > view_id) break;
    }
    return nullptr;
}

bool ui_window_t::insert_view(c_item_t* view_item, ui_group_t* parent, const ui_view_t* after)
{
    ui_view_t* view = ui_view_of(view_item);
    if (!view) return false;
    if (!parent) parent = root;
    if (view_count == view_capacity) {
        const u32 grown = engine_grown(view_capacity, view_count + 1, 16);
        if (!engine_resize(&views, &view_capacity, grown)) {
            engine_error("[ui] window %s/%s: no memory for %u views", group, name, grown);
            return false;
        }
    }
    if (!parent || !parent->insert_child(view, after)) return false;
    u32 at = view_count;
    while (at > 0 && views[at - 1].id > view->id) --at;
    std::memmove(views + at + 1, views + at, (view_count - at) * sizeof(ui_view_entry_t));
    views[at] = {view->id, view, view_item, true};
    ++view_count;
    take(view_item);
    view->window = this;
    return true;
}

namespace {

// Takes a view and its children out of the window, children first, and drops the window's
// references on their items; the parent is not told.
void take_out(ui_window_t* w, ui_view_t* view)
{
    if (view->kind & ui_kind_group) {
        ui_group_t* g = static_cast<ui_group_t*>(view);
        while (g->child_count > 0) take_out(w, g->children[g->child_count - 1]);
    }
    if (w->focus_view == view) w->focus_view = nullptr;
    if (w->capture_view == view) w->capture_view = nullptr;
    if (w->hover_view == view) w->hover_view = nullptr;
    if (w->press_view == view) w->press_view = nullptr;
    if (view->group) (void)view->group->remove_child(view);
    view->group = nullptr;
    run_destroy(view);
    view->window = nullptr;
    if (view == w->root) {
        w->root = nullptr;
        drop(&w->root_item);
        return;
    }
    for (u32 i = 0; i < w->view_count; ++i) {
        if (w->views[i].view != view) continue;
        c_item_t* item_of_view = w->views[i].item;
        std::memmove(w->views + i, w->views + i + 1, (w->view_count - i - 1) * sizeof(ui_view_entry_t));
        --w->view_count;
        drop(&item_of_view);
        return;
    }
}

}  // namespace

// The parent learns that it lost a child (ui_changed_children): a drop-down that loses its list
// gives up its selection and turns inactive at its next frame.
void ui_window_t::remove_view(ui_view_t* view)
{
    if (!view) return;
    ui_group_t* parent = view->group;
    take_out(this, view);
    if (parent && parent->window == this) parent->changed(ui_changed_children);
}

ui_layer_record_t* ui_window_t::find_layer(i32 layer_of_views, bool create)
{
    u32 at = 0;
    for (; at < layer_count; ++at) {
        if (layers[at].layer == layer_of_views) return &layers[at];
        if (layers[at].layer > layer_of_views) break;
    }
    if (!create) return nullptr;
    if (layer_count == ui_max_layer_records) {
        engine_error("[ui] window %s/%s: no room for layer %d (%u layers)", group, name, layer_of_views,
                     ui_max_layer_records);
        return nullptr;
    }
    // Records move by their fields; the bins' blocks move with them.
    for (u32 i = layer_count; i > at; --i) {
        ui_layer_record_t& to = layers[i];
        ui_layer_record_t& from = layers[i - 1];
        std::swap(to.bin.items, from.bin.items);
        std::swap(to.bin.count, from.bin.count);
        std::swap(to.bin.capacity, from.bin.capacity);
        std::swap(to.bin.dropped, from.bin.dropped);
        to.dirty = from.dirty;
        to.fresh = from.fresh;
        to.layer = from.layer;
        to.reserved = from.reserved;
    }
    ++layer_count;
    ui_layer_record_t& record = layers[at];
    record.bin.clear();
    record.bin.growable = true;
    record.dirty = true;
    record.fresh = true;
    record.layer = layer_of_views;
    record.reserved = 0;
    return &record;
}

void ui_window_t::mark_layer_dirty(const ui_view_t* view)
{
    if (!view) {
        for (u32 i = 0; i < layer_count; ++i) layers[i].dirty = true;
        return;
    }
    if (!view->batched()) return;
    if (ui_layer_record_t* record = find_layer(view->layer, true)) record->dirty = true;
}

void ui_window_t::select_layer(const ui_view_t* view)
{
    ui_layer_record_t* record = view ? find_layer(view->layer, false) : nullptr;
    current_bin = record ? &record->bin : nullptr;
}

void ui_window_t::reorder_view(const ui_view_t* view)
{
    u32 from = view_count;
    for (u32 i = 0; i < view_count; ++i)
        if (views[i].view == view) from = i;
    if (from == view_count || views[from].id == view->id) return;
    ui_view_entry_t entry = views[from];
    entry.id = view->id;
    std::memmove(views + from, views + from + 1, (view_count - from - 1) * sizeof(ui_view_entry_t));
    u32 at = view_count - 1;
    while (at > 0 && views[at - 1].id > entry.id) --at;
    std::memmove(views + at + 1, views + at, (view_count - 1 - at) * sizeof(ui_view_entry_t));
    views[at] = entry;
}

void ui_window_t::capture_events(ui_view_t* view, bool on, bool notify)
{
    if (on) {
        capture_view = view;
        return;
    }
    if (capture_view != view) return;
    capture_view = nullptr;
    if (notify && view) view->notify(ui_notify_capture_end);
}

void ui_window_t::set_focus(ui_view_t* view)
{
    focus_view = view;
}

void ui_window_t::focus()
{
    if (focus_item == item) return;
    ui_window_t* old = ui_window_of(focus_item);
    focus_item = item;
    if (old && old->get_handler()) old->get_handler()->on_wunfocus();
    if (get_handler()) get_handler()->on_wfocus();
}

void ui_window_t::focus(ui_view_t* view)
{
    focus();
    set_focus(view && view->window == this ? view : nullptr);
}

void ui_window_t::layer_change(ui_view_t* view, i32 new_layer)
{
    if (!view || view->layer == new_layer) return;
    mark_redraw(view);
    view->layer = new_layer;
    view->changed(ui_changed_layer);
}

void ui_window_t::mark_redraw(const ui_view_t* view)
{
    for (u32 i = 0; i < view_count; ++i) {
        if (!view) {
            views[i].redraw = true;
            continue;
        }
        if (views[i].id > view->id) break;
        if (views[i].view == view) views[i].redraw = true;
    }
}

void ui_window_t::move_by(f32 dx, f32 dy)
{
    for (u32 i = 0; i < view_count; ++i) views[i].view->offset(dx, dy, 0x3);
}

void ui_window_t::move_to(f32 x, f32 y)
{
    if (!root) return;
    f32 left = 0.0f;
    f32 top = 0.0f;
    root->position(&left, &top);
    const f32 dx = x - left;
    const f32 dy = top - y;   // move_to's y grows downward, the views' upward
    root->offset(dx, dy, 0x3);   // the root is no view of the list
    move_by(dx, dy);
}

ui_rect_t ui_window_t::bounds() const
{
    ui_rect_t out;
    bool any = false;
    if (root) grow_bounds(root, &out, &any);
    return out;
}

bool ui_window_t::handle_event(ui_event_t* event)
{
    if (!root || !event) return false;
    const bool mouse = event->type == ui_ev_mouse_down || event->type == ui_ev_mouse_up || event->type == ui_ev_mouse_move;
    if (mouse) {
        ui_view_t* hit = hit_view(root, event->x, event->y);
        if (hit == root) hit = nullptr;
        // A capturing group still lets its own children have the pointer.
        bool inside_capture = false;
        for (const ui_view_t* v = hit; v && capture_view; v = v->group)
            if (v == capture_view && v != hit) inside_capture = true;
        if ((!capture_view || inside_capture) && hit != hover_view) {
            ui_view_t* old = hover_view;
            hover_view = hit;
            if (old) old->action(old, ui_act_leave, nullptr);
            if (hit && hover_view == hit) hit->action(hit, ui_act_enter, nullptr);
        }
        ui_view_t* target = capture_view && !inside_capture ? capture_view : hit;
        if (!target) {
            if (event->type == ui_ev_mouse_up) press_view = nullptr;
            return false;
        }
        const u32 type = event->type;
        // An inactive view keeps the pointer's events from what lies below it but acts on none:
        // no handling, no mouse actions, no click. One that turned inactive while it held the
        // capture loses it at the release, so that the pointer is free again.
        if (!target->is_active()) {
            if (type != ui_ev_mouse_move) press_view = nullptr;
            if (type == ui_ev_mouse_up && target == capture_view) capture_events(target, false, true);
            return true;
        }
        ui_act_param_t param{};
        param.mouse = {event->buttons, 0, event->x, event->y, -1};
        if (target->handle_event(event)) event->type = ui_ev_none;
        if (type == ui_ev_mouse_down) {
            press_view = target;
            (void)target->action(target, ui_act_mouse_down, &param);
        } else if (type == ui_ev_mouse_up) {
            (void)target->action(target, ui_act_mouse_up, &param);
            if (press_view == target) (void)target->action(target, ui_act_click, &param);
            press_view = nullptr;
        } else {
            (void)target->action(target, ui_act_mouse_move, &param);
        }
        return true;
    }
    const bool joystick = event->type == ui_ev_joy_down || event->type == ui_ev_joy_up;
    if (event->type != ui_ev_key_down && event->type != ui_ev_key_up && !joystick) return false;
    ui_act_param_t param{};
    if (joystick) param.joy = {event->joy_buttons};
    else param.key = {event->key, event->modifiers, event->character};
    const u32 type = event->type;
    bool used = false;
    if (capture_view && capture_view->is_active()) used = capture_view->handle_event(event);
    if (!used && focus_view && focus_view != capture_view && focus_view->is_active())
        used = focus_view->handle_event(event);
    if (!used && hover_view && hover_view != focus_view && hover_view != capture_view && hover_view->is_active())
        used = hover_view->handle_event(event);
    if (!used && type == ui_ev_key_down && event->key == ui_key_tab) {
        ui_view_t* next = next_tab_view(this, focus_view);
        if (next) {
            focus_view = next;
            used = true;
        }
    }
    if (used) event->type = ui_ev_none;
    ui_view_t* source = focus_view ? focus_view : root;
    // Joystick buttons report their press only; keys report both edges.
    if (type == ui_ev_joy_up) return used;
    const i32 code = type == ui_ev_joy_down ? ui_act_joy_button : type == ui_ev_key_down ? ui_act_key_down : ui_act_key_up;
    const bool handled = source->action(source, code, &param);
    return used || handled;
}

void ui_window_t::process()
{
    if (ui_handler_t* h = get_handler()) h->handler();
    if (root && visible) process_tree(root);
}

void ui_window_t::draw(ui_draw_list_t* list)
{
    if (!root) return;
    if (ui_handler_t* h = get_handler()) h->pre_wdraw();
    i32 layer_now = lowest_layer(root);
    for (;;) {
        // The layer's batched views are drawn from its bin, collected again only when something
        // on the layer changed; then the views that draw on their own.
        if (ui_layer_record_t* record = find_layer(layer_now, false)) {
            if (record->dirty) {
                record->bin.clear();
                current_bin = &record->bin;
                collect_tree(root, layer_now);
                current_bin = nullptr;
                record->dirty = false;
                record->fresh = false;
            }
            list->add_list(record->bin);
        }
        draw_tree(root, list, layer_now);
        const i32 next = next_layer(root, layer_now, layer_now);
        if (next == layer_now) break;
        layer_now = next;
    }
    for (u32 i = 0; i < view_count; ++i) views[i].redraw = false;
}

// ---- the registry -----------------------------------------------------------------------------

c_item_t* ui_winsert(const char* group, const char* name, i32 layer, const char* path, bool visible)
{
    const host_api_t* host = tolv_host();
    if (!group || !name || !path || !*path) {
        engine_error("[ui] cannot insert a window without group, name or layout");
        return nullptr;
    }
    if (ui_wget(group, name)) {
        engine_error("[ui] window %s/%s already inserted", group, name);
        return nullptr;
    }
    if (window_count == ui_max_windows) {
        engine_error("[ui] cannot insert window %s/%s (%d windows)", group, name, ui_max_windows);
        return nullptr;
    }
    if (!host->mm_precache || !host->mm_sys_get_new_anitem || !host->ci_dec_refs) return nullptr;
    void* memory = engine_alloc(sizeof(ui_window_t));
    if (!memory) {
        engine_error("[ui] no memory for window %s/%s", group, name);
        return nullptr;
    }
    ui_window_t* window = new (memory) ui_window_t();
    *v_stpncpy(window->group, group, ui_name_size - 1) = '\0';
    *v_stpncpy(window->name, name, ui_name_size - 1) = '\0';
    window->layer = layer;
    window->layout = host->mm_precache(path);
    if (!window->layout || !make_window(window, path)) {
        destroy_window(window);
        return nullptr;
    }
    if (!ops_made_up && host->ci_makeup_ops) {
        host->ci_makeup_ops(&window_ops);
        ops_made_up = true;
    }
    c_item_t* item = host->mm_sys_get_new_anitem(&window_ops, window);
    if (!item) {
        engine_error("[ui] no cache item for window %s/%s", group, name);
        destroy_window(window);
        return nullptr;
    }
    item->flags |= ci_resident;
    item->owner = reinterpret_cast<uintptr_t>(window);
    window->item = item;
    windows[window_count++] = item;   // the item's first reference is the registry's
    if (ui_handler_t* handler = window->get_handler()) {
        handler->window = window;
        handler->window_item = item;
    }
    setup_tree(window->root);
    if (ui_handler_t* handler = window->get_handler()) handler->on_wcreate();
    if (visible && index_of(item) >= 0) (void)ui_wshow(item, 0);
    return item;
}

bool ui_wremove(c_item_t* window)
{
    const i32 at = index_of(window);
    if (at < 0) return false;
    ui_window_t* w = ui_window_of(window);
    if (w && w->visible) (void)ui_whide(window);
    for (i32 i = at + 1; i < window_count; ++i) windows[i - 1] = windows[i];
    --window_count;
    if (splash == window) splash = nullptr;
    if (focus_item == window) focus_item = nullptr;
    drop(&window);
    return true;
}

bool ui_wshow(c_item_t* window, u32 flags)
{
    ui_window_t* w = index_of(window) >= 0 ? ui_window_of(window) : nullptr;
    if (!w) return false;
    if (is_exclusive(w->group)) hide_group_others(window, w->group);
    const bool was_visible = w->visible;
    w->visible = true;
    w->show_flags = flags;
    w->show_stamp = ++show_counter;
    w->mark_redraw(nullptr);
    if (!is_pointer(w) && !(flags & ui_show_world)) w->focus();
    if (!was_visible)
        if (ui_handler_t* h = w->get_handler()) h->on_wshow();
    return true;
}

bool ui_whide(c_item_t* window)
{
    ui_window_t* w = index_of(window) >= 0 ? ui_window_of(window) : nullptr;
    if (!w) return false;
    if (!w->visible) return true;
    w->visible = false;
    if (w->capture_view) w->capture_events(w->capture_view, false, true);
    if (w->hover_view) {
        ui_view_t* old = w->hover_view;
        w->hover_view = nullptr;
        (void)old->action(old, ui_act_leave, nullptr);
    }
    w->press_view = nullptr;
    if (ui_handler_t* h = w->get_handler()) h->on_whide();
    if (focus_item == window) {
        focus_item = nullptr;
        c_item_t* sorted[ui_max_windows];
        const i32 n = sorted_windows(sorted);
        for (i32 i = n; i-- > 0;) {
            ui_window_t* next = ui_window_of(sorted[i]);
            if (is_pointer(next)) continue;
            next->focus();
            break;
        }
        release_sorted(sorted, n);
    }
    return true;
}

c_item_t* ui_wget(const char* group, const char* name)
{
    if (!group || !name) return nullptr;
    for (i32 i = 0; i < window_count; ++i) {
        const ui_window_t* w = ui_window_of(windows[i]);
        if (w && strcasecmp(w->group, group) == 0 && strcasecmp(w->name, name) == 0) return windows[i];
    }
    return nullptr;
}

ui_window_t* ui_window_of(const c_item_t* item)
{
    return item && item->ops == &window_ops ? static_cast<ui_window_t*>(item->data) : nullptr;
}

i32 ui_window_count()
{
    return window_count;
}

c_item_t* ui_window_at(i32 index)
{
    return index >= 0 && index < window_count ? windows[index] : nullptr;
}

void ui_wremove_all()
{
    while (window_count > 0) (void)ui_wremove(windows[window_count - 1]);
    splash = nullptr;
    focus_item = nullptr;
}

c_item_t* ui_wfind(const char* name_and_group)
{
    char name[ui_name_size * 2];
    *v_stpncpy(name, name_and_group ? name_and_group : "", sizeof name - 1) = '\0';
    char* colon = std::strchr(name, ':');
    if (!colon) return nullptr;
    *colon = '\0';
    return ui_wget(colon + 1, name);
}

bool ui_wtoggle(const char* name_and_group)
{
    c_item_t* item = ui_wfind(name_and_group);
    const ui_window_t* w = ui_window_of(item);
    if (!w) {
        engine_error("[ui] no window %s", name_and_group ? name_and_group : "");
        return false;
    }
    return w->visible ? ui_whide(item) : ui_wshow(item, 0);
}

void ui_set_splash(c_item_t* window)
{
    splash = window && index_of(window) >= 0 ? window : nullptr;
}

c_item_t* ui_get_splash()
{
    return splash;
}

ui_window_t* ui_focus_window()
{
    ui_window_t* w = ui_window_of(focus_item);
    return w && w->visible ? w : nullptr;
}

void ui_windows_process()
{
    c_item_t* sorted[ui_max_windows];
    const i32 n = sorted_windows(sorted);
    for (i32 i = 0; i < n; ++i) {
        ui_window_t* w = ui_window_of(sorted[i]);
        if (w && w->visible && index_of(sorted[i]) >= 0 && !w->host_window && !in_world(w)) w->process();
    }
    release_sorted(sorted, n);
}

bool ui_windows_input(ui_event_t* event)
{
    if (!event) return false;
    c_item_t* sorted[ui_max_windows];
    const i32 n = sorted_windows(sorted);
    // Pointer windows and windows in the world take no input: they leave the list.
    i32 kept = 0;
    for (i32 i = 0; i < n; ++i) {
        if (is_pointer(ui_window_of(sorted[i])) || in_world(ui_window_of(sorted[i]))) drop(&sorted[i]);
        else sorted[kept++] = sorted[i];
    }
    i32 modal = -1;
    for (i32 i = kept; i-- > 0 && modal < 0;)
        if (ui_window_of(sorted[i])->show_flags & ui_show_modal) modal = i;
    const bool mouse = event->type == ui_ev_mouse_down || event->type == ui_ev_mouse_up || event->type == ui_ev_mouse_move;
    ui_window_t* target = nullptr;
    if (modal >= 0) {
        target = ui_window_of(sorted[modal]);
    } else if (mouse) {
        for (i32 i = kept; i-- > 0 && !target;) {
            ui_window_t* w = ui_window_of(sorted[i]);
            if (w->host_window) continue;
            if (w->capture_view) target = w;
        }
        for (i32 i = kept; i-- > 0 && !target;) {
            ui_window_t* w = ui_window_of(sorted[i]);
            if (w->host_window || w->layer < 0) continue;
            ui_view_t* hit = hit_view(w->root, event->x, event->y);
            if (hit && hit != w->root) target = w;
        }
    } else {
        target = ui_focus_window();
        if (target && target->host_window) target = target->host_window;
        if (!target && kept > 0) target = ui_window_of(sorted[kept - 1]);
    }
    if (mouse)   // the pointer left every other window
        for (i32 i = 0; i < kept; ++i) {
            ui_window_t* w = ui_window_of(sorted[i]);
            if (w == target || !w->hover_view || w->host_window) continue;
            ui_view_t* old = w->hover_view;
            w->hover_view = nullptr;
            (void)old->action(old, ui_act_leave, nullptr);
        }
    bool used = target ? target->handle_event(event) : false;
    // A key the window with the focus leaves unused goes down to the windows below it, topmost
    // first, until one uses it: an overlay shown last (a weapon's sights) takes the focus but
    // answers no key, and the HUD below it must still see Escape and F5.
    if (!mouse && modal < 0)
        for (i32 i = kept; i-- > 0 && !used;) {
            ui_window_t* w = ui_window_of(sorted[i]);
            if (w == target || w->host_window) continue;
            used = w->handle_event(event);
        }
    release_sorted(sorted, kept);
    return used;
}

void ui_windows_draw(ui_draw_list_t* list)
{
    if (!list) return;
    c_item_t* sorted[ui_max_windows];
    const i32 n = sorted_windows(sorted);
    for (i32 i = 0; i < n; ++i) {
        ui_window_t* w = ui_window_of(sorted[i]);
        if (sorted[i] != splash && !w->host_window && !in_world(w)) w->draw(list);
    }
    if (ui_window_t* s = ui_window_of(splash); s && s->visible) s->draw(list);
    release_sorted(sorted, n);
}

void ui_clipboard_set(const char* text)
{
    *v_stpncpy(clipboard, text ? text : "", sizeof clipboard - 1) = '\0';
}

u32 ui_clipboard_get(char* buffer, u32 size)
{
    const u32 length = static_cast<u32>(std::strlen(clipboard));
    if (buffer && size > 0) *v_stpncpy(buffer, clipboard, size - 1) = '\0';
    return length;
}

void ui_set_screen_size(f32 width, f32 height)
{
    screen_width = width > 0.0f ? width : ui_ref_width;
    screen_height = height > 0.0f ? height : ui_ref_height;
}

void ui_screen_size(f32* width, f32* height)
{
    if (width) *width = screen_width;
    if (height) *height = screen_height;
}

void ui_set_material_size_fn(ui_material_size_fn fn)
{
    material_size = fn;
}

bool ui_material_size(const char* path, i32* width, i32* height)
{
    i32 w = 0;
    i32 h = 0;
    const bool known = path && *path && material_size && material_size(path, &w, &h);
    if (width) *width = known ? w : 0;
    if (height) *height = known ? h : 0;
    return known;
}
