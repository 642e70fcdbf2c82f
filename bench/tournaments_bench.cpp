// The tournaments screen's listing over a folder of generated tournaments (10, 100 and 400 files,
// each a mission with an area, goals, six species entries and a gear section, on the shipped game
// definitions): the folder stream, one mapping per file, the sorted list, and each row's best
// score read from its score file. Cases: no score files (each read stops at the missing file), and
// a score file beside every tournament (each read deciphers its score line). "hits" sums the rows
// listed and their scores, so a fast wrong answer shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_host.h"
#include "module/module.h"
#include "testkit/entity_class.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

namespace fs = std::filesystem;

// A tournament of the demo valley; its name varies with n so that the sort has work to do.
std::string tournament_text(u32 n)
{
    char text[2048];
    std::snprintf(text, sizeof text,
                  "general { area = \"demo_hunt\" name = \"Cup %u\" tournament_id = %u random_seed = %u time = 3 "
                  "deadline = 2082758400 briefing = \"Take the best deer.\" author = \"bench\" }\n"
                  "goals { slot0 = \"deer\" }\n"
                  "tournament { a { type = \"deer\" density = 2 } b { type = \"deer\" density = 1 } c { type = \"x\" density = 3 }"
                  " d { type = \"deer\" density = 3 } e { type = \"deer\" density = 0 } f { type = \"deer\" density = 2 } }\n"
                  "gear { rifles = \"*\" \"rifles(30-06_bolt)\" = \"*scope_4x\" }\n",
                  (n * 7919u) % 100000u, n + 1, n);
    return text;
}

const entity_reg_t screen_classes[] = {
    tk_entity_reg<mtournamentshdl_t>("ui.handler.menu.tournaments"), tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),         tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

// A data folder of count tournaments mounted at "/", with the tournaments screen's window on it.
struct tournaments_scene_t {
    c_item_t* window = nullptr;
    mtournamentshdl_t* screen = nullptr;
    fs::path root;

    tournaments_scene_t(u32 count, bool scored)
    {
        bench_bind_host();
        static bool registered = false;
        if (!registered) {
            for (const entity_reg_t& record : screen_classes) (void)entity_register(&record);
            (void)esc_register_loader();
            (void)game_module_data_init();
            registered = true;
        }
        char pattern[] = "/tmp/tarnwold-tournaments-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        fs::create_directories(root / "defs");
        fs::create_directories(root / "ui");
        fs::create_directories(root / "tournaments");
        fs::copy_file(std::string(TW_SOURCE_DIR) + "/data/defs/game.def", root / "defs/game.def");
        fs::copy_file(std::string(TW_SOURCE_DIR) + "/data/ui/mtournaments.esc", root / "ui/mtournaments.esc");
        for (u32 n = 0; n < count; ++n) {
            char name[64];
            std::snprintf(name, sizeof name, "t%04u.def", (n * 7919u) % 10000u);
            std::ofstream(root / "tournaments" / name) << tournament_text(n);
        }
        (void)tw__vfs_mount_device("/", root.c_str(), 10, 0);
        for (u32 n = 0; scored && n < count; ++n) {
            char path[64];
            std::snprintf(path, sizeof path, "/tournaments/t%04u.def", (n * 7919u) % 10000u);
            if (!mtournamentshdl_t::save_score(path, static_cast<i32>(n + 1), nullptr)) std::printf("no score for %s\n", path);
        }
        window = ui_winsert("menu", "tournaments", 0, "/ui/mtournaments.esc", false);
        const ui_window_t* w = ui_window_of(window);
        screen = w ? dynamic_cast<mtournamentshdl_t*>(w->get_handler()) : nullptr;
        if (!screen) std::printf("the tournaments screen does not open\n");
    }
    ~tournaments_scene_t()
    {
        if (window) (void)ui_wremove(window);
        std::error_code error;
        fs::remove_all(root, error);
    }
};

void listing(benchmark::State& state)
{
    tournaments_scene_t scene(static_cast<u32>(state.range(0)), state.range(1) != 0);
    const ui_window_t* w = ui_window_of(scene.window);
    auto* list = w ? dynamic_cast<ui_list_t*>(w->root->find_component(tournaments_list_view, false)) : nullptr;
    i64 hits = 0;
    for (auto _ : state) {
        hits += scene.screen ? scene.screen->list_tournaments() : 0;
        host_messages_reset();
    }
    // The scores the last listing showed, once: "Cup <n>|<score>".
    ui_list_item_t item;
    item.mask = ui_item_pml;
    for (u32 i = 0; list && list->get_item(i, &item); ++i) {
        const char* bar = std::strrchr(item.pml, '|');
        hits += bar ? std::atoi(bar + 1) : 0;
    }
    state.counters["hits"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(listing)->ArgsProduct({{10, 100, 400}, {0, 1}})->ArgNames({"files", "scored"})->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
