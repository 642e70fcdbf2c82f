// What the static model server's targets hold of a loaded server, whatever its input: every
// instance lies in the run of its own cell, once, and the sphere and collision queries answer
// inside their buffers.
#pragma once

#include "environment/scenery/psm_cgrid.h"
#include "environment/scenery/psm_server.h"
#include "fuzz/fuzz_psm.h"

inline void fuzz_check_psm_server(psm_server_t& s)
{
    fuzz_check_cells(s.cells, s.cell_count, s.instance_count);
    vec4 spheres[4];
    const vec3 lo(-1e5f, -1e5f, -1e5f), hi(1e5f, 1e5f, 1e5f);
    const i32 n = s.collect_spheres(&lo, &hi, spheres, 4);
    if (n > 4 || n < -4) __builtin_trap();
    if (s.cgrid) {
        void* ctx = nullptr;
        (void)s.cgrid->get_tree_in_box(&ctx, &lo, &hi);
        s.cgrid->release_tree(&ctx);
    }
    s.apply_day_night(12.0f * 3600.0f);
}
