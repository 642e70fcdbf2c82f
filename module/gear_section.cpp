/*
 * Decides from one-character marks in a gear section whether a record is available or preselected.
 * The mark of the record's category is read first; the record's own entry counts only when that
 * category is marked preselected. Without a section, non-null records are available and scopes and
 * the secondary slot are open, but nothing is preselected. copy_to_dpool stores a section under
 * the name by which of_dpool finds it.
 */
#include "module/gear_section.h"

#include <cstdio>

#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

gear_section_t::gear_section_t(const def_obj_t* gear) : section(gear) {}

gear_section_t gear_section_t::of_dpool(const def_pool_t* dpool)
{
    return gear_section_t(dpool ? dpool->find(gear_section_name) : nullptr);
}

char gear_section_t::mark(const char* key) const
{
    if (!section || !key) return 0;
    const char* value = section->get_value(key);
    return value ? value[0] : 0;
}

bool gear_section_t::item_key(char* buffer, u32 size, const char* category, const char* record)
{
    if (!buffer || size == 0) return false;
    const int length = std::snprintf(buffer, size, "%s(%s)", category ? category : "", record ? record : "");
    // snprintf returns the full length without the terminator, so a cut key is reported as false
    // yet stays in the buffer: with size 8, "ab(cdef)" leaves "ab(cdef".
    return length >= 0 && static_cast<u32>(length) < size;
}

// The key is looked up as it was cut: a record whose key is longer than 63 characters finds
// nothing, so such a record is never offered by a section.
const char* gear_section_t::item_value(const def_obj_t* record) const
{
    if (!section || !record) return "";
    char key[gear_key_size];
    (void)item_key(key, sizeof key, record->get_dvalue("category", ""), record->get_name());
    return section->get_dvalue(key, "");
}

bool gear_section_t::available(const def_obj_t* record) const
{
    if (!record) return false;
    if (!section) return true;
    const char category = mark(record->get_dvalue("category", ""));
    // An available category admits its records without reading their own entries.
    if (category == gear_mark_available) return true;
    if (category != gear_mark_preselected) return false;
    const char item = item_value(record)[0];
    return item == gear_mark_available || item == gear_mark_preselected;
}

bool gear_section_t::preselected(const def_obj_t* record) const
{
    if (!section || !record) return false;
    return mark(record->get_dvalue("category", "")) == gear_mark_preselected &&
           item_value(record)[0] == gear_mark_preselected;
}

const char* gear_section_t::preselected_scope(const def_obj_t* record) const
{
    // The first character is the mark, so the scope text starts one character later.
    return preselected(record) ? item_value(record) + 1 : "";
}

bool gear_section_t::scopes_open() const
{
    return !section || mark("scopes") == gear_mark_available;
}

bool gear_section_t::secondary_slot() const
{
    return !section || section->get_bool("secondary_slot", false);
}

bool gear_section_t::copy_to_dpool(const def_obj_t* file_gear, def_pool_t* dpool)
{
    if (!file_gear || !dpool) return false;
    def_obj_t* copy = dpool->find(gear_section_name);
    if (copy) return copy->clone(file_gear);
    copy = def_pool_t::new_object(gear_section_name);
    if (!copy) return false;
    // The new object is still owned here until add_object succeeds, so a failure of either step
    // must delete it.
    if (!copy->clone(file_gear) || !dpool->add_object(copy)) {
        delete copy;
        return false;
    }
    return true;
}
