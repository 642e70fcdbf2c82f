// Whole-file output through the host's VFS, for the cipher; the reader is public (tolv/file_bytes.h).
#pragma once

#include <cstddef>

#include "tolv/file_bytes.h"

// Creates or truncates the file and writes the bytes; false, with a message, on failure.
bool file_bytes_write(const char* path, const void* bytes, size_t size);
