// A closed polygon of the mission editor ("ai.polygon", default name "ai_polygon") that tells
// how the navigation ground inside it is to be treated: its kinds use the numbers of the
// navigation mesh's cell types. It joins the bridge's list of AI polygons when initialised; the
// mesh the game reads is prepared outside the program from such polygons. In the editor its
// corners can be dropped onto the ground, and it draws its outline with a tick on every edge
// pointing to the side it calls inside.
#pragma once

#include "module/base/object_e.h"
#include "tolv/evalue.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

// Kinds of a polygon ("type").
constexpr i32 ai_polygon_normal = 1;
constexpr i32 ai_polygon_forbidden = 2;
constexpr i32 ai_polygon_water = 3;
constexpr i32 ai_polygon_mountain = 4;
constexpr i32 ai_polygon_points = 5;

constexpr f32 ai_polygon_corner_offset = 64.0f;   // a second corner lies this far along x and z
constexpr f32 ai_polygon_drop_reach = 100000.0f;  // the ground trace runs this far up and down
constexpr f32 ai_polygon_drop_lift = 100.0f;      // a dropped corner stands this far above the hit
constexpr f32 ai_polygon_tick_length = 0.3f;      // a tick is this share of its edge's length
constexpr i32 ai_polygon_selected = 1;            // edit state of the selected entity

class ai_polygon_t : public object_e {
public:
    ev_array_t point_pos;                 // vec3 corners in order, world units; "point_pos"
    i32 type = ai_polygon_forbidden;      // ai_polygon_* kind; "type"
    bool inside = true;                   // which side of the outline is the inside; "inside"
    bool drop = true;                     // new or moved corners are dropped onto the ground; "drop"
    u8 winding = 0;                       // 1 when the corners' signed turns (from +x toward +z
                                          //   positive) sum below 0, else 0

    // Exposed values in order: "point_pos", "type", "inside", "drop", then object_e's.
    static const evalue_def_t defs[];
    // The kinds' names and numbers.
    static const evalue_enum_t kinds[];

    // Off the world's draw list: the polygon is the editor's only.
    ai_polygon_t();

    const evalue_def_t* get_evalue_root() const override { return defs; }
    const char* get_default_name() const override { return "ai_polygon"; }
    // Every stage of object_e; at stage 10 the winding and the bridge's AI polygons.
    i32 init(i32 stage) override;
    // The closed outline in the kind's colour (a "points" polygon only while selected), then a
    // tick on each edge of non-zero length unless the polygon has a single corner.
    void edit_draw(i32 edit_state, edit_draw_list_t* list) override;
    // The newest corner from its neighbours (new_corner).
    void edit_set_initial() override;
    // The winding.
    void edit_init() override;
    // A changed corner is dropped onto the ground when "drop" is set, and the winding follows
    // every change of "point_pos"; true when the corner was moved.
    bool edit_val_changed(const char* value_name, i32 index, const char* old_text, const char* new_text,
                          edit_trace_fn trace, edit_move_fn move) override;
    // The corners' component-wise minimum and maximum; false for an empty polygon.
    bool edit_get_range(vec3* min, vec3* max) const override;

    // ---- queries ----
    u32 corner_count() const { return point_pos.count; }
    const vec3& corner(u32 i) const { return *point_pos.at<vec3>(i); }
    // The outline's colour by kind.
    u32 colour() const;
    // The winding byte the corners give: the signed turning angles summed over every corner,
    // each between the incoming and the outgoing edge in the horizontal plane; 1 when the sum
    // is below 0.0.
    u8 compute_winding() const;

    // ---- changes ----
    // Sets corner i from the others: with one corner, the polygon's position moved by 64 in x
    // and z; with two, a copy of the other corner; else the middle of the corners before and
    // after it (wrapping). False past the last corner.
    bool new_corner(u32 i);
    // Traces straight through corner i with the editor's trace and puts the corner 100 above
    // the ground it hits; false when nothing is hit (the corner stays).
    bool drop_corner(u32 i, edit_trace_fn trace);
};
