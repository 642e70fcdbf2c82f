// The binary reader over untrusted bytes: a script of reads, seeks and aligns taken from the
// input itself, over the same input. Any read past the block is a failure of the reader.
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "tolv/mbio.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    mbio_t io;
    io.open(static_cast<const void*>(data), static_cast<u32>(size));
    u8 scratch[256];
    for (size_t step = 0; step < size && step < 4096; ++step) {
        const u8 op = data[step];
        const u32 arg = data[(step * 7 + 1) % size];
        switch (op % 8) {
        case 0: { const u8* p = static_cast<const u8*>(io.read(arg)); if (p && arg) scratch[0] = p[arg - 1]; break; }
        case 1: if (io.read(scratch, arg)) fuzz_accept(); break;
        case 2: (void)io.seek(arg * 3); break;
        case 3: (void)io.align(1u << (arg % 5)); break;
        case 4: { u32 v; if (io.read_u32(&v)) fuzz_accept(); break; }
        case 5: { f32 v; if (io.read_f32(&v)) fuzz_accept(); break; }
        case 6: { u16 v; if (io.read_u16(&v)) fuzz_accept(); break; }
        case 7: (void)io.write(scratch, arg); break;
        }
        if (io.tell() > size) __builtin_trap();
    }
    return 0;
}
