// Class records of the engine-level world classes: an instance is made in place or in host
// memory and holds one module reference while it lives, so the module stays loaded under it.
#pragma once

#include <new>

#include "module/base/host_table.h"
#include "module/base/lifetime.h"
#include "tolv/entity_base.h"
#include "tolv/entity_reg.h"
#include "tolv/types.h"
#include "world/world_register.h"

// Creates a world entity in place or in host memory; null, reported, when memory is short.
template <class T, const char* name>
entity_base_t* world_entity_create(void* place)
{
    void* memory = place ? place : host->mem_sys_alloc(sizeof(T));
    if (!memory) {
        host->error("[world] cannot allocate %s (%u bytes)", name, static_cast<u32>(sizeof(T)));
        return nullptr;
    }
    lifetime_ref_take();
    return ::new (memory) T();
}

// A null entity runs no destructor but still gives its module reference back.
inline void world_entity_destroy(entity_base_t* instance, i32 in_place)
{
    if (instance) {
        void* memory = dynamic_cast<void*>(instance);
        instance->~entity_base_t();
        if (!in_place) host->mem_sys_free(memory);
    }
    lifetime_ref_drop();
}

// The record of a world class; with engine_words the three engine words ahead of the size and
// functions repeat them, else they stay 0.
template <class T, const char* name, bool engine_words>
constexpr entity_reg_t world_class()
{
    const u32 size = static_cast<u32>(sizeof(T));
    if (!engine_words) return {name, 1, 0, nullptr, nullptr, size, &world_entity_create<T, name>, &world_entity_destroy};
    return {name, 1, size, &world_entity_create<T, name>, &world_entity_destroy,
            size, &world_entity_create<T, name>, &world_entity_destroy};
}
