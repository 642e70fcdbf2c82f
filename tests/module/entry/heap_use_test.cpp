// The module and the engine take no memory from the C++ heap during a boot: every block comes
// from the host's allocator. This test program replaces the global operator new with one that
// counts, by the library that asked, the calls made while counting is on.
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/testkit/testkit.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<int> engine_news{0};   // asked for by libtolvshared.so or game.so
std::atomic<int> other_news{0};    // asked for by the host, the test or the libraries below them
thread_local bool inside = false;  // the walk below may itself allocate

// True when a file name is that of a library the walk looks through: the C++ runtime (it holds
// the standard string code every library calls) and the sanitizers' runtimes.
bool runtime_library(const char* base)
{
    return std::strncmp(base, "libstdc++", 9) == 0 || std::strncmp(base, "libasan", 7) == 0 ||
           std::strncmp(base, "libubsan", 8) == 0 || std::strncmp(base, "libgcc", 6) == 0;
}

// The library of the first frame that lies neither in this program (operator new and the walk
// itself are here; so are the test and the harness, which the walk then passes up to the C
// library) nor in a runtime: the one that asked for the block. Standard containers are
// instantiated in the library that uses them, so their calls count for it.
bool asked_by_engine_or_module()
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

void* counted_alloc(size_t size)
{
    if (counting && !inside) {
        inside = true;
        (asked_by_engine_or_module() ? engine_news : other_news)++;
        inside = false;
    }
    return std::malloc(size ? size : 1);
}

}  // namespace

void* operator new(size_t size)
{
    void* block = counted_alloc(size);
    if (!block) throw std::bad_alloc();
    return block;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return counted_alloc(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }

namespace {

class heap_use_t : public module_fixture_t {};

TEST_F(heap_use_t, a_boot_makes_no_operator_new_call_in_the_engine_or_the_module)
{
    engine_news = 0;
    other_news = 0;
    const i64 first = host_memory_allocations();
    counting = true;
    const bool ok = load_module() && ops->bind(host_module()) && ops->start() && ops->stage(0, 0, 0, 0) && ops->stage(0, 0, 1, 0);
    if (ok) run_frames(5);
    shutdown();
    counting = false;
    EXPECT_TRUE(ok);
    EXPECT_EQ(engine_news.load(), 0);
    std::printf("boot: %lld host allocations, %d operator new calls in the engine and module, %d elsewhere\n",
                static_cast<long long>(host_memory_allocations() - first), engine_news.load(), other_news.load());
}

}  // namespace
