// The editor's AI polygon and area marker: the polygon's values and their defaults, its winding
// and the ticks that follow it, the rule for a new corner, dropping corners onto the ground, its
// range and colours; the area marker's circle, colour and range; the decode of an "areas.ai"
// record; and both joining the bridge's lists when initialised in a world.
#include "ai/navigation/ai_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ai/environment/ai_areas.h"
#include "ai/navigation/ai_area_editor.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/bound_host.h"
#include "tolv/edit_draw_list.h"

namespace {

// Holds one polygon with its default values and a draw list. A test sets the corners, draws, and
// reads the recorded commands back, with no renderer involved.
class ai_polygon_fixture_t : public bound_host_t {
protected:
    void SetUp() override
    {
        bound_host_t::SetUp();
        polygon.apply_defaults();
    }
    void TearDown() override
    {
        // The polygon and the list are members and outlive TearDown, so both give up their
        // contents before the base fixture takes the host down.
        list.release();
        polygon.point_pos.clear();
        bound_host_t::TearDown();
    }
    void corners(const std::vector<vec3>& points)
    {
        polygon.point_pos.clear();
        for (const vec3& p : points) {
            char text[96];
            std::snprintf(text, sizeof text, "%g %g %g", p.x, p.y, p.z);
            // Setting point_pos appends a corner instead of replacing one, which is why the array
            // is cleared first. The corners go in as text, the way a value from a file would.
            ASSERT_TRUE(polygon.set_value("point_pos", text));
        }
        // The winding is worked out here from the corners just set; the tests read it right after
        // this helper.
        polygon.edit_init();
    }
    // The commands of one edit_draw, from a cleared list.
    void draw(i32 state = 0)
    {
        list.clear();
        polygon.edit_draw(state, &list);
    }
    const edit_draw_cmd_t* command(edit_draw_kind_t kind) const
    {
        // Returns the first command of the kind, or null when there is none. The pointer goes into
        // the list and is good until the next draw.
        for (u32 i = 0; i < list.cmd_count; ++i)
            if (list.cmds[i].kind == kind) return &list.cmds[i];
        return nullptr;
    }

    ai_polygon_t polygon;
    edit_draw_list_t list;
};

// The square 0..100 in x and z at height 0, in the order that turns from +x toward +z.
const std::vector<vec3> square = {{0, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 100}};

// The same shape walked the other way round, which is what flips the winding.
std::vector<vec3> reversed(std::vector<vec3> points)
{
    return std::vector<vec3>(points.rbegin(), points.rend());
}

bool in_square(const vec3& p)
{
    // The bounds are strict, so a point on an edge counts as outside; the height plays no part.
    return p.x > 0.0f && p.x < 100.0f && p.z > 0.0f && p.z < 100.0f;
}

// Ground at y = 5 under x < 1000; the trace's segment is kept.
std::vector<std::pair<vec3, vec3>> traces;
bool ground_at_5(const vec3* from, const vec3* to, vec3* hit)
{
    // The segment is kept before the test for a hit, so a trace that finds nothing is counted too.
    traces.emplace_back(*from, *to);
    // The lower and upper ends are sorted out by min and max, so the trace may run upward or
    // downward.
    if (from->x >= 1000.0f || std::fmin(from->y, to->y) > 5.0f || std::fmax(from->y, to->y) < 5.0f) return false;
    *hit = vec3(from->x, 5.0f, from->z);
    return true;
}

TEST_F(ai_polygon_fixture_t, values_start_at_their_defaults)
{
    char text[32];
    ASSERT_GE(polygon.get_value("type", text, sizeof text), 0);
    EXPECT_STREQ(text, "forbidden");
    EXPECT_EQ(polygon.type, ai_polygon_forbidden);
    EXPECT_TRUE(polygon.inside);
    EXPECT_TRUE(polygon.drop);
    // The corners have no default: a new polygon starts without one.
    EXPECT_EQ(polygon.value_count("point_pos"), 0);
    EXPECT_STREQ(polygon.get_default_name(), "ai_polygon");
    ASSERT_TRUE(polygon.set_value("type", "water"));
    EXPECT_EQ(polygon.type, ai_polygon_water);
    // A name outside the known kinds is refused by the return value.
    EXPECT_FALSE(polygon.set_value("type", "swamp"));

    ai_area_editor_t area;
    area.apply_defaults();
    EXPECT_EQ(area.radius, 500.0f);
    EXPECT_EQ(area.food, 0.0f);
    EXPECT_EQ(area.water, 0.0f);
    EXPECT_STREQ(area.area_type, "");
    EXPECT_STREQ(area.get_default_name(), "ai_area");
}

TEST_F(ai_polygon_fixture_t, reversed_corners_flip_the_winding)
{
    struct winding_case_t {
        const char* name;
        std::vector<vec3> points;
        u8 winding;
    };
    // A corner order that turns from +x toward +z gives 0, the other way 1. The triangle's heights
    // of 7 and -3 show that the turn is taken in x and z, whatever the ground does.
    const winding_case_t cases[] = {
        {"square_from_x_toward_z", square, 0},
        {"square_reversed", reversed(square), 1},
        {"triangle", {{0, 0, 0}, {50, 7, 100}, {-50, -3, 100}}, 0},
        {"triangle_reversed", {{-50, -3, 100}, {50, 7, 100}, {0, 0, 0}}, 1},
    };
    for (const winding_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        corners(c.points);
        EXPECT_EQ(polygon.winding, c.winding);
    }
}

TEST_F(ai_polygon_fixture_t, a_one_corner_polygon_draws_one_point_and_no_ticks)
{
    corners({{10, 20, 30}});
    draw();
    ASSERT_EQ(list.cmd_count, 1u);
    const edit_draw_cmd_t& strip = list.cmds[0];
    EXPECT_EQ(strip.kind, edit_draw_kind_t::strip);
    // The outline repeats its first corner to close itself, so one corner makes two points at the
    // same place. With no edge of any length there is no second command for ticks.
    ASSERT_EQ(strip.count, 2u);
    for (u32 i = 0; i < 2; ++i) {
        const vec3& p = list.points_of(&strip)[i];
        EXPECT_EQ(p.x, 10.0f);
        EXPECT_EQ(p.y, 20.0f);
        EXPECT_EQ(p.z, 30.0f);
    }
    polygon.point_pos.clear();
    draw();
    EXPECT_EQ(list.cmd_count, 0u);
}

// Each tick starts at its edge's middle, stands across it 0.3 x its length, and points into the
// square with "inside" set, out of it without, whichever order the corners come in; reversing
// the order puts it on the other side of the edge as the edge now runs.
TEST_F(ai_polygon_fixture_t, ticks_follow_inside_and_the_winding)
{
    // The side of the first edge on which its tick stands, one value for each corner order, filled
    // in the passes with "inside" set.
    f32 first_side[2] = {};
    for (int order = 0; order < 2; ++order) {
        for (bool inside : {true, false}) {
            SCOPED_TRACE(std::string(order ? "reversed" : "forward") + (inside ? " inside" : " outside"));
            polygon.inside = inside;
            corners(order ? reversed(square) : square);
            draw();
            const edit_draw_cmd_t* outline = command(edit_draw_kind_t::strip);
            const edit_draw_cmd_t* ticks = command(edit_draw_kind_t::lines);
            ASSERT_NE(outline, nullptr);
            ASSERT_NE(ticks, nullptr);
            // Four corners and the closing one make 5 points; four edges with a tick of two points
            // each make 8.
            ASSERT_EQ(outline->count, 5u);
            ASSERT_EQ(ticks->count, 8u);
            const vec3* o = list.points_of(outline);
            const vec3* t = list.points_of(ticks);
            EXPECT_EQ(o[4].x, o[0].x);
            EXPECT_EQ(o[4].z, o[0].z);
            for (u32 e = 0; e < 4; ++e) {
                const vec3 middle = (o[e] + o[e + 1]) * 0.5f;
                EXPECT_NEAR(t[2 * e].x, middle.x, 1e-4f);
                EXPECT_NEAR(t[2 * e].z, middle.z, 1e-4f);
                const vec3 tick = t[2 * e + 1] - t[2 * e];
                // The edges are 100 long, so 0.3 x 100 = 30.
                EXPECT_NEAR(tick.length(), 30.0f, 1e-3f);
                // The first edge runs along z = 0 with its middle at x = 50, so the tick ends at
                // (50, 30) inside the square or at (50, -30) outside it.
                EXPECT_EQ(in_square(t[2 * e + 1]), inside) << "edge " << e;
            }
            const vec3 edge = o[1] - o[0];
            const vec3 tick = t[1] - t[0];
            // The sign of this cross product tells the side. Forward, the edge (100, 0) and the
            // tick (0, 30) give 3000; reversed, the first edge runs along z = 100 and the tick (0,
            // -30) gives -3000.
            const f32 side = edge.x * tick.z - edge.z * tick.x;
            if (inside) first_side[order] = side;
        }
    }
    // Opposite signs: the tick changed sides along its edge while still pointing into the square,
    // which is what the winding is needed for.
    EXPECT_LT(first_side[0] * first_side[1], 0.0f);
}

TEST_F(ai_polygon_fixture_t, an_edge_of_no_length_gets_no_tick)
{
    // An edge whose ends coincide has no direction to stand across, and its length of 0 could not
    // be divided by; it is left out.
    corners({{0, 0, 0}, {100, 0, 0}, {100, 0, 0}, {100, 0, 100}, {0, 0, 0}});
    draw();
    const edit_draw_cmd_t* ticks = command(edit_draw_kind_t::lines);
    ASSERT_NE(ticks, nullptr);
    EXPECT_EQ(ticks->count, 6u);   // three edges; the repeated corner and the closing edge have none
}

TEST_F(ai_polygon_fixture_t, a_new_corner_comes_from_the_others)
{
    polygon.position = vec3(10, 20, 30);
    ASSERT_TRUE(polygon.set_value("point_pos", "0 0 0"));
    // Works on the last corner, whose given value is thrown away. With no other corner to go by it
    // takes the polygon's position moved by 64 in x and z: 10 + 64 = 74 and 30 + 64 = 94, the
    // height staying 20.
    polygon.edit_set_initial();
    EXPECT_EQ(polygon.corner(0).x, 74.0f);
    EXPECT_EQ(polygon.corner(0).y, 20.0f);
    EXPECT_EQ(polygon.corner(0).z, 94.0f);

    ASSERT_TRUE(polygon.set_value("point_pos", "0 0 0"));
    polygon.edit_set_initial();
    EXPECT_EQ(polygon.corner(1).x, 74.0f);   // a copy of the other
    EXPECT_EQ(polygon.corner(1).z, 94.0f);

    // The third corner's 999s are replaced by the middle of (100, 10, 0) and (0, 0, 0), which is
    // (50, 5, 0).
    corners({{0, 0, 0}, {100, 10, 0}, {999, 999, 999}});
    polygon.edit_set_initial();            // between the one before and the first
    EXPECT_EQ(polygon.corner(2).x, 50.0f);
    EXPECT_EQ(polygon.corner(2).y, 5.0f);
    EXPECT_EQ(polygon.corner(2).z, 0.0f);
    // The corners are taken as a ring, so the one before the first is the last: the middle of x =
    // 50 and x = 100 is 75.
    ASSERT_TRUE(polygon.new_corner(0));    // the first: between the last and the second
    EXPECT_EQ(polygon.corner(0).x, 75.0f);
    // Three corners have the indices 0 to 2; one past the end is refused.
    EXPECT_FALSE(polygon.new_corner(3));
}

TEST_F(ai_polygon_fixture_t, a_changed_corner_drops_onto_the_ground_when_drop_is_set)
{
    corners({{0, 300, 0}, {2000, 300, 0}});
    traces.clear();
    EXPECT_TRUE(polygon.edit_val_changed("point_pos", 0, "", "", &ground_at_5, nullptr));
    // The ground is at 5 and the corner is set 100 above it, not onto it.
    EXPECT_EQ(polygon.corner(0).y, 105.0f);
    ASSERT_EQ(traces.size(), 1u);
    // The trace runs from 100000 below the corner to 100000 above it, so ground higher than the
    // corner is found as well.
    EXPECT_EQ(traces[0].first.y, 300.0f - 100000.0f);
    EXPECT_EQ(traces[0].second.y, 300.0f + 100000.0f);

    // This corner is at x = 2000, past the ground's end. It keeps its height, and the return value
    // says that nothing was moved.
    EXPECT_FALSE(polygon.edit_val_changed("point_pos", 1, "", "", &ground_at_5, nullptr));   // no ground
    EXPECT_EQ(polygon.corner(1).y, 300.0f);
    EXPECT_FALSE(polygon.edit_val_changed("type", -1, "", "", &ground_at_5, nullptr));

    polygon.drop = false;
    corners({{0, 300, 0}});
    traces.clear();
    // Without drop the ground is not even asked for, as the empty trace list shows.
    EXPECT_FALSE(polygon.edit_val_changed("point_pos", 0, "", "", &ground_at_5, nullptr));
    EXPECT_EQ(polygon.corner(0).y, 300.0f);
    EXPECT_TRUE(traces.empty());
}

TEST_F(ai_polygon_fixture_t, the_winding_follows_every_change_of_the_corners)
{
    polygon.drop = false;
    corners(square);
    // Swapping corners 1 and 3 in place reverses the order behind the polygon's back; the stored
    // winding stays old until the change is announced.
    ASSERT_EQ(polygon.winding, 0);
    *polygon.point_pos.at<vec3>(1) = vec3(0, 0, 100);
    *polygon.point_pos.at<vec3>(3) = vec3(100, 0, 0);
    // The result is false because no corner was dropped, but the winding is worked out again all
    // the same. With drop off the null trace is not called.
    EXPECT_FALSE(polygon.edit_val_changed("point_pos", 1, "", "", nullptr, nullptr));
    EXPECT_EQ(polygon.winding, 1);
}

TEST_F(ai_polygon_fixture_t, the_range_holds_every_corner)
{
    vec3 lo, hi;
    // Without corners there is no range, and the result says so.
    EXPECT_FALSE(polygon.edit_get_range(&lo, &hi));
    // The limits come from different corners: the least x from the second, the least y from the
    // first and the least z from the third, so each axis has to be searched by itself.
    corners({{5, -2, 40}, {-10, 8, 3}, {7, 1, -9}});
    ASSERT_TRUE(polygon.edit_get_range(&lo, &hi));
    EXPECT_EQ(lo.x, -10.0f);
    EXPECT_EQ(lo.y, -2.0f);
    EXPECT_EQ(lo.z, -9.0f);
    EXPECT_EQ(hi.x, 7.0f);
    EXPECT_EQ(hi.y, 8.0f);
    EXPECT_EQ(hi.z, 40.0f);
}

TEST_F(ai_polygon_fixture_t, the_outline_takes_its_kinds_colour)
{
    struct colour_case_t {
        const char* kind;
        u32 colour;
        bool unselected_drawn;
    };
    // The kind "points" is drawn only while selected; the other four are drawn either way.
    const colour_case_t cases[] = {
        {"normal", 0xFFFFFFFFu, true},   {"forbidden", 0xFF0000FFu, true}, {"water", 0xFFFF0000u, true},
        {"mountain", 0xFFAAAAAAu, true}, {"points", 0xFFEEEEEEu, false},
    };
    corners(square);
    for (const colour_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        ASSERT_TRUE(polygon.set_value("type", c.kind));
        draw(ai_polygon_selected);
        // The outline and its ticks, in this order.
        ASSERT_EQ(list.cmd_count, 2u);
        EXPECT_EQ(list.cmds[0].colour, c.colour);
        draw(0);
        EXPECT_EQ(list.cmd_count, c.unselected_drawn ? 2u : 0u);
    }
}

TEST_F(ai_polygon_fixture_t, the_area_marker_is_a_circle_coloured_by_food_and_water)
{
    ai_area_editor_t area;
    area.apply_defaults();
    area.position = vec3(100, 50, -200);
    area.radius = 40.0f;
    struct area_case_t {
        f32 food, water;
        u32 colour;
    };
    // Food has to exceed water for the first colour. A tie, as with 0 and 0, takes the same colour
    // as water.
    const area_case_t cases[] = {{1.0f, 0.5f, 0xFF00FFFFu}, {0.5f, 1.0f, 0xFFFF0000u}, {0.0f, 0.0f, 0xFFFF0000u}};
    for (const area_case_t& c : cases) {
        SCOPED_TRACE(c.food - c.water);
        area.food = c.food;
        area.water = c.water;
        list.clear();
        area.edit_draw(0, &list);
        ASSERT_EQ(list.cmd_count, 1u);
        EXPECT_EQ(list.cmds[0].colour, c.colour);
        EXPECT_EQ(list.cmds[0].kind, edit_draw_kind_t::strip);
        const vec3* p = list.points_of(&list.cmds[0]);
        for (u32 i = 0; i < list.cmds[0].count; ++i) {
            // The centre is at z = -200, so its distance in z is p.z + 200.
            EXPECT_NEAR(std::hypot(p[i].x - 100.0f, p[i].z + 200.0f), 40.0f, 1e-3f);
            EXPECT_EQ(p[i].y, 50.0f);
        }
        // The last point repeats the first, which closes the circle.
        EXPECT_EQ(p[0].x, p[list.cmds[0].count - 1].x);
    }
    vec3 lo, hi;
    ASSERT_TRUE(area.edit_get_range(&lo, &hi));
    // The range is the centre less and plus the radius in x and z, 100 - 40 = 60 and -200 - 40 =
    // -240; the circle is flat, so the height is 50 at both ends.
    EXPECT_EQ(lo.x, 60.0f);
    EXPECT_EQ(lo.y, 50.0f);
    EXPECT_EQ(lo.z, -240.0f);
    EXPECT_EQ(hi.x, 140.0f);
    EXPECT_EQ(hi.y, 50.0f);
    EXPECT_EQ(hi.z, -160.0f);
}

void put_word(u8* at, u32 w)
{
    // The lowest byte comes first, whatever order the machine itself uses, so the record has the
    // same bytes everywhere.
    for (int b = 0; b < 4; ++b) at[b] = static_cast<u8>(w >> (8 * b));
}
void put_real(u8* at, f32 v)
{
    u32 w;
    // The bits are copied unchanged; a cast would convert 1.5 to the number 1.
    std::memcpy(&w, &v, sizeof w);
    put_word(at, w);
}

// Words 0-3 centre and radius, 4 and 5 swapped into the two extras, 6 the type, 7 and 8 food
// and water, each setting its flag only when above 0.
TEST(ai_area_decode, reads_the_nine_words_of_a_record)
{
    struct decode_case_t {
        f32 food, water;
        u8 flags;
    };
    // The last case has negative amounts: they set no flag but are still stored as read.
    const decode_case_t cases[] = {{2.5f, 0.0f, ai_area_food}, {0.0f, 1.0f, ai_area_water},
                                   {3.0f, 4.0f, ai_area_food | ai_area_water}, {-1.0f, -2.0f, 0}};
    for (const decode_case_t& c : cases) {
        SCOPED_TRACE(c.flags);
        u8 record[ai_area_record_size];
        const f32 head[6] = {1.5f, -2.0f, 300.0f, 45.0f, 7.0f, 8.0f};
        // Words are 4 bytes apart: the six reals fill bytes 0 to 23, the type starts at 24, food
        // at 28 and water at 32.
        for (int w = 0; w < 6; ++w) put_real(record + 4 * w, head[w]);
        put_word(record + 24, 0x01020304u);
        put_real(record + 28, c.food);
        put_real(record + 32, c.water);
        ai_area_t a{};
        ai_area_decode(record, &a);
        EXPECT_EQ(a.centre.x, 1.5f);
        EXPECT_EQ(a.centre.y, -2.0f);
        EXPECT_EQ(a.centre.z, 300.0f);
        EXPECT_EQ(a.radius, 45.0f);
        // Word 5 holds 8 and word 4 holds 7, so the first extra gets the later word.
        EXPECT_EQ(a.extra[0], 8.0f);
        EXPECT_EQ(a.extra[1], 7.0f);
        // Four different bytes in the type show a wrong byte order at once.
        EXPECT_EQ(a.type, 0x01020304u);
        EXPECT_EQ(a.food, c.food);
        EXPECT_EQ(a.water, c.water);
        EXPECT_EQ(a.flags, c.flags);
    }
}

class ai_polygon_world_t : public game_client_test_t {};

TEST_F(ai_polygon_world_t, polygons_and_areas_join_the_bridge_when_initialised)
{
    ASSERT_NE(running(), nullptr);
    game_bridge_t* bridge = world()->bridge;
    // The counts are taken before the spawns, so markers already in the world do not disturb the
    // comparison with one more.
    const u32 polygons = bridge->ai_polygons.get_count();
    const u32 areas = bridge->ai_areas.get_count();
    write_file("/scripts/markers.esc",
               "entity \"ai.polygon\" { evalues { \"point_pos\" : \"0 0 0\" \"point_pos\" : \"0 0 100\" "
               "\"point_pos\" : \"100 0 0\" } }\n");
    write_file("/scripts/area.esc", "entity \"ai.area_editor\" { evalues { \"radius\" : \"250\" } }\n");
    c_item_t* item = spawn_initialised("/scripts/markers.esc");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(bridge->ai_polygons.get_count(), polygons + 1);
    // The item's data is an untyped pointer, which dynamic_cast cannot take; it first has to
    // become the entity base it was stored as.
    const auto* polygon = dynamic_cast<const ai_polygon_t*>(static_cast<entity_base_t*>(item->data));
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->corner_count(), 3u);
    // The script's corners run from (0, 0) to (0, 100) to (100, 0) in x and z, turning from +z
    // toward +x. The 1 shows that initialising in a world works out the winding too.
    EXPECT_EQ(polygon->winding, 1);
    ASSERT_NE(spawn_initialised("/scripts/area.esc"), nullptr);
    EXPECT_EQ(bridge->ai_areas.get_count(), areas + 1);
}

}  // namespace
