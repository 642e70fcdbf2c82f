// The aim sway's noise: the hash entries against a 64-bit oracle, the wrap of the smoothing and
// of the blend at the table's end, the same values with and without the table, and the table's
// reference count and refused allocation.
#include "actors/equipment/perlin_table.h"

#include <cmath>
#include <cstdint>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/module/entry/client_fixture.h"

namespace {

// The entry worked out in 64 bits and reduced to 32 by hand, not by wrapping arithmetic.
double oracle_entry(std::int64_t i)
{
    const std::uint64_t m = 1ull << 32;
    const std::uint64_t n = (static_cast<std::uint64_t>(i) ^ (static_cast<std::uint64_t>(i) << 13)) % m;
    const std::uint64_t inner = (n * n % m * 15731 + 789221) % m;
    const std::uint64_t h = (n * inner % m + m - 771171059) % m;
    return 1.0 - static_cast<double>(h & 0x7fffffff) / 1073741824.0;
}
double oracle_smoothed(std::int64_t i)
{
    return oracle_entry(i) / 2 + (oracle_entry((i + 1) % 256) + oracle_entry((i + 255) % 256)) / 4;
}

class perlin_table_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        boot();
    }
};

TEST_F(perlin_table_t, entries_and_blends_match_the_oracle_with_and_without_the_table)
{
    struct row_t { const char* name; float x, frequency, amplitude; double expected; };
    const row_t rows[] = {
        {"whole_step_is_the_smoothed_entry", 7.0f, 1.0f, 1.0f, oracle_smoothed(7)},
        {"half_way_past_the_end_blends_255_and_0", 255.5f, 1.0f, 1.0f, (oracle_smoothed(255) + oracle_smoothed(0)) / 2},
        {"frequency_scales_x_amplitude_the_result", 127.75f, 2.0f, 0.5f, oracle_smoothed(255) / 4 + oracle_smoothed(0) / 4},
        {"beyond_the_table_wraps", 256.0f + 3.0f, 1.0f, 2.0f, 2 * oracle_smoothed(3)},
    };
    for (bool with_table : {true, false}) {
        SCOPED_TRACE(with_table ? "table" : "direct");
        if (!with_table) {
            while (perlin_table_present()) perlin_table_release();
        }
        ASSERT_EQ(perlin_table_present(), with_table);
        for (i32 i = 0; i < perlin_table_size; ++i) ASSERT_NEAR(perlin_entry(i), oracle_entry(i), 1e-6) << i;
        for (const row_t& r : rows) {
            SCOPED_TRACE(r.name);
            EXPECT_NEAR(perlin_noise_1d(r.x, r.frequency, r.amplitude), r.expected, 1e-5);
        }
        if (!with_table) {
            EXPECT_TRUE(perlin_table_acquire());
        }
    }
}

TEST_F(perlin_table_t, the_client_holds_the_table_until_its_shutdown_and_the_last_release_frees_it)
{
    ASSERT_TRUE(perlin_table_present());   // taken by the client's start
    ASSERT_TRUE(perlin_table_acquire());
    perlin_table_release();
    EXPECT_TRUE(perlin_table_present());   // the client's reference remains
    tw_process_terminate_all();   // the host ends the client
    EXPECT_FALSE(perlin_table_present());
    perlin_table_release();                // one release too many does nothing
    EXPECT_FALSE(perlin_table_present());
}

TEST_F(perlin_table_t, a_refused_table_is_reported_once_and_the_noise_still_answers)
{
    while (perlin_table_present()) perlin_table_release();
    host_memory_fail_nth(1);
    EXPECT_FALSE(perlin_table_acquire());
    host_memory_fail_nth(0);
    EXPECT_EQ(log_count(msg_error, "[perlin_table] cannot allocate perlin table"), 1);
    EXPECT_FALSE(perlin_table_present());
    EXPECT_NEAR(perlin_noise_1d(255.5f, 1.0f, 1.0f), (oracle_smoothed(255) + oracle_smoothed(0)) / 2, 1e-5);
    perlin_table_release();   // nothing was taken: the client's shutdown releases nothing more
    EXPECT_FALSE(perlin_table_present());
}

}  // namespace
