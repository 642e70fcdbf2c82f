// Handler of the mission editor's main window; registered as "ui.handler.edit.main". The editor
// camera asks it, after each change of the view, to lay out the object labels and the overview
// map's marker again. It holds the edited mission open, makes its records and saves it.
#pragma once

#include "actors/actors.h"
#include "ui/toolkit/toolkit.h"

class def_obj_t;
class def_pool_t;

class emainhdl_t : public basehdl_t, public edit_screen_t {
public:
    u32 label_layouts = 0;                // label layouts asked for since the window was made
    u32 marker_moves = 0;                 // marker moves asked for since the window was made
    i32 open_kind = -1;                   // kind of the property dialog last opened, -1 for none
    c_item_t* open_dialog = nullptr;      // window of that dialog while shown; counted (one show reference)
    c_item_t* mission_item = nullptr;     // the edited mission's mapping while it is open; counted and locked
    def_pool_t* mission = nullptr;        // its pool, changed in place by the editor; owned by mission_item

    emainhdl_t();
    ~emainhdl_t() override;
    emainhdl_t(const emainhdl_t&) = delete;
    emainhdl_t& operator=(const emainhdl_t&) = delete;

    // The labels of the mission objects for the current view; the screen has none to lay out
    // until it lists the mission's objects, so only the request is counted.
    void draw_labels() override;
    // The overview map's marker at the camera's place; the screen has no overview map yet, so
    // only the request is counted.
    void update_map_marker() override;

    // Adds each missing section of "general" to "checkpoints", in the file's order, behind those
    // present; none is replaced. False when the host had no memory (reported).
    [[nodiscard]] static bool add_sections(def_pool_t* pool);

    // Opens the mission of "__context" "edit_params" through the resource cache and keeps it
    // locked until close_mission, with its missing sections added. False, with a message, when
    // it cannot be read; a mission already open stays open.
    [[nodiscard]] bool open_mission();
    // Lets the open mission go; edits not saved stay only as long as the cache keeps it.
    void close_mission();

    // Makes a record of an object kind at a world position (3 floats) in the open mission:
    // the lowest free index of its section, the kind's keys of creation, at most one start
    // position. Null when no mission is open, for the area's own start position (kind 3) and when
    // the host had no memory (reported).
    def_obj_t* new_record(i32 kind, const f32* position);

    // Saves the mission to its "edit_params" path, enciphered: the open mission as it was edited,
    // else the file as the cache reads it. False, with a message, on any failure; the file at the
    // path is then as it was and the edited mission stays in memory.
    [[nodiscard]] bool save();

    // Opens the property dialog of a placed object's kind (0 animal, 1 script point, 2 start
    // position, 4 container, 5 trail, 6 checkpoint, 7 ambient animal; emainhdl_props.cpp): hides
    // the tool panel, finds or inserts the dialog's window in "edit_dlg", binds it to the object
    // and to this window and shows it. The dialog's window, or null (reported) for an unknown
    // kind or a window that cannot be made.
    c_item_t* open_props(def_obj_t* object, i32 kind);
    // Gives back the reference of the dialog still open.
    void on_wdestroy() override;
};
