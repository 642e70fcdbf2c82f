// The geometry chunk reader over untrusted bytes: an accepted chunk lays out within its
// measured block, and every index it holds names a vertex of its mesh.
#include "fuzz/map_fuzz.h"
#include "world/map/gdt_chunk.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    u64 bytes = 0;
    if (gdt_chunk_measure(data, size, "mesh0000.gdt", 4, &bytes)) {
        fuzz_accept();
        std::vector<u64> block;
        const gdt_chunk_t* chunk = gdt_chunk_lay_out(map_fuzz_block(&block, bytes), data, size);
        for (u32 m = 0; m < chunk->count; ++m)
            for (u32 i = 0; i < chunk->meshes[m]->index_count; ++i)
                if (chunk->meshes[m]->indices[i] >= chunk->meshes[m]->vertex_count) __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
