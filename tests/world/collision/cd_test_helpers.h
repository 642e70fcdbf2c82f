// Shared fixture of the collision shape tests: a clean host bound to the module table, a check
// that every block a test allocated is freed again, and a host table that counts allocations.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/host_api.h"
#include "world/collision/cd_geo.h"

class cd_fixture_t : public testing::Test {
protected:
    void SetUp() override
    {
        host_reset_all();
        module_bind_host_for_tests();
        live_at_start = host_memory_live_blocks();
    }
    void TearDown() override
    {
        module_bind_host_for_tests();
        EXPECT_EQ(host_memory_live_blocks(), live_at_start) << "blocks left behind";
        host_reset_all();
    }
    i64 live_at_start = 0;
};

// Counts the module's allocations while installed (call install(), then read count).
struct alloc_counter_t {
    static inline int count = 0;
    static inline host_api_t table{};
    static void* counting_alloc(size_t n)
    {
        ++count;
        return tw_mem_sys_alloc(n);
    }
    static void* counting_realloc(void* p, size_t n)
    {
        ++count;
        return tw_mem_sys_realloc(p, n);
    }
    static void install()
    {
        module_bind_host_table(&table).mem_sys_alloc = counting_alloc;
        table.mem_sys_realloc = counting_realloc;
        count = 0;
    }
};

// Lines of the host log at a level that contain text.
inline int warnings_containing(const std::string& text)
{
    return log_count_containing(msg_message, text);   // geoms warn through message_proc
}

// A shape's own walk below root against the general walk of the base: the same answer, the same
// fraction and the same primitive, to the last bit. Returns whether the segment hit.
inline bool own_walk_agrees(const cd_geo_t* g, const cd_bvnode_t* root, const vec3& start, const vec3& delta,
                            const std::string& what)
{
    float t_own = -1.0f, t_general = -1.0f;
    u32 f_own = cd_no_feature, f_general = cd_no_feature;
    const bool own = g->trace_nearest_below(root, &start, &delta, 0, &t_own, &f_own);
    const bool general = g->cd_geo_t::trace_nearest_below(root, &start, &delta, 0, &t_general, &f_general);
    EXPECT_EQ(own, general) << what;
    EXPECT_EQ(t_own, t_general) << what;
    EXPECT_EQ(f_own, f_general) << what;
    return own;
}
