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

// Keeps the message history from growing across runs.
inline void fuzz_forget_messages()
{
    host_messages_reset();
}
