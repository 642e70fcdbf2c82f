// The box helper in the editor: its twelve edges as one lines command around its position, in
// the colour packed from "draw_color".
#include "world/entities/box_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/testkit.h"
#include "tests/world/entities/edit_draw_segments.h"
#include "tolv/edit_draw_list.h"

namespace {

class box_helper_t_test : public host_fixture_t {};

// A box of size (4, 6, 10) at (1, 2, 3): x from -1 to 3, y from -1 to 5, z from -2 to 8.
TEST_F(box_helper_t_test, draws_its_twelve_edges_as_one_lines_command)
{
    box_helper_t box;
    box.position = vec3(1, 2, 3);
    box.size = vec3(4, 6, 10);
    edit_draw_list_t list;
    box.edit_draw(1, &list);
    const std::vector<segment_t> drawn = single_lines_command(list, 0xFFFFFFu);   // the default colour

    const vec3 a(-1, -1, -2), b(3, -1, -2), c(3, -1, 8), d(-1, -1, 8);   // lower face
    const vec3 e(-1, 5, -2), f(3, 5, -2), g(3, 5, 8), h(-1, 5, 8);       // upper face
    const std::vector<segment_t> expected = sorted({
        segment(a, b), segment(b, c), segment(c, d), segment(d, a),   // lower ring
        segment(e, f), segment(f, g), segment(g, h), segment(h, e),   // upper ring
        segment(a, e), segment(b, f), segment(c, g), segment(d, h),   // uprights
    });
    EXPECT_EQ(drawn, expected);
}

// red | green << 8 | blue << 16, each component of [0, 1] times 255 and rounded; components
// outside [0, 1] are held to it.
struct colour_case_t {
    const char* name;
    f32 rgb[3];
    u32 colour;
};
const colour_case_t colour_cases[] = {
    {"black", {0, 0, 0}, 0x000000u},
    {"white", {1, 1, 1}, 0xFFFFFFu},
    {"halves_round_up", {0.5f, 0.5f, 0.5f}, 0x808080u},                 // 127.5 -> 128
    {"each_component_its_byte", {1, 0, 0.25f}, 0x4000FFu},             // 63.75 -> 64 in blue
    {"just_below_and_above_a_half", {0.001f, 0.002f, 0.6f}, 0x990100u},   // 0.255 -> 0, 0.51 -> 1, 153
    {"the_default_128_is_held_to_white", {128, 128, 128}, 0xFFFFFFu},
    {"a_negative_component_is_0", {-3, 1, 0}, 0x00FF00u},
};
class box_helper_colour_t : public box_helper_t_test, public testing::WithParamInterface<colour_case_t> {};

TEST_P(box_helper_colour_t, packs_draw_color_into_the_command)
{
    const colour_case_t& row = GetParam();
    box_helper_t box;
    for (int i = 0; i < 3; ++i) box.draw_color[i] = row.rgb[i];
    box.draw_color[3] = 1.0f;   // not part of the word
    edit_draw_list_t list;
    box.edit_draw(2, &list);
    ASSERT_EQ(list.cmd_count, 1u);
    EXPECT_EQ(list.cmds[0].colour, row.colour);
}
INSTANTIATE_TEST_SUITE_P(cases, box_helper_colour_t, testing::ValuesIn(colour_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(box_helper_t_test, a_box_the_list_cannot_take_is_reported_and_left_out)
{
    box_helper_t box;
    edit_draw_list_t list;
    host_memory_fail_nth(1);
    box.edit_draw(1, &list);
    host_memory_fail_nth(0);
    EXPECT_EQ(list.cmd_count, 0u);
    EXPECT_EQ(log_count(msg_error, "[edit_draw_list_t] no memory for 1 commands"), 1);
}

}  // namespace
