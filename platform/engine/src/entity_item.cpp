// Entity items: anonymous cache items of one type whose data is the entity.
//
// The item's owner word is set, so the unlock rule never hands an entity item to the cache's
// most-recently-used list; its memory hooks keep the entity (the cache may "unload" an item
// that no lock holds, which for an entity changes nothing), and its remove hook destroys it.
#include "tolv/entity_item.h"

#include "engine_mem.h"
#include "entity_node.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/evalue.h"

namespace {

i32 live = 0;   // entities created and not yet destroyed
// What a number of an entity script may reach: 20 km of world units, or as many degrees or
// seconds. A script's number beyond it, or no number at all (nan, inf), is clamped when the
// script is read, as a mission's places are, so that no entity starts from a place no query can
// answer.
constexpr f32 script_number_limit = 1e6f;

// The entity stays where it is for as long as the item exists.
i32 entity_load(c_item_t* item)
{
    return item->data != nullptr;
}

void entity_keep(c_item_t*) {}

// The last reference is gone: the entity follows its item.
void entity_remove(c_item_t* item)
{
    entity_base_t* entity = static_cast<entity_base_t*>(item->data);
    item->data = nullptr;
    item->user = 0;
    if (!entity) return;
    entity->item = nullptr;
    entity->pre_destructor();
    entity->reg->destroy(entity, 0);
    --live;
}

ci_ops_t item_ops = {&entity_load, nullptr, &entity_keep, nullptr, nullptr, nullptr, &entity_remove, 0, 0};
bool ops_made_up = false;

}  // namespace

c_item_t* entity_item_create(const char* class_name)
{
    const entity_reg_t* record = entity_find_class(class_name);
    if (!record) {
        engine_error("[entity_item] unknown entity class %s", class_name ? class_name : "(null)");
        return nullptr;
    }
    return entity_item_create_reg(record);
}

c_item_t* entity_item_create_reg(const entity_reg_t* record)
{
    const host_api_t* host = tolv_host();
    if (!record || !host->mm_sys_get_new_anitem) return nullptr;
    if (!ops_made_up && host->ci_makeup_ops) {
        host->ci_makeup_ops(&item_ops);
        ops_made_up = true;
    }
    entity_base_t* entity = record->create(nullptr);
    if (!entity) {
        engine_error("[entity_item] cannot create an entity of class %s", record->name);
        return nullptr;
    }
    c_item_t* item = host->mm_sys_get_new_anitem(&item_ops, entity);
    if (!item) {
        engine_error("[entity_item] no cache item for an entity of class %s", record->name);
        record->destroy(entity, 0);
        return nullptr;
    }
    ++live;
    item->flags |= ci_resident;
    item->owner = reinterpret_cast<uintptr_t>(entity);
    item->user = reinterpret_cast<uintptr_t>(entity);
    entity->reg = record;
    entity->item = item;
    entity->apply_defaults();
    entity->set_name(nullptr);
    return item;
}

entity_base_t* entity_of(const c_item_t* item)
{
    return item && item->ops == &item_ops ? static_cast<entity_base_t*>(item->data) : nullptr;
}

const ci_ops_t* entity_item_ops()
{
    return &item_ops;
}

i32 entity_live_count()
{
    return live;
}

c_item_t* entity_from_node(const esc_node_t& node, const char* script, const char* owner)
{
    c_item_t* item = entity_item_create(node.class_name.c_str());
    entity_base_t* e = entity_of(item);
    if (!e) {
        engine_error("[%s] %s:%d: cannot create an entity of class %s", owner, script, node.line, node.class_name.c_str());
        return nullptr;
    }
    if (!node.name.empty()) e->set_name(node.name.c_str());
    e->set_script(script, node.line);
    for (const esc_value_t& v : node.values) {
        // The reader holds the numbers within the limit; the file, the line and the entity are
        // the script's, named here.
        const char* text = v.value.c_str();
        char held[160];
        if (me_hold(evalue_find(e->get_evalue_root(), v.key.c_str()), text, script_number_limit, held, sizeof held) ==
            me_held_clamped) {
            engine_warning("[%s] %s:%d: %s '%s' %s = \"%s\" is out of range; \"%s\" is used", owner, script, v.line,
                           node.class_name.c_str(), e->name, v.key.c_str(), text, held);
            text = held;
        }
        if (e->set_value(v.key.c_str(), text, -1)) continue;
        if (e->value_count(v.key.c_str()) < 0)
            engine_warning("[%s] %s:%d: class %s has no value %s", owner, script, v.line, node.class_name.c_str(),
                           v.key.c_str());
        else
            engine_warning("[%s] %s:%d: %s refuses \"%s\" for %s", owner, script, v.line, node.class_name.c_str(),
                           v.value.c_str(), v.key.c_str());
    }
    return item;
}

c_item_t* entity_item_from_node(const esc_node_t& node, const char* script)
{
    return entity_from_node(node, script ? script : "(script)", "entity_item");
}
