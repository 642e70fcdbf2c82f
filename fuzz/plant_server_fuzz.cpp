// libFuzzer target of the plant server's data file ("plant_server.data"): the bytes are loaded by
// a server with the model plug-in bound, "/defs/plant_server.def" (cells of 500) and two kinds
// of the demo model mounted at /defs ("/defs/a.def" a tree with four copies, "/defs/b.def" a
// plant). Whatever the file holds, a loaded server keeps every instance in exactly one cell, and
// its disc, stand and collision queries answer inside their buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "environment/vegetation/plant_cgrid.h"
#include "environment/vegetation/plant_server.h"
#include "fuzz/fuzz_psm.h"

namespace {

void mount_definitions()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_mount_texts("/defs",
                     {{"plant_server.def", "plant_server { grid_size = 500 }\n"},
                      {"a.def", "a { type = \"tree\" inst_count = 4 psx = \"/models/demo.psx\" lod00 = \"default\" "
                                "lod01 = \"body_only\" lod_dist01 = 100 }\n"},
                      {"b.def", "b { type = \"plant\" psx = \"/models/demo.psx\" lod00 = \"1\" decal = \"/m/shadow.mat\" }\n"}});
}

// Every instance sits in the run of its own cell, once.
void check_cells(const plant_server_t& s)
{
    u32 total = 0;
    for (u32 c = 0; c < s.cell_count; ++c) {
        const plant_cell_t& cell = s.cells[c];
        for (u32 k = 0; k < cell.count; ++k)
            if (cell.first[k].cell != static_cast<i32>(c) || cell.first[k].def >= s.def_count) __builtin_trap();
        total += cell.count;
    }
    if (total != s.inst_total) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_psm_with_demo_models();
    mount_definitions();
    if (size > (1u << 20)) return 0;
    plant_server_t server;
    server.set_name(nullptr);
    if (server.load_data(data, static_cast<u32>(size), "/maps/fuzz/plant_server.data")) {
        fuzz_accept();
        check_cells(server);
        for (u32 k = 0; k < server.def_count; ++k)
            if (server.defs[k].inst_count < 1 || server.defs[k].inst_count > plant_max_copies) __builtin_trap();
        vec4 discs[4];
        const vec3 lo(-1e5f, -1e5f, -1e5f), hi(1e5f, 1e5f, 1e5f), at(0, 0, 0), angles(0, 0, 0);
        const i32 n = server.collect_discs(&lo, &hi, discs, 4);
        if (n > 4 || n < -4) __builtin_trap();
        vec3 tree, stand;
        (void)server.find_stand_point(&at, &angles, &tree, &stand);
        server.wind_step(0.1f, 3);
    }
    fuzz_forget_messages();
    return 0;
}
