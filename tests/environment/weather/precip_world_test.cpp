// Rain in a running world: the environment's child draws its drops around the scene's camera
// through the world's queues into the recording back end without allocating, nothing while off, puts a drop that
// falls into the environment's area back on the top, and a level's area lists itself with the
// environment.
#include <string>

#include "environment/weather/env_processor.h"
#include "environment/weather/env_rain.h"
#include "environment/weather/env_snow.h"
#include "environment/weather/no_weather_area.h"
#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "module/base/cache_item.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/c_item.h"
#include "tolv/gfx_view.h"
#include "module/base/object_e.h"

namespace {

// An environment with rain of 300 drops, an area of half size 100 at the box's centre, and a
// player start at (0, 100, 0) that serves as the camera (looking along -z): the box centre is
// one unit ahead plus the range along the view, (0, 100, -401).
const char* const rain_script = "entity \"env.processor\" {\n"
                                "  entity \"env.rain\" { evalues { \"item_count\" : \"300\"\n"
                                "    \"material_name\" : \"/materials/rain.mat\" \"rain_sound\" : \"/sounds/rain.ogg\" } }\n"
                                "}\n"
                                "entity \"env.no_weather_area\" { evalues { \"position\" : \"0 100 -401\"\n"
                                "  \"width\" : \"4\" \"height\" : \"4\" \"depth\" : \"4\" } }\n"
                                "entity \"player_start\" { evalues { \"position\" : \"0 100 0\" } }\n";

class precip_world_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        write_file("/scripts/rain.esc", rain_script);
        write_file("/materials/rain.mat", "material { shader = \"unlit_blob\" diffuse = [1, 1, 1, 0.5] }\n");
        write_file("/sounds/rain.ogg", ogg_of_silence(44100));
        w = running();
        ASSERT_NE(w, nullptr);
        c_item_t* item = spawn_initialised("/scripts/rain.esc");
        ASSERT_NE(item, nullptr);
        env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(item->data));
        ASSERT_NE(env, nullptr);
        ASSERT_NE(env->rain_item, nullptr);
        rain = dynamic_cast<env_rain_t*>(static_cast<entity_base_t*>(env->rain_item->data));
        ASSERT_NE(rain, nullptr);
        // The block in script order: the environment, its rain, the area, the start.
        entity_base_t* start = nullptr;
        for (entity_base_t* e = static_cast<entity_base_t*>(item->data); e; e = e->block_next) {
            if (dynamic_cast<const no_weather_area_t*>(e)) area_item = e->item;
            if (std::string(e->reg->name) == "player_start") start = e;
        }
        ASSERT_NE(area_item, nullptr);
        ASSERT_NE(start, nullptr);
        viewer = dynamic_cast<object_e*>(start);
        ASSERT_NE(viewer, nullptr);
        host->ci_inc_refs(start->item);
        item_ref_reset(&w->bridge->camera_override);
        w->bridge->camera_override = start->item;   // the bridge's counted reference
    }

    // Renders one scene; the meshes of the rain's drops (as many vertices as it drew).
    int rain_meshes()
    {
        host_gfx_clear_meshes();
        w->render_scene(game_client_ptr->fbuffer);
        int found = 0;
        for (i32 i = 0; i < host_gfx_mesh_count(); ++i) {
            const host_gfx_mesh_t* m = host_gfx_mesh(i);
            if (rain->vertex_count > 0 && m->positions.size() == 3u * rain->vertex_count) ++found;
        }
        return found;
    }

    game_world_proc* w = nullptr;
    env_processor_t* env = nullptr;
    env_rain_t* rain = nullptr;
    c_item_t* area_item = nullptr;
    object_e* viewer = nullptr;   // the player start the scene is seen from
};

TEST_F(precip_world_t, rain_is_drawn_around_the_camera_only_while_on)
{
    EXPECT_EQ(env->area_count, 1u) << "the area lists itself with the environment";
    rain->set_intensity(1.0f);
    EXPECT_EQ(rain_meshes(), 1);
    EXPECT_EQ(rain->vertex_count, 900u);
    EXPECT_TRUE(rain->last_centre == vec3(0.0f, 100.0f, -401.0f));
    // After the first frames the drops are moved and drawn without a single allocation.
    (void)rain_meshes();
    host_memory_fail_nth(1);
    for (int i = 0; i < 3; ++i) w->render_scene(game_client_ptr->fbuffer);
    void* probe = tw_mem_sys_alloc(16);
    EXPECT_EQ(probe, nullptr) << "a frame allocated";
    tw_mem_sys_free(probe);
    host_memory_fail_nth(0);

    rain->set_intensity(0.005f);
    EXPECT_EQ(rain_meshes(), 0);
    EXPECT_EQ(rain->vertex_count, 0u);
}

// The box stands in front of the viewer however he turns: the camera looks along its -z, so a
// start turned by yaw 90 looks along -x and the box centre is one unit ahead plus the range along
// the view, (-401, 100, 0); from the scene's camera a sphere there is in view, one mirrored behind
// the viewer is not.
TEST_F(precip_world_t, the_box_stands_in_front_of_a_turned_viewer)
{
    struct turn_case_t {
        const char* name;
        vec3 angles;
        vec3 centre;
    };
    const turn_case_t turns[] = {
        {"ahead", {0, 0, 0}, {0, 100, -401}},
        {"turned_left", {0, 90, 0}, {-401, 100, 0}},
        {"turned_right", {0, -90, 0}, {401, 100, 0}},
        {"turned_round", {0, 180, 0}, {0, 100, 401}},
    };
    rain->set_intensity(1.0f);
    for (const turn_case_t& c : turns) {
        SCOPED_TRACE(c.name);
        viewer->angles = c.angles;
        rain->first_frame = true;
        EXPECT_EQ(rain_meshes(), 1);
        EXPECT_NEAR(rain->last_centre.x, c.centre.x, 1e-3f);
        EXPECT_NEAR(rain->last_centre.y, c.centre.y, 1e-3f);
        EXPECT_NEAR(rain->last_centre.z, c.centre.z, 1e-3f);
        const gfx_view_t view{10.0f, 10000.0f, 90.0f, 0, 0, 1024, 768};
        ASSERT_TRUE(gfx_view_push(&view));
        const f32 in_front[3] = {c.centre.x, c.centre.y, c.centre.z};
        const f32 behind[3] = {-c.centre.x, c.centre.y, -c.centre.z};   // mirrored through the eye
        EXPECT_TRUE(gfx_sphere_visible(in_front, 10.0f));
        EXPECT_FALSE(gfx_sphere_visible(behind, 10.0f));
        (void)gfx_view_pop();
    }
}

// The environment's current area holds the box centre: a drop there goes back to the top.
TEST_F(precip_world_t, a_drop_in_the_environments_area_goes_back_to_the_top)
{
    host->ci_inc_refs(area_item);
    item_ref_reset(&env->current_area);
    env->current_area = area_item;
    rain->set_intensity(1.0f);
    rain->drops[0].p = vec3(0.0f, 0.0f, 0.0f);
    rain->drops[1].p = vec3(300.0f, 0.0f, 0.0f);
    EXPECT_EQ(rain_meshes(), 1);
    EXPECT_EQ(rain->drops[0].p.y, 200.0f);
    EXPECT_LE(rain->drops[1].p.y, 0.0f) << "beside the area a drop only falls";
    EXPECT_EQ(rain->drops[1].p.x, 300.0f);
}

}  // namespace

namespace {

class precip_shipped_t : public game_client_test_t {};

// "map demo_hunt" on the build's data folder: the environment's rain and snow have their
// materials and the rain its looping sound, without an error on the way.
TEST_F(precip_shipped_t, the_demo_valley_has_rain_and_snow_with_their_materials_and_sound)
{
    ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
    boot();
    run_frames(2);
    host_messages_reset();
    exec("map demo_hunt");
    run_frames(3);
    game_world_proc* w = world();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->bridge, nullptr);
    c_item_t* item = w->bridge->get(slot_environment);
    ASSERT_NE(item, nullptr);
    auto* env = dynamic_cast<env_processor_t*>(static_cast<entity_base_t*>(item->data));
    ASSERT_NE(env, nullptr);
    ASSERT_NE(env->rain_item, nullptr);
    ASSERT_NE(env->snow_item, nullptr);
    const auto* rain = dynamic_cast<const env_rain_t*>(static_cast<entity_base_t*>(env->rain_item->data));
    const auto* snow = dynamic_cast<const env_snow_t*>(static_cast<entity_base_t*>(env->snow_item->data));
    ASSERT_NE(rain, nullptr);
    ASSERT_NE(snow, nullptr);
    EXPECT_NE(rain->material, nullptr);
    EXPECT_NE(snow->material, nullptr);
    EXPECT_NE(rain->sound, 0);
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
