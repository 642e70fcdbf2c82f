#include "module/entry/game_dl_ops.h"

#include <new>

#include "module/entry/entity_registry.h"
#include "module/entry/game_client.h"
#include "module/entry/game_dlguard_proc.h"
#include "module/entry/game_module.h"
#include "module/base/host_table.h"
#include "module/entry/localisation.h"
#include "module/module.h"
#include "tolv/render_queue.h"
#include "render/render.h"
#include "tolv/lcl.h"
#include "tolv/pml.h"

namespace {

constexpr i32 first_host_family = 1;
constexpr i32 last_host_family = 13;
constexpr i32 plugin_family = 14;

host_api_t bound_table{};   // the module-wide table; module_set_host points `host` at it

void report_missing(const char* name, void*)
{
    if (bound_table.error) bound_table.error("[game] host function %s not found", name);
}

}  // namespace

bool game_dl_ops_t::bind(const dl_module_t* host_module)
{
    bound_table = host_api_t{};
    // Messages first and quietly, so that every later miss can be reported.
    host_api_bind(&bound_table, host_module, 1, 1, nullptr, nullptr);
    host_api_bind(&bound_table, host_module, first_host_family, last_host_family, &report_missing, nullptr);
    const dl_module_t* psm = nullptr;
    if (bound_table.dll_register && bound_table.dll_handle) psm = bound_table.dll_handle(bound_table.dll_register("lib/psm"));
    if (!psm && bound_table.error) bound_table.error("[game] the model plug-in lib/psm could not be loaded");
    host_api_bind(&bound_table, psm, plugin_family, plugin_family, &report_missing, nullptr);
    module_set_host(&bound_table);
    return true;
}

bool game_dl_ops_t::start()
{
    entity_registry_register();
    void* memory = host->mem_sys_alloc(sizeof(game_dlguard_proc));
    if (!memory) {
        host->error("[game] cannot allocate the lifetime process");
        // The host unloads a module that does not start; the engine must not keep its records.
        entity_registry_unregister();
        shader_backend_remove();
        return false;
    }
    (void)render_queues_init();
    (void)shader_instances_init();
    game_lifetime = new (memory) game_dlguard_proc();
    (void)proc_textures_start();   // released by the lifetime process at its shutdown
    host->process_mm_lock();
    lcl_api_request();
    lcl_callback(&localisation_callback);
    pml_init();
    pml_localized(true);
    host->process_add(game_lifetime, 0);
    return true;
}

bool game_dl_ops_t::stage(intptr_t, intptr_t, i32 stage, intptr_t argument)
{
    switch (stage) {
    case 0: {
        void* memory = host->mem_sys_alloc(sizeof(game_client));
        if (!memory) {
            host->error("[game] cannot allocate the game client");
            return false;
        }
        auto* client = new (memory) game_client();
        host->process_add(client, 0);
        // Held across its start-up: a start-up command may end every process before it returns.
        client->lock();
        client->start();
        client->unlock();
        game_stage = {stage_game, 0};
        return true;
    }
    case 1:
        game_stage = {stage_localisation, argument};
        game_load_local_text();
        return true;
    default:
        return false;
    }
}

dl_ops_t* game_get_dl_ops()
{
    // Built on the first call; the runtime destroys it when the module is unloaded.
    static game_dl_ops_t ops;
    return &ops;
}
