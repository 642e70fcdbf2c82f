// libFuzzer target of the static model server's entity text: the bytes are read as an entity
// script, and the exposed values of its first "psm.server" entity are set on a server, which then
// loads, with the model plug-in bound and two model definitions of the demo model mounted at
// /psm ("/psm/a.def" with a second level, "/psm/b.def" without). Whatever the arrays hold, a
// loaded server keeps every instance in exactly one cell, and its sphere and collision queries
// answer inside their buffers.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "environment/scenery/psm_cgrid.h"
#include "environment/scenery/psm_server.h"
#include "fuzz/fuzz_psm.h"
#include "tolv/esc_block.h"

namespace {

void mount_definitions()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_mount_texts("/psm",
                     {{"a.def", "model { psx = \"/models/demo.psx\" lod00 = \"default\" lod01 = \"body_only\" lod_dist01 = 100 }\n"},
                      {"b.def", "model { psx = \"/models/demo.psx\" lod00 = \"1\" decal_centered = true }\n"}});
}

// Every instance sits in the run of its own cell, once.
void check_cells(const psm_server_t& s)
{
    u32 total = 0;
    for (u32 c = 0; c < s.cell_count; ++c) {
        const psm_cell_t& cell = s.cells[c];
        for (u32 k = 0; k < cell.count; ++k)
            if (cell.first[k].cell != c) __builtin_trap();
        total += cell.count;
    }
    if (total != s.instance_count) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_psm_with_demo_models();
    mount_definitions();
    esc_block_t* block = esc_block_t::parse(reinterpret_cast<const char*>(data), size, "psm_server.esc");
    if (block && block->entities.size() > 0) {
        fuzz_accept();
        psm_server_t server;
        server.set_name(nullptr);
        for (const esc_value_t& v : block->entities[0].values) (void)server.set_value(v.key.c_str(), v.value.c_str());
        if (server.load()) {
            check_cells(server);
            vec4 spheres[4];
            const vec3 lo(-1e5f, -1e5f, -1e5f), hi(1e5f, 1e5f, 1e5f);
            const i32 n = server.collect_spheres(&lo, &hi, spheres, 4);
            if (n > 4 || n < -4) __builtin_trap();
            if (server.cgrid) {
                void* ctx = nullptr;
                (void)server.cgrid->get_tree_in_box(&ctx, &lo, &hi);
                server.cgrid->release_tree(&ctx);
            }
            server.apply_day_night(12.0f * 3600.0f);
        }
    }
    delete block;
    fuzz_forget_messages();
    return 0;
}
