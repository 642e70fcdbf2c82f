// The model plug-in "lib/psm": every model function the game binds from it by name. The names
// psm_implemented.h lists have their bodies in psm_exports.cpp; the others get the stand-ins
// below, which report their first call as unimplemented and answer 0.
#include "platform/host/host.h"
#include "platform/host/stand_in.h"
#include "platform/psm/psm_implemented.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

extern "C" {
#define HOST_FN(family, ret, name, params)
#define HOST_FMT(family, ret, name, params, fmt)
#define PSM_FN(family, ret, name, params)                                          \
    STAND_IN_UNLESS(PSM_IMPLEMENTED_##name)(                                       \
        __attribute__((visibility("default"))) ret name params                     \
        {                                                                          \
            static u32 reported = 0;                                               \
            host_report_unimplemented(#name, &reported);                           \
            return static_cast<ret>(0);                                            \
        })
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
}

// Every plug-in name, defined here or in psm_exports.cpp: the link fails on a listed name
// without a body.
extern "C" {
#define HOST_FN(family, ret, name, params)
#define HOST_FMT(family, ret, name, params, fmt)
#define PSM_FN(family, ret, name, params) ret name params;
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
}

namespace {

__attribute__((used)) const void* const every_plugin_name[] = {
#define HOST_FN(family, ret, name, params)
#define HOST_FMT(family, ret, name, params, fmt)
#define PSM_FN(family, ret, name, params) reinterpret_cast<const void*>(&name),
#include "tolv/host_fns.inc"
#undef HOST_FN
#undef HOST_FMT
#undef PSM_FN
};

}  // namespace
