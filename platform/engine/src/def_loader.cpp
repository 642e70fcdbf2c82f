// Definition files as pools: read through the VFS, deciphered when enciphered, and offered to the
// host's resource cache as items of their own type.
#include "tolv/def_loader.h"

#include <cstring>
#include <strings.h>

#include "engine_mem.h"
#include "file_bytes.h"
#include "tolv/c_item.h"
#include "tolv/cipher.h"
#include "tolv/def_pool.h"
#include "tolv/engine.h"

def_pool_t* def_pool_load(const char* path)
{
    if (!path || !*path) return nullptr;
    file_bytes_t bytes;
    const file_read_t r = file_bytes_read(path, 0x7FFFFFF0u, &bytes);
    if (r != file_read_t::ok) {
        engine_error("[def_pool_t] cannot read %s (%s)", path, r == file_read_t::missing ? "no such file" : bytes.reason);
        return nullptr;
    }
    cipher_buf_t* plain = nullptr;
    const char* text = reinterpret_cast<const char*>(bytes.data);
    i32 length = static_cast<i32>(bytes.size);
    if (cipher_is_enciphered(bytes.data, bytes.size)) {
        plain = decipher_buf(bytes.data, bytes.size, nullptr);
        file_bytes_free(&bytes);
        if (!plain) {
            engine_error("[def_pool_t] cannot decipher %s", path);
            return nullptr;
        }
        text = plain->data;
        length = static_cast<i32>(plain->length);
    }
    auto* pool = new def_pool_t;
    if (!pool) engine_error("[def_pool_t] cannot read %s (out of memory)", path);
    const bool ok = pool && pool->read_from(text ? text : "", length, path);
    cipher_buf_free(plain);
    file_bytes_free(&bytes);
    if (!ok) {
        delete pool;
        return nullptr;
    }
    return pool;
}

namespace {

ci_ops_t def_ops{};            // the type record of definition items; completed once
bool def_ops_ready = false;
i32 loader_handle = 0;         // the host's handle of the registered loader; 0 when none
bool loader_registered = false;

i32 def_item_load(c_item_t* item)
{
    const host_api_t* host = tolv_host();
    const char* path = host->ci_get_name ? host->ci_get_name(item) : item->name;
    def_pool_t* pool = def_pool_load(path);
    if (!pool) return 0;
    item->data = pool;
    item->size = sizeof(def_pool_t);
    item->data_from_cache = false;
    return 1;
}

void def_item_free(c_item_t* item)
{
    delete static_cast<def_pool_t*>(item->data);
    item->data = nullptr;
    item->size = 0;
}

bool has_def_extension(const char* path)
{
    const size_t n = path ? std::strlen(path) : 0;
    return n >= 4 && strcasecmp(path + n - 4, ".def") == 0;
}

// Claims a ".def" path that names an existing file: a new item (one reference) that loads the pool.
c_item_t* def_loader(void*, ci_manager_t*, const char* path)
{
    const host_api_t* host = tolv_host();
    if (!has_def_extension(path) || !host->mm_sys_get_new_item || !host->ci_set_name) return nullptr;
    vfs_stat_t info{};
    if (host->vfs_stat && (host->vfs_stat(path, &info) != 0 || (info.mode & vfs_mode_dir))) return nullptr;
    c_item_t* item = host->mm_sys_get_new_item();
    if (!item) return nullptr;
    host->ci_set_name(item, path);
    item->ops = &def_ops;
    return item;
}

}  // namespace

bool def_loader_register()
{
    const host_api_t* host = tolv_host();
    if (!host->mm_register_loader) return false;
    if (!def_ops_ready) {
        def_ops.mem_load = &def_item_load;
        def_ops.mem_free = &def_item_free;
        if (host->ci_makeup_ops) host->ci_makeup_ops(&def_ops);
        def_ops_ready = true;
    }
    // Offered every path: the cache matches extensions with their case, the loader without.
    loader_handle = host->mm_register_loader(nullptr, &def_loader, nullptr);
    if (loader_handle <= 0) {
        engine_error("[def_pool_t] the cache refused the loader of .def files");
        loader_handle = 0;
        return false;
    }
    loader_registered = true;
    return true;
}

void def_loader_unregister()
{
    const host_api_t* host = tolv_host();
    if (loader_registered && host->mm_unregister_loader) host->mm_unregister_loader(loader_handle);
    loader_registered = false;
    loader_handle = 0;
}
