// The front end's level in a running world, on the data this repository ships: the game-support
// script's level controller loads "/scripts/helpers/ui_map.def", whose area in "/defs/game.def"
// names the front end's valley, and the map script places the builder-written valley there. The
// demo map's script, with its static models and pond, is loaded the same way from the shipped
// area pointed at it. The whole boot with such a level is also run with each of its host
// allocations failing once, and the demo valley's mission started from the front end on the
// shipped data with a sample of its allocations failing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "environment/environment.h"
#include "module/base/object_e.h"
#include "module/module.h"
#include "module/game_bridge.h"
#include "tests/data/shipped_data.h"
#include "tests/module/entry/client_fixture.h"
#include "tests/world/map/map_folder_test.h"
#include "tests/world/physics/walker.h"
#include "world/entities/entities.h"
#include "world/map/map_e.h"
#include "world/map/world_map_e.h"

namespace {

std::string source_data(const std::string& path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The demo map's pond as the builder writes it.
std::vector<map_file_t> demo_water_files()
{
    map_source_t s;
    std::vector<map_file_t> files;
    std::string why;
    if (!map_named_source("demo_water", &s) || !map_build(s, &files, &why)) files.clear();
    return files;
}

// The shipped map script and a builder-written map in a host folder of their own, and the
// pond's folder beside it, written once for the program (the allocation sweep mounts them at
// "/maps/demo" and "/maps/demo_water" for each of its many boots).
struct demo_folder_t {
    std::string path;
    std::string water;
    demo_folder_t()
    {
        char pattern[] = "/tmp/tarnwold-demo-map-XXXXXX";
        if (!mkdtemp(pattern)) return;
        path = std::string(pattern) + "/demo";
        water = std::string(pattern) + "/demo_water";
        std::filesystem::create_directories(path);
        std::filesystem::create_directories(water);
        std::ofstream(path + "/world.esc", std::ios::binary) << source_data("/maps/demo/world.esc");
        for (const map_file_t& f : small_map()) std::ofstream(path + "/" + f.name, std::ios::binary) << f.bytes;
        for (const map_file_t& f : demo_water_files()) std::ofstream(water + "/" + f.name, std::ios::binary) << f.bytes;
    }
    ~demo_folder_t()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(std::filesystem::path(path).parent_path(), ec);
    }
};
const demo_folder_t& demo_folder()
{
    static const demo_folder_t folder;
    return folder;
}

// The shipped files the front end's level is made of, its day's sun colours and sky among them.
constexpr const char* level_files[] = {"/scripts/helpers/game_support.esc", "/scripts/helpers/ui_map.def",
                                       "/defs/game.def", "/defs/sun/default.def", "/defs/skies.def",
                                       "/maps/menu/world.esc", "/maps/demo/world.esc"};

class level_load_run_t : public game_client_test_t {
protected:
    // The shipped level files; with on_demo the front end's area names the demo map instead of
    // its valley.
    void write_level_files(bool on_demo)
    {
        for (const char* path : level_files) {
            std::string text = source_data(path);
            ASSERT_FALSE(text.empty()) << path;
            const std::string menu_path = "path = \"/maps/menu\"";
            if (on_demo && std::string(path) == "/defs/game.def") {
                const size_t at = text.find(menu_path);
                ASSERT_NE(at, std::string::npos);
                text.replace(at, menu_path.size(), "path = \"/maps/demo\"");
            }
            write_file(path, text);
        }
    }
};

// The valley behind the menus, as the build writes it: its ground and its static models (the
// windmill, boulders, pines and stumps) are there, and nothing of the level is missing.
TEST_F(level_load_run_t, the_front_end_world_loads_its_valley_from_the_shipped_data)
{
    ASSERT_NO_FATAL_FAILURE(write_level_files(false));
    const char* const shipped[] = {"defs/scenery", "defs/plants", "models/scenery", "materials/scenery",
                                   "materials/plants", "maps/menu"};
    copy_shipped_folders(data_dir, shipped);
    ASSERT_FALSE(HasFatalFailure());
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log_count(msg_message, "level_ctrl: spawning map script /maps/menu/world.esc"), 1);
    for (const log_line_t& line : log_lines()) {
        if (line.level != msg_error) continue;
        for (const char* part : {"level_ctrl", "/maps/", "world.esc", "/defs/", "script", "plant"})
            EXPECT_EQ(line.text.find(part), std::string::npos) << line.text;
    }
    ASSERT_NE(w->bridge, nullptr);
    EXPECT_EQ(w->bridge->mode, bridge_mode_scene);
    EXPECT_STREQ(w->bridge->area_name, "/maps/menu");
    c_item_t* map_item = w->bridge->get(slot_map_script);
    ASSERT_NE(map_item, nullptr);
    auto* map = dynamic_cast<world_map_e*>(static_cast<entity_base_t*>(map_item->data));
    ASSERT_NE(map, nullptr);
    // The clearing's floor lies at y 0 and the mountains rise behind it to the north.
    const vec3 from(3840, 3000, 5000), to(3840, -50, 5000);
    const cd_hit_t* floor = phys_trace(&w->phys, &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->geom, static_cast<const cd_geo_t*>(map->collision));
    EXPECT_NEAR(floor->point.y, 0.0f, 0.5f);
    const vec3 north_from(3840, 5000, 300), north_to(3840, -50, 300);
    const cd_hit_t* mountain = phys_trace(&w->phys, &north_from, &north_to, nullptr, nullptr, 0, 0);
    ASSERT_NE(mountain, nullptr);
    EXPECT_GT(mountain->point.y, 1000.0f);
    // The menu's camera, the player start at (3840, 160, 6600), stands on the south bank
    // above the ground, not in it.
    const vec3 bank_from(3840, 1000, 6600), bank_to(3840, -50, 6600);
    const cd_hit_t* bank = phys_trace(&w->phys, &bank_from, &bank_to, nullptr, nullptr, 0, 0);
    ASSERT_NE(bank, nullptr);
    EXPECT_GT(bank->point.y, 20.0f);
    EXPECT_LT(bank->point.y, 140.0f);
    // The small boulder at (3900, 0, 5900) stands 60 high on the static model server's grid.
    c_item_t* psm_item = w->bridge->get(slot_psm_server);
    ASSERT_NE(psm_item, nullptr);
    const auto* statics = dynamic_cast<const placed_entity_t*>(static_cast<entity_base_t*>(psm_item->data));
    ASSERT_NE(statics, nullptr);
    const vec3 above_boulder(3900, 400, 5900), below_boulder(3900, -50, 5900);
    const cd_hit_t* on_boulder = phys_trace(&w->phys, &above_boulder, &below_boulder, nullptr, nullptr, 0, 0);
    ASSERT_NE(on_boulder, nullptr);
    EXPECT_EQ(on_boulder->geom, statics->geom);
    EXPECT_NEAR(on_boulder->point.y, 60.0f, 0.01f);
}

TEST_F(level_load_run_t, the_front_end_world_loads_the_demo_map_of_the_shipped_data)
{
    ASSERT_NO_FATAL_FAILURE(write_level_files(true));
    for (const map_file_t& f : small_map()) write_file("/maps/demo/" + f.name, f.bytes);
    for (const map_file_t& f : demo_water_files()) write_file("/maps/demo_water/" + f.name, f.bytes);
    // The map script's static models, as the build writes them.
    const char* const scenery[] = {"defs/scenery", "models/scenery", "materials/scenery"};
    copy_shipped_folders(data_dir, scenery);
    ASSERT_FALSE(HasFatalFailure());
    game_world_proc* w = running();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(log_count(msg_message, "level_ctrl: spawning map script /maps/demo/world.esc"), 1);
    // The data folder holds only the level, so the screens and fonts are missing; nothing of
    // the level is.
    for (const log_line_t& line : log_lines()) {
        if (line.level != msg_error) continue;
        for (const char* part : {"level_ctrl", "/maps/", "world.esc", "/defs/", "script"})
            EXPECT_EQ(line.text.find(part), std::string::npos) << line.text;
    }
    ASSERT_NE(w->bridge, nullptr);
    EXPECT_EQ(w->bridge->mode, bridge_mode_scene);
    EXPECT_STREQ(w->bridge->area_name, "/maps/demo");
    EXPECT_STREQ(w->name, "game_world");   // kept through the spawn
    EXPECT_NE(w->bridge->get(slot_level_ctrl), nullptr);
    c_item_t* map_item = w->bridge->get(slot_map_script);
    ASSERT_NE(map_item, nullptr);
    auto* map = dynamic_cast<world_map_e*>(static_cast<entity_base_t*>(map_item->data));
    ASSERT_NE(map, nullptr);
    EXPECT_STREQ(map->get_default_name(), "world");
    EXPECT_EQ(map->chunks.purge_period, 60.0f);
    const def_obj_t* context = game_get_context();
    EXPECT_STREQ(context->get_dvalue("area", "?"), "frontend");
    EXPECT_STREQ(context->get_dvalue("area_name", "?"), "Front end");

    // The ground is there: a trace straight down in the world strikes the map.
    const vec3 from(20.25f, 50, 3.25f), to(20.25f, -50, 3.25f);
    const cd_hit_t* hit = phys_trace(&w->phys, &from, &to, nullptr, nullptr, 0, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->geom, static_cast<const cd_geo_t*>(map->collision));
    EXPECT_NEAR(hit->point.y, map_rolling_height(20.25f, 3.25f), 0.5f);
    // So are the static models: straight down beside the lamp of the post at (30, 5, 30), the
    // trace strikes the post's top, 200 above its foot, on the static model server's grid.
    c_item_t* psm_item = w->bridge->get(slot_psm_server);
    ASSERT_NE(psm_item, nullptr);
    const auto* statics = dynamic_cast<const placed_entity_t*>(static_cast<entity_base_t*>(psm_item->data));
    ASSERT_NE(statics, nullptr);
    const vec3 above_post(34, 400, 30), below_post(34, -50, 30);
    const cd_hit_t* on_post = phys_trace(&w->phys, &above_post, &below_post, nullptr, nullptr, 0, 0);
    ASSERT_NE(on_post, nullptr);
    EXPECT_EQ(on_post->geom, statics->geom);
    EXPECT_NEAR(on_post->point.y, 205.0f, 0.01f);

    // The pond: its surface lies at y 6, and in a hollow of the ground the water is as deep as
    // the surface lies above the ground there.
    c_item_t* water_item = w->bridge->get(slot_water);
    ASSERT_NE(water_item, nullptr);
    auto* water = dynamic_cast<water_t*>(static_cast<entity_base_t*>(water_item->data));
    ASSERT_NE(water, nullptr);
    f32 depth = 0.0f, surface = 0.0f;
    ASSERT_TRUE(water->query_depth(vec3(31, 2, 29), &depth, &surface));
    EXPECT_NEAR(surface, 6.0f, 1e-3f);
    EXPECT_NEAR(depth, 6.0f - map_rolling_height(31, 29), 0.01f);
    EXPECT_FALSE(water->query_depth(vec3(20.25f, 2, 3.25f), &depth, &surface));   // ground above the surface

    // Chunks idle for 20 s stay during a level: the map purges once a minute what lay idle
    // for a minute, so the chunks the trace loaded go at the second pass, two minutes in. The
    // front end's scene draws the map, which keeps what it sees in use: the scene is not drawn
    // here, so that the chunks lie idle.
    w->bridge->draw_enabled = false;
    const u32 unloads = map->chunks.unloads;
    EXPECT_GT(map->chunks.loads, 0u);
    run_frames(20 * 60);
    EXPECT_EQ(map->chunks.unloads, unloads);
    run_frames(110 * 60);
    EXPECT_GT(map->chunks.unloads, unloads);
}

// The boot of a hunt's level, with each host allocation failing once: every failure ends with an
// error of its own and gives back every block (the sweep checks both), and the fixture's
// TearDown finds no process or cache item left.
class level_load_boot_t : public module_fixture_t {
protected:
    void write_level()
    {
        write_file("/scripts/helpers/game_support.esc", source_data("/scripts/helpers/game_support.esc"));
        write_file("/defs/game.def", "map_areas { hunt { name = \"Hunt\" path = \"/maps/demo\" interactive = true\n"
                                     "  avatar = \"/scripts/profiles/player.esc\" weather { clear { default_time = 8 } } } }\n"
                                     "species { deer { index = 2 slot_full = \"/f.mat\" } }\n");
        write_file("/scripts/helpers/ui_map.def",
                   "general { area = \"hunt\" name = \"Sweep\" time = -1 }\n"
                   "goals { bonus_sniper = true bonus_timelimit = true bonus_timelimit_param = 60 slot0 = \"deer\" }\n"
                   "start_positions { p { position = (20, 10, 20) } }\n"
                   "checkpoints { c { diameter = 200 message = \"Ford\" } }\n"
                   "containers { c { type = \"crate\" } }\n");
        write_file("/defs/containers.def", "crate { script = \"/scripts/crate.esc\" }\n");
        write_file("/scripts/crate.esc", "entity \"utility.edit_container\" { }\n");
        write_file("/scripts/profiles/player.esc", "entity \"actors.hunter\" { }\n");
        ASSERT_GE(tw__vfs_mount_device("/maps/demo", demo_folder().path.c_str(), 0, 0), 0);
        ASSERT_GE(tw__vfs_mount_device("/maps/demo_water", demo_folder().water.c_str(), 0, 0), 0);
        write_file("/ui/ghud.esc", "entity \"ui.handler.ingame.hud\" { }\n");
        write_file("/ui/gflash.esc", "entity \"ui.handler.ingame.demo_hud\" { }\n");
    }

    // Loads, boots, runs the frames of the menu's "start" and ends every process.
    bool boot_and_quit()
    {
        if (!load_module()) return false;
        const bool ok = ops->bind(host_module()) && ops->start() && ops->stage(0, 0, 0, 0);
        if (ok) run_frames(2);   // "menu", then its "start" and the load
        shutdown();
        return ok;
    }
};

// The sweeps run in parts (CTest entries of their own), each failing the allocations of one range.
class level_load_boot_sweep_t : public level_load_boot_t, public testing::WithParamInterface<sweep_sample_t> {
protected:
    // Boots on the data folder the build ships, as the program does, starts the demo valley's
    // mission from the front end, runs its first frames and ends every process: false at the
    // first step that fails.
    bool boot_demo_mission_and_quit()
    {
        if (tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0) < 0) return false;
        if (!load_module()) return false;
        const bool ok = ops->bind(host_module()) && ops->start() && ops->stage(0, 0, 0, 0);
        if (ok) {
            run_frames(2);   // "menu", then its "start": the front end
            exec("start /missions/demo_stag.def");
            run_frames(3);   // the mission's level loads, and its first frames run
        }
        shutdown();
        return ok;
    }

    // Sweeps run, each sampled run of the part on a clean host (the fixture's own for the first),
    // until the first failure; the number of allocations, 0 when the first run failed.
    i64 sweep(const std::function<void()>& scene, const std::function<bool()>& run)
    {
        bool first = true;
        const auto clean_host = [this, &first, &scene] {
            if (!first) {
                TearDown();
                SetUp();
            }
            first = false;
            if (scene) scene();
        };
        return fail_each_allocation(clean_host, run, sweep_own_error, GetParam());
    }
};
using level_load_boot_sweep_test_mission = level_load_boot_sweep_t;
using level_load_boot_sweep_demo_mission = level_load_boot_sweep_t;

// A hunt's level from a mission of the test's own over the demo map: every allocation of the
// range is failed once.
TEST_P(level_load_boot_sweep_test_mission, every_failed_allocation_of_a_level_boot_ends_with_a_message_and_leaks_nothing)
{
    bool loaded = false;
    const i64 count = sweep([this] { write_level(); }, [this, &loaded] {
        const bool ok = boot_and_quit();
        if (!loaded) loaded = log_count_containing(msg_message, "spawning map script /maps/demo/world.esc") == 1;
        return ok;
    });
    EXPECT_TRUE(loaded);
    std::printf("a boot into a hunt's level makes %lld host allocations; part %d of %d was failed, each once\n",
                static_cast<long long>(count), GetParam().part + 1, GetParam().parts);
}

// The demo valley's mission on the shipped data, started from the front end as a player starts
// it: every sampled allocation of the range fails with an error of its own.
TEST_P(level_load_boot_sweep_demo_mission, every_failed_allocation_of_the_demo_mission_ends_with_its_own_error)
{
    bool loaded = false;
    const i64 count = sweep(nullptr, [this, &loaded] {
        const bool ok = boot_demo_mission_and_quit();
        if (!loaded) loaded = log_count_containing(msg_message, "spawning map script /maps/demo_hunt/world.esc") == 1;
        return ok;
    });
    EXPECT_TRUE(loaded);
    std::printf("the demo mission's start makes %lld host allocations; every %lldth of part %d of %d was failed\n",
                static_cast<long long>(count), static_cast<long long>(GetParam().stride), GetParam().part + 1,
                GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(part_1_of_2, level_load_boot_sweep_test_mission, testing::Values(sweep_sample_t{0, 2, 1}));
INSTANTIATE_TEST_SUITE_P(part_2_of_2, level_load_boot_sweep_test_mission, testing::Values(sweep_sample_t{1, 2, 1}));
// The demo mission's start makes some 10,600 allocations: every 54th, in two parts.
INSTANTIATE_TEST_SUITE_P(every_54th_part_1_of_2, level_load_boot_sweep_demo_mission, testing::Values(sweep_sample_t{0, 2, 54}));
INSTANTIATE_TEST_SUITE_P(every_54th_part_2_of_2, level_load_boot_sweep_demo_mission, testing::Values(sweep_sample_t{1, 2, 54}));

}  // namespace
