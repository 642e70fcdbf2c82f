// The level's list of projectile targets as a target sees it: joining and leaving. The
// shootables manager implements it; an animal finds it on the entity of the bridge's shootables
// slot through shootable_registry_of, the one place it is looked up.
#pragma once

#include "ai/simple/projectile_target.h"

struct c_item_t;
struct shootable_node_t;

// Turns a registered entity's data into its target interface; null data (an item that does not
// load) may give null, which the list skips.
using shootable_accessor_fn = projectile_target_t* (*)(void* entity_data);

class shootable_registry_t {
public:
    shootable_registry_t(const shootable_registry_t&) = delete;
    shootable_registry_t& operator=(const shootable_registry_t&) = delete;

    // Appends a target: the entity's item (a reference is taken) and the way to its interface.
    // The node, which the entity keeps to leave; null without an item or memory (reported).
    [[nodiscard]] virtual shootable_node_t* add(c_item_t* item, shootable_accessor_fn accessor) = 0;
    // Drops the node's reference and takes it out of the list; null is ignored.
    virtual void remove(shootable_node_t* node) = 0;

protected:
    shootable_registry_t() = default;
    ~shootable_registry_t() = default;   // the manager is destroyed as the entity it is
};

// The list of a shootables slot's item, or null (no item, no data, an entity of another kind).
shootable_registry_t* shootable_registry_of(c_item_t* manager);
