// libFuzzer target of the entity script reader: the bytes are read as one script from memory,
// with the engine bound to a quiet host (unbound, the reader refuses every input and nothing
// past its first check is reached).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_host.h"
#include "tolv/esc_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_bind_host();
    esc_block_t* block = esc_block_t::parse(reinterpret_cast<const char*>(data), size, "fuzz.esc");
    if (block) {
        fuzz_accept();
        (void)block->entity_count();
    }
    delete block;
    fuzz_forget_messages();
    return 0;
}
