// The per-level hub of a game world: the level's singleton entities, the editor-visible entity
// lists, the windows the level opened, the view settings, time speed and mode, the scenic-music
// cues and the full-screen colour flash. One bridge belongs to each world process.
#pragma once

#include "module/base/game_world.h"
#include "tolv/types.h"
#include "tolv/vmath.h"
#include "tolv/vptrlist.h"

struct c_item_t;
class entity_proc_t;
class ui_view_t;

// Singleton slots of the bridge, in record order.
enum game_slot_t : i32 {
    slot_avatar,              // the player's avatar; stored by the world's spawn_avatar
    slot_map_script,          // the level's map script entity; stored by the world's spawn_script
    slot_hud,                 // the HUD handler; stored by get_hud
    slot_plant_server,
    slot_environment,
    slot_ai_environment,
    slot_test_range,
    slot_level_ctrl,
    slot_water,
    slot_psm_server,          // static model server
    slot_bits_server,         // impact bits server
    slot_grass,
    slot_antler_server,
    slot_shootables_manager,
    slot_ui_starter,          // the menu scene's camera starter, which the main menu stops and restarts
    game_slot_count
};

// Bridge mode word values.
constexpr i32 bridge_mode_scene = 1;    // non-interactive scene (menus)
constexpr i32 bridge_mode_hunt = 2;     // interactive hunt
constexpr i32 bridge_mode_editor = 3;   // mission editor

constexpr u32 bridge_flag_show_animals = 0x1;   // flags bit 0: the map screen shows the animals
constexpr i32 bridge_flash_text_size = 128;     // mark-up of the flash component
constexpr u32 bridge_flash_view = 1;            // the flash window's text view that draws it

// A place the animals steer clear of; the entity that lists it owns it and takes it out before
// it goes.
struct bridge_obstacle_t {
    vec3 position;      // world units
    u8 obstacle = 0;    // obstacle flag byte; an entry with 0 is passed over
};

class game_bridge_t {
public:
    f32 look_scale = 1.0f;            // mouse-look scale the hunter applies; set by sights overlays
    vptrlist_t ai_polygons;           // editor AI polygons; one reference each
    vptrlist_t ai_areas;              // editor AI areas; one reference each
    vptrlist_t player_starts;         // start entities of the area; one reference each
    vptrlist_t edit_containers;       // editor containers; one reference each
    f32 near_clip = 10.0f;            // world units
    f32 far_clip = 10000.0f;          // world units
    f32 fov = 90.0f;                  // scene field of view, degrees
    f32 fov_1st = 60.0f;              // field of view of first-person arms and items, degrees
    bool draw_enabled = true;         // the scene is rendered only while true
    f32 time_speed = 1.0f;            // the world's clock runs at this speed every frame
    u8 slow = 0;                      // set while a sight overlay holds the view
    u32 flags = 0;                    // bridge_flag_* bits
    bool scene_ready = false;         // play has begun (the hunter's start spin or glimpse is over);
                                      //   the scene render places the sound listener at the camera
                                      //   only while it is set
    bool menu_scene = false;          // set by the main-menu scene
    intptr_t music[3] = {0, 0, 0};    // sound handles: target sighted, animal keys hunter / animal
    c_item_t* slots[game_slot_count] = {};  // counted; null when the level has none
    char area_name[64] = {};          // name given to the world's spawn_script
    c_item_t* camera_override = nullptr;    // counted; the scene is seen from this entity when set
    c_item_t* scene_camera = nullptr;       // counted; the scene is seen from this entity when
                                            //   neither a camera override nor an avatar is set
                                            //   (the camera starter of a front-end scene or the
                                            //   editor); whoever sets it takes the reference
    i32 mode = 0;                     // bridge_mode_* value
    entity_proc_t* world = nullptr;   // the owning world process; locked while the bridge lives
    vptrlist_t windows;               // windows inserted through the bridge; one reference each
    bool closing_windows = false;     // set while remove_all_windows runs: a window hidden then
                                      //   opens no other
    f32 flash_in_rate = -1.0f;        // 1/s, -1 for none
    f32 flash_out_rate = -1.0f;       // 1/s, -1 for none
    u32 flash_colour = 0;             // ARGB, alpha in the top byte
    f32 flash_phase = 0.0f;           // 0 idle, -1..0 fading in, 0..1 shown and fading out
    c_item_t* flasher = nullptr;      // borrowed from the window list: the flash window, or null
    char flash_text[bridge_flash_text_size] = {};  // mark-up the flash component shows
    game_bridge_t* older = nullptr;   // the bridge made before this one that still lives; borrowed
    game_bridge_t* newer = nullptr;   // the bridge made after this one that still lives; borrowed
    // Switches of the animals and the ambient animals. Nothing in the game turns them off yet,
    // so they start on.
    u8 comment_switch = 1;            // the hunter speaks his pending comment on an animal that
                                      //   comes into near view
    u8 ambient_switch = 1;            // the ambient animals server spawns and updates
    u8 scenic_music = 1;              // the danger and chase cues of music may play
    vptrlist_t obstacles;             // bridge_obstacle_t entries; borrowed from the entities that
                                      //   list them

    // A new bridge for the world (null in tests without a world), in host memory; it locks the
    // world and becomes the running bridge. Null, with a message, when memory is short.
    [[nodiscard]] static game_bridge_t* create(entity_proc_t* world);
    // Destroys a bridge made by create; null is ignored.
    static void destroy(game_bridge_t* bridge);
    // The bridge of the running world, or null: the newest bridge still alive. A world ends
    // after the next one starts, so two bridges may overlap; when the newer one goes first,
    // the older one's world runs again.
    static game_bridge_t* running();
    // The game world that owns the bridge, or null (a bridge made without a world).
    game_world_t* owning_world() const { return game_world_of(world); }

    game_bridge_t(const game_bridge_t&) = delete;
    game_bridge_t& operator=(const game_bridge_t&) = delete;

    c_item_t* get(game_slot_t slot) const { return slots[slot]; }
    // The first listed window whose group and name match without regard to case (null matches
    // any); null when none does.
    c_item_t* find_window(const char* group, const char* name) const;

    // Puts an entity in its singleton slot with a reference. A slot already taken is refused
    // with "[game_bridge_t] <kind> already registered"; the first one stays.
    [[nodiscard]] bool register_slot(game_slot_t slot, c_item_t* item);
    // Gives a slot back: empties it and drops its reference when it holds item; false, and
    // nothing changes, when it holds another item or none.
    bool release_slot(game_slot_t slot, c_item_t* item);
    // Entity lists: each takes a reference on the item and appends it.
    bool add_ai_polygon(c_item_t* item);
    bool add_ai_area(c_item_t* item);
    bool add_player_start(c_item_t* item);
    bool add_edit_container(c_item_t* item);

    // Inserts a window shown with the flags (ui_winsert, ui_wshow) and lists it with a
    // reference; the window or null.
    c_item_t* insert_window(const char* group, const char* name, i32 layer, const char* path, u32 show_flags = 0);
    // Inserts a window without showing it and lists it with a reference; the window or null.
    c_item_t* insert_hidden_window(const char* group, const char* name, i32 layer, const char* path);
    // Removes a listed window; a window the bridge did not insert is refused with a message.
    bool remove_window(c_item_t* window);
    // Removes every listed window: the world's end.
    void remove_all_windows();
    // The HUD handler item; with create and no HUD, inserts the HUD window first (in a hunt with
    // the hidden bug report window beside it). Null when the level has no HUD.
    c_item_t* get_hud(bool create);

    // Starts a full-screen colour flash: fade in over in seconds (none when not positive), then
    // fade out over out seconds (held until the next flash when not positive).
    void flash_color(u32 colour, f32 in, f32 out);
    // Makes the flash window, hidden, if it is not made yet, so that the fade at the end of a
    // loading screen reads no layout in the first frame of play; false when it cannot be made.
    bool ready_flash();
    // Advances the flash by dt seconds; the world's handler calls it every frame.
    void update_flash(f32 dt);

private:
    explicit game_bridge_t(entity_proc_t* owner);
    ~game_bridge_t();
    bool add_to(vptrlist_t* list, c_item_t* item);
    void set_flash_text(u32 colour);
    // The flash window's drawing view, or null before the window or its layout exists.
    ui_view_t* flash_view() const;
    void forget_window(c_item_t* window);
    // Lists an inserted window with a reference; removes it and answers null without memory.
    c_item_t* list_window(c_item_t* window);
};
