// The hunter on the data the build ships (the build's data folder mounted at "/", as the
// program reads it): "map demo_hunt" starts a free hunt on the demo valley, the hunter stands on
// the ground at the valley's player start once the spin is over, and "forward" walks him.
#include <map>
#include <string>

#include "actors/hunter/hunter.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"

namespace {

f32 forward_held = 0.0f;

f32 shipped_value(i32 impulse)
{
    return impulse == 0x64 ? forward_held : 0.0f;
}
bool shipped_activated(i32)
{
    return false;
}

class hunter_shipped_data_t : public game_client_test_t {};

TEST_F(hunter_shipped_data_t, the_hunter_stands_on_the_demo_valley_and_walks_forward)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot();
    run_frames(2);
    table.inp_impulse_value = &shipped_value;
    table.inp_impulse_is_activated = &shipped_activated;
    forward_held = 0.0f;
    host_messages_reset();
    game_world_proc* w = enter_level("map demo_hunt");
    ASSERT_NE(w, nullptr);
    c_item_t* item = w->bridge->get(slot_avatar);
    hunter_t* h = item ? hunter_of(static_cast<entity_base_t*>(item->data)) : nullptr;
    ASSERT_NE(h, nullptr);
    run_frames(30);

    // On the ground at the player start: the box's foot on the valley floor under it.
    EXPECT_NEAR(h->position.x, 2560.0f, 1.0f);
    EXPECT_NEAR(h->position.z, 2560.0f, 1.0f);
    const vec3 above(h->position.x, h->position.y + 500.0f, h->position.z), below(h->position.x, -5000.0f, h->position.z);
    const cd_filter_t ground{&cd_filter_by_mode, 11};
    const cd_hit_t* floor = phys_trace(&w->phys, &above, &below, &ground, nullptr, 0, 0);
    ASSERT_NE(floor, nullptr);
    EXPECT_NEAR(h->position.y - 50.0f, floor->point.y, 3.0f);

    const vec3 before = h->position;
    const vec3 ahead = ypr_2_cartes(vec3(0.0f, h->angles.y, 0.0f));
    forward_held = 1.0f;
    run_frames(120);
    forward_held = 0.0f;
    run_frames(10);
    const vec3 moved = h->position - before;
    EXPECT_GT(moved.dot(ahead), 100.0f);
    EXPECT_LT((vec3(moved.x, 0.0f, moved.z) - vec3(ahead.x, 0.0f, ahead.z) * moved.dot(ahead)).length(), 20.0f);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
