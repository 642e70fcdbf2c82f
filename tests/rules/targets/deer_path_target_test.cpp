// The deer path target in a hunt on the strip map with the level's antler server: the new deer of
// every reset (size, sex, antlers and score from its own generator), the points of a hit, the
// antler bones of its loading and the antlers drawn at them.
#include "rules/targets/deer_path_target.h"

#include "testkit/antler_parts.h"
#include "testkit/testkit.h"
#include "rules/antlers/antler_score.h"
#include "rules/antlers/antler_server.h"
#include "tests/rules/targets/path_world.h"

namespace {

const std::string deer_folder = "/models/targets/deer/";

// Fixture that adds a running antler server to the strip map. The order in SetUp matters: the
// antler files and the game definition are written before the server is spawned, and each test
// spawns its deer after that.
class deer_world_t : public path_world_t {
protected:
    void SetUp() override
    {
        path_world_t::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a half-built world.
        if (HasFatalFailure()) return;
        // The testkit's measured antlers as the deer's species and gender; the server reads the
        // definition when it starts.
        for (const testkit_file_t& f : antler_part_files()) write_file(f.path, f.bytes);
        write_file("/defs/game.def", antler_game_def({{"stag", "male", antler_measured_set()}}));
        write_file("/scripts/antlers.esc", "entity \"scoring.antler_server\" { name \"antlers\" }\n");
        ASSERT_NE(spawn_initialised("/scripts/antlers.esc"), nullptr);
        ASSERT_NE(antler_source_of(bridge()), nullptr);
        // Drops what the set-up logged, so that a test's log checks see only the messages of its
        // own deer.
        host_messages_reset();
    }

    // The bones argument is raw script text. The key antler_bone_names is repeated once per bone,
    // so a test can pass one name, none or a wrong one.
    deer_path_target_t* spawn(const std::string& name = "deer", const std::string& bones = "  \"antler_bone_names\" : \"antler_l\"\n"
                                                         "  \"antler_bone_names\" : \"antler_r\"\n")
    {
        // Buck and doe load the same model file, so the tests tell them apart by the address of
        // the model field and by the antlers. The scale of 2 keeps the base size distinct from the
        // random size factor.
        const std::string values = "  \"species_name\" : \"stag\"\n  \"buck_gender_name\" : \"male\"\n"
                                   "  \"buck_model_name\" : \"" + deer_folder + "model.psx\"\n"
                                   "  \"doe_model_name\" : \"" + deer_folder + "model.psx\"\n"
                                   "  \"scale\" : \"2 2 2\"\n" + bones;
        // An open path of three points 100 apart, starting 200 units in -x from the far point.
        return spawn_target<deer_path_target_t>("mini_games.deer_path_target", name,
                                                path_values(line(far_from_hunter() + vec3(-200, 0, 0), 3, 100.0f),
                                                            false, deer_folder, values));
    }
};

TEST_F(deer_world_t, loading_finds_both_antler_bones_and_a_seed_gives_the_same_deer_again)
{
    deer_path_target_t* deer = spawn();
    ASSERT_NE(deer, nullptr);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
    // A bone index below zero means the bone was not found.
    EXPECT_GE(deer->antler_bones[0], 0);
    EXPECT_GE(deer->antler_bones[1], 0);
    EXPECT_EQ(deer->base_scale, vec3(2, 2, 2));
    EXPECT_EQ(deer->state, path_idle);
    EXPECT_EQ(deer->model, deer->is_buck ? &deer->buck_model : &deer->doe_model);
    {
        // Hides the outer deer: the repeat check runs on a freshly spawned one.
        deer_path_target_t* deer = spawn();
        ASSERT_NE(deer, nullptr);
        // Scale and score of each reset, in order. A doe scores -50 and a buck at least 0, so the
        // pair also shows a change of sex.
        std::vector<std::pair<f32, i32>> first;
        deer->random.seed(1234);
        for (int i = 0; i < 10; ++i) {
            deer->reset();
            first.emplace_back(deer->scale.x, deer->score);
        }
        // The same seed must replay all ten resets exactly, so the floats are compared without
        // tolerance. A reset that drew from another generator, or kept something from the reset
        // before, would break the sequence.
        deer->random.seed(1234);
        for (int i = 0; i < 10; ++i) {
            deer->reset();
            EXPECT_EQ(first[static_cast<size_t>(i)], std::make_pair(deer->scale.x, deer->score)) << i;
        }
    }
}

TEST_F(deer_world_t, about_one_reset_in_six_gives_a_doe_sizes_lie_in_range_and_a_buck_is_worth_his_abnormal_tines)
{
    deer_path_target_t* deer = spawn();
    ASSERT_NE(deer, nullptr);
    int does = 0;
    int scored_bucks = 0;
    constexpr int resets = 600;
    for (int i = 0; i < resets; ++i) {
        deer->reset();
        // Dividing by the base scale leaves the random factor alone: with a base of 2, a scale of
        // 1.6 gives 0.8, the smallest allowed, while 2.4 gives 1.2, which is already outside.
        const f32 size = deer->scale.x / deer->base_scale.x;
        EXPECT_GE(size, 0.8f);
        EXPECT_LT(size, 1.2f);
        EXPECT_EQ(deer->scale.x, deer->scale.z);
        if (!deer->is_buck) {
            ++does;
            EXPECT_EQ(deer->score, -50);
            EXPECT_EQ(deer->antlers[0], nullptr);
            EXPECT_EQ(deer->antlers[1], nullptr);
            EXPECT_EQ(deer->model, &deer->doe_model);
        } else {
            EXPECT_NE(deer->antlers[0], nullptr);
            EXPECT_NE(deer->antlers[1], nullptr);
            EXPECT_GE(deer->score, 0);
            // A score of 0 is valid for a buck without abnormal tines, so bucks that score are
            // counted apart.
            scored_bucks += deer->score > 0 ? 1 : 0;
            EXPECT_EQ(deer->model, &deer->buck_model);
        }
    }
    // With 600 resets about 100 does are expected, and 66 to 134 pass. The margin of 35 is nearly
    // four standard deviations (about 9.1) of a one in six chance, so random spread rarely fails
    // the test.
    EXPECT_GT(does, resets / 6 - 35);
    EXPECT_LT(does, resets / 6 + 35);
    EXPECT_GT(scored_bucks, 0);   // some bucks carry abnormal tines
    {
        deer_path_target_t* deer = spawn();
        ASSERT_NE(deer, nullptr);
        antler_source_t* source = antler_source_of(bridge());
        for (int i = 0; i < 40; ++i) {
            deer->reset();
            if (!deer->is_buck) continue;
            // Measured again under identity matrices: the abnormal tines do not depend on the bones.
            antler_score_t* score = source->measure_pair(deer->antlers[0], deer->antlers[1], mat4::identity(),
                                                         mat4::identity(), vec3(1, 1, 1));
            // Must be fatal, as the score is read on the next line.
            ASSERT_NE(score, nullptr);
            EXPECT_EQ(deer->score, static_cast<i32>(score->left.atypical_count + score->right.atypical_count));
            // The score of measure_pair is handed back to the source that made it, once per
            // measured buck.
            source->destroy_score(score);
        }
    }
}

TEST_F(deer_world_t, a_buck_is_drawn_with_his_antlers_and_a_hit_reports_the_deer_score_a_doe_costing_50)
{
    deer_path_target_t* deer = spawn();
    ASSERT_NE(deer, nullptr);
    for (bool doe : {true, false}) {
        SCOPED_TRACE(doe ? "doe" : "buck");
        // Resets until the wanted sex comes up: for the doe pass it repeats while the deer is a
        // buck, for the buck pass while it is not. With one doe in six resets the first pass takes
        // about six tries on average.
        do deer->reset();
        while (deer->is_buck == doe);
        // The range keeps its hits across passes, so without clearing them the buck's pass would
        // find two and fail the count of one.
        range().hits.clear();
        deer->clear_hits();
        deer->start();
        frames(deer, 3);
        ASSERT_EQ(deer->state, path_running);
        ASSERT_TRUE(shoot_down(deer->current_position + vec3(0.0f, 30.0f, 0.0f)));
        ASSERT_EQ(range().hits.size(), 1u);
        EXPECT_EQ(range().hits[0].points, doe ? -50.0f : static_cast<f32>(deer->score));
        // The hit only requests the new state; no frame has run since the shot, so the request is
        // checked and not the state.
        EXPECT_EQ(deer->requested_state, path_dying);
    }
    {
        deer_path_target_t* deer = spawn();
        ASSERT_NE(deer, nullptr);
        i32 parts[2] = {0, 0};   // doe, buck
        for (bool doe : {true, false}) {
            do deer->reset();
            while (deer->is_buck == doe);
            deer->start();
            frames(deer, 2);
            parts[doe ? 0 : 1] = draw_from(deer);
        }
        EXPECT_GT(parts[0], 0);
        // Both sexes are drawn from the same model file, so the buck's additional parts are his
        // antlers.
        EXPECT_GT(parts[1], parts[0]);
    }
}

TEST_F(deer_world_t, antler_bone_names_other_than_two_log_the_error)
{
    struct case_t {
        const char* name;
        std::string bones;
        // Set when the number of names is not two. The unknown bone case gives two names, so it
        // must log the missing bone and not the count error.
        bool count_error;
        bool missing_bone;
    };
    const case_t cases[] = {
        {"one name", "  \"antler_bone_names\" : \"antler_l\"\n", true, false},
        {"no names", "", true, false},
        {"an unknown bone", "  \"antler_bone_names\" : \"antler_l\"\n  \"antler_bone_names\" : \"horn\"\n", false,
         true},
    };
    int n = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        host_messages_reset();
        // The counter gives each case its own entity name: deer0, deer1, deer2.
        deer_path_target_t* deer = spawn("deer" + std::to_string(n++), c.bones);
        ASSERT_NE(deer, nullptr);
        EXPECT_EQ(log_count(msg_error, "There should be exactly 2 antler bone names for this entity"),
                  c.count_error ? 1 : 0);
        EXPECT_EQ(log_count_containing(msg_error, "has no bone named horn"), c.missing_bone ? 1 : 0);
        // The second slot is unfilled in every case: one name reaches only the first, no names
        // reach neither, and horn is given second.
        EXPECT_LT(deer->antler_bones[1], 0);   // at most one antler bone
        // Twelve resets make it nearly certain that a buck comes up, so antlers are also made for
        // a deer that lacks a bone.
        for (int i = 0; i < 12; ++i) deer->reset();   // and the resets still make deer
    }
}

}  // namespace
