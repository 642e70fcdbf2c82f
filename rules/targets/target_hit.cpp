/*
 * Manages the growing array of hit records: create or the first append allocates it, release
 * empties the list so that it can be filled again.
 */
#include "rules/targets/target_hit.h"

#include "module/base/host_table.h"

target_hit_list_t::~target_hit_list_t()
{
    release();
}

bool target_hit_list_t::create()
{
    release();
    records = static_cast<target_hit_t*>(host->mem_sys_alloc(initial_capacity * sizeof(target_hit_t)));
    if (!records) {
        host->error("[target_hit_list_t] no memory for %u hits", initial_capacity);
        return false;
    }
    capacity = initial_capacity;
    return true;
}

i32 target_hit_list_t::append(const target_hit_t& hit)
{
    // An empty list has count and capacity both 0, so append also works without create: capacity
    // goes 0, 16, 32. A failed growth keeps the old records.
    if (count == capacity) {
        const u32 grown = capacity ? capacity * 2 : initial_capacity;
        auto* block = static_cast<target_hit_t*>(host->mem_sys_realloc(records, grown * sizeof(target_hit_t)));
        if (!block) {
            host->error("[target_hit_list_t] no memory for %u hits", grown);
            return -1;
        }
        records = block;
        capacity = grown;
    }
    records[count] = hit;
    return static_cast<i32>(count++);
}

void target_hit_list_t::release()
{
    host->mem_sys_free(records);
    records = nullptr;
    capacity = 0;
    count = 0;
}
