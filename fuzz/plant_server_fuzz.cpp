// libFuzzer target of the plant server's data file ("plant_server.data"): the bytes are loaded by
// a server with the model plug-in bound, "/defs/plant_server.def" (cells of 500) and two kinds
// of the demo model mounted at /defs ("/defs/a.def" a tree with four copies, "/defs/b.def" a
// plant). The server takes the input when it loads; whatever the file holds, a loaded server
// keeps every instance in exactly one cell, and its disc, stand and collision queries answer
// inside their buffers (fuzz/fuzz_plant_server.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_plant_server.h"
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
        fuzz_check_plant_server(server);
    }
    fuzz_forget_messages();
    return 0;
}
