// The HUD's cost per frame on the shipped layout "/ui/ghud.esc": a message in its fade, both
// tips fading, the crosshair fading in, the compass, the wind arrow and text and the clock
// written (the HUD's own work of a frame of play), then the window's frame and its drawing.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_host.h"
#include "testkit/ui_fixture.h"
#include "tolv/esc_block.h"
#include "tolv/ui_draw.h"
#include "ui/ingame/ingame.h"

namespace {

const entity_reg_t hud_regs[] = {
    tk_entity_reg<ghudhdl_t>("ui.handler.ingame.hud"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
    tk_entity_reg<ui_arrow_t>("ui.comp.arrow"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),
    tk_entity_reg<ui_common_frame_t>("ui.comp.common.frame"),
    tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
};

// The shipped HUD window, inserted once.
ghudhdl_t* shipped_hud()
{
    static ghudhdl_t* hud = nullptr;
    if (hud) return hud;
    bench_bind_host();
    if (tw__vfs_mount_device("/", TW_SOURCE_DIR "/data", 0, 0) < 0) std::printf("the data folder does not mount\n");
    if (esc_register_loader() == 0) std::printf("no script loader\n");
    for (const entity_reg_t& r : hud_regs)
        if (!entity_register(&r)) std::printf("%s does not register\n", r.name);
    ui_window_t* w = ui_window_of(ui_winsert("game", "hud", 4, "/ui/ghud.esc", true));
    hud = w ? dynamic_cast<ghudhdl_t*>(w->get_handler()) : nullptr;
    if (!hud) std::printf("the HUD window does not open\n");
    return hud;
}

void hud_frame(benchmark::State& state, bool whole_window)
{
    ghudhdl_t* hud = shipped_hud();
    if (!hud) {
        state.SkipWithError("no HUD");
        return;
    }
    ghud_readings_t readings;
    readings.heading_known = readings.weather_known = true;
    readings.wind_dir = vec3(0.6f, 0.0f, -0.8f);
    readings.wind_class = 2;
    readings.time_of_day = 9.5f * 3600.0f;
    ui_draw_list_t list;
    if (!list.reserve(8192)) state.SkipWithError("no draw list");
    u32 frame = 0;
    const f32 dt = 1.0f / 60.0f;
    for (auto _ : state) {
        if (frame % 240 == 0) {   // every 4 s: a message in its last 4 s, the tips half faded
            hud->message("A buck crossed the clearing downwind of you.", 4.0f);
            hud->tip_time[0] = hud->tip_time[1] = 0.4f;
            hud->show_crosshair(false);
            hud->show_crosshair(true);
        }
        ++frame;
        readings.yaw += 0.25f;
        readings.time_of_day += dt * 10.0f;
        hud->advance(dt);
        hud->show_readouts(readings);
        if (whole_window) {
            ui_windows_process();
            list.clear();
            ui_windows_draw(&list);
        }
        benchmark::DoNotOptimize(hud->message_time);
    }
}

void hud_own_work(benchmark::State& state)
{
    hud_frame(state, false);
}
void hud_window_frame(benchmark::State& state)
{
    hud_frame(state, true);
}

BENCHMARK(hud_own_work);
BENCHMARK(hud_window_frame);

}  // namespace

BENCHMARK_MAIN();
