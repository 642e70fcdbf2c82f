// The base of a class whose instances live in the host's memory: `new` takes the block from the
// host's allocator and `delete` gives it back. A failed allocation makes `new` yield null, so
// the caller checks the pointer and reports the refusal; no exception leaves either operator.
#pragma once

#include <cstddef>

#include "module/base/host_table.h"

class host_allocated_t {
public:
    // A block of size bytes from the host, or null when the host has none (or is not bound).
    static void* operator new(std::size_t size) noexcept
    {
        return host->mem_sys_alloc ? host->mem_sys_alloc(size) : nullptr;
    }
    // Gives a block back; null is ignored.
    static void operator delete(void* block) noexcept
    {
        if (block && host->mem_sys_free) host->mem_sys_free(block);
    }
};
