// The module and the engine take no memory from the C++ heap during a boot: every block comes
// from the host's allocator.
#include <cstdio>

#include "testkit/testkit.h"
#include "tests/support/heap_counter.h"

namespace {

class heap_use_t : public module_fixture_t {};

TEST_F(heap_use_t, a_boot_makes_no_operator_new_call_in_the_engine_or_the_module)
{
    // Stage 1 reads the localisation text through the cache and the engine's .def loader.
    write_file("/scripts/local.def", "translate {\n    g_hello = \"Hello\"\n}\n");
    const i64 first = host_memory_allocations();
    heap_counter::start();
    const bool ok = load_module() && ops->bind(host_module()) && ops->start() && ops->stage(0, 0, 0, 0) &&
                    ops->stage(0, 0, 1, 0);
    if (ok) run_frames(5);
    shutdown();
    heap_counter::stop();
    EXPECT_TRUE(ok);
    EXPECT_EQ(heap_counter::engine_news.load(), 0);
    std::printf("boot: %lld host allocations, %d operator new calls in the engine and module, %d elsewhere\n",
                static_cast<long long>(host_memory_allocations() - first), heap_counter::engine_news.load(),
                heap_counter::other_news.load());
}

}  // namespace
