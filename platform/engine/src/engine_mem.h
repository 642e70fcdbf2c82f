// Memory and refusal messages of the engine library's containers: every block comes from the
// host's allocator, and a refusal is reported through the host's error channel when one is bound.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "tolv/engine.h"

// A block of the host's allocator, or null (also when no host is bound).
inline void* engine_alloc(size_t size)
{
    const host_api_t* host = tolv_host();
    return host->mem_sys_alloc ? host->mem_sys_alloc(size) : nullptr;
}

// Resizes a block of the host's allocator; null leaves the old block untouched.
inline void* engine_realloc(void* block, size_t size)
{
    const host_api_t* host = tolv_host();
    return host->mem_sys_realloc ? host->mem_sys_realloc(block, size) : nullptr;
}

// Returns a block to the host's allocator. Blocks only come from a bound host, so a null
// free function means there is nothing to give back.
inline void engine_free(void* block)
{
    const host_api_t* host = tolv_host();
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

// Reports a refusal through the host's error channel; silent while no host is bound.
__attribute__((format(printf, 1, 2))) inline void engine_error(const char* format, ...)
{
    const host_api_t* host = tolv_host();
    if (!host->error) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    host->error("%s", text);
}

// Rounds a size up to the alignment every record of the containers gets.
constexpr size_t engine_align = alignof(std::max_align_t);
constexpr size_t engine_round(size_t size) { return (size + engine_align - 1) & ~(engine_align - 1); }
