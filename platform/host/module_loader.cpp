/*
 * Opens a shared library and fills the caller's record only once its operations are in hand, so a
 * failed load leaves it empty.
 */
#include "platform/host/module_loader.h"

#include <dlfcn.h>

#include "platform/host/host.h"

bool host_module_load(const char* path, host_loaded_module_t* out)
{
    *out = host_loaded_module_t{};
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        tw_error("[host] cannot load module %s (%s)", path, dlerror());
        return false;
    }
    auto get_ops = reinterpret_cast<dl_get_ops_fn>(dlsym(handle, "game_get_dl_ops"));
    dl_ops_t* ops = get_ops ? get_ops() : nullptr;
    if (!ops) {
        tw_error("[host] module %s has no operations (game_get_dl_ops)", path);
        dlclose(handle);
        return false;
    }
    out->handle = handle;
    out->ops = ops;
    return true;
}

void host_module_unload(host_loaded_module_t* module)
{
    // Clearing the record afterwards drops the dangling ops and makes a second unload harmless.
    if (module->handle) dlclose(module->handle);
    *module = host_loaded_module_t{};
}
