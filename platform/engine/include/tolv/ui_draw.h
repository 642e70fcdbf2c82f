// What the UI draws in one frame: a list of quads (glyphs and images) with the view and window
// they come from, sized once, cleared every frame. The graphics back end turns the list into
// render items; tests read it.
#pragma once

#include "tolv/pml.h"
#include "tolv/types.h"

// One drawn quad.
struct ui_draw_item_t {
    pml_quad_t quad;       // moved to its place on the screen
    const char* src;       // borrowed: the image's material path, or null for a glyph; valid
                           //   until the buffer it came from is rendered again
    u32 view_id;           // the view that drew it
    i32 window_layer;      // the window's layer
    bool turned;           // corners below hold a turned quad (quad.box is their bounds)
    f32 corner_x[4];       // turned quads: corners in the order of the texture's top-left,
    f32 corner_y[4];       //   top-right, bottom-right, bottom-left
};

class ui_view_t;

constexpr u32 ui_max_view_passes = 16;   // 3D passes of views one frame draws; more are dropped

// A view's 3D pass in the frame: the view renders its scene after the quads before first_quad
// and before the rest, so that its model lies in layer order with the quads.
struct ui_view_pass_t {
    ui_view_t* view;       // borrowed: valid while the frame's list is handed to the host
    u32 first_quad;        // quads of the list drawn before the pass
};

class TOLV_API ui_draw_list_t {
public:
    ui_draw_item_t* items = nullptr;   // owned (host memory)
    u32 count = 0;
    u32 capacity = 0;
    u32 dropped = 0;                   // quads that did not fit this frame
    bool growable = false;             // grows to take what is added (layer bins, filled only
                                       //   when their layer changed); a frame's list does not
    ui_view_pass_t passes[ui_max_view_passes];   // the views' 3D passes, in drawing order
    u32 pass_count = 0;

    ui_draw_list_t() = default;
    ui_draw_list_t(const ui_draw_list_t&) = delete;
    ui_draw_list_t& operator=(const ui_draw_list_t&) = delete;
    ~ui_draw_list_t();

    // Sizes the list once; false when out of memory.
    [[nodiscard]] bool reserve(u32 quads);
    void clear()
    {
        count = 0;
        dropped = 0;
        pass_count = 0;
    }
    // Puts a view's 3D pass after the quads added so far; a pass that does not fit is counted in
    // dropped.
    void add_pass(ui_view_t* view);
    // Adds the visible quads of a buffer moved by (dx, dy); what does not fit is counted in
    // dropped.
    void add_buffer(const pml_buffer_t& buffer, f32 dx, f32 dy, u32 view_id, i32 window_layer);
    // The same, growing the list to take them all (for lists filled when their content changes,
    // never per frame); false when out of memory.
    [[nodiscard]] bool append_buffer(const pml_buffer_t& buffer, f32 dx, f32 dy, u32 view_id, i32 window_layer);
    // Adds every item of another list.
    void add_list(const ui_draw_list_t& other);
    // Adds one image quad given by its four corners (texture top-left, top-right, bottom-right,
    // bottom-left), for views that turn their images.
    void add_turned(const f32 x[4], const f32 y[4], const char* src, u32 color, u32 view_id, i32 window_layer);
    // The glyphs drawn by one view, in order, lines apart by '\n' (cut to size - 1); the length.
    u32 text_of(u32 view_id, char* out, u32 size) const;
    // Quads drawn by one view.
    u32 count_of(u32 view_id) const;
};
