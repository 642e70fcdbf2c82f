/*
 * Wraps a copy of a texture descriptor in a counted host item. Creation puts the copy in an engine
 * block that becomes the item's data, and the accessors check the item's ops pointer before they
 * cast that data. The block can also hold one reference on a pixel image, taken when the image is
 * set and given back when it is replaced or the texture item is removed.
 */
#include "tolv/texobj.h"

#include <cstring>
#include <new>

#include "engine_mem.h"
#include "tolv/c_item.h"

namespace {

// What a texture object item's data holds: the descriptor first (r_texobj_of gives it), then the
// pixel image the texture shows, if any.
struct texobj_block_t {
    r_texobj_t descriptor;
    c_item_t* image;       // counted, or null
};

i32 texobj_load(c_item_t* item)
{
    return item->data != nullptr;
}

// The item's last reference is gone: the descriptor goes with it.
void texobj_remove(c_item_t* item)
{
    auto* block = static_cast<texobj_block_t*>(item->data);
    if (block && block->image) (void)tolv_host()->ci_dec_refs(block->image);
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
    auto* copy = static_cast<texobj_block_t*>(engine_alloc(sizeof(texobj_block_t)));
    if (!copy) {
        engine_error("[texobj] no memory for %s", path ? path : "");
        return nullptr;
    }
    std::memcpy(copy->descriptor.words, descriptor, sizeof copy->descriptor.words);
    copy->image = nullptr;
    // One ops table serves every texture item, so it is made up only once, before the first item
    // is created with it.
    if (!ops_made_up) {
        host->ci_makeup_ops(&texobj_ops);
        ops_made_up = true;
    }
    c_item_t* item = host->mm_sys_get_new_anitem(&texobj_ops, copy);
    if (!item) {
        // No item took over the block, so it has to be freed here.
        engine_free(copy);
        return nullptr;
    }
    if (path && host->ci_set_name) host->ci_set_name(item, path);
    return item;
}

const r_texobj_t* r_texobj_of(const c_item_t* item)
{
    // The address of the ops table acts as the type tag: an item with other ops gives null.
    return item && item->ops == &texobj_ops ? static_cast<const r_texobj_t*>(item->data) : nullptr;
}

bool r_texobj_set_image(c_item_t* texture, c_item_t* image)
{
    if (!r_texobj_of(texture)) return false;
    auto* block = static_cast<texobj_block_t*>(texture->data);
    if (block->image == image) return true;
    const host_api_t* host = tolv_host();
    // The new image is counted before the old one is released, in case the old one held the last
    // other reference to it.
    if (image) (void)host->ci_inc_refs(image);
    if (block->image) (void)host->ci_dec_refs(block->image);
    block->image = image;
    return true;
}

c_item_t* r_texobj_image(const c_item_t* texture)
{
    return r_texobj_of(texture) ? static_cast<const texobj_block_t*>(texture->data)->image : nullptr;
}
