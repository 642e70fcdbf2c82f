// Handler of the mission editor's main window; registered as "ui.handler.edit.main". The editor
// camera asks it, after each change of the view, to lay out the object labels and the overview
// map's marker again.
#pragma once

#include "actors/actors.h"
#include "ui/toolkit/toolkit.h"

class emainhdl_t : public basehdl_t, public edit_screen_t {
public:
    u32 label_layouts = 0;    // label layouts asked for since the window was made
    u32 marker_moves = 0;     // marker moves asked for since the window was made
    i32 open_kind = -1;                   // kind of the property dialog last opened, -1 for none
    c_item_t* open_dialog = nullptr;      // window of that dialog while shown; counted (one show reference)

    emainhdl_t();

    // The labels of the mission objects for the current view; the screen has none to lay out
    // until it lists the mission's objects, so only the request is counted.
    void draw_labels() override;
    // The overview map's marker at the camera's place; the screen has no overview map yet, so
    // only the request is counted.
    void update_map_marker() override;

    // Opens the property dialog of a placed object's kind (0 animal, 1 script point, 2 start
    // position, 4 container, 5 trail, 6 checkpoint, 7 ambient animal; emainhdl_props.cpp): hides
    // the tool panel, finds or inserts the dialog's window in "edit_dlg", binds it to the object
    // and to this window and shows it. The dialog's window, or null (reported) for an unknown
    // kind or a window that cannot be made.
    c_item_t* open_props(def_obj_t* object, i32 kind);
    // Gives back the reference of the dialog still open.
    void on_wdestroy() override;
};
