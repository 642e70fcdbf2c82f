// Binds the module's host table to the running host and to the model plug-in lib/psm from the
// build, for tests that run model code linked into their program, and writes the demo model set
// (tools/psx_demo.h) into the data folder as /models/demo.psx, /models/wave.psa, /models/walk.psa.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/module_host.h"
#include "tools/psx_demo.h"

inline const host_api_t* psm_bind_host_for_tests()
{
    static host_api_t table;
    host_api_bind(&module_bind_host_table(&table), tw_dll_handle(tw_dll_register("lib/psm")), 14, 14, nullptr,
                  nullptr);
    return &table;
}

inline std::string psm_bytes(const std::vector<uint8_t>& v)
{
    return std::string(v.begin(), v.end());
}
