// The game's main process. Stage 0 creates it; it runs every frame until the host ends it.
#pragma once

#include "tolv/vprocess.h"

class game_client : public vprocess_t {
public:
    static constexpr i32 client_priority = -100;

    game_client();
    ~game_client() override;
    // The start-up sequence, run once by stage 0 right after process_add.
    void start();
};
