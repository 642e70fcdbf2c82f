// A file's bytes as the game reads them through the host's folders (its home folder before the
// data folder), where the module's own writes land: for tests that check what a save wrote, or
// that it wrote nothing.
#pragma once

#include <string>

#include "module/base/host_table.h"

// The whole file, or "<missing>" when it cannot be opened.
inline std::string vfs_file_bytes(const char* path)
{
    const i32 file = host->_vfs_open(path, 0, 0);
    if (file < 0) return "<missing>";
    const i64 size = host->vfs_fstat(file);
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    const i32 got = size > 0 ? host->vfs_read(file, bytes.data(), static_cast<i32>(size)) : 0;
    (void)host->vfs_close(file);
    bytes.resize(static_cast<size_t>(got > 0 ? got : 0));
    return bytes;
}
