// A spatial entity that owns one collision geom and answers the physics processor through the
// geom-owner interface. The servers of the vegetation and static models and every actor derive
// from it; an owner operation a class does not override answers as a passive owner: nothing
// happens, no veto, every contact accepted.
#pragma once

#include "module/base/object_e.h"
#include "world/world.h"

class placed_entity_t : public object_e, public geom_owner_t {
public:
    // owner_flags (geom_owner_t): 0 after construction; the hunter sets geom_owner_wants_step.
    cd_geo_t* geom = nullptr;   // collision geom; counted (one reference), null until the class makes it

    // Destroy stage 0 releases the geom.
    static const entity_stages_t destroy_stages;

    placed_entity_t();

    // Stage 0 drops this entity's reference on the geom (which deletes itself at the last one)
    // and forgets it; every stage then runs the engine's destroy.
    void destroy(i32 stage) override;
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }

    // Makes this entity the owner of its geom (owner item, owner entity and the function that
    // maps the item to this interface); nothing without a geom. Called once the geom exists.
    virtual void attach_body();

    void on_contact(const cd_hit_t* hit, u32 side) override;
    bool test(vec3* move, quat_t* turn) override;
    void on_step(float dt) override;
    void apply_forces() override;
    bool accept_contact(u32 kind, vec3* velocity, vec3* angular, const cd_hit_t* impact) override;
};

// The owner function a placed entity installs in its geom: the entity's interface from its
// item's data; null for null data or an entity of another kind.
geom_owner_t* placed_entity_owner_of(void* item_data);
