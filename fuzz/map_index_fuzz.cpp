// The map's "mesh.dat" reader over untrusted bytes: it reads them or refuses them with a
// message, and every reference it keeps names a chunk it counted.
#include "fuzz/map_fuzz.h"
#include "world/map/map_index.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    map_index_t index;
    if (index.read(data, size, "mesh.dat")) {
        fuzz_accept();
        for (u32 i = 0; i < index.ref_count; ++i)
            if (index.refs[i].chunk >= index.chunk_count) __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
