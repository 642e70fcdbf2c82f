// The map's collision index ("aabb.dat"): the map box, the sector grid and the cells of the
// sectors that have a tree file ("aabb%04x%04x%04x.btr").
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

// The regular grid that cuts the map into sectors.
struct sector_grid_t {
    i32 offset[3];   // added to the floored point before dividing
    i32 size;        // cell edge [>= 1]

    // The cell of p: (floor(p) + offset) / size per axis, truncating toward zero, held within
    // +-2e9; a coordinate that is not a number gives 0.
    void cell_of(const vec3& p, i32 out[3]) const;
};

// A sector's cell, as listed.
struct sector_key_t {
    u16 a, b, c;
};

class aabb_index_t {
public:
    vec3 min;                        // map box, engine frame (mirrored from the file)
    vec3 max;
    sector_grid_t grid{};
    u32 count = 0;                   // N
    sector_key_t* keys = nullptr;    // [count]; owned

    aabb_index_t() = default;
    ~aabb_index_t();
    aabb_index_t(const aabb_index_t&) = delete;
    aabb_index_t& operator=(const aabb_index_t&) = delete;

    // Reads the file's bytes; a damaged file is reported and leaves the index empty.
    [[nodiscard]] bool read(const void* data, size_t size, const char* name);
    void clear();
};

// The file's box convention: corners A and B become (A.x, A.y, -B.z) and (B.x, B.y, -A.z),
// then ordered per component into lo and hi.
void map_mirror_box(const float a[3], const float b[3], vec3* lo, vec3* hi);
