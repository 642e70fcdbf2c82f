// The editor's draw commands: what an entity's edit_draw hands the editor to draw over its view
// (outlines, links, curves, markers), as commands over one buffer of world points. Entities
// append; the editor reads the commands in order, draws them and clears the list for the next
// frame. The buffers grow while the list is first filled (or once by reserve) and are reused
// after, so a steady frame allocates nothing.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

enum class edit_draw_kind_t : u8 {
    lines = 1,     // a segment for every two points
    strip = 2,     // one line through all points; a closed outline repeats its first point
    markers = 3,   // a mark at every point
};

// One command: a kind, a colour and a run of the list's points.
struct edit_draw_cmd_t {
    edit_draw_kind_t kind;   // what the points make
    u32 colour;              // packed colour word as the entity gives it; the editor draws it as is
    u32 first;               // index of the first point in the list's buffer
    u32 count;               // points [lines: even and >= 2; strip: >= 2; markers: >= 1]
};

class TOLV_API edit_draw_list_t {
public:
    edit_draw_cmd_t* cmds = nullptr;   // owned (host memory): the commands in order [cmd_capacity]
    u32 cmd_count = 0;                 // commands appended since the last clear
    u32 cmd_capacity = 0;
    vec3* points = nullptr;            // owned (host memory): every command's points, world frame
    u32 point_count = 0;               //   [point_capacity]
    u32 point_capacity = 0;

    edit_draw_list_t() = default;
    ~edit_draw_list_t();
    edit_draw_list_t(const edit_draw_list_t&) = delete;
    edit_draw_list_t& operator=(const edit_draw_list_t&) = delete;

    // The points of a command (count of them).
    const vec3* points_of(const edit_draw_cmd_t* cmd) const { return points + cmd->first; }

    // Appends a command of count points, carried into the world by matrix (row vectors; null: the
    // points are in the world already). Refused with a message, the list unchanged, for a count
    // the kind cannot take, missing points, an unknown kind or buffers that cannot grow.
    [[nodiscard]] bool add(edit_draw_kind_t kind, const vec3* given, u32 count, u32 colour,
                           const mat4* matrix = nullptr);
    // The twelve edges of the box [lo, hi] (given on x, y and z) as one lines command: the four
    // of the lower face (y = lo.y), the four of the upper face, then the four uprights. Refused
    // as add is.
    [[nodiscard]] bool add_box(const vec3& lo, const vec3& hi, u32 colour, const mat4* matrix = nullptr);
    // Sizes the buffers for at least this many commands and points; false, reported, when memory
    // is short (the buffers stay as they were).
    [[nodiscard]] bool reserve(u32 cmd_room, u32 point_room);
    // Forgets the commands; the buffers stay for the next frame.
    void clear();
    // Forgets the commands and gives the buffers back.
    void release();
};
