// The host's allocator, with a fault injector for tests and a count of live blocks.
#include <cstdlib>

#include "platform/host/host.h"

namespace {

i32 fail_countdown = 0;   // the allocation that fails when this reaches 1; 0 is off
i64 live_blocks = 0;
i64 allocations = 0;      // calls that could fail, since the program started
u64* trace = nullptr;     // host_memory_trace's record; borrowed
i64 trace_capacity = 0;
i64 traced = 0;

constexpr u64 traced_calloc = u64{1} << 62;
constexpr u64 traced_realloc = u64{1} << 63;

bool should_fail(u64 what)
{
    if (trace) {
        if (traced < trace_capacity) trace[traced] = what;
        ++traced;
    }
    ++allocations;
    if (fail_countdown <= 0) return false;
    if (--fail_countdown == 0) return true;
    return false;
}

}  // namespace

void* tw_mem_sys_alloc(size_t size)
{
    if (should_fail(size)) return nullptr;
    void* block = std::malloc(size ? size : 1);
    if (block) ++live_blocks;
    return block;
}

void* tw_mem_sys_calloc(size_t count, size_t size)
{
    if (should_fail(traced_calloc | (count * size))) return nullptr;
    void* block = std::calloc(count ? count : 1, size ? size : 1);
    if (block) ++live_blocks;
    return block;
}

void* tw_mem_sys_realloc(void* block, size_t size)
{
    if (should_fail(traced_realloc | size)) return nullptr;
    void* moved = std::realloc(block, size ? size : 1);
    if (moved && !block) ++live_blocks;
    return moved;
}

void tw_mem_sys_free(void* block)
{
    if (!block) return;
    --live_blocks;
    std::free(block);
}

void host_memory_fail_nth(i32 n)
{
    fail_countdown = n > 0 ? n : 0;
}

i64 host_memory_live_blocks()
{
    return live_blocks;
}

i64 host_memory_allocations()
{
    return allocations;
}

void host_memory_trace(u64* sizes, i64 capacity)
{
    trace = sizes;
    trace_capacity = sizes ? capacity : 0;
    traced = 0;
}

i64 host_memory_traced()
{
    return traced;
}

void host_memory_reset()
{
    fail_countdown = 0;
    host_memory_trace(nullptr, 0);
}
