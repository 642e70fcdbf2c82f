// Handler of the mission editor's main window; registered as "ui.handler.edit.main". It holds
// the edited mission open, asks for its password, builds the editor's world from it, drives the
// tools, keys and buttons of the window, opens the property dialogs, and saves, tries out and
// leaves the mission. The editor camera asks it, after each change of the view, to lay out the
// object labels and the overview map's marker again.
#pragma once

#include "actors/actors.h"
#include "editor/edit_node.h"
#include "tolv/bmem_manager.h"
#include "tolv/edit_draw_list.h"
#include "tolv/pml.h"
#include "tolv/vdatalist.h"
#include "tolv/vmath.h"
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

    // Lays out the icons and names of the mission's objects for the current view (counted in
    // label_layouts; emainhdl_objects.cpp).
    void draw_labels() override;
    // Moves the overview map's marker to the camera's place (counted in marker_moves).
    void update_map_marker() override;

    // Another window takes the open property dialog's place (the animal dialog and its script
    // editor hand over to each other): the main window follows that one to see it hidden, and
    // keeps its tool panel hidden meanwhile. Null forgets the open dialog without closing it.
    void hand_over_dialog(c_item_t* dialog);

    // Adds each missing section of "general" to "checkpoints", in the file's order, behind those
    // present; none is replaced. False when the host had no memory (reported).
    [[nodiscard]] static bool add_sections(def_pool_t* pool);

    // Opens the mission of "__context" "edit_params" through the resource cache and keeps it
    // locked until close_mission, with its missing sections added and its numbers held in range
    // as the level load holds them (mission_check_values: each value held is reported with the
    // path, the key and the value as written). False, with a message, when it cannot be read; a
    // mission already open stays open.
    [[nodiscard]] bool open_mission();
    // Lets the open mission go; edits not saved stay only as long as the cache keeps it.
    void close_mission();

    // Makes a record of an object kind at a world position (3 floats) in the open mission:
    // the lowest free index of its section, the kind's keys of creation, at most one start
    // position. Null when no mission is open, for the area's own start position (kind 3) and when
    // the host had no memory (reported).
    def_obj_t* new_record(i32 kind, const f32* position);

    // Saves the mission to its "edit_params" path, enciphered: the open mission as it was edited,
    // else the file as the cache reads it, its numbers held in range first as on opening. A
    // mission whose area name the level refuses is not saved (area_name_usable): the editor
    // builds no world for it and the file stays as it is. False, with a message, on any failure;
    // the file at the path is then as it was and the edited mission stays in memory.
    [[nodiscard]] bool save();
    // Whether the pool's "general"."area" is a name the level takes (mission_area_name_ok); one
    // it refuses is reported as "<file>: general.area = "<value>" is an unusable area name" with
    // the edited path. A pool without "general" or "area" answers true: its callers say what is
    // missing.
    bool area_name_usable(const def_pool_t* pool);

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
    // Sets "referenced" of every trail of the open mission: true when a trail's "bond" names it
    // (without regard to case; "-" names none), else false.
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

    // Opens the property dialog of a placed object's kind (0 animal, 1 script point, 2 start
    // position, 4 container, 5 trail, 6 checkpoint, 7 ambient animal; emainhdl_props.cpp): hides
    // the tool panel, finds or inserts the dialog's window in "edit_dlg", binds it to the object
    // and to this window and shows it. The dialog's window, or null (reported) for an unknown
    // kind or a window that cannot be made.
    c_item_t* open_props(def_obj_t* object, i32 kind);
    // Gives back the objects, the dialog still open, the animal template, the definitions and the
    // mission.
    void on_wdestroy() override;

    // ---- The mission's objects: world building, placement, drags, deletion, labels, lines and
    // ---- the object list (emainhdl_objects.cpp).
    static constexpr u32 label_bytes = 0x20000;    // room of the label buffer
    static constexpr u32 area_view = 500;          // the 3D area view: all mouse work on objects
    static constexpr u32 object_list_view = 450;   // the object list

    bmem_manager_t node_pool;                  // memory of the object nodes, 16 a block
    vdatalist_t objects;                       // edit_node_t records, by kind (list order)
    pml_buffer_t labels;                       // the frame's icons and names; at most label_bytes
    u32 tool = edit_tool_select;               // tool state, edit_tool_*
    edit_node_t* pending_delete = nullptr;     // the node whose deletion is asked; in objects
    edit_node_t* drag = nullptr;               // the node moved or turned; in objects
    f32 map_centre_x = 0.0f;                   // the overview map's centre, reference coordinates
    f32 map_centre_y = 0.0f;
    vec3 wind = vec3(0.0f, 0.0f, -1.0f);       // unit, y 0; mirrored from "general" "wind_dir"
    ui_rect_t wind_marker;                     // the wind marker's 16-unit square on the map
    bool has_map = false;                      // the area has a map rectangle ("map_lim")
    f32 map_lim[4] = {};                       // its world rectangle: x left, x right, z bottom, z top
                                               //   (the smaller z, north, at the top in the shipped areas)
    bool world_built = false;                  // build_world ran to its end
    c_item_t* support = nullptr;               // the editor's support entity; counted
    edit_draw_list_t markers;                  // the frame's draw commands of the level's AI polygons
                                               //   and areas; buffers kept from frame to frame

    // Builds the editor's world from the open mission: the support entity, the map picture, the
    // navigation, the area's map script, the weather and time, one node per record and per start
    // entity of the area, the camera at the centre of the placed objects. False, with a message
    // and nothing built, without a mission, "general" or the area's object.
    [[nodiscard]] bool build_world();
    // Places a new object of a kind where the screen point (reference coordinates) meets the
    // ground: its node in kind order, its editor entity and its record. Null, with the
    // invalid-position box for a refused point, when nothing was made.
    def_obj_t* new_object(f32 x, f32 y, i32 kind);
    // Removes a node's object: its editor entity, the references that name its record ("bond",
    // "mate", "param"), the record and the node. Kind 3 and nodes not in the list are ignored.
    void delete_object(edit_node_t* node);
    // The world position for a kind under a screen point, and whether the kind may stand there.
    [[nodiscard]] bool pick_position(f32 x, f32 y, i32 kind, vec3* out, const def_obj_t* record) const;
    // The first node whose icon (handle false) or orientation handle (handle true) holds the
    // screen point, edges included; null for none.
    edit_node_t* pick_object(f32 x, f32 y, bool handle) const;
    // The mouse work on the area view and the object list's choices; true when the action was
    // the objects' (the window's handle passes every action here after the handler base).
    bool handle_objects(ui_view_t* view, i32 code, ui_act_param_t* param);
    // Sets the wind (made unit with y 0; (0, 0, -1) for none) and places its marker around the
    // map centre; writes "general" "wind_dir" when write is set.
    void set_wind(const vec3& direction, bool write);
    // The overview map's screen step (y growing upward) for a unit step of the ground along x
    // and along z: each +1 or -1 by the way the area's "map_lim" runs across the map, north up
    // (z to -1) for an area without a map, as the area view shows it.
    f32 map_right_per_x() const;
    f32 map_up_per_z() const;
    // Refills the object list with one item per node, sorted by kind, then name without case.
    void refresh_object_list(bool keep_selection);
    // Hands each container's record to its editor entity.
    void update_containers();
    // Gives back every node's editor entity and the support entity, and empties the object list.
    void release_objects();
    // The overlay lines (orientation arrows, trail bonds, circles, mate links, the wind arrow,
    // the outlines of the level's AI polygons and areas) and the labels, below the window's views.
    void pre_wdraw() override;

    u32 label_used = 0;                        // mark-up bytes of the labels laid out this frame

    // The points of a level circle round a centre, its radius at least 50 units, in 2 pi r 0.02
    // segments (1 to 128), the first again at the end; out holds 129. Their number.
    static i32 circle_points(const vec3& centre, f32 radius, vec3* out);

private:
    // A node of a kind for a record (null for kind 3): before the first node of a greater kind
    // when in_kind_order, else at the end. Null when memory ran out (reported).
    edit_node_t* add_node(i32 kind, def_obj_t* record, bool in_kind_order);
    // Clones the kind's editor entity for a node; false, reported, when it cannot.
    bool make_entity(edit_node_t* node);
    // Hands the records to the editor entities of the nodes marked for it, and to every
    // container's with all_containers.
    void update_entities(bool all_containers);
    // A node's world position: its record's "position", the start entity's for kind 3.
    bool node_position(const edit_node_t* node, vec3* out) const;
    bool holds(const edit_node_t* node) const;
    // The camera at the centre of the placed objects, else at the area's start or map middle.
    void start_camera(const game_bridge_t* bridge);
    // Clears what names a deleted record: trails' bonds, animals' mates, script parameters.
    void clear_references(i32 kind, const char* name);
    void set_drag_views(bool active);
    // Asks whether to delete the node's object; the answer is polled each frame.
    void ask_delete(edit_node_t* node);
    // The node of a kind whose record's object name is name (without case), or null.
    const edit_node_t* find_node(i32 kind, const char* name) const;
    void draw_lines();

public:
    // ---- end of the objects' block.

private:
    // Presses a button of the window without its sound, as the player's press would.
    void press(u32 view_id);
    ui_view_t* view_of(u32 view_id) const;
    // The keys of the window: tools, camera levels and the camera's scroll; true when used.
    bool handle_key(bool down, u16 key);
    // The window's buttons (action 2); true when the view was one of them.
    bool handle_button(ui_view_t* view);
    // The password box: opened; polled each frame while the tool state waits for it.
    static void ask_password();
    void poll_password();
    // The delete question, polled while it is asked; Yes deletes the pending object.
    void poll_delete();
    // A property dialog was seen hidden: the list, containers, labels and trail marks are brought
    // up to date, the select tool and the tool panel come back.
    void dialog_closed();
    // Finds or inserts a dialog window of "edit_dlg", binds it to the object and this window,
    // shows it and keeps a reference; caller names the operation in messages.
    c_item_t* show_dialog(const char* caller, const char* name, const char* layout, u32 show_flags, def_obj_t* object,
                          i32 kind);
};
