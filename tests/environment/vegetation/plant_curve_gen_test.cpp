// The plant curve generator: its random sequence, the weighted choice of definitions, what one
// point, a repeated seed and the ground trace give, and the save that appends to "plants.pos"
// (twice for two saves, nothing for a plant without a definition name or an unusable level).
#include "environment/vegetation/plant_curve_gen.h"

#include <cmath>
#include <string>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/edit_draw_list.h"

namespace {

class plant_curve_gen_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        write_file("/meadow/.keep", "");
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // Sets a value from text, failing the test when it is refused.
    static void set(plant_curve_gen_t& g, const char* name, const char* text, i32 index = -1)
    {
        ASSERT_TRUE(g.set_value(name, text, index)) << name << " = " << text;
    }
    // A straight curve from (0, 100, 0) to (1000, 100, 0), handles along it, n plants, two
    // definitions of weight 1.
    static void straight_curve(plant_curve_gen_t& g, const char* n)
    {
        g.apply_defaults();
        set(g, "point_pos", "0 100 0");
        set(g, "point_pos", "1000 100 0");
        set(g, "point_curve", "1000 100 0");
        set(g, "point_curve", "2000 100 0");
        set(g, "plant_count", n);
        set(g, "def_name", "/defs/plants/fern.def");
        set(g, "def_name", "/defs/plants/birch.def");
        set(g, "g_z_delta", "30");
        set(g, "g_x_delta", "20");
        set(g, "max_scale", "2 2 2");
    }
};

// Ground at y = 5 everywhere below 50, none above.
bool flat_ground(const vec3* from, const vec3* to, vec3* hit)
{
    if (from->y < 5.0f || to->y > 5.0f) return false;
    *hit = vec3(from->x, 5.0f, from->z);
    return true;
}

TEST(lcg_random_t, follows_the_sequence_from_its_seed)
{
    // seed 42: 42 x 214013 + 2531011 = 11519557; >> 16 = 175; & 0x7fff = 175.
    lcg_random_t r;
    EXPECT_FLOAT_EQ(r.next(), 175.0f * 3.051851e-5f);
    EXPECT_EQ(r.seed, 11519557u);
    // The state wraps modulo 2^32 and every value stays in [0, 1].
    r.seed = 0xFFFFFFFFu;
    for (int i = 0; i < 1000; ++i) {
        const f32 v = r.next();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
}

struct choice_case_t { const char* name; const char* weights[4]; f32 r1; u32 index; };

// Two definitions of weight 1: round(2 r1) - 1 is above 0 only from r1 = 0.75 (1.5 rounds to 2).
// Weights 1, 2, 1 (W = 4): round(4 r1) - 1 walks past index 1 when it reaches 2 more, at 3.
const choice_case_t choice_cases[] = {
    {"equal_pair_low", {"1", "1", nullptr, nullptr}, 0.0f, 0},
    {"equal_pair_just_below_three_quarters", {"1", "1", nullptr, nullptr}, 0.7499f, 0},
    {"equal_pair_at_three_quarters", {"1", "1", nullptr, nullptr}, 0.75f, 1},
    {"equal_pair_top", {"1", "1", nullptr, nullptr}, 1.0f, 1},
    {"triple_middle", {"1", "2", "1", nullptr}, 0.5f, 1},
    {"triple_top", {"1", "2", "1", nullptr}, 0.9f, 2},
    {"zero_weight_is_passed_over", {"1", "0", "1", nullptr}, 0.9f, 2},
    {"negative_weights_stay_in_range", {"1", "-5", "-5", "-5"}, 1.0f, 0},
    {"zero_first_weight_is_passed_over", {"0", "1", nullptr, nullptr}, 0.0f, 1},
};
class plant_curve_gen_choice_t : public plant_curve_gen_fixture_t,
                                 public testing::WithParamInterface<choice_case_t> {};

TEST_P(plant_curve_gen_choice_t, chooses_by_the_weights)
{
    const choice_case_t& c = GetParam();
    plant_curve_gen_t g;
    for (const char* w : c.weights) {
        if (!w) break;
        set(g, "def_name", "/defs/plants/any.def");
        set(g, "model_prob", w);
    }
    EXPECT_EQ(g.choose_definition(c.r1), c.index);
}
INSTANTIATE_TEST_SUITE_P(cases, plant_curve_gen_choice_t, testing::ValuesIn(choice_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(plant_curve_gen_fixture_t, one_point_makes_nothing_and_one_definition_is_always_the_first)
{
    plant_curve_gen_t g;
    g.apply_defaults();
    set(g, "point_pos", "0 0 0");
    set(g, "point_curve", "64 0 64");
    set(g, "plant_count", "5");
    ASSERT_TRUE(g.generate());
    EXPECT_EQ(g.plant_total, 0u);
    EXPECT_EQ(g.plants, nullptr);
    vec3 lo(0, 0, 0), hi(0, 0, 0);
    EXPECT_FALSE(g.edit_get_range(&lo, &hi));
    set(g, "def_name", "/defs/plants/fern.def");
    set(g, "model_prob", "0");
    EXPECT_EQ(g.choose_definition(0.99f), 0u);
}

TEST_F(plant_curve_gen_fixture_t, the_same_seed_gives_the_same_plants_and_another_seed_others)
{
    plant_curve_gen_t g;
    straight_curve(g, "12");
    ASSERT_TRUE(g.generate());
    ASSERT_EQ(g.plant_total, 12u);
    std::string first(static_cast<const char*>(g.plants), 12 * plant_curve_bytes_per_plant);
    ASSERT_TRUE(g.generate());
    EXPECT_EQ(std::string(static_cast<const char*>(g.plants), 12 * plant_curve_bytes_per_plant), first);
    set(g, "rnd_seed", "7");
    ASSERT_TRUE(g.generate());
    EXPECT_NE(std::string(static_cast<const char*>(g.plants), 12 * plant_curve_bytes_per_plant), first);
    // Along the straight curve the plants keep near it, advance along x, and take scales and
    // turns from their ranges.
    for (u32 k = 0; k < g.plant_total; ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(std::fabs(g.plant_pos[k].z), 30.0f);
        EXPECT_FLOAT_EQ(g.plant_pos[k].y, 100.0f);   // no ground trace: they stay on the curve
        if (k > 0) { EXPECT_GT(g.plant_pos[k].x, g.plant_pos[k - 1].x); }
        EXPECT_GE(g.plant_scale[k].x, 1.0f);
        EXPECT_LE(g.plant_scale[k].x, 2.0f);
        EXPECT_EQ(g.plant_scale[k].x, g.plant_scale[k].z);
        EXPECT_GE(g.plant_rot[k].y, 0.0f);
        EXPECT_LE(g.plant_rot[k].y, 360.0f);
        EXPECT_TRUE(g.plant_def[k] == 0 || g.plant_def[k] == 1);
    }
}

TEST_F(plant_curve_gen_fixture_t, the_first_plant_stands_where_a_hand_run_of_the_sequence_puts_it)
{
    // Without jitter the first plant is the curve's start; r1 and r2 are the second and third
    // numbers of the sequence from seed 3303663 (the first jitters across the curve).
    plant_curve_gen_t g;
    straight_curve(g, "3");
    set(g, "g_z_delta", "0");
    ASSERT_TRUE(g.generate());
    lcg_random_t r;
    r.seed = 3303663u;
    (void)r.next();
    const f32 r1 = r.next();
    const f32 r2 = r.next();
    EXPECT_EQ(g.plant_pos[0], vec3(0.0f, 100.0f, 0.0f));
    EXPECT_FLOAT_EQ(g.plant_scale[0].y, 1.0f + r2);
    EXPECT_FLOAT_EQ(g.plant_rot[0].y, 360.0f * (r1 + r2) * 0.5f);
    EXPECT_EQ(g.plant_def[0], r1 < 0.75f ? 0 : 1);
}

TEST_F(plant_curve_gen_fixture_t, plants_drop_onto_the_ground_the_editor_traces)
{
    plant_curve_gen_t g;
    straight_curve(g, "4");
    g.edit_post_init(&flat_ground, nullptr);
    ASSERT_EQ(g.plant_total, 4u);
    for (u32 k = 0; k < g.plant_total; ++k) EXPECT_FLOAT_EQ(g.plant_pos[k].y, 5.0f);
    vec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    ASSERT_TRUE(g.edit_get_range(&lo, &hi));
    EXPECT_FLOAT_EQ(lo.y, 5.0f);
    EXPECT_FLOAT_EQ(hi.y, 5.0f);
    // A changed count generates again, still on the ground.
    EXPECT_FALSE(g.edit_val_changed("plant_count", 0, "4", "6", &flat_ground, nullptr));
    ASSERT_TRUE(g.set_value("plant_count", "6", 0));
    EXPECT_FALSE(g.edit_val_changed("plant_count", 0, "4", "6", &flat_ground, nullptr));
    EXPECT_EQ(g.plant_total, 6u);
    EXPECT_FLOAT_EQ(g.plant_pos[5].y, 5.0f);
}

TEST_F(plant_curve_gen_fixture_t, lists_refuse_elements_past_their_limit)
{
    plant_curve_gen_t g;
    for (int i = 0; i < 4; ++i) set(g, "def_name", "/defs/plants/fern.def");
    EXPECT_FALSE(g.set_value("def_name", "/defs/plants/fifth.def"));
    for (int i = 0; i < 8; ++i) set(g, "point_pos", "0 0 0");
    EXPECT_FALSE(g.set_value("point_pos", "1 1 1"));
    EXPECT_TRUE(g.set_value("point_pos", "1 1 1", 7));   // replacing one is fine
}

TEST_F(plant_curve_gen_fixture_t, a_new_point_comes_from_its_neighbour)
{
    plant_curve_gen_t g;
    g.position = vec3(10, 20, 30);
    g.edit_set_initial();   // the only point: from the entity's position
    ASSERT_EQ(g.point_pos.count, 1u);
    EXPECT_EQ(*g.point_pos.at<vec3>(0), vec3(74, 20, 30));
    EXPECT_EQ(*g.point_curve.at<vec3>(0), vec3(138, 20, 94));
    set(g, "point_curve", "0 0 0");   // the editor appends the second point's element
    g.edit_set_initial();
    ASSERT_EQ(g.point_pos.count, 2u);
    EXPECT_EQ(*g.point_pos.at<vec3>(1), vec3(138, 20, 30));
    EXPECT_EQ(*g.point_curve.at<vec3>(1), vec3(202, 20, 94));
    ASSERT_TRUE(g.new_point(0));   // the first point: from the second
    EXPECT_EQ(*g.point_pos.at<vec3>(0), vec3(202, 20, 30));
}

TEST_F(plant_curve_gen_fixture_t, the_editor_draws_a_strip_per_segment_handles_and_a_marker_per_plant)
{
    plant_curve_gen_t g;
    straight_curve(g, "5");
    ASSERT_TRUE(g.generate());
    edit_draw_list_t list;
    g.edit_draw(0, &list);
    ASSERT_EQ(list.cmd_count, 2u);
    EXPECT_EQ(list.cmds[0].kind, edit_draw_kind_t::strip);
    EXPECT_EQ(list.cmds[0].count, 17u);
    EXPECT_EQ(list.points_of(&list.cmds[0])[16], vec3(1000, 100, 0));
    EXPECT_EQ(list.cmds[1].kind, edit_draw_kind_t::markers);
    EXPECT_EQ(list.cmds[1].count, 5u);
    EXPECT_EQ(list.cmds[1].colour, 0xFF4040FFu);
    list.clear();
    g.edit_draw(1, &list);
    ASSERT_EQ(list.cmd_count, 4u);   // the strip, two handles, the markers
    // The first handle runs from the point away from its handle: (0, 100, 0) - (1000, 0, 0).
    EXPECT_EQ(list.points_of(&list.cmds[1])[1], vec3(-1000, 100, 0));
}

TEST_F(plant_curve_gen_fixture_t, two_saves_append_the_plants_twice)
{
    plant_curve_gen_t g;
    straight_curve(g, "3");
    set(g, "g_z_delta", "0");
    set(g, "g_x_delta", "0");
    ASSERT_TRUE(g.generate());
    ASSERT_TRUE(g.edit_save(nullptr, "meadow", 0, nullptr, nullptr));
    const std::string once = read_file("/meadow/plants.pos");
    ASSERT_TRUE(g.edit_save(nullptr, "meadow", 0, nullptr, nullptr));
    EXPECT_EQ(read_file("/meadow/plants.pos"), once + once);
    // Three lines of "name x y z rx ry rz sx sy sz"; the first plant at the curve's start.
    size_t lines = 0;
    for (char ch : once) lines += ch == '\n';
    EXPECT_EQ(lines, 3u);
    char line[256];
    const char* name = g.plant_def[0] == 0 ? "/defs/plants/fern.def" : "/defs/plants/birch.def";
    std::snprintf(line, sizeof line, "%s %f %f %f %f %f %f %f %f %f\n", name, 0.0, 100.0, 0.0, 0.0,
                  static_cast<double>(g.plant_rot[0].y), 0.0, static_cast<double>(g.plant_scale[0].x),
                  static_cast<double>(g.plant_scale[0].y), static_cast<double>(g.plant_scale[0].z));
    EXPECT_EQ(once.substr(0, once.find('\n') + 1), line);
}

TEST_F(plant_curve_gen_fixture_t, a_save_that_cannot_be_done_writes_nothing_and_fails_with_a_message)
{
    plant_curve_gen_t g;
    straight_curve(g, "6");
    ASSERT_TRUE(g.generate());
    g.set_name(nullptr);
    // A plant whose definition has no name: checked before a line is written.
    set(g, "def_name", "", 1);
    bool second = false;
    for (u32 k = 0; k < g.plant_total; ++k) second = second || g.plant_def[k] == 1;
    ASSERT_TRUE(second);
    EXPECT_FALSE(g.edit_save(nullptr, "meadow", 0, nullptr, nullptr));
    EXPECT_EQ(log_count(msg_error, "plant_cur: plant def not specified!"), 1);
    EXPECT_FALSE(file_exists("/meadow/plants.pos"));
    // A level name that leaves its folder, or one whose folder is missing, is refused.
    set(g, "def_name", "/defs/plants/birch.def", 1);
    for (const char* level : {"../meadow", "a/b", "a\\b", ""}) {
        SCOPED_TRACE(level);
        EXPECT_FALSE(g.edit_save(nullptr, level, 0, nullptr, nullptr));
    }
    EXPECT_EQ(log_count(msg_error, "plant_cur: cannot save the plants of level '../meadow': not a folder name"), 1);
    EXPECT_FALSE(g.edit_save(nullptr, "no_such_level", 0, nullptr, nullptr));
    EXPECT_EQ(log_count(msg_error, "plant_cur: cannot open /no_such_level/plants.pos (No such file or directory)"), 1);
    EXPECT_TRUE(g.edit_save(nullptr, "meadow", 0, nullptr, nullptr));
}

}  // namespace
