#include "module/save_file.h"

#include "module/base/host_table.h"
#include "tolv/cipher.h"
#include "tolv/console.h"
#include "tolv/def_pool.h"
#include "tolv/file_bytes.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

constexpr u32 save_file_max = 64 * 1024 * 1024;   // bytes; larger files are not the game's
constexpr i32 io_chunk = 1 << 20;                  // bytes per vfs_read / vfs_write call
constexpr u32 path_max = 512;                      // bytes of a temporary path with its terminator

const char* const out_of_memory = "out of memory";

bool key_changed(cvar_t* variable, const char* value);

// Archived, so that a changed key still applies to the files at the next start.
cvar_t save_key_var = {"g_save_key", "1", cvar_integer, &key_changed, cvar_archive, nullptr, nullptr, 0, nullptr, {}};
static_assert(save_key_default == 1, "the variable's default text spells the default key number");

// Only whole decimal numbers are keys: a typing error must not silently pick another key.
bool key_changed(cvar_t* variable, const char* value)
{
    const char* p = value ? value : "";
    if (*p == '-' || *p == '+') ++p;
    bool digits = *p != '\0';
    for (; *p; ++p) digits = digits && *p >= '0' && *p <= '9';
    if (!digits) host->error("[save_file] %s takes a whole number, not \"%s\"", variable->name, value ? value : "");
    return digits;
}

// Writes bytes to "<path>.tmp" and renames it over path. False with *reason on any failure; the
// temporary file is removed then, and path is untouched.
bool replace_file(const char* path, const void* data, u32 size, const char** reason)
{
    char temporary[path_max];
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
        if (n != want) {
            *reason = n < 0 ? last_error_text() : "short write";
            ok = false;
        }
        done += n > 0 ? static_cast<u32>(n) : 0u;
    }
    if (host->vfs_close(file) != 0 && ok) {
        *reason = last_error_text();
        ok = false;
    }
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

bool save_key_register()
{
    if (host->cvar_get(save_key_var.name) == &save_key_var) return true;
    return host->_cvar_register_variable(&save_key_var, 0);
}

i32 save_key_number()
{
    (void)save_key_register();   // a refusal is reported by the console; the default applies then
    const cvar_t* held = host->cvar_get(save_key_var.name);
    return held ? v_atoi(cvar_t::get_value(held)) : save_key_default;
}

bool save_file_write(const char* owner, const char* path, const def_pool_t* pool)
{
    const char* reason = nullptr;
    const i32 length = pool->write_to_mem(nullptr, 0);
    char* text = length >= 0 ? static_cast<char*>(host->mem_sys_alloc(static_cast<size_t>(length) + 1u)) : nullptr;
    cipher_buf_t* sealed = nullptr;
    if (text) {
        (void)pool->write_to_mem(text, length + 1);
        cipher_key_t* key = cipher_key_gen(save_key_number());
        if (key) sealed = cipher_buf(text, static_cast<u32>(length), key);
        cipher_key_free(key);
        host->mem_sys_free(text);
    }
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
    cipher_key_t* key = cipher_key_gen(save_key_number());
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
        pool->clear();
        host->error("[%s] cannot read %s (%s)", owner, path, no_memory ? out_of_memory : "not definition text");
        return no_memory ? save_read_t::refused : save_read_t::damaged;
    }
    return save_read_t::ok;
}

bool save_file_copy(const char* owner, const char* from, const char* to)
{
    file_bytes_t bytes;
    const char* reason = nullptr;
    const bool ok = file_bytes_read(from, save_file_max, &bytes) == file_read_t::ok &&
                    replace_file(to, bytes.data, bytes.size, &reason);
    if (!reason) reason = bytes.reason;
    file_bytes_free(&bytes);
    if (!ok) host->error("[%s] cannot keep %s as %s (%s)", owner, from, to, reason);
    return ok;
}
