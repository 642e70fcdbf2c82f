// Handler of the mission editor's main window; registered as "ui.handler.edit.main". It holds
// the edited mission open, asks for its password, builds the editor's world from it, drives the
// tools, keys and buttons of the window, opens the property dialogs, and saves, tries out and
// leaves the mission. The editor camera asks it, after each change of the view, to lay out the
// object labels and the overview map's marker again.
#pragma once

#include "actors/actors.h"
#include "ui/toolkit/toolkit.h"

class def_obj_t;
class def_pool_t;

// View ids of "/ui/emain.esc" that the window's own half uses.
constexpr u32 emain_tool_panel_view = 5;      // hidden while a property dialog is open
constexpr u32 emain_map_view = 10;            // the overview map: its rectangle gives the map centre
constexpr u32 emain_marker_view = 30;         // the camera's marker on the overview map
constexpr u32 emain_drag_view = 90;           // inactive during a drag
constexpr u32 emain_select_view = 100;        // the tools 100 to 180, in the order of emain_tools
constexpr u32 emain_camera_view = 200;        // camera levels 0 to 3: 200, 210, 220, 230
constexpr u32 emain_panel_button_view = 300;  // shows view 400 while checked
constexpr u32 emain_save_view = 320;
constexpr u32 emain_try_view = 330;
constexpr u32 emain_leave_view = 340;
constexpr u32 emain_panel_view = 400;
constexpr u32 emain_general_view = 410;       // the general, goal and gear dialogs: 410, 420, 430
constexpr u32 emain_list_button_view = 440;   // shows view 460 while checked
constexpr u32 emain_list_panel_view = 460;

constexpr i32 emain_game_type = 11;           // "__context" "game_type" while the editor runs
constexpr i32 emain_test_game_type = 5;       // a mission started from the editor's world

class emainhdl_t : public basehdl_t, public edit_screen_t {
public:
    c_item_t* game_defs = nullptr;        // "/defs/game.def" from window creation to destruction; counted
    c_item_t* container_defs = nullptr;   // "/defs/containers.def", the same; counted
    c_item_t* animal_template = nullptr;  // the editor animal cloned in the world at creation; counted, or null
    bool returning = false;               // hidden for a test hunt: the next show only brings the view back
    bool opened = false;                  // the first show opened the mission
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

    // Leaves the editor for the missions menu: queues "menu" with "mission" and the edited path as
    // one console word. False, reported, when there is no path or it does not fit a command.
    bool leave() const;
    // Tries the mission out: stores the camera's place and level in the profile's "editor", saves,
    // hides the editor and shows the missions screen, which starts the saved mission with game
    // type 5. A failed save keeps the editor open. False when the editor stays.
    bool try_mission();
    // Opens the general (410), goal (420) or gear (430) dialog bound to its mission section. The
    // dialog's window, or null (reported).
    c_item_t* open_section(u32 view_id);
    // Sets "referenced" of every trail of the open mission: true when another trail's "bond" names
    // it (without regard to case), else false.
    void mark_referenced_trails();

    void handler() override;
    intptr_t mem_move(intptr_t delta) override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    // The first show opens the mission, places the wind and asks for the password or builds the
    // world; the show after a test hunt abandoned in the menus only brings the view back.
    void on_wshow() override;
    // Releases the objects' editor entities, unless the window hides for a test hunt.
    void on_whide() override;

    // The editor camera of the running world (the bridge's scene camera), or null.
    static edit_starter_t* camera();
    // Presses a button of the window without its sound, as the player's press would.
    void press(u32 view_id);
    ui_view_t* view_of(u32 view_id) const;
    // The keys of the window: tools, camera levels and the camera's scroll; true when used.
    bool handle_key(bool down, u16 key);
    // The window's buttons (action 2); true when the view was one of them.
    bool handle_button(ui_view_t* view);
    // Opens the password box; polls it; polls the delete question; sees a dialog closed.
    static void ask_password();
    void poll_password();
    void poll_delete();
    void dialog_closed();
    // Finds or inserts a dialog window of "edit_dlg", binds it to the object and this window,
    // shows it and keeps a reference; caller names the operation in messages.
    c_item_t* show_dialog(const char* caller, const char* name, const char* layout, u32 show_flags, def_obj_t* object,
                          i32 kind);

    // Opens the property dialog of a placed object's kind (0 animal, 1 script point, 2 start
    // position, 4 container, 5 trail, 6 checkpoint, 7 ambient animal; emainhdl_props.cpp): hides
    // the tool panel, finds or inserts the dialog's window in "edit_dlg", binds it to the object
    // and to this window and shows it. The dialog's window, or null (reported) for an unknown
    // kind or a window that cannot be made.
    c_item_t* open_props(def_obj_t* object, i32 kind);
    // Gives back the reference of the dialog still open.
    void on_wdestroy() override;
};
