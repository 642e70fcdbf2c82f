#include "ui/menus/gear/gear_readers.h"

#include "module/base/cache_item.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* equipment_def_path = "/defs/equipment.def";
constexpr u32 def_flags = 0xa00;   // mapping flags of a definition file

// Clones every record based on base_class that the copied section preselects into the gear pool,
// in file order; weapons carry the scope the section mounts on them. A record the host has no
// memory for ends the walk (the clone's refusal is reported where it happened).
void preselect_records(const char* base_class, bool weapons)
{
    res_lock_t equipment(equipment_def_path, def_flags);
    const auto* records = equipment.get<def_pool_t>();
    if (!records) return;
    const gear_section_t gear = gear_section_t::of_dpool(game_get_dpool());
    pprofile_t* profile = game_get_profile();
    if (!gear.present() || !profile) return;
    for (const def_obj_t* record : records->objects) {
        if (!record->based_on(base_class) || !gear.preselected(record)) continue;
        def_obj_t* taken = def_pool_t::new_object(record->get_name());
        if (!taken) return;
        if (!taken->clone(record) || (weapons && !taken->set_value("scope", gear.preselected_scope(record))) ||
            !profile->gear.add_object(taken)) {
            delete taken;
            return;
        }
    }
}

}  // namespace

void preselect_gear_weapons() { preselect_records("weapon_base", true); }

void preselect_gear_items() { preselect_records("eqitem_base", false); }

bool take_every_gear()
{
    res_lock_t equipment(equipment_def_path, def_flags);
    const auto* pool = equipment.get<def_pool_t>();
    pprofile_t* profile = game_get_profile();
    if (!pool || !profile) return false;
    profile->gear.clear();
    (void)pool->list_by_class("weapon_base", &profile->gear, true);
    (void)pool->list_by_class("eqitem_base", &profile->gear, true);
    return true;
}

bool take_file_gear(const def_pool_t* file)
{
    const def_obj_t* gear = file ? file->find(gear_section_name) : nullptr;
    pprofile_t* profile = game_get_profile();
    if (!gear || !profile || !gear_section_t::copy_to_dpool(gear, game_get_dpool())) return false;
    profile->gear.clear();
    preselect_gear_weapons();
    preselect_gear_items();
    return true;
}
