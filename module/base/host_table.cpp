/*
 * Points the module at the host's function table, or at an empty one, so that code tests single
 * entries and not the pointer itself.
 */
#include "module/base/host_table.h"

namespace {

const host_api_t empty_table{};

}  // namespace

const host_api_t* host = &empty_table;

void module_set_host(const host_api_t* table)
{
    host = table ? table : &empty_table;
}

i32 last_error_number()
{
    const i32* number = host->v_errno_addr ? host->v_errno_addr() : nullptr;
    return number ? *number : 0;
}

const char* last_error_text()
{
    const char* text = host->v_strerror ? host->v_strerror(last_error_number()) : nullptr;
    return text ? text : "unknown error";
}
