// The host's allocator, with a fault injector for tests and a count of live blocks. Large blocks
// freed are kept, a few of them, for the next large request they fit: a collision tree built
// again (a level loaded anew) takes the pages the last one touched instead of mapping fresh
// ones, which the C library does for every block above its mapping threshold.
//
// The C library's heap is asked for large pages (2 MiB, where the kernel gives them on request):
// a level's first load touches some ten megabytes of fresh memory, and the kernel maps it a 4 KiB
// page at a fault, which costs more processor time than the load's own work. The heap grows in
// steps of heap_step, every block up to heap_block_bound comes from it (not from a mapping of
// its own), and each new stretch of it is marked for large pages as it comes.
//
// A large page's first touch is one fault that can cost milliseconds (the kernel, or the machine
// under it, finds and clears 2 MiB): a frame of play that carves its first block from a fresh
// stretch of the heap would pay it. So the host, behind the loading screen, faults in the large
// page the heap's free top begins in and the next one (host_memory_touch_ahead), and play carves
// its blocks from pages already there.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/host/host.h"

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23   // Linux 5.14
#endif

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

// Under AddressSanitizer every block goes back at once, so that a use after its free is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool keeps_by_default = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool keeps_by_default = false;
#else
constexpr bool keeps_by_default = true;
#endif
#else
constexpr bool keeps_by_default = true;
#endif
bool keeps_blocks = keeps_by_default;

constexpr int heap_step = 32 << 20;          // bytes the heap grows by beyond a request
constexpr int heap_block_bound = 32 << 20;   // larger blocks are mappings of their own
constexpr uintptr_t large_page = 2 << 20;
constexpr uintptr_t heap_touch_ahead = large_page;   // bytes of the free top faulted in beyond
                                                     //   the large page it begins in
bool heap_tuned = false;
uintptr_t heap_end = 0;                      // the heap's end as last marked
uintptr_t heap_touched = 0;                  // the heap is faulted in below this, as far as we know

// Marks the heap grown since the last call for large pages. sbrk(0) reads the C library's
// record of the heap's end: no call into the kernel unless the heap grew.
void mark_heap_growth()
{
    if (!heap_tuned) return;
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (end <= heap_end) {
        heap_end = end;
        return;
    }
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = (heap_end + page - 1) & ~(page - 1);
    if (end > from) (void)madvise(reinterpret_cast<void*>(from), end - from, MADV_HUGEPAGE);   // refused: small pages
    heap_end = end;
}

// Sets the heap's growth once for the process (not under AddressSanitizer, whose allocator is
// not the C library's).
void tune_heap()
{
    if (heap_tuned || !keeps_by_default) return;
    heap_tuned = mallopt(M_TOP_PAD, heap_step) == 1 && mallopt(M_MMAP_THRESHOLD, heap_block_bound) == 1;
    heap_end = reinterpret_cast<uintptr_t>(sbrk(0));
}
constexpr size_t large_block = size_t(1) << 20;    // bytes from which a freed block is kept
constexpr size_t kept_bytes_limit = size_t(256) << 20;
constexpr int kept_limit = 8;

struct kept_t {
    void* block;
    size_t size;    // usable bytes
};
kept_t kept[kept_limit];    // freed large blocks, owned; not counted as live
int kept_count = 0;
size_t kept_bytes = 0;

void drop_kept(int i)
{
    kept_bytes -= kept[i].size;
    kept[i] = kept[--kept_count];
}

// The smallest kept block of at least size bytes and at most twice that, taken off the list;
// null when none fits.
void* take_kept(size_t size)
{
    int best = -1;
    for (int i = 0; i < kept_count; ++i)
        if (kept[i].size >= size && kept[i].size / 2 <= size && (best < 0 || kept[i].size < kept[best].size)) best = i;
    if (best < 0) return nullptr;
    void* block = kept[best].block;
    drop_kept(best);
    return block;
}

// Keeps a large block for reuse, the oldest going back to the C library when the list is full.
bool keep(void* block)
{
    if (!keeps_blocks) return false;
    const size_t size = malloc_usable_size(block);
    if (size < large_block || size > kept_bytes_limit) return false;
    while (kept_count > 0 && (kept_count == kept_limit || kept_bytes + size > kept_bytes_limit)) {
        std::free(kept[0].block);
        drop_kept(0);
    }
    kept[kept_count++] = {block, size};
    kept_bytes += size;
    return true;
}

}  // namespace

void* tw_mem_sys_alloc(size_t size)
{
    if (should_fail(size)) return nullptr;
    void* block = size >= large_block ? take_kept(size) : nullptr;
    if (!block) block = std::malloc(size ? size : 1);
    if (block) ++live_blocks;
    mark_heap_growth();
    return block;
}

void* tw_mem_sys_calloc(size_t count, size_t size)
{
    if (should_fail(traced_calloc | (count * size))) return nullptr;
    void* block = std::calloc(count ? count : 1, size ? size : 1);
    if (block) ++live_blocks;
    mark_heap_growth();
    return block;
}

void* tw_mem_sys_realloc(void* block, size_t size)
{
    if (should_fail(traced_realloc | size)) return nullptr;
    void* moved = std::realloc(block, size ? size : 1);
    if (moved && !block) ++live_blocks;
    mark_heap_growth();
    return moved;
}

void host_memory_touch_ahead()
{
    if (!heap_tuned) return;
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    // The top chunk is the heap's last free stretch; what lies below it has been carved, touched
    // or not. mallinfo2 walks the arena's bins: a loading frame can afford it, not every frame.
    const struct mallinfo2 info = mallinfo2();
    if (info.keepcost > end) return;
    if (heap_touched > end) heap_touched = end;   // the heap was trimmed: its pages went back
    const uintptr_t top = end - info.keepcost;
    const uintptr_t to = std::min(end, (top & ~(large_page - 1)) + large_page + heap_touch_ahead);
    uintptr_t from = std::max(top & ~(large_page - 1), heap_touched);
    if (to <= from) return;
    const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    from &= ~(page - 1);
    // Writes nothing: the kernel maps the pages as a write would. Refused by an older kernel, the
    // pages are left to play.
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0) heap_touched = to;
}

void tw_mem_sys_free(void* block)
{
    if (!block) return;
    --live_blocks;
    if (!keep(block)) std::free(block);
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

void host_memory_keep_large(bool on)
{
    keeps_blocks = on;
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
    tune_heap();
    fail_countdown = 0;
    keeps_blocks = keeps_by_default;
    while (kept_count > 0) {
        std::free(kept[0].block);
        drop_kept(0);
    }
    host_memory_trace(nullptr, 0);
}
