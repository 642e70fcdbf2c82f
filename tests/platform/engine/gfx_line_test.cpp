// Immediate lines: what reaches the recording back end for segments and strips in the current
// matrix, and the refusals outside a frame or without points.
#include "tolv/gfx_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/engine/engine_guard.h"
#include "tests/support/gfx_target.h"
#include "tolv/gfx_view.h"

namespace {

constexpr u32 red = 0xFFFF0000u;

class gfx_line_t_test : public testing::Test {
protected:
    void SetUp() override
    {
        // Reset here and again in TearDown, so a matrix left pushed by a test that stopped early
        // cannot move the lines of the next one.
        gfx_camera_reset();
        fb = open_test_fbuffer();
        ASSERT_NE(fb, nullptr);
        // Taken after the target is opened, so errors() reports only what the test itself causes.
        log_at_start = log_lines().size();
    }
    void TearDown() override
    {
        // Runs even if the test has ended its frame already or never began one, so ending without
        // a frame must stay harmless.
        gfx_frame_end();
        gfx_camera_reset();
    }
    std::vector<std::string> calls() const
    {
        std::vector<std::string> out;
        for (i32 i = 0; i < host_gfx_call_count(); ++i) out.emplace_back(host_gfx_call(i));
        return out;
    }
    std::vector<std::string> errors() const
    {
        std::vector<std::string> out;
        const std::vector<log_line_t> lines = log_lines();
        for (size_t i = log_at_start; i < lines.size(); ++i)
            if (lines[i].level == msg_error) out.push_back(lines[i].text);
        return out;
    }

    // Declared first, so it is constructed before the other members and destroyed after them;
    // SetUp, which opens the target, runs with it already in place.
    engine_guard_t guard;
    gfx_fbuffer_t* fb = nullptr;
    size_t log_at_start = 0;
};

TEST_F(gfx_line_t_test, a_segment_is_drawn_in_the_world_through_the_current_matrix)
{
    // Pushed: a translation by (10, 0, -5); the segment runs from the local origin along +y.
    const f32 move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, -5, 1};
    ASSERT_TRUE(gfx_push_mult(move, nullptr));
    gfx_frame_begin(fb);
    const vec3 from(0, 0, 0), to(0, 2.5f, 0);
    EXPECT_TRUE(gfx_line_plain(fb, &from, &to, red));
    EXPECT_TRUE(gfx_pop());
    // The whole list is compared. The points arrive already moved, (0, 2.5, 0) as (10, 2.5, -5),
    // and the back end's matrix is set to identity first; with the pushed matrix still set there,
    // the translation would be applied twice.
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "gfx_matrix_identity(fb1, 1)",
                           "gfx_vertex_stream(fb1, 2)",
                           "gfx_index_stream(fb1, 2, lines)",
                           "gfx_draw(fb1, 2, 2, lines 0xffff0000: 10.00 0.00 -5.00, 10.00 2.50 -5.00)",
                       }));
    EXPECT_EQ(host_gfx_stat(gfx_stat_triangles), 0u) << "lines are no triangles";
    EXPECT_TRUE(errors().empty());
}

TEST_F(gfx_line_t_test, a_closed_ring_is_one_strip_through_its_points_and_the_first_again)
{
    gfx_frame_begin(fb);
    // The strip does not close itself: a ring of 4 corners needs 5 points, the last equal to the
    // first.
    const vec3 ring[5] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}};
    EXPECT_TRUE(gfx_line_strip(fb, ring, 5, 0xFF00008Fu));
    // Calls 0 and 1 are the matrix and the vertex stream, so the index stream is call 2 and the
    // draw call 3.
    EXPECT_EQ(host_gfx_find_call("gfx_index_stream(fb1, 5, line_strip)", 0), 2);
    EXPECT_STREQ(host_gfx_call(3), "gfx_draw(fb1, 5, 5, line_strip 0xff00008f: 0.00 0.00 0.00, 1.00 0.00 0.00, "
                                   "1.00 0.00 1.00, 0.00 0.00 1.00, 0.00 0.00 0.00)");
}

// 100 points: the first draw takes points 0-63, the second 63-99 (37 points), so the segment
// from point 63 to 64 is not lost between them.
TEST_F(gfx_line_t_test, a_long_strip_is_drawn_in_pieces_that_share_their_joints)
{
    std::vector<vec3> points;
    // Each x is the point's own index, so the recorded text shows which points a piece took.
    for (int i = 0; i < 100; ++i) points.emplace_back(static_cast<f32>(i), 0.0f, 0.0f);
    gfx_frame_begin(fb);
    EXPECT_TRUE(gfx_line_strip(fb, points.data(), 100, red));
    std::vector<std::string> draws;
    for (const std::string& c : calls())
        if (c.rfind("gfx_draw(", 0) == 0) draws.push_back(c.substr(0, c.find(':')));
    EXPECT_EQ(draws, (std::vector<std::string>{"gfx_draw(fb1, 64, 64, line_strip 0xffff0000",
                                               "gfx_draw(fb1, 37, 37, line_strip 0xffff0000"}));
    const i32 second = host_gfx_find_call("gfx_draw(fb1, 37", 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(std::string(host_gfx_call(second)).find(": 63.00 0.00 0.00, 64.00 0.00 0.00,"), std::string::npos);
}

TEST_F(gfx_line_t_test, a_draw_after_lines_without_its_own_binds_draws_triangles)
{
    gfx_frame_begin(fb);
    const vec3 a(0, 0, 0), b(1, 1, 1);
    ASSERT_TRUE(gfx_line_plain(fb, &a, &b, red));
    tw_gfx_draw(fb, 6, 6);   // a queue's plain draw binds no streams
    // No primitive kind in the text means that the line setting did not leak into this draw. Its 6
    // indices make the 2 triangles counted next; the line before it adds none.
    EXPECT_STREQ(host_gfx_call(host_gfx_call_count() - 1), "gfx_draw(fb1, 6, 6)");
    EXPECT_EQ(host_gfx_stat(gfx_stat_triangles), 2u);
}

struct refusal_case_t {
    const char* name;
    bool frame_open;        // gfx_frame_begin(fb) before the call
    bool other_context;     // the call names a context that is not the frame's
    i32 strip_points;       // -1: a plain segment; else a strip of that many points
    bool null_points;
    const char* message;
};
// A strip whose points are null is reported with 0 points whatever count was passed, as the last
// row shows with its 4.
const refusal_case_t refusal_cases[] = {
    {"segment_before_any_frame", false, false, -1, false, "[gfx] line outside a frame"},
    {"strip_before_any_frame", false, false, 3, false, "[gfx] line outside a frame"},
    {"segment_into_another_context", true, true, -1, false, "[gfx] line outside a frame"},
    {"segment_without_points", true, false, -1, true, "[gfx] line without its points"},
    {"strip_of_zero_points", true, false, 0, false, "[gfx] line strip refused (0 points, 2 or more)"},
    {"strip_of_one_point", true, false, 1, false, "[gfx] line strip refused (1 points, 2 or more)"},
    {"strip_without_points", true, false, 4, true, "[gfx] line strip refused (0 points, 2 or more)"},
};
class gfx_line_refusal_t : public gfx_line_t_test, public testing::WithParamInterface<refusal_case_t> {};

TEST_P(gfx_line_refusal_t, is_reported_and_draws_nothing)
{
    const refusal_case_t& c = GetParam();
    if (c.frame_open) gfx_frame_begin(fb);
    // The guard's address serves merely as a context different from fb. It points to no
    // gfx_fbuffer_t, so the call has to refuse it by comparing the pointer, before reading through
    // it.
    gfx_fbuffer_t* target = c.other_context ? reinterpret_cast<gfx_fbuffer_t*>(&guard) : fb;
    const vec3 points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const vec3* given = c.null_points ? nullptr : points;
    // The end point is derived only when there are points, since adding to a null pointer is not
    // allowed.
    const bool drawn = c.strip_points < 0 ? gfx_line_plain(target, given, given ? given + 1 : nullptr, red)
                                          : gfx_line_strip(target, given, c.strip_points, red);
    EXPECT_FALSE(drawn);
    EXPECT_EQ(errors(), std::vector<std::string>{c.message});
    // Not even the matrix or stream calls may be recorded: the checks come before anything is
    // sent. Beginning a frame records no call either, or the rows with an open frame would fail
    // here.
    EXPECT_EQ(host_gfx_call_count(), 0);
}
INSTANTIATE_TEST_SUITE_P(cases, gfx_line_refusal_t, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(gfx_line_t_test, lines_end_with_their_frame)
{
    gfx_frame_begin(fb);
    EXPECT_EQ(gfx_frame_context(), fb);
    gfx_frame_end();
    EXPECT_EQ(gfx_frame_context(), nullptr);
    const vec3 a(0, 0, 0), b(1, 0, 0);
    // The context itself is still the valid fb; it is refused only because its frame is over.
    EXPECT_FALSE(gfx_line_plain(fb, &a, &b, red));
    EXPECT_EQ(host_gfx_find_call("gfx_draw(", 0), -1);
}

}  // namespace
