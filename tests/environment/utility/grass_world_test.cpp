// The grass in the demo valley the build ships ("map demo_hunt"): the area's grass definition
// loads into the grass of the level, the blocks around the hunter grow from the map's two terrain
// matters and are drawn, a steady view allocates nothing, and a block evicted from the cache
// grows again the same.
#include "environment/utility/env_grass.h"
#include "environment/vegetation/plant_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "actors/hunter/hunter.h"
#include "module/game_world_proc.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "tests/module/entry/client_fixture.h"
#include "world/world.h"

namespace {

class grass_world_test_t : public game_client_test_t {
protected:
    env_grass_t* grass_of(game_world_proc* w) const
    {
        c_item_t* item = w && w->bridge ? w->bridge->get(slot_grass) : nullptr;
        return item ? dynamic_cast<env_grass_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    }
};

// The packets of a cached block's item: null when it holds none.
const grass_packet_t* packets_of(const grass_block_t* b, u32* count)
{
    const auto* memory = b->item && (b->item->flags & ci_resident) ? static_cast<const u8*>(b->item->data) : nullptr;
    *count = memory ? reinterpret_cast<const grass_item_head_t*>(memory)->packet_count : 0;
    return memory ? reinterpret_cast<const grass_packet_t*>(memory + sizeof(grass_item_head_t)) : nullptr;
}

// The positions of every packet of a block, as its item holds them.
std::vector<f32> positions_of(const grass_block_t* b)
{
    u32 count = 0;
    const grass_packet_t* p = packets_of(b, &count);
    std::vector<f32> out;
    for (u32 k = 0; k < count; ++k) {
        const auto* at = reinterpret_cast<const f32*>(static_cast<const u8*>(b->item->data) + p[k].position_offset);
        out.insert(out.end(), at, at + 3 * p[k].vertex_count);
    }
    return out;
}

TEST_F(grass_world_test_t, the_demo_valley_grows_and_draws_grass_around_the_hunter)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    env_grass_t* grass = grass_of(w);
    ASSERT_NE(grass, nullptr);
    ASSERT_TRUE(grass->loaded);
    EXPECT_EQ(grass->table[1].sets[0].count, 2u);   // grass: tufts and flowers
    EXPECT_EQ(grass->table[2].sets[0].count, 1u);   // dirt: sparse tufts
    host_gfx_clear_meshes();
    host_gfx_clear_calls();
    run_frames(2);
    EXPECT_EQ(grass->blocks.get_count(), 49u);
    // The window's blocks hold grass of both matters, and the frame drew grass packets.
    std::set<const void*> materials;
    std::vector<std::vector<f32>> drawn_first;
    for (void* at = grass->blocks.first(); at; at = grass->blocks.next(at)) {
        u32 count = 0;
        const grass_packet_t* p = packets_of(static_cast<grass_block_t*>(at), &count);
        for (u32 k = 0; k < count; ++k) {
            if (p[k].vertex_count == 0 || !p[k].proto) continue;
            materials.insert(p[k].proto->material);
            EXPECT_EQ(p[k].proto->state_drv, &grass_state_driver);
            const auto* first = reinterpret_cast<const f32*>(static_cast<const u8*>(static_cast<grass_block_t*>(at)->item->data) +
                                                             p[k].position_offset);
            drawn_first.push_back(std::vector<f32>(first, first + 3 * p[k].vertex_count));
        }
    }
    EXPECT_EQ(materials.size(), 2u);   // blades and flowers
    ASSERT_FALSE(drawn_first.empty());
    int grass_draws = 0;
    for (i32 m = 0; m < host_gfx_mesh_count(); ++m)
        for (const std::vector<f32>& positions : drawn_first)
            if (host_gfx_mesh(m)->positions == positions) ++grass_draws;
    EXPECT_GT(grass_draws, 0);
    // Their state driver laid the texture planes before they drew.
    int planes = 0;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) planes += std::string(host_gfx_call(i)).rfind("gfx_texgen_plane(", 0) == 0;
    EXPECT_GT(planes, 0);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
    // Nothing new grows while the view stands still.
    EXPECT_TRUE(frames_allocate_nothing(3));
}

TEST_F(grass_world_test_t, an_evicted_block_grows_again_the_same)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    env_grass_t* grass = grass_of(w);
    ASSERT_NE(grass, nullptr);
    run_frames(1);
    // A block of the window that holds grass.
    const grass_block_t* kept = nullptr;
    for (void* at = grass->blocks.first(); at && !kept; at = grass->blocks.next(at))
        if (!positions_of(static_cast<grass_block_t*>(at)).empty()) kept = static_cast<grass_block_t*>(at);
    ASSERT_NE(kept, nullptr);
    const i32 x = kept->x, z = kept->z;
    const std::vector<f32> before = positions_of(kept);
    // 98 blocks far off the map (empty) push it out of the cache.
    for (i32 i = 0; i < static_cast<i32>(grass_cache_blocks); ++i) ASSERT_NE(grass->build_block(1000 + i, 1000), nullptr);
    EXPECT_EQ(grass->find_block(x, z), nullptr);
    const grass_block_t* again = grass->build_block(x, z);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(positions_of(again), before);
}

TEST_F(grass_world_test_t, a_dead_hunter_clears_the_grass_around_him)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    env_grass_t* grass = grass_of(w);
    ASSERT_NE(grass, nullptr);
    run_frames(1);
    ASSERT_FALSE(grass->blocks.empty());
    c_item_t* avatar = w->bridge->get(slot_avatar);
    ASSERT_NE(avatar, nullptr);
    auto* hunter = dynamic_cast<hunter_t*>(static_cast<entity_base_t*>(avatar->data));
    ASSERT_NE(hunter, nullptr);
    vec4 disc[2];
    EXPECT_EQ(hunter->grass_discs(vec3(), vec3(), disc, 2), 0);   // alive: no disc
    hunter->die();
    EXPECT_TRUE(grass->blocks.empty());   // every block grows again, around the body
    ASSERT_EQ(hunter->grass_discs(vec3(), vec3(), disc, 2), 1);
    EXPECT_EQ(disc[0].x, hunter->position.x);
    EXPECT_EQ(disc[0].z, hunter->position.z);
    EXPECT_EQ(disc[0].w, grass_avatar_radius);
    EXPECT_EQ(hunter->grass_discs(vec3(), vec3(), disc, 0), 0);
    run_frames(1);
    EXPECT_EQ(grass->blocks.get_count(), 49u);
}

// The valley's pines keep the grass off their discs: no blade stands within half a pine's disc of
// its trunk, while grass grows near the pines all the same.
TEST_F(grass_world_test_t, no_grass_grows_at_the_foot_of_the_valleys_pines)
{
    game_world_proc* w = enter_shipped_demo();
    ASSERT_NE(w, nullptr);
    env_grass_t* grass = grass_of(w);
    ASSERT_NE(grass, nullptr);
    run_frames(2);
    c_item_t* item = w->bridge->get(slot_plant_server);
    const auto* plants = item ? dynamic_cast<const plant_server_t*>(static_cast<entity_base_t*>(item->data)) : nullptr;
    ASSERT_NE(plants, nullptr);
    vec4 discs[256];
    const vec3 lo(-1e6f, -1e6f, -1e6f), hi(1e6f, 1e6f, 1e6f);
    const i32 n = plants->collect_discs(&lo, &hi, discs, 256);
    ASSERT_GT(n, 0);
    int near = 0, inside = 0;
    for (void* at = grass->blocks.first(); at; at = grass->blocks.next(at)) {
        const std::vector<f32> p = positions_of(static_cast<grass_block_t*>(at));
        for (size_t v = 0; v + 2 < p.size(); v += 3)
            for (i32 d = 0; d < n; ++d) {
                const f32 dx = p[v] - discs[d].x, dz = p[v + 2] - discs[d].z;
                const f32 r = discs[d].w;
                if (dx * dx + dz * dz < 4.0f * r * r * 25.0f) ++near;
                if (dx * dx + dz * dz < 0.25f * r * r) ++inside;
            }
    }
    EXPECT_GT(near, 0) << "grass grows around the pines";
    EXPECT_EQ(inside, 0);
}

}  // namespace
