// Binds the module's host table to the running host, for tests and benchmarks that run module
// code linked into their program instead of loading game.so. The table is bound the way the
// module's bind operation binds it: every family, by name, from the host's module record.
#pragma once

#include "module/base/host_table.h"
#include "platform/host/host.h"
#include "tolv/host_api.h"

inline void module_bind_host_for_tests()
{
    static host_api_t table;
    table = host_api_t{};
    host_api_bind(&table, host_module(), 1, 13, nullptr, nullptr);
    module_set_host(&table);
}
