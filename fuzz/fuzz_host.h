// Shared set-up of the fuzz targets: the engine bound to a quiet host.
#pragma once

#include "platform/host/host.h"
#include "tolv/engine.h"

inline void fuzz_bind_host()
{
    static bool bound = false;
    if (bound) return;
    bound = true;
    host_reset_all();
    tolv_engine_bind(host_module());
}

// Whether the last input was taken by the target's reader: the target calls fuzz_accept() when
// its reader reads the input, and the seed check counts the seeds a target takes. A target that
// takes none of them fuzzes only its reader's first refusal.
inline bool& fuzz_accepted()
{
    static bool accepted = false;
    return accepted;
}

inline void fuzz_accept()
{
    fuzz_accepted() = true;
}

// Keeps the message history from growing across runs.
inline void fuzz_forget_messages()
{
    host_messages_reset();
}
