// The menus' way to another screen: a window of the running level shown again, or inserted from
// its layout when the level has none of that name yet.
#pragma once

#include "ui/toolkit/toolkit.h"

// Shows the window group/name with the show flags: the one the bridge lists, else the one the
// window system holds, else a new one inserted through the bridge from the layout on the layer.
// Null, reported under the caller's name (who), when there is no running world to insert it in
// or the insertion fails.
c_item_t* menu_show_window(const char* who, const char* group, const char* name, const char* layout,
                           i32 layer = 0, u32 flags = 0);

// The equipment screens a game-mode screen opens.
enum class menu_gear_t { weapons, items, camos };

// Opens an equipment screen that returns to the caller's screen by return_code (the screens'
// return-code table).
void menu_open_gear(const char* who, menu_gear_t gear, i32 return_code);

// Leaves a screen: in the editor's world the screen's window is hidden and the editor's main
// window shown again, elsewhere the main menu.
void menu_go_back(const char* who, c_item_t* window);
