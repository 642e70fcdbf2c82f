/*
 * Connects .pba text files to the host's item cache and keeps the code compiled from them. Loading
 * an item parses its text into the parser's static record, then copies that record into the item's
 * memory. Compiled code is kept in a hash table inside that memory, which holds one reference per
 * entry until the description is released. Since the static record is shared, one parse must be
 * finished with before the next begins.
 */
#include "render/pba_item.h"

#include <cstring>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "render/pba_parse_state.h"
#include "render/pba_vm.h"
#include "world/world.h"

namespace {

ci_ops_t file_ops = {&pba_item_load, nullptr, &pba_item_free, nullptr, nullptr, nullptr, nullptr, pba_kind_file, 0};
ci_ops_t code_ops = {nullptr, nullptr, &pba_code_item_free, nullptr, nullptr, nullptr, nullptr, pba_kind_code, 0};
ci_ops_t inst_ops = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, pba_kind_inst, 0};
bool ops_ready = false;

i32 load_nothing(c_item_t*)
{
    return 0;   // code and instance items live in memory only
}

bool release_code(const void*, u32, void* value, void*)
{
    host->ci_dec_refs(static_cast<c_item_t*>(value));
    return true;
}

// Looks a key up; when absent and a chain is given, compiles it and keeps it.
c_item_t* code_get(pba_info_t* info, const void* key, u32 key_size, const i32* behaviors, u32 nb, const i32* complexes,
                   u32 nc, const i32* simples, u32 ns)
{
    // Keys are raw bytes: 4 for a behaviour index, 8 for a (from, to) pair, so both sorts share
    // one table.
    auto* code = static_cast<c_item_t*>(info->code_cache()->find(key, key_size));
    if (!code) {
        // With no chain the call is a pure lookup, and a miss gives null without compiling.
        if (nb + nc + ns == 0) return nullptr;
        code = pba_vm::compile(info->owner, behaviors, nb, complexes, nc, simples, ns);
        if (!code) return nullptr;
        if (!info->code_cache()->insert(key, key_size, code)) {
            return code;   // not kept: the caller's reference is the only one
        }
    }
    // The table keeps the reference that came from compile, so the caller needs one of its own, on
    // a hit as well as after a fresh insert.
    host->ci_inc_refs(code);
    return code;
}

}  // namespace

void pba_init_item_ops()
{
    if (ops_ready) return;
    host->ci_makeup_ops(&file_ops);
    code_ops.mem_load = &load_nothing;
    host->ci_makeup_ops(&code_ops);
    inst_ops.mem_load = &load_nothing;
    ops_ready = true;
}

const ci_ops_t* pba_file_item_ops()
{
    pba_init_item_ops();
    return &file_ops;
}

const ci_ops_t* pba_code_item_ops()
{
    pba_init_item_ops();
    return &code_ops;
}

const ci_ops_t* pba_inst_item_ops(ci_item_fn free_fn)
{
    pba_init_item_ops();
    // The first free operation given wins; later calls get the same table whatever they pass. The
    // table is completed here because its free operation is not known earlier.
    if (!inst_ops.mem_free) {
        inst_ops.mem_free = free_fn;
        host->ci_makeup_ops(&inst_ops);
    }
    return &inst_ops;
}

// The shutdown purge gives back the unreferenced .pba files and behaviour code from the
// loader's registration to its removal.
i32 pba_register_loader()
{
    pba_init_item_ops();
    const i32 handle = host->mm_register_loader(".pba", &pba_item_create, nullptr);
    if (handle > 0) {
        (void)world_purge_type_add(&file_ops);
        (void)world_purge_type_add(&code_ops);
    }
    return handle;
}

void pba_unregister_loader(i32 handle)
{
    host->mm_unregister_loader(handle);
    world_purge_type_remove(&file_ops);
    world_purge_type_remove(&code_ops);
}

c_item_t* pba_item_create(void* reserved, ci_manager_t*, const char* path)
{
    (void)reserved;
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    // As the last dot counts, "a/b.pba" passes, while "b.pba.bak" and "b.PBA" give null; the
    // comparison is case-sensitive.
    if (!dot || std::strchr(dot, '/') || std::strcmp(dot, ".pba") != 0) return nullptr;
    c_item_t* item = host->mm_sys_get_new_item();
    if (!item) return nullptr;
    item->flags |= ci_held;
    item->ops = pba_file_item_ops();
    host->ci_set_name(item, path);
    return item;
}

i32 pba_item_load(c_item_t* item)
{
    return pba_parse_file(item) ? 1 : 0;
}

void pba_item_free(c_item_t* item)
{
    // The description lives in the item's memory, so what it holds must go before the host frees
    // that memory.
    if (item->data) pba_info_release(static_cast<pba_info_t*>(item->data));
    host->citem_gen_mem_free(item);
}

void pba_code_item_free(c_item_t* item)
{
    if (pba_code_t* code = pba_code_of(item)) item_ref_reset(&code->code);
    host->citem_gen_mem_free(item);
}

void pba_info_release(pba_info_t* info)
{
    item_ref_reset(&info->model_item);
    for (u32 i = 0; i < info->animation_count; ++i) {
        info->animation(i)->psm_anim = -1;
        info->animation(i)->length = 1.0f;
    }
    // Code references are given back while the entries still exist; then the table is emptied and
    // destroyed by hand, as it was built with placement new.
    vptrhash_t* cache = info->code_cache();
    cache->for_each(&release_code, nullptr);
    cache->remove_all();
    cache->~vptrhash_t();
}

void* pba_parse_file(c_item_t* item)
{
    const char* path = host->ci_get_name(item);
    const i32 file = host->_vfs_open(path, 0, 0666);
    if (file < 0) {
        host->error("\\m[pba parse] cannot open file %s [%s]", path, host->v_strerror(*host->v_errno_addr()));
        return nullptr;
    }
    const i64 size = host->vfs_fstat(file);
    if (size < 0 || size >= INT32_MAX) {
        host->error("\\m[pba parse] cannot stat file %s [%s]", path, host->v_strerror(*host->v_errno_addr()));
        host->vfs_close(file);
        return nullptr;
    }
    auto* text = static_cast<char*>(host->mem_sys_alloc(static_cast<size_t>(size) + 1));
    if (!text) {
        host->error("\\m[pba parse] cannot allocate buffer for stat file %s [%u bytes]", path, static_cast<unsigned>(size));
        host->vfs_close(file);
        return nullptr;
    }
    if (host->vfs_read(file, text, static_cast<i32>(size)) != static_cast<i32>(size)) {
        host->error("\\m[pba parse] error reading from file %s [%s]", path, host->v_strerror(*host->v_errno_addr()));
        host->vfs_close(file);
        host->mem_sys_free(text);
        return nullptr;
    }
    host->vfs_close(file);
    char dir[64] = "";
    // "models/x/a.pba" gives "models/x"; a directory longer than 63 characters is cut to 63 to
    // leave room for the terminator.
    if (const char* slash = std::strrchr(path, '/')) {
        const size_t n = static_cast<size_t>(slash - path) < sizeof dir - 1 ? static_cast<size_t>(slash - path) : sizeof dir - 1;
        std::memcpy(dir, path, n);
        dir[n] = 0;
    }
    const bool parsed = pba_parse_buffer(dir, path, text, static_cast<u32>(size));
    // The text can go now: the record holds copies of its strings and stays in place until the
    // next pba_parse_init.
    host->mem_sys_free(text);
    pba_info_t* record = pba_parse_record();
    if (!parsed) return nullptr;
    const u32 bytes = pba_parse_record_size();
    void* mem = host->ci_alloc_mem_fix(item, bytes);
    if (!mem) {
        // The record still owns the model reference because no copy took it over.
        item_ref_reset(&record->model_item);
        return nullptr;
    }
    // A plain byte copy works because the record links its parts by offsets. The owner and the
    // code table are set up afterwards, in the copy alone.
    std::memcpy(mem, record, bytes);
    auto* info = static_cast<pba_info_t*>(mem);
    info->owner = item;
    new (info->code_cache_space) vptrhash_t();
    record->model_item = nullptr;   // the item's copy holds that reference now
    cache_item_unlock(item);
    return mem;
}

bool pba_parse_buffer(const char* dir, const char* path, const char* text, u32 size)
{
    pba_scan_begin(dir, path);
    pba_parse_init();
    const int failed = pba_scan_buffer(text, size) ? pba_parse() : 1;
    pba_scan_end();
    pba_parse_clear_names();
    // A model loaded before a later failure is not kept.
    if (failed) item_ref_reset(&pba_parse_record()->model_item);
    return failed == 0;
}

// Needed for an accepted parse whose record was not copied: the next pba_parse_init zeroes the
// header, and the model reference would be lost without being released.
void pba_parse_discard()
{
    item_ref_reset(&pba_parse_record()->model_item);
}

c_item_t* pba_behavior_code_get(pba_info_t* info, i32 behavior)
{
    return code_get(info, &behavior, 4, &behavior, 1, nullptr, 0, nullptr, 0);
}

c_item_t* pba_transition_code_get(pba_info_t* info, i32 from, i32 to, const i32* complexes, u32 complex_count,
                                  const i32* simples, u32 simple_count)
{
    const i32 key[2] = {from, to};
    return code_get(info, key, 8, nullptr, 0, complexes, complex_count, simples, simple_count);
}
