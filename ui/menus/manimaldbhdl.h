// Handler of the animal database ("animaldb"/"main" from "/ui/manimaldb.esc", opened by the
// scene's camera starter), registered as "ui.handler.menu.animaldb": the species list of
// "/defs/game.def", the name and descriptions of the species the running scene shows, up to
// three kinds of its animals viewed in turn, the camera turned or zoomed by dragging over the
// scene, and another species' own scene started from the list.
#pragma once

#include "ui/toolkit/toolkit.h"

class def_pool_t;

// Views.
constexpr u32 manimaldb_kind1_view = 10;      // kind buttons: kinds 1, 2 and 3
constexpr u32 manimaldb_kind2_view = 20;
constexpr u32 manimaldb_kind3_view = 25;
constexpr u32 manimaldb_style_view = 22;      // takes the value "20" at creation
constexpr u32 manimaldb_list_view = 30;       // the species list
constexpr u32 manimaldb_exit_view = 40;       // ends the scene (accept sound)
constexpr u32 manimaldb_scene_view = 100;     // the area the mouse drags the camera over
constexpr u32 manimaldb_desc0_view = 110;
constexpr u32 manimaldb_desc1_view = 120;     // inside the portal
constexpr u32 manimaldb_name_view = 130;
constexpr u32 manimaldb_portal_view = 140;

constexpr u32 manimaldb_item_size = 512;      // a list item's mark-up or text, terminator included
constexpr u32 manimaldb_command_size = 256;   // the "start" line of a species' scene
constexpr i32 manimaldb_game_type = 10;       // the context's "game_type" of the animal database

class manimaldbhdl_t : public basehdl_t {
public:
    c_item_t* defs_item = nullptr;   // counted and locked while the window exists: "/defs/game.def"
    def_pool_t* defs = nullptr;      // borrowed from defs_item's data while it is locked; null
                                     //   when the file did not load
    i32 species = -1;                // "index" of the species the scene shows; -1 until the
                                     //   scene's animal has been identified
    i32 shown_kind = 1;              // 1, 2 or 3
    u8 dragging = 0;                 // a mouse button held on the scene turns or zooms the camera
    char hint[manimaldb_item_size];  // the hovered species' name, the hint shown for it

    manimaldbhdl_t();

    // Identifies the scene's species once its animal is there.
    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;
    // The hovered species' name: its item's text up to the first '|'.
    const char* get_hint_text(ui_view_t* view, ui_act_param_t* param) override;

private:
    ui_view_t* find(u32 view_id) const;
    void set_text(u32 view_id, const char* text) const;
    void fill_species();
    void identify();
    void show_species_texts();
    void start_scene(const char* item_text);
    void end_drag();
};
