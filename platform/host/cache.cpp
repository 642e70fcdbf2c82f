#include "platform/host/host.h"
void host_cache_reset() {}
void host_cache_next_frame() {}
