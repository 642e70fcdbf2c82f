#include "tolv/texobj.h"

#include <cstring>
#include <new>

#include "engine_mem.h"
#include "tolv/c_item.h"

namespace {

i32 texobj_load(c_item_t* item)
{
    return item->data != nullptr;
}

// The item's last reference is gone: the descriptor goes with it.
void texobj_remove(c_item_t* item)
{
    engine_free(item->data);
    item->data = nullptr;
}

ci_ops_t texobj_ops = {&texobj_load, nullptr, nullptr, nullptr, nullptr, nullptr, &texobj_remove, 0, 0};
bool ops_made_up = false;

}  // namespace

c_item_t* r_texobj_create(const char* path, const u32* descriptor)
{
    const host_api_t* host = tolv_host();
    if (!descriptor || descriptor[texobj_width_word] == 0 || descriptor[texobj_height_word] == 0) {
        engine_error("[texobj] %s has no size", path ? path : "");
        return nullptr;
    }
    if (!host->mm_sys_get_new_anitem || !host->ci_makeup_ops) return nullptr;
    auto* copy = static_cast<r_texobj_t*>(engine_alloc(sizeof(r_texobj_t)));
    if (!copy) {
        engine_error("[texobj] no memory for %s", path ? path : "");
        return nullptr;
    }
    std::memcpy(copy->words, descriptor, sizeof copy->words);
    if (!ops_made_up) {
        host->ci_makeup_ops(&texobj_ops);
        ops_made_up = true;
    }
    c_item_t* item = host->mm_sys_get_new_anitem(&texobj_ops, copy);
    if (!item) {
        engine_free(copy);
        return nullptr;
    }
    if (path && host->ci_set_name) host->ci_set_name(item, path);
    return item;
}

const r_texobj_t* r_texobj_of(const c_item_t* item)
{
    return item && item->ops == &texobj_ops ? static_cast<const r_texobj_t*>(item->data) : nullptr;
}
