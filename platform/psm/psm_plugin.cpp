// The model plug-in "lib/psm": every model function the game binds from it by name. The names
// that have a body (psm_exports.cpp) replace the stand-ins below; the others report their first
// call as unimplemented and answer 0.
#include "platform/host/host.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {
#define HOST_FN(family, ret, name, params)
#define HOST_FMT(family, ret, name, params, fmt)
#define PSM_FN(family, ret, name, params)                                          \
    __attribute__((visibility("default"), weak)) ret name params                  \
    {                                                                              \
        static u32 reported = 0;                                                   \
        host_report_unimplemented(#name, &reported);                               \
        return static_cast<ret>(0);                                                \
    }
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
}
