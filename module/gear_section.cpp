#include "module/gear_section.h"

#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

gear_section_t::gear_section_t(const def_obj_t* gear) : section(gear) {}

gear_section_t gear_section_t::of_dpool(const def_pool_t*) { return gear_section_t(nullptr); }

char gear_section_t::mark(const char*) const { return 0; }

bool gear_section_t::item_key(char* buffer, u32 size, const char*, const char*)
{
    if (size) buffer[0] = 0;
    return false;
}

bool gear_section_t::available(const def_obj_t*) const { return section == nullptr; }

bool gear_section_t::preselected(const def_obj_t*) const { return false; }

const char* gear_section_t::preselected_scope(const def_obj_t*) const { return ""; }

bool gear_section_t::scopes_open() const { return section == nullptr; }

bool gear_section_t::secondary_slot() const { return section == nullptr; }

bool gear_section_t::copy_to_dpool(const def_obj_t*, def_pool_t*) { return false; }

const char* gear_section_t::item_value(const def_obj_t*) const { return ""; }
