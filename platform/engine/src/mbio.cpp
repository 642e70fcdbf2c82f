/*
 * Reads and writes little-endian values through a cursor over a block of memory that the caller
 * owns and keeps alive. An open call sets the block and whether it may be written; the typed calls
 * then go through the raw read and write, which check the room left and advance the position. The
 * position never passes the size, which keeps the subtraction size - pos from wrapping. A call
 * that does not fit returns false or null and leaves the position where it was.
 */
#include "tolv/mbio.h"

#include <cstring>

namespace {

u32 load_le32(const u8* b)
{
    return static_cast<u32>(b[0]) | static_cast<u32>(b[1]) << 8 | static_cast<u32>(b[2]) << 16 |
           static_cast<u32>(b[3]) << 24;
}

void store_le32(u8* b, u32 v)
{
    b[0] = static_cast<u8>(v);
    b[1] = static_cast<u8>(v >> 8);
    b[2] = static_cast<u8>(v >> 16);
    b[3] = static_cast<u8>(v >> 24);
}

}  // namespace

void mbio_t::open(void* buffer, u32 bytes)
{
    data = static_cast<u8*>(buffer);
    size = buffer ? bytes : 0;
    pos = 0;
    writable = buffer != nullptr;
}

void mbio_t::open(const void* buffer, u32 bytes)
{
    // The block is only ever read through this pointer while writable is false.
    data = static_cast<u8*>(const_cast<void*>(buffer));
    size = buffer ? bytes : 0;
    pos = 0;
    writable = false;
}

// Returns a pointer into the block itself, without a copy and with no promise of alignment, which
// is why the typed reads assemble their values from bytes.
const void* mbio_t::read(u32 count)
{
    // Comparing with the room left, rather than testing pos + count, cannot overflow for a huge
    // count.
    if (count > size - pos) return nullptr;
    const u8* p = data + pos;
    pos += count;
    return p;
}

bool mbio_t::read(void* destination, u32 count)
{
    const void* p = read(count);
    if (!p) return false;
    if (count) std::memcpy(destination, p, count);
    return true;
}

bool mbio_t::write(const void* source, u32 count)
{
    if (!writable || count > size - pos) return false;
    if (count) std::memcpy(data + pos, source, count);
    pos += count;
    return true;
}

// The offset may equal size, which puts the cursor at the end, where nothing is left to read.
bool mbio_t::seek(u32 offset)
{
    if (offset > size) return false;
    pos = offset;
    return true;
}

// Moves up to the next multiple of n, counted from the start of the block and not from its
// address. With pos 5 and n 4, rest is 1 and skip 3, giving 8. Skipped bytes are not written, even
// in a writable block.
bool mbio_t::align(u32 n)
{
    if (n == 0) return false;
    const u32 rest = pos % n;
    if (rest == 0) return true;
    const u32 skip = n - rest;
    if (skip > size - pos) return false;
    pos += skip;
    return true;
}

bool mbio_t::read_u8(u8* out)
{
    const u8* p = static_cast<const u8*>(read(1));
    if (!p) return false;
    *out = p[0];
    return true;
}

bool mbio_t::read_u16(u16* out)
{
    const u8* p = static_cast<const u8*>(read(2));
    if (!p) return false;
    *out = static_cast<u16>(p[0] | p[1] << 8);
    return true;
}

bool mbio_t::read_i16(i16* out)
{
    u16 v;
    if (!read_u16(&v)) return false;
    *out = static_cast<i16>(v);
    return true;
}

bool mbio_t::read_u32(u32* out)
{
    const u8* p = static_cast<const u8*>(read(4));
    if (!p) return false;
    *out = load_le32(p);
    return true;
}

bool mbio_t::read_i32(i32* out)
{
    u32 v;
    if (!read_u32(&v)) return false;
    *out = static_cast<i32>(v);
    return true;
}

bool mbio_t::read_f32(f32* out)
{
    u32 v;
    if (!read_u32(&v)) return false;
    // Copies the bit pattern; a cast from v would convert the integer's value instead.
    std::memcpy(out, &v, 4);
    return true;
}

bool mbio_t::write_u8(u8 v)
{
    return write(&v, 1);
}

bool mbio_t::write_u16(u16 v)
{
    const u8 b[2] = {static_cast<u8>(v), static_cast<u8>(v >> 8)};
    return write(b, 2);
}

bool mbio_t::write_u32(u32 v)
{
    u8 b[4];
    store_le32(b, v);
    return write(b, 4);
}

bool mbio_t::write_f32(f32 v)
{
    u32 bits;
    std::memcpy(&bits, &v, 4);
    return write_u32(bits);
}
