// The front end on the data the build ships (the build's data folder mounted at "/", as the
// program reads it): "menu" starts the front end's world on its valley, whose map script holds
// the player start and the camera starter; after five loading frames the scene is drawn from
// that player start, on the south bank looking north.
#include <string>

#include "actors/starters/ui_starter.h"
#include "module/module.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/support/gfx_target.h"

namespace {

class starters_shipped_data_t : public game_client_test_t {};

TEST_F(starters_shipped_data_t, the_front_end_draws_its_valley_from_its_player_start_after_five_loading_frames)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot();
    host_messages_reset();
    run_frames(2);   // "menu", then its "start" and the level
    game_world_proc* w = world();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->bridge, nullptr);
    c_item_t* camera = w->bridge->scene_camera;
    auto* s = camera ? dynamic_cast<ui_starter_t*>(static_cast<entity_base_t*>(camera->data)) : nullptr;
    ASSERT_NE(s, nullptr) << "the front end is seen through its camera starter";
    EXPECT_NE(w->bridge->find_window("menu", "main"), nullptr);
    int frames = 0;
    for (; frames < 10 && s->loading != ui_starter_idle; ++frames) run_frames(1);
    // The level's own frame may have drawn the first loading frame already.
    EXPECT_LE(frames, 5);
    EXPECT_GE(frames, 4);
    ASSERT_EQ(s->loading, ui_starter_idle);
    EXPECT_FALSE(game_world_frozen());
    EXPECT_EQ(s->position, vec3(3840, 160, 6600));
    EXPECT_EQ(s->angles, vec3(-8, 0, 0));

    host_gfx_clear_calls();
    host_gfx_clear_meshes();
    run_frames(1);
    bool from_start = false;
    for (const std::string& call : calls_starting("gfx_matrix_load("))
        from_start = from_start || call.find(", 0, 3840.0 160.0 6600.0)") != std::string::npos;
    EXPECT_TRUE(from_start) << "the scene's camera stands on the player start";
    // The valley's terrain is among the meshes drawn: its positions lie on the 7680 x 7680 map,
    // between the clearing's floor and the mountains' tops.
    bool terrain = false;
    for (i32 i = 0; i < host_gfx_mesh_count() && !terrain; ++i) {
        const host_gfx_mesh_t* mesh = host_gfx_mesh(i);
        if (!mesh || mesh->positions.size() < 9) continue;
        bool on_map = true;
        for (size_t v = 0; v + 2 < mesh->positions.size() && on_map; v += 3)
            on_map = mesh->positions[v] >= 0.0f && mesh->positions[v] <= 7680.0f && mesh->positions[v + 2] >= 0.0f &&
                     mesh->positions[v + 2] <= 7680.0f && mesh->positions[v + 1] >= 0.0f && mesh->positions[v + 1] < 2500.0f;
        terrain = on_map;
    }
    EXPECT_TRUE(terrain) << "no mesh of the valley's ground was drawn";
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
