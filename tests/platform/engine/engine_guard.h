// Test scaffolding of the engine's containers: a clean host with the engine bound for one test,
// and at its end a check that every block taken from the host was given back.
#pragma once

#include <gtest/gtest.h>

#include "platform/host/host.h"
#include "testkit/testkit.h"
#include "tolv/engine.h"

// Declare first in a test, so that it is destroyed after the containers under test.
class engine_guard_t {
public:
    engine_guard_t()
    {
        host_reset_all();
        EXPECT_TRUE(tolv_engine_bind(host_module()));
        blocks_at_start = host_memory_live_blocks();
    }
    ~engine_guard_t()
    {
        EXPECT_EQ(host_memory_live_blocks(), blocks_at_start) << "host memory blocks left behind";
        host_reset_all();
    }
    engine_guard_t(const engine_guard_t&) = delete;
    engine_guard_t& operator=(const engine_guard_t&) = delete;

private:
    i64 blocks_at_start = 0;   // live host blocks when the test began
};

// Number of error lines in the host's log.
inline int error_count()
{
    int n = 0;
    for (const log_line_t& line : log_lines()) n += line.level == msg_error;
    return n;
}
