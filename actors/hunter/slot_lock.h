// A singleton of an entity's level, found in a slot of the entity's bridge and locked for the
// caller's scope: the way the actors reach the level controller, the AI environment, the impact
// bits server and the shootables manager. The entity is null when the level has none or the
// slot holds another kind.
#pragma once

#include "module/base/cache_item.h"
#include "module/module.h"

template <class T>
class slot_lock_t {
public:
    T* entity = nullptr;

    slot_lock_t(const entity_base_t* owner, game_slot_t slot)
    {
        game_bridge_t* b = game_world_bridge(owner->proc);
        c_item_t* held = b ? b->get(slot) : nullptr;
        auto* e = static_cast<entity_base_t*>(cache_item_lock(held));
        entity = e ? dynamic_cast<T*>(e) : nullptr;
        if (e) item = held;
    }
    ~slot_lock_t()
    {
        if (item) cache_item_unlock(item);
    }
    slot_lock_t(const slot_lock_t&) = delete;
    slot_lock_t& operator=(const slot_lock_t&) = delete;

private:
    c_item_t* item = nullptr;   // locked while the scope lasts
};
