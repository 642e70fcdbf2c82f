// Whole-file input and output through the host's VFS, for the cipher and the definition loader.
#pragma once

#include <vector>

#include "tolv/types.h"

// Result of file_bytes_read.
enum class file_read_t { ok, missing, failed };

// Reads the whole file into out; a failure other than a missing file is reported as an error.
file_read_t file_bytes_read(const char* path, std::vector<u8>* out);
// Creates or truncates the file and writes the bytes; false, with a message, on failure.
bool file_bytes_write(const char* path, const void* bytes, size_t size);
// Text of the host's last error.
const char* file_last_error();
