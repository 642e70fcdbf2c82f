#include "module/entry/game_dlguard_proc.h"

#include "module/entry/entity_registry.h"
#include "module/entry/game_module.h"
#include "module/module.h"
#include "tolv/render_queue.h"
#include "module/base/host_table.h"
#include "render/render.h"
#include "tolv/lcl.h"
#include "tolv/pml.h"
#include "world/world.h"

namespace {

// Procedural textures are updated here with the time of the process's clock (seconds).
void update_dynamic_textures(f32 time)
{
    dyn_texture_update_all(time);
}

// The counterpart of start's request: localisation of PML text off, PML stopped, and the
// module's use of the localisation service (and with it its callback) released.
void release_localisation_service()
{
    pml_localized(false);
    pml_shutdown();
    lcl_api_release();
}

// The water-noise texture leaves the dynamic textures and is destroyed here.
void release_water_noise()
{
    proc_textures_stop();
}

// The render queues, the shader instances that name them, and the shader library with the
// hooks it draws through.
void release_render_queues()
{
    render_queues_free();
    gfx_shader_inst_clear();
    shader_backend_remove();
}

// The map folder's resource types give back their unreferenced items here.
void purge_map_resources() { world_resources_purge(); }

// The .pba and .btr loaders leave the host's cache here.
void unregister_loaders() { entity_registry_unregister_loaders(); }

}  // namespace

game_dlguard_proc::game_dlguard_proc()
{
    set_name("game_dlguard");
}

game_dlguard_proc::~game_dlguard_proc()
{
    if (game_lifetime == this) game_lifetime = nullptr;
}

void game_dlguard_proc::system(i32 new_state)
{
    switch (new_state) {
    case process_state_run:
        update_dynamic_textures(timer.get_time());
        break;
    case process_state_shutdown:
        release_localisation_service();
        game_release_local_text();
        release_water_noise();
        release_render_queues();
        game_module_data_unload();
        break;
    case process_state_purge:
        purge_map_resources();
        break;
    case process_state_final:
        unregister_loaders();
        host->process_mm_unlock();
        entity_registry_unregister();
        // The module-wide hit list and body pool outlive every world; they go with the module.
        phys_module_release();
        break;
    default:
        break;
    }
    dlguard_proc_t::system(new_state);
}
