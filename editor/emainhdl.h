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

    emainhdl_t();

    // The labels of the mission objects for the current view; the screen has none to lay out
    // until it lists the mission's objects, so only the request is counted.
    void draw_labels() override;
    // The overview map's marker at the camera's place; the screen has no overview map yet, so
    // only the request is counted.
    void update_map_marker() override;
};
