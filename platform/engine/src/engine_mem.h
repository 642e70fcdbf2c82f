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

// The capacity a growing array moves to so that need records fit: its capacity (least while it
// has none) doubled until they do.
constexpr u32 engine_grown(u32 capacity, u32 need, u32 least)
{
    u32 grown = capacity ? capacity : least;
    while (grown < need) grown = grown > 0x7FFFFFFFu ? need : grown * 2;
    return grown;
}

// Resizes an array in the host's allocator to room records (null: a new one); false when memory
// is short, and the array and its capacity stay as they were.
template <typename T>
[[nodiscard]] bool engine_resize(T** array, u32* capacity, u32 room)
{
    void* block = engine_realloc(*array, static_cast<size_t>(room) * sizeof(T));
    if (!block) return false;
    *array = static_cast<T*>(block);
    *capacity = room;
    return true;
}

// Returns a block to the host's allocator. Blocks only come from a bound host, so a null
// free function means there is nothing to give back.
inline void engine_free(void* block)
{
    const host_api_t* host = tolv_host();
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}

constexpr size_t engine_line_size = 1024;   // longest message text; longer texts are cut

// Formats a line and hands it to one of the host's channels, after "<prefix>: " when a prefix
// (the name of the process or entity speaking) is given; silent while no host is bound.
inline void engine_report(void (*channel)(const char*, ...), const char* prefix, const char* format, va_list args)
{
    if (!channel) return;
    char text[engine_line_size];
    std::vsnprintf(text, sizeof text, format, args);
    if (prefix) channel("%s: %s", prefix, text);
    else channel("%s", text);
}

// Reports a refusal through the host's error channel.
__attribute__((format(printf, 1, 2))) inline void engine_error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    engine_report(tolv_host()->error, nullptr, format, args);
    va_end(args);
}

// Reports something the engine put right (a value it could not use) through the warning channel.
__attribute__((format(printf, 1, 2))) inline void engine_warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    engine_report(tolv_host()->warning, nullptr, format, args);
    va_end(args);
}

// Rounds a size up to the alignment every record of the containers gets.
constexpr size_t engine_align = alignof(std::max_align_t);
constexpr size_t engine_round(size_t size) { return (size + engine_align - 1) & ~(engine_align - 1); }
