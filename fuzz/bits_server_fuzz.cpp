// libFuzzer target of the impact bits definition: the bytes are read as a definition text and
// handed to a bits server, with the model plug-in bound and the demo model written once as
// /models/demo.psx, so that model bits load. Whatever the limits, patterns and sizes, every bit
// and trail is then spawned past its ring's end, and each ring stays within its slots.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "environment/scenery/bits_server.h"
#include "fuzz/fuzz_host.h"
#include "module/base/host_table.h"
#include "tolv/def_pool.h"
#include "tools/psx_builder.h"
#include "tools/psx_demo.h"

namespace {

void setup()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_bind_host();
    char pattern[] = "/tmp/tarnwold-bits-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const std::string dir = pattern;
    std::system(("mkdir -p " + dir + "/models").c_str());
    (void)psx_write_file((dir + "/models/demo.psx").c_str(), psx_demo_model());
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", dir.c_str(), 0, 0));
    host_set_binary_dir(TW_BIN_DIR);
    static host_api_t table;
    host_api_bind(&table, host_module(), 1, 13, nullptr, nullptr);
    host_api_bind(&table, tw_dll_handle(tw_dll_register("lib/psm")), 14, 14, nullptr, nullptr);
    std::atexit(host_dll_reset);   // the plug-in goes while the host's list of libraries stands
    module_set_host(&table);
}

// A ring never holds more than its slots and always writes inside them.
void check_rings(const bits_server_t& server)
{
    for (u32 i = 0; i < server.bit_count; ++i) {
        const bit_record_t& b = server.bits[i];
        if (b.count > b.limit || (b.limit > 0 && b.next >= b.limit)) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    def_pool_t pool;
    if (pool.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "bits_server.def")) {
        fuzz_accept();
        bits_server_t server;
        server.load_defs(&pool);
        const vec3 at(1.0f, 2.0f, 3.0f), up(0.0f, 1.0f, 0.0f), ahead(0.0f, 0.0f, -1.0f);
        for (u32 i = 0; i < server.bit_count; ++i) {
            char name[bit_name_size];
            if (server.get_bit_name(static_cast<i32>(i), name, sizeof name) && server.find_bit(name) < 0) __builtin_trap();
            for (u32 n = 0; n < 3 && n <= server.bits[i].limit; ++n) {
                (void)server.spawn(static_cast<i32>(i), &at, &ahead);
                (void)server.spawn_at(static_cast<i32>(i), &at, &up, n == 1 ? &ahead : nullptr, n == 2);
            }
        }
        for (u32 t = 0; t < server.trail_count; ++t)
            for (u32 counter = 0; counter < 12; ++counter)
                (void)server.spawn_trail(static_cast<i32>(t), counter, (counter & 1) != 0, &at, &up, &ahead, 1.0f);
        check_rings(server);
    }
    fuzz_forget_messages();
    return 0;
}
