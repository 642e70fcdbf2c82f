// The HUD's look at an entity another part of the level holds (a bridge slot, the camera
// override): the item is locked for one scope and its entity read as the interface the HUD asks
// for; null when the level has no such entity or it offers no such interface.
#pragma once

#include "module/base/cache_item.h"
#include "module/module.h"

template <class T>
class locked_entity_t {
public:
    explicit locked_entity_t(c_item_t* held)
    {
        auto* e = static_cast<entity_base_t*>(cache_item_lock(held));
        if (!e) return;
        item = held;
        entity = dynamic_cast<T*>(e);
    }
    locked_entity_t(const game_bridge_t* bridge, game_slot_t slot) : locked_entity_t(bridge ? bridge->get(slot) : nullptr) {}
    ~locked_entity_t()
    {
        if (item) cache_item_unlock(item);
    }
    locked_entity_t(const locked_entity_t&) = delete;
    locked_entity_t& operator=(const locked_entity_t&) = delete;

    T* entity = nullptr;   // borrowed while the lock lasts

private:
    c_item_t* item = nullptr;   // the locked item, or null
};
