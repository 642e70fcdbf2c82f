// The editor main window's opening of the property dialogs of placed objects.
#include "editor/emainhdl.h"

c_item_t* emainhdl_t::open_props(def_obj_t*, i32) { return nullptr; }
