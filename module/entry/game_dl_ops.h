// The module's operations object: the one thing the host reaches through game_get_dl_ops.
#pragma once

#include "tolv/vprocess.h"

class game_dl_ops_t : public dl_ops_t {
public:
    // Binds every host function by name (families in binding order), then the model functions
    // of the plug-in "lib/psm". A name that cannot be found is reported, one message per
    // name, and its pointer stays null; binding still succeeds.
    bool bind(const dl_module_t* host_module) override;
    // Registers the module's classes, creates the lifetime process, starts localisation and PML
    // and hands the process to the host. False, with the classes unregistered again, when the
    // process cannot be allocated.
    bool start() override;
    // Stage 0 starts the game client; stage 1 loads only the localised texts; any other
    // number is refused and changes nothing.
    bool stage(intptr_t reserved0, intptr_t reserved1, i32 stage, intptr_t argument) override;
};

extern "C" __attribute__((visibility("default"))) dl_ops_t* game_get_dl_ops();
