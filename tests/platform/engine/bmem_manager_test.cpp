/*
 * Exercises a pool that cuts fixed-size records out of larger blocks of host memory. The record
 * size and the records per block must be set, through set_pars or fit, before alloc hands anything
 * out. Freed records go back to the pool for reuse, while the blocks stay with it until it is
 * destroyed. In each test the engine guard is declared before the pool, so the pool is destroyed
 * first and returns its blocks while the guard still exists.
 */
#include "tolv/bmem_manager.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "engine_guard.h"

TEST(bmem_manager_t, freed_record_is_reused_before_a_new_block)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    ASSERT_TRUE(pool.set_pars(24, 2));
    // With two records per block, a and b fill the first block, so a record freed now is the only
    // one available without going to the host.
    void* a = pool.alloc();
    void* b = pool.alloc();
    ASSERT_TRUE(a && b);
    pool.free(a);
    EXPECT_EQ(pool.alloc(), a);
    EXPECT_EQ(pool.blocks_allocated(), 1u);
    EXPECT_NE(pool.alloc(), nullptr);          // the third record needs a second block
    EXPECT_EQ(pool.blocks_allocated(), 2u);
}

TEST(bmem_manager_t, blocks_stay_until_destruction)
{
    engine_guard_t guard;
    const i64 before = host_memory_live_blocks();
    {
        bmem_manager_t pool;
        ASSERT_TRUE(pool.set_pars(32, 4));
        std::vector<void*> records;
        for (int i = 0; i < 9; ++i) records.push_back(pool.alloc());   // 4 + 4 + 1: three blocks
        for (void* r : records) pool.free(r);
        // No record is in use any more, yet the next check still finds all three blocks allocated.
        EXPECT_EQ(pool.live_records(), 0u);
        EXPECT_EQ(host_memory_live_blocks(), before + 3);
    }
    EXPECT_EQ(host_memory_live_blocks(), before);
}

TEST(bmem_manager_t, records_are_distinct_aligned_and_whole)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    // 40 is no multiple of 16, so the pool has to space the records wider to keep each aligned. 50
    // records at 7 per block also reach into an eighth block.
    ASSERT_TRUE(pool.set_pars(40, 7));
    ASSERT_GE(pool.get_record_size(), 40u);
    std::vector<unsigned char*> records;
    for (int i = 0; i < 50; ++i) {
        auto* r = static_cast<unsigned char*>(pool.alloc());
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % 16, 0u);
        std::memset(r, i, 40);                 // the whole record; the sanitizer catches overruns
        records.push_back(r);
    }
    // The contents are checked only after all records are written, so a record that overlaps a
    // later one shows up as well.
    for (int i = 0; i < 50; ++i) {
        for (int k = 0; k < 40; ++k) ASSERT_EQ(records[i][k], i) << "record " << i << " was overwritten";
    }
    EXPECT_EQ(std::set<unsigned char*>(records.begin(), records.end()).size(), records.size());
}

TEST(bmem_manager_t, failed_block_allocation_gives_null_and_a_message)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    ASSERT_TRUE(pool.set_pars(32, 4));
    // Only the next host allocation fails, so the second alloc below can succeed in the same pool.
    host_memory_fail_nth(1);
    EXPECT_EQ(pool.alloc(), nullptr);
    // 16 bytes of block header, then 4 records of 32 bytes.
    EXPECT_EQ(log_count(msg_error, "[bmem_manager_t] out of memory for a block of 144 bytes"), 1);
    // The failed attempt must not be counted as a block.
    EXPECT_EQ(pool.blocks_allocated(), 0u);
    void* r = pool.alloc();                    // the host has memory again
    EXPECT_NE(r, nullptr);
    pool.free(r);
}

TEST(bmem_manager_t, alloc_before_set_pars_is_refused)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    EXPECT_EQ(pool.alloc(), nullptr);
    EXPECT_EQ(log_count(msg_error, "[bmem_manager_t] alloc before set_pars"), 1);
}

// set_pars and fit on a pool that has (or has not) handed out a block.
struct pars_case_t {
    const char* name;
    u32 size, per_block;        // first set_pars
    bool with_block;            // one record allocated before the second call
    bool use_fit;               // second call: fit instead of set_pars
    u32 size2, per_block2;      // second call
    bool ok;                    // its result
    u32 record_size;            // record size afterwards
    const char* error;          // the message, or null
};

// Record sizes are rounded up to multiples of 16: 12 becomes 16 and 24 becomes 32. A refused call
// leaves the earlier size in force. fit is content with records that are already large enough, so
// asking a pool of 48 for 24 keeps 48.
const pars_case_t pars_cases[] = {
    {"change_without_blocks", 16, 4, false, false, 48, 2, true, 48, nullptr},
    {"same_values_with_blocks", 16, 4, true, false, 16, 4, true, 16, nullptr},
    {"change_with_blocks", 16, 4, true, false, 48, 4, false, 16,
     "[bmem_manager_t] cannot change parameters to (48, 4): blocks of (16, 4) exist"},
    {"zero_records_per_block", 16, 4, false, false, 16, 0, false, 16,
     "[bmem_manager_t] bad parameters (record size 16, 0 per block)"},
    {"fit_smaller", 48, 4, true, true, 24, 8, true, 48, nullptr},
    {"fit_grows_a_pool_without_blocks", 12, 4, false, true, 24, 8, true, 32, nullptr},
    {"fit_refuses_larger_with_blocks", 12, 4, true, true, 24, 8, false, 16,
     "[bmem_manager_t] records of 16 bytes cannot hold 24 bytes"},
};

class bmem_manager_pars_t : public testing::TestWithParam<pars_case_t> {};

TEST_P(bmem_manager_pars_t, accepts_or_refuses)
{
    const pars_case_t& c = GetParam();
    engine_guard_t guard;
    bmem_manager_t pool;
    ASSERT_TRUE(pool.set_pars(c.size, c.per_block));
    // A single record is enough to make the pool take a block, and from then on its record size is
    // fixed.
    void* r = c.with_block ? pool.alloc() : nullptr;
    const bool ok = c.use_fit ? pool.fit(c.size2, c.per_block2) : pool.set_pars(c.size2, c.per_block2);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(pool.get_record_size(), c.record_size);
    EXPECT_EQ(error_count(), c.error ? 1 : 0);
    if (c.error) { EXPECT_EQ(log_count(msg_error, c.error), 1); }
    // r is null in the rows without a block, so free has to accept null.
    pool.free(r);
}

INSTANTIATE_TEST_SUITE_P(cases, bmem_manager_pars_t, testing::ValuesIn(pars_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(bmem_manager_t, fit_sets_up_an_unset_pool)
{
    engine_guard_t guard;
    bmem_manager_t pool;
    ASSERT_TRUE(pool.fit(20, 3));
    // 20 bytes are rounded up to 32, while the count of 3 is taken as given.
    EXPECT_EQ(pool.get_record_size(), 32u);
    EXPECT_EQ(pool.get_per_block(), 3u);
}
