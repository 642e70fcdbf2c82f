// The material list reader over untrusted bytes: every accepted name is terminated and turns
// into a resource name or a refusal, never an overrun.
#include <cstring>

#include "fuzz/map_fuzz.h"
#include "world/map/material_list.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    u64 bytes = 0;
    if (material_list_measure(data, size, "textures", &bytes) && bytes > 0) {
        fuzz_accept();
        std::vector<u64> block;
        const material_list_t* list = material_list_lay_out(map_fuzz_block(&block, bytes), data, size);
        for (u32 i = 0; i < list->count; ++i) {
            if (!std::memchr(list->entries[i].name, 0, material_name_size)) __builtin_trap();
            char name[96];
            (void)material_resource_name(list->entries[i].name, name, sizeof(name));
        }
    }
    fuzz_forget_messages();
    return 0;
}
