// The light-map reader over untrusted bytes: an accepted file lays out within its measured
// block and its records chain to the block's end.
#include "fuzz/map_fuzz.h"
#include "world/map/lmap_block.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    u64 bytes = 0;
    if (lmap_measure(data, size, "lmap0000", 16, &bytes) && bytes > 0) {
        fuzz_accept();
        std::vector<u64> block;
        void* loaded = map_fuzz_block(&block, bytes);
        lmap_lay_out(loaded, data, size);
        for (const auto* rec = static_cast<const lmap_rec_t*>(loaded); rec; rec = lmap_next_record(loaded, bytes, rec))
            if (rec->mesh_ref >= 16) __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
