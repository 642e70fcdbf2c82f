// Counts the calls of operator new a test program sees while counting is on, by the library
// that asked: the engine (libtolvshared.so) and the module (game.so) on one side, everything
// else (the host, the test, the harness) on the other. Include it in exactly one file of a test
// program: it replaces the program's global operator new and delete with ones on malloc.
#pragma once

#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace heap_counter {

inline std::atomic<bool> counting{false};
inline std::atomic<int> engine_news{0};   // asked for by libtolvshared.so or game.so
inline std::atomic<int> other_news{0};    // asked for by the host, the test or the libraries below them
inline thread_local bool inside = false;  // the walk below may itself allocate

// Libraries the walk looks through: the C++ runtime (it holds the standard string code every
// library calls) and the sanitizers' runtimes.
inline bool runtime_library(const char* base)
{
    return std::strncmp(base, "libstdc++", 9) == 0 || std::strncmp(base, "libasan", 7) == 0 ||
           std::strncmp(base, "libubsan", 8) == 0 || std::strncmp(base, "libgcc", 6) == 0;
}

// The library of the first frame that lies neither in this program (operator new and the walk
// are here; so are the test and the harness, which the walk then passes up to the C library)
// nor in a runtime: the one that asked for the block. Standard containers are instantiated in
// the library that uses them, so their calls count for it.
inline bool asked_by_engine_or_module()
{
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&runtime_library), &self) || !self.dli_fname) return false;
    void* frames[64];
    const int n = backtrace(frames, 64);
    for (int i = 0; i < n; ++i) {
        Dl_info info{};
        if (!dladdr(frames[i], &info) || !info.dli_fname) continue;
        if (std::strcmp(info.dli_fname, self.dli_fname) == 0) continue;
        const char* base = std::strrchr(info.dli_fname, '/');
        base = base ? base + 1 : info.dli_fname;
        if (runtime_library(base)) continue;
        return std::strcmp(base, "libtolvshared.so") == 0 || std::strcmp(base, "game.so") == 0;
    }
    return false;
}

inline void* counted_alloc(size_t size)
{
    if (counting && !inside) {
        inside = true;
        (asked_by_engine_or_module() ? engine_news : other_news)++;
        inside = false;
    }
    return std::malloc(size ? size : 1);
}

// Starts counting from zero.
inline void start()
{
    engine_news = 0;
    other_news = 0;
    counting = true;
}

inline void stop()
{
    counting = false;
}

}  // namespace heap_counter

void* operator new(size_t size)
{
    void* block = heap_counter::counted_alloc(size);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return heap_counter::counted_alloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return heap_counter::counted_alloc(size); }
// The blocks of the operator new above come from malloc, so free is their deallocator. GCC, which
// inlines these where a delete follows a new it did not inline (gtest's test factory), takes such
// a block for one of the library's own operator new and calls the free mismatched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop
