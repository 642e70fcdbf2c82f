// The base of the front end's two browsing screens, the weapon catalogue and the map
// database: a definition pool of their own that they fill when made and empty when their window
// goes, the way back to the main menu (or to the editor's window while the menus run in the
// editor's world) and the view look-ups they share.
#pragma once

#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

constexpr u32 mbrowser_back_view = 1;   // back to the main menu

class mbrowserhdl_t : public basehdl_t {
public:
    def_pool_t defs;   // copies of the definitions the screen pages through; owned

    // The base's, then the pool is emptied.
    void on_wdestroy() override;

protected:
    mbrowserhdl_t() = default;

    // The view of the window with the id, searched through its groups; null when missing.
    ui_view_t* view_of(u32 view_id) const;
    // Writes the text into a text or button view ("value", else "text").
    void set_view_text(u32 view_id, const char* text) const;
    // Escape presses the back button (back to the menu when there is none).
    void press_back();
    // Shows "menu"/"main"; in the editor's world hides this window and shows "edit"/"menu".
    void go_back();
};
