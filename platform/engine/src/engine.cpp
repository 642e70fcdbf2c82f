// The engine library's table of host functions.
#include "tolv/engine.h"

#include "tolv/def_loader.h"
#include "tolv/material.h"
#include "tolv/esc_block.h"

namespace {

host_api_t engine_table{};

void report_missing(const char* name, void* user)
{
    auto* missing = static_cast<int*>(user);
    ++*missing;
    if (engine_table.error) engine_table.error("[tolvshared] the host lacks %s", name);
}

}  // namespace

bool tolv_engine_bind(const dl_module_t* host)
{
    engine_table = host_api_t{};
    int missing = 0;
    // Messages first, so that later misses can be reported.
    host_api_bind(&engine_table, host, 1, 1, nullptr, nullptr);
    host_api_bind(&engine_table, host, 1, 13, report_missing, &missing);
    if (!(engine_table.error && engine_table.message && engine_table.mem_sys_alloc && engine_table.mem_sys_free))
        return false;
    // The engine's own resource types: definition files, entity scripts and materials.
    if (engine_table.mm_register_loader) {
        def_loader_register();
        (void)esc_register_loader();
        (void)material_loader_register();
    }
    return true;
}

void tolv_engine_unbind()
{
    engine_table = host_api_t{};
}

const host_api_t* tolv_host()
{
    return &engine_table;
}
