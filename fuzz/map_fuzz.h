// Shared by the map-folder fuzz targets: the module's host table bound to a quiet host, and a
// loaded block sized by the reader's measure step.
#pragma once

#include <vector>

#include "fuzz/fuzz_host.h"
#include "tests/support/module_host.h"
#include "tolv/types.h"

inline void map_fuzz_bind()
{
    static bool bound = false;
    if (bound) return;
    bound = true;
    fuzz_bind_host();
    module_bind_host_for_tests();
}

// An 8-aligned block of the measured size; the sanitizer catches a write past its end.
inline void* map_fuzz_block(std::vector<u64>* words, u64 bytes)
{
    words->assign(static_cast<size_t>((bytes + 7) / 8), 0);
    return words->data();
}
