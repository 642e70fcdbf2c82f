// The mission editor's overlay cost per frame on its shipped main window, for 500 objects spread
// over a 5000-unit area seen whole from above: the labels (each object's icon and name laid out
// from the camera's projection) and the lines (orientation arrows, trail bonds, the circles of
// script points and checkpoints, mate links and the wind arrow) into a headless frame buffer.
// "quads" counts the laid-out glyphs and images, so that a fast empty frame shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "actors/actors.h"
#include "bench/bench_host.h"
#include "editor/editor.h"
#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"
#include "testkit/entity_class.h"
#include "testkit/screen_kit.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/gfx_line.h"
#include "tolv/ui_window.h"

namespace {

constexpr u32 object_count = 500;
constexpr f32 area_size = 5000.0f;

const entity_reg_t edit_regs[] = {
    tk_entity_reg<emainhdl_t>("ui.handler.edit.main"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
};

gfx_fbuffer_t* headless_fbuffer()
{
    gfx_device_t* device = host_gfx_find_device("gl", "headless");
    const gfx_pixelformat_t format{32, 24, gfx_pf_game_flags, 1};
    oswindow_t* window = nullptr;
    const bool ready = device && tw_oswindow_init("Tarnwold 3", "game", 100) && tw_gfx_init_devices() &&
                       tw_gfx_device_init(device) && tw_gfx_mode_init(device, -1, 0, false) &&
                       (window = tw_oswindow_create(oswindow_kind_main, nullptr, &format, 800, 600, false));
    return ready ? tw_gfx_fbuffer_create(device, window, &format) : nullptr;
}

// The editor's window with its objects, the camera above the area's middle; made once.
struct edit_scene_t {
    screen_bridge_t* bridge = nullptr;   // a running bridge without a world
    edit_starter_t camera;
    def_pool_t mission;
    emainhdl_t* hdl = nullptr;
    gfx_fbuffer_t* fbuffer = nullptr;

    bool make()
    {
        bench_bind_host();
        if (tw__vfs_mount_device("/", TW_SOURCE_DIR "/data", 0, 0) < 0) return false;
        if (esc_register_loader() == 0) return false;
        for (const entity_reg_t& r : edit_regs)
            if (!entity_register(&r)) return false;
        bridge = new screen_bridge_t(bridge_mode_editor);
        fbuffer = headless_fbuffer();
        if (!bridge->bridge || !fbuffer) return false;
        camera.position = vec3(area_size * 0.5f, 6000.0f, area_size * 0.5f);
        bridge->bridge->scene_camera = host->mm_sys_get_new_anitem(nullptr, static_cast<entity_base_t*>(&camera));
        camera.draw();   // its view's matrices
        ui_window_t* w = ui_window_of(ui_winsert("edit", "menu", 0, "/ui/emain.esc", true));
        hdl = w ? dynamic_cast<emainhdl_t*>(w->get_handler()) : nullptr;
        return hdl && fill();
    }

    // Every placeable kind in turn at numbers of a fixed sequence; trails bonded to the one
    // before, animals paired as mates.
    bool fill()
    {
        if (!hdl->objects.init_mm(sizeof(edit_node_t), 16, &hdl->node_pool)) return false;
        const i32 kinds[] = {0, 1, 2, 4, 5, 6, 7};
        bench_lcg_t lcg;
        char name[32], other[32];
        for (u32 i = 0; i < object_count; ++i) {
            const i32 kind = kinds[i % 7];
            const edit_kind_t* row = edit_kind_of(kind);
            def_obj_t* section = mission.find(row->section, -1, true);
            def_obj_t* record = section ? def_pool_t::new_object(row->record, static_cast<i32>(i)) : nullptr;
            if (!record || !section->add_object(record)) return false;
            const f32 at[3] = {lcg.range(0.0f, area_size), 0.0f, lcg.range(0.0f, area_size)};
            const f32 facing[3] = {lcg.range(-1.0f, 1.0f), 0.0f, lcg.range(-1.0f, 1.0f)};
            std::snprintf(name, sizeof name, "object_%u", i);
            (void)record->set_value("name", name);
            (void)record->set_point("position", at);
            if (row->flags & edit_flag_turns) (void)record->set_point("orientation", facing);
            if (kind == 1) (void)record->set_real("radius", 300.0f);
            if (kind == 6) (void)record->set_real("diameter", 600.0f);
            if (i >= 7) {
                std::snprintf(other, sizeof other, "%s%02u", row->record, i - 7);
                if (kind == 5) (void)record->set_value("bond", other);
                if (kind == 0) (void)record->set_value("mate", other);
            }
            auto* node = static_cast<edit_node_t*>(hdl->objects.append());
            if (!node) return false;
            node->kind = static_cast<u8>(kind);
            node->flags = row->flags;
            node->record = record;
        }
        hdl->world_built = true;
        return true;
    }
};

edit_scene_t* scene()
{
    static edit_scene_t* made = nullptr;
    static bool tried = false;
    if (!tried) {
        tried = true;
        auto* s = new edit_scene_t;
        if (s->make()) made = s;
        else std::printf("the editor scene cannot be made\n");
    }
    return made;
}

void overlay_frame(benchmark::State& state, bool lines)
{
    edit_scene_t* s = scene();
    if (!s) {
        state.SkipWithError("no editor scene");
        return;
    }
    u64 quads = 0;
    for (auto _ : state) {
        s->hdl->draw_labels();
        quads += s->hdl->labels.count;
        if (lines) {
            gfx_frame_begin(s->fbuffer);
            s->hdl->pre_wdraw();
            gfx_frame_end();
            host_gfx_clear_calls();
        }
    }
    state.counters["objects"] = object_count;
    state.counters["quads"] = benchmark::Counter(static_cast<double>(quads), benchmark::Counter::kAvgIterations);
}

void edit_labels(benchmark::State& state)
{
    overlay_frame(state, false);
}
void edit_labels_and_lines(benchmark::State& state)
{
    overlay_frame(state, true);
}

}  // namespace

BENCHMARK(edit_labels)->Unit(benchmark::kMicrosecond);
BENCHMARK(edit_labels_and_lines)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
