// The vehicles on the data the build ships (the build's data folder mounted at "/"): "map
// demo_hunt" takes every entry of "/defs/equipment.def" into the hunter's gear, the hunter
// spawns the vehicles among them at the level's start, and each stands parked beside him on the
// valley's ground with its map icon.
#include <cmath>
#include <string>

#include "actors/hunter/hunter.h"
#include "actors/vehicles/atv.h"
#include "actors/vehicles/horse.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tests/module/entry/client_fixture.h"

namespace {

class vehicles_shipped_data_t : public game_client_test_t {
protected:
    // Enters the demo and runs a second of it: the hunter, or null.
    hunter_t* hunter_in_demo()
    {
        game_world_proc* w = enter_shipped_demo();
        c_item_t* item = w ? w->bridge->get(slot_avatar) : nullptr;
        hunter_t* h = item ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
        if (h) run_frames(60);
        return h;
    }

    // The first vehicle of a kind among the hunter's processor's entities, or null.
    template <class V>
    static V* vehicle_beside(hunter_t* h)
    {
        entity_base_t* e = h;
        while (e->proc_prev) e = e->proc_prev;
        for (; e; e = e->proc_next)
            if (V* v = dynamic_cast<V*>(e)) return v;
        return nullptr;
    }

    // The vehicle of a kind stands active 250 units from the hunter with its parked icon, and
    // nothing logged an error on the way.
    template <class V>
    void expect_parked_beside_the_hunter(i32 icon)
    {
        hunter_t* h = hunter_in_demo();
        ASSERT_NE(h, nullptr);
        V* v = vehicle_beside<V>(h);
        ASSERT_NE(v, nullptr) << "spawned from the gear";
        EXPECT_TRUE(v->active);
        ASSERT_NE(v->map_object, nullptr);
        EXPECT_EQ(v->map_object->hint, icon);
        const vec3 d = v->position - h->position;
        EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 250.0f, 5.0f);
        EXPECT_EQ(log_count_containing(msg_error, "cannot drop"), 0);
        for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
    }
};

TEST_F(vehicles_shipped_data_t, the_horse_stands_parked_beside_the_hunter_on_the_demo_valley)
{
    expect_parked_beside_the_hunter<horse_t>(horse_icon_parked);
}

TEST_F(vehicles_shipped_data_t, the_bike_stands_parked_beside_the_hunter_on_the_demo_valley)
{
    expect_parked_beside_the_hunter<atv_t>(atv_icon_parked);
}

}  // namespace
