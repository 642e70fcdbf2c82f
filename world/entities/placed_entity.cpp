/*
 * Ties a collision geom to its entity: attach_body stores the way back from geom to entity,
 * destroy drops the reference, and the other owner operations answer passively.
 */
#include "world/entities/placed_entity.h"

const entity_stages_t placed_entity_t::destroy_stages = {1, {0}};

placed_entity_t::placed_entity_t()
{
    owner_flags = 0;
}

void placed_entity_t::destroy(i32 stage)
{
    if (stage == 0 && geom) {
        (void)geom->release(1);   // a geom still counted elsewhere outlives this entity
        geom = nullptr;
    }
    entity_t::destroy(stage);
}

geom_owner_t* placed_entity_owner_of(void* item_data)
{
    if (!item_data) return nullptr;
    // The item data must point to an entity_base_t, which the static_cast takes on trust; the
    // dynamic_cast then sorts out entities that are not placed ones.
    auto* placed = dynamic_cast<placed_entity_t*>(static_cast<entity_base_t*>(item_data));
    return placed ? static_cast<geom_owner_t*>(placed) : nullptr;
}

void placed_entity_t::attach_body()
{
    if (!geom) return;
    geom->owner_item = item;
    geom->owner_entity = this;
    geom->owner_fn = &placed_entity_owner_of;
}

void placed_entity_t::on_contact(const cd_hit_t*, u32) {}

bool placed_entity_t::test(vec3*, quat_t*)
{
    return false;
}

void placed_entity_t::on_step(float) {}

void placed_entity_t::apply_forces() {}

bool placed_entity_t::accept_contact(u32, vec3*, vec3*, const cd_hit_t*)
{
    return true;
}
