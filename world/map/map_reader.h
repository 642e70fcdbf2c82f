// Bounded little-endian cursor over the bytes of one map-folder file. Every read checks the
// bytes left first; a read past the end clears ok and answers zero, so a parser reads on and
// tests ok once where it must stop. Map files carry no alignment: values are assembled byte by
// byte.
#pragma once

#include <bit>
#include <cmath>
#include <cstring>

#include "module/base/host_table.h"
#include "tolv/types.h"

// Largest loaded block any map reader lays out; a file asking for more is refused as damaged.
constexpr u64 map_block_limit = 256ull << 20;   // bytes
// Deepest tree a map file may hold (vtree.bsp, .btr); the tree walks' fixed stacks rely on it.
constexpr u32 map_tree_depth_limit = 64;

struct map_reader_t {
    const u8* at;          // next byte; borrowed from the caller's file block
    const u8* end;         // one past the last byte
    bool ok = true;        // false once a read ran past the end

    map_reader_t(const void* data, size_t size)
        : at(static_cast<const u8*>(data)), end(static_cast<const u8*>(data) + size) {}

    size_t left() const { return static_cast<size_t>(end - at); }
    // True when n more bytes are there; otherwise marks the reader failed.
    bool need(u64 n)
    {
        if (ok && n <= left()) return true;
        ok = false;
        return false;
    }
    // The next n bytes, or null past the end.
    const u8* bytes(u64 n)
    {
        if (!need(n)) return nullptr;
        const u8* p = at;
        at += n;
        return p;
    }
    u8 read_u8()
    {
        const u8* p = bytes(1);
        return p ? p[0] : 0;
    }
    u16 read_u16()
    {
        const u8* p = bytes(2);
        return p ? static_cast<u16>(p[0] | (p[1] << 8)) : 0;
    }
    u32 read_u32()
    {
        const u8* p = bytes(4);
        return p ? static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
                       (static_cast<u32>(p[3]) << 24)
                 : 0;
    }
    float read_f32()
    {
        const u32 bits = read_u32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A float that must be finite; a NaN or infinity marks the reader failed.
    float read_finite()
    {
        const float f = read_f32();
        if (std::isfinite(f)) return f;
        ok = false;
        return 0.0f;
    }
};

// Whether count floats stored little-endian from at are all finite (no exponent of all ones): a
// whole stream is tested at once, without a checked read per value.
inline bool map_all_finite(const u8* at, u64 count)
{
    static_assert(std::endian::native == std::endian::little);
    u32 bad = 0;
    for (u64 i = 0; i < count; ++i) {
        u32 bits;
        std::memcpy(&bits, at + 4 * i, 4);
        bad |= static_cast<u32>((bits & 0x7F800000u) == 0x7F800000u);
    }
    return bad == 0;
}

// Module allocations of the map readers (the host's allocator; null when it refuses).
inline void* map_alloc(u64 bytes)
{
    if (bytes == 0 || bytes > map_block_limit || !host->mem_sys_alloc) return nullptr;
    return host->mem_sys_alloc(static_cast<size_t>(bytes));
}
inline void map_free(void* block)
{
    if (block && host->mem_sys_free) host->mem_sys_free(block);
}
// Rounds up to a multiple of the pointer size, so records with pointers stay aligned.
constexpr u64 map_align(u64 n) { return (n + 7u) & ~u64{7}; }
