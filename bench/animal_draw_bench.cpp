// The frame cost of drawn animals: the game client boots on the built data folder into the front
// end's world (the demo map) on the recording device, and each iteration draws one frame of the
// map from a fixed camera through the world's draw and queue passes at 800 x 600, with 0, 10, 20
// and 40 test animals (the hunter's model as their body) standing in a grid before the camera, all
// in near view. The counter "drawn" is the animals in near view after the frame, so a frame that
// draws none shows. Afterwards the cost of the animals over the empty frame is printed, per frame
// and per animal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "module/entry/game_client.h"
#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"
#include "tests/ai/body/test_animal.h"
#include "tests/support/world_frame.h"
#include "tolv/engine.h"
#include "tolv/entity_item.h"

namespace {

constexpr i32 frame_width = 800;
constexpr i32 frame_height = 600;
constexpr const char* body_model = "/models/hunter/hunter.pba";
const f32 camera[3] = {64.0f, 40.0f, 10.0f};

bool boot()
{
    host_reset_all();
    host_time_use_fixed(1.0f / 60.0f);
    if (!tolv_engine_bind(host_module())) return false;
    tw_vfs_set_fallback_device(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0));
    host_set_binary_dir(TW_BIN_DIR);   // where the model plug-in is found
    tw_cmd_execute("set r_device headless");
    tw_cmd_execute("set r_mode 800x600x32x0");
    tw_cmd_execute("set r_fullscreen 0");
    const char* argv[] = {"tarnwold"};
    host_set_command_line(1, argv);
    dl_ops_t* ops = game_get_dl_ops();
    if (!ops->bind(host_module()) || !ops->start() || !ops->stage(0, 0, 0, 0) || !game_client_ptr) return false;
    for (int i = 0; i < 2; ++i) (void)host_process_frame();
    return game_client_ptr->world != nullptr && game_client_ptr->world->bridge != nullptr;
}

void end_run()
{
    tw_process_terminate_all();
    while (host_process_frame()) {
    }
    host_reset_all();
}

// Animals in rows of ten across the view, 25 units apart, from 150 to 450 units ahead.
bool place_animals(game_world_proc* w, i32 count)
{
    for (i32 i = 0; i < count; ++i) {
        c_item_t* item = entity_item_create_reg(&test_animal_reg);
        if (!item) return false;
        const bool in = w->entity_insert(item) && w->init_eblock(item);
        host->ci_dec_refs(item);   // the world holds its own
        auto* a = in ? dynamic_cast<test_animal_t*>(entity_of(item)) : nullptr;
        if (!a || !a->take_model(body_model)) return false;
        a->stand_at(vec3(camera[0] - 112.5f + 25.0f * static_cast<f32>(i % 10), 0.0f,
                         camera[2] + 150.0f + 100.0f * static_cast<f32>(i / 10)));
    }
    return true;
}

i32 animals_in_near_view(game_world_proc* w)
{
    i32 n = 0;
    for (entity_base_t* e = w->head; e; e = e->proc_next) {
        const auto* a = dynamic_cast<const test_animal_t*>(e);
        if (a && a->view_state == animal_view_near) ++n;
    }
    return n;
}

void draw_frame(game_world_proc* w)
{
    const f32 sky[3] = {0.5f, 0.7f, 0.9f};
    draw_world_frame(w, game_client_ptr->device, game_client_ptr->fbuffer, camera, sky, frame_width, frame_height);
    tw_gfx_swapbuffers(game_client_ptr->fbuffer);
}

void BM_animals_frame(benchmark::State& state)
{
    const std::string documents = std::filesystem::temp_directory_path().string() + "/tarnwold-animal-bench";
    std::filesystem::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    host_messages_echo(false);
    host_gfx_log_frames_only(true);
    const i32 count = static_cast<i32>(state.range(0));
    bool ready = boot() && entity_register(&test_animal_reg);
    game_world_proc* w = ready ? game_client_ptr->world : nullptr;
    ready = ready && place_animals(w, count);
    if (!ready) {
        state.SkipWithError("the client does not boot or the animals cannot be placed");
        entity_unregister(&test_animal_reg);
        end_run();
        return;
    }
    w->bridge->fov = 65.0f;
    draw_frame(w);   // loads the chunks, the materials and the models; the animals come into view
    for (auto _ : state) draw_frame(w);
    state.counters["drawn"] = animals_in_near_view(w);
    end_run();
    entity_unregister(&test_animal_reg);
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
}
BENCHMARK(BM_animals_frame)->Arg(0)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond)->MinTime(1.0)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double empty = reporter.ns["BM_animals_frame/0"];
    for (const char* n : {"10", "20", "40"}) {
        const double t = reporter.ns[std::string("BM_animals_frame/") + n];
        if (empty > 0 && t > 0)
            std::printf("%s animals: %.1f us a frame over the empty frame's %.1f us, %.2f us an animal\n", n,
                        t - empty, empty, (t - empty) / std::atof(n));
    }
    benchmark::Shutdown();
    return 0;
}
