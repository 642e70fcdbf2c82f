/*
 * Exercises a cache that hands out aligned pieces of larger host blocks and takes them all back at
 * once. Callers do not return single pieces: free_all ends a frame and makes the space available
 * again, while the blocks stay with the cache. After a first frame has brought in enough blocks,
 * later frames of the same sizes should need nothing from the host. The guard is declared before
 * the cache, so the cache is destroyed while the guard still exists.
 */
#include "tolv/data_cache.h"

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "engine_guard.h"

namespace {

// The sizes one "frame" allocates: matrices, a few odd sizes and one larger than a block.
const size_t frame_sizes[] = {64, 64, 3, 64, 1000, 17, 64, 5000, 64, 1};

}  // namespace

TEST(data_cache_t, allocations_are_aligned_and_do_not_overlap)
{
    engine_guard_t guard;
    data_cache_t cache(4096);
    std::vector<std::pair<unsigned char*, size_t>> taken;
    // There is no free_all between the rounds, so all 30 pieces stay valid together. Each is
    // filled with its own index, and an overlap shows up in the check at the end.
    for (int round = 0; round < 3; ++round) {
        for (size_t size : frame_sizes) {
            auto* p = static_cast<unsigned char*>(cache.alloc(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            std::memset(p, static_cast<int>(taken.size() & 0xff), size);
            taken.emplace_back(p, size);
        }
    }
    for (size_t i = 0; i < taken.size(); ++i) {
        for (size_t k = 0; k < taken[i].second; ++k) {
            ASSERT_EQ(taken[i].first[k], i & 0xff) << "allocation " << i << " was overwritten";
        }
    }
}

TEST(data_cache_t, a_frame_after_free_all_takes_nothing_from_the_host)
{
    engine_guard_t guard;
    data_cache_t cache(4096);
    // The first frame brings in the blocks, including one for the 5000 bytes that do not fit into
    // 4096.
    for (size_t size : frame_sizes) ASSERT_NE(cache.alloc(size), nullptr);
    cache.free_all();
    const u32 blocks = cache.blocks_allocated();
    const i64 live = host_memory_live_blocks();
    host_memory_fail_nth(1);                   // any host allocation from here on fails
    for (int frame = 0; frame < 10; ++frame) {
        for (size_t size : frame_sizes) ASSERT_NE(cache.alloc(size), nullptr) << "frame " << frame;
        cache.free_all();
    }
    EXPECT_EQ(cache.blocks_allocated(), blocks);
    EXPECT_EQ(host_memory_live_blocks(), live);
    // The armed failure hits the first host allocation after it. If this one gets it, the ten
    // frames made none.
    EXPECT_EQ(tw_mem_sys_alloc(8), nullptr) << "the injected failure was used up by the cache";
    host_memory_fail_nth(0);
}

TEST(data_cache_t, alloc_with_source_copies_it)
{
    engine_guard_t guard;
    data_cache_t cache(256);
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
    auto* copy = static_cast<float*>(cache.alloc(sizeof matrix, matrix));
    ASSERT_NE(copy, nullptr);
    // The copy has to match byte for byte, checked against a matrix whose last row differs from
    // the identity.
    EXPECT_EQ(std::memcmp(copy, matrix, sizeof matrix), 0);
}

TEST(data_cache_t, failed_block_gives_null_and_a_message)
{
    engine_guard_t guard;
    data_cache_t cache(4096);
    host_memory_fail_nth(1);
    EXPECT_EQ(cache.alloc(64), nullptr);
    // 32 bytes of block header, then the block.
    EXPECT_EQ(log_count(msg_error, "[data_cache_t] out of memory for a block of 4128 bytes"), 1);
    // Only one host allocation was made to fail, so the cache must recover and work on the next
    // call.
    EXPECT_NE(cache.alloc(64), nullptr);
}
