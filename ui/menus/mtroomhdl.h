// Handler of the trophy room ("troom"/"main", opened by the room's camera starter); registered as
// "ui.handler.menu.trophy_room". It shows the hunter's trophies one at a time: the animal posed on
// one of the room's two stands, which the mouse turns the view round, and a panel with the kill's
// data and the antler table. From the main menu it walks the profile's "trophies" and deletes
// them; after a hunt it walks that hunt's "temp_trophies" and copies them into "trophies".
#pragma once

#include "ui/toolkit/toolkit.h"

class def_obj_t;

// Views of "/ui/mtroom.esc".
constexpr u32 mtroom_next_view = 10;
constexpr u32 mtroom_previous_view = 20;
constexpr u32 mtroom_global_view = 21;          // shown only in the global room
constexpr u32 mtroom_hunt_view = 22;            // shown only in the hunt's room
constexpr u32 mtroom_delete_view = 30;
constexpr u32 mtroom_copy_view = 31;            // copies the trophy into the global room; blinks
constexpr u32 mtroom_exit_view = 40;
constexpr u32 mtroom_cheated_view = 50;         // the mark of a trophy taken with the animals shown
constexpr u32 mtroom_caption_view = 90;
constexpr u32 mtroom_species_view = 100;        // also the view a drag turns the animal on
constexpr u32 mtroom_shot_by_view = 110;
constexpr u32 mtroom_distance_view = 120;
constexpr u32 mtroom_kill_zone_view = 130;
constexpr u32 mtroom_time_view = 140;
constexpr u32 mtroom_date_view = 150;
constexpr u32 mtroom_score_view = 160;
constexpr u32 mtroom_weight_view = 170;
constexpr u32 mtroom_left_score_view = 180;
constexpr u32 mtroom_right_score_view = 190;
constexpr u32 mtroom_shots_view = 200;
constexpr u32 mtroom_hits_view = 210;
constexpr u32 mtroom_animal_hits_view = 220;
constexpr u32 mtroom_table_group_view = 230;    // the antler table, shown for measured antlers
constexpr u32 mtroom_table_portal_view = 240;   // its portal; the child's text view is 100

constexpr u32 mtroom_text_size = 256;           // a display text, terminator included
constexpr u32 mtroom_table_size = 2048;         // the antler table's mark-up, terminator included
constexpr f32 mtroom_distance_far = 500.0f;     // world units: the camera's greatest distance
constexpr f32 mtroom_distance_start = 350.0f;   // world units: the least distance a trophy opens at
constexpr f32 mtroom_yards_per_unit = 0.021872265f;    // shown distances are in yards

class mtroomhdl_t : public basehdl_t {
public:
    bool global_room = false;     // the room of the profile's "trophies" (from the main menu)
    bool rotating = false;        // a mouse button turns the view; the window holds the events
    i32 current = -1;             // index of the entry shown in the room's pool, -1 none
    c_item_t* animal = nullptr;   // counted: the trophy animal cloned into the room's world, or null
    intptr_t music = 0;           // the room's music; owned, 0 when the host made none
    f32 blink_phase = 0.0f;       // [0, 1]: the copy button's blink
    bool pending_delete = false;  // the delete question is open and polled

    mtroomhdl_t();
    mtroomhdl_t(const mtroomhdl_t&) = delete;
    mtroomhdl_t& operator=(const mtroomhdl_t&) = delete;

    // Fills display (an object of the caller's) with the texts of a trophy record: species,
    // time, date, hunter, kill zone, weight, score, distance, shots and hits, the spreads and a
    // copy of each antler side with its measures as texts. Does nothing when "/defs/game.def"
    // cannot be mapped. Each text holds at most mtroom_text_size - 1 characters.
    static void fill_trophy_display(const def_obj_t* trophy, def_obj_t* display);
    // The antler table's mark-up from a filled display object, cut to size; false when neither
    // side is measured (nothing is written then).
    static bool antler_table(const def_obj_t* display, char* out, u32 size);

    // The room's pool: the profile's "trophies" in the global room, else "temp_trophies"; null
    // without a profile.
    def_obj_t* trophy_pool() const;
    // The panel and the posed animal for entry index of the pool (-1: the panel emptied).
    void show_trophy(i32 index);

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;

private:
    ui_view_t* find(u32 view_id) const;
    void set_text(u32 view_id, const char* text) const;
    // Views 10 and 20 are offered only while there is another trophy to walk to.
    void update_walk() const;
    // The table's text into the portal's text view, whose frame then reaches as far as the text.
    void show_table(const char* text) const;
    // Sets the animal up from the record and poses it on its stand, the camera round it.
    void pose_animal(def_obj_t* record);
    void poll_delete();
    void copy_to_global();
    void press_exit();
    void end_rotation();
    void blink(f32 dt);
};
