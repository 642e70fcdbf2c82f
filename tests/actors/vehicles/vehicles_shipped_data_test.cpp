// The vehicles on the data the build ships (the build's data folder mounted at "/"): "map
// demo_hunt" takes every entry of "/defs/equipment.def" into the hunter's gear, the hunter
// spawns the vehicles among them at the level's start, and each stands parked beside him on the
// valley's ground with its map icon.
#include <cmath>
#include <string>

#include "actors/hunter/hunter.h"
#include "actors/vehicles/horse.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tests/module/entry/client_fixture.h"

namespace {

class vehicles_shipped_data_t : public game_client_test_t {};

TEST_F(vehicles_shipped_data_t, the_horse_stands_parked_beside_the_hunter_on_the_demo_valley)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    c_item_t* item = w->bridge->get(slot_avatar);
    hunter_t* h = item ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
    ASSERT_NE(h, nullptr);
    run_frames(60);

    horse_t* horse = nullptr;
    entity_base_t* e = h;
    while (e->proc_prev) e = e->proc_prev;
    for (; e && !horse; e = e->proc_next) horse = horse_of(e);
    ASSERT_NE(horse, nullptr) << "spawned from the gear";
    EXPECT_TRUE(horse->active);
    ASSERT_NE(horse->map_object, nullptr);
    EXPECT_EQ(horse->map_object->hint, horse_icon_parked);
    const vec3 d = horse->position - h->position;
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 250.0f, 5.0f);
    EXPECT_EQ(log_count_containing(msg_error, "cannot drop"), 0);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
