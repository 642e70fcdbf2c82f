// What the collision benchmarks share: the host, the engine and the module bound once per
// program, and a small generator that gives the same scenes on every machine.
#pragma once

#include <cstdio>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/engine.h"

// Binds a clean host, the engine and the module table, the first time only.
inline void bench_bind_host()
{
    static bool done = false;
    if (done) return;
    host_reset_all();
    if (!tolv_engine_bind(host_module())) std::printf("the engine does not bind\n");
    module_bind_host_for_tests();
    done = true;
}

// Linear congruential numbers in [0, 1): the same sequence everywhere.
struct bench_lcg_t {
    u32 s = 12345;
    float next()
    {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next(); }
};
