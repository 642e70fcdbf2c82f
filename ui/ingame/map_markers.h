// What the area map asks of the level: its markers in list order (the map writes each one's
// icon view id into the record) and the player's own marks. The level controller implements it;
// the map finds it on the entity of the bridge's level-controller slot, the one place it is
// looked up.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;

// Marker kinds as the map draws them.
constexpr u8 map_kind_objective = 0;   // a ring round the icon, at its stored position
constexpr u8 map_kind_mark = 1;        // the player's own marks, at their stored positions
constexpr u8 map_kind_moving = 2;      // follows its entity, above the other icons
constexpr u8 map_kind_animal = 3;      // follows its entity while the bridge lets the map show animals

// One marker as the map reads it. Valid during the visit only: the record stays the level's.
struct map_marker_ref_t {
    vec3 position;            // world units: the stored position
    const char* icon;         // material path of the icon; borrowed, never null
    u8 kind;                  // map_kind_*; other kinds are never shown
    c_item_t* item;           // the marked entity or null; borrowed
    i32* view_id;             // the record's icon view id, written by the map (0: none)
};

class map_marker_visitor_t {
public:
    virtual void visit(const map_marker_ref_t& marker) = 0;

protected:
    ~map_marker_visitor_t() = default;
};

class map_markers_t {
public:
    map_markers_t(const map_markers_t&) = delete;
    map_markers_t& operator=(const map_markers_t&) = delete;

    // Hands every marker to the visitor, in list order.
    virtual void visit_markers(map_marker_visitor_t& visitor) = 0;
    // A marker without an entity; false when the list has no memory (reported there).
    virtual bool add_mark(const vec3& position, const char* icon, u8 kind) = 0;
    // Removes every marker of the kind.
    virtual void remove_marks(u8 kind) = 0;

protected:
    map_markers_t() = default;
    ~map_markers_t() = default;   // the level controller is destroyed as the entity it is
};
