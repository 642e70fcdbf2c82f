// The visibility tree reader over untrusted bytes: an accepted tree lays out within its
// measured block, and locating a point ends in a leaf whose areas exist.
#include "fuzz/map_fuzz.h"
#include "world/map/vtree.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    u64 bytes = 0;
    if (vtree_measure(data, size, "vtree.bsp", 64, &bytes)) {
        fuzz_accept();
        std::vector<u64> block;
        const vtree_t* tree = vtree_lay_out(map_fuzz_block(&block, bytes), data, size, nullptr);
        const vtree_node_t* leaf = vtree_locate(tree, vec3(1.0f, 2.0f, 3.0f));
        for (u32 i = 0; i < leaf->count; ++i)
            if (leaf->values[i] >= tree->count) __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
