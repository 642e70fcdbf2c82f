// The UI window system: named windows in named groups, each made from a layout script (.esc)
// whose first entity is the window's handler and whose further entities are its views. Windows
// are cache items; the registry holds one reference on each inserted window until ui_wremove.
// The groups "menu" and "menu_tab" show one window at a time. Every frame the client calls
// ui_windows_process, feeds input through ui_windows_input and collects the drawing with
// ui_windows_draw.
#pragma once

#include "tolv/types.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_types.h"

struct c_item_t;
class ui_view_t;
class ui_group_t;
class ui_handler_t;
class ui_draw_list_t;

constexpr i32 ui_name_size = 32;           // group and window names, terminator included
constexpr i32 ui_max_windows = 128;        // windows inserted at one time
constexpr u32 ui_show_modal = 0x20000000;  // show flag (bit 29): the window takes the input alone
constexpr i32 ui_layer_3d = -1;            // layer of 3D windows: drawn into the world, below the 2D UI
constexpr u32 ui_show_world = 0x80;        // show flag (bit 7): the window is drawn into the world by its
                                           //   owner (tolv/ui_world.h), never with the 2D windows, and
                                           //   takes neither keys nor the pointer

// A view of a window's id-ordered list, with its redraw mark.
struct ui_view_entry_t {
    u32 id;              // the view's id when listed
    ui_view_t* view;     // borrowed from item
    c_item_t* item;      // counted: the view's item
    bool redraw;         // the view asked to be drawn again
};

constexpr u32 ui_max_layer_records = 16;   // layers of one window that hold batched views

// The drawing of one layer's batched views, collected when something on the layer changed.
struct ui_layer_record_t {
    ui_draw_list_t bin;   // the views' rendered mark-up; grows when the layer is collected again
    bool dirty;           // must be collected again before it is drawn
    bool fresh;           // made and not yet collected
    i32 layer;
    u32 reserved;         // 0
};

// One window. Owned by its cache item: the window is destroyed when the item's last reference goes.
class TOLV_API ui_window_t {
public:
    char group[ui_name_size];        // window group, compared without regard to case
    char name[ui_name_size];         // window name in its group, compared without regard to case
    i32 layer = 0;                   // drawing layer; higher layers are drawn above and hit first
    bool visible = false;            // shown (ui_wshow) or hidden (ui_whide)
    u32 show_flags = 0;              // flags of the last ui_wshow
    u32 show_stamp = 0;              // order of the last showing; later windows lie above on a layer
    c_item_t* layout = nullptr;      // counted: the layout script's item
    c_item_t* handler = nullptr;     // counted: entity item made from the layout's first entity
    c_item_t* item = nullptr;        // borrowed: the window's own item, which owns this window
    c_item_t* root_item = nullptr;   // counted: the root group's item
    ui_group_t* root = nullptr;      // borrowed from root_item: the view of kind ui_kind_window
    ui_view_entry_t* views = nullptr;   // owned: every view but the root, ordered by id
    u32 view_count = 0;
    u32 view_capacity = 0;
    ui_view_t* focus_view = nullptr;    // borrowed: keys go here first
    ui_view_t* capture_view = nullptr;  // borrowed: takes every mouse event while set
    ui_view_t* hover_view = nullptr;    // borrowed: under the pointer
    ui_view_t* press_view = nullptr;    // borrowed: got the last mouse button down
    ui_window_t* host_window = nullptr; // borrowed: a portal's window hosting this one, or null
    ui_layer_record_t layers[ui_max_layer_records];   // the first layer_count in ascending layer order
    u32 layer_count = 0;
    ui_draw_list_t* current_bin = nullptr;             // borrowed: the bin being filled, or null

    ui_window_t() = default;
    ui_window_t(const ui_window_t&) = delete;
    ui_window_t& operator=(const ui_window_t&) = delete;

    // The handler entity, or null.
    ui_handler_t* get_handler() const;
    // The first view with the id, or null.
    ui_view_t* find_view(u32 view_id) const;
    // Puts a view into the window under group (null: the root) after the given child (null: at
    // the end) and takes a reference on its item. False when out of memory.
    [[nodiscard]] bool insert_view(c_item_t* view_item, ui_group_t* parent, const ui_view_t* after);
    // Takes a view (and its children) out, drops the window's references and tells the parent
    // (changed with ui_changed_children).
    void remove_view(ui_view_t* view);
    // Starts or ends the mouse capture for a view. Ending it notifies the view
    // (ui_notify_capture_end) when notify is set.
    void capture_events(ui_view_t* view, bool on, bool notify);
    // Keys go to this view first; null clears the focus.
    void set_focus(ui_view_t* view);
    // Makes this window the one that receives keys.
    void focus();
    // Makes this window the one that receives keys and the view (one of its own, or null for
    // none) the one that gets them first.
    void focus(ui_view_t* view);
    // Moves a view to another layer.
    void layer_change(ui_view_t* view, i32 new_layer);
    // Marks a view (null: every view) to be drawn again.
    void mark_redraw(const ui_view_t* view);
    // Moves every view of the window by (dx, dy).
    void move_by(f32 dx, f32 dy);
    // Moves every view of the window with its root, so that the root's top-left corner lies at
    // (x, y) as ui_view_t::move_to places it: a group's move_to moves the group alone, this one
    // takes the whole window (an overlay parked off the screen and back).
    void move_to(f32 x, f32 y);
    // The bounds of all views of the window.
    ui_rect_t bounds() const;
    // Routes an event into this window (hover, capture, focus, actions); true when a view used it
    // (for a key: or the handler answered its action as handled).
    bool handle_event(ui_event_t* event);
    // The per-frame operations: the handler's, then every view's.
    void process();
    // Draws the window's visible views, in layer order, into the list.
    void draw(ui_draw_list_t* list);
    // The record of a layer; with create a new one (dirty and fresh) in its place in the order.
    // Null when there is none, or no room for another (reported).
    ui_layer_record_t* find_layer(i32 layer_of_views, bool create);
    // Marks the record of a batched view's layer (null: every record) to be collected again.
    void mark_layer_dirty(const ui_view_t* view);
    // Points current_bin at the bin of the view's layer record, or at nothing.
    void select_layer(const ui_view_t* view);
    // Refreshes the position of view in the id-ordered list after its id changed.
    void reorder_view(const ui_view_t* view);
};

// Inserts a window made from the layout script at path into the group under name and layer,
// shown when visible (with show flags 0). Returns the window's item, borrowed from the registry
// (a caller that keeps it takes its own reference), or null with a message when the name is taken
// in the group, the registry is full, or the layout cannot be loaded or its handler made.
[[nodiscard]] TOLV_API c_item_t* ui_winsert(const char* group, const char* name, i32 layer, const char* path,
                                            bool visible);
// Takes a window out of the registry and drops the registry's reference. False for an item that
// is no inserted window.
TOLV_API bool ui_wremove(c_item_t* window);
// Shows a window with the given flags and makes it the window that receives keys; in the groups
// "menu" and "menu_tab" every other shown window of the group is hidden. ui_show_modal makes it
// take the input alone while it is shown; ui_show_world leaves the focus where it is. Pointer windows (group ui_pointer_group) never take
// the keys or the pointer's clicks: they only draw.
TOLV_API bool ui_wshow(c_item_t* window, u32 flags);
TOLV_API bool ui_whide(c_item_t* window);
// The inserted window of the group and name (both without regard to case), borrowed, or null.
TOLV_API c_item_t* ui_wget(const char* group, const char* name);
// The window of a window item; null for null or any other item.
TOLV_API ui_window_t* ui_window_of(const c_item_t* item);
// Windows inserted and not removed.
TOLV_API i32 ui_window_count();
// The index-th inserted window (insertion order), or null.
TOLV_API c_item_t* ui_window_at(i32 index);
// Removes every inserted window (the UI's shutdown).
TOLV_API void ui_wremove_all();
// The window named "name:group" (as the console writes it: "console:system_02"), or null.
TOLV_API c_item_t* ui_wfind(const char* name_and_group);
// Toggles a window by "name:group" (the console command "ui t console:system_02"): shows it
// when hidden, hides it when shown. False with a message when there is no such window.
TOLV_API bool ui_wtoggle(const char* name_and_group);

// The splash window drawn above everything while a level loads; null for none. The registry does
// not count it: the caller keeps the window inserted while it is the splash.
TOLV_API void ui_set_splash(c_item_t* window);
TOLV_API c_item_t* ui_get_splash();

// The frame of the window system, for the client's UI process. ui_windows_process runs the
// handler and the views of every visible window (hidden windows and those shown in the world get
// no call), in layer order.
TOLV_API void ui_windows_process();
// Routes one event: a modal window takes it alone; mouse events go to the capturing window or
// to the topmost visible window under the pointer; keys go to the focused window, else the
// topmost visible one, and one that window leaves unused goes on to the windows below it,
// topmost first, until one uses it. True when a view used the event.
TOLV_API bool ui_windows_input(ui_event_t* event);
// Draws every visible window in layer order (3D windows first; those shown in the world are
// their owners' to draw), then the splash above all.
TOLV_API void ui_windows_draw(ui_draw_list_t* list);
// The window that receives keys, or null.
TOLV_API ui_window_t* ui_focus_window();

// The screen in pixels (the reference size until set): views snap to its pixels.
TOLV_API void ui_set_screen_size(f32 width, f32 height);
TOLV_API void ui_screen_size(f32* width, f32* height);

// Sizes of materials in texels, as the renderer knows them: the frame and the arrow measure
// their images with it. Set once by the owner of the materials; while unset, no material
// is known.
using ui_material_size_fn = bool (*)(const char* path, i32* width, i32* height);
TOLV_API void ui_set_material_size_fn(ui_material_size_fn fn);
// False (and 0 x 0) for an empty path or a material that cannot be loaded.
TOLV_API bool ui_material_size(const char* path, i32* width, i32* height);

// The clipboard: one text, set and read by the input lines (headless: tests set and read it).
TOLV_API void ui_clipboard_set(const char* text);
// Copies the clipboard into buffer (cut to size - 1, terminated); returns the full length.
TOLV_API u32 ui_clipboard_get(char* buffer, u32 size);
