// The module's table of host functions: filled by name when the host binds the module, then
// never changed. Module code calls the host through it: host->error("..."), host->mm_map(...).
#pragma once

#include "tolv/host_api.h"

extern const host_api_t* host;

// Points the module at a bound table (bind does this; unit tests that run module code without
// loading the module use it with a table of their own).
void module_set_host(const host_api_t* table);
