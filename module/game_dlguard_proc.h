// The module's lifetime process: counts the module's live objects (every entity and every item
// of the module's types holds one reference) and releases the module's resources as the host
// ends it, after every other process.
#pragma once

#include "tolv/vprocess.h"

class game_dlguard_proc : public dlguard_proc_t {
public:
    game_dlguard_proc();
    ~game_dlguard_proc() override;
    void system(i32 new_state) override;
};
