// The editor's property dialog base: the handler that binds one object of the mission to a dialog
// and to the editor window that opened it; every property dialog and pop-up derives from it.
#pragma once

#include "ui/toolkit/toolkit.h"

struct c_item_t;
class def_obj_t;
class def_pool_t;

// A dialog edits its bound object in place: it reads the keys in on_wshow and writes each change
// at once in handle, so the mission in memory is its model and there is no cancel. Hiding the
// window unbinds it; the window is kept and bound anew by the next open of its kind.
class eprophdl_t : public basehdl_t {
public:
    def_obj_t* bound = nullptr;        // the mission object edited; null while unbound; borrowed
    c_item_t* game_defs = nullptr;     // "/defs/game.def" from the cache while the window lives; counted
    c_item_t* owner = nullptr;         // handler item of the window that opened the dialog; borrowed

    eprophdl_t();

    // Takes "/defs/game.def" for the look-ups of the derived dialogs.
    void on_wcreate() override;
    // Unbinds and gives the game definitions back.
    void on_wdestroy() override;
    // Unbinds, so that a late change writes nothing.
    void on_whide() override;
    // Hints go to the owner's hint line; without an owner they are dropped.
    void show_hint(const char* text) override;

    // Binds the dialog to an object and the handler item of the window that opens it (the
    // second binding replaces the first).
    void bind(def_obj_t* object, c_item_t* owner_item);
};
