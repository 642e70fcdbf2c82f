// Whole-file input and output through the host's VFS, for the cipher and the definition loader.
#pragma once

#include <cstddef>

#include "tolv/types.h"

// Result of file_bytes_read.
enum class file_read_t { ok, missing, failed };

// The bytes of a whole file in the host's memory, followed by a zero byte not counted in size.
struct file_bytes_t {
    u8* data = nullptr;   // owned; null when empty
    size_t size = 0;      // bytes read

    file_bytes_t() = default;
    ~file_bytes_t();
    file_bytes_t(const file_bytes_t&) = delete;
    file_bytes_t& operator=(const file_bytes_t&) = delete;
};

// Reads the whole file into out; a failure other than a missing file (also a host without
// memory for the bytes) is reported as an error.
file_read_t file_bytes_read(const char* path, file_bytes_t* out);
// Creates or truncates the file and writes the bytes; false, with a message, on failure.
bool file_bytes_write(const char* path, const void* bytes, size_t size);
// Text of the host's last error.
const char* file_last_error();
