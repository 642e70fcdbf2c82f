#include "actors/equipment/equipment.h"

#include "module/base/shared_helpers.h"
#include "tolv/def_obj.h"

namespace {

constexpr u32 equipment_entity_name_size = 32;   // an item's entity name keeps 31 characters

}  // namespace

equipment_t::equipment_t()
{
    short_name[0] = '\0';
    def_name[0] = '\0';
    arms_anim[0] = '\0';
    icon[0] = '\0';
    eflags |= equipment_eflag;
}

i32 equipment_t::init(i32 stage)
{
    return object_e::init(stage);
}

void equipment_t::load(const def_obj_t* def)
{
    if (!def) return;
    strncpy_term(def_name, def->get_name(), sizeof def_name);
    char entity_name[equipment_entity_name_size];
    entity_name[0] = 'i';
    strncpy_term(entity_name + 1, def_name, equipment_entity_name_size - 1);
    set_name(entity_name);
    strncpy_term(short_name, def->get_dvalue("short", ""), sizeof short_name);
    strncpy_term(icon, def->get_dvalue("icon", ""), sizeof icon);
    strncpy_term(arms_anim, def->get_dvalue("arms_anim", ""), sizeof arms_anim);
    onstand_use = def->get_bool("onstand_use", false);
    fov = def->get_real("fov", 0.0f);
}

void equipment_t::raise()
{
    hand_state = hand_raised;
}

void equipment_t::lower()
{
    hand_state = hand_stowed;
}

bool equipment_t::toggle()
{
    ++use_count;
    return true;
}

void equipment_t::input() {}
void equipment_t::spare_hook_0(intptr_t) {}
void equipment_t::spare_hook_1(intptr_t) {}
void equipment_t::set_suspended(bool) {}
