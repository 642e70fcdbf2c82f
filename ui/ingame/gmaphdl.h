// Handler of the in-game area map, registered as "ui.handler.ingame.map" with the layout
// "/ui/gmap.esc": the level's map markers as 32 x 32 icons over the area's picture (view 10),
// held in the icon views of group 100 (ids from 1000, made as needed and reused), the moving
// ones kept up to date 20 times a second while the map is open; F7 sets one of the player's own
// marks where he stands, F8 clears them all.
#pragma once

#include "tolv/vmath.h"
#include "ui/toolkit/toolkit.h"

class map_markers_t;

constexpr u32 gmap_panel_view = 10;            // the area's picture; its rectangle is the panel
constexpr u32 gmap_icon_group = 100;           // holds the icon views
constexpr u32 gmap_first_icon = 1000;          // view id of the first marker's icon
constexpr u16 gmap_key_mark = 0x41;            // F7: a mark where the hunter stands
constexpr u16 gmap_key_clear = 0x42;           // F8: the marks go
constexpr f32 gmap_icon_size = 32.0f;          // reference units across an icon
constexpr f32 gmap_icon_half = 16.0f;          // centres an icon on its point
constexpr f32 gmap_update_period = 0.05f;      // s between two updates of the moving icons
constexpr f32 gmap_mark_near_sq = 250000.0f;   // squared world units (500): a mark is too near
constexpr f32 gmap_wide_lim = 100000.0f;       // world units each way without an area's window
constexpr i32 gmap_picture_text_size = 128;    // mark-up of the area's picture
constexpr const char* gmap_mark_icon = "/materials/ui/icon/b_checkpoint.mat";
constexpr const char* gmap_default_area = "az";
constexpr const char* gmap_too_near = "@@g_mp_mark2near@@";

class gmaphdl_t : public basehdl_t {
public:
    f32 map_lim[4] = {-gmap_wide_lim, gmap_wide_lim, gmap_wide_lim, -gmap_wide_lim};
                                 // world window of the picture: x at the left edge, x at the
                                 //   right edge, z at the bottom edge, z at the top edge (north,
                                 //   the smaller z, up in the shipped areas)
    f32 panel[4] = {};           // view 10's rectangle where it stood when the icons were last
                                 //   placed: left x, right x, bottom y, top y; y grows downward
                                 //   from the top of the screen
    f32 update_time = 0.0f;      // s to the next update of the moving icons

    gmaphdl_t();

    // Reads the area's window and picture from "/defs/game.def" (the context's "area", "az" by
    // default), the panel, builds the icons and places the moving ones.
    void on_wshow() override;
    // Per frame: while the window is visible, the moving icons every gmap_update_period.
    void handler() override;
    // Key-up of F7 and F8: the player's marks; both answer true.
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;

    // Moves the icon view so that its centre lies on the world position's point of the panel.
    // False (the view left where it is) when the area's window has no width or no depth.
    bool place_icon(ui_view_t* icon, const vec3& position) const;
    // Pairs the markers with the icon views of group 100 in list order (views made while there
    // are too few), writes each marker's view id and icon, places and shows the still ones.
    void build_icons();
    // Places the icons of the markers that follow their entities; the animals' are shown only
    // while the bridge lets the map show them.
    void update_icons();

private:
    // Reads the panel from view 10 as it stands now. The icons are placed on the picture where
    // it is: the menu parks the whole window below the screen while it suspends the map, and the
    // icons that follow their entities go with it instead of staying where the map was.
    void read_panel();
    // The level's markers, or null while there is no level controller.
    static map_markers_t* markers();
    // Shows the material as the area's picture in view 10 (nothing for an empty path).
    void show_picture(const char* material) const;
    // Adds a mark at the avatar's feet unless one of the player's marks is near; true when added.
    bool add_player_mark();
};
