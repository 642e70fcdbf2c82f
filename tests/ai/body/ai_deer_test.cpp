// The deer's antlers through a recording antler source in the bridge's antler-server slot: which
// sides grow (the species-and-gender object names the bones, the instance holds the
// descriptions), what is measured under which matrices, where each antler is drawn while the
// model moves, what the trophy record gets, and that destroy gives everything back. A level
// without a server leaves the deer bare. Then the level's own antler server with the testkit's
// measured parts: the pair's record, its totals and the antlers rebuilt from it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/body/antler_source.h"
#include "testkit/antler_parts.h"
#include "testkit/testkit.h"
#include "tests/ai/simple/simple_world.h"
#include "tolv/gfx_view.h"

namespace {

// The testdeer's buck grows antlers on its head bones; the doe has no bone keys.
std::string antlered_game_def()
{
    std::string def = testdeer_game_def();
    const std::string buck = "            name = \"Test buck\"\n";
    def.replace(def.find(buck), buck.size(), buck + "            la_bone = \"l_antler\"\n            ra_bone = \"r_antler\"\n");
    return def;
}

// What the source hands out: an antler is its side and seed, a score its pair; neither is an
// antler server's record, so they travel as opaque pointers.
struct fake_antler_t {
    u32 side;
    i32 seed;
};
struct fake_score_t {
    const antler_t* left;
    const antler_t* right;
};

// The antler server as the deer sees it, recording every call.
class recording_source_t : public object_e, public antler_source_t {
public:
    struct measure_t {
        const antler_t* left;
        const antler_t* right;
        mat4 left_matrix, right_matrix;
        vec3 scale;
    };
    struct draw_t {
        const antler_t* antler;
        mat4 at;   // the graphics transform at the draw
    };
    std::vector<fake_antler_t*> live_antlers;
    std::vector<fake_score_t*> live_scores;
    std::vector<measure_t> measures;
    std::vector<draw_t> draws;
    bool refuse = false;   // create_from_description fails

    ~recording_source_t() override
    {
        for (fake_antler_t* a : live_antlers) delete a;
        for (fake_score_t* s : live_scores) delete s;
    }
    antler_t* create_from_description(const def_obj_t*, const def_obj_t* description, u32 side) override
    {
        if (refuse) return nullptr;
        live_antlers.push_back(new fake_antler_t{side, description->get_int("seed", -1)});
        return reinterpret_cast<antler_t*>(live_antlers.back());
    }
    u32 beam_choice_count(const char*, const char*) override { return 0; }
    void destroy_antler(antler_t* antler) override { give_back(&live_antlers, reinterpret_cast<fake_antler_t*>(antler)); }
    void draw_antler(const antler_t* antler, game_world_t*) override
    {
        draw_t d{antler, mat4::identity()};
        std::memcpy(&d.at.m[0][0], gfx_world_matrix(), sizeof d.at.m);
        draws.push_back(d);
    }
    bool write_antler_description(const antler_t* antler, def_obj_t* out) override
    {
        return out->set_int("seed", reinterpret_cast<const fake_antler_t*>(antler)->seed);
    }
    antler_score_t* measure_pair(const antler_t* left, const antler_t* right, const mat4& left_matrix,
                                 const mat4& right_matrix, const vec3& animal_scale) override
    {
        measures.push_back({left, right, left_matrix, right_matrix, animal_scale});
        live_scores.push_back(new fake_score_t{left, right});
        return reinterpret_cast<antler_score_t*>(live_scores.back());
    }
    void write_score(const antler_score_t* score, def_obj_t* record) override
    {
        (void)record->set_real("antlers_score_total", score_total(score));
        for (const char* side : {"left_antler", "right_antler"})
            if (def_obj_t* child = record->find(side)) (void)child->set_real("all_total", 10.0f);
    }
    f32 score_total(const antler_score_t* score) const override
    {
        const auto* s = reinterpret_cast<const fake_score_t*>(score);
        return s ? 10.0f * static_cast<f32>((s->left != nullptr) + (s->right != nullptr)) : 0.0f;
    }
    void destroy_score(antler_score_t* score) override { give_back(&live_scores, reinterpret_cast<fake_score_t*>(score)); }

private:
    // Frees a record the source made; null is fine, anything else is the deer's mistake.
    template <typename T>
    static void give_back(std::vector<T*>* live, T* record)
    {
        for (size_t i = 0; i < live->size(); ++i)
            if ((*live)[i] == record) {
                delete record;
                live->erase(live->begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        EXPECT_EQ(record, nullptr) << "a record the source did not make";
    }
};

constexpr const char* both_antlers = "position = (0, 0, 0) left_antler { seed = 11 } right_antler { seed = 22 }";

// The world of the simple animal's tests with the antlered testdeer and, unless a test takes it
// away, the recording source in the antler-server slot.
class ai_deer_t_world : public simple_world_t {
protected:
    void SetUp() override
    {
        simple_world_t::SetUp();
        source_item = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&source));
        ASSERT_NE(source_item, nullptr);
        ASSERT_TRUE(bridge()->register_slot(slot_antler_server, source_item));
        host_messages_reset();
    }
    void TearDown() override
    {
        deer.destroy(0);   // the deer gives its antlers back before the source goes
        EXPECT_TRUE(source.live_antlers.empty());
        EXPECT_TRUE(source.live_scores.empty());
        if (source_item) host->ci_dec_refs(source_item);
        simple_world_t::TearDown();
    }
    std::string game_def() const override { return antlered_game_def(); }

    // Loads the deer as a testdeer of the gender from an instance of the keys.
    bool load_as(const char* gender, const std::string& keys)
    {
        const std::string text = std::string("animal { species = \"testdeer\" type = \"") + gender + "\" " + keys + " }\n";
        instances.clear();
        if (!instances.read_from(text.c_str(), static_cast<i32>(text.size()), "instance")) return false;
        const std::string sg = std::string("species.testdeer.") + gender;
        return deer.load_definition(0, instances.find("animal"), game_pool.find(sg.c_str()), &game_pool);
    }
    // The current model-frame matrix of a bone of the deer's model.
    mat4 bone_matrix(const char* name)
    {
        psm_t* psm = deer.instance()->psm();
        mat4 m = mat4::identity();
        EXPECT_GT(host->psm_bone_get_matrix(psm, host->psm_bone_find_global(psm, name), &m), 0);
        return m;
    }

    recording_source_t source;
    c_item_t* source_item = nullptr;
};

void expect_matrix_eq(const mat4& a, const mat4& b)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << "row " << r << " column " << c;
}

TEST_F(ai_deer_t_world, a_doe_grows_no_antlers_whatever_its_instance_holds)
{
    ASSERT_TRUE(load_as("female", both_antlers));
    EXPECT_EQ(deer.antlers[deer_antler_left], nullptr);
    EXPECT_EQ(deer.antlers[deer_antler_right], nullptr);
    EXPECT_TRUE(source.live_antlers.empty());
    ASSERT_EQ(source.measures.size(), 1u);   // the doe's score exists, measuring nothing
    EXPECT_EQ(source.measures[0].left, nullptr);
    EXPECT_EQ(source.measures[0].right, nullptr);
    EXPECT_EQ(deer.antler_total(), 0.0f);
    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->find("left_antler"), nullptr);
    EXPECT_EQ(record->find("right_antler"), nullptr);
    EXPECT_EQ(record->get_real("antlers_score_total", -1.0f), 0.0f);
}

// A stag with only a right description: one antler, measured under the right bone's matrix and
// the combined scale; the left side measures under identity.
TEST_F(ai_deer_t_world, a_stag_with_one_description_carries_one_antler)
{
    ASSERT_TRUE(load_as("male", "position = (0, 0, 0) scale = (1.1, 1.2, 1.3) right_antler { seed = 22 }"));
    EXPECT_EQ(deer.antlers[deer_antler_left], nullptr);
    ASSERT_NE(deer.antlers[deer_antler_right], nullptr);
    ASSERT_EQ(source.live_antlers.size(), 1u);
    EXPECT_EQ(source.live_antlers[0]->side, deer_antler_right);
    EXPECT_EQ(source.live_antlers[0]->seed, 22);
    ASSERT_EQ(source.measures.size(), 1u);
    const recording_source_t::measure_t& m = source.measures[0];
    EXPECT_EQ(m.left, nullptr);
    EXPECT_EQ(m.right, deer.antlers[deer_antler_right]);
    expect_matrix_eq(m.left_matrix, mat4::identity());
    expect_matrix_eq(m.right_matrix, bone_matrix("r_antler"));
    EXPECT_FLOAT_EQ(m.scale.x, 1.1f);   // the buck's own scale is (1, 1, 1)
    EXPECT_FLOAT_EQ(m.scale.z, 1.3f);

    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->find("left_antler"), nullptr);
    const def_obj_t* right = record->find("right_antler");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->get_int("seed"), 22);
    EXPECT_EQ(right->get_real("all_total"), 10.0f);   // the score comes after the children
    EXPECT_EQ(record->get_real("antlers_score_total"), 10.0f);
    EXPECT_EQ(record->get_value("species"), std::string("testdeer"));   // the basic keys first
}

// The stag drawn at two places: each antler at its bone's matrix under the model's, so both
// follow the model.
TEST_F(ai_deer_t_world, antlers_are_drawn_at_their_bones_as_the_model_moves)
{
    ASSERT_TRUE(load_as("male", both_antlers));
    const mat4 bones[deer_antler_sides] = {bone_matrix("l_antler"), bone_matrix("r_antler")};
    for (const vec3& at : {vec3(0.0f, 0.0f, 0.0f), vec3(300.0f, -20.0f, 45.0f)}) {
        SCOPED_TRACE(at.x);
        mat4 model = mat4::identity();
        model.m[3][0] = at.x;
        model.m[3][1] = at.y;
        model.m[3][2] = at.z;
        source.draws.clear();
        const i32 depth = gfx_matrix_depth();
        ASSERT_TRUE(gfx_push_mult(&model.m[0][0], nullptr));
        deer.update_model(world());
        ASSERT_TRUE(gfx_pop());
        EXPECT_EQ(gfx_matrix_depth(), depth);
        ASSERT_EQ(source.draws.size(), 2u);
        for (u32 side = 0; side < deer_antler_sides; ++side) {
            EXPECT_EQ(source.draws[side].antler, deer.antlers[side]);
            mat4 expected = bones[side];
            for (int k = 0; k < 3; ++k) expected.m[3][k] += model.m[3][k];
            expect_matrix_eq(source.draws[side].at, expected);
        }
    }
}

TEST_F(ai_deer_t_world, destroy_gives_the_antlers_and_the_score_back)
{
    const i32 refs = source_item->refs;
    ASSERT_TRUE(load_as("male", both_antlers));
    EXPECT_EQ(source.live_antlers.size(), 2u);
    EXPECT_EQ(source.live_scores.size(), 1u);
    EXPECT_GT(source_item->refs, refs);   // the deer holds the server it took them from
    deer.destroy(0);
    EXPECT_TRUE(source.live_antlers.empty());
    EXPECT_TRUE(source.live_scores.empty());
    EXPECT_EQ(source_item->refs, refs);
    EXPECT_EQ(deer.antlers[deer_antler_left], nullptr);
    EXPECT_EQ(deer.antler_score, nullptr);
}

TEST_F(ai_deer_t_world, a_refused_antler_leaves_its_side_bare)
{
    source.refuse = true;
    ASSERT_TRUE(load_as("male", both_antlers));
    EXPECT_EQ(deer.antlers[deer_antler_left], nullptr);
    EXPECT_EQ(deer.antlers[deer_antler_right], nullptr);
    source.draws.clear();
    deer.update_model(world());
    EXPECT_TRUE(source.draws.empty());
    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->find("left_antler"), nullptr);
}

// The testdeer's buck with the testkit's measured antler parts, and the level's antler server.
class ai_deer_t_server : public simple_world_t {
protected:
    void SetUp() override
    {
        simple_world_t::SetUp();
        for (const testkit_file_t& f : antler_part_files()) write_file(f.path, f.bytes);
        write_file("/scripts/antlers.esc", "entity \"scoring.antler_server\" { name \"antlers\" }\n");
        ASSERT_NE(spawn_initialised("/scripts/antlers.esc"), nullptr);
        source = antler_source_of(bridge());
        ASSERT_NE(source, nullptr);
        host_messages_reset();
    }
    void TearDown() override
    {
        for (antler_t* a : rebuilt) source->destroy_antler(a);
        source->destroy_score(rebuilt_score);
        simple_world_t::TearDown();
    }
    std::string game_def() const override
    {
        std::string def = antlered_game_def();
        const std::string buck = "            name = \"Test buck\"\n";
        def.replace(def.find(buck), buck.size(), buck + antler_parts_object(antler_measured_set()) + "\n");
        return def;
    }
    bool load_stag(const std::string& keys) { return load("position = (0, 0, 0) score = 0 weight = 80 " + keys); }
    mat4 bone_matrix(const char* name)
    {
        psm_t* psm = deer.instance()->psm();
        mat4 m = mat4::identity();
        EXPECT_GT(host->psm_bone_get_matrix(psm, host->psm_bone_find_global(psm, name), &m), 0);
        return m;
    }

    antler_source_t* source = nullptr;
    antler_t* rebuilt[deer_antler_sides] = {};
    antler_score_t* rebuilt_score = nullptr;
};

// Beams of the long kind, every optional tine grown. The testdeer's antler bones stand 6 units
// apart along x and level otherwise, and so do the beam tips and the "inner" points above them.
constexpr const char* measured_pair =
    "left_antler { seed = 7 main_beam_index = 0 typicality = 1 atypicality = 0.5 scale = (1, 1, 1) }"
    " right_antler { seed = 9 main_beam_index = 0 typicality = 1 atypicality = 0.5 scale = (1, 1, 1) }";
constexpr f32 inches = 0.787401557f;

TEST_F(ai_deer_t_server, a_stag_with_both_antlers_records_them_with_their_spreads)
{
    ASSERT_TRUE(load_stag(measured_pair));
    ASSERT_NE(deer.antlers[deer_antler_left], nullptr);
    ASSERT_NE(deer.antlers[deer_antler_right], nullptr);
    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    f32 sides = 0.0f;
    for (const char* side : {"left_antler", "right_antler"}) {
        SCOPED_TRACE(side);
        const def_obj_t* child = record->find(side);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->get_int("main_beam_index", -1), 0);
        EXPECT_EQ(std::string(child->get_dvalue("score_type", "")), "measured");
        EXPECT_NEAR(child->get_real("beam_length"), 20.0f * inches, 1e-3f);   // beam_long
        EXPECT_EQ(child->get_int("typical_tynes_count"), 5);   // two primary, three optional
        sides += child->get_real("all_total");
    }
    EXPECT_EQ(record->get_int("seed", -1), -1);   // descriptions stay in the children
    EXPECT_NEAR(record->get_real("tip_spread"), 6.0f * inches, 1e-3f);
    EXPECT_NEAR(record->get_real("inner_spread"), 6.0f * inches, 1e-3f);
    EXPECT_NEAR(record->get_real("antlers_score_total"), sides + 12.0f * inches, 1e-3f);
    EXPECT_FLOAT_EQ(deer.antler_total(), record->get_real("antlers_score_total"));
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

// The trophy room's way back: the record's descriptions, with the record's species and type,
// build antlers that describe and measure as the deer's own.
TEST_F(ai_deer_t_server, the_record_rebuilds_the_same_antlers)
{
    ASSERT_TRUE(load_stag(measured_pair));
    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    for (u32 side = 0; side < deer_antler_sides; ++side) {
        const char* name = side == deer_antler_left ? "left_antler" : "right_antler";
        SCOPED_TRACE(name);
        rebuilt[side] = source->create_from_description(record, record->find(name), side);
        ASSERT_NE(rebuilt[side], nullptr);
        def_obj_t original(name), again(name);
        ASSERT_TRUE(source->write_antler_description(deer.antlers[side], &original));
        ASSERT_TRUE(source->write_antler_description(rebuilt[side], &again));
        ASSERT_EQ(original.keys.size(), again.keys.size());
        for (size_t k = 0; k < original.keys.size(); ++k) {
            EXPECT_STREQ(original.keys[k].name.c_str(), again.keys[k].name.c_str());
            EXPECT_STREQ(original.keys[k].value.c_str(), again.keys[k].value.c_str());
        }
    }
    rebuilt_score = source->measure_pair(rebuilt[deer_antler_left], rebuilt[deer_antler_right], bone_matrix("l_antler"),
                                         bone_matrix("r_antler"), deer.scale);
    ASSERT_NE(rebuilt_score, nullptr);
    EXPECT_FLOAT_EQ(source->score_total(rebuilt_score), deer.antler_total());
}

TEST_F(ai_deer_t_server, a_stag_with_only_a_right_antler_scores_one_side)
{
    ASSERT_TRUE(load_stag("right_antler { seed = 9 main_beam_index = 1 typicality = 0 atypicality = 0 scale = (1, 1, 1) }"));
    EXPECT_EQ(deer.antlers[deer_antler_left], nullptr);
    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->find("left_antler"), nullptr);
    const def_obj_t* right = record->find("right_antler");
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->get_real("beam_length"), 12.0f * inches, 1e-3f);   // beam_short
    EXPECT_EQ(record->get_real("tip_spread", -1.0f), 0.0f);
    EXPECT_EQ(record->get_real("inner_spread", -1.0f), 0.0f);
    EXPECT_FLOAT_EQ(record->get_real("antlers_score_total"), right->get_real("all_total"));
}

// The same stag in a level without an antler server.
class ai_deer_t_serverless : public ai_deer_t_world {
protected:
    void SetUp() override
    {
        ai_deer_t_world::SetUp();
        bridge()->slots[slot_antler_server] = nullptr;   // the slot's reference goes with the item
        host->ci_dec_refs(source_item);
    }
};

TEST_F(ai_deer_t_serverless, a_stag_grows_no_antlers_and_says_so_once)
{
    ASSERT_TRUE(load_as("male", both_antlers));
    EXPECT_EQ(deer.antlers[deer_antler_left], nullptr);
    EXPECT_EQ(deer.antlers[deer_antler_right], nullptr);
    EXPECT_EQ(deer.antler_score, nullptr);
    EXPECT_EQ(log_count_containing(msg_warning, "[ai_deer_t] no antler server in the level: testdeer:male grows no antlers"),
              1);
    deer.update_model(world());
    def_obj_t* record = deer.make_trophy_record();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->find("right_antler"), nullptr);
    EXPECT_EQ(record->get_value("antlers_score_total"), nullptr);
    EXPECT_EQ(deer.antler_total(), 0.0f);
}

}  // namespace
