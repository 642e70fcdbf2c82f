// The UI window registry: named windows in named groups, each made from a layout script (.esc)
// whose first entity is the window's handler. Windows are cache items; the registry holds one
// reference on each inserted window until ui_wremove. The group "menu" shows one window at a time.
#pragma once

#include "tolv/types.h"

struct c_item_t;

constexpr i32 ui_name_size = 32;           // group and window names, terminator included
constexpr i32 ui_max_windows = 128;        // windows inserted at one time
constexpr u32 ui_show_modal = 0x20000000;  // show flag (bit 29): the window takes the input alone

// One window. Owned by its cache item: the window is destroyed when the item's last reference goes.
class TOLV_API ui_window_t {
public:
    char group[ui_name_size];      // window group, compared without regard to case
    char name[ui_name_size];       // window name in its group, compared without regard to case
    i32 layer = 0;                 // drawing layer; higher layers are drawn above
    bool visible = false;          // shown (ui_wshow) or hidden (ui_whide)
    u32 show_flags = 0;            // flags of the last ui_wshow
    c_item_t* layout = nullptr;    // counted: the layout script's item
    c_item_t* handler = nullptr;   // counted: entity item made from the layout's first entity
    c_item_t* item = nullptr;      // borrowed: the window's own item, which owns this window

    ui_window_t() = default;
    ui_window_t(const ui_window_t&) = delete;
    ui_window_t& operator=(const ui_window_t&) = delete;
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
// Shows a window with the given flags; in the group "menu" every other shown window is hidden.
TOLV_API bool ui_wshow(c_item_t* window, u32 flags);
TOLV_API bool ui_whide(c_item_t* window);
// The inserted window of the group and name (both without regard to case), borrowed, or null.
TOLV_API c_item_t* ui_wget(const char* group, const char* name);
// The window of a window item; null for null or any other item.
TOLV_API ui_window_t* ui_window_of(const c_item_t* item);
// Windows inserted and not removed.
TOLV_API i32 ui_window_count();
// Removes every inserted window (the UI's shutdown).
TOLV_API void ui_wremove_all();

// The splash window drawn above everything while a level loads; null for none. The registry does
// not count it: the caller keeps the window inserted while it is the splash.
TOLV_API void ui_set_splash(c_item_t* window);
TOLV_API c_item_t* ui_get_splash();
