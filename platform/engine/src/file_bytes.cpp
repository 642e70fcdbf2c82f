// Whole-file input and output through the host's VFS.
#include "file_bytes.h"

#include <cstring>

#include "engine_mem.h"
#include "tolv/engine.h"
#include "tolv/vfs.h"

const char* file_last_error()
{
    const host_api_t* host = tolv_host();
    const i32* number = host->v_errno_addr ? host->v_errno_addr() : nullptr;
    const char* text = number && host->v_strerror ? host->v_strerror(*number) : nullptr;
    return text ? text : "unknown error";
}

file_bytes_t::~file_bytes_t()
{
    engine_free(data);
}

namespace {

// Makes room for count more bytes (and the closing zero) in out; false when the host has none.
bool reserve_bytes(file_bytes_t* out, size_t* capacity, size_t count)
{
    if (out->size + count + 1 <= *capacity) return true;
    size_t grown = *capacity ? *capacity : 16384;
    while (grown < out->size + count + 1) grown *= 2;
    void* moved = engine_realloc(out->data, grown);
    if (!moved) return false;
    out->data = static_cast<u8*>(moved);
    *capacity = grown;
    return true;
}

}  // namespace

file_read_t file_bytes_read(const char* path, file_bytes_t* out)
{
    const host_api_t* host = tolv_host();
    engine_free(out->data);
    out->data = nullptr;
    out->size = 0;
    if (!path || !host->_vfs_open || !host->vfs_read || !host->vfs_close) return file_read_t::failed;
    vfs_stat_t info{};
    if (host->vfs_stat && host->vfs_stat(path, &info) != 0) return file_read_t::missing;
    if (info.mode & vfs_mode_dir) {
        engine_error("[file] %s is a folder", path);
        return file_read_t::failed;
    }
    const i32 file = host->_vfs_open(path, vfs_rdonly, 0);
    if (file < 0) {
        engine_error("[file] cannot open %s (%s)", path, file_last_error());
        return file_read_t::failed;
    }
    // Read in chunks until the end rather than trusting the size, which may change under us.
    size_t capacity = 0;
    u8 chunk[16384];
    for (;;) {
        const i32 got = host->vfs_read(file, chunk, static_cast<i32>(sizeof chunk));
        if (got > 0 && !reserve_bytes(out, &capacity, static_cast<size_t>(got))) {
            engine_error("[file] cannot read %s (out of memory)", path);
            host->vfs_close(file);
            return file_read_t::failed;
        }
        if (got < 0) {
            engine_error("[file] cannot read %s (%s)", path, file_last_error());
            host->vfs_close(file);
            return file_read_t::failed;
        }
        if (got == 0) break;
        std::memcpy(out->data + out->size, chunk, static_cast<size_t>(got));
        out->size += static_cast<size_t>(got);
        out->data[out->size] = 0;
    }
    host->vfs_close(file);
    return file_read_t::ok;
}

bool file_bytes_write(const char* path, const void* bytes, size_t size)
{
    const host_api_t* host = tolv_host();
    if (!path || !host->_vfs_open || !host->vfs_write || !host->vfs_close) return false;
    const i32 file = host->_vfs_open(path, vfs_wronly | vfs_creat | vfs_trunc, 0666);
    if (file < 0) {
        engine_error("[file] cannot create %s (%s)", path, file_last_error());
        return false;
    }
    const char* at = static_cast<const char*>(bytes);
    while (size > 0) {
        const i32 chunk = size > (1u << 30) ? (1 << 30) : static_cast<i32>(size);
        const i32 wrote = host->vfs_write(file, at, chunk);
        if (wrote <= 0) {
            engine_error("[file] cannot write %s (%s)", path, file_last_error());
            host->vfs_close(file);
            return false;
        }
        at += wrote;
        size -= static_cast<size_t>(wrote);
    }
    if (host->vfs_close(file) != 0) {
        engine_error("[file] cannot close %s (%s)", path, file_last_error());
        return false;
    }
    return true;
}
