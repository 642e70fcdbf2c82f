// Standard containers on the host's allocator: the definition and script trees keep their blocks
// in the host's memory, where the host counts them and its fault injector reaches them.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "tolv/engine.h"

// An allocator on mem_sys_alloc and mem_sys_free. A failed allocation throws std::bad_alloc, as
// the containers require; every engine call that builds with these containers catches it,
// reports the refusal and returns failure, so no exception leaves the engine.
template <class T>
struct engine_allocator_t {
    using value_type = T;

    engine_allocator_t() noexcept = default;
    template <class U>
    engine_allocator_t(const engine_allocator_t<U>&) noexcept {}

    T* allocate(size_t count)
    {
        const host_api_t* host = tolv_host();
        void* block = count <= size_t(-1) / sizeof(T) && host->mem_sys_alloc ? host->mem_sys_alloc(count * sizeof(T))
                                                                             : nullptr;
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept
    {
        const host_api_t* host = tolv_host();
        if (block && host->mem_sys_free) host->mem_sys_free(block);
    }
    template <class U>
    bool operator==(const engine_allocator_t<U>&) const noexcept { return true; }
};

using tolv_string = std::basic_string<char, std::char_traits<char>, engine_allocator_t<char>>;
template <class T>
using tolv_vector = std::vector<T, engine_allocator_t<T>>;
