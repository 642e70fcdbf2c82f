/*
 * Serves requests from a chain of blocks by moving each block's used mark forward; single pieces
 * are not freed. The search runs from current towards the end, so room left in blocks before
 * current waits for free_all, which resets the marks and keeps the blocks. The destructor returns
 * them.
 */
#include "tolv/data_cache.h"

#include <cstring>

#include "engine_mem.h"

struct data_cache_t::block_t {
    block_t* next;     // next block in order of use
    size_t capacity;   // bytes after the header
    size_t used;       // bytes handed out since the last free_all
};

namespace {

constexpr size_t block_head = engine_round(sizeof(void*) + 2 * sizeof(size_t));

}  // namespace

data_cache_t::data_cache_t(size_t size) : block_size(size ? engine_round(size) : engine_align) {}

data_cache_t::~data_cache_t()
{
    while (first) {
        block_t* next = first->next;
        engine_free(first);
        first = next;
    }
}

void* data_cache_t::alloc(size_t size)
{
    // A request for 0 bytes still takes space, so it gets an address of its own.
    const size_t need = engine_round(size ? size : 1);
    // Rounding up a size near the top of size_t wraps to a small number.
    if (need < size) {
        engine_error("[data_cache_t] cannot allocate %zu bytes", size);
        return nullptr;
    }
    block_t* last = nullptr;
    for (block_t* b = current; b; b = b->next) {
        if (b->capacity - b->used >= need) {
            current = b;
            void* bytes = reinterpret_cast<char*>(b) + block_head + b->used;
            b->used += need;
            return bytes;
        }
        last = b;
    }
    // A request larger than block_size gets a block of exactly its rounded size.
    const size_t capacity = need > block_size ? need : block_size;
    auto* b = static_cast<block_t*>(engine_alloc(block_head + capacity));
    if (!b) {
        engine_error("[data_cache_t] out of memory for a block of %zu bytes", block_head + capacity);
        return nullptr;
    }
    *b = block_t{nullptr, capacity, need};
    if (last) last->next = b; else first = b;
    current = b;
    ++block_count;
    return reinterpret_cast<char*>(b) + block_head;
}

void* data_cache_t::alloc(size_t size, const void* source)
{
    void* bytes = alloc(size);
    if (bytes && source && size) std::memcpy(bytes, source, size);
    return bytes;
}

// Pieces handed out earlier become invalid, as later calls to alloc reuse their bytes.
void data_cache_t::free_all()
{
    for (block_t* b = first; b; b = b->next) b->used = 0;
    current = first;
}
