// The entity of a bridge slot as one of its interfaces, its item locked for one scope: how the
// in-game screens reach the level's singletons without keeping a pointer.
#pragma once

#include "module/base/cache_item.h"
#include "module/module.h"
#include "tolv/entity_base.h"

template <class T>
class slot_lock_t {
public:
    T* entity = nullptr;   // borrowed while the lock lasts; null without the slot's item or interface

    slot_lock_t(const game_bridge_t* bridge, game_slot_t slot)
    {
        c_item_t* held = bridge ? bridge->get(slot) : nullptr;
        auto* e = static_cast<entity_base_t*>(cache_item_lock(held));
        if (!e) return;
        item = held;
        entity = dynamic_cast<T*>(e);
    }
    ~slot_lock_t()
    {
        if (item) cache_item_unlock(item);
    }
    slot_lock_t(const slot_lock_t&) = delete;
    slot_lock_t& operator=(const slot_lock_t&) = delete;

private:
    c_item_t* item = nullptr;   // the locked item, unlocked at the end of the scope
};
