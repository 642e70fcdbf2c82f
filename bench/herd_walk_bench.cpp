// A herd walked into on the GL device: the demo hunt with 50 deer grazing 1200 units ahead of the
// hunter, turned away from him. The program starts on the data folder the build ships with the
// GL device (Mesa's llvmpipe, offscreen, 800 x 600, fixed 60 Hz frames), runs the front end to
// its main menu, starts the mission from the console and, once the loading screen is gone, walks
// the hunter towards the herd ("in_press W") for ten seconds while the deer sense him and run.
// Each frame is timed in processor time of the game's thread and of the whole process (the
// driver's threads included) and on the wall clock; the main prints them over each half second
// with the deer running then (faster than 300 units a second). The frames that take a screenshot
// (at the start of the walk, at its third and sixth second and at its end) pay for reading back
// and writing the picture, which no other frame does: they are left out of the figures of their
// half second and printed apart. The pictures land in the run's home, which the main names.
// Run by hand on a Release build: herd_walk_bench.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "bench/demo_valley.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr int herd = 50;
constexpr int walk_frames = 600;
constexpr int report_every = 30;
constexpr f32 running_speed = 300.0f;
const int screenshot_frames[] = {1, 180, 360, 600};

struct frame_t {
    double thread_ms, cpu_ms, wall_ms;
    int running;
    bool screenshot;   // the frame wrote a screenshot
};
std::vector<frame_t> frames;
std::string home;

int running_deer(const ai_environment_t* ai)
{
    int n = 0;
    for (u32 i = 0; ai && i < ai->animal_count; ++i) {
        const auto* a = dynamic_cast<const ai_simple_t*>(static_cast<entity_base_t*>(ai->animal_item(i)->data));
        n += a && a->speed > running_speed ? 1 : 0;
    }
    return n;
}

// The pictures written in the run's home so far (its game folder's "screenshots").
size_t screenshots_written()
{
    std::error_code ec;
    size_t n = 0;
    for (std::filesystem::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
        n += it->path().extension() == ".png" ? 1 : 0;
    return n;
}

void BM_herd_walk_gl(benchmark::State& state)
{
    home = std::filesystem::temp_directory_path().string() + "/tarnwold-herd-walk";
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    std::filesystem::create_directories(home + "/missions");
    const auto place = [](int i, int* x, int* z) {
        *x = 1420 + 80 * (i % 8);
        *z = 1460 + 80 * (i / 8);
    };
    std::ofstream(home + "/missions/herd.def") << bench_herd_mission(herd, place, [](int) { return "(-1, 0, -1)"; });
    host_messages_echo(false);
    for (auto _ : state) {
        if (!bench_boot("mesa", home.c_str()) || tw__vfs_mount_device("/bench", home.c_str(), 0, 0) < 0) {
            state.SkipWithError("the module does not start on the GL device");
            break;
        }
        for (int i = 0; i < 300 && !(ui_window_of(ui_wget("menu", "main")) && !ui_get_splash()); ++i)
            (void)host_process_frame();
        tw_cmd_execute("start /bench/missions/herd.def");
        for (int i = 0; i < 600; ++i) {
            (void)host_process_frame();
            const game_world_proc* w = game_client_ptr ? game_client_ptr->world : nullptr;
            if (w && w->bridge && w->bridge->scene_ready && !ui_get_splash()) break;
        }
        const game_world_proc* w = game_client_ptr ? game_client_ptr->world : nullptr;
        const ai_environment_t* ai = w ? ai_environment_of(w->bridge) : nullptr;
        if (!ai || ai->animal_count != static_cast<u32>(herd)) {
            state.SkipWithError("the mission's herd is missing");
            bench_end_run();
            break;
        }
        tw_cmd_execute("in_press W");
        frames.clear();
        size_t pictures = screenshots_written();
        for (int f = 1; f <= walk_frames; ++f) {
            if (std::find(std::begin(screenshot_frames), std::end(screenshot_frames), f) != std::end(screenshot_frames))
                tw_cmd_execute("screenshot");
            const double c0 = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID);
            const double t0 = bench_clock_ms(CLOCK_THREAD_CPUTIME_ID), w0 = bench_wall_ms();
            (void)host_process_frame();
            const double thread = bench_clock_ms(CLOCK_THREAD_CPUTIME_ID) - t0;
            const double cpu = bench_clock_ms(CLOCK_PROCESS_CPUTIME_ID) - c0;
            const double wall = bench_wall_ms() - w0;
            // The frame that wrote a picture, whichever frame after the command that is.
            const size_t now = screenshots_written();
            frames.push_back({thread, cpu, wall, running_deer(ai), now > pictures});
            pictures = now;
        }
        tw_cmd_execute("in_release W");
        bench_end_run();
    }
}
BENCHMARK(BM_herd_walk_gl)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (!frames.empty()) {
        std::printf("\n%d deer walked into on the GL device, %zu frames (screenshots in %s)\n", herd, frames.size(),
                    home.c_str());
        std::printf("  frames     running  thread ms mean/max   cpu ms mean/max   wall ms mean/max  (screenshot frames left out)\n");
        for (size_t first = 0; first < frames.size(); first += report_every) {
            const size_t last = std::min(frames.size(), first + report_every);
            double sum[3] = {}, top[3] = {};
            int n = 0;
            for (size_t i = first; i < last; ++i) {
                if (frames[i].screenshot) continue;
                const double v[3] = {frames[i].thread_ms, frames[i].cpu_ms, frames[i].wall_ms};
                for (int k = 0; k < 3; ++k) {
                    sum[k] += v[k];
                    top[k] = std::max(top[k], v[k]);
                }
                ++n;
            }
            if (n == 0) continue;
            std::printf("  %3zu-%3zu  %7d  %8.1f %8.1f  %8.1f %8.1f  %8.1f %8.1f\n", first + 1, last,
                        frames[last - 1].running, sum[0] / n, top[0], sum[1] / n, top[1], sum[2] / n, top[2]);
        }
        std::printf("  screenshot frames (thread / cpu / wall ms):");
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i].screenshot)
                std::printf(" %zu: %.1f / %.1f / %.1f", i + 1, frames[i].thread_ms, frames[i].cpu_ms, frames[i].wall_ms);
        std::printf("\n");
    }
    benchmark::Shutdown();
    return 0;
}
