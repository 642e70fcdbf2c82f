// libFuzzer target of the model reader: the bytes are read as one .psx file. A model it accepts
// has every index inside its part and every variant inside the part table.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_host.h"
#include "platform/psm/psx_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_host();
    psx_model_t model;
    if (model.read(data, size, "fuzz.psx")) {
        fuzz_accept();
        for (u32 p = 0; p < model.part_count; ++p) {
            const psm_part_t& part = model.parts[p].info;
            for (u32 i = 0; i < part.index_count; ++i)
                if (part.indices[i] >= part.vertex_count) __builtin_trap();
        }
        for (u32 v = 0; v < model.variant_count; ++v)
            if (model.variants[v].first_part + model.variants[v].part_count > model.part_count) __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
