// libFuzzer target of the .pba scanner and parser: the bytes are parsed as /models/fuzz.pba next
// to the demo model set, written once into a temporary folder mounted at "/", with the model
// plug-in bound, so that accepted texts go on to load their model and animations.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_psm.h"
#include "render/render_internal.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_psm_with_demo_models();
    if (pba_parse_buffer("/models", "/models/fuzz.pba", reinterpret_cast<const char*>(data), static_cast<u32>(size))) {
        fuzz_accept();
        pba_parse_discard();
    }
    fuzz_forget_messages();
    return 0;
}
