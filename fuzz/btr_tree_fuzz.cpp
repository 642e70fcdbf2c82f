// The sector tree reader over untrusted bytes: an accepted tree lays out within its measured
// block, and moving it keeps its root's bounds.
#include <cstring>

#include "fuzz/map_fuzz.h"
#include "world/map/btr_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    u64 bytes = 0;
    if (btr_measure(data, size, "aabb000000000000.btr", &bytes)) {
        fuzz_accept();
        std::vector<u64> block, moved;
        cd_bvnode_t* root = btr_lay_out(map_fuzz_block(&block, bytes), data, size);
        const cd_bvnode_t before = *root;
        btr_move(root, map_fuzz_block(&moved, bytes), bytes);
        if (std::memcmp(before.min, reinterpret_cast<cd_bvnode_t*>(moved.data())->min, sizeof(before.min)) != 0)
            __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
