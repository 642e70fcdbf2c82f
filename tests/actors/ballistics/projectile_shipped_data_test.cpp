// The projectile on the data the build ships (the build's data folder mounted at "/", as the
// program reads it): on the demo valley of "map demo_hunt" the rifle's ammunition, fired at the
// ground in front of the hunter, leaves a bullet hole that the next frame draws as the "bullet_hole"
// bit's batch.
#include <string>
#include <vector>

#include "actors/actors.h"
#include "environment/environment.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/gfx_types.h"

namespace {

// The batches the host is handed to draw: their flag word, vertices and first corner.
struct batch_t {
    u32 mode;
    i32 vertices;
    vec3 first;
};
std::vector<batch_t> batches;
r_proto_t* (*real_cache_data)(const gfx_draw_desc_t*) = nullptr;

r_proto_t* recording_cache_data(const gfx_draw_desc_t* desc)
{
    if (desc && desc->positions)
        batches.push_back({desc->mode, desc->vertex_count, vec3(desc->positions[0], desc->positions[1], desc->positions[2])});
    return real_cache_data(desc);
}

class projectile_shipped_data_t : public game_client_test_t {};

TEST_F(projectile_shipped_data_t, the_shipped_ammunition_leaves_a_bullet_hole_on_the_demo_valley)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    c_item_t* hunter_item = w->bridge->get(slot_avatar);
    hunter_t* h = hunter_item ? hunter_of(static_cast<entity_base_t*>(hunter_item->data)) : nullptr;
    ASSERT_NE(h, nullptr);
    c_item_t* bits_item = w->bridge->get(slot_bits_server);
    auto* bits = bits_item ? dynamic_cast<bits_server_t*>(static_cast<entity_base_t*>(bits_item->data)) : nullptr;
    ASSERT_NE(bits, nullptr);
    const i32 hole = bits->find_bit("bullet_hole");
    ASSERT_GE(hole, 0);

    c_item_t* item = spawn_initialised("/scripts/ammo/30-06.esc");
    projectile_t* p = item ? projectile_of(static_cast<entity_base_t*>(item->data)) : nullptr;
    ASSERT_NE(p, nullptr);
    // From the hunter's eye, 30 degrees down along his heading: the valley floor some 300
    // units ahead.
    const vec3 eye = h->position + vec3(0.0f, 60.0f, 0.0f);
    p->launch(eye, vec3(-30.0f, h->angles.y, 0.0f), vec3(), 1.5f, 0.0f);
    for (int i = 0; i < 120 && p->flight_state != flight_done; ++i) run_frames(1);
    ASSERT_EQ(p->flight_state, flight_done);
    const vec3 struck = p->pellets[0].position;
    EXPECT_LT(struck.y, eye.y - 100.0f);
    EXPECT_EQ(bits->bits[hole].count, 1u);

    real_cache_data = table.gfx_cache_data;
    table.gfx_cache_data = &recording_cache_data;
    batches.clear();
    run_frames(1);
    table.gfx_cache_data = real_cache_data;
    bool drawn = false;
    for (const batch_t& b : batches) {
        if (b.mode != 0x509u || b.vertices != 6) continue;
        drawn = drawn || (b.first - struck).length() < 20.0f;
    }
    EXPECT_TRUE(drawn);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
