// Whole files through the host's VFS: the engine's one reader of whole files, which the cipher,
// the definition loader and the module's saved files use. Its blocks come from the host's
// allocator; a failure comes back with its reason, for the caller to report in its own words.
#pragma once

#include "tolv/types.h"

// Outcome of file_bytes_read.
enum class file_read_t {
    ok,        // the whole file is in the block
    missing,   // no file of that name: nothing there, or a folder
    failed,    // there, but larger than allowed, not opened or not read whole
    no_memory, // there, but no memory to hold it: says nothing of the file's state
};

// A whole file in one block of the host's allocator. Release with file_bytes_free.
struct file_bytes_t {
    u8* data = nullptr;           // size bytes, then one zero byte that size does not count;
                                  //   owned (mem_sys_alloc); null when nothing was read
    u32 size = 0;                 // bytes of the file
    const char* reason = nullptr; // why the read did not succeed (static or the host's error
                                  //   text); null after a success
};

// Reads the whole file into out (first emptied). A file of more than max_size bytes is not read
// ("too large"). On missing and failed the block is empty and out->reason says why.
TOLV_API file_read_t file_bytes_read(const char* path, u32 max_size, file_bytes_t* out);
// Gives the block back to the host's allocator and empties out; an empty one is left as it is.
TOLV_API void file_bytes_free(file_bytes_t* bytes);
// Text of the host's last error number; "unknown error" when the host gives none.
TOLV_API const char* file_last_error();
