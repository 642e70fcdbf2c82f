// The cache's resource types of a map folder: sector trees (".btr", claimed by a loader the
// module registers), geometry chunks, light maps and their per-mesh child items, the material
// list and the visibility tree (made by the map's folder makers). Each loader reads its file
// whole, checks it, lays it out in one block of the item and answers 0 on any failure.
#pragma once

#include "tolv/c_item.h"

class map_chunks_t;

extern ci_ops_t btr_ops;          // "aabb%04x%04x%04x.btr": data is the tree's root
extern ci_ops_t gdt_ops;          // "mesh%04x.gdt": data is a gdt_chunk_t
extern ci_ops_t lmap_ops;         // "lmap%04x": data is the records of lmap_block.h
extern ci_ops_t lmap_block_ops;   // one mesh's light maps, a child item of its light map
extern ci_ops_t textures_ops;     // "textures": data is a material_list_t
extern ci_ops_t vtree_ops;        // "vtree.bsp": data is a vtree_t

// Completes the type records and registers the .btr loader; false when the host refuses.
[[nodiscard]] bool map_items_register();
void map_items_unregister();

// The .btr loader: a new item of btr_ops for a path ending in ".btr", else 0.
c_item_t* btr_item_loader(void* reserved, ci_manager_t* manager, const char* path);

// Folder makers: the owner is the map's chunk store (map_chunks_t), kept as the item's user word.
c_item_t* gdt_item_maker(void* owner, void* reserved, const char* name);
c_item_t* lmap_item_maker(void* owner, void* reserved, const char* name);
c_item_t* textures_item_maker(void* owner, void* reserved, const char* name);
c_item_t* vtree_item_maker(void* owner, void* reserved, const char* name);
