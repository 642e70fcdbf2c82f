// Trace filters: the record every physics query takes to decide, per candidate geom, whether
// the query skips it, only notes it (touch) or treats it as solid; and the game's filters,
// which test the engine type bits of the entity that owns the candidate.
#pragma once

#include <cstdint>

#include "tolv/types.h"

class cd_geo_t;

// Verdicts of a filter.
constexpr u32 cd_skip = 0;    // the candidate is ignored
constexpr u32 cd_touch = 1;   // reported, does not stop the query
constexpr u32 cd_solid = 2;   // reported and blocks

// (argument, the moving geom or null, the candidate) -> verdict.
using cd_filter_fn = u32 (*)(uintptr_t argument, const cd_geo_t* moving, const cd_geo_t* candidate);

struct cd_filter_t {
    cd_filter_fn callback;    // never null in a filter handed to a query
    uintptr_t argument;       // the callback's own: a mode, or a pointer to its record
};

// Argument of cd_filter_by_mode_ignore.
struct cd_filter_ignore_t {
    u32 mode;                     // mode of cd_filter_by_mode for the others
    u32 count;                    // entries of owners
    void* const* owners;          // owner entities the query passes through; borrowed
};

constexpr u32 cd_filter_mode_count = 14;   // modes 0-13; any higher mode makes every candidate solid

// The physics processor's default until the game sets its own: every candidate is solid.
u32 phys_default_filter(uintptr_t argument, const cd_geo_t* moving, const cd_geo_t* candidate);
// The game's default probe: skips owners of parent type 256 whose user type has 64; else solid.
u32 cd_filter_probe(uintptr_t argument, const cd_geo_t* moving, const cd_geo_t* candidate);
// The game's query modes 0-13 (argument = mode); a candidate without owner is solid.
u32 cd_filter_by_mode(uintptr_t mode, const cd_geo_t* moving, const cd_geo_t* candidate);
// argument = const cd_filter_ignore_t*: skips the listed owners, else cd_filter_by_mode.
u32 cd_filter_by_mode_ignore(uintptr_t record, const cd_geo_t* moving, const cd_geo_t* candidate);

// The static probe filter the game client installs as the processor's default.
extern const cd_filter_t cd_probe_filter;
