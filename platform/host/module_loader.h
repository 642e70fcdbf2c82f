// Loading a game module: dlopen, then its one export game_get_dl_ops.
#pragma once

#include "tolv/vprocess.h"

struct host_loaded_module_t {
    void* handle = nullptr;     // dlopen handle; closed by host_module_unload
    dl_ops_t* ops = nullptr;    // the module's operations object (the module's own static)
};

// Loads the module file and asks it for its operations. Reports and returns false when the
// file cannot be loaded or has no game_get_dl_ops, or that gives null.
TOLV_API bool host_module_load(const char* path, host_loaded_module_t* out);
// Unloads the module; its static objects are destroyed.
TOLV_API void host_module_unload(host_loaded_module_t* module);
