// The normal form of virtual paths (docs/formats/vfs.md, "Paths").
#include <cctype>
#include <cerrno>
#include <cstring>

#include "tolv/vfs.h"

// Rebuilds a path in out component by component, so both slash kinds, doubled slashes and "."
// vanish and the result starts with "/". A ".." cuts out back to its last slash and fails with
// EACCES at the root: "a\\x/../b" grows "/a", "/a/x", "/a", "/a/b". On any error out may be
// unfinished, so callers test the return value first.
i32 vfs_path_normalise(const char* path, char* out)
{
    if (!path || !out) return EFAULT;
    if (!*path) return ENOENT;
    const size_t length = std::strlen(path);
    if (length > vfs_path_max) return ENAMETOOLONG;
    if (length >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) return EACCES;
    size_t used = 0;   // bytes of out so far; each component adds "/" and its name
    size_t start = 0;
    while (start <= length) {
        size_t end = start;
        while (end < length && path[end] != '/' && path[end] != '\\') ++end;
        const size_t size = end - start;
        if (size == 2 && path[start] == '.' && path[start + 1] == '.') {
            if (used == 0) return EACCES;
            while (out[--used] != '/') {}
        } else if (size > 0 && !(size == 1 && path[start] == '.')) {
            out[used++] = '/';
            std::memcpy(out + used, path + start, size);
            used += size;
        }
        start = end + 1;
    }
    if (used == 0) out[used++] = '/';
    out[used] = '\0';
    return 0;
}
