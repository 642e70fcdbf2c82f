// The range target base and its helpers on the test board: which parts are shown and hit, the
// skins, the segment test, the score of a part, the hit list, the ground below a point, the
// collision boxes and the sound messages. The board runs in the front-end world without being
// inserted into it.
#include "rules/targets/target.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testkit/range_board.h"
#include "rules/targets/target_hit.h"
#include "rules/targets/target_model.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/psm_types.h"
#include "world/world.h"

namespace {

// The smallest concrete target: one model and one hit list.
class board_target_t : public target_t {
public:
    target_model_t model;
    target_hit_list_t hits;

    ~board_target_t() override { target_free_model(&model); }
    void clear_hits() override { hits.reset(); }
};

// Materials given to parts, in call order.
struct painted_t {
    u32 part;
    std::string path;
};
std::vector<painted_t> painted;
decltype(host_api_t::psm_set_material) real_set_material = nullptr;
i32 record_set_material(psm_t* psm, u32 part, const char* path)
{
    painted.push_back({part, path ? path : ""});
    return real_set_material(psm, part, path);
}

class target_world_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const testkit_file_t& f : range_board_files()) write_file(f.path, f.bytes);
        boot();
        painted.clear();
        real_set_material = table.psm_set_material;
        table.psm_set_material = &record_set_material;
        run_frames(2);
        ASSERT_NE(world(), nullptr);
        board = std::make_unique<board_target_t>();
        board->proc = world();
    }
    void TearDown() override
    {
        if (board) {
            target_remove_shapes(board.get());
            target_free_model(&board->model);
        }
        board.reset();
        if (ground) {
            (void)phys_geom_remove(world()->physics(), ground);
            ground->release(1);
        }
        game_client_test_t::TearDown();
    }

    // The board loaded with the given skins; the index of each part by name.
    void load(const target_name_t* skins, u32 count)
    {
        ASSERT_TRUE(target_load_model_skinned(board.get(), &board->model, range_board_model, skins, count));
        psm = host->psm_get_info(board->model.model);
        ASSERT_NE(psm, nullptr);
        ASSERT_EQ(psm->part_count, static_cast<u32>(range_board_part_count));
    }
    i32 part(const char* name) const { return host->psm_part_find(psm, name); }

    // A slab of ground whose top lies at height y, 1000 units square round the origin.
    void lay_ground(f32 y)
    {
        const vec3 size(1000.0f, 10.0f, 1000.0f);
        ground = cd_geo_box_t::build(&size, nullptr, -1, -1);
        ASSERT_NE(ground, nullptr);
        const vec3 centre(0.0f, y - 5.0f, 0.0f);
        ground->set_position(&centre);
        ASSERT_TRUE(phys_geom_insert(world()->physics(), ground));
    }

    std::unique_ptr<board_target_t> board;   // made once the host is bound
    psm_t* psm = nullptr;
    cd_geo_box_t* ground = nullptr;
};

TEST_F(target_world_t, a_new_target_carries_its_flag_an_empty_shape_list_and_time_scale_one)
{
    EXPECT_TRUE(board->eflags & target_eflag);
    EXPECT_EQ(board->shape_capacity, 0u);   // the first shape makes the list
    EXPECT_EQ(board->shape_count, 0u);
    EXPECT_EQ(board->time_scale, 1.0f);
    EXPECT_EQ(board->bullet_hole_bit, -1);
    EXPECT_EQ(board->shootable, nullptr);
}

TEST_F(target_world_t, init_finds_the_levels_bullet_hole)
{
    write_file("/defs/bits_server.def", "bullet_hole { type = \"decal\" size = 1.2 limit = 8 }\n"
                                        "bullet_hole2 { type = \"decal\" size = 1.2 limit = 8 }\n");
    write_file("/scripts/range_bits.esc", "entity \"psm.bits\" { name \"bits\" }\n"
                                          "entity \"helpers.shootables_manager\" { name \"shootables\" }\n");
    ASSERT_NE(spawn_initialised("/scripts/range_bits.esc"), nullptr);
    for (const i32 stage : {-10, 0, 10}) EXPECT_EQ(board->init(stage), 0) << stage;
    EXPECT_EQ(board->bullet_hole_bit, 1);
    EXPECT_EQ(board->shootable, nullptr);   // without an item of its own it cannot join
    board->destroy(0);
}

TEST_F(target_world_t, collision_and_detail_parts_are_hidden_and_every_part_wears_a_skin)
{
    target_name_t skins[2] = {};
    std::strcpy(skins[0], range_board_skins[0]);
    std::strcpy(skins[1], range_board_skins[1]);
    struct row_t {
        const char* name;
        u32 count;
        const char* first;   // part 0's material
        const char* rest;    // every later part's
    };
    const row_t rows[] = {
        {"one_skin_for_all", 1, range_board_skins[0], range_board_skins[0]},
        {"the_last_skin_for_later_parts", 2, range_board_skins[0], range_board_skins[1]},
        {"no_skins", 0, target_missing_skin, target_missing_skin},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        painted.clear();
        load(row.count ? skins : nullptr, row.count);
        ASSERT_EQ(painted.size(), static_cast<size_t>(range_board_part_count));
        for (const painted_t& p : painted) EXPECT_EQ(p.path, p.part == 0 ? row.first : row.rest) << p.part;
    }
    EXPECT_TRUE(psm->part_visible[part("10")]);
    EXPECT_TRUE(psm->part_visible[part("7")]);
    EXPECT_FALSE(psm->part_visible[part("c_box")]);
    EXPECT_FALSE(psm->part_visible[part("zcoll")]);
    EXPECT_FALSE(psm->part_visible[part("lod")]);
    EXPECT_EQ(board->model.box_min, vec3(-40.0f, 0.0f, -1.0f));
    EXPECT_EQ(board->model.box_max, vec3(40.0f, 90.0f, 4.0f));
}

TEST_F(target_world_t, an_animation_named_twice_in_a_list_is_loaded_once)
{
    target_name_t first[3] = {"/anims/targets/run.psa", "/anims/targets/turn.psa", "/anims/targets/run.psa"};
    target_name_t second[1] = {"/anims/targets/fall.psa"};
    ASSERT_TRUE(target_load_model_animated(board.get(), &board->model, range_board_model, nullptr, 0, first, 3,
                                           second, 1));
    const target_anim_table_t& paths = board->model.anims[0];
    ASSERT_EQ(paths.count, 3u);
    EXPECT_STREQ(paths.entries[2].file, "/anims/targets/run.psa");
    EXPECT_EQ(board->model.anims[1].count, 1u);
    for (u32 i = 0; i < paths.count; ++i) EXPECT_LT(paths.entries[i].index, 0) << i;
    // The files are missing: each distinct name is tried and reported once.
    EXPECT_EQ(log_count_containing(msg_error, "failed to load animation /anims/targets/run.psa"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "failed to load animation /anims/targets/turn.psa"), 1);
    EXPECT_EQ(log_count_containing(msg_error, "failed to load animation /anims/targets/fall.psa"), 1);
}

TEST_F(target_world_t, a_model_that_does_not_load_is_reported_and_leaves_the_record_empty)
{
    EXPECT_FALSE(target_load_model(board.get(), &board->model, "/models/targets/none.psx"));
    EXPECT_EQ(board->model.model, nullptr);
    EXPECT_EQ(log_count_containing(msg_error, "could not load model [/models/targets/none.psx]"), 1);
}

TEST_F(target_world_t, the_segment_test_answers_the_nearest_visible_part)
{
    load(nullptr, 0);
    // The board stands at p, turned a quarter about y (its face looks along +x) and doubled.
    const vec3 p(300.0f, 20.0f, -50.0f);
    const f32 k = 2.0f;
    const vec3 scale(k, k, k);
    axial_t turn;
    turn.rotate(vec3(0.0f, 90.0f, 0.0f));
    // Model point (x, y) on the face, shot from far along the face's normal.
    auto shot_at = [&](f32 x, f32 y, vec3* from, vec3* to) {
        const vec3 front = turn.transform_point(vec3(x, y, 200.0f)) * k + p;
        const vec3 back = turn.transform_point(vec3(x, y, -200.0f)) * k + p;
        *from = front;
        *to = back;
    };
    struct row_t {
        const char* name;
        f32 x, y;
        const char* part;   // null: no touch
        f32 z;              // model z of the contact
    };
    const row_t rows[] = {
        {"the_bull_in_front_of_the_board", 0.0f, 50.0f, "10", 3.0f},
        {"the_board_beside_the_bull", 20.0f, 50.0f, "7", 2.0f},
        {"a_far_corner_of_the_board", -24.5f, 74.5f, "7", 2.0f},
        {"only_the_hidden_collision_box", 35.0f, 50.0f, nullptr, 0.0f},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        vec3 from, to;
        shot_at(row.x, row.y, &from, &to);
        vec3 point(-1.0f, -1.0f, -1.0f);
        part_hit_t contact;
        contact.part = 999;
        const bool touched = target_part_ray_test(&board->model, &p, &scale, &turn, &from, &to, &point, &contact);
        if (!row.part) {
            EXPECT_FALSE(touched);
            EXPECT_EQ(point, vec3(-1.0f, -1.0f, -1.0f));
            EXPECT_EQ(contact.part, 999u);
            continue;
        }
        ASSERT_TRUE(touched);
        EXPECT_EQ(static_cast<i32>(contact.part), part(row.part));
        EXPECT_NEAR(contact.point.z, row.z, 1e-3f);
        EXPECT_NEAR(contact.normal.z, 1.0f, 1e-3f);
        const vec3 expected = turn.transform_point(vec3(row.x, row.y, row.z)) * k + p;
        EXPECT_NEAR((point - expected).length(), 0.0f, 1e-2f);
    }
    // Nothing is hit once the model is gone.
    target_free_model(&board->model);
    vec3 from, to, point;
    part_hit_t contact;
    shot_at(0.0f, 50.0f, &from, &to);
    EXPECT_FALSE(target_part_ray_test(&board->model, &p, &scale, &turn, &from, &to, &point, &contact));
}

TEST_F(target_world_t, a_part_scores_the_number_its_name_begins_with)
{
    load(nullptr, 0);
    const struct {
        const char* name;
        i32 score;
    } rows[] = {{"10", 10}, {"7", 7}, {"c_box", 0}, {"lod", 0}};
    for (const auto& row : rows) EXPECT_EQ(target_part_score(&board->model, part(row.name)), row.score) << row.name;
    EXPECT_EQ(target_part_score(&board->model, -1), 0);
    EXPECT_EQ(target_part_score(&board->model, range_board_part_count), 0);
}

TEST_F(target_world_t, the_seventeenth_hit_doubles_the_list_and_keeps_the_first_sixteen)
{
    target_hit_list_t list;
    ASSERT_TRUE(list.create());
    EXPECT_EQ(list.capacity, 16u);
    for (u32 i = 0; i < 17; ++i) {
        target_hit_t hit;
        hit.point = vec3(static_cast<f32>(i), 0.0f, 0.0f);
        hit.stuck_bit = static_cast<i32>(i);
        EXPECT_EQ(list.append(hit), static_cast<i32>(i));
    }
    EXPECT_EQ(list.capacity, 32u);
    ASSERT_EQ(list.count, 17u);
    for (u32 i = 0; i < 17; ++i) EXPECT_EQ(list.records[i].point.x, static_cast<f32>(i));
    target_hit_t* storage = list.records;
    list.reset();
    EXPECT_EQ(list.count, 0u);
    EXPECT_EQ(list.capacity, 32u);
    EXPECT_EQ(list.records, storage);
}

TEST_F(target_world_t, the_ground_is_found_by_ever_longer_traces)
{
    lay_ground(-2000.0f);
    const vec3 above(10.0f, 0.0f, 10.0f);
    vec3 at(1.0f, 1.0f, 1.0f), normal(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(target_snap_to_ground(board.get(), &above, &at, &normal));
    EXPECT_NEAR(at.y, -2000.0f, 1e-2f);
    EXPECT_NEAR(at.x, 10.0f, 1e-3f);
    EXPECT_NEAR(normal.y, 1.0f, 1e-3f);
    // Beyond the sixth try (78125 units) nothing is found and nothing is written.
    const vec3 high(10.0f, 80200.0f, 10.0f);
    at = vec3(1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(target_snap_to_ground(board.get(), &high, &at, nullptr));
    EXPECT_EQ(at, vec3(1.0f, 1.0f, 1.0f));
}

TEST_F(target_world_t, collision_boxes_join_the_world_and_leave_it)
{
    load(nullptr, 0);
    const quat_t upright;
    for (u32 i = 0; i < 17; ++i) {
        const vec3 at(100.0f * static_cast<f32>(i), 0.0f, 0.0f);
        ASSERT_TRUE(target_add_box_shape(board.get(), &board->model, &at, &upright));
        if (i == 0) { EXPECT_EQ(board->shape_capacity, 16u); }
    }
    EXPECT_EQ(board->shape_count, 17u);
    EXPECT_EQ(board->shape_capacity, 32u);   // 16 from the first box, doubled by the 17th
    // A segment down through the first board meets its box at the top of the model's box.
    const vec3 from(0.0f, 500.0f, 1.0f), to(0.0f, -500.0f, 1.0f);
    const cd_hit_t* hit = phys_trace(world()->physics(), &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_NEAR(hit->point.y, 90.0f, 1e-2f);
    target_remove_shapes(board.get());
    EXPECT_EQ(board->shape_count, 0u);
    EXPECT_EQ(phys_trace(world()->physics(), &from, &to, nullptr, nullptr, 0, 0), nullptr);
}

TEST_F(target_world_t, sounds_without_a_name_or_a_file_are_reported)
{
    EXPECT_EQ(target_load_sound(board.get(), "", true), 0);
    EXPECT_EQ(log_count_containing(msg_error, "No sound filename specified!"), 1);
    EXPECT_EQ(target_load_sound(board.get(), "/sounds/targets/none.ogg", false), 0);
    EXPECT_EQ(log_count_containing(msg_warning, "failed to load sound:  /sounds/targets/none.ogg"), 1);
    target_play_sound(0, 1.0f, &board->position);   // no sound: nothing happens
    target_free_sound(0);
}

}  // namespace
