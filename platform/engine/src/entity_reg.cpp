// The class registry: a list of borrowed record pointers, searched by name without regard to
// case. Registration happens once at start, so a linear list is enough.
#include "tolv/entity_reg.h"

#include <strings.h>

#include "engine_mem.h"

namespace {

// Classes one program registers: the module's entities and a test's own, well below the limit.
constexpr i32 max_classes = 1024;
const entity_reg_t* records[max_classes];   // registration order; borrowed
i32 record_count = 0;                       // entries of records in use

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
    if (record_count == max_classes) {
        engine_error("[entity_register] cannot register %s (more than %d classes)", record->name, max_classes);
        return false;
    }
    records[record_count++] = record;
    return true;
}

bool entity_unregister(const entity_reg_t* record)
{
    for (i32 i = 0; i < record_count; ++i) {
        if (records[i] != record) continue;
        for (--record_count; i < record_count; ++i) records[i] = records[i + 1];
        return true;
    }
    return false;
}

void entity_unregister_all()
{
    record_count = 0;
}

const entity_reg_t* entity_find_class(const char* name)
{
    if (!name) return nullptr;
    for (i32 i = 0; i < record_count; ++i)
        if (strcasecmp(records[i]->name, name) == 0) return records[i];
    return nullptr;
}

i32 entity_class_count()
{
    return record_count;
}

const entity_reg_t* entity_class_at(i32 index)
{
    return index >= 0 && index < record_count ? records[index] : nullptr;
}
