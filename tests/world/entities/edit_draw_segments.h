// Reading the editor's draw commands in the world tests: the segments of a list that holds one
// lines command, as unordered pairs of points rounded to thousandths and sorted, so that the
// segments an entity drew compare with a list written by hand whatever order they run in.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "tolv/edit_draw_list.h"

using segment_t = std::array<f32, 6>;

inline segment_t segment(const vec3& a, const vec3& b)
{
    const auto r = [](f32 v) { return std::round(v * 1000.0f) / 1000.0f + 0.0f; };   // + 0: no -0
    const segment_t ab = {r(a.x), r(a.y), r(a.z), r(b.x), r(b.y), r(b.z)};
    const segment_t ba = {r(b.x), r(b.y), r(b.z), r(a.x), r(a.y), r(a.z)};
    return std::min(ab, ba);
}

inline std::vector<segment_t> sorted(std::vector<segment_t> segments)
{
    std::sort(segments.begin(), segments.end());
    return segments;
}

// The segments of the list's only command, which must be a lines command of the colour; empty
// (with a failure) otherwise.
inline std::vector<segment_t> single_lines_command(const edit_draw_list_t& list, u32 colour)
{
    std::vector<segment_t> out;
    EXPECT_EQ(list.cmd_count, 1u);
    if (list.cmd_count != 1) return out;
    const edit_draw_cmd_t& cmd = list.cmds[0];
    EXPECT_EQ(cmd.kind, edit_draw_kind_t::lines);
    EXPECT_EQ(cmd.colour, colour);
    const vec3* p = list.points_of(&cmd);
    for (u32 i = 0; i + 1 < cmd.count; i += 2) out.push_back(segment(p[i], p[i + 1]));
    return sorted(out);
}
