#include "world/world_register.h"

#include <cstring>
#include <initializer_list>

#include "module/base/host_table.h"
#include <new>

#include "tolv/console.h"
#include "tolv/entity_reg.h"
#include "world/entities/box_helper.h"
#include "world/entities/decal_placer.h"
#include "world/entities/decals_wrap_e.h"
#include "world/map/map_items.h"
#include "world/entities/particle_wrapper.h"
#include "world/entities/plain_sound.h"
#include "world/map/world_map_e.h"
#include "world/map/world_sky.h"

namespace {

module_ref_fn ref_take = nullptr;
module_ref_fn ref_drop = nullptr;

cvar_t profile_draws_var = {"p_profile_draws", "0", cvar_text, nullptr, 0, nullptr, nullptr, 0, nullptr, {}};

// Creates a world entity in place or in host memory, holding one module reference while it
// lives.
template <class T, const char* name>
entity_base_t* create_world_entity(void* place)
{
    void* memory = place ? place : host->mem_sys_alloc(sizeof(T));
    if (!memory) {
        host->error("[world] cannot allocate %s (%u bytes)", name, static_cast<u32>(sizeof(T)));
        return nullptr;
    }
    module_item_ref();
    return ::new (memory) T();
}

// A null entity runs no destructor but still gives its module reference back.
void destroy_world_entity(entity_base_t* instance, i32 in_place)
{
    if (instance) {
        void* memory = dynamic_cast<void*>(instance);
        instance->~entity_base_t();
        if (!in_place) host->mem_sys_free(memory);
    }
    module_item_unref();
}

// The record of a world class; with engine_words the three engine words ahead of the size and
// functions repeat them, else they stay 0.
template <class T, const char* name, bool engine_words>
constexpr entity_reg_t world_class()
{
    const u32 size = static_cast<u32>(sizeof(T));
    if (!engine_words) return {name, 1, 0, nullptr, nullptr, size, &create_world_entity<T, name>, &destroy_world_entity};
    return {name, 1, size, &create_world_entity<T, name>, &destroy_world_entity,
            size, &create_world_entity<T, name>, &destroy_world_entity};
}

constexpr char world_map_name[] = "world.map";
constexpr char plain_sound_name[] = "sounds.plain_sound";
constexpr char decal_placer_name[] = "decals.wrap.placer";
constexpr char decals_wrap_name[] = "decals.wrap";
constexpr char decals_plain_name[] = "decals.plain";
constexpr char world_sky_name[] = "world.sky";
constexpr char box_helper_name[] = "helpers.box_helper";
constexpr char particle_wrapper_name[] = "particles.particle_wrapper";

const entity_reg_t world_class_regs[] = {
    world_class<world_map_e, world_map_name, true>(),
    world_class<plain_sound_t, plain_sound_name, true>(),
    world_class<decal_placer_t, decal_placer_name, false>(),
    world_class<decals_wrap_e, decals_wrap_name, false>(),
    world_class<decals_plain_e, decals_plain_name, false>(),
    world_class<world_sky_t, world_sky_name, false>(),
    world_class<box_helper_t, box_helper_name, false>(),
    world_class<particle_wrapper_t, particle_wrapper_name, false>(),
};

}  // namespace

i32 world_class_count()
{
    return static_cast<i32>(sizeof world_class_regs / sizeof world_class_regs[0]);
}

bool world_classes_register()
{
    bool all = true;
    for (const entity_reg_t& record : world_class_regs) all = entity_register(&record) && all;
    return all;
}

void world_classes_unregister()
{
    for (const entity_reg_t& record : world_class_regs) (void)entity_unregister(&record);
}

void module_set_item_ref_hooks(module_ref_fn take, module_ref_fn drop)
{
    ref_take = take;
    ref_drop = drop;
}

void module_item_ref()
{
    if (ref_take) ref_take();
}

void module_item_unref()
{
    if (ref_drop) ref_drop();
}

bool world_entities_register()
{
    const bool loaders = map_items_register();
    world_cvar_register(&profile_draws_var);
    if (!loaders) host->error("[world] cannot register the .btr loader");
    return loaders;
}

void world_cvar_register(cvar_t* var)
{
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
    for (const ci_ops_t* ops : {&lmap_ops, &lmap_block_ops, &gdt_ops, &textures_ops, &vtree_ops, &btr_ops}) {
        if (host->mm_mem_free_unreferenced_ops) host->mm_mem_free_unreferenced_ops(ops);
        if (host->mm_remove_unreferenced_ops) host->mm_remove_unreferenced_ops(ops);
    }
}

void world_loaders_unregister() { map_items_unregister(); }

bool world_profile_draws()
{
    const cvar_t* v = host->cvar_get ? host->cvar_get(profile_draws_var.name) : nullptr;
    const char* text = v ? cvar_t::get_value(v) : "0";
    return text[0] != '0' && text[0] != 0;
}
