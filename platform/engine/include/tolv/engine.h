// The engine library's own link to the host: the host binds it once before loading any module.
#pragma once

#include "tolv/host_api.h"

// Binds the engine's table of host functions by name (families 1 to 13). A name the host lacks
// is reported through the host's error function, when the host has one. Returns false when the
// host lacks the message or memory functions the engine cannot do without. Registers the
// engine's resource loaders (definition files, entity scripts) with the host's cache; bind again after the
// host's cache was reset.
TOLV_API bool tolv_engine_bind(const dl_module_t* host);

// Forgets the host: every later engine call that needs the host must not be made.
TOLV_API void tolv_engine_unbind();

// The table bound by tolv_engine_bind; its pointers are null before.
TOLV_API const host_api_t* tolv_host();
