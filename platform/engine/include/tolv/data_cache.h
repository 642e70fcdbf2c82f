// Bump allocator over blocks of the host's memory for data that dies all at once: a frame's
// render data, or every node of one object.
#pragma once

#include "tolv/types.h"

// alloc takes the next 16-byte aligned bytes of the current block and moves on to the next
// block, or allocates one, when they do not fit; a request larger than the block size gets a
// block of its own size. free_all rewinds without freeing: the blocks are reused, so a frame
// that allocates what the frame before did allocates nothing from the host. Every pointer
// handed out is invalid after free_all. The blocks go back to the host on destruction.
class TOLV_API data_cache_t {
    struct block_t;
    block_t* first = nullptr;     // chain of blocks in order of use; owned
    block_t* current = nullptr;   // block the next alloc tries first
    size_t block_size;            // bytes of a regular block
    u32 block_count = 0;          // blocks allocated (the growth counter)

public:
    explicit data_cache_t(size_t size = 0x20000);
    data_cache_t(const data_cache_t&) = delete;
    data_cache_t& operator=(const data_cache_t&) = delete;
    ~data_cache_t();

    u32 blocks_allocated() const { return block_count; }

    // size bytes valid until free_all, or null when the host has no memory (reported).
    [[nodiscard]] void* alloc(size_t size);
    // A copy of size bytes of source in the cache, or null.
    [[nodiscard]] void* alloc(size_t size, const void* source);
    // Forgets every allocation; the blocks stay for reuse.
    void free_all();
};
