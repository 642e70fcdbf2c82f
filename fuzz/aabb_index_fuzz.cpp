// The collision index reader over untrusted bytes: an accepted index has a usable grid, and
// taking the cell of its corners stays defined.
#include "fuzz/map_fuzz.h"
#include "world/collision/aabb_index.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    map_fuzz_bind();
    aabb_index_t index;
    if (index.read(data, size, "aabb.dat")) {
        fuzz_accept();
        if (index.grid.size < 1) __builtin_trap();
        i32 cell[3];
        index.grid.cell_of(index.min, cell);
        index.grid.cell_of(index.max, cell);
    }
    fuzz_forget_messages();
    return 0;
}
