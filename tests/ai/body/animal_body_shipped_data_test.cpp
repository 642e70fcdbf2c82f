// The animal body on the data the build ships (the build's data folder mounted at "/", as the
// program reads it): in the demo valley of "map demo_hunt" a test animal of the shipped species,
// loaded from "/defs/game.def", is put down in front of the hunter; the next frame finds it in near
// view on the valley floor and draws its "body" and "head" and no other hit part.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "actors/hunter/hunter.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "tests/ai/body/test_animal.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"

namespace {

// The parts the host drew in the frame, by model item.
struct drawn_part_t {
    c_item_t* model;
    i32 part;
};
std::vector<drawn_part_t> drawn;
r_proto_t* (*real_draw_part)(c_item_t*, i32, i32, i32, i32) = nullptr;

r_proto_t* recording_draw_part(c_item_t* model, i32 part, i32 a, i32 b, i32 lod)
{
    r_proto_t* proto = real_draw_part(model, part, a, b, lod);
    if (proto) drawn.push_back({model, part});
    return proto;
}

class animal_shipped_data_t : public game_client_test_t {
protected:
    void TearDown() override
    {
        game_client_test_t::TearDown();
        entity_unregister(&test_animal_reg);
    }
};

TEST_F(animal_shipped_data_t, a_shipped_species_drops_onto_the_demo_valley_and_draws_body_and_head)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    ASSERT_TRUE(entity_register(&test_animal_reg));
    boot();
    run_frames(2);
    host_messages_reset();
    game_world_proc* w = enter_level("map demo_hunt");
    ASSERT_NE(w, nullptr);
    hunter_t* h = hunter_of(entity_of(w->bridge->get(slot_avatar)));
    ASSERT_NE(h, nullptr);

    // The first gender of the first species, 400 units before the camera of the last frame (it
    // looks along its -z axis) and above the ground.
    res_lock_t game_def("/defs/game.def", 0xa00);
    const auto* pool = game_def.get<const def_pool_t>();
    ASSERT_NE(pool, nullptr);
    const def_obj_t* species = pool->find("species");
    ASSERT_TRUE(species && species->count() > 0 && species->get(0)->count() > 0);
    const def_obj_t* kind = species->get(0);
    const def_obj_t* gender = kind->get(0);
    const f32* camera = gfx_camera_matrix();
    const vec3 ahead = vec3(-camera[8], 0.0f, -camera[10]) * (1.0f / std::sqrt(camera[8] * camera[8] + camera[10] * camera[10]));
    const vec3 at = h->position + ahead * 400.0f + vec3(0.0f, 100.0f, 0.0f);
    char keys[512];
    std::snprintf(keys, sizeof keys,
                  "animal { position = (%f, %f, %f) species = \"%s\" type = \"%s\" score = 1 weight = 1 }\n", at.x,
                  at.y, at.z, kind->get_name(), gender->get_name());
    def_pool_t instances;
    ASSERT_TRUE(instances.read_from(keys, static_cast<i32>(std::strlen(keys)), "instance"));

    c_item_t* item = entity_item_create_reg(&test_animal_reg);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(w->entity_insert(item));
    host->ci_dec_refs(item);   // the world holds its own
    ASSERT_TRUE(w->init_eblock(item));
    auto* a = dynamic_cast<test_animal_t*>(entity_of(item));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->load_definition(0, instances.find("animal"), gender, pool));
    ASSERT_NE(a->model, nullptr);

    real_draw_part = table._psm_draw_part;
    table._psm_draw_part = &recording_draw_part;
    drawn.clear();
    run_frames(1);
    table._psm_draw_part = real_draw_part;

    EXPECT_EQ(a->view_state, animal_view_near);
    EXPECT_EQ(a->drops, 1);
    const vec3 above = a->position + vec3(0.0f, 100.0f, 0.0f), below = a->position - vec3(0.0f, 100.0f, 0.0f);
    const cd_filter_t ground{&cd_filter_by_mode, 8};
    const cd_hit_t* floor = phys_trace(&w->phys, &above, &below, &ground, nullptr, 0, 0);
    ASSERT_NE(floor, nullptr);
    EXPECT_NEAR(a->position.y, floor->point.y, 1.0f);

    const c_item_t* body_model = a->instance() ? a->instance()->psm_inst : nullptr;
    ASSERT_NE(body_model, nullptr);
    std::set<i32> parts;
    for (const drawn_part_t& d : drawn)
        if (d.model == body_model) parts.insert(d.part);
    // Of the hit parts only "body" and "head" show; the model's other parts (neck, legs, ...) show
    // with them.
    EXPECT_TRUE(parts.count(a->part_index[0]) && parts.count(a->part_index[1]));
    for (i32 h = 2; h < animal_hit_part_count; ++h) EXPECT_FALSE(parts.count(a->part_index[h])) << "hit part " << h;
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
