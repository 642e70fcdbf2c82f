// The engine's whole-file reader: a file in host memory with a zero byte after it, what counts
// as missing, and the refusals with their reasons, never leaving a block behind.
#include "tolv/file_bytes.h"

#include <filesystem>
#include <string>

#include "platform/host/host.h"
#include "testkit/testkit.h"

namespace {

class file_bytes_test_t : public host_fixture_t {};

TEST_F(file_bytes_test_t, a_file_reads_whole_with_a_zero_after_it)
{
    struct row_t { const char* name; std::string bytes; };
    // The row with zero bytes gives its length, 4, since a string made from the bare literal would
    // end after the a. The last row is 1048579 bytes, 3 more than 2^20, and still far below the
    // limit of 2^24 passed to the reader.
    const row_t rows[] = {
        {"empty", ""},
        {"text", "hunter { name = \"Ann\" }\n"},
        {"zero_bytes_inside", std::string("a\0b\0", 4)},
        {"two_read_chunks", std::string((1u << 20) + 3, 'x')},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        write_file("/f.bin", r.bytes);
        const i64 blocks = host_memory_live_blocks();
        file_bytes_t out;
        ASSERT_EQ(file_bytes_read("/f.bin", 1u << 24, &out), file_read_t::ok);
        // This holds for the empty file too: its block has just the zero byte at index 0.
        ASSERT_NE(out.data, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data), out.size), r.bytes);
        EXPECT_EQ(out.data[out.size], 0);
        EXPECT_EQ(out.reason, nullptr);
        EXPECT_EQ(host_memory_live_blocks(), blocks + 1);   // one block of the host's allocator
        file_bytes_free(&out);
        EXPECT_EQ(out.data, nullptr);
        EXPECT_EQ(host_memory_live_blocks(), blocks);
    }
}

TEST_F(file_bytes_test_t, refusals_say_why_and_leave_nothing)
{
    write_file("/ten.bin", "0123456789");
    std::filesystem::create_directories(data_dir + "/folder");
    // fail_nth makes that allocation of the host fail, counted from 1; with 0 none does. max_size
    // limits the file's own bytes: ten.bin passes at 10, so the added zero is not counted, and
    // fails at 9.
    struct row_t { const char* name; const char* path; u32 max_size; i32 fail_nth; file_read_t result; const char* reason; };
    const row_t rows[] = {
        {"no_such_file", "/none.bin", 100, 0, file_read_t::missing, "No such file or directory"},
        {"a_folder_is_no_file", "/folder", 100, 0, file_read_t::missing, "a folder"},
        {"larger_than_allowed", "/ten.bin", 9, 0, file_read_t::failed, "too large"},
        {"at_the_limit", "/ten.bin", 10, 0, file_read_t::ok, nullptr},
        {"no_memory", "/ten.bin", 100, 1, file_read_t::no_memory, "out of memory"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const i64 blocks = host_memory_live_blocks();
        file_bytes_t out;
        host_memory_fail_nth(r.fail_nth);
        const file_read_t result = file_bytes_read(r.path, r.max_size, &out);
        // Switched off right after the read, so that no later allocation of this row or the next
        // can fail by it.
        host_memory_fail_nth(0);
        EXPECT_EQ(result, r.result);
        // Only refusals carry a reason. The row at the limit succeeds and holds data, so these
        // checks do not apply to it.
        if (r.reason) {
            EXPECT_STREQ(out.reason, r.reason);
            EXPECT_EQ(out.data, nullptr);
            EXPECT_EQ(out.size, 0u);
        }
        // Freed after every row, refused or not: file_bytes_free has to accept a result without
        // data, and only then must the block count be back where it was.
        file_bytes_free(&out);
        EXPECT_EQ(host_memory_live_blocks(), blocks);
    }
}

}  // namespace
