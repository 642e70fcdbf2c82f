/*
 * Stores and loads definition pools as enciphered files without losing a file that is already
 * there. Saving turns the pool into text, enciphers it and hands the bytes to replace_file, which
 * swaps the finished file in by a rename. Reading runs the steps backwards and sorts failures into
 * damage and want of memory, because a caller may set a damaged file aside but must leave the
 * other alone. Setting aside copies the raw bytes through replace_file too, without deciphering
 * them.
 */
#include "module/save_file.h"

#include <cstring>

#include "module/base/host_table.h"
#include "tolv/cipher.h"
#include "tolv/def_pool.h"
#include "tolv/file_bytes.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

constexpr u32 save_file_max = 64 * 1024 * 1024;   // bytes; larger files are not the game's
constexpr i32 io_chunk = 1 << 20;                  // bytes per vfs_read / vfs_write call
constexpr u32 path_max = 512;                      // bytes of a temporary path with its terminator

const char* const out_of_memory = "out of memory";

// Writes bytes to "<path>.tmp" and renames it over path. False with *reason on any failure; the
// temporary file is removed then, and path is untouched.
bool replace_file(const char* path, const void* data, u32 size, const char** reason)
{
    char temporary[path_max];
    // The longest result let through is 510 characters, so path itself may have at most 506.
    if (v_snprintf0(temporary, sizeof temporary, "%s.tmp", path) >= static_cast<i32>(sizeof temporary) - 1) {
        *reason = "path too long";
        return false;
    }
    const i32 file = host->_vfs_open(temporary, vfs_wronly | vfs_creat | vfs_trunc, 0666);
    if (file < 0) {
        *reason = last_error_text();
        return false;
    }
    const u8* bytes = static_cast<const u8*>(data);
    u32 done = 0;
    bool ok = true;
    while (ok && done < size) {
        const u32 rest = size - done;
        const i32 want = rest < static_cast<u32>(io_chunk) ? static_cast<i32>(rest) : io_chunk;
        const i32 n = host->vfs_write(file, bytes + done, want);
        // A short write counts as a failure and is not retried. A file of 2.5 MiB goes out as two
        // full chunks and one of half a MiB.
        if (n != want) {
            *reason = n < 0 ? last_error_text() : "short write";
            ok = false;
        }
        done += n > 0 ? static_cast<u32>(n) : 0u;
    }
    // The close stands first in the test so that the file is closed even after a failed write,
    // whose reason is then kept.
    if (host->vfs_close(file) != 0 && ok) {
        *reason = last_error_text();
        ok = false;
    }
    // The rename needs a closed and complete file; until it succeeds, path still has its old
    // content.
    if (ok && host->vfs_rename(temporary, path) != 0) {
        *reason = last_error_text();
        ok = false;
    }
    if (!ok) {
        const i32 keep = last_error_number();   // the unlink must not change the reported cause
        (void)host->vfs_unlink(temporary);
        if (host->v_errno_addr) *host->v_errno_addr() = keep;
    }
    return ok;
}

}  // namespace

bool save_file_write(const char* owner, const char* path, const def_pool_t* pool)
{
    const char* reason = nullptr;
    // This call only measures; the second one fills the buffer, whose extra byte is for the
    // terminator. Only length bytes are enciphered, so the terminator does not reach the file.
    const i32 length = pool->write_to_mem(nullptr, 0);
    char* text = length >= 0 ? static_cast<char*>(host->mem_sys_alloc(static_cast<size_t>(length) + 1u)) : nullptr;
    cipher_buf_t* sealed = nullptr;
    if (text) {
        (void)pool->write_to_mem(text, length + 1);
        cipher_key_t* key = cipher_key_gen(save_key_number);
        if (key) sealed = cipher_buf(text, static_cast<u32>(length), key);
        cipher_key_free(key);
        host->mem_sys_free(text);
    }
    // Any failure before the file is touched, a negative length included, is reported with this
    // reason.
    if (!sealed) reason = out_of_memory;
    const bool ok = sealed && replace_file(path, sealed->data, sealed->length, &reason);
    cipher_buf_free(sealed);
    if (!ok) host->error("[%s] cannot save %s (%s)", owner, path, reason);
    return ok;
}

save_read_t save_file_read(const char* owner, const char* path, def_pool_t* pool)
{
    pool->clear();
    file_bytes_t bytes;
    const file_read_t read = file_bytes_read(path, save_file_max, &bytes);
    if (read == file_read_t::missing) return save_read_t::missing;
    if (read != file_read_t::ok) {
        host->error("[%s] cannot read %s (%s)", owner, path, bytes.reason);
        return read == file_read_t::no_memory ? save_read_t::refused : save_read_t::damaged;
    }
    // Out of memory says nothing of the file: it is refused, never taken for damage.
    cipher_key_t* key = cipher_key_gen(save_key_number);
    // Without a key decipher_buf is not called, so the flag has to start out true for the null
    // plain to count as want of memory.
    bool no_memory = key == nullptr;
    cipher_buf_t* plain = key ? decipher_buf(bytes.data, bytes.size, key, &no_memory) : nullptr;
    cipher_key_free(key);
    file_bytes_free(&bytes);
    if (!plain) {
        host->error("[%s] cannot read %s (%s)", owner, path,
                    no_memory ? out_of_memory : "not enciphered under the save key, or damaged");
        return no_memory ? save_read_t::refused : save_read_t::damaged;
    }
    const bool parsed = pool->read_from(plain->data, static_cast<i32>(plain->length), path, &no_memory);
    cipher_buf_free(plain);
    if (!parsed) {
        // A parse that stops halfway may have added objects already, and callers are promised an
        // empty pool after a failure.
        pool->clear();
        host->error("[%s] cannot read %s (%s)", owner, path, no_memory ? out_of_memory : "not definition text");
        return no_memory ? save_read_t::refused : save_read_t::damaged;
    }
    return save_read_t::ok;
}

bool save_file_keep(const char* owner, const char* path, char (&kept)[save_kept_size])
{
    kept[0] = '\0';
    file_bytes_t bytes;
    const file_read_t read = file_bytes_read(path, save_file_max, &bytes);
    if (read != file_read_t::ok) {
        host->error("[%s] cannot keep %s (%s)", owner, path, read == file_read_t::no_memory ? out_of_memory : bytes.reason);
        file_bytes_free(&bytes);
        return false;
    }
    bool ok = false;
    const char* reason = nullptr;
    // Ends at the first copy made or matched, or at the first reason. A copy with other bytes, or
    // one that cannot be read, sets neither, so the search goes on from .bad to .bad2, .bad3 and
    // so forth.
    for (i32 n = 1; n <= save_kept_max && !ok && !reason; ++n) {
        const i32 length = n == 1 ? v_snprintf0(kept, sizeof kept, "%s.bad", path)
                                  : v_snprintf0(kept, sizeof kept, "%s.bad%d", path, n);
        if (length < 0 || length >= static_cast<i32>(sizeof kept) - 1) {
            reason = "path too long";
            break;
        }
        file_bytes_t there;
        const file_read_t found = file_bytes_read(kept, save_file_max, &there);
        if (found == file_read_t::missing) {
            ok = replace_file(kept, bytes.data, bytes.size, &reason);
        } else if (found == file_read_t::ok) {
            // Sizes are compared first, so memcmp stays within both buffers.
            ok = there.size == bytes.size && std::memcmp(there.data, bytes.data, bytes.size) == 0;
        } else if (found == file_read_t::no_memory) {
            reason = out_of_memory;   // nothing is known of that copy: it must not be taken for another
        }
        file_bytes_free(&there);
    }
    file_bytes_free(&bytes);
    // No reason at this point means that all 99 names were tried.
    if (!ok && !reason) {
        host->error("[%s] cannot keep %s (%d kept copies are there already)", owner, path, save_kept_max);
    } else if (!ok) {
        host->error("[%s] cannot keep %s as %s (%s)", owner, path, kept, reason);
    }
    // Cleared only now, because the message above still names the path that was tried.
    if (!ok) kept[0] = '\0';
    return ok;
}
