// What the plant server's targets hold of a loaded server, whatever its input: every instance
// lies in the run of its own cell, once, of a kind the server has; every kind has one to four
// copies; and the disc, stand and collision queries answer inside their buffers.
#pragma once

#include "environment/vegetation/plant_cgrid.h"
#include "environment/vegetation/plant_server.h"
#include "fuzz/fuzz_psm.h"

inline void fuzz_check_plant_server(plant_server_t& s)
{
    fuzz_check_cells(s.cells, s.cell_count, s.inst_total);
    for (u32 i = 0; i < s.inst_total; ++i)
        if (s.insts[i].def >= s.def_count) __builtin_trap();
    for (u32 k = 0; k < s.def_count; ++k)
        if (s.defs[k].inst_count < 1 || s.defs[k].inst_count > plant_max_copies) __builtin_trap();
    vec4 discs[4];
    const vec3 lo(-1e5f, -1e5f, -1e5f), hi(1e5f, 1e5f, 1e5f), at(0, 0, 0), angles(0, 0, 0);
    const i32 n = s.collect_discs(&lo, &hi, discs, 4);
    if (n > 4 || n < -4) __builtin_trap();
    vec3 tree, stand;
    (void)s.find_stand_point(&at, &angles, &tree, &stand);
    s.wind_step(0.1f, 3);
}
