// The module's table of host functions: filled by name when the host binds the module, then
// never changed. Module code calls the host through it: host->error("..."), host->mm_map(...).
#pragma once

#include "tolv/host_api.h"

extern const host_api_t* host;

// Points the module at a bound table (bind does this; unit tests that run module code without
// loading the module use it with a table of their own).
void module_set_host(const host_api_t* table);

// The host's last error number (the runtime's errno as the host keeps it); 0 when the table has
// no such function, as before binding.
i32 last_error_number();
// Text of the host's last error number, for the reason in a refusal's message; "unknown error"
// when the table has no text function.
const char* last_error_text();
