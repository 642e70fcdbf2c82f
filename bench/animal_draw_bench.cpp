// The frame cost of drawn animals. The game client boots on the built data folder on the recording
// device (its call log off once booted) and enters the demo valley ("map demo_hunt"); test animals
// of the first shipped species (loaded from "/defs/game.def") stand in a grid before a fixed
// camera. Each iteration is one frame of the animals alone at 800 x 600: every animal's pre-draw
// (the blob shadow) and draw (view state, model queued, effects), then the queue pass that
// renders what they queued. Cases: 10, 20 and 40 animals 150 to 450 units away (near view), and
// as many 2000 to 2300 units away (far view). The counter "shown" is the animals in the view
// state the case expects after the frame, so a frame that draws none shows. Processor time per
// frame, the median of three runs; the main prints each case's frame and instructions a frame
// (bench/frame_counter.h) and the growth per animal of each view.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/demo_valley.h"
#include "bench/frame_counter.h"
#include "module/base/cache_item.h"
#include "module/entry/game_client.h"
#include "module/game_world_proc.h"
#include "platform/host/gfx_devices.h"
#include "platform/host/host.h"
#include "tests/ai/body/test_animal.h"
#include "tolv/gfx_view.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"

namespace {

constexpr i32 frame_width = 800;
constexpr i32 frame_height = 600;
vec3 camera(2560.0f, 0.0f, 1000.0f);   // 40 units over the valley floor, looking along +z

bool boot()
{
    game_world_proc* w = bench_enter_demo_valley({"set r_mode 800x600x32x0", "set r_fullscreen 0"});
    if (!w) return false;
    const vec3 above(camera.x, 5000.0f, camera.z), below(camera.x, -5000.0f, camera.z);
    const cd_hit_t* floor = phys_trace(&w->phys, &above, &below, nullptr, nullptr, 0, 0);
    if (!floor) return false;
    camera.y = floor->point.y + 40.0f;
    return true;
}

// Animals in rows of ten across the view, 25 units apart, rows 100 units apart from distance
// on, each of the first gender of the first species.
bool place_animals(game_world_proc* w, i32 count, f32 distance, std::vector<test_animal_t*>* out)
{
    res_lock_t game_def("/defs/game.def", 0xa00);
    const auto* pool = game_def.get<const def_pool_t>();
    const def_obj_t* species = pool ? pool->find("species") : nullptr;
    const def_obj_t* kind = species && species->count() > 0 ? species->get(0) : nullptr;
    const def_obj_t* gender = kind && kind->count() > 0 ? kind->get(0) : nullptr;
    if (!gender) return false;
    for (i32 i = 0; i < count; ++i) {
        const f32 x = camera.x - 112.5f + 25.0f * static_cast<f32>(i % 10);
        const f32 z = camera.z + distance + 100.0f * static_cast<f32>(i / 10);
        char text[256];
        std::snprintf(text, sizeof text, "animal { position = (%f, 0, %f) species = \"%s\" type = \"%s\" score = 1 weight = 1 }",
                      x, z, kind->get_name(), gender->get_name());
        def_pool_t instance;
        if (!instance.read_from(text, static_cast<i32>(std::strlen(text)), "instance")) return false;
        c_item_t* item = entity_item_create_reg(&test_animal_reg);
        if (!item) return false;
        const bool in = w->entity_insert(item) && w->init_eblock(item);
        host->ci_dec_refs(item);   // the world holds its own
        auto* a = in ? dynamic_cast<test_animal_t*>(entity_of(item)) : nullptr;
        if (!a || !a->load_definition(0, instance.find("animal"), gender, pool)) return false;
        out->push_back(a);
    }
    return true;
}

// One frame of the animals alone, seen from the camera along +z (65 degrees across).
void draw_animals(game_world_proc* w, const std::vector<test_animal_t*>& animals)
{
    gfx_camera_reset();
    const gfx_view_t view{1.0f, 20000.0f, 65.0f, 0, 0, frame_width, frame_height};
    (void)gfx_view_push(&view);
    // A camera looks along its own -z: turned half round about y, it looks along the world's +z.
    const f32 matrix[16] = {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, camera.x, camera.y, camera.z, 1};
    gfx_camera_load(matrix);
    gfx_fbuffer_t* fb = game_client_ptr->fbuffer;
    tw_gfx_begin_frame(game_client_ptr->device);
    tw_gfx_begin_update(fb, 3);
    tw_gfx_viewport(fb, 0, 0, frame_width, frame_height);
    tw_gfx_clear(fb, 1, 1, 1, 0);
    tw_gfx_matrix_load(fb, gfx_matrix_view, matrix);
    for (test_animal_t* a : animals) a->pre_draw();
    for (test_animal_t* a : animals) a->draw();
    w->queue_pass(fb);
    tw_gfx_end_update(fb);
    tw_gfx_end_frame(game_client_ptr->device);
    tw_gfx_swapbuffers(fb);
    (void)gfx_view_pop();
}

void animals_frame(benchmark::State& state, i32 count, f32 distance, i32 view_state)
{
    const std::string documents =
        std::filesystem::temp_directory_path().string() + "/tarnwold-animal-bench-" + std::to_string(getpid());
    std::filesystem::create_directories(documents);
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    host_messages_echo(false);
    host_gfx_log_frames_only(true);
    std::vector<test_animal_t*> animals;
    bool ready = boot() && entity_register(&test_animal_reg);
    game_world_proc* w = ready ? game_client_ptr->world : nullptr;
    ready = ready && place_animals(w, count, distance, &animals);
    if (!ready) {
        state.SkipWithError("the client does not boot or the animals cannot be placed");
        entity_unregister(&test_animal_reg);
        bench_end_run();
        return;
    }
    host_gfx_log_calls(false);   // what is timed is the game's own work, no call formatted or kept
    w->bridge->fov = 65.0f;
    draw_animals(w, animals);   // loads the models; the animals come into view and are dropped
    {
        const timed_frames_t timed(state, (view_state == animal_view_near ? "BM_near_" : "BM_far_") + std::to_string(count));
        for (auto _ : state) draw_animals(w, animals);
    }
    i32 shown = 0;
    for (const test_animal_t* a : animals) shown += a->view_state == view_state ? 1 : 0;
    state.counters["shown"] = shown;
    bench_end_run();
    entity_unregister(&test_animal_reg);
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
}

void BM_near_10(benchmark::State& state) { animals_frame(state, 10, 150.0f, animal_view_near); }
void BM_near_20(benchmark::State& state) { animals_frame(state, 20, 150.0f, animal_view_near); }
void BM_near_40(benchmark::State& state) { animals_frame(state, 40, 150.0f, animal_view_near); }
void BM_far_10(benchmark::State& state) { animals_frame(state, 10, 2000.0f, animal_view_far); }
void BM_far_20(benchmark::State& state) { animals_frame(state, 20, 2000.0f, animal_view_far); }
void BM_far_40(benchmark::State& state) { animals_frame(state, 40, 2000.0f, animal_view_far); }
BENCHMARK(BM_near_10)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_near_20)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_near_40)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_far_10)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_far_20)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_far_40)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

int main(int argc, char** argv)
{
    return run_frame_cases(argc, argv,
                           {{"BM_near_10", 10}, {"BM_near_20", 20}, {"BM_near_40", 40}, {"BM_far_10", 10}, {"BM_far_20", 20},
                            {"BM_far_40", 40}});
}
