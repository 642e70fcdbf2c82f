// The mission's script points: named places with a radius and an optional facing that the
// mission script sends animals to.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

class def_obj_t;

constexpr u32 ai_script_point_name_size = 64;   // characters with the terminator; longer names are cut
constexpr u32 ai_no_index = 0x7fffffffu;        // "not found" of the name look-ups

// One script point.
struct ai_script_point_t {
    vec3 position;                             // world units
    f32 radius;                                // world units
    vec3 orientation;                          // unit, or all zero when the point has none
    char name[ai_script_point_name_size];      // the mission object's name, cut to 63
};

class ai_script_points_t {
public:
    ai_script_point_t* points = nullptr;   // [count]; owned (host memory)
    u32 count = 0;

    ai_script_points_t() = default;
    ~ai_script_points_t() { clear(); }
    ai_script_points_t(const ai_script_points_t&) = delete;
    ai_script_points_t& operator=(const ai_script_points_t&) = delete;

    // One point per child object of the mission's "script_points", in order: "position",
    // "radius", "orientation" (optional, normalised). Replaces the points held; false (reported)
    // when memory is short, leaving none.
    [[nodiscard]] bool load(const def_obj_t* section);
    // Frees the points.
    void clear();

    // The index of the first point whose name equals name without regard to case; ai_no_index
    // when none does.
    u32 find(const char* name) const;
    // The point of an index, null past the count.
    const ai_script_point_t* get(u32 index) const;
};
