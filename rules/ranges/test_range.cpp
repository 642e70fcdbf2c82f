#include "rules/ranges/test_range.h"

#include "module/module.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"

test_range_t::test_range_t() = default;

void test_range_t::register_target(c_item_t* target)
{
    (void)target;
}

test_range_t* test_range_of(const game_bridge_t* bridge)
{
    c_item_t* item = bridge ? bridge->get(slot_test_range) : nullptr;
    auto* entity = item ? static_cast<entity_base_t*>(item->data) : nullptr;
    return entity ? dynamic_cast<test_range_t*>(entity) : nullptr;
}
