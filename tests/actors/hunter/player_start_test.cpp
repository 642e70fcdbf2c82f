// The player start: the editor's drop onto the ground, and its registration with the bridge.
#include "actors/hunter/player_start.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/entity_proc.h"

namespace {

bool ground_below = true;
int traces = 0;
std::vector<vec3> moves;

bool fake_trace(const vec3* from, const vec3* to, vec3* hit)
{
    ++traces;
    EXPECT_EQ(from->y - to->y, 100000.0f);
    if (ground_below) *hit = vec3(from->x, 7.0f, from->z);
    return ground_below;
}
void fake_move(const vec3* point)
{
    moves.push_back(*point);
}

// Every change of the flag drops the marker once, on or off; over empty space it stays, and
// the value still counts as handled. Other values are not the marker's business.
TEST(player_start_t, drop_to_ground_drops_once_per_change_and_not_over_empty_space)
{
    player_start_t start;
    start.position = vec3(10, 500, -4);
    EXPECT_STREQ(start.get_default_name(), "player_start");
    EXPECT_FALSE(start.drop_to_ground);
    EXPECT_EQ(start.flags & entity_on_draw_list, 0);
    moves.clear();
    traces = 0;
    ground_below = true;
    EXPECT_TRUE(start.edit_val_changed("drop_to_ground", -1, "false", "true", &fake_trace, &fake_move));
    EXPECT_TRUE(start.edit_val_changed("drop_to_ground", -1, "true", "false", &fake_trace, &fake_move));
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].y, 7.0f);
    EXPECT_EQ(moves[0].x, 10.0f);
    ground_below = false;
    EXPECT_TRUE(start.edit_val_changed("drop_to_ground", -1, "false", "true", &fake_trace, &fake_move));
    EXPECT_EQ(moves.size(), 2u);
    EXPECT_FALSE(start.edit_val_changed("position", -1, "0 0 0", "1 1 1", &fake_trace, &fake_move));
    EXPECT_EQ(traces, 3);
}

class player_start_world_t : public game_client_test_t {};

// Markers register with the bridge in init order and sleep from then on.
TEST_F(player_start_world_t, markers_register_with_the_bridge_in_order_and_sleep)
{
    write_file("/scripts/starts.esc", "entity \"player_start\" { evalues { \"position\" : \"1 2 3\" } }\n"
                                      "entity \"player_start\" { evalues { \"position\" : \"4 5 6\" \"rotation\" : \"0 45 0\" } }\n");
    boot();
    run_frames(2);
    ASSERT_NE(world(), nullptr);
    const u32 before = world()->bridge->player_starts.get_count();
    ASSERT_NE(spawn_initialised("/scripts/starts.esc"), nullptr);
    ASSERT_EQ(world()->bridge->player_starts.get_count(), before + 2);
    const vptrlist_node_t* n = world()->bridge->player_starts.first();
    for (u32 i = 0; i < before; ++i) n = n->next;
    const f32 want_x[2] = {1.0f, 4.0f};
    for (int i = 0; i < 2; ++i, n = n->next) {
        auto* item = static_cast<c_item_t*>(n->data);
        auto* marker = dynamic_cast<player_start_t*>(static_cast<entity_base_t*>(item->data));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->position.x, want_x[i]);
        EXPECT_NE(marker->proc_state & es_asleep, 0);
    }
}

}  // namespace
