/*
 * Checks a cursor over a caller's memory block that reads and writes little-endian fields. Opening
 * sets the block and its size, each successful read or write moves the position on, and a refused
 * call leaves position and data alone. One golden byte table serves both directions, so reader and
 * writer are held to the same layout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tolv/mbio.h"

namespace {

// u16 0x1234, u32 0x12345678, f32 1.0, i16 -2, all little-endian.
const u8 golden[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3f, 0xfe, 0xff};

TEST(mbio_t, reads_little_endian_fields)
{
    mbio_t io;
    io.open(static_cast<const void*>(golden), sizeof(golden));
    u16 a = 0;
    u32 b = 0;
    f32 c = 0;
    i16 d = 0;
    ASSERT_TRUE(io.read_u16(&a));
    ASSERT_TRUE(io.read_u32(&b));
    ASSERT_TRUE(io.read_f32(&c));
    ASSERT_TRUE(io.read_i16(&d));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x12345678u);
    EXPECT_EQ(c, 1.0f);
    EXPECT_EQ(d, -2);
    EXPECT_EQ(io.tell(), sizeof(golden));
    // All 12 bytes are used (2 + 4 + 4 + 2), so one more read must fail; the 7 shows that the
    // output is left untouched.
    u8 e = 7;
    EXPECT_FALSE(io.read_u8(&e));
    EXPECT_EQ(e, 7);
}

TEST(mbio_t, writes_the_same_bytes_it_reads)
{
    u8 out[sizeof(golden)] = {};
    mbio_t io;
    // The cast picks the overload: a block opened through const void* refuses writes, one opened
    // through void* takes them.
    io.open(static_cast<void*>(out), sizeof(out));
    ASSERT_TRUE(io.write_u16(0x1234));
    ASSERT_TRUE(io.write_u32(0x12345678u));
    ASSERT_TRUE(io.write_f32(1.0f));
    // 0xfffe holds the same bits as the i16 -2 in the golden bytes.
    ASSERT_TRUE(io.write_u16(0xfffe));
    EXPECT_EQ(std::memcmp(out, golden, sizeof(golden)), 0);
    EXPECT_FALSE(io.write_u8(1));   // full
}

// Every refusal leaves the position where it was and touches nothing outside the block.
TEST(mbio_t, never_reads_or_writes_past_its_block)
{
    u8 block[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    mbio_t io;
    io.open(static_cast<void*>(block), 8);   // the last two bytes are outside
    ASSERT_TRUE(io.seek(5));
    EXPECT_EQ(io.read(4), nullptr);
    // In 32 bits 5 + 0xFFFFFFFF wraps to 4, which would seem to fit in 8.
    EXPECT_EQ(io.read(0xFFFFFFFFu), nullptr);   // no wrap-around of pos + count
    u8 dst[4] = {9, 9, 9, 9};
    EXPECT_FALSE(io.read(dst, 4));
    EXPECT_EQ(dst[0], 9);
    u32 v = 0;
    EXPECT_FALSE(io.read_u32(&v));
    const u8 src[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_FALSE(io.write(src, 4));
    EXPECT_EQ(io.tell(), 5u);
    const u8* p = static_cast<const u8*>(io.read(3));   // exactly to the end
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, block + 5);
    EXPECT_EQ(io.remaining(), 0u);
    // An empty read at the end succeeds, so null means refusal and not zero bytes.
    EXPECT_NE(io.read(0), nullptr);
    EXPECT_FALSE(io.seek(9));
    EXPECT_TRUE(io.seek(8));
    EXPECT_EQ(block[8], 8);
    EXPECT_EQ(block[9], 9);

    mbio_t ro;
    ro.open(static_cast<const void*>(block), 8);
    EXPECT_FALSE(ro.write(src, 1));
    EXPECT_EQ(block[0], 0);

    mbio_t none;
    none.open(static_cast<const void*>(nullptr), 100);
    EXPECT_EQ(none.read(1), nullptr);
}

TEST(mbio_t, align_moves_to_the_next_multiple_within_the_block)
{
    // From 5, a multiple of 4 means 8: allowed as the end of an 8-byte block, refused in one of 7.
    // The multiple need not be a power of two: 4 moves up to 6 for n = 3, where a bit mask would
    // give 4.
    const struct { const char* name; u32 size, pos, n; bool ok; u32 after; } rows[] = {
        {"already_aligned", 16, 8, 4, true, 8},
        {"moves_up", 16, 5, 4, true, 8},
        {"to_the_exact_end", 8, 5, 4, true, 8},
        {"beyond_the_end_refused", 7, 5, 4, false, 5},
        {"zero_refused", 16, 3, 0, false, 3},
        {"odd_multiple", 16, 4, 3, true, 6},
    };
    u8 block[16] = {};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        mbio_t io;
        io.open(static_cast<const void*>(block), r.size);
        ASSERT_TRUE(io.seek(r.pos));
        EXPECT_EQ(io.align(r.n), r.ok);
        EXPECT_EQ(io.tell(), r.after);
    }
}

}  // namespace
