// libFuzzer target of the entity script reader: the bytes are read as one script from memory.
// Without a bound host the reader's messages are dropped, so the run measures the reader alone.
#include <cstddef>
#include <cstdint>

#include "tolv/esc_block.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    esc_block_t* block = esc_block_t::parse(reinterpret_cast<const char*>(data), size, "fuzz.esc");
    if (block) (void)block->entity_count();
    delete block;
    return 0;
}
