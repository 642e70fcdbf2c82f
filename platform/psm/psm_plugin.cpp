// The model plug-in "lib/psm": the model functions the game binds from it by name. None has a
// model behind it yet; each reports its first call and answers 0.
#include "platform/host/host.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {
#define HOST_FN(family, ret, name, params)
#define HOST_FMT(family, ret, name, params, fmt)
#define PSM_FN(family, ret, name, params)                   \
    __attribute__((visibility("default"))) ret name params  \
    {                                                       \
        static u32 reported = 0;                            \
        host_report_unimplemented(#name, &reported);        \
        return static_cast<ret>(0);                         \
    }
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
}
