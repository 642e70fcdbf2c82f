// The hunter as the animals see him: found on his item through the animals' interface, sensed
// and commenting from the start, his state following his posture (dead keeps comments unspoken), riding
// while he holds a vehicle, never raised on foot.
#include "actors/hunter/hunter.h"

#include "ai/ai.h"
#include "testkit/testkit.h"
#include "tests/support/bound_host.h"
#include "tests/support/module_host.h"
#include "tolv/c_item.h"

namespace {

class hunter_animal_t : public bound_host_t {};

TEST_F(hunter_animal_t, the_animals_find_the_hunter_and_read_his_state)
{
    hunter_t hunter;
    c_item_t item{};
    item.refs = 1;
    item.flags = ci_resident | ci_held;
    item.data = static_cast<entity_base_t*>(&hunter);
    animal_hunter_t* seen = animal_hunter_of(&item);
    ASSERT_EQ(seen, static_cast<animal_hunter_t*>(&hunter));
    EXPECT_EQ(animal_hunter_of(nullptr), nullptr);

    EXPECT_NE(seen->hunter_flag_word() & animal_hunter_aware, 0u);
    EXPECT_TRUE(seen->hunter_aware());   // the animals sense him from the start
    EXPECT_FALSE(seen->hunter_raised());
    struct row_t { const char* name; i32 posture; i32 state; };
    const row_t rows[] = {{"standing", hunter_stand, hunter_stand}, {"dead_is_silent", hunter_dead, animal_hunter_silent_state}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        hunter.posture = r.posture;
        EXPECT_EQ(seen->hunter_state(), r.state);
    }
    EXPECT_FALSE(seen->hunter_riding());
    c_item_t vehicle{};
    hunter.vehicle = &vehicle;
    EXPECT_TRUE(seen->hunter_riding());
    hunter.vehicle = nullptr;
    hunter.position = vec3(1, 2, 3);
    EXPECT_EQ(seen->hunter_position(), vec3(1, 2, 3));
}

}  // namespace
