// Entity items: every entity lives in an anonymous cache item whose data is the entity. The
// item is created with the entity and owns it: when its last reference goes, the entity's
// pre_destructor runs and the class's destroy function destroys and frees it.
#pragma once

#include "tolv/types.h"

struct c_item_t;
struct ci_ops_t;
struct entity_reg_t;
struct esc_node_t;
class entity_base_t;

// A new entity of the class (looked up without regard to case) in a new item holding one
// reference for the caller. The entity is constructed, then its exposed values get their
// defaults and its name its default name. Null with a message for an unknown class or when the
// class or the cache cannot make it.
[[nodiscard]] TOLV_API c_item_t* entity_item_create(const char* class_name);
[[nodiscard]] TOLV_API c_item_t* entity_item_create_reg(const entity_reg_t* record);
// A new entity made from one entity of a script, outside any processor and any world, as a
// processor would clone it: the class's defaults, then the script's name and values in script
// order. Its children are not made and no init stage runs, so it registers nowhere; readers of
// a level script (the starts of an area) take its values and drop the item. One reference for
// the caller. script names the script in messages. Null with a message for an unknown class; a
// value the class lacks or refuses is reported as a warning and the rest are set.
[[nodiscard]] TOLV_API c_item_t* entity_item_from_node(const esc_node_t& node, const char* script);
// The entity of an entity item; null for null or any other item.
TOLV_API entity_base_t* entity_of(const c_item_t* item);
// The type record of entity items.
TOLV_API const ci_ops_t* entity_item_ops();
// Entities created and not yet destroyed, over every class.
TOLV_API i32 entity_live_count();
