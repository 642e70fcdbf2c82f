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
