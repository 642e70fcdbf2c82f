/*
 * Gives entities a readable form for messages and a name test that tolerates null.
 */
#include "module/base/entity_debug.h"

#include <cstdio>
#include <strings.h>

#include "tolv/entity_base.h"

const char* entity_debug_name(const void* entity)
{
    static char text[256];
    if (!entity) {
        std::snprintf(text, sizeof text, "null");
        return text;
    }
    // A cast from void adjusts nothing, so the pointer must be that of the entity_base_t part
    // itself.
    const entity_base_t* e = static_cast<const entity_base_t*>(entity);
    std::snprintf(text, sizeof text, "%s:%p", e->name, entity);
    return text;
}

bool entity_name_is(const void* entity, const char* name)
{
    if (!entity || !name) return false;
    return strcasecmp(static_cast<const entity_base_t*>(entity)->name, name) == 0;
}
