// The editor's draw command list: commands read back in order with their points in the world,
// refusals of what makes no command, reuse of the buffers from frame to frame, and failed
// allocations reported and refused with the list left as it was.
#include "tolv/edit_draw_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/engine/engine_guard.h"

namespace {

class edit_draw_list_t_test : public testing::Test {
protected:
    engine_guard_t guard;   // first: outlives the lists of the tests
};

TEST_F(edit_draw_list_t_test, reads_back_each_command_with_its_points_in_the_world)
{
    edit_draw_list_t list;
    // A frame turned +90 about y (x -> -z, z -> x) and moved to (100, 0, 0).
    mat4 frame = mat4::identity();
    frame.m[0][0] = 0;
    frame.m[0][2] = -1;
    frame.m[2][0] = 1;
    frame.m[2][2] = 0;
    frame.m[3][0] = 100;
    const vec3 local[4] = {{0, 0, 0}, {10, 0, 0}, {0, 5, 0}, {0, 0, 10}};
    ASSERT_TRUE(list.add(edit_draw_kind_t::lines, local, 4, 0xFFFFFFFFu, &frame));
    const vec3 ring[5] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    ASSERT_TRUE(list.add(edit_draw_kind_t::strip, ring, 5, 0xFF0000FFu));
    const vec3 plant(7, 8, 9);
    ASSERT_TRUE(list.add(edit_draw_kind_t::markers, &plant, 1, 0xFF4040FFu));

    ASSERT_EQ(list.cmd_count, 3u);
    const edit_draw_cmd_t& lines = list.cmds[0];
    EXPECT_EQ(lines.kind, edit_draw_kind_t::lines);
    EXPECT_EQ(lines.colour, 0xFFFFFFFFu);
    ASSERT_EQ(lines.count, 4u);
    const vec3 world[4] = {{100, 0, 0}, {100, 0, -10}, {100, 5, 0}, {110, 0, 0}};
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(list.points_of(&lines)[i], world[i]) << i;
    const edit_draw_cmd_t& strip = list.cmds[1];
    EXPECT_EQ(strip.kind, edit_draw_kind_t::strip);
    ASSERT_EQ(strip.count, 5u);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(list.points_of(&strip)[i], ring[i]) << i;
    EXPECT_EQ(list.cmds[2].kind, edit_draw_kind_t::markers);
    EXPECT_EQ(list.cmds[2].colour, 0xFF4040FFu);
    EXPECT_EQ(*list.points_of(&list.cmds[2]), plant);
    EXPECT_EQ(list.point_count, 10u);
}

struct refusal_case_t {
    const char* name;
    edit_draw_kind_t kind;
    u32 count;
    bool null_points;
    const char* message;
};
const refusal_case_t refusal_cases[] = {
    {"lines_of_an_odd_count", edit_draw_kind_t::lines, 3, false, "[edit_draw_list_t] 3 points make no lines command"},
    {"lines_of_no_points", edit_draw_kind_t::lines, 0, false, "[edit_draw_list_t] 0 points make no lines command"},
    {"strip_of_one_point", edit_draw_kind_t::strip, 1, false, "[edit_draw_list_t] 1 points make no strip command"},
    {"markers_of_no_points", edit_draw_kind_t::markers, 0, false,
     "[edit_draw_list_t] 0 points make no markers command"},
    {"points_missing", edit_draw_kind_t::strip, 4, true, "[edit_draw_list_t] 0 points make no strip command"},
    {"unknown_kind", static_cast<edit_draw_kind_t>(9), 2, false,
     "[edit_draw_list_t] 2 points make no unknown command"},
};
class edit_draw_list_refusal_t : public edit_draw_list_t_test,
                                 public testing::WithParamInterface<refusal_case_t> {};

TEST_P(edit_draw_list_refusal_t, is_reported_and_leaves_the_list_as_it_was)
{
    const refusal_case_t& c = GetParam();
    edit_draw_list_t list;
    const vec3 before[2] = {{1, 1, 1}, {2, 2, 2}};
    ASSERT_TRUE(list.add(edit_draw_kind_t::lines, before, 2, 1));
    const vec3 points[4] = {};
    EXPECT_FALSE(list.add(c.kind, c.null_points ? nullptr : points, c.count, 2));
    EXPECT_EQ(log_count(msg_error, c.message), 1);
    EXPECT_EQ(list.cmd_count, 1u);
    EXPECT_EQ(list.point_count, 2u);
}
INSTANTIATE_TEST_SUITE_P(cases, edit_draw_list_refusal_t, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// One editor frame: 30 outlines of two closed strips and four lines each, as a box drawn by
// three commands is.
void fill_frame(edit_draw_list_t* list)
{
    const vec3 ring[5] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    const vec3 posts[8] = {};
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(list->add(edit_draw_kind_t::strip, ring, 5, 0xFFFFFFFFu));
        ASSERT_TRUE(list->add(edit_draw_kind_t::strip, ring, 5, 0xFFFFFFFFu));
        ASSERT_TRUE(list->add(edit_draw_kind_t::lines, posts, 8, 0xFFFFFFFFu));
    }
}

TEST_F(edit_draw_list_t_test, steady_frames_reuse_the_buffers_and_allocate_nothing)
{
    edit_draw_list_t list;
    fill_frame(&list);   // warm-up: the buffers grow here
    const u32 cmd_room = list.cmd_capacity;
    const i64 allocations = host_memory_allocations();
    for (int frame = 0; frame < 5; ++frame) {
        list.clear();
        fill_frame(&list);
        ASSERT_EQ(list.cmd_count, 90u);
    }
    EXPECT_EQ(host_memory_allocations(), allocations);
    EXPECT_EQ(list.cmd_capacity, cmd_room);
    list.release();
    EXPECT_EQ(list.cmd_capacity, 0u);
}

TEST_F(edit_draw_list_t_test, reserve_sizes_the_buffers_once_and_refuses_beyond_its_limit)
{
    edit_draw_list_t list;
    ASSERT_TRUE(list.reserve(100, 1000));
    const i64 allocations = host_memory_allocations();
    fill_frame(&list);
    EXPECT_EQ(host_memory_allocations(), allocations) << "90 commands and 540 points fit what was reserved";
    EXPECT_FALSE(list.reserve(1, 0x1000001u));
    EXPECT_EQ(log_count(msg_error, "[edit_draw_list_t] cannot hold 16777217 points (at most 16777216)"), 1);
    EXPECT_EQ(list.cmd_count, 90u);
}

// Every allocation of a filling frame fails once: the add that needed it is refused with a
// message, the commands before it stay whole, and the list gives everything back.
TEST_F(edit_draw_list_t_test, a_failed_allocation_refuses_the_command_and_keeps_the_earlier_ones)
{
    const i64 count = fail_each_allocation({}, [] {
        edit_draw_list_t list;
        const vec3 ring[5] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
        for (u32 i = 0; i < 40; ++i) {
            if (!list.add(edit_draw_kind_t::strip, ring, 5, i)) {
                EXPECT_EQ(list.cmd_count, i);
                EXPECT_EQ(list.point_count, 5 * i);
                for (u32 k = 0; k < list.cmd_count; ++k) {
                    EXPECT_EQ(list.cmds[k].colour, k);
                    EXPECT_EQ(list.points_of(&list.cmds[k])[2], ring[2]);
                }
                return false;
            }
        }
        return list.cmd_count == 40;
    });
    EXPECT_GE(count, 4);   // both buffers at least twice: 16, 32, 64 commands; 64, 128, 256 points
}

}  // namespace
