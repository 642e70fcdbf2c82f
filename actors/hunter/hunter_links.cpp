#include "actors/hunter/hunter_links.h"

#include "actors/hunter/hunter.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "rules/rules.h"

namespace {

// The level controller of the hunter's level, locked for the caller's scope.
struct level_lock_t {
    c_item_t* item = nullptr;
    level_ctrl_t* level = nullptr;
    explicit level_lock_t(hunter_t* h)
    {
        game_bridge_t* b = game_world_bridge(h->proc);
        item = b ? b->get(slot_level_ctrl) : nullptr;
        auto* e = static_cast<entity_base_t*>(cache_item_lock(item));
        level = e ? dynamic_cast<level_ctrl_t*>(e) : nullptr;
        if (e && !level) {
            cache_item_unlock(item);
            item = nullptr;
        }
    }
    ~level_lock_t()
    {
        if (item) cache_item_unlock(item);
    }
    level_lock_t(const level_lock_t&) = delete;
    level_lock_t& operator=(const level_lock_t&) = delete;
};

}  // namespace

void hunter_add_marker(hunter_t* h, const vec3& at, const char* icon, u8 group)
{
    level_lock_t lock(h);
    if (lock.level) (void)lock.level->add_marker(at, icon, group, h->item);
}

void hunter_register_voice(hunter_t*, bool) {}

void hunter_hud_message(hunter_t*, const char*, f32) {}

void hunter_hud_fade_panel(hunter_t*, i32) {}

void hunter_hud_counter(hunter_t*, i32) {}

void hunter_hud_crosshair(hunter_t*, bool) {}

c_item_t* hunter_pick_animal(hunter_t*, const vec3&)
{
    return nullptr;
}

void hunter_load_carcass(hunter_t*, const def_obj_t*) {}

bool hunter_publish_carcass(hunter_t*)
{
    return false;
}

void hunter_release_carcass(hunter_t*) {}
