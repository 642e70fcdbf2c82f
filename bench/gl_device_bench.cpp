// Frames of the demo map: the game client boots on the built data folder into the front end's
// world (the demo map the build writes), and each iteration draws one frame of the map from a
// fixed camera through the world's draw and queue passes at 800 x 600. On the GL device
// (llvmpipe, offscreen) the frame is finished and read back, so its time is what a frame costs
// to become pixels; on the recording device the same frame is only logged. Prints frames per
// second of both beside each other.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "module/entry/game_client.h"
#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/gl_context.h"
#include "platform/host/host.h"
#include "tests/support/world_frame.h"
#include "tolv/engine.h"

namespace {

constexpr i32 frame_width = 800;
constexpr i32 frame_height = 600;

// Boots the client on the device into the front end's world; false when it does not get there.
bool boot(const char* device)
{
    host_reset_all();
    host_time_use_fixed(1.0f / 60.0f);
    if (!tolv_engine_bind(host_module())) return false;
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0));
    host_set_binary_dir(TW_BIN_DIR);   // where the model plug-in is found
    (void)host_gfx_add_gl_device();
    host_gl_set_output(gl_output_t::offscreen);
    const std::string set = std::string("set r_device ") + device;
    tw_cmd_execute(set.c_str());
    tw_cmd_execute("set r_mode 800x600x32x0");
    tw_cmd_execute("set r_fullscreen 0");
    const char* argv[] = {"tarnwold"};
    host_set_command_line(1, argv);
    dl_ops_t* ops = game_get_dl_ops();
    if (!ops->bind(host_module()) || !ops->start() || !ops->stage(0, 0, 0, 0) || !game_client_ptr) return false;
    for (int i = 0; i < 2; ++i) (void)host_process_frame();
    return game_client_ptr->world != nullptr;
}

void end_run()
{
    tw_process_terminate_all();
    while (host_process_frame()) {
    }
    host_reset_all();
}

// One frame from 14 units up at the near edge of the map, looking level across it, shown; on the
// GL device finished and read back.
void draw_frame(game_world_proc* w, bool gl)
{
    const f32 camera[3] = {64, 14, 10};
    const f32 sky[3] = {0.5f, 0.7f, 0.9f};
    draw_world_frame(w, game_client_ptr->device, game_client_ptr->fbuffer, camera, sky, frame_width, frame_height);
    tw_gfx_swapbuffers(game_client_ptr->fbuffer);
    if (gl) {
        const u8* pixels = nullptr;
        i32 width = 0;
        i32 height = 0;
        benchmark::DoNotOptimize(host_gl_read_frame(&pixels, &width, &height));
    }
}

void demo_map_frame(benchmark::State& state, const char* device, bool gl)
{
    const std::string documents = std::filesystem::temp_directory_path().string() + "/tarnwold-gl-bench";
    std::filesystem::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    host_messages_echo(false);
    host_gfx_log_frames_only(true);
    if (!boot(device) || (gl && !host_gl_open())) {
        state.SkipWithError(gl ? "the GL device does not open here" : "the client does not boot");
        end_run();
        return;
    }
    host_gfx_log_frames_only(true);
    game_world_proc* w = game_client_ptr->world;
    draw_frame(w, gl);   // loads the chunks and their materials
    for (auto _ : state) draw_frame(w, gl);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    end_run();
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
}

void BM_demo_map_gl_llvmpipe(benchmark::State& state)
{
    demo_map_frame(state, "mesa", true);
}
void BM_demo_map_recording(benchmark::State& state)
{
    demo_map_frame(state, "headless", false);
}
BENCHMARK(BM_demo_map_gl_llvmpipe)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_demo_map_recording)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Keeps each case's wall time a frame in milliseconds: llvmpipe draws on threads of its own, so
// the processor time of the calling thread would leave most of a GL frame out.
struct wall_time_reporter_t : benchmark::ConsoleReporter {
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate || r.error_occurred) continue;
            std::string name = r.benchmark_name();
            name.resize(name.find('/') == std::string::npos ? name.size() : name.find('/'));
            ms[name] = r.GetAdjustedRealTime();
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    wall_time_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double gl = reporter.ms["BM_demo_map_gl_llvmpipe"];
    const double recording = reporter.ms["BM_demo_map_recording"];
    if (gl > 0 && recording > 0)
        std::printf("demo map at %d x %d: GL device on llvmpipe %.1f ms a frame (%.1f fps), recording device %.3f ms "
                    "a frame; the GL frame costs %.0f times the recorded one\n",
                    frame_width, frame_height, gl, 1000.0 / gl, recording, gl / recording);
    benchmark::Shutdown();
    return 0;
}
