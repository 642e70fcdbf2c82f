// One object of the edited mission as the editor's main window shows it, and the table of the
// kinds of placed objects: their sections, records, flags, editor entities and icons.
#pragma once

#include "tolv/types.h"
#include "tolv/ui_types.h"

struct c_item_t;
class def_obj_t;

// Bits of edit_kind_t::flags and edit_node_t::flags.
constexpr u8 edit_flag_entity = 0x1;   // the node owns an editor entity that stands for it
constexpr u8 edit_flag_turns = 0x2;    // the record has an "orientation", turned by a handle

constexpr f32 edit_icon_half = 8.0f;        // half the side of an icon and of a handle square
constexpr f32 edit_handle_reach = 40.0f;    // from the icon's centre to its handle's centre

// Tool states of the main window: one at a time.
constexpr u32 edit_tool_select = 0x1;
constexpr u32 edit_tool_delete = 0x2;
constexpr u32 edit_tool_animal = 0x4;
constexpr u32 edit_tool_script_point = 0x8;
constexpr u32 edit_tool_start_position = 0x10;
constexpr u32 edit_tool_turn = 0x20;
constexpr u32 edit_tool_move = 0x40;
constexpr u32 edit_tool_password = 0x80;
constexpr u32 edit_tool_wind = 0x100;
constexpr u32 edit_tool_container = 0x400;
constexpr u32 edit_tool_trail = 0x800;
constexpr u32 edit_tool_checkpoint = 0x1000;
constexpr u32 edit_tool_ambient_animal = 0x2000;

// A kind of placed object. Kind 3 is the area's own start position: it has no record and is
// never moved, deleted or opened.
struct edit_kind_t {
    i32 kind;                    // 0 animal .. 7 ambient animal
    const char* section;         // the mission section of its records; null for kind 3
    const char* record;          // the word its records are made with; null for kind 3
    u8 flags;                    // edit_flag_* bits of its nodes
    const char* entity_script;   // script cloned as its editor entity; null for none
    const char* icon;            // material of its icon
    u32 tool;                    // the placement tool state that makes it; 0 for kind 3
};

inline constexpr edit_kind_t edit_kinds[] = {
    {0, "animals", "animal", edit_flag_entity | edit_flag_turns, "/scripts/animals/ai_editor.esc",
     "/materials/ui/icon/e_animal.mat", edit_tool_animal},
    {1, "script_points", "script_point", edit_flag_turns, nullptr, "/materials/ui/icon/e_scriptpoint.mat",
     edit_tool_script_point},
    {2, "start_positions", "start_position", edit_flag_turns, nullptr, "/materials/ui/icon/e_player.mat",
     edit_tool_start_position},
    {3, nullptr, nullptr, 0, nullptr, "/materials/ui/icon/e_player.mat", 0},
    {4, "containers", "container", edit_flag_entity | edit_flag_turns, "/scripts/containers/simple.esc",
     "/materials/ui/icon/e_object.mat", edit_tool_container},
    {5, "trails", "trail", 0, nullptr, "/materials/ui/icon/e_trail.mat", edit_tool_trail},
    {6, "checkpoints", "checkpoint", 0, nullptr, "/materials/ui/icon/e_checkpoint.mat", edit_tool_checkpoint},
    {7, "ambient_animals", "ambient_animal", 0, nullptr, "/materials/ui/icon/e_ambient.mat",
     edit_tool_ambient_animal},
};
constexpr i32 edit_kind_count = 8;

// The row of a kind; null outside 0 .. 7.
inline const edit_kind_t* edit_kind_of(i32 kind)
{
    return kind >= 0 && kind < edit_kind_count ? &edit_kinds[kind] : nullptr;
}
// The kind a placement tool state makes; -1 for any other state.
inline i32 edit_kind_of_tool(u32 tool)
{
    for (const edit_kind_t& row : edit_kinds)
        if (row.tool != 0 && row.tool == tool) return row.kind;
    return -1;
}

// One shown object: a node of the main window's object list, in kind order.
struct edit_node_t {
    u8 kind;                 // 0 .. 7 as edit_kinds
    u8 flags;                // edit_flag_* bits, the kind's
    u8 entity_update;        // the editor entity must take over changed record values
    def_obj_t* record;       // the mission record, changed in place; null for kind 3; borrowed
                             //   from the mission pool
    ui_rect_t label;         // the icon square on screen, reference coordinates; each frame
    ui_rect_t handle;        // the orientation handle's square (edit_flag_turns only)
    c_item_t* entity;        // the editor entity (edit_flag_entity: counted and owned; kind 3:
                             //   the area's start entity, borrowed); null for none
};
