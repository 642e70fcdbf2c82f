// The class record of an entity class that a test, benchmark or fuzz target makes itself (views,
// handlers), its instances in host memory as the game's registry makes them. Free of the test
// framework, so that the benchmarks and fuzz targets use it too.
#pragma once

#include <new>

#include "tolv/entity_base.h"
#include "tolv/entity_reg.h"
#include "platform/host/host.h"

template <class T> entity_base_t* tk_entity_create(void* place)
{
    void* memory = place ? place : tw_mem_sys_alloc(sizeof(T));
    return memory ? ::new (memory) T() : nullptr;
}
inline void tk_entity_destroy(entity_base_t* instance, i32 in_place)
{
    instance->~entity_base_t();
    if (!in_place) tw_mem_sys_free(instance);
}
template <class T> constexpr entity_reg_t tk_entity_reg(const char* name)
{
    return {name, 0, 0, nullptr, nullptr, sizeof(T), &tk_entity_create<T>, &tk_entity_destroy};
}
