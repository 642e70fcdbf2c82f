// The module's lifetime process: counts the module's live objects (every entity and every item
// of the module's types holds one reference) and releases the module's resources as the host
// ends it, after every other process. Its last state takes the module's classes out of the
// engine's registry, which keeps pointers into the module.
#pragma once

#include "tolv/vprocess.h"

class game_dlguard_proc : public dlguard_proc_t {
public:
    game_dlguard_proc();
    ~game_dlguard_proc() override;
    // State 0 updates the dynamic textures with the process's clock; 1 releases localisation,
    // PML, the localisation text, the water-noise texture and the render queues; 2 purges the
    // map resource types; 3 unregisters the loaders, drops the process memory lock taken at
    // start and unregisters the module's entity classes. Then the base's state handling.
    void system(i32 new_state) override;
};
