// libFuzzer target of the static model server's entity text: the bytes are read as an entity
// script, and the exposed values of its first "psm.server" entity are set on a server, which then
// loads, with the model plug-in bound and two model definitions of the demo model mounted at
// /psm ("/psm/a.def" with a second level, "/psm/b.def" without). The server takes the input when
// it loads; whatever the arrays hold, a loaded server keeps every instance in exactly one cell,
// and its sphere and collision queries answer inside their buffers (fuzz/fuzz_psm_server.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_psm.h"
#include "fuzz/fuzz_psm_server.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_psm_with_demo_models();
    mount_definitions();
    esc_block_t* block = esc_block_t::parse(reinterpret_cast<const char*>(data), size, "psm_server.esc");
    if (block && block->entities.size() > 0) {
        psm_server_t server;
        server.set_name(nullptr);
        for (const esc_value_t& v : block->entities[0].values) (void)server.set_value(v.key.c_str(), v.value.c_str());
        if (server.load()) {
            fuzz_accept();
            fuzz_check_psm_server(server);
        }
    }
    delete block;
    fuzz_forget_messages();
    return 0;
}
