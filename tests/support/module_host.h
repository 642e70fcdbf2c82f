// Binds the module's host table to the running host, for tests and benchmarks that run module
// code linked into their program instead of loading game.so. The table is bound the way the
// module's bind operation binds it: every family, by name, from the host's module record.
#pragma once

#include "module/base/host_table.h"
#include "platform/host/host.h"
#include "tolv/host_api.h"

// Binds the test's own table and points the module at it, so that the test can swap single
// functions for its own: the module reads through the pointer, so a swap after this call applies
// at once. The table must outlive the module's use of it (module_set_host(nullptr) ends it).
//     module_bind_host_table(&table).gfx_get_window_size = &fake_window_size;
inline host_api_t& module_bind_host_table(host_api_t* table)
{
    *table = host_api_t{};
    host_api_bind(table, host_module(), 1, 13, nullptr, nullptr);
    module_set_host(table);
    return *table;
}

inline void module_bind_host_for_tests()
{
    static host_api_t table;
    (void)module_bind_host_table(&table);
}
