// Reader and writer over a caller's memory block: network datagrams and file images are read
// field by field without ever touching a byte outside the block.
#pragma once

#include "tolv/types.h"

class TOLV_API mbio_t {
public:
    u8* data = nullptr;        // the block; borrowed from the caller, who keeps it alive
    u32 size = 0;              // bytes in the block
    u32 pos = 0;               // next byte to read or write [0, size]
    bool writable = false;     // opened on memory that may be written

    mbio_t() = default;
    // Reads and writes a block of size bytes from its start.
    void open(void* buffer, u32 size);
    // Reads a block of size bytes from its start; every write is refused.
    void open(const void* buffer, u32 size);

    u32 tell() const { return pos; }
    u32 remaining() const { return size - pos; }

    // Pointer to the next count bytes, and moves past them; null (and no move) when fewer
    // remain. The pointer is into the block, valid while the block is.
    [[nodiscard]] const void* read(u32 count);
    // Copies the next count bytes into destination; false (nothing copied, no move) when
    // fewer remain.
    [[nodiscard]] bool read(void* destination, u32 count);
    // Copies count bytes into the block at the position; false (nothing written, no move) when
    // they do not fit or the block is read-only.
    [[nodiscard]] bool write(const void* source, u32 count);
    // Moves to an offset from the block's start; false (no move) beyond its end.
    [[nodiscard]] bool seek(u32 offset);
    // Moves forward to the next multiple of n (1, 2, 4, ...); false (no move) when that lies
    // beyond the end or n is 0. A read aligns without writing; the bytes skipped keep their
    // values.
    [[nodiscard]] bool align(u32 n);

    // Little-endian fields, whatever the machine's byte order. Each is all or nothing.
    [[nodiscard]] bool read_u8(u8* out);
    [[nodiscard]] bool read_u16(u16* out);
    [[nodiscard]] bool read_i16(i16* out);
    [[nodiscard]] bool read_u32(u32* out);
    [[nodiscard]] bool read_i32(i32* out);
    [[nodiscard]] bool read_f32(f32* out);
    [[nodiscard]] bool write_u8(u8 v);
    [[nodiscard]] bool write_u16(u16 v);
    [[nodiscard]] bool write_u32(u32 v);
    [[nodiscard]] bool write_f32(f32 v);
};
