/*
 * Frees a grid object's tree and empties its answer slots, so one object can serve key after key.
 */
#include "world/collision/cd_cell_list.h"

#include "module/base/host_table.h"

cd_cell_list_t::cd_cell_list_t()
{
    reset_slots();
}

cd_cell_list_t::~cd_cell_list_t()
{
    if (tree_block && host->mem_sys_free) host->mem_sys_free(tree_block);
}

bool cd_cell_list_t::load(void*, u32 k)
{
    key = k;
    return false;
}

void cd_cell_list_t::reset()
{
    if (tree_block && host->mem_sys_free) host->mem_sys_free(tree_block);
    // Cleared so that a later reset or the destructor does not free the block twice.
    tree_block = nullptr;
    root = nullptr;
    tree_size = 0;
    key = 0;
    // The pool index in slot is left alone.
    reset_slots();
}

void cd_cell_list_t::reset_slots()
{
    for (u32 i = 0; i < cd_cell_slots; ++i) {
        slot_height[i] = -1.0f;
        slot_normal[i] = vec3(0.0f, 1.0f, 0.0f);
        slot_feature[i] = 0;
    }
}
