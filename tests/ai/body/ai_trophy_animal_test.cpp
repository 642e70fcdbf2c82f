// The trophy room's animal rebuilt from the record of a bagged stag: the same antlers, one hole
// per hit on the body where it struck, the pose "trophy<pose>" started and stopped, a missing
// pose reported once with the animal standing unposed, a "hit" of the wrong size refused, and
// hits whose part or vertices are not the model's left undrawn.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/ai/body/figure_world.h"

namespace {

class ai_trophy_animal_world_t : public figure_world_t {
protected:
    void SetUp() override
    {
        figure_world_t::SetUp();
        trophy = spawn_figure<ai_trophy_animal_t>("ai.trophy_animal");
        ASSERT_NE(trophy, nullptr);
    }
    // The index of a behaviour of the trophy's model, -1 when absent.
    i32 behaviour(const char* name)
    {
        pba_inst_t* inst = trophy->instance();
        auto* info = inst ? static_cast<pba_info_t*>(cache_item_lock(inst->pba_item)) : nullptr;
        const i32 found = info ? info->find_behavior(name) : -1;
        if (info) cache_item_unlock(inst->pba_item);
        return found;
    }

    ai_trophy_animal_t* trophy = nullptr;
    def_obj_t record{"trophy"};
};

TEST_F(ai_trophy_animal_world_t, a_bagged_stag_shows_its_antlers_and_one_hole_per_hit)
{
    bag_stag(&record, 2);
    ASSERT_NE(record.find_key("hit", 1), nullptr);
    ASSERT_EQ(record.find_key("hit", 2), nullptr);
    host_messages_reset();
    ASSERT_TRUE(trophy->load(&record, &game_pool));
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;

    for (u32 side = 0; side < 2; ++side) {
        SCOPED_TRACE(side);
        ASSERT_NE(trophy->antlers[side], nullptr);
        EXPECT_EQ(description(trophy->antlers[side]), description(deer.antlers[side]));
    }
    EXPECT_EQ(trophy->scale.x, 1.0f);   // the species' size, not the editor's
    ASSERT_EQ(trophy->hole_count, 2u);
    for (u32 i = 0; i < trophy->hole_count; ++i) {
        SCOPED_TRACE(i);
        const trophy_hole_t& hole = trophy->holes[i];
        EXPECT_EQ(std::memcmp(&hole.hit, &deer.hits[i], ai_hit_record_kept), 0);
        EXPECT_EQ(hole.bit, trophy->hole_bit);
        vec3 at, direction;
        ASSERT_TRUE(trophy->contact_on_body(hole.hit.entry, &at, &direction));
        EXPECT_NEAR(at.x, deer.hits[i].entry.point.x, 1e-3f);
        EXPECT_NEAR(at.y, deer.hits[i].entry.point.y, 1e-3f);
        EXPECT_NEAR(at.z, deer.hits[i].entry.point.z, 1e-3f);
        EXPECT_GT(direction.x, 0.9f);   // the shots went along +x
    }
    EXPECT_GE(trophy->hole_bit, 0);

    // Not shown before start_pose: nothing is drawn.
    const vec3 stand(0.0f, 0.0f, -300.0f);
    draw_from(trophy, stand);
    EXPECT_EQ(queued("decal"), 0);

    ASSERT_EQ(trophy->pose_behavior, behaviour("trophy2"));
    trophy->start_pose(stand, vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(trophy->trophy_flags, trophy_pose_found | trophy_posing | trophy_shown);
    EXPECT_EQ(trophy->position.z, -300.0f);
    draw_from(trophy, stand);
    EXPECT_EQ(queued("decal"), 2);   // one hole a hit
    flush_queues();
    trophy->stop_pose();
    EXPECT_EQ(trophy->trophy_flags, trophy_pose_found | trophy_shown);
}

TEST_F(ai_trophy_animal_world_t, a_missing_pose_is_reported_once_and_the_animal_stands_unposed)
{
    bag_stag(&record, 7);
    host_messages_reset();
    ASSERT_TRUE(trophy->load(&record, &game_pool));
    trophy->start_pose(vec3(0.0f, 0.0f, -300.0f), vec3(1.0f, 0.0f, 0.0f));
    trophy->stop_pose();
    trophy->start_pose(vec3(0.0f, 0.0f, -300.0f), vec3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(log_count_containing(msg_error, "Trophy pose behavior not found (trophy7)"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "cannot start pose behavior !"), 0);
    EXPECT_EQ(trophy->pose_behavior, -1);
    EXPECT_EQ(trophy->trophy_flags, trophy_shown);
    draw_from(trophy, trophy->position);
    EXPECT_EQ(queued("decal"), 2);
    flush_queues();
}

// A record of a profile file is not to be trusted: a hit that is not a whole hit record refuses
// the trophy; one whose part or vertices lie outside the model is kept but not drawn.
TEST_F(ai_trophy_animal_world_t, a_hit_of_171_bytes_refuses_the_trophy)
{
    bag_stag(&record, 2);
    u32 size = 0;
    const u8* bytes = record.get_binary("hit", &size, 1);
    ASSERT_EQ(size, ai_hit_record_kept);
    const std::vector<u8> kept(bytes, bytes + size);
    ASSERT_TRUE(record.set_binary("hit", kept.data(), ai_hit_record_kept - 1, 1));
    host_messages_reset();
    EXPECT_FALSE(trophy->load(&record, &game_pool));
    EXPECT_EQ(log_count_containing(msg_error, "invalid trophy animal !"), 1);
    EXPECT_EQ(trophy->loaded, 0);
    EXPECT_EQ(trophy->hole_count, 0u);
    EXPECT_EQ(trophy->model, nullptr);
    trophy->start_pose(vec3(0.0f, 0.0f, -300.0f), vec3(1.0f, 0.0f, 0.0f));
    draw_from(trophy, trophy->position);
    EXPECT_EQ(queued("decal"), 0);

    struct damage_case_t {
        const char* name;
        u32 offset;   // byte of the entry contact changed
        u32 value;
    };
    const damage_case_t cases[] = {
        {"part_past_the_model", 0, 9999u},
        {"first_vertex_past_the_part", 4, 70000u},
        {"third_vertex_past_the_part", 12, 0xFFFFFFFFu},
    };
    for (const damage_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<u8> damaged = kept;
        std::memcpy(damaged.data() + c.offset, &c.value, sizeof c.value);
        ASSERT_TRUE(record.set_binary("hit", damaged.data(), ai_hit_record_kept, 1));
        ASSERT_TRUE(trophy->load(&record, &game_pool));
        ASSERT_EQ(trophy->hole_count, 2u);
        vec3 at, direction;
        EXPECT_FALSE(trophy->contact_on_body(trophy->holes[1].hit.entry, &at, &direction));
        trophy->start_pose(vec3(0.0f, 0.0f, -300.0f), vec3(1.0f, 0.0f, 0.0f));
        draw_from(trophy, trophy->position);
        EXPECT_EQ(queued("decal"), 1);
        flush_queues();
    }
}

}  // namespace
