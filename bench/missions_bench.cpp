// The missions screen's cost over a folder of generated missions (50, 200 and 800 files, each
// with an area, goals, three checkpoints, four animals and a gear section, on the shipped game,
// equipment and player definitions): the listing (folder stream, one mapping per file, the sorted
// list) and the summary of every mission in turn (mapping, summary, gear copy and preselection,
// gear summary), as the player's selection runs it. "hits" counts the missions listed and
// summarised, so a fast wrong answer shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_host.h"
#include "module/base/cache_item.h"
#include "module/module.h"
#include "testkit/entity_class.h"
#include "tolv/def_pool.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_window.h"
#include "ui/menus/gear/gear_readers.h"
#include "ui/menus/menus.h"

namespace {

namespace fs = std::filesystem;

// A mission of the demo valley; its name and area vary with n so that the sort has work to do.
std::string mission_text(u32 n)
{
    char text[2048];
    std::snprintf(text, sizeof text,
                  "general { area = \"%s\" name = \"Mission %u\" time = %u briefing = \"Stalk the stag.\" author = \"bench\" }\n"
                  "goals { slot0 = \"deer\" slot1 = \"*\" bonus_sniper = true bonus_timelimit = true "
                  "bonus_timelimit_param = %u bonus_stealth = true }\n"
                  "checkpoints { a { diameter = 300 } b { diameter = 300 } c { diameter = 300 } }\n"
                  "animals { s { species = \"deer\" bonus_tag = true } d { species = \"deer\" } e { } f { } }\n"
                  "gear { rifles = \"*\" \"rifles(30-06_bolt)\" = \"*scope_4x\" items = \"+\" secondary_slot = true }\n",
                  n % 2 ? "demo_hunt" : "frontend", (n * 7919u) % 100000u, n % 17u, 60u * (n % 30u));
    return text;
}

void copy_shipped(const fs::path& root, const char* path)
{
    std::error_code error;
    fs::create_directories((root / ("." + std::string(path))).parent_path(), error);
    fs::copy_file(std::string(TW_SOURCE_DIR) + "/data" + path, root / ("." + std::string(path)),
                  fs::copy_options::overwrite_existing, error);
}

const entity_reg_t screen_classes[] = {
    tk_entity_reg<mmissionshdl_t>("ui.handler.menu.missions"), tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

// A data folder of count missions mounted at "/", with the missions screen's window open on it.
struct missions_scene_t {
    c_item_t* window = nullptr;
    mmissionshdl_t* screen = nullptr;
    i32 device = -1;
    fs::path root;

    explicit missions_scene_t(u32 count)
    {
        bench_bind_host();
        static bool registered = false;
        if (!registered) {
            for (const entity_reg_t& record : screen_classes) (void)entity_register(&record);
            (void)esc_register_loader();
            (void)game_module_data_init();
            registered = true;
        }
        char pattern[] = "/tmp/tarnwold-missions-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        for (const char* path : {"/defs/game.def", "/defs/equipment.def", "/defs/equipment_bases.def", "/defs/player.def",
                                 "/ui/mmissions.esc"})
            copy_shipped(root, path);
        fs::create_directories(root / "missions");
        for (u32 n = 0; n < count; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "m%04u.def", (n * 7919u) % 10000u);
            std::ofstream(root / "missions" / name) << mission_text(n);
        }
        device = tw__vfs_mount_device("/", root.c_str(), 10, 0);
        window = ui_winsert("menu", "user_missions", 0, "/ui/mmissions.esc", false);
        const ui_window_t* w = ui_window_of(window);
        screen = w ? dynamic_cast<mmissionshdl_t*>(w->get_handler()) : nullptr;
        if (!screen) std::printf("the missions screen does not open\n");
    }
    ~missions_scene_t()
    {
        if (window) (void)ui_wremove(window);
        std::error_code error;
        fs::remove_all(root, error);
    }
};

void listing(benchmark::State& state)
{
    missions_scene_t scene(static_cast<u32>(state.range(0)));
    i64 listed = 0;
    for (auto _ : state) listed += scene.screen ? scene.screen->list_missions() : 0;
    state.counters["hits"] = static_cast<double>(listed) / static_cast<double>(state.iterations());
}

void summaries(benchmark::State& state)
{
    missions_scene_t scene(static_cast<u32>(state.range(0)));
    if (scene.screen) (void)scene.screen->list_missions();
    const ui_window_t* w = ui_window_of(scene.window);
    auto* list = w ? dynamic_cast<ui_list_t*>(w->root->find_component(missions_list_view, false)) : nullptr;
    res_lock_t defs("/defs/game.def", 0xa00);
    i64 shown = 0;
    for (auto _ : state) {
        ui_list_item_t item;
        item.mask = ui_item_text;
        for (u32 i = 0; list && list->get_item(i, &item); ++i) {
            res_lock_t mission(item.text, 0xa00);
            const def_pool_t* pool = mission.get<def_pool_t>();
            if (!pool) continue;
            (void)take_file_gear(pool);
            mmissionshdl_t::show_gear_summary(scene.window);
            mmissionshdl_t::show_summary(scene.window, defs.get<def_pool_t>(), pool);
            ++shown;
        }
        host_messages_reset();
    }
    state.counters["hits"] = static_cast<double>(shown) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(listing)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
BENCHMARK(summaries)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
