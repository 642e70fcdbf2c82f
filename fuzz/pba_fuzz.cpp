// libFuzzer target of the .pba scanner and parser: the bytes are parsed as /models/fuzz.pba next
// to the demo model set, written once into a temporary folder mounted at "/", with the model
// plug-in bound, so that accepted texts go on to load their model and animations.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "module/base/host_table.h"
#include "render/render_internal.h"
#include "tools/psx_builder.h"
#include "tools/psx_demo.h"

namespace {

void setup()
{
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_bind_host();
    char pattern[] = "/tmp/tarnwold-pba-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    const std::string dir = pattern;
    std::system(("mkdir -p " + dir + "/models").c_str());
    (void)psx_write_file((dir + "/models/demo.psx").c_str(), psx_demo_model());
    (void)psx_write_file((dir + "/models/wave.psa").c_str(), psx_demo_wave());
    (void)psx_write_file((dir + "/models/walk.psa").c_str(), psx_demo_walk());
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", dir.c_str(), 0, 0));
    host_set_binary_dir(TW_BIN_DIR);
    static host_api_t table;
    host_api_bind(&table, host_module(), 1, 13, nullptr, nullptr);
    host_api_bind(&table, tw_dll_handle(tw_dll_register("lib/psm")), 14, 14, nullptr, nullptr);
    // The plug-in stays loaded for the whole run and is let go at exit, while the host's list of
    // libraries still stands, so that the leak check at exit finds its record freed.
    std::atexit(host_dll_reset);
    module_set_host(&table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    if (pba_parse_buffer("/models", "/models/fuzz.pba", reinterpret_cast<const char*>(data), static_cast<u32>(size))) {
        fuzz_accept();
        pba_parse_discard();
    }
    fuzz_forget_messages();
    return 0;
}
