// The static range target in a running hunt on the strip map: boards placed by a map script on
// the ground, shots handed to them by the shootables manager as a projectile's are, the points
// of the part struck, the falling, lying and rising boards, the clearing through the level
// controller and the editor's moves.
#include "rules/targets/static_target.h"

#include <cmath>
#include <string>

#include "actors/actors.h"
#include "actors/ballistics/shootables_manager.h"
#include "tests/rules/ranges/range_world.h"
#include "tools/psx_builder.h"

namespace {

// A board of the model builder, model frame (the board faces +z, which stands along the row's
// facing):
//   "10"    x -40..40, y 0..100,   z -2..0   the back board
//   "7"     x -10..10, y 40..60,   z  0..1   the bull in front of it
//   "frame" x -40..40, y 100..110, z -2..0   an unnumbered strip on top
//   "c_box", "zcoll" (the whole board) and "lod" (a small box) are never drawn nor hit.
std::vector<uint8_t> board_model()
{
    psx_builder_t b;
    const float origin[3] = {0, 0, 0};
    const float upright[4] = {0, 0, 0, 1};
    (void)b.add_bone("root", -1, origin, upright);
    const int paint = b.add_material("/materials/targets/board.mat", 9);
    struct box_t {
        const char* name;
        float lo[3], hi[3];
    };
    const box_t boxes[] = {
        {"10", {-40, 0, -2}, {40, 100, 0}},      {"7", {-10, 40, 0}, {10, 60, 1}},
        {"frame", {-40, 100, -2}, {40, 110, 0}}, {"c_box", {-40, 0, -2}, {40, 110, 1}},
        {"zcoll", {-40, 0, -2}, {40, 110, 1}},   {"lod", {-5, 0, -1}, {5, 10, 0}},
    };
    for (const box_t& x : boxes) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        psx_box_vertices(x.lo, x.hi, -1, &v, &idx);
        b.add_part(x.name, psx::part_visible, paint, 0, -1, v, idx);
    }
    b.add_variant("high", 0, static_cast<uint32_t>(b.parts.size()));
    return b.bytes();
}

// The row: boards 0 and 1 in line on the shooter's line at x 1000 (board 1 behind), board 2
// aside at x 1400. Each stands 30 units over the ground (y 0); the row faces -z, towards the
// shooter at z 0.
const std::vector<std::string> row = {"1000 30 400", "1000 30 600", "1400 30 400"};

class static_target_world_t : public range_world_t {
protected:
    void SetUp() override
    {
        range_world_t::SetUp();
        if (HasFatalFailure()) return;
        const std::vector<uint8_t> model = board_model();
        write_file("/models/targets/board.psx", std::string(model.begin(), model.end()));
        level()->game_type = game_type_test_range;
    }

    // Spawns a static target with the given "action_when_shot" and board positions; the target,
    // or null.
    static_target_t* spawn_row(const char* action, const std::vector<std::string>& positions = row)
    {
        std::string script = "entity \"test_ranges.static_target\" { name \"boards\" evalues {\n"
                             "  \"model_name\" : \"/models/targets/board.psx\"\n"
                             "  \"model_skins\" : \"/materials/targets/board.mat\"\n"
                             "  \"action_when_shot\" : \"" + std::string(action) + "\"\n";
        for (const std::string& p : positions)
            script += "  \"target_position\" : \"" + p + "\"\n  \"min_shooting_distance\" : \"0\"\n";
        script += "} }\n";
        write_file("/scripts/boards.esc", script);
        c_item_t* item = spawn_initialised("/scripts/boards.esc");
        boards_item = item;
        return item ? dynamic_cast<static_target_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }

    // A shot of the given pellets from the shooter's line at (x, y, 0) towards +z, as the
    // projectile makes it: the shootables manager finds the nearest touch and hands it over.
    // True when a target was touched.
    bool shoot(f32 x, f32 y, u32 pellets = 1)
    {
        auto* manager = dynamic_cast<shootables_manager_t*>(
            static_cast<entity_base_t*>(bridge()->get(slot_shootables_manager)->data));
        const vec3 from(x, y, 0.0f), to(x, y, 800.0f);
        vec3 point;
        part_hit_t hit;
        const shootable_node_t* node = manager->trace(&from, &from, &to, &point, &hit);
        if (!node) return false;
        projectile_t shot;
        shot.pellet_count = pellets;
        shot.origin = from;
        shootable_node_hit(node, &hit, &shot, &from, &to, &point);
        return true;
    }

    // Frames of the target's own handler, each of the given game time.
    void frames(static_target_t* row, int n, f32 dt)
    {
        world()->world_timer()->delta = dt;
        for (int i = 0; i < n; ++i) row->handler();
    }

    c_item_t* boards_item = nullptr;
};

TEST_F(static_target_world_t, boards_placed_by_a_map_script_stand_on_the_ground)
{
    static_target_t* row = spawn_row("No action");
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->board_count, 3u);
    ASSERT_NE(row->model.model, nullptr);
    for (u32 i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(row->board_position(i)->y, 0.0f, 1e-3f);
        EXPECT_EQ(row->boards[i].state, board_standing);
        // Upright on flat ground: the model's y axis is the world's.
        const vec3 up = row->boards[i].rotation.transform_normal(vec3(0.0f, 1.0f, 0.0f));
        EXPECT_NEAR(up.y, 1.0f, 1e-5f);
    }
    EXPECT_EQ(row->shape_count, 3u);
    EXPECT_EQ(range()->targets_count, 1u);
    EXPECT_EQ(range()->targets[0], boards_item);
}

// Beyond the map's edge there is no ground: the board keeps its place and stands upright,
// facing the row's way (-z), its side to -x.
TEST_F(static_target_world_t, a_board_over_no_ground_keeps_its_place_and_stands_upright)
{
    static_target_t* lone = spawn_row("No action", {"5000 30 400"});
    ASSERT_NE(lone, nullptr);
    ASSERT_EQ(lone->board_count, 1u);
    EXPECT_EQ(*lone->board_position(0), vec3(5000.0f, 30.0f, 400.0f));
    const axial_t& turn = lone->boards[0].rotation;
    const vec3 axes[3] = {turn.transform_normal(vec3(1, 0, 0)), turn.transform_normal(vec3(0, 1, 0)),
                          turn.transform_normal(vec3(0, 0, 1))};
    const vec3 expected[3] = {vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, 0, -1)};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(axes[k].x, expected[k].x, 1e-5f);
        EXPECT_NEAR(axes[k].y, expected[k].y, 1e-5f);
        EXPECT_NEAR(axes[k].z, expected[k].z, 1e-5f);
    }
}

// The part struck scores: the bull "7", the back board "10", the unnumbered strip nothing.
TEST_F(static_target_world_t, a_hit_reports_the_number_of_the_part_struck)
{
    static_target_t* row = spawn_row("No action");
    ASSERT_NE(row, nullptr);
    struct case_t {
        const char* name;
        f32 x, y;
        u32 points;
    };
    const case_t cases[] = {{"bull", 1000, 50, 7}, {"back_board", 1030, 50, 10}, {"top_strip", 1000, 105, 0}};
    u32 marks = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        level()->target_points = 99;
        level()->eval_shot();
        ASSERT_TRUE(shoot(c.x, c.y));
        EXPECT_EQ(level()->target_points, c.points);
        EXPECT_EQ(row->hits[0].count, ++marks);
        EXPECT_EQ(row->current_board, 0);
    }
    // The mark keeps the touch, in the world, on the front of the bull.
    EXPECT_NEAR(row->hits[0].records[0].point.z, 399.0f, 1e-2f);
    EXPECT_EQ(row->hits[1].count, 0u);   // the board behind is never reached
    EXPECT_FALSE(shoot(1200.0f, 50.0f)); // between the boards
}

TEST_F(static_target_world_t, each_pellet_of_a_3_pellet_shot_counts_a_third)
{
    ASSERT_NE(spawn_row("No action"), nullptr);
    level()->eval_shot();
    ASSERT_TRUE(shoot(1000.0f, 50.0f, 3));
    EXPECT_FLOAT_EQ(level()->hits, 1.0f / 3.0f);
    ASSERT_TRUE(shoot(1400.0f, 50.0f, 3));
    EXPECT_FLOAT_EQ(level()->hits, 2.0f / 3.0f);
}

// Fall over backwards, frames of 0.25 s: the first fall starts at 1 degree a second and
// gains 60 degrees a second each second, so seven frames bring the board past -90; it then lies
// at exactly -90 for twelve frames (3 s) and rises 7.5 degrees a frame (30 a second). While it
// is down the shot on its line passes: first to the board behind, which falls in turn.
TEST_F(static_target_world_t, a_board_that_falls_lies_3_s_at_minus_90_and_rises_at_30_a_second)
{
    static_target_t* row = spawn_row("Fall over backwards");
    ASSERT_NE(row, nullptr);
    const static_board_t& board = row->boards[0];
    ASSERT_TRUE(shoot(1000.0f, 50.0f));
    EXPECT_EQ(board.state, board_falling);
    EXPECT_EQ(row->hits[0].count, 1u);

    frames(row, 1, 0.25f);
    EXPECT_FLOAT_EQ(board.tilt_angle, -4.0f);   // speed 1 + 15, a quarter second of it
    ASSERT_TRUE(shoot(1000.0f, 50.0f));
    EXPECT_EQ(row->hits[0].count, 1u);
    EXPECT_EQ(row->hits[1].count, 1u);          // falling: the shot passes

    int falling = 1;
    while (board.state == board_falling && falling < 20) {
        frames(row, 1, 0.25f);
        ++falling;
    }
    EXPECT_EQ(falling, 8);
    ASSERT_EQ(board.state, board_lying);
    EXPECT_EQ(board.tilt_angle, -90.0f);
    quat_t flat;
    flat.set(vec3(1.0f, 0.0f, 0.0f), -90.0f);
    EXPECT_NEAR(board.tilt.x, flat.x, 1e-6f);
    EXPECT_NEAR(board.tilt.w, flat.w, 1e-6f);
    EXPECT_FALSE(shoot(1000.0f, 50.0f));        // lying: the shot passes, and the board behind,
                                                // which fell a frame later, is down too

    int lying = 0;
    while (board.state == board_lying && lying < 40) {
        frames(row, 1, 0.25f);
        ++lying;
    }
    EXPECT_EQ(lying, 13);                       // twelve frames of lying, the thirteenth rises
    EXPECT_EQ(board.tilt_angle, -90.0f);
    ASSERT_EQ(board.state, board_rising);
    frames(row, 1, 0.25f);
    EXPECT_FLOAT_EQ(board.tilt_angle, -82.5f);
    EXPECT_FALSE(shoot(1000.0f, 50.0f));        // rising: the shot passes

    int rising = 1;
    while (board.state == board_rising && rising < 40) {
        frames(row, 1, 0.25f);
        ++rising;
    }
    EXPECT_EQ(rising, 13);                      // 90 degrees in twelve steps, the next stands
    EXPECT_EQ(board.state, board_standing);
    EXPECT_EQ(board.tilt_angle, 0.0f);
    ASSERT_TRUE(shoot(1000.0f, 50.0f));
    EXPECT_EQ(row->hits[0].count, 2u);          // up again: the board takes the shot
    EXPECT_EQ(row->hits[1].count, 1u);
    EXPECT_EQ(board.state, board_falling);
    EXPECT_EQ(board.angular_speed, 0.0f);       // a later fall starts from rest
}

TEST_F(static_target_world_t, with_no_action_a_board_never_falls_and_keeps_every_mark)
{
    static_target_t* row = spawn_row("No action");
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(shoot(1000.0f, 50.0f));
    frames(row, 40, 0.25f);
    EXPECT_EQ(row->boards[0].state, board_standing);
    EXPECT_EQ(row->boards[0].tilt_angle, 0.0f);
    EXPECT_EQ(row->hits[0].count, 3u);
}

TEST_F(static_target_world_t, using_the_level_controller_clears_every_board)
{
    static_target_t* row = spawn_row("No action");
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(shoot(1000.0f, 50.0f));
    ASSERT_TRUE(shoot(1400.0f, 50.0f));
    ASSERT_TRUE(shoot(1400.0f, 20.0f));
    EXPECT_EQ(row->hits[2].count, 2u);
    level()->activated(0);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(row->hits[i].count, 0u) << i;
    EXPECT_STREQ(hud()->message_text, "@@g_lc_targetscleared@@");
}

// Moving the entity carries every board along; a new board stands 32 units along x from the
// one before it.
TEST_F(static_target_world_t, the_editor_moves_every_board_with_the_entity_and_adds_one_32_along_x)
{
    static_target_t* row = spawn_row("No action");
    ASSERT_NE(row, nullptr);
    row->edit_init();
    const vec3 before[3] = {*row->board_position(0), *row->board_position(1), *row->board_position(2)};
    ASSERT_TRUE(row->set_value("position", "10 0 0", -1));
    EXPECT_TRUE(row->edit_val_changed("position", -1, "0 0 0", "10 0 0", nullptr, nullptr));
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(*row->board_position(i), before[i] + vec3(10.0f, 0.0f, 0.0f)) << i;

    ASSERT_TRUE(row->set_value("target_position", "0 0 0", -1));
    EXPECT_TRUE(row->edit_val_changed("target_position", 3, nullptr, "0 0 0", nullptr, nullptr));
    EXPECT_EQ(*row->board_position(3), *row->board_position(2) + vec3(32.0f, 0.0f, 0.0f));
    EXPECT_EQ(row->min_shooting_distance.count, 4u);
}

}  // namespace
