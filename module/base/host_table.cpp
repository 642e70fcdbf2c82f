#include "module/base/host_table.h"

namespace {

const host_api_t empty_table{};

}  // namespace

const host_api_t* host = &empty_table;

void module_set_host(const host_api_t* table)
{
    host = table ? table : &empty_table;
}
