#include "module/render_queues.h"

#include <cmath>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/base/sky_drawer.h"
#include "module/game_world_proc.h"
#include "render/render.h"
#include "tolv/render_queue.h"

const char* const render_queue_names[render_queue_count] = {
    "solid", "water", "decal", "transparent", "translucent", "detail.vegetation", "1st_person", "skybox",
    "skybox.2nd_pass"};

namespace {

queue_table_t* table = nullptr;                    // owned
r_queue_t* queues[render_queue_count] = {};        // owned; registered in table

// The clouds scroll by the offsets the sky of the world that queued them wrote at its last
// draw; without a sky they keep their texture where the material puts it.
bool draw_clouds(gfx_fbuffer_t* context, r_proto_t* proto)
{
    f32 scroll[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const auto* world = proto ? static_cast<const game_world_proc*>(proto->owner) : nullptr;
    if (const sky_drawer_t* sky = world && world->bridge ? sky_drawer_of(world->bridge->get(slot_environment)) : nullptr)
        sky->cloud_offsets(scroll);
    return slider_draw_proto(context, proto, scroll, 0);
}

// Flowing water scrolls its texture along the second coordinate by one repeat per second.
bool draw_water_flow(gfx_fbuffer_t* context, r_proto_t* proto)
{
    const f32 scroll[4] = {0.0f, -static_cast<f32>(std::fmod(host->gfx_get_time(), 1.0)), 0.0f, 0.0f};
    return slider_draw_proto(context, proto, scroll, slider_two_sided);
}

struct inst_row_t {
    const char* instance;
    const char* shader;
    const char* queue;
    const char* flags;
    gfx_build_fn build;
};
const inst_row_t instances[] = {
    {"ui", "ui", "ui", nullptr, nullptr},
    {"plain", "unlit", "solid", nullptr, nullptr},
    {"zfill", "unlit", "solid", nullptr, nullptr},
    {"invisible", "invisible", "solid", nullptr, nullptr},
    {"surface", "lit_offset_map", "solid", nullptr, nullptr},
    {"surface.offsetmap", "lit_offset_map", "solid", nullptr, nullptr},
    {"surface.nooffsetmap", "lit", "solid", nullptr, nullptr},
    {"surface.transition", "lit_transition_offset_map", "solid", nullptr, nullptr},
    {"surface.transition_offsetmap", "lit_transition_offset_map", "solid", nullptr, nullptr},
    {"surface.transition_nooffsetmap", "lit_transition", "solid", nullptr, nullptr},
    {"skybox.solid", "unlit", "skybox", nullptr, nullptr},
    {"skybox.alpha", "unlit_translucent", "skybox", nullptr, nullptr},
    {"skybox.clouds", "unlit_translucent_slider", "skybox.2nd_pass", nullptr, &draw_clouds},
    {"water", "water_reflective", "transparent", nullptr, nullptr},
    {"water.flow", "unlit_translucent_slider", "decal", "two_sided", &draw_water_flow},
    {"plant.transparent", "unlit_translucent_two_pass", "transparent", nullptr, nullptr},
    {"plant.trunk", "lit", "solid", nullptr, nullptr},
    {"decal", "unlit_blob", "decal", "depth_offset", nullptr},
    {"decal.shadow", "unlit_blob", "decal", "shadow depth_offset", nullptr},
    {"flare", "unlit_blob", "translucent", "blend_oneone two_sided", nullptr},
    {"particle", "unlit_blob", "translucent", nullptr, nullptr},
    {"particle.1st_person", "unlit_blob", "1st_person", nullptr, nullptr},
    {"particle.skybox", "unlit_blob", "skybox", nullptr, nullptr},
    {"model", "lit", "solid", nullptr, nullptr},
    {"model.gloss", "lit_shiny_gloss_alpha", "solid", nullptr, nullptr},
    {"model.translucent", "lit_translucent", "translucent", "two_sided", nullptr},
    {"model.translucent.one_sided", "lit_translucent", "translucent", nullptr, nullptr},
    {"model.1st_person", "lit", "1st_person", nullptr, nullptr},
    {"model.translucent.1st_person", "lit_translucent", "1st_person", "two_sided", nullptr},
    {"vegetation", "lit_translucent_attenuated", "translucent", nullptr, nullptr},
    {"detail.vegetation", "lit_translucent_attenuated", "detail.vegetation", nullptr, nullptr},
    {"weapon", "lit_shiny_gloss_alpha", "1st_person", nullptr, nullptr},
    {"ui.3d", "unlit_translucent", "translucent", "two_sided", nullptr},
};

}  // namespace

bool render_queues_init()
{
    for (r_queue_t*& q : queues) q = nullptr;
    table = gfx_table_alloc("default");
    if (!table) return false;
    for (i32 i = 0; i < render_queue_count; ++i) {
        queues[i] = gfx_queue_alloc();
        if (!queues[i] || !gfx_queue_register(table, queues[i], render_queue_names[i], 0)) {
            host->error("[game] cannot set up the render queue %s", render_queue_names[i]);
            render_queues_free();
            return false;
        }
    }
    return true;
}

void render_queues_free()
{
    for (r_queue_t*& q : queues) {
        if (!q) continue;
        (void)gfx_queue_unregister(table, q);
        (void)gfx_queue_free(q);
        q = nullptr;
    }
    gfx_table_free(table);
    table = nullptr;
}

queue_table_t* render_queue_table()
{
    return table;
}

i32 shader_instances_init()
{
    i32 n = 0;
    for (const inst_row_t& r : instances)
        n += gfx_shader_inst_register(r.instance, r.shader, r.queue, r.flags, r.build) ? 1 : 0;
    return n;
}
