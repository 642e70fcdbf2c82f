// Whole-file input and output through the host's VFS.
#include "file_bytes.h"

#include "engine_mem.h"
#include "tolv/engine.h"
#include "tolv/vfs.h"

// Falls back to a fixed string, so the result is never null. It reads the host's error number as
// it stands now, so call it straight after the call that failed.
const char* file_last_error()
{
    const host_api_t* host = tolv_host();
    const i32* number = host->v_errno_addr ? host->v_errno_addr() : nullptr;
    const char* text = number && host->v_strerror ? host->v_strerror(*number) : nullptr;
    return text ? text : "unknown error";
}

// Clears out first and sets data and size only at the end, so any result but ok leaves out with a
// reason and no bytes.
file_read_t file_bytes_read(const char* path, u32 max_size, file_bytes_t* out)
{
    const host_api_t* host = tolv_host();
    *out = file_bytes_t{};
    if (!path || !*path) {
        out->reason = "no path";
        return file_read_t::missing;
    }
    if (!host->_vfs_open || !host->vfs_read || !host->vfs_close || !host->vfs_stat || !host->mem_sys_alloc) {
        out->reason = "no host to read with";
        return file_read_t::failed;
    }
    vfs_stat_t info{};
    if (host->vfs_stat(path, &info) != 0) {
        out->reason = file_last_error();
        return file_read_t::missing;
    }
    if (info.mode & vfs_mode_dir) {
        out->reason = "a folder";
        return file_read_t::missing;
    }
    // Compared as i64, so a huge size is not narrowed before the check; past it, the size fits the
    // u32 length below.
    if (info.size < 0 || info.size > static_cast<i64>(max_size)) {
        out->reason = "too large";
        return file_read_t::failed;
    }
    const i32 file = host->_vfs_open(path, vfs_rdonly, 0);
    if (file < 0) {
        out->reason = file_last_error();
        return file_read_t::failed;
    }
    const u32 length = static_cast<u32>(info.size);
    u8* data = static_cast<u8*>(engine_alloc(static_cast<size_t>(length) + 1u));
    if (!data) {
        out->reason = "out of memory";
        (void)host->vfs_close(file);
        return file_read_t::no_memory;
    }
    // A file that changes while it is read is cut or grown under us: only the whole of what the
    // size promised counts.
    constexpr u32 chunk = 1u << 20;
    u32 done = 0;
    // The host may return fewer bytes than asked, so each pass goes on from done. With full reads,
    // 2.5 MiB is asked for as 1, 1 and 0.5 MiB; an empty file skips the loop and still succeeds.
    while (done < length) {
        const u32 want = length - done < chunk ? length - done : chunk;
        const i32 got = host->vfs_read(file, data + done, static_cast<i32>(want));
        if (got <= 0) break;
        done += static_cast<u32>(got);
    }
    (void)host->vfs_close(file);   // read only: nothing is lost when closing fails
    if (done != length) {
        engine_free(data);
        out->reason = "short read";
        return file_read_t::failed;
    }
    data[length] = 0;
    out->data = data;
    out->size = length;
    return file_read_t::ok;
}

void file_bytes_free(file_bytes_t* bytes)
{
    if (!bytes) return;
    engine_free(bytes->data);
    *bytes = file_bytes_t{};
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
        // At most 1 GiB at a time keeps the count within i32.
        const i32 chunk = size > (1u << 30) ? (1 << 30) : static_cast<i32>(size);
        const i32 wrote = host->vfs_write(file, at, chunk);
        // Zero counts as a failure too: size would not shrink and the loop would not end.
        if (wrote <= 0) {
            // The error text is taken before the close, which could change the host's error
            // number.
            engine_error("[file] cannot write %s (%s)", path, file_last_error());
            host->vfs_close(file);
            return false;
        }
        at += wrote;
        size -= static_cast<size_t>(wrote);
    }
    // Unlike after a read, a failed close fails the call, since written data may be lost with it.
    if (host->vfs_close(file) != 0) {
        engine_error("[file] cannot close %s (%s)", path, file_last_error());
        return false;
    }
    return true;
}
