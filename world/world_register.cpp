/*
 * Registers the map-level parts of the world with the host and gives their unreferenced resources
 * back. Start-up goes through world_entities_register, while the class records are fetched by
 * index from a constant table. The purge runs through a fixed row of map types and then a small
 * table that other folders fill and empty through the add and remove calls.
 */
#include "world/world_register.h"

#include <cstring>
#include <initializer_list>

#include "module/base/host_table.h"
#include "tolv/console.h"
#include "tolv/entity_reg.h"
#include "world/map/map_items.h"
#include "world/map/world_map_e.h"
#include "world/map/world_sky.h"
#include "world/world_class.h"

namespace {

cvar_t profile_draws_var = {"p_profile_draws", "0", cvar_text, nullptr, 0, nullptr, nullptr, 0, nullptr, {}};

// Types of other folders the purge gives back after the map's, in the order added; borrowed.
const ci_ops_t* purge_types[world_purge_type_limit] = {};
u32 purge_type_count = 0;

// Named arrays, because a string literal cannot be a template argument of world_class.
constexpr char world_map_name[] = "world.map";
constexpr char world_sky_name[] = "world.sky";

const entity_reg_t map_class_regs[] = {
    world_class<world_map_e, world_map_name, true>(),
    world_class<world_sky_t, world_sky_name, false>(),
};

}  // namespace

i32 world_map_class_count()
{
    return static_cast<i32>(sizeof map_class_regs / sizeof map_class_regs[0]);
}

const entity_reg_t* world_map_class_reg(i32 index)
{
    return index >= 0 && index < world_map_class_count() ? &map_class_regs[index] : nullptr;
}

bool world_entities_register()
{
    // A loader failure does not stop the variable's registration; it is reported and returned
    // afterwards.
    const bool loaders = map_items_register();
    world_cvar_register(&profile_draws_var);
    if (!loaders) host->error("[world] cannot register the .btr loader");
    return loaders;
}

void world_cvar_register(cvar_t* var)
{
    // This test precedes the clearing, so a record whose name the console still knows keeps its
    // words.
    if (!host->cvar_get || host->cvar_get(var->name) || !host->_cvar_register_variable) return;
    var->link = nullptr;
    var->value = nullptr;
    var->is_set = 0;
    var->next = nullptr;
    std::memset(var->host_reserved, 0, sizeof var->host_reserved);
    (void)host->_cvar_register_variable(var, 0);
}

void world_resources_purge()
{
    const auto purge = [](const ci_ops_t* ops) {
        // Each host function is tested separately, so a host with just one still does that half.
        if (host->mm_mem_free_unreferenced_ops) host->mm_mem_free_unreferenced_ops(ops);
        if (host->mm_remove_unreferenced_ops) host->mm_remove_unreferenced_ops(ops);
    };
    for (const ci_ops_t* ops : {&lmap_ops, &lmap_block_ops, &gdt_ops, &textures_ops, &vtree_ops, &btr_ops}) purge(ops);
    for (u32 i = 0; i < purge_type_count; ++i) purge(purge_types[i]);
}

bool world_purge_type_add(const ci_ops_t* ops)
{
    // Duplicates are looked for before the limit, so adding a known type succeeds even with all
    // four slots taken.
    for (u32 i = 0; i < purge_type_count; ++i)
        if (purge_types[i] == ops) return true;
    if (!ops || purge_type_count == world_purge_type_limit) {
        host->error("[world] cannot add a resource type to the purge (%u taken)", purge_type_count);
        return false;
    }
    purge_types[purge_type_count++] = ops;
    return true;
}

void world_purge_type_remove(const ci_ops_t* ops)
{
    for (u32 i = 0; i < purge_type_count; ++i) {
        if (purge_types[i] != ops) continue;
        // Shifting down keeps the purge order: removing B from A, B, C leaves A, C.
        for (u32 j = i + 1; j < purge_type_count; ++j) purge_types[j - 1] = purge_types[j];
        --purge_type_count;
        return;
    }
}

void world_loaders_unregister() { map_items_unregister(); }

bool world_profile_draws()
{
    const cvar_t* v = host->cvar_get ? host->cvar_get(profile_draws_var.name) : nullptr;
    const char* text = v ? cvar_t::get_value(v) : "0";
    // Just the first character decides: "0.5" and an empty text count as off, "1" as on.
    return text[0] != '0' && text[0] != 0;
}
