// A view of a UI window: an entity with an id, kind bits, a tooltip, a rectangle and an active
// area in reference coordinates, a layer, show and activate states, and the operations through
// which the window system drives it (per-frame handler, events, actions, changes, drawing).
// Views are made from the entities of a window's layout script and live in cache items that
// their window holds.
#pragma once

#include "tolv/entity.h"
#include "tolv/ui_types.h"

class ui_group_t;
class ui_window_t;
class ui_draw_list_t;
struct gfx_fbuffer_t;

constexpr u32 ui_tooltip_size = 256;   // tooltip text, terminator included

// Bits of ui_view_t::options.
constexpr u8 ui_opt_batched = 0x1;     // the view deposits its drawing in its window's layer buffer
constexpr u8 ui_opt_immediate = 0x2;   // the view draws every frame on its own
constexpr u8 ui_opt_scene = 0x4;       // the view renders a 3D scene into its rectangle (draw_scene)

// Bits of changed(): what changed about a view.
constexpr u32 ui_changed_rect = 0x1;
constexpr u32 ui_changed_area = 0x2;
constexpr u32 ui_changed_content = 0x4;
constexpr u32 ui_changed_children = 0x10;
constexpr u32 ui_changed_layer = 0x20;

// Bits of notify().
constexpr i32 ui_notify_paging_end = 0x4;
constexpr i32 ui_notify_capture_end = 0x8;
constexpr i32 ui_notify_reset = static_cast<i32>(0x80000000u);   // everything must be rendered again

class TOLV_API ui_view_t : public entity_t {
public:
    u32 id = 0;                        // view id from the layout; handlers find views by it
    u32 kind = 0;                      // ui_kind_* bits the view's class ORs in
    char tooltip[ui_tooltip_size];     // hint text shown while the pointer is over the view
    ui_rect_t rect;                    // the view's rectangle
    ui_rect_t area;                    // its active area (hit test); follows the rectangle
                                       //   until set on its own (area_set)
    bool area_set = false;             // the area was given apart from the rectangle
    i32 layer = 0;                     // drawing layer inside the window
    i32 tab = 0;                       // tab order; negative: not reached by Tab
    bool shown = true;                 // its own show state (the parents' may hide it)
    bool active = true;                // its own activation state
    u8 options = 0;                    // ui_opt_* bits
    u8 size_flags = 0;                 // bits a template writes: 1 no width given, 2 no height
    u32 value_marks = 0;               // change marks the exposed-value setters set and the
                                       //   view's next frame consumes (bits are the class's)
    ui_window_t* window = nullptr;     // borrowed: the window whose tree holds the view
    ui_group_t* group = nullptr;       // borrowed: the parent group; null for the window's root

    ui_view_t();

    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "view"; }

    // Shown, with every parent shown and the window visible.
    bool is_visible() const;
    // Active and visible, with every parent active.
    bool is_active() const;
    // Whether the pointer is over the view now.
    bool is_hovered() const;
    void show(bool on);
    void activate(bool on);
    // Moves the rectangle (and area) to a screen position: its left edge to x and its top edge
    // to y, y growing downward from the top of the reference screen (ui_screen_y).
    void move_to(f32 x, f32 y);
    // The screen position move_to takes: the left edge and the top edge, y growing downward.
    void position(f32* x, f32* y) const;
    // The rectangle in screen positions: left and right as they are, top and bottom measured
    // downward from the top of the reference screen (top <= bottom).
    ui_rect_t screen_rect() const;
    // The rectangle in pixels of a screen of the given size, as a viewport: the corner at the
    // left and bottom edges, y growing upward from the bottom of the screen.
    void uiref2view(i32 screen_width, i32 screen_height, i32* x, i32* y, i32* width, i32* height) const;
    // Asks the window to draw the view again.
    void redraw();
    // Moves the rectangle, and the area when it is set apart and flags bit 1 allows it, for a
    // view that moves its rendering along instead of rendering again; reports the change
    // (ui_changed_rect, with ui_changed_area when the area moved) without calling changed().
    void move_rendered(f32 dx, f32 dy, u32 flags);

    // Reports an action upward: the parent group's action, and at the root the handler of the
    // window. Answers whether someone handled it.
    virtual bool action(ui_view_t* source, i32 code, ui_act_param_t* param);
    // An input event routed to the view; answers whether the view used it (the caller clears it).
    virtual bool handle_event(ui_event_t* event);
    // Something about the view changed (ui_changed_* bits).
    virtual void changed(u32 bits);
    // A notification from the window system (ui_notify_* bits).
    virtual void notify(i32 code);
    // Moves the view by (dx, dy); flags bit 2 lets a rendered view keep its rendering.
    virtual void offset(f32 dx, f32 dy, u32 flags);
    // Puts the view's drawing into the frame's draw list (views drawn on their own).
    virtual void draw_view(ui_draw_list_t* list);
    // Renders the view's 3D scene into the frame's render context, in layer order with the
    // quads (views with ui_opt_scene, once a frame while the host draws the UI). The view
    // pushes its own view and viewport and leaves the view stack, the matrices and the viewport
    // as it found them. The base renders nothing.
    virtual void draw_scene(gfx_fbuffer_t* context);
    // Whether the view draws through its layer's bin (batched bit set and the class deposits).
    bool batched() const { return (options & ui_opt_batched) && deposits(); }
    // Whether the class deposits its rendering in its layer's bin; the base draws on its own.
    virtual bool deposits() const;
    // Deposits the view's rendering into the window's current bin when its layer is collected;
    // the base draws the view into it.
    virtual void pml_precache();
    // The view was put into its window: set up what depends on its place.
    virtual void ui_setup();
    // Tab handling: answers whether the view moved the focus for the event.
    virtual bool handle_tab(ui_event_t* event);
};

// A view holding child views, in order.
class TOLV_API ui_group_t : public ui_view_t {
public:
    ui_view_t** children = nullptr;   // owned array of borrowed views (the window holds them)
    u32 child_count = 0;
    u32 child_capacity = 0;

    ui_group_t();
    ~ui_group_t() override;
    const char* get_default_name() const override { return "group"; }

    // Inserts a child after the given one (null: at the end). False when out of memory.
    [[nodiscard]] bool insert_child(ui_view_t* child, const ui_view_t* after);
    // Takes a child out; false when it is none of this group's.
    bool remove_child(const ui_view_t* child);
    // The group itself when the id is its own; else the first view with the id in its tree,
    // depth first, children in order. Without public_only every view of the tree is searched,
    // the parts a component keeps to itself (a drop-down's list, a list's item buttons) too.
    // With public_only nested groups are searched for their public views only, and the first
    // hit counts only when this group accepts the child it came through as public (null
    // otherwise). Null when there is none.
    ui_view_t* find_component(u32 view_id, bool public_only) const;
    // Whether a child may be found by public searches; the base accepts every child.
    virtual bool public_component(const ui_view_t* child) const;
};

// The handler of a window: the first entity of its layout script. It receives the actions of
// the window's views and the window's life events.
class TOLV_API ui_handler_t : public entity_t {
public:
    c_item_t* window_item = nullptr;   // borrowed: the window's item, which owns the handler
    ui_window_t* window = nullptr;     // borrowed: the window

    // The answer to an action of one of the window's views; the base handles nothing.
    virtual bool handle(ui_view_t* view, i32 code, ui_act_param_t* param);
    virtual void on_wcreate();
    virtual void on_wdestroy();
    virtual void on_wshow();
    virtual void on_whide();
    virtual void on_wfocus();
    virtual void on_wunfocus();
    // Before the window's views draw in a frame.
    virtual void pre_wdraw();
};

// The view's exposed values, for derived classes' chains: an array, so that a class's own
// records that point at it are constant data, ready before any code runs.
extern TOLV_API const evalue_def_t ui_view_value_chain[];
TOLV_API const evalue_def_t* ui_view_values();

// Standard handlers of an exposed value that also set a change mark: ui_mark_ops<bit>.
template <u32 bit> bool ui_mark_set(entity_base_t* entity, const evalue_def_t* def, i32 index, const char* text)
{
    if (!me_set(entity, def, index, text)) return false;
    static_cast<ui_view_t*>(entity)->value_marks |= bit;
    return true;
}
template <u32 bit> inline constexpr evalue_ops_t ui_mark_ops = {&ui_mark_set<bit>, &me_get};

// The control callback: classifies an event into ui_ctrl_* bits (activation, directions,
// cancel). Views ask it instead of reading keys themselves.
using ui_ctrl_fn = u32 (*)(const ui_event_t* event);
TOLV_API ui_ctrl_fn ui_get_ctrlcallback();
// The engine's own classification: Enter, the pad's Enter, Space and the first mouse button
// activate; the arrow keys are the directions; Escape cancels.
TOLV_API u32 ui_default_ctrl(const ui_event_t* event);

// Creates a view or handler of a registered class (by name, without regard to case) in a new
// item holding one reference for the caller; null with a message when the class is unknown or
// is no view.
[[nodiscard]] TOLV_API c_item_t* ui_spawn_ci(const char* class_name);
// Initialises a spawned view (its init stages).
TOLV_API bool ui_init_ci(c_item_t* item);
// The view of an item; null for null or an item that holds no view.
TOLV_API ui_view_t* ui_view_of(const c_item_t* item);
