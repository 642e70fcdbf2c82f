// The mission editor's animal figure: read twice from changed definitions it rebuilds its model
// and antlers; a buck of scale (1, 1, 1) is drawn three times larger and writes the score and
// weight of scale (1, 1, 1); an unknown species refuses the load.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/ai/body/figure_world.h"
#include "tests/support/gcc_bounds_warnings.h"

namespace {

f32 half_rand()
{
    return 0.5f;
}

// The figure, keeping the graphics transform under which its model is drawn.
class recording_figure_t : public ai_editor_animal_t {
public:
    mat4 drawn_at = mat4::identity();
    int draws = 0;
    void draw_model(game_world_t* world) override
    {
        std::memcpy(&drawn_at.m[0][0], gfx_world_matrix(), sizeof drawn_at.m);
        ++draws;
        ai_editor_animal_t::draw_model(world);
    }
};

using ai_editor_animal_world_t = figure_world_t;

TEST_F(ai_editor_animal_world_t, read_twice_it_rebuilds_model_and_antlers)
{
    auto* figure = spawn_figure<ai_editor_animal_t>("ai.editor_animal");
    ASSERT_NE(figure, nullptr);
    TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
    def_obj_t* first = definition(std::string("species = \"testdeer\" type = \"male\" position = (10, 0, 20) ") +
                                  figure_antler_pair);
    TW_GCC_BOUNDS_WARNINGS_ON
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(figure->load(first, &game_pool));
    ASSERT_NE(figure->model, nullptr);
    ASSERT_NE(figure->antlers[0], nullptr);
    ASSERT_NE(figure->antlers[1], nullptr);
    EXPECT_GE(figure->antler_bones[0], 0);
    const std::string first_right = description(figure->antlers[1]);
    c_item_t* first_model = figure->model;
    host->ci_inc_refs(first_model);
    const i32 held = first_model->refs;

    def_obj_t* second = definition("species = \"testdeer\" type = \"male\" position = (-5, 0, 0) right_antler { seed = 3 "
                                   "main_beam_index = 1 typicality = 0 atypicality = 0 scale = (1, 1, 1) }");
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(figure->load(second, &game_pool));
    EXPECT_EQ(first_model->refs, held - 1);   // the first model is given back
    EXPECT_NE(figure->model, first_model);
    EXPECT_EQ(figure->antlers[0], nullptr);
    ASSERT_NE(figure->antlers[1], nullptr);
    EXPECT_NE(description(figure->antlers[1]), first_right);
    EXPECT_EQ(figure->position.x, -5.0f);

    def_obj_t* doe = definition("species = \"testdeer\" type = \"female\" position = (0, 0, 0) " +
                                std::string(figure_antler_pair));
    ASSERT_TRUE(figure->load(doe, &game_pool));   // the doe has no antler bones
    EXPECT_EQ(figure->antlers[0], nullptr);
    EXPECT_EQ(figure->antlers[1], nullptr);
    host->ci_dec_refs(first_model);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// With sys_rand at 0.5 the spread factor is 1: scale (1, 1, 1) lies half-way between the
// smallest (0.7) and the largest (1.3) animal, so the score is 150 of "100:200" and the weight
// 90 of "60:120". Three times the size would give 200 and 290.
TEST_F(ai_editor_animal_world_t, a_unit_buck_is_drawn_three_times_larger_and_scores_as_unit_scale)
{
    table.sys_rand = &half_rand;
    recording_figure_t figure;
    figure.proc = world();
    def_obj_t* buck = definition("species = \"testdeer\" type = \"male\" position = (0, 0, -400) "
                                 "orientation = (1, 0, 0) scale = (1, 1, 1)");
    ASSERT_NE(buck, nullptr);
    ASSERT_TRUE(figure.load(buck, &game_pool));
    EXPECT_NEAR(buck->get_real("score"), 150.0f, 1e-3f);
    EXPECT_NEAR(buck->get_real("weight"), 90.0f, 1e-3f);

    draw_from(&figure, figure.position);
    ASSERT_EQ(figure.draws, 1);
    for (int axis = 0; axis < 3; ++axis) {
        const f32* row = figure.drawn_at.m[axis];
        EXPECT_NEAR(std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]), 3.0f, 1e-4f) << axis;
    }
    // Facing +x: the model's forward axis (0, 0, -1) is carried onto +x.
    EXPECT_NEAR(-figure.drawn_at.m[2][0], 3.0f, 1e-4f);
    EXPECT_EQ(figure.drawn_at.m[3][2], -400.0f);
    i32 parts = 0;
    for (const char* name : render_queue_names) parts += queued(name);
    EXPECT_GT(parts, 0);   // the model
    flush_queues();

    // Seen from behind the camera it is not drawn.
    figure.position = vec3(0.0f, 0.0f, 5000.0f);
    draw_from(&figure, vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(figure.draws, 1);
    figure.destroy(0);
}

TEST_F(ai_editor_animal_world_t, an_unknown_species_refuses_the_load)
{
    auto* figure = spawn_figure<ai_editor_animal_t>("ai.editor_animal");
    ASSERT_NE(figure, nullptr);
    def_obj_t* fox = definition("species = \"fox\" type = \"male\" position = (0, 0, 0)");
    EXPECT_FALSE(figure->load(fox, &game_pool));
    EXPECT_EQ(log_count_containing(msg_error, "cannot find animal fox type male"), 1);
    EXPECT_EQ(figure->loaded, 0);
    EXPECT_EQ(figure->model, nullptr);
    EXPECT_FALSE(fox->get_value("score"));
}

}  // namespace
