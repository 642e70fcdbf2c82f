// The module's table of host functions: filled by name when the host binds the module, then
// never changed. Module code calls the host through it: host->error("..."), host->mm_map(...).
#pragma once

#include <new>

#include "tolv/host_api.h"

extern const host_api_t* host;

// Points the module at a bound table (bind does this; unit tests that run module code without
// loading the module use it with a table of their own).
void module_set_host(const host_api_t* table);

// The host's last error number (the runtime's errno as the host keeps it); 0 when the table has
// no such function, as before binding.
i32 last_error_number();
// Text of the host's last error number, for the reason in a refusal's message; "unknown error"
// when the table has no text function.
const char* last_error_text();

// An object in the host's memory, constructed with the arguments; null when the host has no
// memory for it.
template <typename T, typename... A>
T* host_new(A... args)
{
    void* memory = host->mem_sys_alloc(sizeof(T));
    return memory ? new (memory) T(args...) : nullptr;
}

// Destroys an object made by host_new and gives its memory back; null is ignored.
template <typename T>
void host_delete(T* object)
{
    if (!object) return;
    object->~T();
    host->mem_sys_free(object);
}
