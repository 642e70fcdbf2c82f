// A mission's container on the data the build ships (its data folder mounted at "/"): a mission in
// the demo valley places the shipped hunting tower, which the level load builds from
// "/defs/containers.def" with the model the model builder writes, its ladder placed by the
// model's "cam_point" (340 up) and "enter" (80 before the tower) bones and offered through its
// two markers, all without an error.
#include <string>
#include <vector>

#include "environment/environment.h"
#include "module/module.h"
#include "rules/rules.h"
#include "tests/module/entry/client_fixture.h"

namespace {

class edit_container_shipped_data_t : public game_client_test_t {};

TEST_F(edit_container_shipped_data_t, a_missions_tower_is_built_with_its_ladder_from_the_shipped_data)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    write_file("/missions/tower.def", "general { area = \"demo_hunt\" }\n"
                                      "containers { c { type = \"high_seat\" position = (2800, 50, 2300) "
                                      "orientation = (0, 0, -1) } }\n");
    boot();
    run_frames(2);
    exec("set g_bullet_time 0");
    host_messages_reset();
    game_world_proc* w = enter_level("start /missions/tower.def");
    ASSERT_NE(w, nullptr);
    edit_container_t* tower = nullptr;
    for (entity_base_t* e = w->head; e && !tower; e = e->proc_next) tower = edit_container_of(e);
    ASSERT_NE(tower, nullptr);
    EXPECT_NE(tower->model, nullptr);
    EXPECT_NE(tower->collision, nullptr);
    EXPECT_GE(tower->cam_point_bone, 0);
    EXPECT_GE(tower->enter_bone, 0);
    ladder_t* ladder = tower->get_ladder();
    ASSERT_NE(ladder, nullptr);
    EXPECT_NEAR((ladder->position - vec3(2800.0f, 390.0f, 2300.0f)).length(), 0.0f, 0.01f);
    EXPECT_NEAR(ladder->enter_pos.y, 50.0f, 0.01f);
    EXPECT_NEAR(vec3(ladder->enter_pos.x - 2800.0f, 0.0f, ladder->enter_pos.z - 2300.0f).length(), 80.0f, 0.01f);
    c_item_t* level_item = w->bridge->get(slot_level_ctrl);
    auto* level = level_item ? dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(level_item->data)) : nullptr;
    ASSERT_NE(level, nullptr);
    std::vector<i32> kinds;
    for (void* at = level->map_objects.first(); at; at = level->map_objects.next(at)) {
        const auto* entry = static_cast<const map_object_t*>(at);
        if (entry->item == ladder->item) kinds.push_back(entry->hint);
    }
    EXPECT_EQ(kinds, (std::vector<i32>{17, 18}));
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
