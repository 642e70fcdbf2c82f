// The class registry: a list of borrowed record pointers, searched by name without regard to
// case. Registration happens once at start, so a linear list is enough.
#include "tolv/entity_reg.h"

#include <strings.h>

#include <vector>

#include "engine_mem.h"

namespace {

std::vector<const entity_reg_t*>& records()
{
    static std::vector<const entity_reg_t*> list;   // registration order; borrowed
    return list;
}

}  // namespace

bool entity_register(const entity_reg_t* record)
{
    if (!record || !record->name || !record->name[0] || !record->create || !record->destroy) {
        engine_error("[entity_register] invalid class record %s",
                     record && record->name ? record->name : "(unnamed)");
        return false;
    }
    if (entity_find_class(record->name)) {
        engine_error("[entity_register] class %s already registered", record->name);
        return false;
    }
    records().push_back(record);
    return true;
}

bool entity_unregister(const entity_reg_t* record)
{
    std::vector<const entity_reg_t*>& list = records();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == record) {
            list.erase(it);
            return true;
        }
    }
    return false;
}

void entity_unregister_all()
{
    records().clear();
}

const entity_reg_t* entity_find_class(const char* name)
{
    if (!name) return nullptr;
    for (const entity_reg_t* record : records())
        if (strcasecmp(record->name, name) == 0) return record;
    return nullptr;
}

i32 entity_class_count()
{
    return static_cast<i32>(records().size());
}

const entity_reg_t* entity_class_at(i32 index)
{
    const std::vector<const entity_reg_t*>& list = records();
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)] : nullptr;
}
