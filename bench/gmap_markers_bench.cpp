// The area map's icon update with 200 markers over the shipped layout "/ui/gmap.esc": the work
// of one of its 20 updates a second (every marker that follows an entity placed again, half of
// them moving hunters and riders, half animals), the window's frame and drawing beside it, and
// the full rebuild that F7 and F8 cost.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_host.h"
#include "module/base/object_e.h"
#include "module/module.h"
#include "testkit/entity_class.h"
#include "rules/level/level_ctrl.h"
#include "tolv/entity_item.h"
#include "tolv/esc_block.h"
#include "tolv/ui_draw.h"
#include "ui/ingame/ingame.h"

namespace {

constexpr int marker_count = 200;

const entity_reg_t map_regs[] = {
    tk_entity_reg<gmaphdl_t>("ui.handler.ingame.map"), tk_entity_reg<ui_group_e>("ui.comp.group"),
    tk_entity_reg<ui_text_t>("ui.comp.text"),          tk_entity_reg<level_ctrl_t>("bench.gmap.level"),
    tk_entity_reg<object_e>("bench.gmap.thing"),
};

struct map_scene_t {
    gmaphdl_t* map = nullptr;
    object_e* things[marker_count] = {};
};

// A bridge with a level controller of 200 markers, each on an entity of its own, and the
// shipped map window shown over the demo valley's world window; made once.
map_scene_t* scene()
{
    static map_scene_t made;
    static bool tried = false;
    if (tried) return made.map ? &made : nullptr;
    tried = true;
    bench_bind_host();
    if (tw__vfs_mount_device("/", TW_SOURCE_DIR "/data", 0, 0) < 0) std::printf("the data folder does not mount\n");
    if (esc_register_loader() == 0) std::printf("no script loader\n");
    for (const entity_reg_t& r : map_regs)
        if (!entity_register(&r)) std::printf("%s does not register\n", r.name);
    if (game_module_data_init() < 1) std::printf("no module data\n");
    game_bridge_t* bridge = game_bridge_t::create(nullptr);
    c_item_t* level_item = entity_item_create("bench.gmap.level");
    auto* level = dynamic_cast<level_ctrl_t*>(entity_of(level_item));
    if (!bridge || !level || !bridge->register_slot(slot_level_ctrl, level_item)) {
        std::printf("no level controller\n");
        return nullptr;
    }
    bridge->flags |= bridge_flag_show_animals;
    if (def_obj_t* context = game_get_context()) (void)context->set_value("area", "demo_hunt");
    bench_lcg_t random;
    for (int i = 0; i < marker_count; ++i) {
        c_item_t* thing = entity_item_create("bench.gmap.thing");
        made.things[i] = dynamic_cast<object_e*>(entity_of(thing));
        if (!made.things[i]) return nullptr;
        made.things[i]->position = vec3(random.range(0, 5120), 0, random.range(0, 5120));
        const u8 kind = i % 2 == 0 ? 2 : 3;
        (void)level->add_marker(made.things[i]->position, "/materials/ui/icon/m_hunter.mat", kind, thing);
        host->ci_dec_refs(thing);   // the marker holds it
    }
    ui_window_t* w = ui_window_of(ui_winsert("map", "game_map", 116, "/ui/gmap.esc", true));
    made.map = w ? dynamic_cast<gmaphdl_t*>(w->get_handler()) : nullptr;
    if (!made.map) std::printf("the map window does not open\n");
    return made.map ? &made : nullptr;
}

// Every entity takes a step, as between two updates.
void move_things(map_scene_t* s, u32 round)
{
    for (int i = 0; i < marker_count; ++i) {
        s->things[i]->position.x = static_cast<f32>((i * 37 + round * 3) % 5120);
        s->things[i]->position.z = static_cast<f32>((i * 91 + round * 5) % 5120);
    }
}

void icon_update(benchmark::State& state)
{
    map_scene_t* s = scene();
    if (!s) {
        state.SkipWithError("no map");
        return;
    }
    u32 round = 0;
    for (auto _ : state) {
        move_things(s, ++round);
        s->map->update_icons();
        benchmark::DoNotOptimize(s->map->panel[0]);
    }
    state.SetItemsProcessed(state.iterations() * marker_count);
}

void icon_update_and_draw(benchmark::State& state)
{
    map_scene_t* s = scene();
    if (!s) {
        state.SkipWithError("no map");
        return;
    }
    ui_draw_list_t list;
    if (!list.reserve(16384)) state.SkipWithError("no draw list");
    u32 round = 0;
    for (auto _ : state) {
        move_things(s, ++round);
        s->map->update_icons();
        ui_windows_process();
        list.clear();
        ui_windows_draw(&list);
    }
}

void icon_rebuild(benchmark::State& state)
{
    map_scene_t* s = scene();
    if (!s) {
        state.SkipWithError("no map");
        return;
    }
    for (auto _ : state) {
        s->map->build_icons();
        s->map->update_icons();
    }
}

BENCHMARK(icon_update);
BENCHMARK(icon_update_and_draw);
BENCHMARK(icon_rebuild);

}  // namespace

BENCHMARK_MAIN();
