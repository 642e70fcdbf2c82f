/*
 * Sets up and frees what every animal owns, and reaches the level's services through its world's
 * bridge. init makes the particle systems, handler advances them in near view, and destroy gives
 * back all owned or counted resources, with the destructor calling it again for whatever is left.
 * The use queries measure from the carcass box once it is built, otherwise from the position.
 */
#include "ai/body/animal.h"

#include "environment/environment.h"
#include "module/base/cache_item.h"
#include "module/base/class_cast.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "render/render.h"
#include "tolv/c_item.h"
#include "world/world.h"

// Must stay in step with animal_sound_t: entry 4, "s_lvs1", is animal_s_lvs1.
const char* const animal_sound_keys[animal_sound_count] = {
    "s_dirt1", "s_dirt2", "s_grass1", "s_grass2", "s_lvs1", "s_lvs2", "s_snow1",
    "s_snow2", "s_water1", "s_water2", "s_drop1", "s_drop2", "s_specific",
};

// The position here is the hit-part number that also indexes part_index and part_coefs; "c_heart"
// is 11.
const char* const animal_part_names[animal_hit_part_count] = {
    "body",     "head",    "lod",    "c_lungs", "c_bowls", "c_lf_leg", "c_rf_leg",
    "c_lr_leg", "c_rr_leg", "c_butt", "c_head",  "c_heart", "c_spine",  "c_brain",
};

const entity_stages_t animal_t::init_stages = {1, {0}};
const entity_stages_t animal_t::destroy_stages = {1, {0}};

animal_t::animal_t()
{
    // The array has no initialiser in the class, and 0 could be taken for a real model part.
    for (i32& index : part_index) index = -1;
    eflags |= animal_eflag;
    flags |= animal_object_flag;
}

animal_t::~animal_t()
{
    // Inside a destructor the call reaches animal_t's own destroy, not a derived override.
    destroy(1);
}

game_bridge_t* animal_t::bridge() const
{
    return game_world_bridge(proc);
}

pba_inst_t* animal_t::instance() const
{
    return model ? static_cast<pba_inst_t*>(model->data) : nullptr;
}

anim_event_sink_t* animal_t::sink_of(void* owner_data)
{
    // The item's data is an entity_base_t pointer, so it is cast to that first; the conversion on
    // return then adjusts the address to the sink base.
    auto* entity = static_cast<entity_base_t*>(owner_data);
    return class_cast<animal_t>(entity);
}

i32 animal_t::init(i32 stage)
{
    const i32 base = object_e::init(stage);
    if (base != 0) return base;
    if (stage != 0) return 0;
    phase = host->sys_rand();
    return make_particle_systems() ? 0 : -1;
}

bool animal_t::make_particle_systems()
{
    // Makes only what is missing. After a partial failure the systems already made stay in their
    // fields, where destroy frees them.
    if (!breath) breath = host_new<particle_system_t>();
    if (!sand_dust) sand_dust = host_new<particle_system_t>();
    if (!dirt_dust) dirt_dust = host_new<particle_system_t>();
    if (breath && sand_dust && dirt_dust) return true;
    error("[animal_t] no memory for the particle systems");
    return false;
}

// Flag 0 is the engine's destroy stage; the destructor passes 1 to free what is left without
// running the entity's own destroy again.
void animal_t::destroy(i32 stage)
{
    host_delete(breath);
    host_delete(sand_dust);
    host_delete(dirt_dust);
    // Nulled, like the other handles below, so a second pass from the destructor finds nothing to
    // free twice.
    breath = sand_dust = dirt_dust = nullptr;
    dust_enabled = 0;
    item_ref_reset(&model);
    if (geom) {
        game_world_t* world = game_world_of(proc);
        // Removal must come before the release, or the processor would be left with a box whose
        // reference is gone.
        if ((body_flags & animal_body_geom_inserted) && world) (void)phys_geom_remove(world->physics(), geom);
        (void)geom->release(1);   // the animal's reference; the physics processor holds none
        geom = nullptr;
    }
    // With the owned bit cleared, use_point falls back to the position.
    body_flags &= static_cast<u8>(~(animal_body_geom_owned | animal_body_geom_inserted));
    item_ref_reset(&water);
    in_water = 0;
    for (intptr_t& sound : sounds) {
        if (sound) host->snd_delete(sound);
        sound = 0;
    }
    if (contact_sound) host->snd_delete(contact_sound);
    contact_sound = 0;
    if (species_path) host->mem_sys_free(species_path);
    species_path = nullptr;
    species_path_length = 0;
    if (hit_part_of) host->mem_sys_free(hit_part_of);
    hit_part_of = nullptr;
    model_part_count = 0;
    if (stage == 0) object_e::destroy(stage);
}

void animal_t::handler()
{
    object_e::handler();
    game_world_t* world = game_world_of(proc);
    if (view_state == animal_view_near && world) update_particles(world->frame_time());
}

bool animal_t::notify(i32 code, intptr_t data)
{
    (void)code;
    (void)data;
    return false;
}

vec3 animal_t::use_point() const
{
    return (body_flags & animal_body_geom_owned) ? carcass_centre : position;
}

f64 animal_t::use_priority(i32 user)
{
    (void)user;
    game_bridge_t* b = bridge();
    c_item_t* avatar = b ? b->get(slot_avatar) : nullptr;
    auto* entity = avatar ? static_cast<entity_base_t*>(avatar->data) : nullptr;
    auto* hunter = entity ? dynamic_cast<object_e*>(entity) : nullptr;
    if (!hunter) return -1.0;
    const vec3 d = hunter->position - use_point();
    // At 100 units this gives 25600 - 10000 = 15600, at 160 exactly 0, at 200 it gives -14400.
    return animal_use_reach_sq - static_cast<f64>(d.length_sq());
}

bits_server_t* animal_t::bits_server() const
{
    game_bridge_t* b = bridge();
    c_item_t* item = b ? b->get(slot_bits_server) : nullptr;
    auto* entity = item ? static_cast<entity_base_t*>(item->data) : nullptr;
    return entity ? dynamic_cast<bits_server_t*>(entity) : nullptr;
}

i32 animal_t::find_trail_type(const char* name) const
{
    bits_server_t* bits = bits_server();
    return bits && name ? bits->find_trail_type(name) : -1;
}
