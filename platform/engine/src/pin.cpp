// Input pins: set-up, teardown, unlocking and signals by name.
#include "tolv/pin.h"

#include <strings.h>

#include "engine_mem.h"
#include "tolv/entity_base.h"

namespace {

// Runs change on every pin of the entity's chain.
template <typename F>
void each_pin(entity_base_t* entity, F change)
{
    // Lets init, destroy and unlock accept a null entity.
    if (!entity) return;
    for (const pin_def_t* def = entity->get_pin_root(); def; def = def->next)
        if (def->field) change(def->field(entity));
}

}  // namespace

// Ignores case; the first match in chain order wins, and a null name matches nothing.
const pin_def_t* pin_find(const pin_def_t* root, const char* name)
{
    if (!name) return nullptr;
    for (const pin_def_t* def = root; def; def = def->next)
        if (def->name && strcasecmp(def->name, name) == 0) return def;
    return nullptr;
}

void pin_gen_init(entity_base_t* entity)
{
    each_pin(entity, [](pin_t* pin) { *pin = pin_t{}; });
}

void pin_gen_destroy(entity_base_t* entity)
{
    each_pin(entity, [](pin_t* pin) { *pin = pin_t{}; });
}

// Clears only the lock; the rest of each pin's state stays, unlike in pin_gen_init.
void pin_gen_ent_unlock(entity_base_t* entity)
{
    each_pin(entity, [](pin_t* pin) { pin->locked = 0; });
}

// False means that no pin changed: null entity, unknown name or locked pin.
bool pin_gen_set(entity_base_t* entity, const char* name, u8 value)
{
    if (!entity) return false;
    // Without the flag the chain is not searched, and the name is reported as unknown.
    const pin_def_t* def = (entity->eflags & entity_has_pins) ? pin_find(entity->get_pin_root(), name) : nullptr;
    if (!def || !def->field) {
        engine_error("[pin] %s has no pin \"%s\"", entity->name, name ? name : "(null)");
        return false;
    }
    pin_t* pin = def->field(entity);
    if (pin->locked) {
        engine_warning("[pin] %s: pin \"%s\" is locked (value %u refused)", entity->name, def->name, value);
        return false;
    }
    // A boolean pin takes any nonzero value as 1, so 200 arrives as 1; other types get the value
    // unchanged.
    pin->set(def->type == pin_bool ? (value != 0) : value);
    return true;
}
