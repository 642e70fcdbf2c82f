// The front end's start: from binding the module (what loading it does first) to the end of the
// first frame that shows the main menu, as the program starts on the data folder the build ships
// ("-project <folder>", headless device at 800 x 600): the module started, its stage 0, and the
// frames of the menu's world (its valley, shadows, shading and navigation) until the main menu's
// window is up and drawn. The host's reset and the processes' end are outside the clock. The
// counter "frames" gives the frames run to the menu.
// Run by hand on a Release build, one thread, pinned: taskset -c 2 frontend_start_bench.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/demo_valley.h"
#include "bench/ratio_reporter.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

bool main_menu_shown()
{
    const ui_window_t* w = ui_window_of(ui_wget("menu", "main"));
    return w && w->visible;
}

void BM_frontend_start(benchmark::State& state)
{
    const std::string home = std::filesystem::temp_directory_path().string() + "/tarnwold-frontend-bench";
    std::filesystem::create_directories(home);
    setenv("XDG_DOCUMENTS_DIR", home.c_str(), 1);
    host_messages_echo(false);
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        host_reset_all();
        host_time_use_fixed(1.0f / 60.0f);
        const bool bound = tolv_engine_bind(host_module());
        tw_vfs_set_fallback_device(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0));
        host_set_binary_dir(TW_BIN_DIR);
        tw_cmd_execute("set r_device headless");
        const char* argv[] = {"-project", TW_BIN_DIR "/data"};
        host_set_command_line(2, argv);
        state.ResumeTiming();
        dl_ops_t* ops = game_get_dl_ops();
        if (!bound || !ops->bind(host_module()) || !ops->start() || !ops->stage(0, 0, 0, 0)) {
            state.SkipWithError("the module does not start");
            break;
        }
        frames = 0;
        while (!main_menu_shown() && frames < 300) {
            (void)host_process_frame();
            ++frames;
        }
        (void)host_process_frame();   // the first frame that draws the menu
        ++frames;
        state.PauseTiming();
        if (!main_menu_shown()) state.SkipWithError("the main menu does not show");
        bench_end_run();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
}
// One start a run, seven runs: the first is the process's first start (files read from the disk's
// cache, the C library's heap grown), the median the start of a warm process.
BENCHMARK(BM_frontend_start)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(7);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
