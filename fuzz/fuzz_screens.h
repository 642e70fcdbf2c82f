// Set-up of the fuzz targets whose file the game's screens read as well: each screen is made on
// its shipped layout as the game inserts it (its window's creation reads), shown, handed its
// views in order as a player works them, and removed, so that the next input is read afresh. A
// list or drop-down is worked by choosing each of its first rows; any other view is pressed.
// Only views that act inside their own screen are worked, never one that opens another screen or
// starts a hunt.
#pragma once

#include <initializer_list>

#include "fuzz/fuzz_host.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

constexpr u32 fuzz_screen_rows = 4;   // rows chosen of each list or drop-down worked

struct fuzz_screen_t {
    const char* group;                 // the window's group and name, as the game inserts it
    const char* name;
    const char* layout;                // the shipped layout
    std::initializer_list<u32> views;  // views worked after the show, in order
};

// Chooses the first rows of a list or drop-down, or presses any other view, as its handler is
// told of it.
inline void fuzz_work_view(ui_window_t* window, u32 id)
{
    ui_view_t* view = window->root ? window->root->find_component(id, false) : nullptr;
    if (!view) __builtin_trap();   // a view of the shipped layout
    auto* dropdown = dynamic_cast<ui_dropdown_t*>(view);
    ui_list_t* list = dropdown ? dropdown->get_list() : dynamic_cast<ui_list_t*>(view);
    if (list) {
        for (u32 row = 0; row < list->item_count() && row < fuzz_screen_rows; ++row)
            (void)list->select_item(static_cast<i32>(row), true);
        return;
    }
    ui_act_param_t param{};
    if (ui_handler_t* handler = window->get_handler()) (void)handler->handle(view, ui_act_activate, &param);
}

inline void fuzz_screens_run(std::initializer_list<fuzz_screen_t> screens)
{
    for (const fuzz_screen_t& screen : screens) {
        c_item_t* item = ui_winsert(screen.group, screen.name, 0, screen.layout, false);
        ui_window_t* window = ui_window_of(item);
        if (!window) __builtin_trap();   // the shipped layout opens whatever the file holds
        (void)ui_wshow(item, 0);
        for (const u32 id : screen.views) fuzz_work_view(window, id);
        (void)ui_wremove(item);
    }
}
