/*
 * Hands out shadow decal nodes from one fixed block through a stack of free indices: take pops an
 * index, give empties the node and pushes its index back. setup has to succeed with a count above
 * 0 before take can yield a node. release destroys the nodes themselves, so a pointer handed out
 * earlier is dead after it or after another setup.
 */
#include "environment/vegetation/plant_shadow_pool.h"

#include <new>

#include "environment/scenery/shadow_decal.h"
#include "module/base/host_table.h"

plant_shadow_pool_t::~plant_shadow_pool_t()
{
    release();
}

bool plant_shadow_pool_t::setup(u32 count)
{
    release();
    if (count > plant_shadow_pool_limit) count = plant_shadow_pool_limit;
    if (count == 0) return true;
    nodes = static_cast<shadow_decal_t*>(host->mem_sys_calloc(count, sizeof(shadow_decal_t)));
    free_list = static_cast<u32*>(host->mem_sys_calloc(count, sizeof(u32)));
    if (!nodes || !free_list) {
        host->error("[plant_shadow_pool_t] cannot allocate %u shadow nodes", count);
        if (nodes) host->mem_sys_free(nodes);
        nodes = nullptr;
        // capacity is still 0 here, so release() runs no destructor on memory that holds no
        // objects yet.
        release();
        return false;
    }
    for (u32 i = 0; i < count; ++i) new (&nodes[i]) shadow_decal_t();
    // Set once all nodes are constructed, so a failure below lets release() destroy the whole
    // block.
    capacity = count;
    for (u32 i = 0; i < count; ++i) {
        shadow_decal_t& node = nodes[i];
        if (!node.reserve(plant_shadow_node_vertices) || !node.proto) {
            host->error("[plant_shadow_pool_t] cannot set up shadow node %u", i);
            release();
            return false;
        }
        // With count 4 the list reads 3, 2, 1, 0.
        free_list[free_count++] = count - 1 - i;   // the first node is handed out first
    }
    return true;
}

void plant_shadow_pool_t::release()
{
    for (u32 i = 0; i < capacity; ++i) nodes[i].~shadow_decal_t();
    if (nodes) host->mem_sys_free(nodes);
    if (free_list) host->mem_sys_free(free_list);
    nodes = nullptr;
    free_list = nullptr;
    free_count = capacity = 0;
}

shadow_decal_t* plant_shadow_pool_t::take()
{
    return free_count > 0 ? &nodes[free_list[--free_count]] : nullptr;
}

void plant_shadow_pool_t::give(shadow_decal_t* node)
{
    if (!owns(node) || free_count >= capacity) return;
    node->clear();
    free_list[free_count++] = static_cast<u32>(node - nodes);
}

bool plant_shadow_pool_t::owns(const shadow_decal_t* node) const
{
    return node && node >= nodes && node < nodes + capacity;
}
