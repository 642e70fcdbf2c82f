/*
 * Gives the cache its load, move, free and removal hooks for the resources of a map folder. A load
 * hook reads the file, measures it, lays it out in the item's block, marks the item as coming from
 * a file and gives up the lock left by the allocation. Geometry needs the material list, and light
 * maps need the mesh index and the loaded geometry, all reached through the chunk store in the
 * item's user word. Items made here hold a module reference that their removal hook drops, so
 * map_items_register must fill the type records before any maker runs.
 */
#include "world/map/map_items.h"

#include <cstring>
#include <initializer_list>

#include "module/base/cache_item.h"
#include "module/base/lifetime.h"
#include "tolv/file_bytes.h"
#include "world/map/btr_tree.h"
#include "world/map/gdt_chunk.h"
#include "world/map/lmap_block.h"
#include "world/map/map_chunks.h"
#include "world/map/map_reader.h"
#include "world/map/material_list.h"
#include "world/map/vtree.h"
#include "world/world_register.h"

ci_ops_t btr_ops;
ci_ops_t gdt_ops;
ci_ops_t lmap_ops;
ci_ops_t lmap_block_ops;
ci_ops_t textures_ops;
ci_ops_t vtree_ops;

namespace {

i32 btr_handle = -1;

map_chunks_t* owner_of(const c_item_t* item) { return reinterpret_cast<map_chunks_t*>(item->user); }

// The item's file whole; false with a message (no_memory_text, when given, says that no block
// could be had for the file).
bool read_item_file(const c_item_t* item, file_bytes_t* file, const char* no_memory_text = nullptr)
{
    const file_read_t got = file_bytes_read(item->name, static_cast<u32>(map_block_limit), file);
    if (got == file_read_t::ok) return true;
    if (got == file_read_t::no_memory && no_memory_text) host->error("%s", no_memory_text);
    else host->error("[map] cannot read %s (%s)", item->name, file->reason);
    return false;
}

// The block of the item's data, with the lock ci_alloc_mem_fix leaves.
void* item_block(c_item_t* item, u64 bytes)
{
    void* block = host->ci_alloc_mem_fix(item, static_cast<size_t>(bytes));
    if (!block) host->error("[map] cannot allocate %llu bytes for %s", static_cast<unsigned long long>(bytes), item->name);
    return block;
}

// The owner is stored as an integer that owner_of turns back into the chunk store; sector trees
// pass null, as their hooks never ask for one.
c_item_t* make_item(ci_ops_t* ops, void* owner, const char* name)
{
    c_item_t* item = host->mm_sys_get_new_item();
    if (!item) return nullptr;
    lifetime_ref_take();   // dropped by the type's removal hook
    host->ci_set_name(item, name);
    item->ops = ops;
    item->user = reinterpret_cast<uintptr_t>(owner);
    return item;
}

// A failed read, measure or allocation leaves no block, and the load answers 0. The file bytes are
// freed on both outcomes of the measure, and the item's lock is dropped only once the tree is laid
// out.
i32 btr_load(c_item_t* item)
{
    file_bytes_t file;
    if (!read_item_file(item, &file)) return 0;
    u64 bytes = 0;
    void* block = nullptr;
    if (btr_measure(file.data, file.size, item->name, &bytes) && (block = item_block(item, bytes)))
        btr_lay_out(block, file.data, file.size);
    file_bytes_free(&file);
    if (!block) return 0;
    item->flags |= ci_from_file;
    cache_item_unlock(item);
    return 1;
}

void btr_move_item(c_item_t* item, void* to)
{
    btr_move(static_cast<cd_bvnode_t*>(item->data), to, item->size);
}

i32 gdt_load(c_item_t* item)
{
    map_chunks_t* owner = owner_of(item);
    // The list stays locked while its entries are read; the unlock of owner->textures at the end
    // pairs with this on success and on failure alike.
    material_list_t* materials = owner ? owner->lock_materials() : nullptr;
    if (!materials) return 0;
    file_bytes_t file;
    gdt_chunk_t* chunk = nullptr;
    if (read_item_file(item, &file)) {
        u64 bytes = 0;
        void* block = nullptr;
        // The material count is handed to the measure because the loop below indexes the entries
        // by each mesh's material without a test of its own.
        if (gdt_chunk_measure(file.data, file.size, item->name, materials->count, &bytes) &&
            (block = item_block(item, bytes)))
            chunk = gdt_chunk_lay_out(block, file.data, file.size);
        file_bytes_free(&file);
    }
    if (chunk) {
        // The material word changes meaning here: an index from the file, say 3, is replaced by
        // the address of entries[3].item. The reference taken per mesh holds the material item
        // after the list is unlocked, until gdt_free drops it.
        for (u32 m = 0; m < chunk->count; ++m) {
            c_item_t* material = materials->entries[chunk->meshes[m]->material].item;
            chunk->meshes[m]->material = reinterpret_cast<uintptr_t>(material);
            if (material) host->ci_inc_refs(material);
        }
        // Shading comes after the loop, so it finds material items instead of indices, and before
        // the unlock, while the chunk's block is still held in place.
        if (owner->shade) owner->shade->shade(chunk);
        item->flags |= ci_from_file;
        cache_item_unlock(item);
    }
    cache_item_unlock(owner->textures);
    return chunk ? 1 : 0;
}

// Drops one reference per mesh that has a material, matching gdt_load: two meshes sharing a
// material drop two. This must precede the freeing of the block, because the material words live
// inside it.
void gdt_free(c_item_t* item)
{
    if (auto* chunk = static_cast<gdt_chunk_t*>(item->data))
        for (u32 m = 0; m < chunk->count; ++m) {
            auto* material = reinterpret_cast<c_item_t*>(chunk->meshes[m]->material);
            if (material) host->ci_dec_refs(material);
            chunk->meshes[m]->material = 0;
        }
    host->citem_gen_mem_free(item);
}

void gdt_move_item(c_item_t* item, void* to) { gdt_chunk_move(static_cast<gdt_chunk_t*>(item->data), to, item->size); }

i32 textures_load(c_item_t* item)
{
    file_bytes_t file;
    if (!read_item_file(item, &file)) return 0;
    u64 bytes = 0;
    void* block = nullptr;
    material_list_t* list = nullptr;
    // A list that measures 0 bytes still gets a block of 8, since a null block would count as a
    // failure.
    if (material_list_measure(file.data, file.size, item->name, &bytes) && (block = item_block(item, bytes ? bytes : 8)))
        list = material_list_lay_out(block, file.data, file.size);
    file_bytes_free(&file);
    if (!list) return 0;
    for (u32 i = 0; i < list->count; ++i) {
        char name[128];
        // The load goes on when a name yields no resource or the precache returns null; gdt_load
        // accepts an entry with a null item.
        if (material_resource_name(list->entries[i].name, name, sizeof(name)) && host->mm_precache)
            list->entries[i].item = host->mm_precache(name);
    }
    item->flags |= ci_from_file;
    cache_item_unlock(item);
    return 1;
}

// Drops the entries' item references while the block that stores them still exists, then frees
// that block.
void textures_free(c_item_t* item)
{
    if (auto* list = static_cast<material_list_t*>(item->data))
        for (u32 i = 0; i < list->count; ++i) item_ref_reset(&list->entries[i].item);
    host->citem_gen_mem_free(item);
}

// Light maps: the records of the file, and per group a child item that the group's mesh
// points at. Children address their group's first record directly; the mover shifts them.
i32 lmap_load(c_item_t* item)
{
    map_chunks_t* owner = owner_of(item);
    if (!owner) return 0;
    file_bytes_t file;
    if (!read_item_file(item, &file, "unable to allocate lmap source block")) return 0;
    u64 bytes = 0;
    void* block = nullptr;
    // The mesh index must have been read by now, as its reference count is what the records are
    // measured against. A file that measures 0 bytes takes a block of 8 that is neither laid out
    // nor walked.
    if (lmap_measure(file.data, file.size, item->name, owner->index.ref_count, &bytes) &&
        (block = item_block(item, bytes ? bytes : 8)))
        if (bytes) lmap_lay_out(block, file.data, file.size);
    file_bytes_free(&file);
    if (!block) return 0;
    for (auto* rec = static_cast<lmap_rec_t*>(bytes ? block : nullptr); rec;
         rec = const_cast<lmap_rec_t*>(lmap_next_record(block, bytes, rec))) {
        // A record with a count of 0 heads no group, so it gets no child item.
        if (rec->group_count == 0) continue;
        gdt_mesh_t* mesh = owner->loaded_mesh(rec->mesh_ref);
        if (!mesh) continue;   // a mesh of a chunk that is not loaded gets its light map then
        c_item_t* child = host->mm_sys_get_new_anitem(&lmap_block_ops, rec);
        if (!child) continue;
        lifetime_ref_take();
        // Four bytes for each of width * height texels, so a 16 by 16 map gives 1024. The group's
        // count travels in the child's user word.
        child->size = 4u * rec->width * rec->height;
        child->user = rec->group_count;
        child->flags |= 0x1012;
        host->ci_add_child(item, child);
        mesh->lmap = child;
    }
    item->flags |= ci_from_file;
    cache_item_unlock(item);
    return 1;
}

void lmap_move_item(c_item_t* item, void* to)
{
    // Children point into the parent's block, so they shift by the same distance as the block:
    // when it goes from 0x1000 to 0x3000, a child at 0x1040 ends at 0x3040.
    const std::ptrdiff_t d = static_cast<u8*>(to) - static_cast<u8*>(item->data);
    for (c_item_t* child = item->first_child; child && (child->flags & ci_resident); child = child->next_sibling)
        child->data = static_cast<u8*>(child->data) + d;
    lmap_move(item->data, to, item->size);
}

// Detaches every child (each held by the parent's reference, which the detach drops).
void lmap_remove(c_item_t* item)
{
    while (item->first_child) host->ci_remove_child(item, item->first_child);
    if (item->parent) host->ci_remove_child(item->parent, item);
    lifetime_ref_drop();
}

// Removal of every other type: the module reference of the maker goes.
void drop_module_ref(c_item_t*) { lifetime_ref_drop(); }

// The tree is measured against the reference count of the owner's mesh index, so an item without
// an owner fails before its file is opened.
i32 vtree_load(c_item_t* item)
{
    map_chunks_t* owner = owner_of(item);
    file_bytes_t file;
    if (!owner || !read_item_file(item, &file)) return 0;
    u64 bytes = 0;
    void* block = nullptr;
    if (vtree_measure(file.data, file.size, item->name, owner->index.ref_count, &bytes) &&
        (block = item_block(item, bytes)))
        vtree_lay_out(block, file.data, file.size, nullptr);
    file_bytes_free(&file);
    if (!block) return 0;
    item->flags |= ci_from_file;
    cache_item_unlock(item);
    return 1;
}

void vtree_move_item(c_item_t* item, void* to) { vtree_move(static_cast<vtree_t*>(item->data), to, item->size); }

bool is_btr(const char* path)
{
    // Only the text after the last dot counts, and case matters: "a.btr" matches, while
    // "a.btr.bak" and "a.BTR" do not.
    const char* dot = std::strrchr(path, '.');
    return dot && std::strcmp(dot + 1, "btr") == 0;
}

}  // namespace

bool map_items_register()
{
    btr_ops = ci_ops_t{};
    btr_ops.mem_load = &btr_load;
    btr_ops.mem_move = &btr_move_item;
    btr_ops.kind = -1;
    btr_ops.order = 9;
    gdt_ops = ci_ops_t{};
    gdt_ops.mem_load = &gdt_load;
    gdt_ops.mem_free = &gdt_free;
    gdt_ops.mem_move = &gdt_move_item;
    lmap_ops = ci_ops_t{};
    lmap_ops.mem_load = &lmap_load;
    lmap_ops.mem_move = &lmap_move_item;
    lmap_ops.remove = &lmap_remove;
    lmap_block_ops = ci_ops_t{};
    textures_ops = ci_ops_t{};
    textures_ops.mem_load = &textures_load;
    textures_ops.mem_free = &textures_free;
    vtree_ops = ci_ops_t{};
    vtree_ops.mem_load = &vtree_load;
    vtree_ops.mem_move = &vtree_move_item;
    // lmap_ops is left out because it has its own removal hook, which detaches the children and
    // then drops the module reference itself.
    for (ci_ops_t* ops : {&btr_ops, &gdt_ops, &lmap_block_ops, &textures_ops, &vtree_ops}) ops->remove = &drop_module_ref;
    for (ci_ops_t* ops : {&btr_ops, &gdt_ops, &lmap_ops, &lmap_block_ops, &textures_ops, &vtree_ops}) {
        // Sector trees keep the kind and order set above, while the other types share one pair.
        // Each record has to be complete before ci_makeup_ops receives it.
        if (ops != &btr_ops) {
            ops->kind = 1;
            ops->order = -1;
        }
        host->ci_makeup_ops(ops);
    }
    if (btr_handle >= 0) return true;   // registered already
    btr_handle = host->mm_register_loader("btr", &btr_item_loader, nullptr);
    return btr_handle >= 0;
}

void map_items_unregister()
{
    if (btr_handle >= 0) host->mm_unregister_loader(btr_handle);
    // With the handle back at -1, a repeated call unregisters nothing and a later
    // map_items_register registers the loader anew.
    btr_handle = -1;
}

c_item_t* btr_item_loader(void*, ci_manager_t* manager, const char* path)
{
    // A path of another type is declined before an item is made, so no module reference is taken
    // for it.
    if (!path || !is_btr(path)) return nullptr;
    c_item_t* item = make_item(&btr_ops, nullptr, path);
    if (item) item->manager = manager;
    return item;
}

c_item_t* gdt_item_maker(void* owner, void*, const char* name) { return make_item(&gdt_ops, owner, name); }
c_item_t* lmap_item_maker(void* owner, void*, const char* name) { return make_item(&lmap_ops, owner, name); }
c_item_t* textures_item_maker(void* owner, void*, const char* name) { return make_item(&textures_ops, owner, name); }
c_item_t* vtree_item_maker(void* owner, void*, const char* name) { return make_item(&vtree_ops, owner, name); }
