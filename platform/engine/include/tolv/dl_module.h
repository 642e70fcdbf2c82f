// A loaded binary as the module sees it: something to look names up in.
#pragma once

#include "tolv/types.h"

struct dl_module_t {
    // The address of the function or object of that name, or null when the binary has none.
    void* (*find)(const dl_module_t* self, const char* name);
    void* context;   // the binary's own handle; the finder's business
};
