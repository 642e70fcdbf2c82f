// Loading of definition files: straight from the VFS, and as items of the host's resource cache.
#pragma once

#include "tolv/types.h"

class def_pool_t;

// Reads a definition file through the VFS (deciphering it when it carries the cipher's magic)
// into a new pool that the caller deletes; null, with a message naming the file, on failure.
TOLV_API def_pool_t* def_pool_load(const char* path);

// Registers the cache loader that claims paths ending in ".def" (any case): mm_map of such a path
// gives an item whose data, once loaded, is the file's def_pool_t. Call after the engine is bound.
// Returns false when the host refused the loader. Call once for each start (or reset) of the host's
// cache: every call registers the loader again.
TOLV_API bool def_loader_register();
// Takes the loader back; items already made keep working.
TOLV_API void def_loader_unregister();
